// Shift-line drawing: the start point of the next straight line.
#pragma once

class _shiftdraw {
 public:
  float x = 0, y = 0;
  // Holds a window point on the straight line's axis while the line preview shows.
  void holdOnAxis(float& wx, float& wy) {
    (void)wx, (void)wy;  // pending: replaces y (axis lock) or x by the key-down pointer's while the Shift preview shows
  }
};

extern _shiftdraw shiftd;
