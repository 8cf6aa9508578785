// Brush category icons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class _groupicon {
 public:
  int32_t wri = 0;     // persistent id, from the file name
  std::wstring path;  // file name under "Brush/Groupicons/"
  uint8_t present = 0;
  void getWri();
  void destructor();
};

extern std::vector<_groupicon> groupiconf;
