// Ruler of a document (declared in _ruler.h): placement, snapping of stroke points, the
// perspective input of the dynamics, and handle editing on the canvas.
#include "aids/_ruler.h"

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "platform/_cursor.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace {

constexpr double kHalfPi = M_PI / 2;
constexpr double kDeg = M_PI / 180;
// Anchoring radii of a stroke start, screen pixels.
constexpr double kAnchorLine = 15, kAnchorPersp = 10;
// A perspective stroke chooses its family once it has left this circle, screen pixels.
constexpr double kFamilyCircle = 5;

// Falls back to 1 for a missing document and for a zero, negative or non-finite zoom, so divisions
// by the zoom stay finite.
float viewZoom() {
  const _DOCUMENT* d = currentDoc();
  return d && d->canvas.zoom > 0 && std::isfinite(d->canvas.zoom) ? d->canvas.zoom : 1.0f;
}
bool snapPaused() { return irf && irf->snapPaused; }
bool familyByKey() { return irf && irf->rulerFamilyByKey; }
bool aidsLocked() { return irf && irf->aidsFlag; }
bool buttonHeld() { return wacom && (wacom->buttonDown.load() & 1) != 0; }
void showCursor(int slot) {
  // Slots outside 0..49 are ignored.
  if (irf && slot >= 0 && slot < 50) setMyCursor(unsigned(irf->cursors[slot]));
}
void endTemporaryTool() {
  // Without a keyboard handler the tool goes straight back to the main tool.
  if (keyb) keyb->disableTool();
  else tool = maintool;
}
void addRulerState() {
  // pending: the ruler set-ups store the finished edit (_rulerstates::addState(0)) when
  // rulerAutoState is on
}

double dist(const _vec2d& a, const _vec2d& b) { return std::hypot(b.x - a.x, b.y - a.y); }
double dirOf(const _vec2d& a, const _vec2d& b) { return std::atan2(b.y - a.y, b.x - a.x); }
_vec2d polar(const _vec2d& o, double r, double a) { return {o.x + r * std::cos(a), o.y + r * std::sin(a)}; }
_vec2d unitOf(const _vec2d& a, const _vec2d& b) {
  const double d = dist(a, b);
  return d > 0 ? _vec2d((b.x - a.x) / d, (b.y - a.y) / d) : _vec2d(0, 0);
}
// Signed smallest difference from angle a to angle b, in [-pi, pi].
double turn(double a, double b) { return std::remainder(b - a, 2 * M_PI); }
// getPointOfIntersection's result (-3.001, -3.001) is read as no crossing. out is written before
// the finiteness test, so a false result can still leave a non-finite point in it.
bool crossing(const _vec2d& a1, const _vec2d& a2, const _vec2d& b1, const _vec2d& b2, _vec2d& out) {
  const _vec2d x = getPointOfIntersection(a1, a2, b1, b2);
  if (x.x == -3.001 && x.y == -3.001) return false;
  out = x;
  return std::isfinite(x.x) && std::isfinite(x.y);
}
_vec2d pointerDoc() {
  const _point p = calPoint(mousex, mousey);
  return {p.posX, p.posY};
}
int docW() { return doc ? doc[cd].canvas.width : 0; }
int docH() { return doc ? doc[cd].canvas.height : 0; }

}  // namespace

int handleHitRadius(float uiScale, float zoom) {
  // The hit radius is kept constant on screen: it is scaled by the interface scale and divided by
  // the zoom. At zoom 2 the document radius is half that at zoom 1, until the clamp applies.
  double r = double(uiScale) * HANDLE_HIT_PX / (zoom > 0 && std::isfinite(zoom) ? zoom : 1);
  if (!std::isfinite(r)) r = HANDLE_HIT_MAX;
  return int(std::clamp<double>(r, HANDLE_HIT_MIN, HANDLE_HIT_MAX));
}

bool mouseinCircle(int x, int y, int r) {
  const _vec2d p = pointerDoc();
  // The boundary counts as inside. Callers pass handle positions truncated to int.
  return std::hypot(p.x - x, p.y - y) <= r;
}

// Fixed index order of the perspective points; rotate23points rotates indices 1..10. Out-of-range
// indices are clamped, so any index above 11 gives rotateHandle.
_vec2d& _ruler::perspPoint(int i) {
  _vec2d* const pts[12] = {&perspCenter, &vanish1, &vanish1Handle1, &vanish1Handle2, &vanish2, &vanish2Handle1,
                           &vanish2Handle2, &verticalHandle, &vanish3, &vanish3Handle1, &vanish3Handle2, &rotateHandle};
  return *pts[std::clamp(i, 0, 11)];
}

// ---- Placement ----

