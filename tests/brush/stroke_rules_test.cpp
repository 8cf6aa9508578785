// The fixed numbers of the stabiliser, the dab walk and the per-dab dynamics.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "aids/_stabglob.h"
#include "document/_DOCUMENT.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "platform/_globalFUNC.h"
#include "stroke_rig.h"
#include "support/testsupport.h"

using strokerig::Rig;

namespace {

// The default brush from init, with no overrides; every rule test edits a copy of it.
_brush plainBrush() {
  _brush b;
  b.init();
  return b;
}

// Runs Calculates for one dab on a two-segment stroke of the given samples.
struct DabRig {
  Rig rig;
  // Four samples 10 px apart on the x axis, with drawLimit 3, give the calculators real segments
  // to read. B returns the global brush installed by the rig; the calculators change that copy,
  // not the one passed in.
  explicit DabRig(const _brush& b) : rig(b) {
    for (int k = 0; k < 4; k++) rig.m->points[size_t(k)] = Rig::point(10 * k, 0, 0.5f);
    rig.m->drawLimit = 3;
  }
  _brush& B() { return *brush; }
};

}  // namespace

TEST(StrokeRules, StabiliserWeightAndItsCaps) {
  // weight = (1 - strength)^1.5; strength 0.31 gives 0.69^1.5, about 0.573.
  EXPECT_FLOAT_EQ(stabilizerWeight(0.31f), std::pow(0.69f, 1.5f));
  EXPECT_FLOAT_EQ(stabilizerWeight(0), 1);
  EXPECT_FLOAT_EQ(stabilizerWeight(1), 0);
  EXPECT_FLOAT_EQ(stabilizerWeight(NAN), 1) << "a damaged strength smooths nothing";
  // Per dab, control 8 sets strength.cur = 1 - lerp within 0.005..1 and weight = cur^1.5.
  _brush b = plainBrush();
  b.stabilizer.strength = {1, 0, 0, 1};
  DabRig r(b);
  r.rig.m->calculateStabilizer(0, 10, 0);
  EXPECT_FLOAT_EQ(r.B().stabilizer.strength.cur, 0.005f);
  EXPECT_FLOAT_EQ(r.B().stabilizer.weight, std::pow(0.005f, 1.5f));
  // Strength 0.36 gives cur 0.64 and weight 0.64^1.5 = 0.512.
  r.B().stabilizer.strength = {0.36f, 0, 0, 1};
  r.rig.m->calculateStabilizer(0, 10, 0);
  EXPECT_FLOAT_EQ(r.B().stabilizer.weight, std::pow(0.64f, 1.5f));
}

// Weighted catch-up: with the default exponent 2 a move adds d/2 * w, at most 150, divided by
// Q = 0.007 / K; the sample lands a whole number of pixels along the way.
TEST(StrokeRules, CatchUpBudgetFollowsWeightIntervalAndCap) {
  // pen picks the tablet interval 0.007 or the mouse interval 0.006. Example: the mouse case adds
  // 10 / 2 * 0.5 * 0.006 / 0.007, about 2.14.
  struct Case {
    bool pen;
    float weight;
    double dx;
    double wantBudget;
  };
  const Case cases[] = {
      {true, 0.5f, 10, 10 / 2.0 * 0.5 / (0.007 / 0.007)},
      {false, 0.5f, 10, 10 / 2.0 * 0.5 / (0.007 / 0.006)},
      {true, 0.0001f, 10, 10 / 2.0 * 0.003},           // H never below 0.003
      {true, 0.9f, 1000, 150 / (0.007 / 0.007)},       // O capped at 150
  };
  for (const Case& c : cases) {
    _brush b = plainBrush();
    b.stabilizer.weight = c.weight;
    b.stabilizer.catchUpWhenIdle = false;
    Rig rig(b);
    rig.m->env.pen = c.pen;
    rig.press(Rig::point(0, 0, 0.5f));
    // Weight is set again after press because press recomputes it from strength.max.
    brushf[0].stabilizer.weight = c.weight;
    // Budget and step time are reset so that budgetBefore holds only what mazp_beforeStab adds.
    rig.m->stepBudget = 0;
    rig.m->stepTime = 0.0025;
    rig.m->mazp_beforeStab();
    const float budgetBefore = rig.m->stepBudget;
    rig.m->stabilizerFrom(Rig::point(c.dx, 0, 0.5f), 0);
    const _mazpoints& s = rig.m->strokes[0];
    const double budget = budgetBefore + c.wantBudget;
    // A budget of 1 or more places one sample at the whole part of min(budget, dx) and keeps the
    // fraction in stepBudget. Example: the pen case with nothing added before has budget 2.5, so
    // sample 1 lands at x = 2 and 0.5 stays.
    if (budget >= 1) {
      ASSERT_EQ(s.top, 1) << c.weight;
      EXPECT_DOUBLE_EQ(s.samples[1].posX, std::floor(std::min(budget, c.dx))) << c.weight;
      EXPECT_NEAR(rig.m->stepBudget, std::min(budget, c.dx) - std::floor(std::min(budget, c.dx)), 1e-4) << c.weight;
    } else {
      EXPECT_EQ(s.top, 0) << c.weight;
      EXPECT_NEAR(rig.m->stepBudget, budget, 1e-5) << c.weight;
    }
  }
  // Defaults of a fresh object: 0.006 s for the mouse, 0.007 s for the tablet.
  _stabglob fresh;
  EXPECT_FLOAT_EQ(fresh.mouseInterval, 0.006f);
  EXPECT_FLOAT_EQ(fresh.tabletInterval, 0.007f);
}

