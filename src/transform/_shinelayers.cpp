#include "transform/_shinelayers.h"

void _shinelayers::init() {
  // pending: makes the stripe texture
}

void _shinelayers::onTimer() {
  // pending: advances the highlight
}