namespace {
struct _placement {
  float cx, cy, e;
};
_placement placement() {
  const int W = docW(), H = docH();
  // Canvas centre and a unit of one sixteenth of the width, using integer division. Example 1920 x
  // 1080: centre (960, 540), e 120.
  return {float(W) / 2, float(H) / 2, float(W / 16)};
}
void placePerspective(_ruler& r, const _placement& p) {
  const double cx = p.cx, cy = p.cy, e = p.e;
  // Example e 120: the horizon lies at y 780. vanish1 is at x 360, perspCenter at 960, vanish2 at
  // 1560 and rotateHandle at 1620, just beyond vanish2. vanish3 and verticalHandle share (960,
  // 60).
  r.perspCenter = {cx, cy + 2 * e};
  r.vanish1 = {cx - 5 * e, cy + 2 * e};
  r.vanish1Handle1 = {cx + e, cy - 3 * e};
  r.vanish1Handle2 = {cx + 3 * e, cy - 2 * e};
  r.vanish2 = {cx + 5 * e, cy + 2 * e};
  r.vanish2Handle1 = {cx - e, cy - 3 * e};
  r.vanish2Handle2 = {cx - 3 * e, cy - 2 * e};
  r.verticalHandle = {cx, cy - 4 * e};
  r.vanish3 = {cx, cy - 4 * e};
  r.vanish3Handle1 = {cx - e, cy - e};
  r.vanish3Handle2 = {cx + e, cy - e};
  r.rotateHandle = {cx + 5.5 * e, cy + 2 * e};
}
void placeLine(_ruler& r, const _placement& p) {
  r.linePoint1[0] = p.cx, r.linePoint1[1] = p.cy;
  // A horizontal ruler of length 2e starting at the centre.
  r.linePoint2[0] = p.cx + 2 * p.e, r.linePoint2[1] = p.cy;
}
void placeEllipse(_ruler& r, const _placement& p) {
  r.ellipseCenter[0] = p.cx, r.ellipseCenter[1] = p.cy;
  r.ellipseAxisA[0] = p.cx + 2 * p.e, r.ellipseAxisA[1] = p.cy;
  // A circle of radius 2e, with axis B straight above the centre.
  r.ellipseAxisB[0] = p.cx, r.ellipseAxisB[1] = p.cy - 2 * p.e;
}
}  // namespace

void _ruler::resetPosition() {
  const _placement p = placement();
  // All three kinds are placed, and any family choice is dropped.
  placeLine(*this, p);
  placeEllipse(*this, p);
  placePerspective(*this, p);
  lineFamily = -1;
}

void _ruler::resetPositionLocal() {
  const _placement p = placement();
  // Only the current line or ellipse is placed, but the perspective points are placed for every
  // kind.
  if (rulerKind == RULER_LINE) placeLine(*this, p);
  if (rulerKind == RULER_ELLIPSE) placeEllipse(*this, p);
  placePerspective(*this, p);
  lineFamily = -1;
}

// ---- Snapping ----

void _ruler::ellipseMap(double& x, double& y, double ax, double ay) const {
  // Maps (x, y) onto the ellipse that has the same centre, turn and axis ratio as the ruler and
  // passes through the anchor (ax, ay). The point moves along the ray from the centre through it.
  // Example: circle of radius 100 at the origin with anchor (50, 0) gives scale 0.5, so (0, 80)
  // maps to (0, 50).
  const _vec2d C(ellipseCenter[0], ellipseCenter[1]);
  const double a = std::hypot(ellipseAxisA[0] - C.x, ellipseAxisA[1] - C.y);
  const double b = std::hypot(ellipseAxisB[0] - C.x, ellipseAxisB[1] - C.y);
  const double theta = std::atan2(ellipseAxisA[1] - C.y, ellipseAxisA[0] - C.x);
  // A flat ellipse, an anchor at the centre or a point at the centre has no direction to follow:
  // the point stays where it is.
  if (!(a > 0) || !(b > 0)) return;
  // Both the anchor and the point are turned by -theta into the ellipse's own axes.
  const double c = std::cos(-theta), s = std::sin(-theta);
  const double ux = (ax - C.x) * c - (ay - C.y) * s, uy = (ax - C.x) * s + (ay - C.y) * c;
  const double rA = std::hypot(ux, uy);
  const double px = (x - C.x) * c - (y - C.y) * s, py = (x - C.x) * s + (y - C.y) * c;
  if (!(rA > 0) || (px == 0 && py == 0)) return;
  // distance from the centre to the ellipse in the anchor's direction
  const double rE = a * b / std::hypot(b * ux / rA, a * uy / rA);
  // Ratio of the anchor's ellipse to the ruler's ellipse; every mapped point is scaled by it.
  const double scale = rA / rE;
  double u;
  if (px == 0) {
    u = py > 0 ? kHalfPi : -kHalfPi;
  } else {
    // x of the crossing between the base ellipse and the ray of slope py / px. Its ratio to a is
    // the cosine of the parametric angle u; the signs of px and py then choose the quadrant.
    const double X = std::sqrt(b * b / ((py / px) * (py / px) + b * b / (a * a)));
    u = std::acos(std::clamp(X / a, 0.0, 1.0));
    if (px > 0) u = py > 0 ? u : -u;
    else u = py > 0 ? M_PI - u : u - M_PI;
  }
  const double ex = scale * a * std::cos(u), ey = scale * b * std::sin(u);
  const double nx = C.x + ex * std::cos(theta) - ey * std::sin(theta);
  const double ny = C.y + ex * std::sin(theta) + ey * std::cos(theta);
  // A non-finite result leaves the point unchanged.
  if (!std::isfinite(nx) || !std::isfinite(ny)) return;
  x = nx, y = ny;
}

