// Drawing of the ruler over the canvas (declared in _ruler.h).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_mazok.h"
#include "aids/_ruler.h"
#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"

namespace {

constexpr _rgbaf kGrey{178.0f / 255, 178.0f / 255, 178.0f / 255, 1};
constexpr _rgbaf kOrange{1, 90.0f / 255, 0, 1};
// Per-family colours, indexed by line family 0, 1, 2.
constexpr _rgbaf kFamily[3] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
// Ghost lines are drawn at this share of the aids' line opacity.
constexpr float kGhostShare = 0.3f;

// Zero vector for coincident points; callers skip a line when they get it.
_vec2d unitTo(const _vec2d& a, const _vec2d& b) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  return d > 0 ? _vec2d((b.x - a.x) / d, (b.y - a.y) / d) : _vec2d(0, 0);
}

}  // namespace

void _ruler::frameLines(double px, double py, bool ghostAllowed, std::vector<_rulerline>& lines,
                        std::vector<_rulerhandle>& handles) {
  // Both outputs are cleared first, so without a document the frame has no lines and no handles.
  lines.clear();
  handles.clear();
  if (!doc) return;
  const int W = doc[cd].canvas.width, H = doc[cd].canvas.height;
  // Without the interface state: colour mode 0, ghost mode 2 (both kinds of line), opacity 0.8,
  // unlocked.
  const int colourMode = irf ? irf->rulerColorMode : 0;
  const int ghostMode = irf ? irf->ghostRulerMode : 2;
  const bool locked = irf && irf->aidsFlag;
  const float opacity = irf ? std::max(irf->aidsOpacity.max, 0.04f) : 0.8f;
  const _rgbaf base = colourMode == 2 && irf ? irf->rulerColor : kGrey;
  // The family selected by key is orange. Colour mode 1 gives each family its own colour, and
  // other modes use the base colour.
  auto familyColour = [&](int f) {
    if (f == shiftDirection) return kOrange;
    if (colourMode == 1) return kFamily[f];
    return base;
  };
  // Ghost mode 0 draws ruler lines only, mode 1 ghost lines only, and mode 2 both.
  const bool rulerLines = ghostMode == 0 || ghostMode == 2;
  const bool ghost = ghostMode == 1 || ghostMode == 2;
  const _vec2d M(px, py);
  auto line = [&](const _vec2d& a, const _vec2d& b, float alpha, _rgbaf c) {
    lines.push_back({float(a.x), float(a.y), float(b.x), float(b.y), alpha, c});
  };
  auto rayThrough = [&](const _vec2d& o, const _vec2d& through, double L, float alpha, _rgbaf c) {
    const _vec2d u = unitTo(o, through);
    if (u.x != 0 || u.y != 0) line(o, o + u * L, alpha, c);
  };
  auto bothWays = [&](const _vec2d& o, const _vec2d& through, double L, float alpha, _rgbaf c) {
    const _vec2d u = unitTo(o, through);
    if (u.x != 0 || u.y != 0) line(o - u * L, o + u * L, alpha, c);
  };
  auto handle = [&](double x, double y, float size) {
    // While the aids are locked no handles are listed.
    if (!locked) handles.push_back({float(x), float(y), size});
  };

  if (rulerKind == RULER_PERSP2 || rulerKind == RULER_PERSP3) {
    // 2 * (W + H) is longer than the canvas diagonal, so rays leave the canvas from any vanishing
    // point on it.
    const double L = 2.0 * (W + H);
    const bool three = rulerKind == RULER_PERSP3;
    if (rulerLines) {
      // The two rays from the centre to the vanishing points form the horizon. Each family then
      // gets two rays through its handles.
      rayThrough(perspCenter, vanish2, L, opacity, base);
      rayThrough(perspCenter, vanish1, L, opacity, base);
      rayThrough(vanish1, vanish1Handle1, L, opacity, familyColour(0));
      rayThrough(vanish1, vanish1Handle2, L, opacity, familyColour(0));
      rayThrough(vanish2, vanish2Handle1, L, opacity, familyColour(1));
      rayThrough(vanish2, vanish2Handle2, L, opacity, familyColour(1));
      if (three) {
        rayThrough(vanish3, vanish3Handle1, L, opacity, familyColour(2));
        rayThrough(vanish3, vanish3Handle2, L, opacity, familyColour(2));
      } else {
        // Two-point perspective draws its third family as one ray from verticalHandle through the
        // centre.
        rayThrough(verticalHandle, perspCenter, L, opacity, familyColour(2));
      }
    }
    // The centre is listed twice, at sizes 1 and 0.5, as a double marker.
    handle(perspCenter.x, perspCenter.y, 1);
    handle(perspCenter.x, perspCenter.y, 0.5f);
    handle(vanish2.x, vanish2.y, 1);
    handle(vanish1.x, vanish1.y, 1);
    handle(rotateHandle.x, rotateHandle.y, 0.5f);
    if (rulerLines)
      for (const _vec2d* p : {&vanish1Handle1, &vanish1Handle2, &vanish2Handle1, &vanish2Handle2}) handle(p->x, p->y, 0.5f);
    if (three) {
      handle(vanish3.x, vanish3.y, 1);
      if (rulerLines) handle(vanish3Handle1.x, vanish3Handle1.y, 0.5f), handle(vanish3Handle2.x, vanish3Handle2.y, 0.5f);
    } else if (rulerLines) {
      handle(verticalHandle.x, verticalHandle.y, 1);
    }
    // Ghost lines run through the pointer from each vanishing point in both directions. In
    // two-point perspective the third one is a plain vertical line through the pointer.
    if (ghost && ghostAllowed) {
      const float g = kGhostShare * opacity;
      bothWays(vanish2, M, L, g, familyColour(1));
      bothWays(vanish1, M, L, g, familyColour(0));
      if (three) bothWays(vanish3, M, L, g, familyColour(2));
      else line(_vec2d(M.x, M.y - L), _vec2d(M.x, M.y + L), g, familyColour(2));
    }
    return;
  }

  if (rulerKind == RULER_ELLIPSE) {
    const _vec2d C(ellipseCenter[0], ellipseCenter[1]), A(ellipseAxisA[0], ellipseAxisA[1]);
    line(C, A, opacity, base);
    // The axis is drawn from the centre to A and mirrored through the centre.
    line(C, C - (A - C), opacity, base);
    const double a = std::hypot(A.x - C.x, A.y - C.y);
    const double b = std::hypot(ellipseAxisB[0] - C.x, ellipseAxisB[1] - C.y);
    const double theta = std::atan2(A.y - C.y, A.x - C.x);
    // 361 samples over 0..360 degrees; the last equals the first, closing the ring.
    std::vector<_vec2d> ring(361);
    for (int i = 0; i <= 360; i++) {
      const double t = 2 * M_PI * i / 360, ex = a * std::cos(t), ey = b * std::sin(t);
      ring[size_t(i)] = {C.x + ex * std::cos(theta) - ey * std::sin(theta), C.y + ex * std::sin(theta) + ey * std::cos(theta)};
    }
    for (size_t i = 1; i < ring.size(); i++) line(ring[i - 1], ring[i], opacity, base);
    if (ghost) {
      std::vector<_vec2d> g = ring;
      // Each ring point is mapped with the pointer as anchor, giving the ellipse with the same
      // shape and turn that passes through the pointer.
      for (_vec2d& q : g) calculateCircleForce(q.x, q.y, float(px), float(py));
      for (size_t i = 1; i < g.size(); i++) line(g[i - 1], g[i], kGhostShare * opacity, base);
    }
    handle(C.x, C.y, 1);
    handle(C.x, C.y, 0.5f);
    handle(A.x, A.y, 1);
    handle(ellipseAxisB[0], ellipseAxisB[1], 1);
    return;
  }

  const _vec2d p1(linePoint1[0], linePoint1[1]), p2(linePoint2[0], linePoint2[1]);
  // W + H reaches past the canvas in both directions from a point on it.
  const double L = double(W) + H;
  bothWays(p1, p2, L, opacity, base);
  handle(p1.x, p1.y, 1);
  handle(p1.x, p1.y, 0.5f);
  handle(p2.x, p2.y, 1);
  if (ghost) {
    const _vec2d u = unitTo(p1, p2);
    // The ghost is the parallel to the ruler through the pointer.
    if (u.x != 0 || u.y != 0) line(M - u * L, M + u * L, kGhostShare * opacity, base);
  }
}

