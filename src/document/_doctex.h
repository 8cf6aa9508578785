// Paper texture of a document.
#pragma once

#include <cstdint>
#include <string>

class _doctex {
 public:
  uint8_t on = 0;
  // Settings as the document stores them (values of the paper-texture sliders).
  float scale = 512;         // at most 4096
  float brightness = 100;    // percent
  float contrast = 100;      // percent
  float opacity = 1;
  float opacity2 = 1;
  uint8_t flag = 0;
  uint8_t flags[3] = {0, 0, 1};  // mirrored tiling, then two more
  float place1 = 0, place2 = 0;
  int32_t blendMode = 12;
  int32_t last = 3;
  int32_t textureIndex = 0;       // entry of the texture list, 0 none
  std::wstring texturePath;       // folder/name.png relative to "Brush/Textures/"

  // Blends the texture over a rectangle (right and bottom exclusive) of a canvas-sized RGBA buffer.
  void addOverlayLayer(uint8_t* buffer, int x1, int y1, int x2, int y2, bool bottom);
  // Modulates a dab's alpha at canvas pixel (x, y) by the paper texture.
  void calculate(int64_t x, int64_t y, float& alpha);
};