void _ruler::calculateCircle(double& x, double& y) {
  const _DOCUMENT* d = currentDoc();
  // Snapping applies only while enabled, a stroke is running and the snap is neither suspended nor
  // paused.
  if (!enabled || !d || !d->canvas.strokeActive.load() || snapSuspended || snapPaused()) return;
  const _vec2d A(strokeAnchor[0], strokeAnchor[1]);
  if (rulerKind == RULER_LINE) {
    double beta = std::atan2(double(linePoint2[1]) - linePoint1[1], double(linePoint2[0]) - linePoint1[0]);
    const double s = std::hypot(x - A.x, y - A.y);
    // Angle between the stroke direction from the anchor and the ruler. Beyond 90 degrees the
    // ruler direction is flipped, so dd stays within 0..90 degrees.
    double dd = std::fabs(turn(beta, std::atan2(y - A.y, x - A.x)));
    if (dd > kHalfPi) beta += M_PI, dd = M_PI - dd;
    // The travel is shortened linearly with the angle, not by its cosine. Example: 100 px along
    // the ruler stays 100; 100 px at 45 degrees becomes 50; a perpendicular stroke stays on the
    // anchor.
    const double f = std::fabs(1 - dd / kHalfPi);
    x = A.x + s * f * std::cos(beta);
    y = A.y + s * f * std::sin(beta);
  } else if (rulerKind == RULER_ELLIPSE) {
    ellipseMap(x, y, A.x, A.y);
  }
}

void _ruler::calculateCircleForce(double& x, double& y, float ax, float ay) {
  // Unlike calculateCircle it ignores the enabled, stroke and suspend checks, so the ghost can use
  // any anchor.
  if (rulerKind != RULER_ELLIPSE || snapPaused()) return;
  ellipseMap(x, y, ax, ay);
}

// Returns true when the point was moved onto a perspective line.
bool _ruler::calculatePerspective(double& x, double& y) {
  const _DOCUMENT* d = currentDoc();
  if (!enabled || !d || !d->canvas.strokeActive.load() || snapSuspended || snapPaused()) return false;
  if (rulerKind != RULER_PERSP2 && rulerKind != RULER_PERSP3) return false;
  const _vec2d A(strokeAnchor[0], strokeAnchor[1]);
  const double normal = dirOf(vanish1, vanish2) + kHalfPi;
  if (familyByKey()) {
    // With families by key, the key-chosen family is used for every point.
    lineFamily = std::clamp(shiftDirection, 0, 2);
  } else {
    shiftDirection = -1;
    if (lineFamily == -1) {
      // Until the pointer leaves a 5-screen-pixel circle around the anchor, the point is held on
      // the anchor and no family is chosen.
      if (std::hypot(x - A.x, y - A.y) < kFamilyCircle / viewZoom()) {
        x = A.x, y = A.y;
        return false;
      }
      const _vec2d P(x, y);
      const double g = dirOf(P, A), g2 = g + M_PI;
      // The stroke direction is compared in both senses, so a stroke toward or away from a
      // vanishing point matches the same way. The family with the smallest deviation wins, and
      // ties go to the lower family. Two-point perspective compares its third family with the
      // horizon normal.
      auto deviation = [&](double dir) { return std::min(std::fabs(turn(dir, g)), std::fabs(turn(dir, g2))); };
      const double d0 = deviation(dirOf(P, vanish1));
      const double d1 = deviation(dirOf(P, vanish2));
      const double d2 = deviation(rulerKind == RULER_PERSP3 ? dirOf(P, vanish3) : normal);
      int family = 0;
      double best = d0;
      if (d1 < best) family = 1, best = d1;
      if (d2 < best) family = 2;
      lineFamily = family;
    }
  }
  const double WH = double(d->canvas.width) + d->canvas.height;
  _vec2d T;
  if (lineFamily == 0) T = vanish1;
  else if (lineFamily == 1) T = vanish2;
  else if (rulerKind == RULER_PERSP3) T = vanish3;
  else T = polar(A, WH, normal);
  // A stroke that starts on its vanishing point has no line to follow.
  if (dist(T, A) == 0) return false;
  const double gamma = dirOf(T, A);
  // F is a far point on the line, beyond the anchor and away from T. The result is the point on
  // the line at the pointer's distance from F. Example: T (0, 0), A (100, 0), WH 3000: F is (3100,
  // 0), and pointer (150, 40) gives about (149.73, 0).
  const _vec2d F = polar(A, WH, gamma);
  const double r = std::hypot(F.x - x, F.y - y);
  x = F.x - r * std::cos(gamma);
  y = F.y - r * std::sin(gamma);
  return true;
}

