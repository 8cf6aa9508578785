// Dab placement: each segment between two samples is a cubic Bezier whose tangents come from the
// neighbouring samples; a dab is placed each time the walk advanced one spacing.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "platform/_try.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSharpTurn = 100 * kPi / 180;
// Below this a chord counts as zero length: a pen held still repeats its samples.
constexpr double kTiny = 1e-6;

double dirTo(const _vec2d& a, const _vec2d& b) { return std::atan2(b.y - a.y, b.x - a.x); }
double len(const _vec2d& a, const _vec2d& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Keeps a sample inside the working area around the document; a non-finite one takes the
// position of the sample before it.
void clampSample(_point& p, const _point* before, int w, int h) {
  if (!std::isfinite(p.posX) || !std::isfinite(p.posY)) {
    p.posX = before ? before->posX : 0;
    p.posY = before ? before->posY : 0;
  }
  p.posX = std::clamp(p.posX, -5000.0, double(w) + 5000);
  p.posY = std::clamp(p.posY, -5000.0, double(h) + 5000);
}

}  // namespace

void _mazok::startDraw() {
  Crumb crumb("startDraw");
  refreshEnv();
  // pending: during action playback the script's accumulated time paces the steps
  // pending: seamless painting resets its dirty rectangle here
  dabsThisStep = 0;
  int layer = 0;
  if (env.fromView && doc && cd >= 0) layer = doc[cd].CL;
  bezierDraw(layer);
  if (env.fromView && doc && cd >= 0) doc[cd].canvas.strokeOptimize.count += dabsThisStep;
  // pending: the GPU engine marks the tiles the new dabs touched (calcDots)
}

void _mazok::bezierDraw(int layer) {
  if (!brush) return;
  _brush& B = *brush;
  const int64_t i = cursor;
  const int64_t N = std::min<int64_t>(drawLimit, kMaxPoints - 1);
  if (i < 0 || N < i + 2) return;
  if (env.playback && N <= 2) {
    cursor += 1;
    return;
  }
  const float zoom = env.zoom > 0 ? env.zoom : 1;
  const _stabilizer& S = B.stabilizer;
  // Start gate: a smoothed stroke waits until the samples have caught up with the pointer.
  if (S.weight < S.weightThreshold && aftcor != 2 && !B.ropeOn && S.weight >= 0.07f && strokes.size() == 1 &&
      (active.load() & 1)) {
    const double d = len(_vec2d(points[size_t(N)].posX, points[size_t(N)].posY), env.pointerDoc);
    if ((N < i + 7 && d > 40 / zoom) || (N < i + 6 && d > 30 / zoom) || (N < i + 5 && d > 20 / zoom) ||
        (N < i + 4 && d > 10 / zoom) || (N < i + 3 && d > 5 / zoom))
      return;
  }
  inSegment = true;
  for (int64_t k = i; k <= i + 2; k++)
    clampSample(points[size_t(k)], k > 0 ? &points[size_t(k - 1)] : nullptr, env.docWidth, env.docHeight);
  const _vec2d p0(points[size_t(i)].posX, points[size_t(i)].posY), p1(points[size_t(i + 1)].posX, points[size_t(i + 1)].posY),
      p2(points[size_t(i + 2)].posX, points[size_t(i + 2)].posY);
  const double d01 = len(p0, p1), d02 = len(p0, p2), d12 = len(p1, p2);
  // A zero-length chord has no turn to measure: it gets the handles of a sharp turn.
  const bool degenerate = d01 < kTiny || d02 < kTiny || d12 < kTiny;
  double h = 0, proj = d12;
  if (!degenerate) {
    const double s = (d01 + d02 + d12) / 2;
    h = 2 * std::sqrt(std::fabs(s * (s - d02) * (s - d01) * (s - d12))) / d02;
    proj = std::sqrt(std::max(0.0, d12 * d12 - h * h));
  }
  double F = dirTo(p0, p2) + kPi;
  const double turn = raznicaUglov(float(dirTo(p0, p1)), float(dirTo(p1, p2))).first;
  const bool smooth = !degenerate && turn < kSharpTurn;
  double inHandle;
  if (smooth) {
    const auto [delta, sign] = raznicaUglov(float(F + kPi), float(dirTo(p1, p2)));
    double r, sg;
    if (d01 >= d12) {
      r = d12 / d01;
      sg = sign;
    } else {
      r = d01 / d12;
      sg = -sign;
    }
    F += sg * delta * (r < 0.2 ? 0 : 1 - r) * 0.5;
    inHandle = (d02 - proj) / 3;
  } else {
    inHandle = d02 / 6;
  }
  if (!std::isfinite(prevHandle) || !std::isfinite(prevTangent)) prevHandle = prevTangent = 0;
  const _vec2d c1 = p0 + _vec2d(std::cos(prevTangent), std::sin(prevTangent)) * prevHandle;
  const _vec2d c2 = p1 + _vec2d(std::cos(F), std::sin(F)) * inHandle;

  const int32_t seed = segmentSeed(i);
  if (i == 0 && aftcor != 2) {
    // The per-stroke values come from the first segment's seed, so they replay as well.
    const uint32_t s = uint32_t(seed);
    B.calculateRandStrokeValue(&s);
    // pending: the tied partner of a double brush draws its per-stroke values as well
  }
  strokeSrand(uint32_t(seed));
  if (i == 0) {
    B.spacing.cur = B.jitter.cur = B.dabCount.cur = 1;
    lengthCacheIndex = -1;
  }

  // Walk.
  const uint8_t A = active.load();
  const int n = int(std::min(d01, 1e6));
  const int P = n + 10;
  _vec2d D = p0;
  int drawnSteps = 0;
  for (int S = 0; S <= P; S++) {
    const double t = double(S) / P;
    const _vec2d q = Beziers(p0, c1, c2, p1, t);
    const double sp = std::max(1.0f, std::isfinite(B.spacing.cur) ? B.spacing.cur : 1.0f);
    if (len(D, q) >= sp) {
      const double phi = dirTo(D, q);
      D = D + _vec2d(std::cos(phi), std::sin(phi)) * sp;
      if (float(S) == resumeStep) {
        curDab = D;
        if (B.jitter.cur > 1) {
          const int count = std::clamp(int(std::isfinite(B.dabCount.cur) ? B.dabCount.cur : 1), 1, 1000);
          for (int k = 0; k < count; k++) {
            Calculates(float(S), float(P), int(i));
            // pending: the tied partner of a double brush places its dab here
            emitDab(float(D.x) + B.dabOffsetX, float(D.y) + B.dabOffsetY, int(i), float(S), float(P), layer);
          }
        } else {
          Calculates(float(S), float(P), int(i));
          // pending: the tied partner of a double brush places its dab here
          emitDab(float(D.x), float(D.y), int(i), float(S), float(P), layer);
        }
        if (active.load() != A || drawnSteps >= maxStepsPerCall) {
          resumeStep += 1;
          return;
        }
        drawnSteps++;
      }
    }
    if (float(S) == resumeStep) resumeStep += 1;
  }
  // Segment end: the next segment starts exactly at the last dab.
  prevTangent = float(F + kPi);
  resumeStep = 0;
  // pending: the action recorder is told that a segment was drawn
  points[size_t(i + 1)].posX = D.x;
  points[size_t(i + 1)].posY = D.y;
  if (!strokes.empty() && i + 1 < int64_t(strokes[0].samples.size())) {
    strokes[0].samples[size_t(i + 1)].posX = D.x;
    strokes[0].samples[size_t(i + 1)].posY = D.y;
  }
  prevHandle = float(smooth ? proj / 3 : d02 / 6);
  cursor = i + 1;
  inSegment = false;
}

