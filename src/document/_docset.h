// Settings record of a new or changed document, copied whole.
#pragma once
#include <cstdint>

class _docset {
 public:
  int32_t bgPreset = 0;
  int32_t colorMode = 0;
  uint8_t bgColor[4] = {255, 255, 255, 255};
};
