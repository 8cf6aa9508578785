// Per-dab dynamics: each dynamic control turns the samples around a dab into a value 0..1, and
// the parameter it drives is interpolated between its `min` and `max` into `cur`.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "library/_brform.h"
#include "platform/_wacom.h"
#include "ui/_INTERFACE.h"
#include "ui/_graph.h"
#include "windows/_collib.h"

float curveY(const _graphminibase& c, float x) {
  const double y = c.returnXY(double(x)).y;
  return std::isfinite(y) ? float(y) : 1.0f - x;
}

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// The default curve: the two corners with their handles on them, a straight line.
bool isIdentityCurve(const _graphminibase& g) {
  if (g.points.size() != 2) return false;
  const _graphpoint& a = g.points[0];
  const _graphpoint& b = g.points[1];
  return a.x == 0 && a.y == 1 && a.outX == 0 && a.outY == 1 && b.x == 1 && b.y == 0 && b.inX == 1 &&
         b.inY == 0;
}

// The interface's global pressure curve; the untouched default (and no curve) is the identity,
// taken exactly rather than through the curve search.
float globalPressureY(float p) {
  const _graphminibase* g = boundGlobalGraph();
  return g && !isIdentityCurve(*g) ? curveY(*g, p) : 1.0f - p;
}

float lerpProp(const _property& p, float m) { return m * p.max + (1 - m) * p.min; }

// Angle a moved by f of the signed shortest difference to b.
float angleLerp(float a, float b, float f) {
  const auto [d, sign] = raznicaUglov(a, b);
  return a + f * sign * d;
}

float wrap2Pi(float a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

float dirOf(const _point& a, const _point& b) { return float(std::atan2(b.posY - a.posY, b.posX - a.posX)); }

// The piece of a replayed stroke that holds sample `index`: its first sample and its end.
void findPiece(const _mazok& m, int index, bool defaultLast, int64_t& start, int64_t& end) {
  start = 0;
  end = m.drawLimit - 1;
  const int sc = std::clamp<int>(m.splitCount, 1, 1000);
  if (!m.splitActive.load() || sc < 2) return;
  int piece = defaultLast ? sc - 1 : 0;
  for (int k = 0; k < sc; k++) {
    const int64_t s0 = m.splitPoints[k];
    const int64_t s1 = k + 1 < sc ? m.splitPoints[k + 1] : INT64_MAX;
    if (s0 <= index && index < s1) {
      piece = k;
      break;
    }
  }
  start = std::max<int64_t>(0, m.splitPoints[piece]);
  if (piece + 1 < sc) end = std::max<int64_t>(start, m.splitPoints[piece + 1] - 1);
}

}  // namespace

