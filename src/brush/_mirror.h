// Symmetry of a document.
#pragma once
#include <cstdint>

class _mirror {
 public:
  uint8_t on = 0;
  void changeMaxMirrorsNumber();
};
