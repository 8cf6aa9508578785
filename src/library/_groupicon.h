// Brush category icons.
#pragma once
#include <cstdint>
#include <vector>

class _groupicon {
 public:
  int32_t wri = 0;  // persistent id, from the file name
  void destructor();
};

extern std::vector<_groupicon> groupiconf;
