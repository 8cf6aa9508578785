// Ruler of a document (declared in _ruler.h).
#include "brush/_ruler.h"

void _ruler::resetPosition() {
  // pending: puts the ruler at its default position
}

void _ruler::calculateCircle(_point& p) {
  (void)p;  // pending: snaps the sample onto the active ruler (line, ellipse, perspective)
}
