// Stroke samples: the stabiliser that turns the pointer of each main-loop step into at most one
// new sample of the newest queued stroke.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "aids/_stabglob.h"
#include "document/_DOCUMENT.h"
#include "platform/_thread.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"

namespace {

double dist(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }
double dirTo(double x1, double y1, double x2, double y2) { return std::atan2(y2 - y1, x2 - x1); }
bool finitePoint(const _point& p) { return std::isfinite(p.posX) && std::isfinite(p.posY); }
// Without a document there is no ruler, so both snaps below leave the point unchanged.
_ruler* currentRuler() { return doc ? &doc[cd].ruler : nullptr; }
void snapToPerspective(_point& p) {
  if (_ruler* r = currentRuler()) r->calculatePerspective(p);
}
void snapToRuler(_point& p) {
  if (_ruler* r = currentRuler()) r->calculateCircle(p);
}

}  // namespace

// Maps a stabiliser strength to a weight: non-finite counts as 0, the rest is clamped to 0..1,
// then (1 - a)^1.5. For example, strength 0 gives 1, strength 1 gives 0, and 0.75 gives 0.25^1.5 =
// 0.125.
float stabilizerWeight(float strength) {
  const float a = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
  return std::pow(1 - a, 1.5f);
}

void _mazok::stabilizer2(float x, float y, int brushIndex) {
  if (!brushf.validIndex(brushIndex)) return;
  refreshEnv();
  if (env.fromView && wacom) {
    env.pen = wacom->penInput != 0;
    env.rawPressure = env.pen ? wacom->pressure : 1.0f;
  }
  // The pointer's movement in screen pixels since the last step, used later to decide whether the
  // spring rope may creep.
  env.screenMove = std::hypot(mousex - mouseoldx, mousey - mouseoldy);
  // The tablet thread maps with the view its stroke started with.
  _point P = mthr.wthread.handOver.load() ? calPoint_THREAD(x, y) : calPoint(x, y);
  // bezierDraw's start gate measures how far the newest sample trails this mapped pointer.
  env.pointerDoc = _vec2d(P.posX, P.posY);
  stabilizerFrom(P, brushIndex);
}

void _mazok::stabilizerFrom(_point P, int brushIndex) {
  if (!brushf.validIndex(brushIndex)) return;
  _brush& B = brushf[size_t(brushIndex)];
  const _stabilizer& S = B.stabilizer;
  // Only a smoothed brush with the rope switched on takes the rope path; everything else goes
  // straight to the weighted step.
  if (S.weight >= S.weightThreshold || !B.ropeOn) {
    stabilizer(P, brushIndex);
    return;
  }
  if (!finitePoint(P)) return;
  // Rope step.
  snapToPerspective(P);
  ropeTime += float(stepTime);
  const float a = std::clamp(S.strength.max, 0.0f, 1.0f);
  const float zoom = env.zoom > 0 ? env.zoom : 1;
  // The rope length grows with the square of the strength. For example, strength.max 0.5 gives 50
  // document units, or 25 at zoom 2 when zoom compensation is on.
  float L = a * a * 200;
  if (S.zoomCompensated) L /= zoom;
  B.ropeLength = L;
  B.ropeHalf = L * 0.5f;
  const _point& last = lastSample();
  const double d = dist(last.posX, last.posY, P.posX, P.posY);
  const double al = dirTo(last.posX, last.posY, P.posX, P.posY);
  if (B.ropeSpring) {
    const double Gx = P.posX - L * std::cos(al), Gy = P.posY - L * std::sin(al);
    double Ex = B.ropeEndX, Ey = B.ropeEndY;
    if (!std::isfinite(Ex) || !std::isfinite(Ey)) Ex = last.posX, Ey = last.posY;
    const double dE = dist(Ex, Ey, Gx, Gy);
    // While the pointer is inside the rope's length of the last sample, the rope end is parked on
    // that sample and no sample is made.
    if (L > d) {
      B.ropeEndX = P.posX - d * std::cos(al);
      B.ropeEndY = P.posY - d * std::sin(al);
      return;
    }
    const double be = dirTo(Ex, Ey, Gx, Gy);
    // The rope end is never allowed further than half a rope from the goal, which is the point one
    // rope length behind the pointer; a farther end is pulled in along the same line.
    if (dE > B.ropeHalf) {
      Ex = Gx - B.ropeHalf * std::cos(be);
      Ey = Gy - B.ropeHalf * std::sin(be);
    } else if (env.screenMove < 7 && ropeTime > 0.003f && L > 0) {
      const double c = dE * 3.5 * std::sqrt(std::max(S.weight, 0.0f)) / L / zoom;
      Ex += c * std::cos(be);
      Ey += c * std::sin(be);
      ropeTime = 0;
    }
    B.ropeEndX = Ex;
    B.ropeEndY = Ey;
    P.posX = Ex;
    P.posY = Ey;
  } else {
    // A plain rope only drags: the candidate sample sits one rope length behind the pointer, on
    // the line back to the last sample.
    if (d < L) return;
    P.posX -= L * std::cos(al);
    P.posY -= L * std::sin(al);
  }
  const float w = S.weight;
  snapToPerspective(P);
  // Spring mode passes the real weight, while a plain rope passes 1 as the distance weight. J, the
  // pressure weight, is twice the weight but below 1.
  weightedStep(P, B, B.ropeSpring ? w : 1.0f, std::min(2 * w, 0.99f), true);
}

