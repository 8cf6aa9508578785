// The colour-mixing pad (document 0).
#pragma once
#include <cstdint>

class _mixer {
 public:
  uint8_t active = 0;
  uint8_t autoPick = 0;
  int32_t returnDoc = 1;
  void calcTimer();
  void calcAutoUndo();
};
