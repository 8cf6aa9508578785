// Lightness to alpha: makes the current layer transparent by the lightness of its pixels, through
// a curve the user edits (window 68). Light pixels vanish and dark ones stay with the default curve.
#pragma once

#include <cstdint>

#include "platform/_curve.h"

class _colortoalpha {
 public:
  // y = 1 - x: alpha is scaled by the darkness of the pixel.
  _graphminibase curve;
  int32_t reserved = 2;  // kept with the record, not read

  _colortoalpha() { curve.reset(0); }

  // T[L]: the factor (0..255) a pixel of lightness L multiplies its alpha by.
  void makeTable(uint8_t table[256]) const;
  // Applies the filter to the current layer of the current document as one undo step; inside the
  // selection, weighted by it, when there is one. Colours never change.
  void make();
};

// Lightness of a pixel: the L byte in a Lab document, else 0.299 R + 0.587 G + 0.114 B rounded.
inline uint8_t pixelLightness(const uint8_t* p, bool lab) {
  if (lab) return p[0];
  return uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
}
