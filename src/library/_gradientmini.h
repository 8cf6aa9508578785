// Colour gradient record: up to 20 stops, evaluated at a position 0..1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/_globalMATH.h"

// One stop, 28 bytes as in memory and in gradient files.
struct _gradstop {
  uint8_t link = 0;  // colour-link code, 0 = the stop keeps its own colour
  uint8_t reserved[3] = {};
  float r = 0, g = 0, b = 0, a = 0;  // 0..1
  float position = 0;                // 0..1
  float reservedf = 1.0f;            // carried through files, read by nothing
};
static_assert(sizeof(_gradstop) == 28, "a gradient stop is 28 bytes");

inline constexpr int gradientMaxStops = 20;

class _gradientmini {
 public:
  int32_t order = -1;
  int32_t count = 2;
  int32_t selected = 0;
  _gradstop stops[gradientMaxStops];
  uint32_t texture = 0;
  std::wstring name;

  _gradientmini();
  // Colour at t on the 0..1 scale.
  _rgbaf getRgbaf(float t) const;
  int findLeft(float t) const;   // -2 when none
  int findRight(float t) const;  // 222 when none
  int findNext(int n) const;     // 0 when none
  void doInvert();
  void destructor();

 private:
  int usedStops() const;  // count bounded by the array
};

extern std::vector<_gradientmini> grmini;

// Gives an empty library one gradient from the main to the second colour (stops linked to them),
// so that the gradient tool always has one.
void ensureGradientLibrary();
