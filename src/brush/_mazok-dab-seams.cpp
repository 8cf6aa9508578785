// The bristle dab writer, still to come.
#include "brush/_brush.h"
#include "document/_layer.h"

void _layer::putCircleVors2(float, float, float, float, float, float) {
  // pending: draws the bristles of the current brush along their trails into the stroke buffer
}
