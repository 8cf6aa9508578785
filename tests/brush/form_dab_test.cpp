// Brush-tip dab: the scaled tip bitmap (levels, cache key, squeeze), the sub-pixel shift, the
// stamp into the stroke buffer and the form's colours mixed into the dab colour.
#include <gtest/gtest.h>

#include <cmath>

#include "formfixture.h"

// Small dabs scale from the reduced copies: each level holds its own value here, so the centre
// byte names the level used.
TEST_F(FormDabTest, SmallDabsUseTheReducedCopies) {
  _brform& f = addForm(512, 1, 200);
  f.copy128.assign(128 * 128, 128), f.copy64.assign(64 * 64, 64), f.copy32.assign(32 * 32, 32);
  struct Case {
    float size;
    uint8_t level;
    int side;
  } cases[] = {{20, 32, 20}, {50, 64, 50}, {100, 128, 100}, {200, 200, 200}, {5, 32, 10}};
  for (const Case& c : cases) {
    B().size.cur = c.size;
    M().scalebrForm2();
    EXPECT_EQ(centre(), c.level) << c.size;
    EXPECT_EQ(M().formSide, c.side) << c.size;
    EXPECT_EQ(M().formBitmap.size(), size_t(c.side + 30) * (c.side + 30)) << c.size;
  }
}

// A size-5 dab is built at side 10 with its squeeze halved: a squeeze of 1 covers half the width.
TEST_F(FormDabTest, TinyDabHalvesTheSqueeze) {
  addForm(8, 1, 255);  // smaller than the dab: the enlarging scaler
  B().size.cur = 5;
  M().scalebrForm2();
  ASSERT_EQ(M().formSide, 10);
  const _mazok& Z = M();
  // row through the centre: the form is stretched twice over, so every pixel inside the circle is covered
  int covered = 0;
  for (int j = 0; j < 10; j++) covered += Z.formBitmap[5 * 10 + j] > 0;
  EXPECT_GE(covered, 9);
}

// A steady stroke builds the bitmap once; a change of any part of the key rebuilds it.
TEST_F(FormDabTest, BitmapIsRebuiltOnlyWhenItsKeyChanges) {
  addForm(64, 1, 255);
  addForm(64, 1, 128);
  B().size.cur = 40;
  for (int i = 0; i < 5; i++) M().scalebrForm2();
  EXPECT_EQ(M().formBuilds, 1);
  struct Case {
    const char* what;
    void (*change)(_brush&, _mazok&);
  } cases[] = {
      {"form", [](_brush& b, _mazok&) { b.formIndex = 1; }},
      {"size", [](_brush& b, _mazok&) { b.size.cur = 41; }},
      {"angle", [](_brush& b, _mazok&) { b.angle.cur = 10; }},
      {"squeeze", [](_brush& b, _mazok&) { b.squeezeX.cur = 0.5f; }},
      {"flip x", [](_brush& b, _mazok&) { b.formShift.flipX = true; }},
      {"flip y", [](_brush& b, _mazok&) { b.formShift.flipY = true; }},
      {"reflected copy", [](_brush&, _mazok& z) { z.copyIsReflected = true; }},
  };
  for (const Case& c : cases) {
    const int64_t before = M().formBuilds;
    c.change(B(), M());
    M().scalebrForm2();
    M().scalebrForm2();
    EXPECT_EQ(M().formBuilds, before + 1) << c.what;
  }
}

// Squeezes of 0, -0 and 50 in both scalers stay finite and inside the bitmap (the address
// sanitizer watches the writes).
TEST_F(FormDabTest, ExtremeSqueezesStayInBounds) {
  for (int side : {32, 512})
    for (float q : {0.0f, -0.0f, 50.0f, -50.0f}) {
      brformf.clear();
      addForm(side, 4, 255);
      B().size.cur = 100;
      B().squeezeX.cur = q, B().squeezeY.cur = q;
      M().formKey.valid = false;
      M().scalebrForm2();
      ASSERT_EQ(M().formSide, 100) << side << " " << q;
      M().drawTo(200, 200, &L());
    }
}

// Transparent pixels of a colour form add to the alpha only: reducing a form whose every other
// column is black and invisible keeps the visible colour.
TEST_F(FormDabTest, InvisiblePixelsDoNotDarkenReducedColours) {
  _brform& f = addForm(256, 4, 0);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x += 2) {
      uint8_t* p = f.square.data() + (size_t(y) * 256 + x) * 4;
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
    }
  B().size.cur = 60;
  M().scalebrForm2();
  const _mazok& Z = M();
  int checked = 0;
  for (int i = 10; i < 50; i++)
    for (int j = 10; j < 50; j++) {
      const uint8_t* p = Z.formBitmap.data() + (size_t(i) * Z.formSide + j) * 4;
      if (p[3] == 0) continue;
      checked++;
      EXPECT_GE(p[0], 199) << i << "," << j;
      EXPECT_GE(p[1], 99) << i << "," << j;
    }
  EXPECT_GT(checked, 1000);
}

// Past the last column the right neighbour is the pixel itself; past the last row the lower one.
TEST(FormBilinear, EdgesRepeatTheLastPixel) {
  const uint8_t img[4] = {0, 100, 200, 40};  // 2 x 2, one channel
  struct Case {
    float x, y;
    int want;
  } cases[] = {{0.5f, 0, 50}, {0, 0.5f, 100}, {1, 0.5f, 70}, {1.7f, 0, 100}, {0.5f, 1, 120}, {0, 1.9f, 200}, {1.5f, 1.5f, 40}};
  for (const Case& c : cases) EXPECT_EQ(_mazok::bilinear(img, 1, c.x, c.y, 0, 2), c.want) << c.x << "," << c.y;
}

