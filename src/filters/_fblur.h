// Blur and sharpen filters.
#pragma once

#include <cstdint>

class _fblur {
 public:
  int mode = 0;    // 0 blur, 1 sharpen
  int active = 0;
  // 3 x 3 sharpen of an RGBA buffer into the destination (R, G, B only); nothing for an amount of 0
  // or less or an empty size.
  static void makeSharpen(uint8_t* source, uint8_t* destination, int width, int height, int amount);
};

extern _fblur fblur;
