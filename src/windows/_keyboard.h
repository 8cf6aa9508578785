// The keyboard: pressed states by key number, shortcuts and slider hot keys.
#pragma once
#include <cstdint>

class _keyboard {
 public:
  uint8_t pressed[150] = {};
  uint8_t lastLetter = 0;
  void init();
  void polzunProp_plus();
  void polzunProp_minus();
};

extern _keyboard* keyb;
