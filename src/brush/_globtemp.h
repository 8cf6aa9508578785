// Shared scratch state of layer moves, brush drag-resizing and the background save path.
#pragma once
#include <string>

class _globtemp {
 public:
  double startX = 0, startY = 0;
  int32_t axisLock = 2;
  uint8_t placing = 0;
  std::wstring savePath;
  // The next load replaces the current document instead of opening a new one (read and cleared
  // by every loader).
  uint8_t loadIntoCurrentDoc = 0;
  // Which handle of a two-handle slider is dragged: 1 the upper, 0 the lower (set by the press).
  uint8_t upperHandle = 1;
};

extern _globtemp gtemp;
