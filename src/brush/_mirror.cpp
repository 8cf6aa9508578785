#include "brush/_mirror.h"

void _mirror::changeMaxMirrorsNumber() {
  // pending: clamps the axis and row counts and reallocates the mirrored positions
}
