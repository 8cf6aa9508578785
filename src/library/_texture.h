// Paper textures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class _texture {
 public:
  std::wstring name;
  int32_t wri = 0;  // persistent id, from the file name
  void destructor();
};

extern std::vector<_texture> texturef;
extern int numberOfTextures;