TEST(StrokeRules, WithoutSmoothingSamplesFollowWithRawPressure) {
  _brush b = plainBrush();
  b.stabilizer.strength.max = 0;
  Rig rig(b);
  rig.m->env.pen = false;
  rig.press(Rig::point(0, 0, 0.99f));
  // Strength 0 gives weight 1, so the whole 7.5 px move is budget and the sample lands on the
  // whole pixel 7.
  rig.step(Rig::point(7.5, 0, 0.99f), 0.0025);
  ASSERT_EQ(rig.m->strokes[0].top, 1);
  EXPECT_DOUBLE_EQ(rig.m->points[1].posX, 7) << "one whole step of 7 pixels toward the pointer";
  EXPECT_FLOAT_EQ(rig.m->points[1].pressure, 1.0f) << "no pen: raw pressure 1";
  // With the pen on and no smoothing, sample pressure takes env.rawPressure as it is.
  rig.m->env.pen = true;
  rig.m->env.rawPressure = 0.4f;
  rig.step(Rig::point(20, 0, 0.4f), 0.0025);
  EXPECT_FLOAT_EQ(rig.m->points[2].pressure, 0.4f);
}

// The platform's road: the tablet record and the pointer globals, mapped by the view, through
// stabilizer2 into the walk, so a tilt- or speed-driven control sees the pen.
TEST(StrokeRules, PenTiltAndSpeedReachTheDabs) {
  // The platform path reads globals: the document array, current document 1 and the tablet record.
  // They are built here and torn down at the end.
  doc = new _DOCUMENT[DOC_SLOTS];
  cd = 1;
  wacom = new _wacom;
  wacom->penInput = 1;
  wacom->tiltSeen = 1;
  wacom->tiltMagnitude = 45;
  wacom->pressure = 0.8f;
  _brush b = plainBrush();
  b.stabilizer.strength.max = 0;
  {
    Rig rig(b);
    rig.press(Rig::point(100, 100, 0.8f, 45.0f / 180));
    // The old and new pointer globals make one 50-pixel move; the four steps below give the walk
    // time to draw toward x 150.
    mouseoldx = 100, mouseoldy = 100;
    mousex = 150, mousey = 100;  // one 50-pixel move
    for (int k = 0; k < 4; k++) {
      rig.m->stepTime = 0.0025;
      rig.m->mazp_beforeStab();
      rig.m->stabilizer2(mousex, mousey, 0);
      rig.m->mazp_afterStab();
      rig.m->drawLimit = rig.m->publishedTop.load();
      if (rig.m->cursor < rig.m->drawLimit) rig.m->startDraw();
    }
    // Pen-up at the pointer, as the brush tool's release does.
    rig.m->active = 0;
    rig.m->mazp_beforeStab();
    rig.m->lastPoint(mousex, mousey, 0);
    rig.m->mazp_afterStab();
    rig.m->drawLimit = rig.m->publishedTop.load();
    // release then drains whatever the final lastPoint published.
    rig.release();
    ASSERT_FALSE(rig.dabs.empty());
    EXPECT_GT(rig.dabs.back().x, 140) << "the dabs reach the pointer";
    // Every dab carries the 45 set in the tablet record's tiltMagnitude.
    for (const _dab& d : rig.dabs) EXPECT_FLOAT_EQ(d.tilt, 45) << d.x;
    EXPECT_FLOAT_EQ(rig.dabs.back().speed, 1.0f) << "50 px at zoom 1 is full speed";
  }
  delete wacom;
  wacom = nullptr;
  // The globals are reset so later tests start without a document, tablet or pointer move.
  delete[] doc;
  doc = nullptr;
  mousex = mousey = mouseoldx = mouseoldy = 0;
}

