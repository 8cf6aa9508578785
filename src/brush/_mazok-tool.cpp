// Brush tool entry: the press that starts a stroke, the pen-up that ends it, and the click dab.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "aids/_shiftdraw.h"
#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/_wacomthread.h"
#include "platform/_thread.h"
#include "render/_canvas.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "platform/_wndids.h"
#include "windows/_tools.h"

namespace {

// True only when position and pressure are all finite; a press drops its new stroke on failure,
// and a pen-up falls back to the stroke's last sample.
bool finitePoint(const _point& p) { return std::isfinite(p.posX) && std::isfinite(p.posY) && std::isfinite(p.pressure); }

// Appends one sample to a stroke; a stroke that reached the point array's end stops growing
// (its end still draws).
void appendSample(_mazpoints& s, const _point& p) {
  // top may reach kMaxPoints - 1 at most; samples after that are dropped without any error.
  if (s.top >= _mazok::kMaxPoints - 1) return;
  // The vector grows 100 slots past the new index: with 100 samples and top 99 it becomes 200, so
  // the write at index 100 stays inside.
  if (int64_t(s.samples.size()) <= s.top + 1) s.samples.resize(size_t(s.top) + 101);
  s.samples[size_t(++s.top)] = p;
}

// Bernstein form of the cubic from p0 through controls (c1x, c1y) and (c2x, c2y) to p3; only
// position is interpolated, and every other field is copied from p0.
_point bezierAt(const _point& p0, double c1x, double c1y, double c2x, double c2y, const _point& p3, double t) {
  const double u = 1 - t;
  _point q = p0;
  q.posX = u * u * u * p0.posX + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * p3.posX;
  q.posY = u * u * u * p0.posY + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * p3.posY;
  return q;
}

}  // namespace

// Rewrites the stroke from index 0: start at 0, then j = 0..10 at indices 1..11, then end at 12,
// so top ends at 12. j = 0 repeats the start, and j = 10 lands on end with tilt and rotation
// zeroed before end is added again with its own values.
void straightLineSamples(_mazpoints& st, _point start, const _point& end) {
  start.pressure = 1, start.speed = 1;
  st.top = 0;
  st.samples[0] = start;
  for (int j = 0; j <= 10; j++) {
    _point q = start;
    q.posX = start.posX + j * (end.posX - start.posX) / 10;
    q.posY = start.posY + j * (end.posY - start.posY) / 10;
    q.pressure = 1, q.speed = 1, q.tilt = 0, q.penRotation = 0, q.tiltDirection = 0;
    appendSample(st, q);
  }
  appendSample(st, end);
}