double _ruler::guidesPerspectiveValue(double x, double y) {
  const _vec2d P(x, y);
  double v = 1;
  if (rulerKind == RULER_LINE) {
    const _vec2d p1(linePoint1[0], linePoint1[1]), p2(linePoint2[0], linePoint2[1]);
    const double len = dist(p1, p2);
    if (len > 0) {
      const _vec2d u = unitOf(p1, p2);
      // For a line ruler the point is projected onto the ruler, and v is the distance from there
      // to p2 over the ruler length. Example: p1 (0, 0), p2 (200, 0) and P (50, 30) give 0.75.
      const double t = (P.x - p1.x) * u.x + (P.y - p1.y) * u.y;
      v = dist(p1 + u * t, p2) / len;
    }
  } else if (rulerKind == RULER_ELLIPSE) {
    // the first semi-axis of the ellipse through the anchor ends where the axis end maps to
    const _vec2d C(ellipseCenter[0], ellipseCenter[1]);
    const _vec2d u = unitOf(C, _vec2d(ellipseAxisA[0], ellipseAxisA[1]));
    double ex = ellipseAxisA[0], ey = ellipseAxisA[1];
    ellipseMap(ex, ey, strokeAnchor[0], strokeAnchor[1]);
    const double scaled = dist(C, _vec2d(ex, ey));
    if (scaled > 0 && (u.x != 0 || u.y != 0)) {
      const double t = (P.x - C.x) * u.x + (P.y - C.y) * u.y;
      // v is 0 at the far end of the anchor's semi-axis, 0.5 at the centre and reaches 1 at the
      // opposite end.
      v = dist(C + u * t, C + u * scaled) / (2 * scaled);
    }
  } else {
    auto ratio = [&](const _vec2d& from, const _vec2d& ref) {
      const double r = dist(from, ref);
      return r > 0 ? dist(P, from) / r : 1.0;
    };
    // For a perspective ruler v is the distance from the family's vanishing point to the point,
    // over that point's distance to its first handle. With no family chosen yet v stays 1 and ends
    // as 0.999.
    if (lineFamily == 0) v = ratio(vanish1, vanish1Handle1);
    else if (lineFamily == 1) v = ratio(vanish2, vanish2Handle1);
    else if (lineFamily == 2 && rulerKind == RULER_PERSP3) v = ratio(vanish3, vanish3Handle1);
    else if (lineFamily == 2) {
      const double r = dist(perspCenter, verticalHandle);
      v = r > 0 ? dist(P, verticalHandle) / r : 1.0;
    }
  }
  // Non-finite values and values of 1 or more become 0.999, so the result lies in 0..0.999.
  if (!std::isfinite(v) || !(v < 1)) v = 0.999;
  return std::max(v, 0.0);
}

float _ruler::calculateGuidesPerspective(int control, double x, double y) {
  // A paused snap turns the dynamic off (0). A missing brush or an out-of-range control gives 1.
  // Otherwise the control's distance curve is read at v.
  if (snapPaused()) return 0;
  const double v = guidesPerspectiveValue(x, y);
  if (!brush || control < 0 || control >= int(std::size(brush->controls))) return 1;
  return 1 - curveY(brush->controls[control].distanceCurve, float(v));
}

// ---- Editing ----

void _ruler::changeShiftDirection() {
  if (rulerKind != RULER_PERSP2 && rulerKind != RULER_PERSP3) return;
  // With families by key it cycles -1, 0, 1, 2, 0; for example 2 becomes (2 + 1) % 3 = 0.
  // Otherwise it resets to 0.
  shiftDirection = familyByKey() ? (std::max(shiftDirection, -1) + 1) % 3 : 0;
}

