// Solo and isolate view of layers.
#pragma once

#include <cstdint>

class _sololayer {
 public:
  uint8_t isolate = 0;  // isolate is on
  void calcOnChangeLayerIso(bool force);
  // Opacity factor of a slot while isolate is on.
  float calcOpacForLayer(int slot);
};