// Returns true when the press is refused: no document, stroke objects or valid brush, an open
// window, a missing or locked layer, or denyAction.
bool toolBrush_onMouseLeftDown(float x, float y) {
  Crumb crumb("toolBrush_onMouseLeftDown");
  if (!doc || !mazok || !brushf.validIndex(currentBrush)) return true;
  _DOCUMENT& D = doc[cd];
  _brush& B = brushf[size_t(currentBrush)];
  // The rope length is recomputed before the refusals below, so it follows the strength even on a
  // refused press.
  const float a = B.stabilizer.strength.max;
  if (B.ropeOn) {
    // A zoom of 0 or below counts as 1, which keeps the division finite.
    const float zoom = D.canvas.zoom > 0 ? D.canvas.zoom : 1;
    // ((1 - a) / -3 + 0.25) * 1000 / zoom: a = 1 at zoom 1 gives 250 pixels, and at zoom 2 gives
    // 125; a = 0.25 gives 0.
    B.ropeLength = ((1 - a) / -3 + 0.25f) * 1000 / zoom;
    B.ropeHalf = B.ropeLength * 0.5f;
  }
  if (irf && irf->activeWnd != -1) return true;
  if (!D.layers || D.CL < 0 || D.CL >= LAYER_SLOTS) return true;
  const _layer& L = D.layers[D.CL];
  if (L.locked) return true;
  if (denyAction()) {
    // A refused action also clears the tablet's held-button flag.
    if (wacom) wacom->buttonDown.exchange(0);
    return true;
  }
  D.canvas.zoomRequest = 0;
  // Strength 0.75 gives 0.25^1.5 = 0.125.
  B.stabilizer.weight = std::pow(1 - a, 1.5f);

  // The partner (object 1) goes first, then the main brush. The globals cm and brush are set per
  // object because the calls inside read them, and they are restored after the loop.
  for (int k = B.doubleBrushOn ? 1 : 0; k >= 0; k--) {
    cm = k;
    // Without a valid partnerIndex the partner repeats the main brush.
    _brush& kb = (k == 1 && brushf.validIndex(B.partnerIndex)) ? brushf[size_t(B.partnerIndex)] : B;
    brush = &kb;
    _mazok& m = mazok[k];
    m.active.exchange(1);
    m.clearStabTimers();
    D.canvas.strokeActive.exchange(1);
    m.mazp_onMouseDown();
    const int n = m.lastStroke;
    // Work textures are cleared and dilution is chosen only when this press opens the first queued
    // stroke and no split runs.
    if (n == 0 && !m.splitActive.load()) {
      kb.pickedColorValid = false;
      shad.clearTexture(&shad.workTex[0]);
      shad.clearTexture(&shad.workTex[1]);
      shad.prepareBlur();
      shad.putDirty();
      // Dilution stays off for colour pick, eraser, clone, mirroring, a mask layer or quick mask.
      // Otherwise it follows the wet flag, and the layer textures are copied only if shader 1
      // enables.
      if (kb.pickUnder || kb.eraser || kb.cloneOn || D.mirrors[0].on || L.mask || D.quickMaskOn()) {
        dilurfl = false;
      } else {
        dilurfl = kb.wet;
        if (dilurfl && shad.Enable(1)) shad.copyLaytexturesToMtextures();
      }
    }
    if (n == 0) {
      // the press point itself is not held on the previous stroke's guide line
      D.guides.strokeStart[0] = GUIDES_NO_STROKE;
      const _point s = calPoint(x, y);
      D.guides.startStroke(s.posX, s.posY);
    }
    _point p = calPoint(x, y);
    // Removes the stroke just opened; lastStroke becomes size - 1, which is -1 when the queue is
    // now empty.
    if (!finitePoint(p)) {
      m.active.exchange(0);
      m.strokes.pop_back();
      m.lastStroke = int32_t(m.strokes.size()) - 1;
      continue;
    }
    _mazpoints& st = m.strokes[size_t(n)];
    // The stroke restarts with one sample at index 0, unless the Shift line below writes more.
    st.top = 0;
    st.mark = 0;
    const _mazpoints* before = n > 0 ? &m.strokes[size_t(n - 1)] : nullptr;
    // The previous queued stroke's last sample is readable, so it can start the line.
    const bool beforeEnds = before && before->top >= 0 && size_t(before->top) < before->samples.size();
    // a straight line needs a stroke to start from: before the first one, Shift+click paints a dab
    const bool shiftPress = (beforeEnds || shiftd.hasLineStart) && keyb && keyb->defkeyPressed(KEY_ENTRY_STRAIGHT_LINE) &&
                            !liq.active && !D.ruler.enabled && !(irf && irf->activeWnd == WND_PALETTE);
    if (shiftPress) {
      shiftd.previewShown = false;
      shiftd.lineActive = true;
      _point start = p;
      // The previous stroke's end wins over the stored line start.
      if (beforeEnds) {
        start = before->samples[size_t(before->top)];
      } else {
        start.posX = shiftd.lineStart[0], start.posY = shiftd.lineStart[1];
      }
      straightLineSamples(st, start, p);
    } else {
      // With the ruler and snapping on, only the press position jumps to the ruler's anchor.
      if (D.ruler.enabled && D.guides.snapToGuides) p.posX = D.ruler.strokeAnchor[0], p.posY = D.ruler.strokeAnchor[1];
      st.samples[0] = p;
    }
    // mazp_afterStab copies into the point array only when this is the single queued stroke.
    if (n == 0) m.mazp_afterStab();
  }
  brush = &B;
  cm = 0;
  mthr.wthread.doEnableNow();
  return false;
}