float _mazok::calculateMain(float a, float b, int index, int ch) {
  if (!brush || ch < 0 || ch >= brushControlCount) return 1;
  _brush& B = *brush;
  const _control* C = &B.controls[ch];
  // pending: the partner of a double brush takes the main brush's control where synchronised (_sync::calc)
  if (C->off) return 1;
  // A tied partner reads the main stroke's samples.
  const _mazok& src = (objectIndex == 1 && mazok && this != &mazok[0] && brushf.validIndex(currentBrush) &&
                       brushf[size_t(currentBrush)].syncFollowStroke)
                          ? mazok[0]
                          : *this;
  const int i = std::clamp(index, 0, kMaxPoints - 2);
  const _point& s0 = src.points[size_t(i)];
  const _point& s1 = src.points[size_t(i + 1)];
  const float f = b > 0 && std::isfinite(a / b) ? std::clamp(a / b, 0.0f, 1.0f) : 0.0f;
  auto lerpF = [f](float x, float y) { return x + (y - x) * f; };
  const float segLen = float(std::hypot(s1.posX - s0.posX, s1.posY - s0.posY));
  float v = 1;

  if (C->usePressure) {
    float p = calcPressureBezier(a, b);
    if (index == 0 && B.vorsOn && B.stabilizer.weight < B.stabilizer.weightThreshold) p = 0;
    if (!std::isfinite(p)) p = 0;
    if (p >= 1) p = 0.999f;
    if (p <= 0.001f) p = 0.001f;
    const float p1 = 1 - globalPressureY(p);
    v = 1 - curveY(C->pressureCurve, std::clamp(p1, 0.0f, 1.0f));
    if (v >= 1) v = 0.999f;
  }
  if (C->useTiltDirection) {
    const float u = s0.tiltDirection;
    float w = (index == 0 || std::abs(index - lastTiltDirIndex) > 1) ? u : src.points[size_t(i > 0 ? i - 1 : 0)].tiltDirection;
    lastTiltDirIndex = index;
    float ang = angleLerp(w, u, f);
    if (ang > kTwoPi) ang -= kTwoPi;
    v *= ang / kTwoPi;
  }
  const bool onMixingPad = cd == 0;
  if (((ch == CTRL_ANGLE_B && B.angleFollowsStartB) || (ch == CTRL_ANGLE && B.angleFollowsStartA)) && !(onMixingPad && env.playback)) {
    // pending: also off on the mixing pad while the action recorder records
    v *= wrap2Pi(dirOf(src.points[0], src.points[1])) / kTwoPi;
  }
  if (C->useRotation) {
    float r = angleLerp(s0.penRotation, s1.penRotation, f);
    if (r > kTwoPi) r -= kTwoPi;
    if (C->useTiltDirection) {
      float w = r + v * kTwoPi;
      if (std::isfinite(w)) w = std::fmod(w, kTwoPi);
      v = w / kTwoPi;
    } else {
      v *= r / kTwoPi;
    }
  }
  if (C->useTilt) {
    float t = lerpF(s0.tilt, s1.tilt) / 170;
    if (!(t < 1)) t = 0.99f;
    v *= 1 - curveY(C->tiltCurve, std::max(t, 0.0f));
  }
  if (C->useDirection) {
    // A zero-length segment (a pen held still) has no direction of its own: it takes its neighbour's.
    auto hasLength = [](const _point& a, const _point& b) { return std::hypot(b.posX - a.posX, b.posY - a.posY) > 1e-6; };
    const bool prevUsable = index > 0 && std::abs(index - lastDirectionIndex) <= 1 && hasLength(src.points[size_t(i - 1)], s0);
    float d1 = dirOf(s0, s1);
    const float dPrev = prevUsable ? dirOf(src.points[size_t(i - 1)], s0) : d1;
    if (!hasLength(s0, s1)) d1 = dPrev;
    const float d0 = prevUsable ? dPrev : d1;
    lastDirectionIndex = index;
    float d = angleLerp(d0, d1, f);
    if (env.viewMirrored) d += kPi;
    v *= wrap2Pi(d) / kTwoPi;
  }
  if (C->useSpeed) {
    float s = lerpF(s0.speed, s1.speed);
    if (!(s < 1)) s = 0.99f;
    v *= 1 - curveY(C->speedCurve, std::max(s, 0.0f));
  }
  if (C->useStrokeLength && aftcor == 2) {
    int64_t start, end;
    findPiece(src, index, false, start, end);
    // The length from the piece's start: the whole stroke's length minus what lies before it.
    float L0 = src.walkLength(index) - (start > 0 ? src.lengthTo(int(start)) : 0);
    float L = src.strokeLength;
    if (src.splitActive.load() && src.splitCount >= 2)
      L = src.lengthTo(int(end)) - (start > 0 ? src.lengthTo(int(start)) : 0);
    // A stroke without length (a click) sits at its start.
    float x = L > 0 ? (L0 + f * segLen) / L : 0.0f;
    if (!(x < 1)) x = 0.999f;
    x = std::max(x, 0.0f);
    float Bv = 1 - curveY(C->lengthCurve, x);
    if (C->fadeByStrokeRandom && C->useStrokeRandom && !C->useFade) {
      const float r = C->strokeRandom;
      Bv = Bv * r + (1 - r) * (1 - curveY(C->fadeCurve, x));
    }
    if (C->lengthByPeakPressure) {
      float P = !src.strokes.empty() ? src.strokes[0].maxPressure : (wacom ? wacom->peakPressure.load() : 0.5f);
      if (!(P < 1)) P = 0.99f;
      Bv *= 1 - curveY(C->pressureCurve, std::max(P, 0.0f));
    }
    v = Bv;
    if (C->useStrokeRandom && C->useRandom) v = Bv * C->strokeRandom;
  }
  if (C->useRandom) {
    if (C->useRandomRange) v *= C->drawRandom();
    if (C->useStrokeRandom) v *= C->strokeRandom;
  }
  if (C->useFade) {
    int64_t start, end;
    findPiece(src, index, true, start, end);
    float g = src.walkLength(index) - (start > 0 ? src.lengthTo(int(start)) : 0) +
              f * segLen;
    float F = std::max(1.0f, C->fadeLength.max);
    if (C->fadeBySize) {
      const bool following = objectIndex == 1 && brushf.validIndex(currentBrush) && brushf[size_t(currentBrush)].syncFollowStroke;
      const _brush& M = following ? brushf[size_t(currentBrush)] : B;
      F *= M.size.limit > 0 ? M.size.max * 50 / M.size.limit : 1;
    }
    if (C->fadeByPressure) F *= lerpF(s0.pressure, s1.pressure) * 2;
    if (C->fadeBySpeed) F *= lerpF(s0.speed, s1.speed) * 10;
    if (C->fadeByStrokeRandom) F *= C->strokeRandom;
    if (!(F > 0)) F = 0.001f;
    if (C->fadeRepeat && g > F) {
      g = std::fmod(g, F);
      if (g == 0) g = F;
    }
    float x = g / F;
    if (!(x < 1)) x = 0.999f;
    x = std::max(x, 0.0f);
    const float D = 1 - curveY(C->fadeCurve, x);
    v = C->fadeMax ? std::max(v, D) : v * D;
  }
  if (C->useDistance) {
    const int guideMode = doc && cd >= 0 ? doc[cd].guideMode : -1;
    if (guideMode != -1 || (doc && doc[cd].ruler.enabled)) {
      // the dab's own position: the sample plus the dab offset, between this sample and the next
      const double dx = s0.posX + (s1.posX - s0.posX) * f + B.dabOffsetX;
      const double dy = s0.posY + (s1.posY - s0.posY) * f + B.dabOffsetY;
      if (guideMode != -1) {
        float x = float(doc[cd].guides.horizonDistance(dx, dy));
        if (!(x < 1)) x = 0.99f;
        v *= 1 - curveY(C->distanceCurve, x);
      }
      // pending: the distance from the symmetry's axis or circle
      if (doc[cd].ruler.enabled) v *= doc[cd].ruler.calculateGuidesPerspective(ch, dx, dy);
    }
    if (ch != CTRL_JITTER && B.jitter.cur > 1 && guideMode == -1) {
      jitterDistance = std::isfinite(jitterDistance) ? std::clamp(jitterDistance, 0.0f, 1.0f) : 0.0f;
      float x = jitterDistance;
      if (!(x < 1)) x = 0.99f;
      v *= 1 - curveY(C->distanceCurve, x);
    }
  }
  if (!std::isfinite(v)) v = 1;
  return v;
}

