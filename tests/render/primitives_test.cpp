// Pixel probes of the interface primitives and the kit's shapes in a y-down window projection.
#include <gtest/gtest.h>

#include <cmath>

#include "render/gltarget.h"

using tstest::GLTarget;
using tstest::InterfaceGlobals;
using tstest::sharedGL;

#define NEED_GL()                                             \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

static const _rgbaf kWhite = setColor(1, 1, 1, 1);

TEST(Scale, WindowScaleWithFrozenSliderScale) {
  EXPECT_EQ(Scale(-1), 1.0f);
  InterfaceGlobals g;
  irf->uiScale = 1.5f;
  wnd[20].ownScale = 0.8f;
  EXPECT_FLOAT_EQ(Scale(20), 1.2f);
  EXPECT_EQ(Scale(-1), 1.0f);
  // Dragging the interface-scale slider freezes only the settings window.
  irf->frozenUiScale = 1.0f;
  irf->sliderDragFl = 1;
  irf->activeSliderType = 159;
  tool = 7;
  EXPECT_FLOAT_EQ(Scale(20), 1.0f);
  EXPECT_FLOAT_EQ(Scale(3), 1.5f);
  irf->activeSliderType = 12;  // another slider
  EXPECT_FLOAT_EQ(Scale(20), 1.2f);
  irf->activeSliderType = 159;
  irf->sliderDragFl = 0;  // the drag ended
  EXPECT_FLOAT_EQ(Scale(20), 1.2f);
}

TEST(Colours, HelpersKeepAlpha) {
  const _rgbaf c = setColor(0.4f, 0.6f, 0.8f, 0.5f);
  const _rgbaf d = darken(c, 0.5f), b = brighten(c, 0.5f);
  EXPECT_FLOAT_EQ(d.g, 0.3f);
  EXPECT_FLOAT_EQ(b.r, 0.7f);
  EXPECT_FLOAT_EQ(darkenDec(c, 0.5f).r, 0.0f);
  EXPECT_FLOAT_EQ(brightenDec(c, 0.5f).b, 1.0f);
  for (_rgbaf x : {d, b, darkenDec(c, 0.5f), brightenDec(c, 0.5f)}) EXPECT_EQ(x.a, 0.5f);
  EXPECT_FLOAT_EQ(setColorRGBAFnoGl(255, 0, 51, 255).b, 0.2f);
}

TEST(Primitives, RectSimpleTruncatesCornersAndKeepsTargetAlpha) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(64, 32);
  t.clear(0, 0, 0, 0.5f);
  drawRectSimple(10.6f, 0, 5.7f, 3, kWhite, 0, 0);
  t.read();
  for (int x = 8; x <= 17; x++) EXPECT_EQ(t.lit(x, 1), x >= 10 && x <= 15) << x;
  EXPECT_TRUE(t.lit(12, 2));
  EXPECT_FALSE(t.lit(12, 3));
  EXPECT_NEAR(t.at(12, 1)[3], 128, 1);  // alpha of the target untouched
}

TEST(Primitives, RectSimpleShadeDarkensTowardTheBottom) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(32, 64);
  drawRectSimple(0, 0, 20, 50, setColor(1, 0.8f, 0.6f, 1), 0, 0.5f);
  t.read();
  const uint8_t* top = t.at(10, 0);
  const uint8_t* bottom = t.at(10, 49);
  EXPECT_GT(top[0], 245);
  EXPECT_NEAR(bottom[0], 128, 4);
  EXPECT_NEAR(bottom[1], 102, 4);
  EXPECT_NEAR(bottom[2], 77, 4);
}

TEST(Primitives, DrawRectReplacesColourAndAlpha) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(32, 32);
  t.clear(1, 1, 1, 1);
  drawRect(4, 4, 10, 10, setColor(1, 0, 0, 0), 0, 0);
  t.read();
  const uint8_t* p = t.at(8, 8);
  EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0);
  EXPECT_EQ(t.at(20, 20)[3], 255);
}