// Ten samples at pressure 0.8. The first sample starts at 0, and pressure climbs toward the target
// 0.8^1.45, about 0.724, which sample 1 stays below.
TEST(StrokeRules, SmoothedStrokeFadesInFromZeroPressure) {
  _brush b = plainBrush();
  Rig rig(b);
  rig.press(Rig::point(0, 0, 0.8f));
  for (int k = 1; k < 10; k++) rig.step(Rig::point(10 * k, 0, 0.8f), 0.0025);
  ASSERT_GE(rig.m->strokes[0].top, 2);
  EXPECT_EQ(rig.m->points[0].pressure, 0);
  EXPECT_GT(rig.m->points[2].pressure, rig.m->points[1].pressure);
  EXPECT_LT(rig.m->points[1].pressure, std::pow(0.8f, 1.45f));
}

// Attack: while the stroke is younger than 0.175 s a rising pressure jumps by 2 * boost * target;
// afterwards it follows the smoothing rate.
TEST(StrokeRules, PressureAttackWindow) {
  // With pressureRateFromTiming off the rate is fixed; strokeTime sets how old the stroke looks
  // when the first move arrives.
  auto firstRise = [](float strokeAge) {
    _brush b = plainBrush();
    b.stabilizer.pressureAttack = true;
    b.stabilizer.pressureRateFromTiming = false;
    Rig rig(b);
    rig.press(Rig::point(0, 0, 1));
    rig.m->strokeTime = strokeAge;
    rig.step(Rig::point(40, 0, 1), 0.0025);
    return rig.m->points[1].pressure;
  };
  // w is about 0.573 and boost about 0.287. Age 0 then expects about 0.115, and age 0.2 expects
  // 1.3 * 0.35 * 0.573, about 0.261.
  const float w = std::pow(0.69f, 1.5f);
  const float boost = std::min(1.0f, 0.5f * w);
  EXPECT_NEAR(firstRise(0), std::min(1.0f, 2 * boost * 1 * 1 * 50 * 0.007f * w), 1e-5);  // f = 1 at smoothing 0.5
  EXPECT_NEAR(firstRise(0.2f), std::min(1.0f, 1.3f * 50 * 0.007f * w), 1e-5);
}

// Hold: a move accepted after the pen rested longer than pressureHold (0.3 s) near the start
// takes the target pressure at once (when the target is above 0.6).
TEST(StrokeRules, PressureHoldWindow) {
  // holdTime, set after press, is how long the pen has rested. 0.31 and 0.29 lie on either side of
  // the 0.3 s hold, and pressure 0.6 fails the above-0.6 rule.
  auto afterRest = [](float rest, float pressure) {
    _brush b = plainBrush();
    Rig rig(b);
    rig.press(Rig::point(0, 0, pressure));
    rig.m->holdTime = rest;
    rig.step(Rig::point(40, 0, pressure), 0.0025);
    return rig.m->points[1].pressure;
  };
  // Target 0.9^1.45, about 0.858.
  const float target = std::pow(0.9f, 1.45f);
  EXPECT_FLOAT_EQ(afterRest(0.31f, 0.9f), target);
  EXPECT_LT(afterRest(0.29f, 0.9f), target);
  EXPECT_LT(afterRest(0.31f, 0.6f), std::pow(0.6f, 1.45f)) << "target not above 0.6";
}

// releasePending is on and sample 0's pressure changes to 0.4 after press; every stored sample
// pressure must stay finite through five moves.
TEST(StrokeRules, ReleasePressureWithoutUsableDivisorStaysFinite) {
  _brush b = plainBrush();
  b.stabilizer.releasePending = true;
  Rig rig(b);
  rig.press(Rig::point(0, 0, 0.5f));
  rig.m->strokes[0].samples[0].pressure = 0.4f;
  for (int k = 1; k < 6; k++) rig.step(Rig::point(20 * k, 0, 0.5f), 0.0025);
  for (int64_t i = 0; i <= rig.m->strokes[0].top; i++) EXPECT_TRUE(std::isfinite(rig.m->strokes[0].samples[size_t(i)].pressure));
}