void toolBrush_onMouseLeftUp(float x, float y) {
  Crumb crumb("toolBrush_onMouseLeftUp");
  if (!doc || !mazok || !brushf.validIndex(currentBrush)) return;
  _brush& B = brushf[size_t(currentBrush)];
  _stabilizer& st = B.stabilizer;
  const float d = st.releaseDelay.max;
  // With a release delay d, a pen-up that comes before d / 5 of release time on the first stroke
  // is held: the button stays marked down and the stroke stays open. With d = 0.5 this holds while
  // releaseElapsed < 0.1.
  if (d > 0 && st.releaseElapsed < d / 5 && mazok[0].active.load() && mazok[0].lastStroke == 0) {
    st.releasePending = true;
    if (wacom) wacom->buttonDown.exchange(1);
    return;
  }
  st.releaseElapsed = 0;
  st.releasePending = false;
  if (wacom) wacom->buttonDown.exchange(0);
  for (int k = B.doubleBrushOn ? 1 : 0; k >= 0; k--) {
    _mazok& m = mazok[k];
    // Skips objects whose press was refused or whose stroke was dropped.
    if (!m.active.load()) continue;
    const int index = (k == 1) ? B.partnerIndex : currentBrush;
    m.active.exchange(0);
    // beforeStab makes room and sets mark where the new samples start; afterStab publishes them to
    // the point array.
    m.mazp_beforeStab();
    m.lastPoint(x, y, index);
    m.mazp_afterStab();
    if (m.lastStroke >= 0 && size_t(m.lastStroke) < m.strokes.size() && wacom) {
      // The peak is reset after storing, so of two active objects the partner, handled first,
      // receives it.
      m.strokes[size_t(m.lastStroke)].maxPressure = wacom->peakPressure.load();
      wacom->peakPressure.exchange(0);
    }
  }
}

