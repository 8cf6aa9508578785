// The free-transform frame: hit test and cursors, the drags (move, scale, distort, perspective,
// rotate, pivot), the frame commands (nudge, rotate, flip, fit), cancel and the frame drawing.
// The frame holds only geometry; the preview maps the floating pixels through it.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "platform/_cursor.h"
#include "platform/_globalMATH.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "transform/_cut.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kRay = 100000;  // length of the rays that re-place a corner's neighbours
// Cursors of the frame: on the pivot, inside, outside, and on handles by direction.
constexpr int kCursorArrow = 0, kCursorMove = 8, kCursorRotate = 14;

bool held(int k) { return keyb && keyb->keyDown(k); }
bool buttonDown() { return wacom && wacom->buttonDown.load(); }
float zoomOf(const _DOCUMENT* d) { return d && d->canvas.zoom > 0 ? d->canvas.zoom : 1.0f; }

_vec2d docPoint(float x, float y) {
  const _point p = calPoint(x, y);
  return {p.posX, p.posY};
}

void optionsBarDirty() {
  if (wnd) wnd[WND_UP].redraw = 1;
}

void showToolCursor() {
  if (irf && toolcursor >= 0 && toolcursor < kCursorSlots) setMyCursor(unsigned(irf->cursors[toolcursor]));
}

// Handle partners: the opposite corner, the one sharing the start's horizontal edge, and the one
// sharing its vertical edge.
int O(int i) { return (i + 2) & 3; }
int A(int i) { return i ^ 1; }
int C(int i) { return 3 - i; }

