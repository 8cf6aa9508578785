#include "windows/_commands.h"

#include "brush/_mazok.h"

void setBrushColor(int r, int g, int b) {
  // pending: sets the current brush's main colour from bytes
}

void ifNothingDraw_cm0() { mazokClickDab(); }

bool ifNothingDraw_cm1() {
  // pending: draws one dab at the partner's first point when it would otherwise draw nothing
  return false;
}
