// Perspective guides of a document (declared in _guides.h).
#include "brush/_guides.h"

void _guides::resetPosition() {
  // pending: places the guide handles on the current document
}

void _guides::snapPoint(_point& p) {
  (void)p;  // pending: holds the sample on the stroke's guide line when snapping to guides in mode 1
}
