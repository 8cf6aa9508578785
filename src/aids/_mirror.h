// Symmetry of a document.
#pragma once
#include <cstdint>

class _mirror {
 public:
  uint8_t on = 0;
  void changeMaxMirrorsNumber();
  // Draws the mirrored copies of a dab: kind 0 round, 1 brush tip, 3 bristles.
  void put(class _layer* layer, float x, float y, const float* colour, int kind);
  // Widens a stroke rectangle (x1, y1, x2, y2) by the mirrored copies of the stroke.
  void putmlayer(int32_t* rect);
};
