// Shared scratch state of layer moves, brush drag-resizing and the background save path.
#pragma once
#include <string>

class _globtemp {
 public:
  double startX = 0, startY = 0;
  int32_t axisLock = 2;
  uint8_t placing = 0;
  std::wstring savePath;
};

extern _globtemp gtemp;