TEST(StrokeRules, RopeKeepsSamplesBackInsideItsLength) {
  _brush b = plainBrush();
  b.ropeOn = true;
  b.ropeSpring = false;
  b.stabilizer.strength.max = 0.5f;  // rope length 0.25 * 200 = 50
  Rig rig(b);
  rig.press(Rig::point(0, 0, 0.5f));
  for (int k = 0; k < 20; k++) rig.step(Rig::point(49, 0, 0.5f), 0.0025);
  EXPECT_EQ(rig.m->strokes[0].top, 0) << "inside the rope: no sample";
  EXPECT_FLOAT_EQ(brushf[0].ropeLength, 50);
  // 400 steps toward x 150 let the stroke advance, yet the last sample stays at 150 - 50 = 100 or
  // behind it.
  for (int k = 0; k < 400; k++) rig.step(Rig::point(150, 0, 0.5f), 0.0025);
  EXPECT_GT(rig.m->strokes[0].top, 0);
  EXPECT_LE(rig.m->points[size_t(rig.m->strokes[0].top)].posX, 100.0 + 1e-9) << "at least the rope length behind";
}

// One move to x 100, then 2000 steps at the same place. With catch-up the last sample passes 98;
// without it, it stays below 40.
TEST(StrokeRules, IdleCatchUpLetsTheStrokeReachAHeldPen) {
  for (bool catchUp : {true, false}) {
    _brush b = plainBrush();
    b.stabilizer.catchUpWhenIdle = catchUp;
    Rig rig(b);
    rig.press(Rig::point(0, 0, 0.5f));
    rig.step(Rig::point(100, 0, 0.5f), 0.0025);
    for (int k = 0; k < 2000; k++) rig.step(Rig::point(100, 0, 0.5f), 0.0025);
    const double end = rig.m->points[size_t(rig.m->strokes[0].top)].posX;
    if (catchUp) EXPECT_GT(end, 98) << "creeps to the pointer";
    else EXPECT_LT(end, 40) << "stops short";
  }
}

// Segments 300 px long at spacing 1 need about 300 dabs each. One startDraw emits 51, leaves the
// cursor on segment 0 and records its progress in resumeStep.
TEST(StrokeRules, AtMostFiftyOneSpacingStepsPerCall) {
  _brush b = plainBrush();
  b.spacing = {1, 1, 1, 5000};
  b.spacingAbsolute = true;
  Rig rig(b);
  for (int k = 0; k < 4; k++) rig.m->points[size_t(k)] = Rig::point(300 * k, 0, 0.5f);
  rig.m->drawLimit = 3;
  rig.m->startDraw();
  EXPECT_EQ(rig.dabs.size(), 51u);
  EXPECT_EQ(rig.m->cursor, 0) << "the segment resumes in the next call";
  EXPECT_TRUE(rig.m->resumeStep > 0);
  rig.m->startDraw();
  EXPECT_EQ(rig.dabs.size(), 102u);
  // Segment 0 needs about 300 dabs at 51 per call, so a few more calls finish it and move the
  // cursor to 1.
  for (int k = 0; k < 10 && rig.m->cursor == 0; k++) rig.m->startDraw();
  EXPECT_EQ(rig.m->cursor, 1);
  // Resumed dabs continue the spacing exactly.
  for (size_t i = 1; i < rig.dabs.size(); i++) EXPECT_NEAR(rig.dabs[i].x - rig.dabs[i - 1].x, 1.0, 1e-3) << i;
}

// Sample 2 turns away from the line through samples 0 and 1 by turnDeg. prevHandle after one
// startDraw is compared with d02 / 6. Example at 150 degrees: sample 2 is (65.36, 20), d02 is
// about 68.35, and the handle is about 11.39.
TEST(StrokeRules, SharpTurnFromHundredDegrees) {
  auto handleAfter = [](double turnDeg) {
    _brush b = plainBrush();
    b.spacing = {5, 5, 5, 5000};
    b.spacingAbsolute = true;
    Rig rig(b);
    const double t = turnDeg * M_PI / 180;
    rig.m->points[0] = Rig::point(0, 0, 0.5f);
    rig.m->points[1] = Rig::point(100, 0, 0.5f);
    rig.m->points[2] = Rig::point(100 + 40 * std::cos(t), 40 * std::sin(t), 0.5f);
    rig.m->drawLimit = 2;
    rig.m->startDraw();
    // Measured from the original samples (the walk moves sample 1 onto its last dab).
    const double d02 = std::hypot(100 + 40 * std::cos(t), 40 * std::sin(t));
    return std::make_pair(double(rig.m->prevHandle), d02 / 6);
  };
  // 100.5 and 150 lie above the 100-degree threshold, and 99.5 lies below it.
  const auto sharp = handleAfter(100.5), sharper = handleAfter(150);
  EXPECT_NEAR(sharp.first, sharp.second, 1e-3) << "100 degrees or more: d02 / 6";
  EXPECT_NEAR(sharper.first, sharper.second, 1e-3);
  const auto soft = handleAfter(99.5);
  EXPECT_GT(std::fabs(soft.first - soft.second), 1) << "below 100 degrees: proj / 3";
}

