// The start-up splash state (declared in _loading.h).
#include "platform/_loading.h"

void _loading::loadZastavka() {
  // pending: loads the splash texture
}

void _loading::drawZastavka() {
  // pending: draws the splash with the progress and presents it
}

void _loading::destroyZastavka() {
  // pending: deletes the splash texture
}