void _ruler::anchorStroke(double x, double y) {
  // Suspended while the anchor is placed, so no snap moves the points read here.
  snapSuspended = 1;
  strokeAnchor[0] = float(x), strokeAnchor[1] = float(y);
  // Every perspective stroke chooses its family afresh unless its start is pulled onto a line.
  if (rulerKind == RULER_PERSP2 || rulerKind == RULER_PERSP3) lineFamily = -1;
  const _DOCUMENT* d = currentDoc();
  if (d && d->guides.snapToGuides) {
    const double zoom = viewZoom();
    _vec2d A(strokeAnchor[0], strokeAnchor[1]);
    // A candidate within the radius replaces the anchor. Later candidates are measured from the
    // moved anchor.
    auto tryPoint = [&](const _vec2d& c, double radius) {
      if (dist(c, A) >= radius) return false;
      A = c;
      return true;
    };
    if (rulerKind == RULER_LINE) {
      // Radii are screen pixels, scaled by the interface factor and divided by the zoom.
      const double radius = kAnchorLine * ScaleFactor() / zoom;
      const _vec2d p1(linePoint1[0], linePoint1[1]);
      const double beta = std::atan2(double(linePoint2[1]) - p1.y, double(linePoint2[0]) - p1.x);
      // Candidates are the points on the ruler line, on either side of p1, at the anchor's
      // distance from p1.
      bool hit = tryPoint(polar(p1, dist(A, p1), beta), radius);
      hit = tryPoint(polar(p1, dist(A, p1), beta + M_PI), radius) || hit;
      if (hit) lineFamily = 0;
    } else if (rulerKind == RULER_ELLIPSE) {
      const double radius = kAnchorLine * ScaleFactor() / zoom;
      const _vec2d C(ellipseCenter[0], ellipseCenter[1]);
      const double a = std::hypot(ellipseAxisA[0] - C.x, ellipseAxisA[1] - C.y);
      const double b = std::hypot(ellipseAxisB[0] - C.x, ellipseAxisB[1] - C.y);
      const double theta = std::atan2(ellipseAxisA[1] - C.y, ellipseAxisA[0] - C.x);
      // The first of 361 samples of the ruler's ellipse within the radius wins.
      for (int i = 0; i <= 360; i++) {
        const double t = 2 * M_PI * i / 360;
        const double ex = a * std::cos(t), ey = b * std::sin(t);
        const _vec2d q(C.x + ex * std::cos(theta) - ey * std::sin(theta), C.y + ex * std::sin(theta) + ey * std::cos(theta));
        if (tryPoint(q, radius)) break;
      }
    } else {
      const double radius = kAnchorPersp * ScaleFactor() / zoom;
      // Each ray's candidate lies at the anchor's distance from its vanishing point. Every hit
      // sets the family again, so the last matching ray decides.
      auto ray = [&](const _vec2d& o, const _vec2d& through, int family) {
        const _vec2d u = unitOf(o, through);
        if (u.x == 0 && u.y == 0) return;
        if (tryPoint(o + u * dist(A, o), radius)) lineFamily = family;
      };
      ray(vanish1, vanish1Handle1, 0);
      ray(vanish1, vanish1Handle2, 0);
      ray(vanish2, vanish2Handle1, 1);
      ray(vanish2, vanish2Handle2, 1);
      if (rulerKind == RULER_PERSP2) {
        // Two-point perspective tests one ray from verticalHandle straight down the canvas.
        ray(verticalHandle, verticalHandle + _vec2d(0, 1), 2);
      } else {
        ray(vanish3, vanish3Handle1, 2);
        ray(vanish3, vanish3Handle2, 2);
      }
    }
    strokeAnchor[0] = float(A.x), strokeAnchor[1] = float(A.y);
  }
  snapSuspended = 0;
}

int _ruler::mouseInSome2or3PointPersp() {
  const int r = handleHitRadius(irf ? irf->uiScale : 1, viewZoom());
  int hit = -1;
  // Every handle under the pointer overwrites the earlier one, so the last test wins and the
  // rotate handle comes first. Index 8 is never returned.
  auto test = [&](const _vec2d& p, int index) {
    if (mouseinCircle(int(p.x), int(p.y), r)) hit = index;
  };
  test(perspCenter, 0);
  if (rulerKind == RULER_PERSP2) test(verticalHandle, 1);
  test(vanish1, 2), test(vanish1Handle1, 3), test(vanish1Handle2, 4);
  test(vanish2, 5), test(vanish2Handle1, 6), test(vanish2Handle2, 7);
  if (rulerKind == RULER_PERSP3) test(vanish3, 9), test(vanish3Handle1, 10), test(vanish3Handle2, 11);
  test(rotateHandle, 12);
  return hit;
}

void _ruler::rotate23points() {
  const _vec2d P = perspCenter, M = pointerDoc();
  // The pointer angle around the centre is truncated to whole degrees.
  const double newAngle = std::trunc(dirOf(P, M) / kDeg) * kDeg;
  const double by = newAngle - dirOf(P, rotateHandle);
  rotateHandle = polar(P, dist(P, rotateHandle), newAngle);
  for (int i = 1; i <= 10; i++) {
    _vec2d& q = perspPoint(i);
    // Points 1..10 turn about the centre by the rotate handle's change of angle, keeping their
    // distances.
    q = polar(P, dist(P, q), dirOf(P, q) + by);
  }
}