// Coordinates more than 5000 px outside the 800 by 600 document are pulled back to that band: x
// -90000 becomes -5000, and y 20000 becomes 5600. A NaN coordinate must come out finite.
TEST(StrokeRules, SamplesAreClampedFiveThousandOutside) {
  _brush b = plainBrush();
  Rig rig(b);
  rig.m->points[0] = Rig::point(-90000, 20000, 0.5f);
  rig.m->points[1] = Rig::point(NAN, 3, 0.5f);
  rig.m->points[2] = Rig::point(900000, -1e12, 0.5f);
  rig.m->drawLimit = 2;
  rig.m->startDraw();
  EXPECT_EQ(rig.m->points[0].posX, -5000);
  EXPECT_EQ(rig.m->points[0].posY, 600 + 5000);
  EXPECT_EQ(rig.m->points[2].posX, 800 + 5000);
  EXPECT_EQ(rig.m->points[2].posY, -5000);
  EXPECT_TRUE(std::isfinite(rig.m->points[1].posX));
  for (const _dab& d : rig.dabs) EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
}

// Relative spacing depends on size: 100 at size 50 gives 10, and at size 2 gives 1. Results never
// go below 1 px. Absolute spacing keeps 3 even at size 500, and 0.2 rises to 1.
TEST(StrokeRules, SpacingFollowsSizeAndNeverFallsBelowOnePixel) {
  struct {
    float spacing, size;
    bool absolute;
    float want;
  } cases[] = {{100, 50, false, 10}, {100, 2, false, 1}, {0, 50, false, 1}, {3, 500, true, 3}, {0.2f, 50, true, 1}};
  for (const auto& c : cases) {
    _brush b = plainBrush();
    b.spacing = {c.spacing, 1, c.spacing, 5000};
    b.size = {c.size, c.size, c.size, 1000};
    b.spacingAbsolute = c.absolute;
    DabRig r(b);
    r.rig.m->Calculates(0, 10, 0);
    EXPECT_FLOAT_EQ(r.B().spacing.cur, c.want) << c.spacing << " " << c.size;
  }
}

// Pressure is held within 0.001..0.999 before the curve: 1 and 1.5 give 0.999, 0 gives 0.001, and
// 0.5 passes the default curve unchanged.
TEST(StrokeRules, PressureIsClampedBeforeTheCurves) {
  _brush b = plainBrush();
  b.controls[0].usePressure = true;
  DabRig r(b);
  struct {
    float pressure, want;
  } cases[] = {{1.0f, 0.999f}, {1.5f, 0.999f}, {0.0f, 0.001f}, {0.5f, 0.5f}};
  for (const auto& c : cases) {
    for (int k = 0; k < 4; k++) r.rig.m->points[size_t(k)].pressure = c.pressure;
    EXPECT_NEAR(r.rig.m->calculateMain(0, 10, 1, 0), c.want, 1e-4) << c.pressure;
  }
  // A control marked off yields 1 even with sources on.
  r.B().controls[0].off = true;
  EXPECT_EQ(r.rig.m->calculateMain(0, 10, 1, 0), 1);
}

TEST(StrokeRules, SmallDabsLowerTheOpacityInstead) {
  struct {
    float size;
    bool hardness, bristles;
    float opacityIn, wantOpacity, wantSize;
  } cases[] = {
      {0.5f, false, false, 1, 127.5f, 1},  // half the minimum size: half the opacity, round tip takes 1
      {1, true, false, 1, 127.5f, 2},      // hardness curve: minimum 2
      {0.005f, false, false, 1, 0, 1},     // 1.3 of 255 is below 2: nothing
      {0.01f, false, false, 1, 2.55f, 1},  // 2.55 stays
      {0.05f, false, true, 1, 0, 0.05f},   // bristles: 12.75 is below 20, nothing
      {0.05f, false, false, 1, 12.75f, 1},
      {30, false, false, 1, 255, 30},
  };
  // Below the tip's minimum size the dab is drawn at that minimum, with opacity scaled by size /
  // minimum; 0.5 of a 1-pixel minimum gives 255 * 0.5 = 127.5.
  for (const auto& c : cases) {
    _brush b = plainBrush();
    b.size = {c.size, c.size, c.size, 1000};
    b.hardnessCurveOn = c.hardness;
    b.opacity = {c.opacityIn, 1, c.opacityIn, 1};
    DabRig r(b);
    r.B().vorsOn = c.bristles;
    if (c.bristles) r.B().brMode = 0;
    r.rig.m->calculateOpacity(0, 10, 0);
    r.rig.m->calculateSize(0, 10, 0);
    EXPECT_NEAR(r.B().opacity.cur, c.wantOpacity, 1e-3) << c.size;
    EXPECT_NEAR(r.B().size.cur, c.wantSize, 1e-5) << c.size;
  }
}

