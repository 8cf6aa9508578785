// Striped highlight of the layers being moved (declared in _shinelayers.h).
#include "transform/_shinelayers.h"

void _shinelayers::init() {
  // pending: makes the stripe texture
}

void _shinelayers::onTimer() {
  // pending: advances the highlight
}