double dirOf(const _vec2d& from, const _vec2d& to) { return std::atan2(to.y - from.y, to.x - from.x); }
double dist(const _vec2d& a, const _vec2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }
_vec2d along(const _vec2d& p, double angle, double len) { return {p.x + std::cos(angle) * len, p.y + std::sin(angle) * len}; }
// Signed smallest turn from angle a to angle b.
double turn(double a, double b) { return std::remainder(b - a, 2 * kPi); }
bool finite(const _vec2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool allFinite(const _vec2d* q) { return finite(q[0]) && finite(q[1]) && finite(q[2]) && finite(q[3]); }

_vec2d rotateAbout(const _vec2d& p, const _vec2d& k, double angle) {
  const float r = float(dist(p, k)), a = float(dirOf(k, p) + angle);
  return {k.x + r * std::cos(a), k.y + r * std::sin(a)};
}

// The crossing of two rays, or false when they do not meet.
bool rayCross(const _vec2d& p, double a, const _vec2d& q, double b, _vec2d& out) {
  out = getPointOfIntersection(p, along(p, a, kRay), q, along(q, b, kRay));
  return !(out.x == -3.001 && out.y == -3.001) && finite(out);
}

// The cursor of a handle whose bisector points along d degrees.
int handleCursor(double d, bool mirrored) {
  if (mirrored) d = -d;
  d = std::fmod(d, 360.0);
  if (d < 0) d += 360;
  static const int byBand[] = {5, 2, 6, 13, 5, 2, 6, 13, 5};
  static const double upTo[] = {20, 65, 110, 160, 200, 240, 300, 340, 361};
  int k = 0;
  while (d >= upTo[k] && k < 8) k++;
  return byBand[k];
}

bool bundleHasText(_DOCUMENT* d) {
  for (int s : d->lbundle.arr)
    if (validSlot(d, s) && d->layers[s].textLayer) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pure helpers

int cutHandleReach(const _vec2d* q, float zoom) {
  if (!(zoom > 0)) zoom = 1;
  auto side = [&](int a, int b) {
    return std::hypot(double(int(q[a].x)) - int(q[b].x), double(int(q[a].y)) - int(q[b].y)) * zoom;
  };
  const bool large = side(0, 1) > CUT_HANDLE_LARGE_FROM && side(0, 3) > CUT_HANDLE_LARGE_FROM &&
                     side(1, 2) > CUT_HANDLE_LARGE_FROM;
  const float s = large ? CUT_HANDLE_LARGE : CUT_HANDLE_SMALL;
  return int(std::max(s / zoom, CUT_HANDLE_MIN_DOC));
}

double cutStepAngle(double radians) {
  const double deg = std::round(std::fabs(radians) / kDeg);
  const double stepped = double(int(deg) / 5 * 5);
  return (radians < 0 ? -stepped : stepped) * kDeg;
}

bool cutDiagonalsCross(const _vec2d* q) {
  if (!allFinite(q)) return false;
  const _vec2d p = getPointOfIntersection(q[0], q[2], q[1], q[3]);
  return !(p.x == -3.001 && p.y == -3.001);
}

// ---------------------------------------------------------------------------------------------
// Geometry

_DOCUMENT* _cut::owner() const {
  if (!doc) return nullptr;
  for (int i = 0; i < DOC_SLOTS; i++)
    if (&doc[i].cut == this) return &doc[i];
  return nullptr;
}

void _cut::calculateMinMax() {
  int32_t b[4] = {CUT_NO_BOX_MIN, CUT_NO_BOX_MIN, -CUT_NO_BOX_MIN, -CUT_NO_BOX_MIN};
  for (const _vec2d& p : corners) {
    // far outside the grid the box only needs to be large, never undefined
    const int x = int(std::clamp(p.x, -1e7, 1e7)), y = int(std::clamp(p.y, -1e7, 1e7));
    b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
  }
  std::copy(b, b + 4, frameBox);
  _DOCUMENT* d = owner();
  if (!d) return;
  // pending: in seamless mode the box is wrapped into the canvas (_seamless::convertRectd)
  d->refreshRect(std::min(frameBox[0], lastBox[0]), std::min(frameBox[1], lastBox[1]),
                 std::max(frameBox[2], lastBox[2]) + 1, std::max(frameBox[3], lastBox[3]) + 1);
}

void _cut::calculateCenter() {
  // the crossing of the lines joining opposite edge midpoints is the mean of the corners, and
  // the mean stays defined on a collapsed frame
  center = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
  std::copy(corners, corners + 4, rotCorners);
}

void _cut::shiftFrame(_vec2d d) {
  for (_vec2d& p : corners) p = p + d;
  center = center + d;
  std::copy(corners, corners + 4, refCorners);
  std::copy(corners, corners + 4, rotCorners);
}

void _cut::followPivot() {
  switch (pivotLink) {
    case PIVOT_CENTER: pivot = center; break;
    case 0: case 1: case 2: case 3: pivot = corners[pivotLink]; break;
    case PIVOT_EDGE01: pivot = lerp(corners[0], corners[1], 0.5); break;
    case PIVOT_EDGE12: pivot = lerp(corners[1], corners[2], 0.5); break;
    case PIVOT_EDGE23: pivot = lerp(corners[2], corners[3], 0.5); break;
    case PIVOT_EDGE30: pivot = lerp(corners[3], corners[0], 0.5); break;
    default: break;  // free
  }
}

void _cut::reversePo(int i, bool acrossA) {
  const _vec2d o = refCorners[O(i)];
  const double axis = dirOf(o, refCorners[acrossA ? A(i) : C(i)]);
  for (int k : {i, acrossA ? C(i) : A(i)}) {
    const double r = dist(o, refCorners[k]);
    refCorners[k] = along(o, 2 * axis - dirOf(o, refCorners[k]), r);
  }
}

// ---------------------------------------------------------------------------------------------
// Frame commands

void _cut::Move(float dx, float dy) {
  if (!active) return;
  const _vec2d off = docPoint(0, 0) - docPoint(dx, dy);
  shiftFrame(off);
  followPivot();
  calculateMinMax();
}

void _cut::rotate(float angle) {
  cutundo.before();
  calculateCenter();
  for (_vec2d& p : corners) p = rotateAbout(p, center, angle);
  std::copy(corners, corners + 4, refCorners);
  followPivot();
  calculateMinMax();
  cutundo.after();
}

void _cut::flip(bool vertical) {
  cutundo.before();
  calculateCenter();
  for (_vec2d& p : corners) {
    if (vertical) p.y = center.y - float(p.y - center.y);
    else p.x = center.x - float(p.x - center.x);
  }
  std::copy(corners, corners + 4, refCorners);
  followPivot();
  calculateMinMax();
  cutundo.after();
}

void _cut::fitToCanvas() {
  _DOCUMENT* d = owner();
  if (!d) return;
  cutundo.before();
  const double w0 = origCorners[1].x - origCorners[0].x, h0 = origCorners[3].y - origCorners[0].y;
  const double W = d->canvas.width, H = d->canvas.height;
  if (w0 > 0 && h0 > 0) {
    const double s = W / w0 < H / h0 ? W / w0 : H / h0;
    const double w = w0 * s, h = h0 * s;
    corners[0] = {W / 2 - w / 2, H / 2 - h / 2};
    corners[1] = {W / 2 + w / 2, H / 2 - h / 2};
    corners[2] = {W / 2 + w / 2, H / 2 + h / 2};
    corners[3] = {W / 2 - w / 2, H / 2 + h / 2};
  }
  calculateCenter();
  calculateMinMax();
  std::copy(corners, corners + 4, refCorners);
  pivot = center;
  cutundo.after();
}

// ---------------------------------------------------------------------------------------------
// Cancel and the frame-first toggle

void _cut::dropLifted() {
  _DOCUMENT* d = owner();
  if (!d) return;
  _ctrlz& h = d->undoHistory;
  const int r = startRecord;
  // only the start's own records are taken back; anything else on top stays where it is
  if (r >= 0 && h.buf && h.num - 1 == r && h.buf[r].type == CTRLZ_TRANSFORM_START) {
    const int was = h.num;
    h.undo(r, true);
    if (h.num < was) {
      h.deleteBufFast(r);
      if (startChained && r - 1 >= 0 && h.buf[r - 1].type == CTRLZ_SELECTION) h.deleteBufFast(r - 1);
      h.top = h.num - 1;
    }
  }
  startRecord = -1;
  startChained = 0;
  d->freeCutBuffers();
}

void _cut::disableEsc() {
  Crumb crumb("disableEsc");
  optionsBarDirty();
  if (!active) return;
  if (lifted) dropLifted();
  active = wholeLayer = 0;
  maintool = prevtool;
  tool.store(prevtool);
  toolcursor = prevtoolcursor;
  gizmoMode = lifted = 0;
  // pending: the warp's memory is released and its active flag cleared
  if (_DOCUMENT* d = owner()) d->refresh();
}

void _cut::disableGizmo() {
  if (!active || !lifted) return;
  dropLifted();
  gizmoMode = 1;
  lifted = 0;
  optionsBarDirty();
  if (_DOCUMENT* d = owner()) d->refresh();
}

// ---------------------------------------------------------------------------------------------
// Hit test

void _cut::selectTool() {
  if (tool == TOOL_HAND || tool == TOOL_ZOOM) return;
  _DOCUMENT* d = owner();
  if (!d || !irf) return;
  const float z = zoomOf(d);
  const int h = cutHandleReach(corners, z);
  auto onHandle = [&](const _vec2d& p) { return mouseInRectDisp(float(p.x - h), float(p.y - h), 2.0f * h, 2.0f * h); };
  const bool mirrored = d->viewMirrored != 0;
  const _vec2d pv = irf->pivotShown ? pivot : center;
  if (onHandle(pv)) {
    tool.store(TOOL_TRANSFORM_PIVOT);
    toolcursor = kCursorArrow;
    showToolCursor();
    return;
  }
  for (int i = 0; i < 4; i++)
    if (onHandle(corners[i])) {
      edgeGrab = 0;
      tool.store(TOOL_TRANSFORM_HANDLE);
      irf->handleIndex = i;
      const double a1 = dirOf(corners[i], corners[(i + 3) & 3]), a2 = dirOf(corners[i], corners[(i + 1) & 3]);
      toolcursor = handleCursor((a1 + turn(a1, a2) / 2) / kDeg, mirrored);
      showToolCursor();
      return;
    }
  if (!bundleHasText(d)) {
    const float t = float(int(std::max(CUT_HANDLE_SMALL / z, CUT_HANDLE_MIN_DOC)));
    for (int i = 0; i < 4; i++)
      if (mouseInEdge(corners[i], corners[(i + 1) & 3], t, 0)) {
        edgeGrab = 1;
        tool.store(TOOL_TRANSFORM_HANDLE);
        irf->handleIndex = i;
        toolcursor = handleCursor(90 + dirOf(corners[i], corners[(i + 1) & 3]) / kDeg, mirrored);
        showToolCursor();
        return;
      }
  }
  int xs[4], ys[4];
  for (int k = 0; k < 4; k++) xs[k] = int(corners[k].x), ys[k] = int(corners[k].y);
  const _vec2d m = docPoint(mousex, mousey);
  if (pnpoly(xs, ys, int(m.x), int(m.y))) {
    tool.store(maintool);
    toolcursor = kCursorMove;
  } else {
    tool.store(TOOL_TRANSFORM_ROTATE);
    toolcursor = kCursorRotate;  // pending: the arrow over the tool options bar
  }
  showToolCursor();
}

// ---------------------------------------------------------------------------------------------
// Drags

namespace {

// Re-places the neighbours of a moved corner i so that the frame keeps its edge directions:
// a_* are directions from the opposite corner, b_* from the corner's old place. False when
// either pair of rays does not meet.
bool replaceNeighbours(_vec2d* q, int i, double aA, double aC, double bA, double bC) {
  _vec2d pc, pa;
  if (!rayCross(q[O(i)], aC, q[i], bC, pc) || !rayCross(q[O(i)], aA, q[i], bA, pa)) return false;
  q[C(i)] = pc;
  q[A(i)] = pa;
  return true;
}

}  // namespace

void _cut::getMessage(unsigned msg) {
  static uint8_t oldshift = 0;
  _DOCUMENT* d = owner();
  if (!d || !irf || !active) return;
  // pending: while no button is held, the snap guides of lsnap are hidden
  // pending: with the warp on, every message goes to the warp
  const bool shift = held(KEY_SHIFT), cmd = held(KEY_CMD), alt = held(KEY_ALT), space = held(KEY_SPACE);
  if (msg == MSG_LBUTTON_DOWN) {
    // the hover state is only as fresh as the last move: a press right after the start, with the
    // pointer already on a handle, must grab that handle
    if (irf->activeWnd == -1) selectTool();
    std::copy(corners, corners + 4, pressCorners);
    axisLock = -1;
    if ((tool == TOOL_TRANSFORM || tool == TOOL_TRANSFORM_ROTATE) && alt && !shift && !cmd && !space) {
      pivot = docPoint(mousex, mousey);
      irf->pivotShown = 1;
    }
    return;
  }
  if (irf->activeWnd != -1) return;
  const _vec2d cur = docPoint(mousex, mousey);
  _vec2d old = docPoint(mouseoldx, mouseoldy);
  if (!buttonDown()) {
    selectTool();
    return;
  }
  _vec2d dd = cur - old;
  if (wnd) wnd[WND_NAVIGATOR].redraw = 1;
  const float z = zoomOf(d);
  const int t = tool.load();
  const bool text = bundleHasText(d);
  const bool proportional = shift || irf->keepProportions;

  if (t == TOOL_TRANSFORM_PIVOT) {
    pivot = cur;
    pivotLink = PIVOT_FREE;
    const double r = std::max(2.0, CUT_PIVOT_SNAP / double(z));
    const _vec2d cands[9] = {corners[0], corners[1], corners[2], corners[3], center,
                             lerp(corners[0], corners[1], 0.5), lerp(corners[1], corners[2], 0.5),
                             lerp(corners[2], corners[3], 0.5), lerp(corners[3], corners[0], 0.5)};
    const int32_t links[9] = {0, 1, 2, 3, PIVOT_CENTER, PIVOT_EDGE01, PIVOT_EDGE12, PIVOT_EDGE23, PIVOT_EDGE30};
    for (int k = 0; k < 9; k++)
      if (dist(pivot, cands[k]) < r) pivot = cands[k], pivotLink = links[k];
    calculateMinMax();
    return;
  }
  if (t == TOOL_TRANSFORM && !cmd && !alt) {
    // pending: _lsnap::calcCtrlt_move snaps the offset to the other layers
    if (shift) {
      if (axisLock == -1) axisLock = std::fabs(mousex - mouseoldx) >= std::fabs(mousey - mouseoldy) ? 1 : 0;
      if (axisLock == 1) dd.y = 0;
      else dd.x = 0;
    }
    shiftFrame(dd);
    followPivot();
    calculateMinMax();
    return;
  }
  const int i = std::clamp(irf->handleIndex, 0, 3);
  if (!oldshift && proportional && !edgeGrab && t != TOOL_TRANSFORM_ROTATE) {
    std::copy(refCorners, refCorners + 4, corners);
    old = refCorners[i];
  }
  if (t == TOOL_TRANSFORM || t == TOOL_TRANSFORM_HANDLE || t == TOOL_TRANSFORM_ROTATE) oldshift = proportional;

  if ((t == TOOL_TRANSFORM || t == TOOL_TRANSFORM_ROTATE) && (cmd || alt)) {
    // uniform scale about a reference point by the horizontal pointer travel since the press
    _vec2d R;
    if (cmd && shift) R = pressCorners[0];
    else if (cmd && alt) R = docPoint(mousestartx, mousestarty);
    else if (cmd) R = {d->canvas.width / 2.0, d->canvas.height / 2.0};
    else R = shift ? center : pivot;
    double k = 2 * std::sqrt(dist(pressCorners[0], pressCorners[2]) / 800);
    if (z < 1) k /= z;
    const double travel = (mousex - mousestartx) * k;
    const double r2 = dist(R, pressCorners[2]);
    if (r2 > 0) {
      for (int j = 0; j < 4; j++) {
        const double rj = dist(R, pressCorners[j]);
        corners[j] = rj > 0 ? along(pressCorners[j], dirOf(R, pressCorners[j]), rj * travel / r2) : pressCorners[j];
      }
    }
    calculateCenter();
    followPivot();
    calculateMinMax();
    return;
  }
  if (t == TOOL_TRANSFORM_ROTATE) {
    const _vec2d K = irf->pivotShown ? pivot : center;
    if (!shift) {
      const double a = turn(dirOf(K, old), dirOf(K, cur));
      for (_vec2d& p : corners) p = rotateAbout(p, K, a);
      std::copy(corners, corners + 4, refCorners);
      std::copy(corners, corners + 4, rotCorners);
    } else {
      const double a = cutStepAngle(turn(dirOf(K, docPoint(mousestartx, mousestarty)), dirOf(K, cur)));
      for (int j = 0; j < 4; j++) corners[j] = along(K, dirOf(K, rotCorners[j]) + a, dist(K, rotCorners[j]));
      std::copy(corners, corners + 4, refCorners);
    }
    if (!irf->pivotShown) pivot = center;
    calculateMinMax();
    return;
  }
  if (t != TOOL_TRANSFORM_HANDLE) {
    selectTool();
    return;
  }

  const _vec2d before[4] = {corners[0], corners[1], corners[2], corners[3]};
  if ((cmd || irf->distortMode) && !text) {
    if (!alt) {
      corners[i] = corners[i] + dd;
      if (edgeGrab) corners[(i + 1) & 3] = corners[(i + 1) & 3] + dd;
      for (int k : {i, (i + 1) & 3}) refCorners[k] = rotCorners[k] = corners[k];
    } else {
      // perspective: the pressed edge nearer the pointer opens or closes symmetrically
      const _vec2d* S = pressCorners;
      auto angleAt = [&](int n) { return std::fabs(turn(dirOf(S[n], S[i]), dirOf(S[n], cur))); };
      const int partner = angleAt(A(i)) < angleAt(C(i)) ? A(i) : C(i);
      const int other = partner == A(i) ? C(i) : A(i);
      const _vec2d M = lerp(S[i], S[partner], 0.5);
      const double r = dist(cur, M), a = dirOf(M, S[i]);
      corners[i] = along(M, a, r);
      corners[partner] = along(M, a + kPi, r);
      corners[other] = S[other];
      corners[O(i)] = S[O(i)];
    }
  } else {
    // pending: _lsnap::calcCtrlt snaps the grabbed corner to the other layers
    const _vec2d R = alt ? (irf->pivotShown ? pivot : center) : corners[O(i)];
    if (edgeGrab) {
      const int j = (i + 1) & 3;
      const _vec2d M1 = lerp(corners[i], corners[j], 0.5);
      const _vec2d M2 = lerp(corners[(i + 2) & 3], corners[(i + 3) & 3], 0.5);
      const _vec2d T = along(M1, dirOf(M2, M1), 100) + dd;
      const double travel = dist(cur, old);
      const bool inward = travel > 0 && std::fabs(turn(dirOf(old, cur), dirOf(T, M2))) < 100 * kDeg;
      if (!alt) {
        const int side = (i + 3) & 3;  // the side edge at P(i) runs to this corner
        const double a = dirOf(corners[side], corners[i]) + (inward ? kPi : 0);
        const _vec2d o = corners[O(i)];
        const double aA = dirOf(o, corners[A(i)]), aC = dirOf(o, corners[C(i)]);
        const double bA = dirOf(corners[i], corners[A(i)]), bC = dirOf(corners[i], corners[C(i)]);
        corners[i] = along(corners[i], a, travel);
        if (!replaceNeighbours(corners, i, aA, aC, bA, bC)) std::copy(before, before + 4, corners);
      } else {
        const double rm = dist(R, M1);
        if (rm > 0) {
          for (auto [p, q] : {std::pair{i, (i + 3) & 3}, std::pair{j, (j + 1) & 3}}) {
            const _vec2d mid = lerp(corners[p], corners[q], 0.5);
            const double h = dist(corners[p], corners[q]) / 2, step = (inward ? -1 : 1) * h * travel / rm;
            for (int e : {p, q}) {
              const double l = dist(mid, corners[e]);
              if (l > 0) corners[e] = along(mid, dirOf(mid, corners[e]), l + step);
            }
          }
        }
      }
    } else if (!proportional && !text) {
      if (alt) {
        const _vec2d g = corners[i] - R;
        for (_vec2d& q : corners) {
          // an axis on which the grabbed corner lies on the reference point does not scale
          if (g.x != 0) q.x += dd.x * (q.x - R.x) / g.x;
          if (g.y != 0) q.y += dd.y * (q.y - R.y) / g.y;
        }
      } else {
        const _vec2d o = corners[O(i)];
        const double aA = dirOf(o, corners[A(i)]), aC = dirOf(o, corners[C(i)]), ai = dirOf(o, corners[i]);
        const double bA = dirOf(corners[i], corners[A(i)]), bC = dirOf(corners[i], corners[C(i)]);
        const _vec2d moved = corners[i] + dd;
        const double am = dirOf(o, moved);
        auto crosses = [&](double aSide, double aOther, const _vec2d& edgeTo) {
          const bool flipped = (turn(aSide, ai) < 0) != (turn(aSide, am) < 0);
          const _vec2d T = moved + (edgeTo - corners[i]);
          return flipped || std::fabs(turn(aOther, dirOf(o, T))) > kPi / 4;
        };
        if (crosses(aA, aC, corners[C(i)])) {
          reversePo(i, true);
          const double ri = dist(o, corners[i]), rc = dist(o, corners[C(i)]);
          corners[i] = along(o, 2 * aA - ai, ri);
          corners[C(i)] = along(o, 2 * aA - aC, rc);
        } else if (crosses(aC, aA, corners[A(i)])) {
          reversePo(i, false);
          const double ri = dist(o, corners[i]), ra = dist(o, corners[A(i)]);
          corners[i] = along(o, 2 * aC - ai, ri);
          corners[A(i)] = along(o, 2 * aC - aA, ra);
        } else {
          corners[i] = moved;
          if (!replaceNeighbours(corners, i, aA, aC, bA, bC)) std::copy(before, before + 4, corners);
        }
      }
    } else {
      // proportional: the corner slides along the reference diagonal by the pointer travel
      const double travel = dist(cur, old);
      if (!alt) {
        const _vec2d* r = refCorners;
        const double diag = dirOf(r[O(i)], r[i]);
        const bool inward = dist(cur, corners[O(i)]) < dist(old, corners[O(i)]);
        const double aA = dirOf(r[O(i)], r[A(i)]), aC = dirOf(r[O(i)], r[C(i)]);
        const double bA = dirOf(r[i], r[A(i)]), bC = dirOf(r[i], r[C(i)]);
        corners[i] = along(corners[i], diag + (inward ? kPi : 0), travel);
        if (!replaceNeighbours(corners, i, aA, aC, bA, bC)) std::copy(before, before + 4, corners);
      } else {
        const double ri = dist(R, corners[i]);
        if (ri > 0) {
          const double signedTravel = dist(cur, R) >= dist(old, R) ? travel : -travel;
          for (_vec2d& q : corners) {
            const double rq = dist(R, q);
            if (rq > 0) q = along(q, dirOf(R, q), signedTravel * rq / ri);
          }
        }
      }
    }
  }
  // a drag never leaves a corner undefined
  if (!allFinite(corners)) std::copy(before, before + 4, corners);
  calculateCenter();
  followPivot();
  calculateMinMax();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void _cut::drawRamka() {
  if (!active || overSelection) return;
  // pending: with the warp on, the warp mesh is drawn instead
  _DOCUMENT* d = owner();
  if (!d || !irf) return;
  glLineWidth(1);
  glEnable(GL_LINE_SMOOTH);
  for (int k = 0; k < 4; k++) {
    const _vec2d& a = corners[k];
    const _vec2d& b = corners[(k + 1) & 3];
    if (lifted) lineGlMatrixBlackWhite(float(a.x), float(a.y), float(b.x), float(b.y), 1);
    else lineGlMatrixCyanBlue(float(a.x), float(a.y), float(b.x), float(b.y), 1);
  }
  const int kind = lifted ? 0 : 1;
  for (const _vec2d& p : corners) drawRectController(float(p.x), float(p.y), kind, 0.6f);
  // pending: the pivot is drawn as its textured handle once the pivot icon is loaded
  const _vec2d pv = irf->pivotShown ? pivot : center;
  drawRectController(float(pv.x), float(pv.y), irf->pivotShown ? 2 : kind, irf->pivotShown ? 1.0f : 0.6f);
  if (!bundleHasText(d))
    for (int k = 0; k < 4; k++) {
      const _vec2d& a = corners[k];
      const _vec2d& b = corners[(k + 1) & 3];
      const float half = float(dist(a, b)) / 2, ang = float(dirOf(a, b));
      edgeMids[k] = {a.x + half * std::cos(ang), a.y + half * std::sin(ang)};
      drawRectController(float(edgeMids[k].x), float(edgeMids[k].y), kind, 0.6f);
    }
  glDisable(GL_LINE_SMOOTH);
}