// Hue is centred on 0.5; per the expected colours, an offset of 1/6 either way turns pure red by
// 120 degrees.
TEST(StrokeRules, HueShiftOfTheBrushColour) {
  struct {
    float hue;
    float r, g, b;
  } cases[] = {
      {0.5f, 255, 0, 0},          // 0.5 leaves the colour untouched
      {0.5f + 1 / 6.0f, 0, 255, 0},  // +120 degrees: red becomes green
      {0.5f - 1 / 6.0f, 0, 0, 255},  // -120 degrees wraps to 240: blue
  };
  for (const auto& c : cases) {
    _brush b = plainBrush();
    b.curColor[0] = 255, b.curColor[1] = 0, b.curColor[2] = 0;
    b.hue = {c.hue, 0, c.hue, 1};
    DabRig r(b);
    r.rig.m->calculateColor(0, 10, 0);
    EXPECT_NEAR(r.B().curColor[0], c.r, 1) << c.hue;
    EXPECT_NEAR(r.B().curColor[1], c.g, 1) << c.hue;
    EXPECT_NEAR(r.B().curColor[2], c.b, 1) << c.hue;
  }
}

TEST(StrokeRules, JitterRules) {
  // jitter.max <= 1: no scatter, dab count and offset untouched.
  {
    _brush b = plainBrush();
    b.jitter = {1, 5, 0, 1000};
    b.dabOffsetX = 7;
    b.dabCount = {5, 3, 1, 50};
    DabRig r(b);
    r.rig.m->calculateJitter(0, 10, 0);
    EXPECT_EQ(r.B().jitter.cur, 1);
    EXPECT_EQ(r.B().dabOffsetX, 7);
    EXPECT_EQ(r.B().dabCount.cur, 3);
  }
  // m6 * max below 1.1: 1.01, and the dab count is still updated.
  {
    _brush b = plainBrush();
    b.jitter = {1.05f, 1, 0, 1000};
    b.dabCount = {5, 3, 1, 50};
    DabRig r(b);
    r.rig.m->calculateJitter(0, 10, 0);
    // 1.05 is above 1, so the jitter branch runs, but below 1.1 cur becomes 1.01; dabCount.cur
    // still takes the max of 5.
    EXPECT_FLOAT_EQ(r.B().jitter.cur, 1.01f);
    EXPECT_FLOAT_EQ(r.B().dabCount.cur, 5);
  }
  // Scatter scales with the previous dab's size / 50 and stays within half its span.
  {
    _brush b = plainBrush();
    b.jitter = {40, 1, 0, 1000};
    b.size = {100, 100, 100, 1000};
    DabRig r(b);
    strokeSrand(4);
    float farthest = 0;
    for (int k = 0; k < 300; k++) {
      r.rig.m->calculateJitter(0, 10, 0);
      // cur = 40 * 100 / 50 = 80.
      EXPECT_FLOAT_EQ(r.B().jitter.cur, 80);
      const float d = std::hypot(r.B().dabOffsetX, r.B().dabOffsetY);
      EXPECT_LE(d, 40.0f + 1e-3f);
      // The divisor 40 is half of cur 80, so jitterDistance is the offset as a share of its
      // largest value, 0 to 1.
      EXPECT_NEAR(r.rig.m->jitterDistance, d / (40 * 2 * 0.5f), 1e-5);
      farthest = std::max(farthest, d);
    }
    // Over 300 draws some offset should pass 30 of the allowed 40, showing the spread reaches near
    // its edge.
    EXPECT_GT(farthest, 30);
  }
  // Dab count: at least 1, at most max(1, max).
  {
    _brush b = plainBrush();
    b.jitter = {40, 1, 0, 1000};
    b.dabCount = {0.01f, 1, 0, 50};
    DabRig r(b);
    r.rig.m->calculateJitter(0, 10, 0);
    EXPECT_EQ(r.B().dabCount.cur, 1);
  }
}

