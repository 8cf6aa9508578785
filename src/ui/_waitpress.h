// Long-press detector: a control held for 0.25 s gets MSG_LONG_PRESS and flashes.
#pragma once
#include <cstdint>

class _waitpress {
 public:
  bool armed = false;
  float elapsed = 0;  // seconds, advanced by the main loop
  float w = 0, h = 0, x = 0, y = 0;  // window units
  int32_t window = 0;
  float pressY = 0;   // screen pixels
  bool fired = false;
  float fade = 0;

  void set(float x, float y, float w, float h, int window);
  // Once per drawn frame, after the windows.
  void make();
  // True while a press is being timed or the flash of a fired one fades.
  bool animating() const { return armed || fired; }
};
