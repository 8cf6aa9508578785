// A docking margin: a column at a screen edge holding docked windows.
#pragma once
#include <cstdint>

class _marg {
 public:
  int32_t index = 0;
  int32_t count = 0;      // docked windows
  int32_t slots[20] = {};  // their ids, top to bottom

  // False stops the message from reaching the later margins.
  bool getMessage(unsigned msg);
  void draw();
  void drawShines();
  void placeWndsSmart(int from);
};

void marg_sort();
