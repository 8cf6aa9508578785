// Paper textures.
#pragma once
#include <string>
#include <vector>

class _texture {
 public:
  std::wstring name;
  void destructor();
};

extern std::vector<_texture> texturef;
extern int numberOfTextures;