void _ruler::stepAngle(float pivotX, float pivotY, float& hx, float& hy, double px, double py) {
  const _vec2d O(pivotX, pivotY);
  double cur = std::atan2(double(hy) - O.y, double(hx) - O.x) / kDeg;
  // The current angle, in 0..360 degrees, is rounded to the nearest multiple of 5.
  if (cur < 0) cur += 360;
  double stepped = std::trunc(cur / 5 + 0.5) * 5;
  const double pointerDir = std::atan2(py - O.y, px - O.x) / kDeg;
  const double diff = std::remainder(pointerDir - stepped, 360.0);
  // If the pointer lies more than 5 degrees away, one 5-degree step is taken toward it, so each
  // message moves at most one step. Example: handle at 12 degrees becomes 10; a pointer at 23
  // degrees then gives 15. The radius follows the pointer distance.
  if (std::fabs(diff) > 5) stepped += diff > 0 ? 5 : -5;
  const double r = std::hypot(px - O.x, py - O.y);
  hx = float(O.x + r * std::cos(stepped * kDeg));
  hy = float(O.y + r * std::sin(stepped * kDeg));
  dragPointer[0] = float(px), dragPointer[1] = float(py);
}

void _ruler::dragHandle(int handle, double px, double py, bool shift) {
  const _vec2d M(px, py);
  if (rulerKind == RULER_LINE) {
    if (handle == 0) {
      // Handle 0 moves the start and keeps the ruler's vector; handle 1 moves only the end.
      const float dx = linePoint2[0] - linePoint1[0], dy = linePoint2[1] - linePoint1[1];
      linePoint1[0] = float(px), linePoint1[1] = float(py);
      linePoint2[0] = linePoint1[0] + dx, linePoint2[1] = linePoint1[1] + dy;
    } else if (handle == 1) {
      if (shift) stepAngle(linePoint1[0], linePoint1[1], linePoint2[0], linePoint2[1], px, py);
      else linePoint2[0] = float(px), linePoint2[1] = float(py);
    }
    return;
  }
  if (rulerKind == RULER_ELLIPSE) {
    const _vec2d C(ellipseCenter[0], ellipseCenter[1]);
    // The axis lengths are read before either axis moves.
    const double a = std::hypot(ellipseAxisA[0] - C.x, ellipseAxisA[1] - C.y);
    const double b = std::hypot(ellipseAxisB[0] - C.x, ellipseAxisB[1] - C.y);
    if (handle == 0) {
      const float dx = float(px - C.x), dy = float(py - C.y);
      for (float* p : {ellipseCenter, ellipseAxisA, ellipseAxisB}) p[0] += dx, p[1] += dy;
    } else if (handle == 1) {
      if (shift) stepAngle(ellipseCenter[0], ellipseCenter[1], ellipseAxisA[0], ellipseAxisA[1], px, py);
      else ellipseAxisA[0] = float(px), ellipseAxisA[1] = float(py);
      // After axis A moves, B is set at the old b / a ratio of the new length, 90 degrees before
      // A.
      const double ratio = a > 0 ? b / a : 1;
      const _vec2d A(ellipseAxisA[0], ellipseAxisA[1]);
      const _vec2d B = polar(C, ratio * dist(C, A), dirOf(C, A) - kHalfPi);
      ellipseAxisB[0] = float(B.x), ellipseAxisB[1] = float(B.y);
    } else if (handle == 2) {
      ellipseAxisB[0] = float(px), ellipseAxisB[1] = float(py);
      // After B moves, A keeps its old length a, 90 degrees after B.
      const _vec2d A = polar(C, a, dirOf(C, _vec2d(ellipseAxisB[0], ellipseAxisB[1])) + kHalfPi);
      ellipseAxisA[0] = float(A.x), ellipseAxisA[1] = float(A.y);
    }
    return;
  }
  switch (handle) {
    case 0: {
      // Every perspective point moves by the same offset, so the centre lands on the pointer.
      const _vec2d by = M - perspCenter;
      for (int i = 0; i < 12; i++) perspPoint(i) = perspPoint(i) + by;
      break;
    }
    case 1: {
      if (rulerKind != RULER_PERSP2) break;
      const double d = dist(verticalHandle, perspCenter);
      verticalHandle = M;
      // The new centre is where a line from the pointer, along either sense of the horizon normal,
      // first crosses the horizon through vanish1 in either direction. With no crossing only
      // verticalHandle moves.
      const _vec2d h = unitOf(vanish2, vanish1), n(-h.y, h.x);
      const double L2 = 2 * (double(docW()) + docH() + dist(vanish1, vanish2));
      for (const _vec2d& sn : {n, n * -1.0})
        for (const _vec2d& sh : {h, h * -1.0}) {
          _vec2d X;
          if (crossing(M, M + sn * (2 * d), vanish1, vanish1 + sh * L2, X)) {
            perspCenter = X;
            return;
          }
        }
      break;
    }
    case 2:
    case 5: {
      _vec2d& V = handle == 2 ? vanish1 : vanish2;
      const _vec2d oldV = V, oldP = perspCenter;
      // The new centre is where a line from the moved vanishing point, in its old direction to the
      // centre, crosses the line from vanish3 toward the old centre; vanish3 is used for both
      // perspective kinds. The other vanishing point and the rotate handle are then set along that
      // direction at their old distances. With no crossing only the dragged point has moved.
      const _vec2d u = unitOf(oldV, oldP);
      const double toP = dist(oldV, oldP);
      const double otherP = dist(handle == 2 ? vanish2 : vanish1, oldP);
      const double rP = dist(rotateHandle, oldP), rV2 = dist(rotateHandle, vanish2);
      V = M;
      _vec2d X;
      const _vec2d v3u = unitOf(vanish3, oldP);
      if (!crossing(M, M + u * (2 * toP), vanish3, vanish3 + v3u * (2 * dist(vanish3, oldP)), X)) break;
      perspCenter = X;
      if (handle == 2) {
        vanish2 = X + u * otherP;
        rotateHandle = X + u * rP;
      } else {
        vanish1 = X + u * otherP;
        rotateHandle = vanish2 - u * rV2;
      }
      break;
    }
    case 3: case 4: case 6: case 7: case 9: case 10: case 11:
      // Hit indices map onto perspPoint indices: 3, 4, 6 and 7 give 2, 3, 5 and 6, and 9..11 give
      // 8..10. Each of these points moves alone.
      perspPoint(handle == 3 ? 2 : handle == 4 ? 3 : handle == 6 ? 5 : handle == 7 ? 6 : handle - 1) = M;
      break;
    case 12:
      rotate23points();
      break;
    default:
      break;
  }
}

