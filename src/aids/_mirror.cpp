// Symmetry of a document (declared in _mirror.h).
#include "aids/_mirror.h"

void _mirror::changeMaxMirrorsNumber() {
  // pending: clamps the axis and row counts and reallocates the mirrored positions
}

void _mirror::put(_layer*, float, float, const float*, int) {
  // pending: repeats the dab at every mirrored position while symmetry is on, marking each copy's
  // cells (_mazok::markTouched) so that the merge can visit only the touched tiles
}

void _mirror::putmlayer(int32_t*) {
  // pending: widens the rectangle by the mirrored copies while symmetry is on
}
