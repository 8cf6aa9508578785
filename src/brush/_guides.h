// Guides of a document.
#pragma once
#include <cstdint>

#include "platform/_globalMATH.h"

class _guides {
 public:
  uint8_t snap = 0;
  void resetPosition();
  // Holds a brush sample on the perspective line of the stroke when snapping to guides.
  void snapPoint(_point& p);
};