void _ruler::draw() {
  if (!doc || !enabled) return;
  if (tool == TOOL_RULER_STATES) {
    // pending: the ruler set-up picker draws the stored set-ups instead (drawFastRulerStatesSelect)
    return;
  }
  _DOCUMENT& D = doc[cd];
  // A pending placement is applied once here, then cleared.
  if (D.rulerPlacePending) {
    resetPosition();
    D.rulerPlacePending = 0;
  }
  // Without family-by-key no family is highlighted; with it the highlight starts at family 0.
  const bool byKey = irf && irf->rulerFamilyByKey;
  if (!byKey) shiftDirection = -1;
  else if (shiftDirection == -1) shiftDirection = 0;
  // Raised only for the calPoint call: calculateCircle and calculatePerspective do nothing while
  // it is set.
  snapSuspended = 1;
  _point p = calPoint(mousex, mousey);
  snapSuspended = 0;
  // During a stroke the ghost follows the latest sample of the newest stroke instead of the
  // pointer; an out-of-range top index keeps the pointer.
  if (D.canvas.strokeActive.load() && mazok && !mazok[0].strokes.empty()) {
    const _mazpoints& s = mazok[0].strokes.back();
    if (s.top >= 0 && size_t(s.top) < s.samples.size()) p = s.samples[size_t(s.top)];
  }
  std::vector<_rulerline> lines;
  std::vector<_rulerhandle> handles;
  frameLines(p.posX, p.posY, showGhostRuler(), lines, handles);
  glEnable(GL_LINE_SMOOTH);
  for (const _rulerline& l : lines) lineGlMatrixColor(l.x1, l.y1, l.x2, l.y2, l.alpha, l.colour);
  for (const _rulerhandle& h : handles) drawRectController(h.x, h.y, 0, h.size);
  glDisable(GL_LINE_SMOOTH);
}
