// The ruler, symmetry and guide set-ups a document keeps for quick recall.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"

// One saved set-up. Group 0 is the ruler, 1 the symmetry, 2 the guides; the meaning of the values
// belongs to those tools.
struct _rulerstatebuf {
  int32_t kind = 0;
  std::vector<int32_t> ints[3];
  std::vector<float> floats[3];
  std::vector<_vec2d> points[3];
};

class _rulerstates {
 public:
  std::vector<_rulerstatebuf> states;
  int32_t current = -1;  // index of the set-up in use, -1 none
  // An aid was switched on: a document without set-ups places its aids.
  void onThirstEnable();
  void clearAllStates() {
    states.clear();
    current = -1;
  }
};
