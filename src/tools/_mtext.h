// Text of a text layer.
#pragma once
#include <cstdint>

class _mtext {
 public:
  uint8_t active = 0;
  void calculateTimer();
};