float _mazok::calculateAngle(float a, float b, int index) {
  _brush& B = *brush;
  if (B.prevDabAngle != -1) B.prevDabAngle = B.angle.cur;
  // pending: the partner of a double brush uses the main brush's range with syncAngle
  const float mAngle = calculateMain(a, b, index, CTRL_ANGLE);
  const float A = 180 - lerpProp(B.angle, mAngle);
  B.angle.cur = A;
  if (B.numOfEnabledCtrl(CTRL_ANGLE) == 0 && B.numOfEnabledCtrl(CTRL_ANGLE_B) == 0) {
    // A dab without angle sources keeps its angle on the screen.
    // pending: during playback of a stroke record, the view rotation stored with it
    B.angle.cur += env.viewRotation;
    if (env.viewMirrored) B.angle.cur = 360 - B.angle.cur;
  }
  const float mAngleB = calculateMain(a, b, index, CTRL_ANGLE_B);
  const float T = lerpProp(B.angleB, mAngleB);
  B.angle.cur = 180 - T + B.angle.cur;
  if (B.prevDabAngle == -1) B.prevDabAngle = B.angle.cur;
  const float rad = kPi / 180;
  const float d = raznicaUglov(A * rad, lastAngle * rad).first / rad;
  lastAngle = A;
  if (objectIndex == 0) angleRunCount += 1;
  if (d > 70 && angleRunCount >= 4) angleRunCount = 0;
  return d;
}

