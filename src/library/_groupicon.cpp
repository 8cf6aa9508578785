#include "library/_groupicon.h"

void _groupicon::destructor() {
  // pending: frees the icon's texture
}