TEST(StrokeRules, FadeRepeatsAndFadeMaxOnlyRaises) {
  _brush b = plainBrush();
  _control& c = b.controls[1];
  c.useFade = true;
  c.fadeBySize = false;
  c.fadeLength = {10, 0, 0, 5000};
  DabRig r(b);
  // Samples 10 apart: sample 1 is 10 along (x = 0.999 after the clamp), 2.5 into segment 1 is 12.5.
  // The default fade curve gives D = x.
  EXPECT_NEAR(r.rig.m->calculateMain(5, 10, 0, 1), 0.5f, 1e-4);
  EXPECT_NEAR(r.rig.m->calculateMain(2.5f, 10, 1, 1), 0.999f, 1e-4) << "past the fade length: 0.999";
  // fadeRepeat wraps 12.5 into the 10-pixel length, leaving 2.5, hence 0.25.
  r.B().controls[1].fadeRepeat = true;
  EXPECT_NEAR(r.rig.m->calculateMain(2.5f, 10, 1, 1), 0.25f, 1e-4) << "repeats every 10 pixels";
  r.B().controls[1].usePressure = true;
  EXPECT_NEAR(r.rig.m->calculateMain(2.5f, 10, 1, 1), 0.5f * 0.25f, 1e-3) << "the fade multiplies";
  r.B().controls[1].fadeMax = true;
  EXPECT_NEAR(r.rig.m->calculateMain(2.5f, 10, 1, 1), 0.5f, 1e-3) << "with fadeMax it only raises";
}

// All four samples sit on one point, so the stroke length is 0. aftcor 2 is set for this call only
// and reset so later tests see 0.
TEST(StrokeRules, StrokeLengthSourceWithoutLengthStaysFinite) {
  _brush b = plainBrush();
  b.controls[0].useStrokeLength = true;
  DabRig r(b);
  for (int k = 0; k < 4; k++) r.rig.m->points[size_t(k)] = Rig::point(5, 5, 0.5f);
  aftcor = 2;
  r.rig.m->strokeRange(-1);
  EXPECT_EQ(r.rig.m->strokeLength, 0);
  const float v = r.rig.m->calculateMain(3, 10, 1, 0);
  aftcor = 0;
  EXPECT_TRUE(std::isfinite(v));
}

// Five samples 10 px apart span 40, and strokeRange(2) spans 20. With piece 1 starting at sample
// 2, the 10 px from sample 1 to sample 2 drop out: 40 - 10 = 30.
TEST(StrokeRules, StrokeRangeSkipsSplitPoints) {
  _brush b = plainBrush();
  Rig rig(b);
  for (int k = 0; k < 5; k++) rig.m->points[size_t(k)] = Rig::point(10 * k, 0, 0.5f);
  rig.m->drawLimit = 5;
  EXPECT_FLOAT_EQ(rig.m->strokeRange(-1), 40);
  EXPECT_FLOAT_EQ(rig.m->strokeLength, 40);
  EXPECT_FLOAT_EQ(rig.m->strokeRange(2), 20);
  rig.m->splitActive = 1;
  rig.m->splitCount = 3;
  rig.m->splitPoints[0] = 0;
  rig.m->splitPoints[1] = 2;
  EXPECT_FLOAT_EQ(rig.m->strokeRange(-1), 30) << "the jump into piece 1 is not stroke length";
}

// With cursor 1 the curve runs from sample 1 (0.9) at s 0 to sample 2 (0.2) at s 10. Samples 0 and
// 3 shape it, but it must never exceed 0.9 or fall below 0.
TEST(StrokeRules, PressureBezierStaysBetweenItsEnds) {
  _brush b = plainBrush();
  Rig rig(b);
  const float pr[4] = {0.1f, 0.9f, 0.2f, 0.95f};
  for (int k = 0; k < 4; k++) rig.m->points[size_t(k)] = Rig::point(10 * k, 0, pr[k]);
  rig.m->cursor = 1;
  EXPECT_NEAR(rig.m->calcPressureBezier(0, 10), 0.9f, 1e-5);
  EXPECT_NEAR(rig.m->calcPressureBezier(10, 10), 0.2f, 1e-5);
  for (int s = 0; s <= 10; s++) {
    const float p = rig.m->calcPressureBezier(float(s), 10);
    EXPECT_LE(p, 0.9f + 1e-6f);
    EXPECT_GE(p, 0.0f);
  }
  // A zero segment length must still give a finite pressure.
  EXPECT_TRUE(std::isfinite(rig.m->calcPressureBezier(3, 0)));
}

