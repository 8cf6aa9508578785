// Perspective guides of a document (declared in _guides.h).
#include "aids/_guides.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "aids/_ruler.h"
#include "document/_DOCUMENT.h"
#include "platform/_cursor.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace {

// The ground spacing is never drawn or measured below this.
constexpr float kMinSpacing = 0.1f;
// The guides' density slider and the aids' line opacity stay at least this.
constexpr float kMinSlider = 0.04f;

// Maps the current mouse position through calPoint into a document point; the handle hit tests and
// drags both read the pointer through here.
_vec2d pointerDoc() {
  const _point p = calPoint(mousex, mousey);
  return {p.posX, p.posY};
}

}  // namespace

// Places the guides from the canvas size. Example for 1920 x 1080: origin (960, 540), handle3
// (480, 810), handle1 (1440, 810), handle2 (960, 910), ground spacing 540 - 50 = 490. Without a
// document every point is 0 and the spacing is -50, which frameLines raises to kMinSpacing.
void _guides::resetPosition() {
  const int W = doc ? doc[cd].canvas.width : 0, H = doc ? doc[cd].canvas.height : 0;
  origin[0] = W / 2, origin[1] = H / 2;
  handle3[0] = W / 4, handle3[1] = H - H / 4;
  handle1[0] = W - W / 4, handle1[1] = H - H / 4;
  handle2[0] = W / 2, handle2[1] = H - H / 4 + 100;
  horizonAngle = 0;
  groundSpacing = float(H / 2 - 50);
}

void _guides::startStroke(double x, double y) {
  strokeStart[0] = float(x), strokeStart[1] = float(y);
  // Direction from the vanishing point to the stroke start; snapPoint keeps later points on the
  // line with this slope through the start.
  strokeAngle = std::atan2(float(y) - float(origin[1]), float(x) - float(origin[0]));
}

void _guides::snapPoint(double& x, double& y) const {
  const double Sx = strokeStart[0], Sy = strokeStart[1];
  const double dx = double(origin[0]) - Sx, dy = double(origin[1]) - Sy;
  // A stroke that starts on the vanishing point has no line to follow.
  if (dx == 0 && dy == 0) return;
  const double t = std::tan(double(strokeAngle));
  // The coordinate that changes faster along the line is taken from the pointer and the other is
  // derived from it. A near-horizontal line solves y from x, and a steep line solves x from y, so
  // the tangent is never multiplied into a large error. Example: origin (960, 540), start (460,
  // 540): dx = 500 > dy = 0, angle pi, t ~ 0, so y stays 540 for any x.
  if (std::fabs(dx) > std::fabs(dy)) {
    y = float(Sy + t * (x - Sx));
  } else {
    if (t == 0 || !std::isfinite(t)) return;
    x = float(Sx + (y - Sy) / t);
  }
}

double _guides::horizonDistance(double x, double y) const {
  const double a = horizonAngle;
  // Perpendicular distance from the line through the origin at horizonAngle, then divided by the
  // ground spacing. Example: angle 0, origin y 540, point y 1030, spacing 490 gives 1.0.
  const double d = std::fabs(-(x - origin[0]) * std::sin(a) + (y - origin[1]) * std::cos(a));
  const double v = d / std::max(groundSpacing, kMinSpacing);
  return std::isfinite(v) ? std::max(v, 0.0) : 0.0;
}

