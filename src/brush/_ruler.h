// Ruler of a document.
#pragma once
#include <cstdint>

#include "platform/_globalMATH.h"

class _ruler {
 public:
  uint8_t on = 0;
  void resetPosition();
  // Snaps a stroke sample onto the ruler.
  void calculateCircle(_point& p);
};
