// Free-transform, lasso and selection-outline state of a document (declared in _cut.h).
#include "transform/_cut.h"

void _cut::lassoStabilizer() {
  // pending: smooths the lasso path
}
