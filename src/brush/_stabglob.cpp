#include "brush/_stabglob.h"

void _stabglob::calcMouseRate() {
  // pending: measures the interval of pointer events for mouse and tablet
}

void _stabglob::confirmGlobStabilizerToAllBrushes() {
  // pending: copies the global stabiliser settings into every brush
}
