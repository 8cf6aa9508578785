/*
 * Tests the brush model on its own: factory and preset defaults, how copyBrush copies settings,
 * the round fall-off in its image, table and 16-bit GPU forms, bristle generation, size and
 * opacity edits, control counting, and per-stroke random and texture values. Most tests build a
 * brush with freshBrush and check fields directly. Tests that set the globals brush, brushf, cm or
 * aftcor hold a BrushGlobals, which resets all four when the test ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "brush/_brush.h"
#include "files/_options.h"

namespace {

// Checks all four fields of a _property in the order max, cur, min, limit; the label names the
// property in any failure message.
void expectProp(const _property& p, float max, float cur, float min, float limit, const char* what) {
  EXPECT_FLOAT_EQ(p.max, max) << what;
  EXPECT_FLOAT_EQ(p.cur, cur) << what;
  EXPECT_FLOAT_EQ(p.min, min) << what;
  EXPECT_FLOAT_EQ(p.limit, limit) << what;
}

// Returns an init()ed brush by value, so every test that uses it also relies on _brush copying or
// moving correctly.
_brush freshBrush() {
  _brush b;
  b.init();
  return b;
}

// Restores the globals a test points at its own brushes.
struct BrushGlobals {
  BrushGlobals() { brush = nullptr; }
  // brush is cleared before brushf, so the global pointer never refers into the emptied list; cm
  // and aftcor go back to 0 because some tests set them directly.
  ~BrushGlobals() {
    brush = nullptr;
    brushf.clear();
    cm = 0;
    aftcor = 0;
  }
};

}  // namespace

TEST(BrushModel, FactoryValues) {
  _brush b = freshBrush();
  expectProp(b.size, 25, 25, 0, 1000, "size");
  // cur holds 255 while max and limit are on a 0..1 scale; the dab tests also set opacity.cur on a
  // 0..255 scale.
  expectProp(b.opacity, 0.5f, 255, 0, 1, "opacity");
  expectProp(b.spacing, 1, 1, 0, 5000, "spacing");
  expectProp(b.jitter, 0.1f, 0, 0, 1000, "jitter");
  expectProp(b.dabCount, 0.01f, 0, 0, 50, "dabCount");
  expectProp(b.hale, 200 / 255.f, 10 / 255.f, 0, 1, "hale");
  expectProp(b.transparency, 1, 0.5f, 0, 1, "transparency");
  expectProp(b.colorAmount, 1, 0.98f, 0, 1, "colorAmount");
  expectProp(b.texScale, 100, 100, 0, 4096, "texScale");
  expectProp(b.feature, 0.5f, 0, 0, 1, "feature");
  expectProp(b.hue, 0.5f, 0, 0, 1, "hue");
  expectProp(b.bristB, 0.00001f, 0, 0, 1, "bristB");
  expectProp(b.angle, 360, 0, 0, 360, "angle");
  const float colour[4] = {255, 90, 5, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(b.baseColor[i], colour[i]);
    EXPECT_EQ(b.curColor[i], colour[i]);
  }
  const _stabilizer& s = b.stabilizer;
  expectProp(s.strength, 0.31f, 0, 0, 1, "strength");
  EXPECT_FLOAT_EQ(s.weight, 0.1f);
  EXPECT_FLOAT_EQ(s.weightThreshold, 0.98f);
  expectProp(s.smoothExponent, 2, 1, 0, 3, "smoothExponent");
  expectProp(s.pressureHold, 0.3f, 1, 0, 1.1f, "pressureHold");
  expectProp(s.pressureExponent, 0.3f, 1, 0, 1, "pressureExponent");
  EXPECT_TRUE(s.stabFlagA && s.zoomCompensated && s.catchUpWhenIdle && s.pressureRateFromTiming);
  EXPECT_TRUE(b.useGlobalStabilizer);
  EXPECT_EQ(b.brMode, 1);
  EXPECT_EQ(b.packMode, -1);
  EXPECT_EQ(b.gradMode, -1);
  EXPECT_EQ(b.textureMode, 3);
  EXPECT_EQ(b.ownTextures.names.size(), 1u);
  EXPECT_EQ(b.ownForms.names.size(), 3u);
  EXPECT_EQ(b.displayName, L"Brush");
  EXPECT_EQ(b.fileVersion, 230);
  EXPECT_EQ(b.vorsCount, -1);
  EXPECT_EQ(b.category, 0);
  EXPECT_EQ(b.folderIndex, -1);
  EXPECT_EQ(b.shortcut[3], 200);
  for (int i = 0; i < brushControlCount; i++) {
    // A brush numbers its controls by their index, unlike a bare preset (see the preset test
    // below).
    EXPECT_EQ(b.controls[i].slotNumber, i);
    expectProp(b.controls[i].randomBounds, 100, 0, 0, 100, "randomBounds");
    expectProp(b.controls[i].fadeLength, 100, 0, 0, 5000, "fadeLength");
    EXPECT_TRUE(b.controls[i].fadeBySize && b.controls[i].useRandomRange && b.controls[i].lengthByPeakPressure);
  }
}

TEST(BrushModel, SizeLimitFollowsTheOptions) {
  // init and the _brushsettings constructor read the option when they run, so it is set first and
  // restored before any check; later tests therefore see the original value even if a check fails.
  const float keep = opt.maxBrushSize.max;
  opt.maxBrushSize.max = 2500;
  _brush b = freshBrush();
  _brushsettings preset;
  opt.maxBrushSize.max = keep;
  EXPECT_EQ(b.size.limit, 2500);
  EXPECT_EQ(preset.size.limit, 2500);
}

TEST(BrushModel, BarePresetDiffersFromANewBrush) {
  _brushsettings p;
  EXPECT_EQ(p.name, L"Preset");
  // A preset's colour shifts sit at 1 (a full hue turn, saturation and brightness pushed up);
  // a new brush's at the neutral 0.5.
  for (const _property* q : {&p.hue, &p.sat, &p.bri, &p.opacity, &p.feature}) expectProp(*q, 1, 1, 0, 1, "bare");
  // Preset controls are unnumbered: slot 7 reports 0, while a brush's slot 7 reports 7.
  EXPECT_EQ(p.controls[7].slotNumber, 0);
  expectProp(p.size, 25, 25, 0, 1000, "size");
  EXPECT_FLOAT_EQ(p.stabilizer.strength.max, 0.31f);
}

TEST(BrushModel, CopyBrushKeepsTheTargetsNameAndOwnsItsCurves) {
  _brush from = freshBrush();
  from.name = L"Source";
  from.size.max = 80;
  from.texOffsetX = 17;
  from.texOffsetY = 9;
  from.controls[3].usePressure = true;
  from.controls[3].pressureCurve.reset(1);
  from.hardnessCurve.reset(2);
  from.stabilizer.strength.max = 0.7f;
  from.gradient.stops[0].r = 0.25f;
  from.ownForms.names = {L"a.png", L"b.png"};

  _brush to = freshBrush();
  to.name = L"Target";
  to.texOffsetY = 4;
  // The name stays the target's and texOffsetX is reset to 0 even though the source has 17, while
  // texOffsetY keeps the target's own 4 rather than the source's 9.
  _brush::copyBrush(&from, &to);
  EXPECT_EQ(to.name, L"Target");
  EXPECT_EQ(to.texOffsetX, 0);
  EXPECT_EQ(to.texOffsetY, 4);
  EXPECT_EQ(to.size.max, 80);
  EXPECT_TRUE(to.controls[3].usePressure);
  EXPECT_EQ(to.controls[3].pressureCurve.points[0].y, 0.5);
  EXPECT_EQ(to.hardnessCurve.points[1].y, 1.0);
  EXPECT_FLOAT_EQ(to.stabilizer.strength.max, 0.7f);
  EXPECT_FLOAT_EQ(to.gradient.stops[0].r, 0.25f);
  EXPECT_EQ(to.ownForms.names.size(), 2u);
  // Curves and lists were duplicated, not shared.
  from.controls[3].pressureCurve.points[0].y = 0.9;
  // Clearing the source's list after the copy shows the target holds its own vector.
  from.ownForms.names.clear();
  EXPECT_EQ(to.controls[3].pressureCurve.points[0].y, 0.5);
  EXPECT_EQ(to.ownForms.names.size(), 2u);

  // A preset (controls unnumbered) copied into a brush leaves the brush's slot numbers.
  _brushsettings preset;
  // A preset can be copied into a brush; control 29 keeps the brush's slot number 29.
  _brushtool::copyBrush(&preset, &to);
  EXPECT_EQ(to.controls[29].slotNumber, 29);
  EXPECT_EQ(to.name, L"Target");
  _brush::copyBrush(&to, &to);  // onto itself: only the offset is reset
  EXPECT_EQ(to.name, L"Target");
}

TEST(BrushFalloff, RoundImageFollowsTheHardness) {
  _brush b = freshBrush();
  // The image is 64x64 RGBA, so the alpha of pixel (x, y) is at byte (y*64 + x)*4 + 3; the centre
  // pixel is (32, 32).
  auto alphaAt = [](const std::vector<uint8_t>& img, int x, int y) { return img[(y * 64 + x) * 4 + 3]; };
  struct Case {
    float hardness;
    int dx;
  } cases[] = {{0.5f, 0}, {0.5f, 10}, {0.5f, 20}, {0.5f, 28}, {1.0f, 20}, {1.0f, 27}, {1.0f, 29}, {0.0f, 5}};
  for (auto& c : cases) {
    b.hardness.max = c.hardness;
    auto img = b.makeCircleFadeImage();
    ASSERT_EQ(img.size(), 64u * 64 * 4);
    // Worked case: hardness 0.5 and dx 28 give f ≈ 0.946 and e ≈ 0.892, so alpha is
    // trunc(255*exp(-0.7955/0.181202)) = 3; dx 10 gives f ≈ 0.338, below h, so alpha is 255.
    const float f = c.dx / 29.6f;
    // With hardness 1 and dx 27, f ≈ 0.912 exceeds the cap, so e ≈ 0.100 and alpha is 241, not
    // 255.
    const float h = std::min(c.hardness, 0.90236485f);  // even a full hardness keeps a soft rim
    const float e = (f - h) / (1 - h);
    const int want = f < h ? 255 : (int)(255 * std::exp(-(e * e) / 0.181202f));
    EXPECT_EQ(alphaAt(img, 32 + c.dx, 32), want) << c.hardness << " " << c.dx;
    EXPECT_EQ(img[((32) * 64 + 32 + c.dx) * 4], 255);  // white
  }
}

TEST(BrushFalloff, CurveTableAndGpuBuffer) {
  _brush b = freshBrush();
  b.makeCircleFade();
  // Entries up to 40000 cover the disc; the test expects entry 40050 past the end to be 0.
  ASSERT_EQ(b.fadeTable.size(), 40100u);
  // The default curve is the identity: entry i is sqrt(i) / 200.
  EXPECT_NEAR(b.fadeTable[0], 0.0f, 1e-4);
  // Index 10000 maps to sqrt(10000)/200 = 0.5.
  EXPECT_NEAR(b.fadeTable[10000], 0.5f, 1e-3);
  EXPECT_NEAR(b.fadeTable[40000], 1.0f, 1e-6);
  EXPECT_EQ(b.fadeTable[40050], 0.0f);
  b.hardnessCurveOn = true;
  auto img = b.makeCircleFadeImage();
  // Pixel (32 + 10, 32): k = trunc(trunc(100 * 1.2) * 39.0625) = 4687.
  EXPECT_EQ(img[(32 * 64 + 42) * 4 + 3], (int)(255 * b.fadeTable[4687]));
  EXPECT_EQ(img[(0 * 64 + 0) * 4 + 3], 0);  // beyond the rim

  b.makeCircleBufForShaders();
  // The GPU buffer is a 256x256 grid of 16-bit values centred on (128, 128).
  ASSERT_EQ(b.shaderFade.size(), 65536u);
  EXPECT_EQ(b.shaderFade[128 * 256 + 128], 0);  // d = 0 on the identity
  // Column 192 is 64 px from the centre, so d = 64/128 = 0.5, about 32767 on the identity curve.
  EXPECT_NEAR(b.shaderFade[128 * 256 + 192] / 65535.0, 0.5, 1e-3);
  EXPECT_EQ(b.shaderFade[0], 0);  // outside the circle
  // fadeNorm is 1.1 divided by the mean coverage over all 65536 cells, where each cell inside the
  // unit circle contributes clamp(1 - curve(d)) and cells outside contribute 0.
  double sum = 0;
  for (int i = 0; i < 256; i++)
    for (int j = 0; j < 256; j++) {
      double d = std::sqrt((128.0 - i) * (128 - i) + (128.0 - j) * (128 - j)) / 128;
      if (d <= 1) sum += std::clamp(1 - b.hardnessCurve.returnXY(d).y, 0.0, 1.0);
    }
  EXPECT_NEAR(b.fadeNorm, 1.1 / (sum / 65536), 1e-4);
  b.hardnessCurve.reset(2);  // output 0 everywhere: no coverage, no division by zero
  b.makeCircleBufForShaders();
  // When the coverage sum is 0 the factor falls back to the plain 1.1.
  EXPECT_FLOAT_EQ(b.fadeNorm, 1.1f);
}

TEST(BrushFalloff, HardEdgeForCloneStamp) {
  _brush b = freshBrush();
  b.hardness.max = 1;
  // r' = 10: h = (10 - 2.89) / 10 = 0.711.
  EXPECT_EQ(b.circHard(5, 9.4f), 1.0f);
  // q = 0.189/0.289 ≈ 0.654, so the expected value is exp(-0.4277/0.181202) ≈ 0.094.
  const float q = (0.9f - 0.711f) / (1 - 0.711f);
  EXPECT_NEAR(b.circHard(9, 9.4f), std::exp(-(q * q) / 0.181202f), 1e-5);
  // Tiny dabs (r' = 2 below 2.89): h = min(0, -0.445); x = 0.25 is damped near the centre, then
  // lifted by (2.89 / r')^2.
  b.hardness.max = 0;
  const float r1 = 1.4f;
  // Radius 1.4 gives r' = 2, and distance 0.5 gives x = 0.5/2 = 0.25; qq ≈ 0.481, the Gaussian ≈
  // 0.279, the damping 0.8125 and the lift ≈ 2.088, so the result is about 0.473.
  const float h = (2.0f - 2.89f) / 2.0f, x = 0.25f;
  const float qq = (x - h) / (1 - h);
  const float e = std::exp(-(qq * qq) / 0.181202f) * (1 - 0.5f * (0.4f - x) / 0.4f) * (2.89f / 2) * (2.89f / 2);
  EXPECT_NEAR(b.circHard(0.5f, r1), std::min(1.0f, e), 1e-5);
  // At the very centre the lifted value is still capped at 1.
  EXPECT_LE(b.circHard(0.0f, r1), 1.0f);
}

TEST(BrushBristles, CountOrderAndBounds) {
  BrushGlobals g;
  _brush b = freshBrush();
  b.vorsOn = true;
  b.genVors();
  ASSERT_GT(b.vorsCount, 300);
  ASSERT_LE(b.vorsCount, 375);  // size 25 x 30 x feature 0.5
  // Sorting vorsOrder and comparing it with 0..vorsCount-1 checks that it is a permutation, with
  // each bristle drawn exactly once.
  std::vector<int32_t> order = b.vorsOrder;
  std::sort(order.begin(), order.end());
  std::vector<int32_t> want(b.vorsCount);
  std::iota(want.begin(), want.end(), 0);
  EXPECT_EQ(order, want);
  for (int i = 0; i < b.vorsCount; i++) {
    const _vors& v = b.vors[i];
    // Bristle positions lie in a frame centred at (512, 512) with radius 512.
    const float dx = v.bx - 512, dy = v.by - 512;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 512 + 0.75f);  // inside the rim, give or take the jitter
    EXPECT_GT(v.coverage, 0.01f);
    EXPECT_LE(v.coverage, 1.0f);
    EXPECT_EQ(v.prevX, -333);
    EXPECT_EQ(v.baseRgba[0], 255);  // recoloured with the brush colour
    EXPECT_EQ(v.baseRgba[1], 90);
  }

  // The repaint of a finished stroke reuses the seed: the same bristles.
  std::vector<float> xs;
  for (int i = 0; i < b.vorsCount; i++) xs.push_back(b.vors[i].bx);
  aftcor = 2;
  b.genVors();
  // aftcor is reset straight away, so the checks and later genVors calls see the normal value.
  aftcor = 0;
  ASSERT_EQ((size_t)b.vorsCount, xs.size());
  for (int i = 0; i < b.vorsCount; i++) EXPECT_EQ(b.vors[i].bx, xs[i]);
}

TEST(BrushBristles, NoBristleCountStillGivesOneBristle) {
  BrushGlobals g;
  // A zero, negative or NaN feature all collapse to one bristle at bx 0 with full coverage and the
  // brush colour.
  for (float feature : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
    _brush b = freshBrush();
    b.vorsOn = true;
    b.feature.max = feature;
    b.genVors();
    ASSERT_EQ(b.vorsCount, 1) << feature;
    EXPECT_EQ(b.vors[0].bx, 0);
    EXPECT_EQ(b.vors[0].coverage, 1);
    EXPECT_EQ(b.vors[0].paintRgba[0], 255);
    ASSERT_EQ(b.vorsOrder.size(), 1u);
    EXPECT_EQ(b.vorsOrder[0], 0);
  }
}

TEST(BrushBristles, SizeLimitComesBackTo1000) {
  BrushGlobals g;
  _brush b = freshBrush();
  b.vorsOn = true;
  b.size.limit = 4000;
  b.size.max = 2500;
  b.size.min = 500;
  b.feature.max = 0.01f;
  b.genVors();
  // Generating bristles clamps size to 1000 and scales min in proportion: 500 * 1000/2500 = 200.
  EXPECT_EQ(b.size.limit, 1000);
  EXPECT_EQ(b.size.max, 1000);
  EXPECT_FLOAT_EQ(b.size.min, 200);
}

TEST(BrushBristles, ChangeBrmodeOnABristleBrushDoesNothing) {
  BrushGlobals g;
  _brush b = freshBrush();
  // On a fresh brush this turns bristles on and generates them.
  b.changeBrmode();
  ASSERT_TRUE(b.vorsOn);
  ASSERT_GT(b.vorsCount, 0);
  const int32_t seed = b.vorsSeed;
  const float x0 = b.vors[0].bx;
  // Overwriting bx detects any regeneration; the second call must keep both the seed and the
  // tampered value.
  b.vors[0].bx = -1;
  b.changeBrmode();
  EXPECT_EQ(b.vorsSeed, seed);
  EXPECT_EQ(b.vors[0].bx, -1);
  (void)x0;
}

TEST(BrushBristles, CarriedPaintAndRecolouring) {
  BrushGlobals g;
  _brush b = freshBrush();
  b.vorsOn = true;
  b.genVors();
  b.dirty = true;
  // Red alternates 10 and 20, so the averaged dirty colour is about 15, with alpha 1.
  for (int i = 0; i < b.vorsCount; i++) b.vors[i].baseRgba[0] = (i % 2) ? 10 : 20;
  ASSERT_TRUE(b.dirtyForBristle());
  EXPECT_NEAR(b.dirtyColor[0], 15, 1);
  EXPECT_EQ(b.dirtyColor[3], 1);
  b.dirty = false;
  EXPECT_FALSE(b.dirtyForBristle());

  b.gradMode = 0;
  // The alpha passed in (0.5) is ignored; the colour goes to baseColor, curColor and each
  // bristle's base and paint colours.
  b.setColor({1, 2, 3, 0.5f});
  EXPECT_EQ(b.baseColor[0], 1);
  EXPECT_EQ(b.curColor[2], 3);
  EXPECT_EQ(b.curColor[3], 1);  // alpha kept
  EXPECT_EQ(b.vors[0].baseRgba[1], 2);
  EXPECT_EQ(b.vors[0].paintRgba[2], 3);
}

TEST(BrushEdits, SizeChangeLandsExactlyOnItsEnds) {
  BrushGlobals g;
  struct Case {
    float size, limit, factor, want;
  } cases[] = {
      {25, 1000, 0.001f, 1}, {7, 1000, 1 / 7.1f, 1}, {3, 1000, 0.3f, 1}, {25, 1000, 100, 1000},
      {333, 1000, 3.1f, 1000}, {25, 777, 40, 777}, {25, 1000, 3, 75}, {25, 1000, 0, 25},
  };
  for (auto& c : cases) {
    _brush b = freshBrush();
    b.size.max = c.size;
    b.size.min = c.size / 2;
    b.size.limit = c.limit;
    b.sizeChange(c.factor, false);
    // Size is clamped to [1, limit]: 7/7.1 ≈ 0.99 gives 1, 333*3.1 = 1032 gives 1000, and 25*40
    // gives the limit 777; a factor of 0 leaves 25 unchanged.
    EXPECT_EQ(b.size.max, c.want) << c.size << " x " << c.factor;
    EXPECT_EQ(b.size.cur, b.size.max);
    EXPECT_GE(b.size.min, 0);
  }
}

TEST(BrushEdits, SizeChangeScalesTheLinkedPartner) {
  BrushGlobals g;
  brushf.emplace_back().init();
  brushf.emplace_back().init();
  _brush& main = brushf[0];
  _brush& partner = brushf[1];
  main.doubleBrushOn = true;
  main.partnerIndex = 7;  // out of range: brought back to a real brush
  main.size.max = 40;
  partner.size.max = 20;
  brush = &main;
  // The partner doubles with the main brush (20 to 40); with two brushes in the list, index 7
  // becomes 1. The global brush and cm are unchanged afterwards.
  main.sizeChange(2, false);
  EXPECT_EQ(main.size.max, 80);
  EXPECT_EQ(partner.size.max, 40);
  EXPECT_EQ(main.partnerIndex, 1);
  EXPECT_EQ(brush, &main);
  EXPECT_EQ(cm, 0);
}

TEST(BrushEdits, OpacityAndRepair) {
  _brush b = freshBrush();
  b.opacity.max = 0.3f;
  // 0.3 * 3.83 ≈ 1.15 is capped at 1; the next call gives 1 * 0.5 = 0.5.
  b.opacityChange(1 / 0.3f + 0.5f);
  EXPECT_EQ(b.opacity.max, 1.0f);
  EXPECT_EQ(b.opacity.cur, 1.0f);
  b.opacityChange(0.5f);
  EXPECT_EQ(b.opacity.max, 0.5f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  b.size.max = nan;
  b.hale.min = nan;
  b.transparency.max = 7;
  // A NaN max becomes the limit, a NaN min becomes 0, and an out-of-range 7 is clamped to 1.
  b.nanFix();
  EXPECT_EQ(b.size.max, b.size.limit);
  EXPECT_EQ(b.hale.min, 0);
  EXPECT_EQ(b.transparency.max, 1);
}

TEST(BrushModel, ControlsAndStrokeValues) {
  BrushGlobals g;
  _brush b = freshBrush();
  b.controls[9].usePressure = b.controls[9].useTilt = true;
  // Each enabled input source counts once; a control that is off, or an index outside 0..29, gives
  // 0.
  EXPECT_EQ(b.numOfEnabledCtrl(9), 2);
  b.controls[9].off = true;
  EXPECT_EQ(b.numOfEnabledCtrl(9), 0);
  EXPECT_EQ(b.numOfEnabledCtrl(30), 0);
  EXPECT_EQ(b.numOfEnabledCtrl(-1), 0);

  // aftcor becomes 1 only while an enabled control uses stroke length.
  b.calculateAftcor();
  EXPECT_EQ(aftcor, 0);
  b.controls[4].useStrokeLength = true;
  b.calculateAftcor();
  EXPECT_EQ(aftcor, 1);
  b.controls[4].off = true;
  b.calculateAftcor();
  EXPECT_EQ(aftcor, 0);

  b.controls[2].randomBounds.min = 40;
  b.controls[2].randomBounds.max = 60;
  // Bounds 40..60 out of 100 place that control's value in 0.4..0.6; the returned seed replays
  // every control's value.
  const uint32_t seed = b.calculateRandStrokeValue();
  std::vector<float> first;
  for (auto& c : b.controls) first.push_back(c.strokeRandom);
  EXPECT_GE(first[2], 0.4f);
  EXPECT_LE(first[2], 0.6f);
  for (float v : first) EXPECT_TRUE(v >= 0 && v <= 1);
  EXPECT_EQ(b.calculateRandStrokeValue(&seed), seed);  // a replayed stroke draws the same values
  for (int i = 0; i < brushControlCount; i++) EXPECT_EQ(b.controls[i].strokeRandom, first[i]);
}

TEST(BrushModel, TextureValuesWithEmptyRanges) {
  _brush b = freshBrush();
  b.textureOn = true;
  b.texScaleRandom = true;
  b.texScale.max = b.texScale.min = 0.5f;  // nothing to draw from
  b.texOffsetMode = 1;
  b.ownTextures.perStroke = true;
  b.ownTextures.names.clear();  // an empty per-stroke list keeps the texture
  b.textureIndex = 3;
  b.calculateRandTextureValue();
  EXPECT_EQ(b.texScale.cur, 0.5f);
  EXPECT_EQ(b.texOffsetX, 0);
  EXPECT_EQ(b.texOffsetY, 0);
  EXPECT_EQ(b.textureIndex, 3);
  b.texScale.min = -5;
  b.texScale.max = -4;
  b.calculateRandTextureValue();
  // A negative range falls back to a scale of 1.
  EXPECT_EQ(b.texScale.cur, 1);

  b.texScale.min = 10;
  b.texScale.max = 20;
  // With the range 10..20, the drawn scale stays in [10, 20).
  for (int i = 0; i < 20; i++) {
    b.calculateRandTextureValue();
    EXPECT_GE(b.texScale.cur, 10);
    EXPECT_LT(b.texScale.cur, 20);
    EXPECT_LT(b.texOffsetX, 20);
  }
  b.ownTextures.names = {L"a", L"b", L"c"};
  b.ownTextures.slot = 2;
  // The slot wraps around: from 2 to 0 with three names.
  b.ownTextures.stepToNext();
  EXPECT_EQ(b.ownTextures.slot, 0);
}

TEST(BrushModel, PackBrushWithoutFormsIsNotColour) {
  _brush b = freshBrush();
  b.packMode = 0;
  b.ownForms.names.clear();
  // Pack mode without any forms does not count as a colour form, even with bristles on.
  EXPECT_FALSE(b.isColorBrform());
  b.vorsOn = true;
  EXPECT_FALSE(b.isColorBrform());
}

TEST(BrushModel, FormShift) {
  BrushGlobals g;
  _brush b = freshBrush();
  // calculate runs with the global pointing at this brush.
  brush = &b;
  b.formShift.shift = 80;
  float x = 10, y = 10;
  b.formShift.calculate(&x, &y);  // round tip: no shift
  EXPECT_EQ(x, 10);
  b.brMode = 2;
  b.size.cur = 100;
  b.angle.cur = 0;
  // At angle 0 with size 100 and shift 80, the test expects x to move by 70.7; each call adds to
  // the x and y passed in.
  b.formShift.calculate(&x, &y);
  EXPECT_NEAR(x, 10 + 70.7f, 1e-3);
  EXPECT_NEAR(y, 10, 1e-3);
  b.formShift.reversed = true;
  b.formShift.calculate(&x, &y, true);  // mirrored view: pi - angle, reversed: subtracted
  // Mirroring turns the angle into pi, and reversing subtracts, so the two flips cancel and x
  // gains another 70.7.
  EXPECT_NEAR(x, 10 + 2 * 70.7f, 1e-3);
}