// Ends the newest stroke with a tail toward the pen-up point, sampled along a cubic Bezier at
// tenths of t and closed by two zero-pressure samples.
void _mazok::lastPoint(float x, float y, int brushIndex) {
  if (!doc || !brushf.validIndex(brushIndex)) return;
  const _brush& B = brushf[size_t(brushIndex)];
  _mazpoints& s = strokes[size_t(mazp_getMn())];
  if (s.samples.empty() || s.top < 0) return;
  // Keeps top inside the vector before the last sample is read.
  s.top = std::min<int64_t>(s.top, int64_t(s.samples.size()) - 1);
  _point P = calPoint(x, y);
  doc[cd].ruler.calculatePerspective(P);
  int64_t top = s.top;
  const _point last = s.samples[size_t(top)];
  if (!finitePoint(P)) P = last;
  // The end of a Shift line keeps the full pressure of the line.
  const bool shiftLine = shiftd.lineActive && keyb && keyb->defkeyPressed(KEY_ENTRY_STRAIGHT_LINE);
  // Without stabiliser flag A, or for a one-sample stroke, the tail is just the last sample twice.
  if (!B.stabilizer.stabFlagA || top == 0) {
    appendSample(s, last);
    appendSample(s, last);
    return;
  }
  // Pulls the end back toward last by ropeLength when it is farther than ropeHalf, or else by the
  // whole distance. With rope 250, half 125 and distance 300, the end lands 50 pixels from last.
  if (B.ropeOn && B.stabilizer.weight < B.stabilizer.weightThreshold) {
    const double al = std::atan2(P.posY - last.posY, P.posX - last.posX);
    const double dist = std::hypot(last.posX - P.posX, last.posY - P.posY);
    const double back = B.ropeHalf < dist ? B.ropeLength : dist;
    P.posX -= back * std::cos(al), P.posY -= back * std::sin(al);
    // Strokes of three samples or fewer end exactly at last.
    if (top <= 2) P.posX = last.posX, P.posY = last.posY;
  }
  _point W = last;
  double theta;
  const bool queued = lastStroke > 0;
  const _point* smp = s.samples.data();
  auto dir = [&](int64_t i) { return std::atan2(smp[i + 1].posY - smp[i].posY, smp[i + 1].posX - smp[i].posX); };
  // Trims when more than five samples lie past cursor, or when older strokes are queued and this
  // one has over six samples.
  if (cursor + 5 < top || (queued && top > 6)) {
    // the last few samples lag behind the pen: drop them and bend the tail from the stroke's
    // direction at its new end
    const int64_t oldTop = top;
    // Top 20 becomes 15, and a top below 6 falls to 1; mark moves back five (never below 0) so
    // afterStab republishes the changed range.
    top = top < 6 ? 1 : top - 5;
    s.top = top;
    s.mark = std::max<int64_t>(s.mark - 5, 0);
    // theta starts as the direction at oldTop - 10 and adds the turns raznicaUglov reports for up
    // to five following segments.
    const int64_t i0 = std::max<int64_t>(oldTop - 10, 0);
    theta = dir(i0);
    for (int64_t i = i0 + 1; i <= i0 + 5 && i < oldTop; i++) {
      auto turn = raznicaUglov(float(dir(i - 1)), float(dir(i)));
      theta += turn.first * turn.second;
    }
  } else {
    // Otherwise theta points from last back toward lastMove.
    theta = std::atan2(last.posY - lastMove.posY, last.posX - lastMove.posX) + M_PI;
  }
  const _point L = smp[top];
  const _point prevS = smp[std::max<int64_t>(top - 1, 0)];
  // Both handles are a third of the chord: the first runs along theta from L, and the second runs
  // from P toward the first control.
  const double h = std::hypot(L.posX - P.posX, L.posY - P.posY) / 3;
  const double c1x = L.posX + h * std::cos(theta), c1y = L.posY + h * std::sin(theta);
  const double beta = std::atan2(c1y - P.posY, c1x - P.posX);
  const double c2x = P.posX + h * std::cos(beta), c2y = P.posY + h * std::sin(beta);
  const float pl = L.pressure, pp = prevS.pressure;
  double g = std::hypot(L.posX - prevS.posX, L.posY - prevS.posY);
  // Keeps the pressure extrapolation below from dividing by zero when L and prevS coincide.
  if (g == 0) g = 0.001;
  const float cap = 2 * pl;
  double S = 0;
  for (double t = 0.1; t <= 1; t += 0.1) {
    const _point q = bezierAt(L, c1x, c1y, c2x, c2y, P, t);
    // Each candidate is measured from the newest kept sample M; one under a pixel away is skipped,
    // and the next is measured from M again.
    const _point M = s.samples[size_t(s.top)];
    const double dq = std::hypot(q.posX - M.posX, q.posY - M.posY);
    if (!(dq >= 1)) continue;
    const double ang = std::atan2(q.posY - M.posY, q.posX - M.posX);
    // Moves a whole number of pixels, e.g. dq 3.7 gives 3 along the direction to q.
    W.posX = M.posX + std::floor(dq) * std::cos(ang);
    W.posY = M.posY + std::floor(dq) * std::sin(ang);
    S += std::hypot(W.posX - M.posX, W.posY - M.posY);
    // Flag D fades as (1 - t^1.1) * pl, so t = 0.5 gives about 0.53 pl. Otherwise a (1 - t) t bump
    // is added to the last slope from prevS through L, extended over the length S, capped at 2 pl
    // and fading by (1 - t).
    if (B.stabilizer.stabFlagD) W.pressure = float((1 - std::pow(t, 1.1)) * pl);
    else W.pressure = float((1 - t) * t * pl + std::min<double>(cap, ((g + S) * pl - pp * S) / g) * (1 - t));
    if (!std::isfinite(W.pressure)) W.pressure = 0;
    if (shiftLine) W.pressure = 1;
    doc[cd].ruler.calculateCircle(W);
    appendSample(s, W);
  }
  // Two zero-pressure samples at the final position close the stroke.
  W.pressure = 0;
  appendSample(s, W);
  appendSample(s, W);
}

// A stroke whose pen never moved: one dab at its first sample.
void mazokClickDab() {
  // Only the main object draws a click dab.
  if (!mazok || !doc || !brush || cm != 0) return;
  _mazok& m = mazok[0];
  _DOCUMENT& D = doc[cd];
  // A drawLimit over 2 means the pen moved; brushes with vorsOn draw no click dab.
  if (m.drawLimit > 2 || brush->vorsOn || !D.layers || D.CL < 0 || D.CL >= LAYER_SLOTS) return;
  // The click's pressure, seed and angle rules are set by its caller (prepareClickPoint).
  m.cursor = 0;
  _point& p = m.points[0];
  m.refreshEnv();
  m.Calculates(0, 10, 0);
  m.drawTo(p.posX, p.posY, &D.layers[D.CL]);
  // Widens the dirty rectangles before the view redraws that part.
  m.calculatePuts(float(p.posX), float(p.posY));
  D.canvas.drawSubImage();
}
