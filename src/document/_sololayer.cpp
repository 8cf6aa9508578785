#include "document/_sololayer.h"

void _sololayer::calcOnChangeLayerIso(bool force) {
  // pending: follows a change of the current layer while isolate is on
}
