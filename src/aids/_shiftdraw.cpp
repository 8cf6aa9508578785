// The Shift straight line's preview (declared in _shiftdraw.h).
#include "aids/_shiftdraw.h"

#include <GL/gl.h>

#include <cmath>

#include "document/_DOCUMENT.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"

// Once the press has drawn the line, or while no preview shows, the point passes unchanged; with
// axisLock the window y is pinned to the key-down y, so the pointer runs along a horizontal,
// otherwise along a vertical.
void _shiftdraw::holdOnAxis(float& wx, float& wy) const {
  if (!previewShown || lineActive) return;
  // pending: not while the symmetry is on with its tool 107
  if (axisLock) wy = keyDownPointer[1];
  else wx = keyDownPointer[0];
}

// Pieces are 1 pixel long up to 200, 2 up to 800 and 20 beyond: 150 gives 150, 300 gives 150, 1000
// gives 500 and then 50.
double _shiftdraw::pieceCount(double d) {
  const double g = d > 200 ? d / 2 : d;
  return g > 400 ? g / 10 : g;
}

void _shiftdraw::draw() {
  if (!doc || (!previewShown && !lineActive)) return;
  if (wacom && (wacom->buttonDown.load() & 1)) return;
  previewShown = false;
  _DOCUMENT& D = doc[cd];
  const _point p = calPoint(mousex, mousey);
  const double sx = lineStart[0], sy = lineStart[1];
  const double h = pieceCount(std::hypot(p.posX - sx, p.posY - sy));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  double px = sx, py = sy;
  // k stops at the whole part of h, so with a fractional count the last piece ends short of the
  // pointer by under one piece.
  for (int k = 0; h > 0 && k <= h; k++) {
    const double x = sx + (p.posX - sx) * k / h, y = sy + (p.posY - sy) * k / h;
    // Each piece's grey follows the canvas under its end: 0.7 where overlayDark holds, 0.3
    // elsewhere.
    const float g = overlayDark(D.canvas.pickColorRgbaPoint(float(x), float(y)), D.colorMode) ? 0.7f : 0.3f;
    glColor4f(g, g, g, 0.8f);
    lineGlMatrix(float(px), float(py), float(x), float(y));
    px = x, py = y;
  }
  previewShown = true;
}
