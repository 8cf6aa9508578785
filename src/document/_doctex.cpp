// Paper texture of a document (declared in _doctex.h).
#include "document/_doctex.h"

void _doctex::addOverlayLayer(uint8_t*, int, int, int, int, bool) {
  // pending: blends the paper texture over the rectangle of the buffer
}

void _doctex::calculate(int64_t, int64_t, float&) {
  // pending: multiplies alpha by the paper texture at the pixel
}