void _mazok::calculateJitter(float a, float b, int index) {
  _brush& B = *brush;
  const float mJitter = calculateMain(a, b, index, CTRL_JITTER);
  if (B.jitter.max <= 1) {
    B.jitter.cur = 1;
    return;
  }
  if (mJitter * B.jitter.max < 1.1f) {
    B.jitter.cur = 1.01f;
  } else {
    const float g = B.jitterScalesWithSize ? B.size.cur / 50 : 1.0f;
    const float J = mJitter * B.jitter.max * g + (1 - mJitter) * B.jitter.min * g;
    B.jitter.cur = J > 1 ? J : 1.01f;
    float rho;
    if (B.controls[CTRL_JITTER].distribution == 1) {
      const double range = std::min(100.0 * B.jitter.cur, 2e9);
      const int r = range >= 1 ? int(strokeRand() % int(range)) : 0;
      rho = float(r) / 100 - B.jitter.cur / 2;
    } else {
      rho = B.jitter.cur / 100 - B.jitter.cur / 2;
    }
    float theta;
    if (B.jitterRandomDirection) {
      theta = float(strokeRand() % 360) * kPi / 180;
    } else {
      const float mAngle = calculateMain(a, b, index, CTRL_ANGLE);
      theta = kPi / 2 - (180 - lerpProp(B.angleB, mAngle)) * kPi / 180;
      if (!B.controls[CTRL_JITTER].useRandom && strokeRand() % 100 >= 50) theta += kPi;
    }
    B.dabOffsetX = std::cos(theta) * rho;
    B.dabOffsetY = std::sin(theta) * rho;
    if (!std::isfinite(B.dabOffsetX) || !std::isfinite(B.dabOffsetY)) B.dabOffsetX = B.dabOffsetY = 0;
    const float den = B.jitter.max * g * 0.5f;
    jitterDistance = den > 0 ? std::hypot(B.dabOffsetX, B.dabOffsetY) / den : 0.0f;
  }
  const float mDabCount = calculateMain(a, b, index, CTRL_DAB_COUNT);
  const float hi = std::max(1.0f, B.dabCount.max);
  B.dabCount.cur = std::clamp(std::max(1.0f, mDabCount * hi + (1 - mDabCount) * B.dabCount.min), 1.0f, hi);
}

void _mazok::calculateOpacity(float a, float b, int index) {
  _brush& B = *brush;
  // pending: the partner of a double brush uses the main brush's ranges with syncOpacity / syncTransparency
  B.opacity.cur = std::min(lerpProp(B.opacity, calculateMain(a, b, index, CTRL_OPACITY)) * 255, 255.0f);
  B.transparency.cur = lerpProp(B.transparency, calculateMain(a, b, index, CTRL_TRANSPARENCY));
}

void _mazok::calculateSize(float a, float b, int index) {
  _brush& B = *brush;
  // pending: the partner of a double brush uses the main brush's range with syncSize
  B.size.cur = lerpProp(B.size, calculateMain(a, b, index, CTRL_SIZE));
  // pending: GPU bristles (Enable(2)) take a minimum size of 1
  const float s0 = B.hardnessCurveOn ? 2.0f : 1.0f;
  if (B.size.cur < s0) {
    // Below the smallest dab the brush fades instead of shrinking.
    B.opacity.cur *= std::max(B.size.cur, 0.0f) / s0;
    if (B.opacity.cur < 2 || (B.vorsOn && B.opacity.cur < 20)) B.opacity.cur = 0;
    if (B.brMode == 1) B.size.cur = s0;
  }
  if (B.size.cur > B.size.limit) B.size.cur = B.size.limit;
}

void _mazok::calculateFeature(float a, float b, int index) {
  _brush& B = *brush;
  float m = calculateMain(a, b, index, CTRL_FEATURE);
  if (B.controls[CTRL_FEATURE].useTiltDirection && !B.controls[CTRL_FEATURE].off) {
    const int i = std::clamp(index, 0, kMaxPoints - 2);
    const float f = b > 0 ? std::clamp(a / b, 0.0f, 1.0f) : 0.0f;
    const float tilt = angleLerp(points[size_t(i)].tiltDirection, points[size_t(i + 1)].tiltDirection, f);
    const float normal = float(std::atan2(curDab.y - points[size_t(i)].posY, curDab.x - points[size_t(i)].posX)) + kPi / 2;
    const float d = std::min(raznicaUglov(tilt, normal).first, raznicaUglov(tilt + kPi, normal).first);
    m = std::min(d, kPi / 2) / (kPi / 2);
  }
  B.feature.cur = lerpProp(B.feature, m);
}

