// Global time-lapse state and options.
#pragma once
#include <cstdint>

class _globvideo {
 public:
  uint8_t allowReplacementRec = 1;
  void loadVideoOpt();
  void calcJoinThreadEnd();
};

extern _globvideo globvideo;
