// Selection members of the document.
#include "document/_DOCUMENT.h"

void _DOCUMENT::prepareSelectRect(_rectd) {
  // pending: rebuilds the selection outline inside the rectangle and uploads the mask
}