void _mazok::calculateStabilizer(float a, float b, int index) {
  _brush& B = *brush;
  _stabilizer& S = B.stabilizer;
  S.strength.cur = std::clamp(1 - lerpProp(S.strength, calculateMain(a, b, index, CTRL_STABILIZER)), 0.005f, 1.0f);
  S.weight = std::pow(S.strength.cur, 1.5f);
}

void _mazok::calculateSpacing(float a, float b, int index) {
  _brush& B = *brush;
  B.spacing.cur = lerpProp(B.spacing, calculateMain(a, b, index, CTRL_SPACING));
  // pending: the liquify tool adjusts the spacing while it drives the brush
  if (!(B.spacing.cur >= 1)) B.spacing.cur = 1;
}

void _mazok::calculateHale(float a, float b, int index) {
  _brush& B = *brush;
  const float H = std::max(0.0f, lerpProp(B.hale, calculateMain(a, b, index, CTRL_HALE)));
  if (B.vorsOn) {
    const float w = std::clamp(1 / std::pow(std::max(5.0f, B.size.cur), 0.7f), 0.0f, 1.0f);
    B.hale.cur = std::clamp(std::pow(std::max(0.0f, 1 - std::pow(H, 0.2f)), 1.6f) * 50 * w, 0.0f, 1.0f);
  } else if (B.blur.cur < 0.99f) {
    B.hale.cur = (1 - H) * (1 - H);
  } else {
    B.hale.cur = std::pow(std::max(0.0f, 1 - std::pow(H, 0.3f)), 1.6f);
  }
}

void _mazok::calculatePack(float a, float b, int index) {
  _brush& B = *brush;
  if (B.packMode == -1) return;
  B.pack.cur = lerpProp(B.pack, calculateMain(a, b, index, CTRL_PACK));
  const int n = int(B.ownForms.names.size());
  // A pack without forms keeps the current form.
  if (n <= 0) return;
  int slot;
  if (B.ownForms.cycle) {
    if (B.ownForms.slot < 0 || B.ownForms.slot >= n) B.ownForms.slot = 0;
    slot = B.ownForms.slot;
    B.ownForms.slot = slot + 1 >= n ? 0 : slot + 1;
  } else {
    slot = std::clamp(int(std::lround(float(n - 1) * std::clamp(B.pack.cur, 0.0f, 1.0f))), 0, n - 1);
  }
  B.formIndex = B.ownForms.getId(slot);
  brform = size_t(B.formIndex) < brformf.size() ? &brformf[size_t(B.formIndex)] : nullptr;
}

void _mazok::calculateColorAmount(float a, float b, int index) {
  _brush& B = *brush;
  B.colorAmount.cur = std::pow(std::max(0.0f, lerpProp(B.colorAmount, calculateMain(a, b, index, CTRL_COLOR_AMOUNT))), 1.5f);
  // A stroke of the pad's mix-only mode lays down no paint of its own.
  if (cd == 0 && irf && irf->mixer.active && irf->mixer.padMode == 1) B.colorAmount.cur = 0;
}

