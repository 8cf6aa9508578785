// Brush category icons (declared in _groupicon.h).
#include "library/_groupicon.h"

#include "library/_brform.h"

void _groupicon::getWri() { wri = imageWriFromPath(path); }

void _groupicon::destructor() {
  // pending: frees the icon's texture
}