void _mazok::stabilizer(_point P, int brushIndex) {
  if (!brushf.validIndex(brushIndex)) return;
  _brush& B = brushf[size_t(brushIndex)];
  snapToPerspective(P);
  weightedStep(P, B, B.stabilizer.weight, B.stabilizer.weight, false);
}

void _mazok::weightedStep(_point P, _brush& B, float H0, float J0, bool rope) {
  _stabilizer& S = B.stabilizer;
  // A sample that is not a point (a damaged event or mapping) is dropped; the stroke goes on.
  if (!finitePoint(P)) return;
  // A missing pressure repeats the last sample's.
  if (!std::isfinite(P.pressure)) P.pressure = lastSample().pressure;
  _mazpoints& st = strokes[size_t(mazp_getMn())];
  if (st.samples.empty()) st.samples.resize(100);
  // The point array has room for kMaxPoints samples; a longer stroke adds no further samples.
  if (st.top >= kMaxPoints - kPointReserve - 1) return;
  // Storage grows in blocks of 100 and always keeps room for index top + 1.
  if (st.top + 1 >= int64_t(st.samples.size())) st.samples.resize(size_t(st.top) + 101);
  _point& last = st.samples[size_t(st.top)];
  const float t = S.weightThreshold;
  const float w = S.weight;
  const float zoom = env.zoom > 0 ? env.zoom : 1;
  const float mFactor = rope ? 4.0f : 2.0f;
  const float riseFactor = rope ? 1.0f : 1.3f;

  // a. weighted distance
  const double d2 = dist(last.posX, last.posY, P.posX, P.posY);
  const double eps = double(S.smoothExponent.max) - 1;
  const double p4 = std::pow(eps, 4);
  // Turns the distance to the pointer into the most a step may move. With smoothExponent.max 2,
  // eps is 1 and o = d2 / 2, so a 10-unit gap gives 5 before weighting.
  double o = eps >= 1 ? std::pow(d2, eps) / (2 * p4) : std::pow(d2, eps) * (1 - p4) * 15 * 0.5;
  // b. catch-up weights
  float H = std::max(H0, 0.003f), J = std::max(J0, 0.003f);
  const bool boosting = S.boostAfterSecond && holdTime > 1;
  if (boosting) {
    // After holding for over a second, very light weights grow by holdTime² / 50, so the stroke
    // catches up.
    if (H < 0.03f) H += holdTime * holdTime / 50;
    if (rope && J < 0.03f) J += holdTime * holdTime / 50;
  }
  // c.
  o *= H;
  if (!S.zoomCompensated) o *= zoom;
  // An exponent below 1 at zero distance gives 0 * inf; the cap is what such a step may take.
  const double O = std::isfinite(o) ? std::min(o, 150.0) : 150.0;
  // d. measured pointer interval
  const float K = std::clamp(env.pen ? stabglob.tabletInterval : stabglob.mouseInterval, _stabglob::kMinInterval,
                             _stabglob::kMaxInterval);
  // With an interval of 0.007 s, Q is 1 and each move adds its weighted distance unchanged; slower
  // devices add less per event.
  const float Q = 0.007f / K;
  // e.
  const float dt = std::isfinite(stepTime) && stepTime > 0 ? float(stepTime) : 0.0f;
  // A non-finite or non-positive step time counts as zero for all timers.
  idleTime += dt;
  sampleTime += dt;
  strokeTime += dt;
  holdTime += dt;
  // f.
  bool moved = P.posX != lastPointer.posX || P.posY != lastPointer.posY;
  // While boosting with a light weight, jitter under one screen pixel is not treated as movement.
  if (moved && boosting && (rope ? J : H) < 0.03f &&
      dist(P.posX, P.posY, lastPointer.posX, lastPointer.posY) < 1.0 / zoom)
    moved = false;
  // g.
  const bool accepted = moved;
  if (moved) {
    stepBudget += float(std::min(d2, O) / Q);
    idleTime = 0;
    lastMove = P;
  }
  // h. idle catch-up
  bool caughtUp = false;
  // After mFactor intervals without movement, the budget gets mFactor times the weighted share, so
  // a resting pointer is still reached.
  if (idleTime > mFactor * K && S.catchUpWhenIdle) {
    stepBudget += float(std::min(d2, O) * mFactor / Q);
    idleTime = 0;
    lastMove = P;
    caughtUp = true;
  }
  if (!std::isfinite(stepBudget)) stepBudget = 0;
  // i. step length
  double s = (H0 >= t || (rope && B.ropeSpring)) ? d2 : std::min(d2, double(stepBudget));
  const double gam = dirTo(last.posX, last.posY, P.posX, P.posY);
  // j.
  const bool samePos = P.posX == lastPointer.posX && P.posY == lastPointer.posY;
  // Steps under one unit (or NaN) and unmoved pointers without catch-up only record the pointer;
  // the budget is kept for later.
  if (!(s >= 1) || (samePos && !caughtUp)) {
    lastPointer = P;
    return;
  }
  // k.
  const double n = std::floor(s);
  // Only whole units are placed. For example, s = 3.7 puts the sample 3 units toward the pointer,
  // and 0.7 carries over as budget.
  stepRemainder = float(s - n);
  _point N = P;
  N.posX = last.posX + n * std::cos(gam);
  N.posY = last.posY + n * std::sin(gam);
  // A new sample carries no seed; segmentSeed assigns one when its segment is drawn.
  N.seed = 0;
  // l. pressure
  const float target = std::pow(std::clamp(P.pressure, 0.0f, 1.0f), 1 + 1.5f * S.pressureExponent.max);
  float prev = last.pressure;
  // A smoothed stroke starts its first sample at zero pressure, so the pressure ramps up.
  if (st.top == 0 && w < t) {
    st.samples[0].pressure = 0;
    prev = 0;
  }
  float delta = std::fabs(prev - target);
  if (target > prev) delta *= riseFactor;
  const bool notFalling = st.top < 2 || st.samples[size_t(st.top - 1)].pressure <= st.samples[size_t(st.top)].pressure;
  // Early in a stroke, while pressure only rises, each sample raises the boost by half of J (up to
  // 1), and the change becomes twice the boosted target.
  if (target > prev && S.pressureAttack && st.top <= 99 && notFalling && strokeTime < 0.175f) {
    pressureBoost = std::min(1.0f, pressureBoost + 0.5f * J);
    delta = 2 * pressureBoost * target;
  }
  float R = K;
  if (S.pressureRateFromTiming && st.top >= 3) {
    const float r = sampleTime / float(n);
    // With timing, the rate is the seconds per unit of step when that is at least two intervals; a
    // catch-up step uses exactly two.
    if (r >= 2 * K) R = caughtUp ? 2 * K : r;
  }
  const float s0 = S.pressureSmoothing.max;
  // The smoothing factor runs from 21 at smoothing 0, through 1 at 0.5, down to 0.03 at 1. For
  // example, with K 0.01 and f 1, pressure moves half the gap per sample.
  const float f = s0 < 0.5f ? std::pow((0.5f - s0) * 2, 3.2f) * 20 + 1 : std::max((1 - s0) * 2, 0.03f);
  float Delta = f * 50 * R * delta;
  if (S.scalePressureStep) Delta *= J;
  float pressure = prev < target ? std::min(prev + Delta, target) : std::max(prev - Delta, target);
  // A long hold followed by a firm press jumps straight to the target within the first five
  // samples.
  if (accepted && holdTime > S.pressureHold.max && st.top < 5 && S.pressureRateFromTiming && target > 0.6f)
    pressure = target;
  if (accepted) holdTime = 0;
  sampleTime = 0;
  // m.
  if (S.releasePending) {
    // last² / the one before; without a usable one before, the pressure stays.
    const float before = st.top >= 1 ? st.samples[size_t(st.top - 1)].pressure : 0.0f;
    // For example, last 0.4 and before 0.5 give 0.32.
    pressure = before > 0 ? std::clamp(last.pressure * last.pressure / before, 0.0f, 1.0f) : last.pressure;
  } else if (!rope && w >= t) {
    // At full weight without a rope, the pen's raw pressure is used unsmoothed; a mouse gives 1.
    pressure = env.pen ? std::clamp(env.rawPressure, 0.0f, 1.0f) : 1.0f;
  }
  // A press during release zeroes both the last and the new sample; the flag is cleared once the
  // sample is stored.
  if (S.pressDuringRelease) {
    last.pressure = 0;
    pressure = 0;
  }
  N.pressure = std::isfinite(pressure) ? pressure : prev;
  // n.
  snapToRuler(N);
  st.top += 1;
  st.samples[size_t(st.top)] = N;
  stepBudget = stepRemainder;
  // A smoothed stroke's first sample is kept at zero pressure once the second sample exists.
  if (H0 < t && st.top == 1) st.samples[0].pressure = 0;
  S.pressDuringRelease = false;
  lastPointer = P;
}