bool _ruler::shiftFastRulerGetMessage(unsigned msg) {
  if (!enabled || tool != TOOL_FAST_RULER || rulerKind > RULER_ELLIPSE) return false;
  const _vec2d M = pointerDoc();
  if (rulerKind == RULER_LINE) {
    // Line placement takes two clicks. The first moves the start to the pointer and keeps the
    // vector, then moves make the end follow. The second click fixes the end and stores the
    // set-up.
    if (msg == MSG_LBUTTON_DOWN && fastRulerState == 0) {
      dragHandle(0, M.x, M.y, false);
      fastRulerState = 1;
    } else if (msg == MSG_LBUTTON_DOWN && fastRulerState == 1) {
      linePoint2[0] = float(M.x), linePoint2[1] = float(M.y);
      addRulerState();
      fastRulerState = 0;
    } else if (msg == MSG_MOUSE_MOVE && fastRulerState == 1) {
      linePoint2[0] = float(M.x), linePoint2[1] = float(M.y);
    }
    // Every message is consumed while the fast ruler is active.
    return true;
  }
  if ((msg == MSG_MOUSE_MOVE || msg == MSG_LBUTTON_DOWN) && buttonHeld()) {
    const int handle = irf ? irf->capturedHandle : 0;
    // Ctrl turns and sizes the ellipse in 5 degree steps; the centre follows the pointer with Shift.
    dragHandle(handle == 0 ? 0 : 1, M.x, M.y, handle != 0);
  } else if (msg == MSG_LBUTTON_UP) {
    addRulerState();
  }
  return true;
}

bool _ruler::shiftFastRulerKeyb(bool keyDown) {
  if (!enabled || rulerKind > RULER_ELLIPSE || tool == TOOL_RULER_HOVER || tool == TOOL_RULER_DRAG || !keyb) return false;
  // pending: the ruler set-up picker (tool 88) closes and applies its state once its key is up
  const bool popup = irf && irf->somemenu != -1;
  // Ctrl alone over the brush, with no menu open, starts the fast ruler on an ellipse with axis A
  // captured.
  if (rulerKind == RULER_ELLIPSE && keyb->onlyThisKeyPressed(KEY_CMD) && keyDown && !popup && maintool == TOOL_BRUSH) {
    fastRulerState = 0;
    tool = TOOL_FAST_RULER;
    showCursor(irf ? irf->cursorFastRuler : 0);
    if (irf) irf->capturedHandle = 1;
    return true;
  }
  // While Shift is down the fast ruler starts once from state -1 with handle 0. The key is
  // reported as taken only while the second point of a line is pending.
  if (keyb->keyDown(KEY_SHIFT)) {
    if (popup || maintool != TOOL_BRUSH) return false;
    if (keyDown && fastRulerState == -1) {
      fastRulerState = 0;
      tool = TOOL_FAST_RULER;
      showCursor(irf ? irf->cursorFastRuler : 0);
      if (irf) irf->capturedHandle = 0;
    }
    return fastRulerState == 1;
  }
  // Releasing the keys leaves the fast ruler and ends the temporary tool.
  if (fastRulerState != -1) {
    fastRulerState = -1;
    endTemporaryTool();
  }
  return false;
}

