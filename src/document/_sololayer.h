// Solo and isolate view of layers.
#pragma once

#include <cstdint>

class _sololayer {
 public:
  uint8_t isolate = 0;  // isolate is on
  void calcOnChangeLayerIso(bool force);
  // Opacity factor of a slot while isolate is on.
  float calcOpacForLayer(int slot);
  // While solo view hides layers: the visibility the user gave a slot (0 or 1), which files keep;
  // -1 when solo is off and the layer's own flag holds.
  int getRealLayerVisible(int slot);
};