std::vector<_guidesline> _guides::frameLines(int w, int h, float opacity, float density) {
  std::vector<_guidesline> out;
  density = std::max(density, kMinSlider);
  // Twice the canvas diagonal, so a line through any point on the canvas reaches past every edge.
  const double L = 2 * std::hypot(double(w), double(h));
  // The spacing is clamped in place, so a drag that made it negative stays at the minimum after
  // the next frame.
  if (groundSpacing < kMinSpacing) groundSpacing = kMinSpacing;
  const double a = horizonAngle, ca = std::cos(a), sa = std::sin(a);
  // Unit normal of the horizon; at angle 0 it is (0, 1), pointing down the canvas toward the
  // ground-line handles.
  const double nx = std::cos(a + M_PI / 2), ny = std::sin(a + M_PI / 2);
  const double Ox = origin[0], Oy = origin[1];
  // A full-length line through (px, py) parallel to the horizon.
  auto across = [&](double px, double py, float alpha) {
    out.push_back({float(px - L * ca), float(py - L * sa), float(px + L * ca), float(py + L * sa), alpha});
  };
  // A ray from the vanishing point through a handle; a handle sitting on the origin gives no ray.
  auto ray = [&](const int32_t* through, float alpha) {
    const double len = std::hypot(through[0] - Ox, through[1] - Oy);
    if (!(len > 0)) return;
    out.push_back({float(Ox), float(Oy), float(Ox + L * (through[0] - Ox) / len), float(Oy + L * (through[1] - Oy) / len),
                   alpha});
  };
  // The horizon itself, through the vanishing point.
  across(Ox, Oy, opacity);
  // f is compared in single precision: a density of 0.95 already counts as above 3.2.
  const float f = float(2.0 * double(density) + 1.3);
  // Number of ground-line steps on each side. Example: density 0.5 gives f = 2.3 and n = 13, so k
  // runs 1..12.
  const int n = int(30 / f);
  if (f < 3.2 && n >= 2) {
    for (int k = 1; k <= n - 1; k++) {
      const double far = groundSpacing * std::pow(double(f), k), nearer = groundSpacing / std::pow(double(f), k);
      across(Ox + far * nx, Oy + far * ny, opacity);
      across(Ox + nearer * nx, Oy + nearer * ny, opacity);
    }
  }
  // handle2 is recomputed every frame at one spacing along the normal. A drag of handle2 therefore
  // only changes groundSpacing, and the handle follows it.
  handle2[0] = int32_t(Ox + groundSpacing * nx);
  handle2[1] = int32_t(Oy + groundSpacing * ny);
  across(handle2[0], handle2[1], opacity);
  if (f > 3.2) {
    // Sparse density: the two side handles sit a quarter of the canvas width left and right on the
    // ground line, each with one ray.
    const int q = w / 4;
    handle3[0] = int32_t(handle2[0] - q * ca), handle3[1] = int32_t(handle2[1] - q * sa);
    handle1[0] = int32_t(handle2[0] + q * ca), handle1[1] = int32_t(handle2[1] + q * sa);
    ray(handle1, opacity);
    ray(handle3, opacity);
  } else {
    for (int side = 0; side < 2; side++) {
      int32_t* handle = side == 0 ? handle1 : handle3;
      const double sign = side == 0 ? 1 : -1;
      // Dense density: a fan of 19 rays on each side, with offsets 15 * i^3 * f^2 along the ground
      // line. Example f 2.3: i 2 gives about 635 and i 20 about 634800. Alpha falls from the full
      // opacity at i 2 to opacity - 0.9 at i 20, so the outer rays are fainter. The loop ends at i
      // 2, leaving each side handle on the nearest ray.
      for (int i = 20; i >= 2; i--) {
        const double off = sign * 15.0 * i * i * i * double(f) * double(f);
        handle[0] = int32_t(handle2[0] + off * ca), handle[1] = int32_t(handle2[1] + off * sa);
        ray(handle, opacity + 0.1f - float(i) / 20);
      }
    }
  }
  return out;
}

