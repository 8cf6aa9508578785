// The window records of the interface, indexed by window id.
#pragma once
#include <cstdint>

class _wnd {
 public:
  uint8_t redraw = 0;
  uint8_t redrawAgain = 0;
  uint8_t visible = 0;
  float animClock = 0;
};

extern _wnd* wnd;
