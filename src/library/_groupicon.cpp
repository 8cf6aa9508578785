// Brush category icons (declared in _groupicon.h).
#include "library/_groupicon.h"

void _groupicon::destructor() {
  // pending: frees the icon's texture
}
