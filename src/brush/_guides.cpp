#include "brush/_guides.h"

void _guides::resetPosition() {
  // pending: places the guide handles on the current document
}
