// Liquify.
#pragma once

#include <cstdint>

class _liquify {
 public:
  int active = 0;
  uint8_t showBelow = 1;  // the preview shows the layers below the liquify layer
  uint8_t showAbove = 1;  // ... and the layers above it
  // Slot after which the compositor draws the floating selection and the liquify preview.
  int getLiqId();
  // Advances the preview and writes it into the current document's render data.
  void draw();
};

extern _liquify liq;
