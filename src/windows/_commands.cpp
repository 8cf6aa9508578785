#include "windows/_commands.h"

void setBrushColor(int r, int g, int b) {
  // pending: sets the current brush's main colour from bytes
}

void ifNothingDraw_cm0() {
  // pending: draws one dab at the first point of a main stroke of at most two points
}

bool ifNothingDraw_cm1() {
  // pending: draws one dab at the partner's first point when it would otherwise draw nothing
  return false;
}
