// Swatches and tooltips (declared in _collib.h).
#include "windows/_collib.h"

#include <algorithm>
#include <cmath>

#include "platform/_globalMATH.h"

_swatches::_swatches() {
  for (auto& c : rgb)
    for (uint8_t& v : c) v = uint8_t(uiRand() % 255);
}

void _tooltips::calculateTimer() {
  // pending: advances the hover timer
}

bool _tooltips::seekCurrentTip(int, int, int, int) {
  // pending: starts the hover timer of the control's tooltip; never takes the message yet
  return false;
}