void _guides::draw() {
  if (!doc || !irf) return;
  _DOCUMENT& D = doc[cd];
  // guideMode -1 turns the guides off.
  if (D.guideMode == -1) return;
  glLineWidth(1);
  glDisable(GL_TEXTURE_2D);
  // Alpha writes are masked so the lines change only the colour channels of the target.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float opacity = std::max(irf->aidsOpacity.max, kMinSlider);
  for (const _guidesline& l : frameLines(D.canvas.width, D.canvas.height, opacity, irf->guidesSpacing.max))
    lineGlMatrixBlackWhite(l.x1, l.y1, l.x2, l.y2, l.alpha, true);
  // Handles are drawn only while aidsFlag is off, the same condition getMessage requires to edit
  // them.
  if (!irf->aidsFlag)
    for (const int32_t* p : {origin, handle2, handle1, handle3}) drawRectController(float(p[0]), float(p[1]), 0, 1);
  glDisable(GL_LINE_SMOOTH);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void _guides::getMessage(unsigned msg) {
  if (!doc || !irf) return;
  _DOCUMENT& D = doc[cd];
  // No editing while the aids are locked, the guides are off or a stroke is running.
  if (irf->aidsFlag || D.guideMode == -1 || D.canvas.strokeActive.load()) return;
  if (irf->activeWnd != -1 && tool != TOOL_GUIDE_DRAG) return;
  // A tool held by its key (hand, zoom, picker, ...) keeps the pointer.
  if (tool != maintool && tool != TOOL_GUIDE_HOVER && tool != TOOL_GUIDE_DRAG) return;
  // Bit 0 of the tablet button state is the primary button.
  const bool held = wacom && (wacom->buttonDown.load() & 1) != 0;
  // A held button that did not start on a handle (for example while painting) is ignored, except
  // for the press itself.
  if (held && tool != TOOL_GUIDE_DRAG && tool != TOOL_GUIDE_HOVER && msg != MSG_LBUTTON_DOWN) return;
  const _vec2d M = pointerDoc();
  // The previous pointer is saved before being replaced, so each drag message applies only the
  // motion since the last message.
  const double prevX = lastPointer[0], prevY = lastPointer[1];
  lastPointer[0] = M.x, lastPointer[1] = M.y;
  if (tool == TOOL_GUIDE_DRAG) {
    if (held && msg != MSG_LBUTTON_UP) {
      const int h = irf->capturedHandle;
      // Handle 0 moves the vanishing point. Handle 2 changes the spacing by dx + dy, so moving
      // right or down widens it. Handles 1 and 3 turn the horizon by the change in pointer angle
      // around the origin.
      if (h == 0) {
        origin[0] = int32_t(M.x), origin[1] = int32_t(M.y);
      } else if (h == 2) {
        groundSpacing += float((M.x - prevX) + (M.y - prevY));
      } else {
        horizonAngle += float(std::atan2(M.y - origin[1], M.x - origin[0]) - std::atan2(prevY - origin[1], prevX - origin[0]));
      }
    } else if (msg == MSG_LBUTTON_UP) {
      // pending: the ruler set-ups store the finished edit (_rulerstates::addState(0)) when
      // rulerAutoState is on
      if (keyb) keyb->disableTool();
    }
    return;
  }
  const int r = handleHitRadius(irf->uiScale, D.canvas.zoom);
  int hit = -1;
  // The first circle that holds the pointer wins, in the order handle3, handle2, handle1, origin.
  if (mouseinCircle(handle3[0], handle3[1], r)) hit = 3;
  else if (mouseinCircle(handle2[0], handle2[1], r)) hit = 2;
  else if (mouseinCircle(handle1[0], handle1[1], r)) hit = 1;
  else if (mouseinCircle(origin[0], origin[1], r)) hit = 0;
  if (hit < 0) {
    // Leaving every handle ends the hover tool unless a handle is still captured.
    if (tool == TOOL_GUIDE_HOVER && !irf->handleCaptured && keyb) keyb->disableTool();
    return;
  }
  // A move or release over a handle only shows the hover cursor. A press captures that handle and
  // starts the drag tool, which the next messages use.
  if ((msg == MSG_MOUSE_MOVE || msg == MSG_LBUTTON_UP) && !irf->handleCaptured) {
    tool = TOOL_GUIDE_HOVER;
    setMyCursor(unsigned(irf->cursors[irf->cursorHandleHover]));
  } else if (msg == MSG_LBUTTON_DOWN) {
    irf->handleCaptured = true;
    irf->capturedHandle = hit;
    tool = TOOL_GUIDE_DRAG;
    setMyCursor(unsigned(irf->cursors[irf->cursorHandleDrag]));
  }
}
