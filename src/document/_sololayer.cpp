// Solo and isolate view of layers (declared in _sololayer.h).
#include "document/_sololayer.h"

void _sololayer::calcOnChangeLayerIso(bool force) {
  // pending: follows a change of the current layer while isolate is on
}

float _sololayer::calcOpacForLayer(int) {
  // pending: dimmed slots get the isolate (or onion) opacity; every other slot 1
  return 1.0f;
}

int _sololayer::getRealLayerVisible(int) {
  // pending: the flag saved when solo began, while solo is on
  return -1;
}
