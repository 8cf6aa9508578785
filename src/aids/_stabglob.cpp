// Global stabiliser settings and the pointer input-rate measurement (declared in _stabglob.h).
#include "aids/_stabglob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/_fps.h"
#include "platform/_thread.h"
#include "platform/_globalFUNC.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"

namespace {
constexpr wchar_t kStgFile[] = L"Data/stg.dat";

// A non-finite value keeps the fallback, any other is clamped into the bounds: 0.5 becomes 0.1,
// NaN leaves the old interval.
float validInterval(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, _stabglob::kMinInterval, _stabglob::kMaxInterval);
}
}  // namespace

// The file is 12 bytes: a 4-byte version that is not checked here, then the tablet and mouse
// intervals as floats in host byte order.
void _stabglob::load() {
  FILE* f = _wfopen(appPath(kStgFile), L"rb");
  if (!f) return;
  unsigned char b[12];
  const bool whole = std::fread(b, 1, sizeof b, f) == sizeof b;
  std::fclose(f);
  if (!whole) return;
  float t = 0, m = 0;
  std::memcpy(&t, b + 4, 4);
  std::memcpy(&m, b + 8, 4);
  tabletInterval = validInterval(t, tabletInterval);
  mouseInterval = validInterval(m, mouseInterval);
}

bool _stabglob::save() {
  unsigned char b[12];
  const int32_t v = kStgVersion;
  std::memcpy(b, &v, 4);
  std::memcpy(b + 4, &tabletInterval, 4);
  std::memcpy(b + 8, &mouseInterval, 4);
  // A file that cannot be written is skipped: the measurement runs again at the next start.
  return writeWholeFile(appPath(kStgFile), b, sizeof b);
}

// The main-loop step FPSherz is passed as the seconds elapsed; without a tablet object nothing is
// measured.
void _stabglob::calcMouseRate() {
  if (!wacom) return;
  const bool pen = wacom->penInput != 0;
  measure(pen, pen && wacom->buttonDown.load() != 0, mousex, mousey, float(FPSherz));
}

// The first call reads the stored intervals once; each device stops measuring after its interval
// has been stored.
void _stabglob::measure(bool pen, bool penDown, float x, float y, float dt) {
  if (!loaded) {
    loaded = true;
    load();
  }
  if (!(pen ? measureTablet : measureMouse)) return;
  // Time keeps adding up while the pointer is still, so a sample's seconds cover the whole span
  // since the previous real move.
  if (std::isfinite(dt) && dt > 0) sinceLastMove += dt;
  // A still pointer or a pen on the tablet adds no sample and keeps both the time sum and the last
  // position.
  if ((x == lastX && y == lastY) || penDown) return;
  std::vector<sample>& v = pen ? tabletSamples : mouseSamples;
  const float d = std::hypot(x - lastX, y - lastY);
  v.push_back({d, sinceLastMove});
  // Only the last two moves decide; the rest need not pile up while the pointer moves unsteadily.
  if (v.size() > 256) v.erase(v.begin(), v.end() - 4);
  // A move is steady when the last two samples both exceed 3 pixels and differ by under 1: 5.2 and
  // 5.8 count, 5 and 6.5 do not; only then is the latest interval added to the average.
  if (v.size() >= 4) {
    const sample &a = v[v.size() - 2], &b = v[v.size() - 1];
    if (a.distance > 3 && b.distance > 3 && std::fabs(a.distance - b.distance) < 1) {
      float& sum = pen ? tabletSum : mouseSum;
      float& count = pen ? tabletCount : mouseCount;
      float& average = pen ? tabletAverage : mouseAverage;
      sum += b.seconds;
      count += 1;
      average = sum / count;
      // After 201 steady moves the average becomes the device's interval, measuring for that
      // device ends and both intervals are written.
      if (count > 200) {
        (pen ? tabletInterval : mouseInterval) = validInterval(average, pen ? tabletInterval : mouseInterval);
        (pen ? measureTablet : measureMouse) = false;
        save();
      }
    }
  }
  sinceLastMove = 0;
  lastX = x;
  lastY = y;
}

// Parameter fields copy only their max, so the target keeps its own other values.
void _stabglob::stabilToStabil(_stabilizer& to, const _stabilizer& from) {
  to.boostAfterSecond = from.boostAfterSecond;
  to.zoomCompensated = from.zoomCompensated;
  to.scalePressureStep = from.scalePressureStep;
  to.stabFlagB = from.stabFlagB;
  to.stabFlagC = from.stabFlagC;
  to.pressureRateFromTiming = from.pressureRateFromTiming;
  to.catchUpWhenIdle = from.catchUpWhenIdle;
  to.pressureAttack = from.pressureAttack;
  to.pressureExponent.max = from.pressureExponent.max;
  to.stabFlagD = from.stabFlagD;
  to.stabFlagA = from.stabFlagA;
  to.releaseDelay.max = from.releaseDelay.max;
  to.smoothExponent.max = from.smoothExponent.max;
  to.pressureSmoothing.max = from.pressureSmoothing.max;
  to.pressureHold.max = from.pressureHold.max;
}

// Only brushes set to follow the global stabiliser are changed.
void _stabglob::confirmGlobStabilizerToAllBrushes() {
  for (size_t i = 0; i < brushf.size(); i++)
    if (brushf[i].useGlobalStabilizer) stabilToStabil(brushf[i].stabilizer, stabilizer);
}

// While the tablet thread runs, nothing counts. The delay in fifths of a second is reached when
// elapsed time exceeds it: a delay of 2 releases after 0.4 s. Without a handler the release is
// still marked done and true returned.
bool _stabglob::releaseStep(_brush& b, float dt, bool tabletThreadRunning, float x, float y) {
  _stabilizer& s = b.stabilizer;
  if (!s.releasePending || tabletThreadRunning) return false;
  if (std::isfinite(dt) && dt > 0) s.releaseElapsed += dt;
  // The setting counts fifths of a second.
  // A damaged delay setting must not hold the stroke forever.
  const float d = std::isfinite(s.releaseDelay.max) ? s.releaseDelay.max : 0;
  if (!(s.releaseElapsed > d / 5)) return false;
  s.releasePending = false;
  if (penUpHandler) penUpHandler(x, y);
  return true;
}

// The hand-over state 1 counts as the tablet thread running.
void _brush::calcReleaseDelay() {
  stabglob.releaseStep(*this, float(FPSherz), mthr.wthread.handOver.load() == 1, mousex, mousey);
}