// Antialiasing off stamps a tip byte of 100 at full coverage and skips 99; on, bytes below 3
// are skipped. The dab colour reaches the stamp.
TEST_F(FormDabTest, CoverageThresholds) {
  struct Case {
    uint8_t aa, value;
    bool paints;
    uint16_t alpha;
  } cases[] = {{0, 99, false, 0}, {0, 100, true, 65535}, {1, 2, false, 0}, {1, 3, true, uint16_t(int(3 / 255.0f * 65535 + 0.5f))}};
  for (const Case& c : cases) {
    brformf.clear();
    addForm(64, 1, c.value);
    D().clearLdataf();
    M().formKey.valid = false;
    _mazok::antialiasing = c.aa;
    B().size.cur = 20;
    M().drawTo(100, 100, &L());
    const uint16_t* s = S(100, 100);
    EXPECT_EQ(s[3], c.alpha) << int(c.aa) << " " << int(c.value);
    if (c.paints) EXPECT_EQ(s[2], 200 * 257) << "the dab's colour";
  }
}

// Tip dabs land on the truncated pixel; the shifted bitmap carries the sub-pixel part.
TEST_F(FormDabTest, SubPixelPartMovesTheTip) {
  addForm(64, 1, 255);
  B().size.cur = 20;
  B().jitter.cur = 0;
  M().drawTo(100, 100, &L());
  const auto base = centroid();
  for (double frac : {0.3, 0.9}) {
    D().clearLdataf();
    M().drawTo(100 + frac, 100, &L());
    const auto c = centroid();
    EXPECT_NEAR(c.first - base.first, frac, 0.08) << frac;
    EXPECT_NEAR(c.second - base.second, 0, 0.01) << frac;
  }
}

// The form's colours in the dab colour, amount 1: the form's own (shifted in hue, saturation or
// brightness), or the second colour by the pixel's darkness.
TEST_F(FormDabTest, FormColoursMixIntoTheDabColour) {
  secondcolor = {10, 20, 30, 255};
  const uint8_t red[4] = {255, 0, 0, 255}, black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
  struct Case {
    const char* why;
    int mode;
    float hue, sat, bri;
    const uint8_t* P;
    float want[3];
  } cases[] = {
      {"own colours", 0, 0.5f, 0.5f, 0.5f, red, {255, 0, 0}},
      {"hue +180 degrees", 0, 0.75f, 0.5f, 0.5f, red, {0, 255, 255}},
      {"hue -180 wraps", 0, 0.25f, 0.5f, 0.5f, red, {0, 255, 255}},
      {"saturation to none", 0, 0.5f, 0, 0.5f, red, {255, 255, 255}},
      {"brightness to none", 0, 0.5f, 0.5f, 0, red, {0, 0, 0}},
      {"second colour where dark", 1, 0.5f, 0.5f, 0.5f, black, {10, 20, 30}},
      {"no second colour where light", 1, 0.5f, 0.5f, 0.5f, white, {20, 60, 200}},
      {"gradient's far end where dark", 2, 0.5f, 0.5f, 0.5f, black, {255, 154, 48}},
      {"gradient's near end where light", 2, 0.5f, 0.5f, 0.5f, white, {200, 20, 70}},
  };
  for (const Case& c : cases) {
    B().brformColor.cur = 1;
    B().brformColorMode = c.mode;
    B().hue.cur = c.hue, B().sat.cur = c.sat, B().bri.cur = c.bri;
    _brformaddcolor a;
    a.precalc();
    float col[3] = {20, 60, 200};
    a.addColor(c.P, &col[0], &col[1], &col[2]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(col[k], c.want[k], 1.01f) << c.why << " channel " << k;
  }
}

// The brush gradient across a tip dab: radial from the centre out to 0.35 x size, or along the
// angle from a quarter of the half-size in, over 1.4 half-sizes. A black-to-white gradient at full
// amount shows the position as the painted red.
TEST_F(FormDabTest, GradientRunsAcrossTheTip) {
  addForm(64, 1, 255);
  B().size.cur = 40;  // half 20, the bitmap's corner at canvas 180
  B().gradient.stops[0] = {0, {}, 0, 0, 0, 1, 0, 1};
  B().gradient.stops[1] = {0, {}, 1, 1, 1, 1, 1, 1};
  B().grad.cur = 1;
  struct Case {
    int mode;
    int column;  // bitmap column on the centre row
    float want;  // gradient position
  } cases[] = {
      {0, 20, 0},             // the centre
      {0, 27, 49 / 196.0f},   // 7 out: (7 / 14)^2
      {0, 30, 100 / 196.0f},  // 10 out
      {1, 5, 0},              // a quarter of the half-size in
      {1, 20, 15 / 28.0f},    // the centre: (20 - 5) / 28
      {1, 33, 1},             // 28 further
  };
  for (const Case& c : cases) {
    B().gradMode = c.mode;
    D().clearLdataf();
    M().drawTo(200, 200, &L());
    EXPECT_NEAR(S(180 + c.column, 200)[0] / 257.0, 255 * c.want, 1.5) << "mode " << c.mode << " column " << c.column;
  }
}
