#include "document/_doctex.h"

void _doctex::addOverlayLayer(uint8_t*, int, int, int, int, bool) {
  // pending: blends the paper texture over the rectangle of the buffer
}
