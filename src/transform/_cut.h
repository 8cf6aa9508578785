// Free-transform state of a document, with the lasso and selection-outline state.
#pragma once
#include <cstdint>

class _cut {
 public:
  uint8_t active = 0;
  uint8_t floating = 0;
  uint8_t inSelection = 0;
  float antsTimer = 0;  // marching ants advance when it passes 1
  void lassoStabilizer();
};
