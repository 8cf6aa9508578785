// Ruler of a document.
#pragma once
#include <cstdint>

class _ruler {
 public:
  uint8_t on = 0;
  void resetPosition();
};