void _ruler::getMessage(unsigned msg) {
  if (!doc || !enabled) return;
  // A panel under the pointer keeps its messages; only a handle drag goes on across one.
  if (irf && irf->activeWnd != -1 && tool != TOOL_RULER_DRAG) return;
  if (shiftFastRulerGetMessage(msg)) return;
  _DOCUMENT& D = doc[cd];
  // A brush press anchors the stroke. For perspective kinds the message ends there. Line and
  // ellipse go on to the handle test, so a press over one of their handles also starts a drag.
  if (msg == MSG_LBUTTON_DOWN && tool == TOOL_BRUSH) {
    snapSuspended = 1;
    const _vec2d p = pointerDoc();
    anchorStroke(p.x, p.y);
    if (rulerKind >= RULER_PERSP2) return;
  }
  // No handle editing while the aids are locked or a stroke is running.
  if (aidsLocked() || D.canvas.strokeActive.load()) return;
  // A tool held by its key (hand, zoom, picker, ...) keeps the pointer.
  if (tool != maintool && tool != TOOL_RULER_HOVER && tool != TOOL_RULER_DRAG) return;
  const bool held = buttonHeld();
  // A held button that did not start on a handle is ignored, except for the press itself.
  if (held && tool != TOOL_RULER_HOVER && tool != TOOL_RULER_DRAG && msg != MSG_LBUTTON_DOWN) return;
  if (tool == TOOL_RULER_DRAG) {
    if (held && msg != MSG_LBUTTON_UP) {
      const _vec2d M = pointerDoc();
      // Shift steps the dragged end in 5-degree turns.
      dragHandle(irf ? irf->capturedHandle : 0, M.x, M.y, keyb && keyb->keyDown(KEY_SHIFT));
      return;
    }
    if (msg == MSG_LBUTTON_UP) {
      // Release stores the set-up when automatic states are on, then ends the drag tool.
      if (irf && irf->rulerAutoState) addRulerState();
      endTemporaryTool();
    }
    return;
  }
  const int r = handleHitRadius(irf ? irf->uiScale : 1, viewZoom());
  int hit = -1;
  if (rulerKind == RULER_LINE) {
    // The first circle that holds the pointer wins: the line end before its start, and the ellipse
    // axes B and A before the centre.
    if (mouseinCircle(int(linePoint2[0]), int(linePoint2[1]), r)) hit = 1;
    else if (mouseinCircle(int(linePoint1[0]), int(linePoint1[1]), r)) hit = 0;
  } else if (rulerKind == RULER_ELLIPSE) {
    if (mouseinCircle(int(ellipseAxisB[0]), int(ellipseAxisB[1]), r)) hit = 2;
    else if (mouseinCircle(int(ellipseAxisA[0]), int(ellipseAxisA[1]), r)) hit = 1;
    else if (mouseinCircle(int(ellipseCenter[0]), int(ellipseCenter[1]), r)) hit = 0;
  } else {
    hit = mouseInSome2or3PointPersp();
  }
  const bool captured = irf && irf->handleCaptured;
  if (hit < 0) {
    // Leaving every handle ends the hover tool unless a handle is still captured.
    if (tool == TOOL_RULER_HOVER && !captured) endTemporaryTool();
    return;
  }
  // The rotate handle gets its own cursor for both hover and drag.
  const bool rotating = rulerKind >= RULER_PERSP2 && hit == 12;
  // A move or release over a handle only shows the hover cursor. A press captures the handle and
  // starts the drag tool, which the next messages use.
  if ((msg == MSG_MOUSE_MOVE || msg == MSG_LBUTTON_UP) && !captured) {
    tool = TOOL_RULER_HOVER;
    if (irf) showCursor(rotating ? irf->cursorHandleRotate : irf->cursorHandleHover);
  } else if (msg == MSG_LBUTTON_DOWN) {
    if (irf) irf->handleCaptured = true, irf->capturedHandle = hit;
    tool = TOOL_RULER_DRAG;
    if (irf) showCursor(rotating ? irf->cursorHandleRotate : irf->cursorHandleDrag);
  }
}
