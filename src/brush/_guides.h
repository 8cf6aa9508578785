// Guides of a document.
#pragma once
#include <cstdint>

class _guides {
 public:
  uint8_t snap = 0;
  void resetPosition();
};
