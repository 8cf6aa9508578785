// Inertial drag-scroll.
#pragma once

class _smartmove {
 public:
  void move(int mode);
};
