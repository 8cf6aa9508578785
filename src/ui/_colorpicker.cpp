// The colour picker's geometry, picking and pointer handling. Everything is in the owning window's
// units; the pointer is brought into them once per message.
#include "ui/_colorpicker.h"

#include <algorithm>
#include <cmath>

#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_commands.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kMinGap = 0.1f;  // the zoom window is never narrower than this

float dist(const _colorpicker::_pt& a, const _colorpicker::_pt& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// y of the line a-b at x (a.x != b.x).
float lineY(const _colorpicker::_pt& a, const _colorpicker::_pt& b, float x) {
  return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

// Kept within lo..hi; lo wins when a stored window leaves no room.
float keepWithin(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// True only while bit 0 of the tablet object's button mask is set; with no tablet object the
// button counts as released.
bool pointerHeld() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

// Raising all three flags makes the next draw convert the new colour again for every slider group,
// not only the one the document's colour mode keeps directly.
void markStale() {
  irf->rgbStale = irf->labStale = irf->hsvStale = true;
}

}  // namespace

// ---- Geometry ----

float _colorpicker::ringWidth(float W) { return std::clamp(W / 16, 4.0f, 15.0f); }

// The centre sits midway in the band left after the top inset T, the bottom reserve M and the
// slider room R. For example W 200, H 240, T 20, M 8, R 0 gives cx 100, cy 126, outerRadius
// (min(200, 212) - 20) / 2 = 90, ring width 12.5, innerRadius 77.5 and innerSize 63.64 - 12.5 =
// 51.14. The int casts drop fractional window sizes.
void _colorpicker::layout(float W, float H, float T, float M, float R) {
  cx = W / 2;
  cy = (H + T - M - R) / 2;
  outerRadius = float(std::min(int(W), int(H - T - M - R)) - 20) / 2;
  const float w = ringWidth(W);
  innerRadius = outerRadius - w;
  innerSize = std::sqrt(outerRadius * outerRadius / 2) - w;
}

// An equilateral triangle centred on the ring's centre, with circumradius B pulled a tenth of
// innerSize inside the ring and P at angle 0. With innerRadius 77.5 and innerSize 51.14, B is
// 72.39 and the half-height h is 62.69.
void _colorpicker::triangleCorners(_pt& P, _pt& U, _pt& D) const {
  const float B = innerRadius - innerSize / 10;
  const float h = std::sqrt(3.0f) / 2 * B;
  P = {cx + B, cy};
  U = {cx - B / 2, cy - h};
  D = {cx - B / 2, cy + h};
}

// atan2 with y pointing down grows clockwise; subtracting 210 matches the drawing, which puts hue
// h at h - 150 degrees. Straight up, dx 0 and dy -1, gives -90 - 210 = -300, which wraps to 60.
// The loops bring any result into 0..360.
float _colorpicker::hueAt(float dx, float dy) {
  float h = std::atan2(dy, dx) * 180 / kPi - 210;
  while (h < 0) h += 360;
  while (h >= 360) h -= 360;
  return h;
}

// For the square this is a linear map: (0.5, 0.5) is the centre. For the triangle, y 1 makes v 0,
// so every x falls on D; y 0 with x 0 gives U and with x 1 gives P.
_colorpicker::_pt _colorpicker::innerPoint(float x, float y) const {
  if (!triangle) return {cx - innerSize + 2 * innerSize * x, cy - innerSize + 2 * innerSize * y};
  // Brightness v runs from D to the edge U-P, saturation across from the D-U side to the D-P side.
  _pt P, U, D;
  triangleCorners(P, U, D);
  const float v = 1 - y;
  return {D.x + v * (U.x - D.x) + v * x * (P.x - U.x), D.y + v * (U.y - D.y) + v * x * (P.y - U.y)};
}

// Square: the point is clamped into the square first, so a drag past an edge picks the edge. A
// zero or NaN side returns false and leaves x and y unchanged.
bool _colorpicker::innerCoords(float px, float py, float& x, float& y) const {
  if (!triangle) {
    const float side = 2 * innerSize;
    if (!(side > 0)) return false;
    x = std::clamp(px - (cx - innerSize), 0.0f, side) / side;
    y = std::clamp(py - (cy - innerSize), 0.0f, side) / side;
    return true;
  }
  _pt P, U, D;
  triangleCorners(P, U, D);
  // A triangle without area (a ring too narrow for its window) has nothing to pick.
  if (!(P.x - U.x >= 1) || !(D.y - U.y >= 1)) return false;
  // The corner checks above make P.x > U.x, so lineY below never divides by zero.
  _pt Q{std::clamp(px, U.x, P.x), std::clamp(py, U.y, D.y)};
  // Outside after the clamp: straight up or down onto the nearer slanted edge.
  Q.y = std::clamp(Q.y, lineY(U, P, Q.x), lineY(D, P, Q.x));
  // X: where the ray from D through Q meets U-P.
  const _pt r{Q.x - D.x, Q.y - D.y}, e{P.x - U.x, P.y - U.y};
  // The cross product is zero when the ray from D runs parallel to U-P; X then stays P. t is the
  // fraction along U-P where the ray crosses it, and it is used only inside 0..1.
  const float den = r.x * e.y - r.y * e.x;
  _pt X = P;
  if (den != 0) {
    const float t = ((U.x - D.x) * r.y - (U.y - D.y) * r.x) / den;
    if (t >= 0 && t <= 1) X = {U.x + t * e.x, U.y + t * e.y};
  }
  // v is the share of the way from D to the U-P edge. Q halfway along D-U meets U-P at U, so v is
  // 0.5, E1 is Q itself, x is 0 and y is 0.5.
  const float dx = dist(D, X);
  const float v = dx > 0 ? std::min(1.0f, dist(D, Q) / dx) : 0;
  const _pt E1{D.x + v * (U.x - D.x), D.y + v * (U.y - D.y)};
  const _pt E2{D.x + v * (P.x - D.x), D.y + v * (P.y - D.y)};
  const float span = dist(E1, E2);
  x = span > 0 ? std::min(1.0f, dist(E1, Q) / span) : 0;
  y = 1 - v;
  return true;
}

// The square test includes its edges. In the triangle's crossing test, a point exactly on an edge
// may fall either way.
bool _colorpicker::insideInner(float px, float py) const {
  if (!triangle)
    return px >= cx - innerSize && px <= cx + innerSize && py >= cy - innerSize && py <= cy + innerSize;
  _pt P, U, D;
  triangleCorners(P, U, D);
  // Crossing test on whole-number corners, as the triangle is drawn.
  const _pt c[3] = {{std::trunc(P.x), std::trunc(P.y)}, {std::trunc(U.x), std::trunc(U.y)},
                    {std::trunc(D.x), std::trunc(D.y)}};
  bool in = false;
  // j trails i, so the edges tried are (0,2), (1,0) and (2,1). An edge that does not span py, such
  // as a horizontal one, fails the first test, so the division never sees a zero height.
  for (int i = 0, j = 2; i < 3; j = i++)
    if ((c[i].y > py) != (c[j].y > py) &&
        px < (c[j].x - c[i].x) * (py - c[i].y) / (c[j].y - c[i].y) + c[i].x)
      in = !in;
  return in;
}

// For the square, edge 1 puts the x handles on the bottom edge and the y handles on the right
// edge. For the triangle, edge 0 puts them on U-P and D-U. The thin side is 6 over the scale, so
// it stays 6 pixels on screen. The rectangle is centred on the limit's point.
void _colorpicker::handleRect(int k, float s, float& x, float& y, float& w, float& h) const {
  const bool xHandle = k == 1 || k == 2;
  const float f = k == 1 ? xMin : k == 2 ? xMax : k == 3 ? yMin : yMax;
  // Square: x on the bottom edge, y on the right; triangle: x on U-P, y on U-D.
  const float edge = triangle ? 0 : 1;
  const _pt c = xHandle ? innerPoint(f, edge) : innerPoint(edge, f);
  const float thin = 6 / (s > 0 ? s : 1), len = innerSize / 10;
  w = xHandle ? thin : len;
  h = xHandle ? len : thin;
  x = c.x - w / 2;
  y = c.y - h / 2;
}

// Handles are tried in the order 1..4, so where two overlap the lower number wins.
int _colorpicker::handleAt(float px, float py, float s) const {
  for (int k = 1; k <= 4; k++) {
    float x, y, w, h;
    handleRect(k, s, x, y, w, h);
    if (px >= x && px <= x + w && py >= y && py <= y + h) return k;
  }
  return 0;
}

void _colorpicker::setLimit(int k, float x, float y) {
  switch (k) {
    case 1: xMin = keepWithin(x, 0, xMax - kMinGap); break;
    case 2: xMax = keepWithin(x, xMin + kMinGap, 1); break;
    case 3: yMin = keepWithin(y, 0, yMax - kMinGap); break;
    case 4: yMax = keepWithin(y, yMin + kMinGap, 1); break;
    default: break;
  }
}

// With the zoom window on, the area shows only the window, so the pick is scaled back to the full
// range. With xMin 0.2, xMax 0.6 and x 0.5, sat becomes 0.4. On false, sat and val keep their
// values.
bool _colorpicker::pickInner(float px, float py) {
  float x, y;
  if (!innerCoords(px, py, x, y)) return false;
  if (limitsOn) {
    x = xMin + x * (xMax - xMin);
    y = yMin + y * (yMax - yMin);
  }
  sat = x;
  val = 1 - y;
  return true;
}

// The window's size is kept and only its position moves. With a width of 0.4 and sat 0.9, xMin =
// keepWithin(0.7, 0, 0.6) = 0.6 and xMax = 1.0. The redraw flag is set on the colour panel's
// window, not on the owning window.
void _colorpicker::sdvigLims() {
  const float dx = xMax - xMin, dy = yMax - yMin;
  xMin = keepWithin(sat - dx / 2, 0, 1 - dx);
  xMax = xMin + dx;
  yMin = keepWithin(1 - val - dy / 2, 0, 1 - dy);
  yMax = yMin + dy;
  if (wnd) wnd[WND_COLOR_PICKER].redraw = 1;
}

// ---- Pointer ----

void _colorpicker::getMessage(unsigned msg) {
  if (!enabled || !irf || !wnd || window < 0 || window >= irf->wndCount) return;
  Crumb trail("_colorpicker::getMessage");
  _wnd& W = wnd[window];
  const float s = Scale(window);
  // Screen pointer to window units: subtract the window origin, divide by its scale, then remove
  // the interface offset, the same as the hit tests use.
  const float px = (mousex - W.x) / s - float(irf->offsetX);
  const float py = (mousey - W.y) / s - float(irf->offsetY);
  const bool held = pointerHeld();
  const float R = outerRadius;

  // Customising: the whole picker is carried into the custom window.
  if (msg == MSG_LBUTTON_DOWN && irf->customFillWnd > 0 && px >= cx - R && px <= cx + R &&
      py >= cy - R && py <= cy + R) {
    // A press inside the picker's bounding square starts carrying it. The transfer record gets the
    // source window, the diameter 2R and the grab point relative to the square's corner in pixels.
    // Returning here keeps the press from also picking a colour.
    irf->pressedFl = true;
    tool = TOOL_CARRY_PICKER;
    irf->trans.srcIndex = 0;
    irf->trans.pressKind = irf->trans.pressIndex = int32_t(2 * R);
    irf->trans.grabX = int32_t((px - (cx - R)) * s);
    irf->trans.grabY = int32_t((py - (cy - R)) * s);
    irf->trans.srcWnd = window;
    return;
  }
  // Every release makes the current colour the previous one; the drawing shows it under the
  // swatches.
  if (msg == MSG_LBUTTON_UP) {
    prevcolor = maincolor;
    W.redraw = 1;
  }
  // While a handle is dragged in a picker outside the colour panel, its limits are copied into the
  // panel's first picker, so both pickers show the same window. On release the drag ends and
  // zooming follows limitsOn again.
  if (tool == TOOL_PICKER_LIMIT_DRAG) {
    if (held && window != WND_COLOR_PICKER && !wnd[WND_COLOR_PICKER].pickers.empty()) {
      _colorpicker& panel = wnd[WND_COLOR_PICKER].pickers[0];
      panel.xMin = xMin, panel.xMax = xMax, panel.yMin = yMin, panel.yMax = yMax;
    }
    if (!held) {
      irf->pressedFl = false;
      zoomed = limitsOn;
    }
  }
  // A move over a handle is enough, without a press, to enter the handle drag: the tool, the press
  // flag and the cursor (5 for x handles, 6 for y handles) are set. Zoom is turned off so the
  // handle sits over the full-range area.
  if ((msg == MSG_MOUSE_MOVE || msg == MSG_LBUTTON_DOWN) && limitsOn && !irf->pressedFl) {
    if (const int k = handleAt(px, py, s)) {
      tool = TOOL_PICKER_LIMIT_DRAG;
      irf->toolArg = k;
      irf->pressedFl = true;
      setMyCursor(irf->cursors[k <= 2 ? 5 : 6]);
      irf->cursorSetFl = true;
      zoomed = 0;
      W.redraw = 1;
    }
  }
  if (!(msg == MSG_LBUTTON_DOWN || (msg == MSG_MOUSE_MOVE && held))) return;

  // The area is tested before the ring. The pressedFl latch keeps the first choice for the whole
  // drag, so leaving the area keeps picking along its edge.
  if (!irf->pressedFl && insideInner(px, py)) {
    tool = TOOL_PICKER_AREA_DRAG;
    irf->pressedFl = true;
  }
  const float d = std::hypot(px - cx, py - cy);
  if (!irf->pressedFl && d >= innerRadius && d <= outerRadius) {
    tool = TOOL_PICKER_RING_DRAG;
    irf->pressedFl = true;
  }
  // Only the tool chosen at the press acts. In a handle drag zoomed is 0, so innerCoords gives
  // full-range coordinates for the limit. An area pick that fails, on a triangle without area,
  // returns without a redraw.
  if (tool == TOOL_PICKER_LIMIT_DRAG) {
    float x, y;
    if (innerCoords(px, py, x, y)) setLimit(irf->toolArg, x, y);
    W.redraw = 1;
  } else if (tool == TOOL_PICKER_RING_DRAG) {
    hue = hueAt(px - cx, py - cy);
    markStale();
    setColorForColorPicker(window, true);
    W.redraw = 1;
  } else if (tool == TOOL_PICKER_AREA_DRAG) {
    if (!pickInner(px, py)) return;
    markStale();
    setColorForColorPicker(window, true);
    W.redraw = 1;
  }
}
