#include "transform/_cut.h"

void _cut::lassoStabilizer() {
  // pending: smooths the lasso path
}
