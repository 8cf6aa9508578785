// One unit edge of an outline in canvas pixels, shared by the selection outline and the outlines
// of brush tips.
#pragma once
#include <cstdint>

// Horizontal (y1 = y2) or vertical.
struct _linebuf {
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
