// Smudge pick-up grid: the paint a brush tip carries, cell by cell, from dab to dab.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/_globalMATH.h"

struct _blurquad {
  float r = 0, g = 0, b = 0, a = 0;  // colour 0..255, alpha 0..1 (sums while sampling)
  float weightSum = 0;
  float sampleCount = 0;             // samples, or the weight sum in pick-under mode
  uint8_t filled = 0;
  uint8_t carried = 0;
  float cr = 0, cg = 0, cb = 0, ca = 0;  // carried colour
};

class _blur {
 public:
  // The side never exceeds 180 (trunc((1 - blur) * 180)), so the grids hold 181 x 181 cells.
  static constexpr int32_t kMaxSide = 181;
  static constexpr int32_t kMaxCells = kMaxSide * kMaxSide;

  bool firstUse = true;
  int32_t side = 1;
  int32_t cellCount = 1;
  std::unique_ptr<_blurquad[]> cells;
  std::unique_ptr<_blurquad[]> carriedCells;
  int32_t prevSide = 1;
  int32_t curCell = 0;
  float fracX = 0, fracY = 0;
  int32_t cellCol = 0, cellRow = 0;

  _blur();
  ~_blur();
  _blur(const _blur&) = delete;
  _blur& operator=(const _blur&) = delete;

  void resetQuadsToZero(float size);
  void calculateCurquadBlend(float x, float y, float extent);
  void calculateCurquadPut(float x, float y, float extent);
  void calculateColor(float& r, float& g, float& b, float& a);
  void calculateAfter(_rgbaf mean);
};

// The brush texture scaled for the CPU dab writers: grey (one byte per texel) and colour
// (Q bytes per texel). Filled when the texture is prepared for a stroke object; null while none.
struct _dabtexture {
  const uint8_t* grey = nullptr;
  const uint8_t* colour = nullptr;
  int64_t width = 0, height = 0;
  int32_t channels = 1;  // Q, 1..4
};
