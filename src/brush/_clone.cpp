// Clone stamp source and preview (declared in _clone.h).
#include "brush/_clone.h"

void _clone::reset() {
  // pending: puts the clone source at the canvas centre
}

void _clone::clearPut() {
  // pending: clears the clone preview at a press
}

void _clone::renderPreview() {
  // pending: previews the cloned dab
}

void _clone::calculate(int64_t, float*, float& alpha) {
  // pending: reads the clone source under the pixel into the colour and its coverage into alpha
  alpha = 1;
}
