// Shift-line drawing: the start point of the next straight line.
#pragma once

class _shiftdraw {
 public:
  float x = 0, y = 0;
};

extern _shiftdraw shiftd;
