/*
 * Spreads the global stabiliser to brushes. confirmGlobStabilizerToAllBrushes walks every brush in
 * brushf and, for each one whose useGlobalStabilizer is set, copies the preset fields of this
 * object's stabilizer into it through stabilToStabil.
 */
#include "brush/_stabglob.h"

void _stabglob::calcMouseRate() {
  // pending: measures the interval of pointer events for mouse and tablet
}

// For parameters only `max` is copied, so each brush keeps its own min, cur and limit.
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

void _stabglob::confirmGlobStabilizerToAllBrushes() {
  for (size_t i = 0; i < brushf.size(); i++)
    if (brushf[i].useGlobalStabilizer) stabilToStabil(brushf[i].stabilizer, stabilizer);
}
