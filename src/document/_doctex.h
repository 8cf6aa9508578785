// Paper texture of a document.
#pragma once

#include <cstdint>

class _doctex {
 public:
  uint8_t on = 0;
  // Blends the texture over a rectangle (right and bottom exclusive) of a canvas-sized RGBA buffer.
  void addOverlayLayer(uint8_t* buffer, int x1, int y1, int x2, int y2, bool bottom);
  // Modulates a dab's alpha at canvas pixel (x, y) by the paper texture.
  void calculate(int64_t x, int64_t y, float& alpha);
};