void _mazok::Calculates(float subStep, float subSteps, int pointIndex) {
  _brush& B = *brush;
  calculateAngle(subStep, subSteps, pointIndex);
  calculateJitter(subStep, subSteps, pointIndex);
  calculateOpacity(subStep, subSteps, pointIndex);
  calculateSize(subStep, subSteps, pointIndex);
  calculateFeature(subStep, subSteps, pointIndex);
  calculateStabilizer(subStep, subSteps, pointIndex);
  calculateSpacing(subStep, subSteps, pointIndex);
  {
    const float v = calculateMain(subStep, subSteps, pointIndex, CTRL_BLUR);
    B.blur.cur = std::pow(std::max(v * B.blur.max + (1 - v) * B.blur.min, 0.001f), 0.4f);
  }
  calculateHale(subStep, subSteps, pointIndex);
  calculatePack(subStep, subSteps, pointIndex);
  calculateColorAmount(subStep, subSteps, pointIndex);
  calculateColor(subStep, subSteps, pointIndex);
  calculateTexture(subStep, subSteps, pointIndex);
  calculateSqueeze(subStep, subSteps, pointIndex);
  calculateVorssize(subStep, subSteps, pointIndex);
  {
    const float v = calculateMain(subStep, subSteps, pointIndex, CTRL_BRFORM_COLOR);
    B.brformColor.cur = v * B.brformColor.max + (1 - v) * B.brformColor.min;
  }
  if (!B.spacingAbsolute) B.spacing.cur = B.spacing.cur * B.size.cur / 500;
  if (!(B.spacing.cur >= 1)) B.spacing.cur = 1;
  B.formShift.calcRandReverse();
  // pending: the action recorder's current sub-step
}

int32_t _mazok::segmentSeed(int64_t i) {
  // Stored with the sample, so that a replay repeats every random choice.
  if ((env.playback || aftcor == 2) && env.exactReplay) return points[size_t(i)].seed;
  const int32_t seed = int32_t(strokeRand());
  points[size_t(i)].seed = seed;
  if (!strokes.empty() && i < int64_t(strokes[0].samples.size())) strokes[0].samples[size_t(i)].seed = seed;
  return seed;
}