// Pointer interval: steady moves (both of the last two above 3 pixels and within 1 pixel of
// each other) are averaged; after 200 of them the interval is stored in "Data/stg.dat".
TEST(StrokeRules, PointerIntervalMeasurement) {
  // create_directories makes sure the Data folder exists, so the store after 200 accepted moves
  // can be written.
  tstest::TempProfile profile;
  std::filesystem::create_directories(std::filesystem::path(wstringToString(appPath(L"Data/stg.dat"))).parent_path());
  _stabglob g;
  g.measure(false, false, 0, 0, 0.002f);  // first call reads the (missing) file
  EXPECT_FLOAT_EQ(g.mouseInterval, 0.006f);
  // A pointer standing still only accumulates time.
  g.measure(false, false, 0, 0, 0.002f);
  EXPECT_TRUE(g.mouseSamples.empty());
  EXPECT_FLOAT_EQ(g.sinceLastMove, 0.004f);
  float x = 0;
  // Three 5-px moves leave fewer than four samples, so nothing is accepted yet; the fourth move is
  // the first accepted one.
  for (int k = 0; k < 3; k++) g.measure(false, false, x += 5, 0, 0.004f);
  EXPECT_FLOAT_EQ(g.mouseCount, 0) << "fewer than four samples";
  g.measure(false, false, x += 5, 0, 0.004f);
  EXPECT_FLOAT_EQ(g.mouseCount, 1);
  g.measure(false, false, x += 3, 0, 0.004f);  // 3 pixels: recorded, not accepted
  EXPECT_FLOAT_EQ(g.mouseCount, 1);
  g.measure(false, false, x += 5, 0, 0.004f);  // differs by 2 from the one before
  EXPECT_FLOAT_EQ(g.mouseCount, 1);
  // A pen held down does not count.
  g.measure(true, true, x += 5, 0, 0.004f);
  EXPECT_TRUE(g.tabletSamples.empty());
  // Steady 5-px moves at 0.005 s continue until measurement ends after 200 accepted moves; the
  // average should then be near 0.005.
  for (int k = 0; k < 250 && g.measureMouse; k++) g.measure(false, false, x += 5, 0, 0.005f);
  EXPECT_FALSE(g.measureMouse);
  EXPECT_NEAR(g.mouseInterval, 0.005f, 2e-4);
  _stabglob h;
  // A fresh object loading the file sees the stored mouse interval and the default tablet one.
  h.load();
  EXPECT_FLOAT_EQ(h.mouseInterval, g.mouseInterval);
  EXPECT_FLOAT_EQ(h.tabletInterval, 0.007f);
  // Damaged stored intervals are kept inside bounds.
  const unsigned char bad[12] = {210, 0, 0, 0, 0, 0, 0xc0, 0x7f, 0, 0, 0xa0, 0x40};  // NaN, 5 s
  ASSERT_TRUE(writeWholeFile(appPath(L"Data/stg.dat"), bad, sizeof bad));
  _stabglob k;
  k.load();
  EXPECT_FLOAT_EQ(k.tabletInterval, 0.007f);
  // Out-of-range stored values: the tablet interval returns to the 0.007 default, and the mouse
  // interval is capped at kMaxInterval.
  EXPECT_FLOAT_EQ(k.mouseInterval, _stabglob::kMaxInterval);
}

// releaseDelay.max 1 means 0.2 s. At 0.03 s per call, six calls return false (0.18 s) and the
// seventh passes 0.2 s and releases.
TEST(StrokeRules, DelayedPenUpCountsFifthsOfASecond) {
  // The counter is static so the lambda needs no capture and can serve as the handler.
  static int released = 0;
  _stabglob g;
  g.penUpHandler = [](float, float) { released++; };
  _brush b = plainBrush();
  b.stabilizer.releaseDelay.max = 1;  // 0.2 s
  b.stabilizer.releasePending = true;
  released = 0;
  int steps = 0;
  while (!g.releaseStep(b, 0.03f, false, 0, 0) && steps < 100) steps++;
  EXPECT_EQ(steps, 6) << "released in the step that passes 0.2 s";
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(b.stabilizer.releasePending);
  // While the tablet thread holds the stroke nothing advances.
  b.stabilizer.releasePending = true;
  b.stabilizer.releaseElapsed = 0;
  // With the tablet flag set, even a whole second leaves releaseElapsed at 0.
  EXPECT_FALSE(g.releaseStep(b, 1, true, 0, 0));
  EXPECT_EQ(b.stabilizer.releaseElapsed, 0);
  b.stabilizer.releaseDelay.max = NAN;
  EXPECT_TRUE(g.releaseStep(b, 0.01f, false, 0, 0)) << "a damaged delay does not hold the stroke";
}

// walkLength must agree with lengthTo for every index. The indexes rise, fall back to 10 and 0,
// then rise again, so repeated and backward lookups are checked too.
TEST(StrokeRules, CachedWalkLengthMatchesTheSum) {
  _brush b = plainBrush();
  Rig rig(b);
  for (int k = 0; k < 50; k++) rig.m->points[size_t(k)] = Rig::point(k * 3.0, (k % 7) * 2.0, 0.5f);
  for (int k : {0, 1, 5, 6, 20, 49, 10, 0, 30})
    EXPECT_NEAR(rig.m->walkLength(k), rig.m->lengthTo(k), 1e-3) << k;
}
