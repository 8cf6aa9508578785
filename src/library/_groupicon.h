// Brush category icons (_groupicon.cpp): the images of "Brush/Groupicons/" the category tabs show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class _groupicon {
 public:
  int32_t wri = 0;     // persistent id, from the file name
  uint32_t texture = 0;
  std::wstring path;  // file name under "Brush/Groupicons/"
  uint8_t present = 0;
  void getWri();
  // Reads the image at a full path into the icon's texture; an unreadable file says
  // "cannot load groupicon" and leaves no texture.
  void loadData(const std::wstring& fullPath);
  void destructor();
};

extern std::vector<_groupicon> groupiconf;