void _mazok::calculateColor(float a, float b, int index) {
  _brush& B = *brush;
  if (objectIndex == 1 && brushf.validIndex(currentBrush) && !brushf[size_t(currentBrush)].partnerPaintsColor) return;
  // curColor holds the colour of this dab before its shifts: the dab dispatch puts the brush (or
  // carried) colour back after every dab, so the shifts do not pile up.
  B.grad.cur = lerpProp(B.grad, calculateMain(a, b, index, CTRL_GRAD));
  if (B.gradColorOn) {
    _rgbaf c = B.gradient.getRgbaf(std::clamp(B.grad.cur, 0.0f, 1.0f));
    if (doc && doc[cd].isColorModeLAB()) mlab.convertGrad(&c);
    B.curColor[0] = c.r * 255;
    B.curColor[1] = c.g * 255;
    B.curColor[2] = c.b * 255;
    B.curColor[3] = c.a;
  }
  auto toHsb = [&B]() {
    _rgba c;
    c.r = uint8_t(std::clamp(B.curColor[0], 0.0f, 255.0f));
    c.g = uint8_t(std::clamp(B.curColor[1], 0.0f, 255.0f));
    c.b = uint8_t(std::clamp(B.curColor[2], 0.0f, 255.0f));
    _hsb h;
    RGB2HSV(h, c);
    return h;
  };
  auto fromHsb = [&B](const _hsb& h) {
    _rgba c;
    HSV2RGB(c, h);
    B.curColor[0] = c.r, B.curColor[1] = c.g, B.curColor[2] = c.b;
  };
  B.hue.cur = lerpProp(B.hue, calculateMain(a, b, index, CTRL_HUE));
  if (std::fabs(B.hue.cur - 0.5f) > 0.001f) {
    _hsb h = toHsb();
    const float old = h.h;
    h.h = std::fmod(h.h + (B.hue.cur - 0.5f) * 2 * 360, 360.0f);
    if (h.h < 0) h.h += 360;
    if (h.h != old) fromHsb(h);
  }
  auto shift = [](float s, float k) { return std::clamp(s + (k < 0 ? s : 1 - s) * k, 0.0f, 1.0f); };
  B.sat.cur = lerpProp(B.sat, calculateMain(a, b, index, CTRL_SAT));
  if (std::fabs(B.sat.cur - 0.5f) > 0.001f) {
    _hsb h = toHsb();
    const float s = shift(h.s, (B.sat.cur - 0.5f) * 2);
    if (s != h.s) {
      h.s = s;
      fromHsb(h);
    }
  }
  B.bri.cur = lerpProp(B.bri, calculateMain(a, b, index, CTRL_BRI));
  if (std::fabs(B.bri.cur - 0.5f) > 0.001f) {
    _hsb h = toHsb();
    const float v = shift(h.b, (B.bri.cur - 0.5f) * 2);
    if (v != h.b) {
      h.b = v;
      fromHsb(h);
    }
  }
  if (B.vorsOn) {
    B.bristB.cur = lerpProp(B.bristB, calculateMain(a, b, index, CTRL_BRIST_B));
    // pending: GPU bristles keep their own paint
    if (B.bristB.cur > 0.01f) {
      for (_vors& v : B.vors) {
        for (int k = 0; k < 4; k++) {
          if (B.dirty && !B.preserveDirty) v.paintRgba[k] = v.carriedRgba[k];
          else if (B.gradMode != -1) v.paintRgba[k] = (1 - B.grad.cur) * v.paintRgba[k] + B.grad.cur * B.curColor[k];
          else v.paintRgba[k] = B.curColor[k];
        }
      }
    }
  }
}

void _mazok::calculateTexture(float a, float b, int index) {
  _brush& B = *brush;
  B.texEffect.cur = lerpProp(B.texEffect, calculateMain(a, b, index, CTRL_TEX_EFFECT));
  B.dblEffect.cur = lerpProp(B.dblEffect, calculateMain(a, b, index, CTRL_DBL_EFFECT));
  B.paperEffect.cur = lerpProp(B.paperEffect, calculateMain(a, b, index, CTRL_PAPER_EFFECT));
  if (B.texOffsetMode == 2) {
    // A scale below one value leaves no offset to draw: 0.
    const int range = std::isfinite(B.texScale.max) && B.texScale.max < 1e9f ? int(B.texScale.max) : 0;
    B.texOffsetX = range >= 1 ? strokeRand() % range : 0;
    B.texOffsetY = range >= 1 ? strokeRand() % range : 0;
  }
}

void _mazok::calculateSqueeze(float a, float b, int index) {
  _brush& B = *brush;
  // pending: the partner of a double brush uses the main brush's ranges with syncSqueeze
  B.squeezeX.cur = lerpProp(B.squeezeX, calculateMain(a, b, index, CTRL_SQUEEZE_X));
  B.squeezeY.cur = lerpProp(B.squeezeY, calculateMain(a, b, index, CTRL_SQUEEZE_Y));
}

void _mazok::calculateVorssize(float a, float b, int index) {
  _brush& B = *brush;
  if (!B.vorsOn) return;
  B.vorsSize.cur = std::max(1.0f, lerpProp(B.vorsSize, calculateMain(a, b, index, CTRL_VORS_SIZE)) / 2);
}