TEST(Primitives, NothingIsDrawnDuringTheMeasurePass) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(32, 32);
  notRealDrawFl = true;
  drawRectSimple(0, 0, 10, 10, kWhite, 0, 0);
  shirf.drawRectPh(0, 0, 10, 10, kWhite, 0);
  drawGradientCircle(10, 10, 5, kWhite, false, false, false);
  notRealDrawFl = false;
  t.read();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) ASSERT_FALSE(t.lit(x, y)) << x << "," << y;
}

TEST(ShaderShapes, RectPhCoversItsTruncatedAndWidenedRectangle) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(128, 40);
  shirf.drawRectPh(10.7f, 5.2f, 100.9f, 20.4f, kWhite, 0);
  t.read();
  const int midY = 15, midX = 60;
  EXPECT_FALSE(t.lit(8, midY));
  EXPECT_TRUE(t.lit(9, midY));
  EXPECT_TRUE(t.lit(109, midY));
  EXPECT_FALSE(t.lit(110, midY));
  EXPECT_FALSE(t.lit(midX, 4));
  EXPECT_TRUE(t.lit(midX, 5));
  EXPECT_TRUE(t.lit(midX, 25));
  EXPECT_FALSE(t.lit(midX, 26));
}

TEST(ShaderShapes, RectInsetShrinksEverySide) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(64, 64);
  shirf.drawRect(10, 10, 20, 20, kWhite, false, false, 2);
  t.read();
  EXPECT_FALSE(t.lit(11, 20));
  EXPECT_TRUE(t.lit(12, 20));
  EXPECT_TRUE(t.lit(27, 20));
  EXPECT_FALSE(t.lit(28, 20));
  EXPECT_FALSE(t.lit(20, 11));
  EXPECT_TRUE(t.lit(20, 12));
  EXPECT_FALSE(t.lit(20, 28));
}

// The rect program with the fillet radius: corners cut along a circle of radius 7 pixels, only
// at the top when botFl is 0.
TEST(ShaderShapes, FilletCornersHaveRadiusSeven) {
  NEED_GL();
  GLTarget t(64, 64);
  for (int botFl : {1, 0}) {
    t.clear(0, 0, 0, 0);
    glUseProgram(shirf.progRect);
    shirf.resetMatrix();
    shirf.sirfTranslate(10, 10);
    shirf.sirfScale(40, 30);
    shirf.completeMatrix(shirf.progRect);
    auto u = [](const char* n) { return glGetUniformLocation(shirf.progRect, n); };
    glUniform1f(u("width"), 40);
    glUniform1f(u("height"), 30);
    glUniform1f(u("rad"), shirf.filletRadius);
    glUniform1i(u("botFl"), botFl);
    glUniform4f(u("color"), 1, 1, 1, 1);
    glUniform1i(u("frameFl"), 0);
    glUniform1i(u("frameOnlyFl"), 0);
    glUniform1i(u("gradFl"), 0);
    glDisable(GL_BLEND);
    shad.makeQuadBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, shad.quadBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    t.read();
    // Top-left corner: pixel centres farther than 7 from (17, 17) are outside.
    EXPECT_EQ(t.at(10, 10)[3], 0);
    EXPECT_EQ(t.at(11, 11)[3], 0);
    EXPECT_GT(t.at(12, 12)[3], 200);
    EXPECT_EQ(t.at(10, 20)[3], 255);
    EXPECT_EQ(t.at(20, 10)[3], 255);
    EXPECT_EQ(t.at(49, 10)[3], 0);  // top-right corner
    // Bottom-left corner: round with botFl 1, square with 0.
    EXPECT_EQ(t.at(10, 39)[3], botFl ? 0 : 255) << botFl;
  }
}

