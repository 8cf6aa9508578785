// Moving layers into another document over its tab (declared in _layersMoveToOtherDocs.h).
#include "transform/_layersMoveToOtherDocs.h"

void _layersMoveToOtherDocs::calcTimer() {
  // pending: a pointer resting over another document's tab starts a move into it
}
