// Swatches (declared in _collib.h).
#include "windows/_collib.h"

#include <algorithm>
#include <cmath>

#include "platform/_globalMATH.h"

_swatches::_swatches() {
  // Each channel takes uiRand() % 255, so values run 0 to 254, never 255.
  for (auto& c : rgb)
    for (uint8_t& v : c) v = uint8_t(uiRand() % 255);
}