TEST(ShaderShapes, CircleSquareAndRing) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(64, 64);
  shirf.drawCircle(30, 30, 10, kWhite, 1, false);
  t.read();
  // The square of side 24 starts 12 pixels up and left of the centre; the ring lies at radius 10.
  EXPECT_TRUE(t.lit(39, 30));
  EXPECT_TRUE(t.lit(30, 20));
  EXPECT_FALSE(t.lit(30, 30));
  EXPECT_FALSE(t.lit(35, 30));
  EXPECT_FALSE(t.lit(42, 30));
  t.clear(0, 0, 0, 0);
  shirf.drawCircle(30, 30, 10, kWhite, 0, false);
  t.read();
  EXPECT_TRUE(t.lit(30, 30));
  EXPECT_TRUE(t.lit(38, 30));
  EXPECT_FALSE(t.lit(41, 30));
}

TEST(Primitives, CircleIsEighteenChords) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(128, 128);
  drawCircle(64, 64, 40, kWhite, 1);
  t.read();
  EXPECT_FALSE(t.lit(64, 64));
  // A vertex lies at 0 degrees; at 90 degrees the chord from 80 to 100 degrees passes at
  // 40 cos 10 = 39.4 below the centre, inside the true circle.
  bool onVertex = t.lit(103, 64) || t.lit(104, 64);
  EXPECT_TRUE(onVertex);
  EXPECT_TRUE(t.lit(64, 103));
  EXPECT_FALSE(t.lit(64, 104));
  EXPECT_FALSE(t.lit(64, 105));
}

TEST(Primitives, CheckBoxDiscShadingSmallDiscAndRing) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(64, 64);
  const _rgbaf c = setColor(0.5f, 0.5f, 0.5f, 1);
  drawGradientCircle(32, 32, 12, c, false, false, false);
  t.read();
  const int upLeft = t.at(26, 26)[0], downRight = t.at(38, 38)[0];
  EXPECT_LT(upLeft, downRight);      // darker toward the top-left
  EXPECT_TRUE(t.lit(32, 32));
  EXPECT_FALSE(t.lit(32, 47));       // beyond r
  t.clear(0, 0, 0, 0);
  drawGradientCircle(32, 32, 12, c, true, false, false);
  t.read();
  EXPECT_GT(t.at(26, 26)[0], t.at(38, 38)[0]);  // inverted: sunken
  t.clear(0, 0, 0, 0);
  drawGradientCircle(32, 32, 12, c, false, false, true);
  t.read();
  EXPECT_TRUE(t.lit(33, 33));
  EXPECT_FALSE(t.lit(33 + 7, 33));   // radius 0.45 r = 5.4
  t.clear(0, 0, 0, 0);
  drawGradientCircle(32, 32, 12, c, false, true, false);
  t.read();
  EXPECT_FALSE(t.lit(33, 33));       // ring only
  int ringPixels = 0;
  for (int x = 33; x < 50; x++) ringPixels += t.lit(x, 33);
  EXPECT_GE(ringPixels, 1);
  EXPECT_LE(ringPixels, 3);
}

TEST(Progress, FractionClampsValueAndMaximum) {
  struct {
    double v, m, f;
  } cases[] = {{5, 0, 1}, {-3, 10, 0}, {15, 10, 1}, {2.5, 10, 0.25}, {1, -4, 1}};
  for (auto c : cases) EXPECT_DOUBLE_EQ(progressFraction(c.v, c.m), c.f) << c.v << "/" << c.m;
}

TEST(Progress, BarTrackAndFillAreCentred) {
  NEED_GL();
  InterfaceGlobals g;
  GLTarget t(256, 256);  // the size of the offscreen window, so the bar is centred in it
  drawProgressBar(5, 10, 200, 100, L"");
  t.bind();
  t.read();
  // Panel from (28, 78), track from x 48 to 208 at y 128..148, bar over its first half.
  const _rgbaf gray = themeColour(GRAY), light = themeColour(LIGHTGRAY);
  EXPECT_NEAR(t.at(40, 100)[0], std::lround(light.r * 255), 2);
  EXPECT_NEAR(t.at(200, 145)[0], std::lround(gray.r * 255), 2);
  EXPECT_GT(t.at(60, 145)[0], 200);  // the red bar
  EXPECT_NEAR(t.at(140, 145)[0], std::lround(gray.r * 255), 2);
  EXPECT_EQ(irf->currentWindow, -1);  // restored
}
