// The gradient fill: the four shapes and their dither, what limits a fill, which layers refuse it,
// and the same pixels whatever the number of workers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../brush/dabfixture.h"
#include "files/_options.h"
#include "tools/_cgradglob.h"
#include "library/_gradientmini.h"
#include "platform/_thread.h"
#include "../selection/shapefixture.h"

namespace {

class GradientTest : public ShapeTestOn<DabTest> {
 protected:
  // W is the side of the square of pixels the tests read and compare, 0 to 511 on each axis.
  static constexpr int W = 512;
  void SetUp() override {
    ShapeTestOn<DabTest>::SetUp();
    maintool = tool = TOOL_GRADIENT;
    // A black-to-white default ramp makes the red channel read 255 x t, so each test can check a
    // shape through one byte.
    stops({0, 0, 0, 1}, {1, 1, 1, 1});
    // A fresh gradient state for each test, so a shape, seed or dragging flag set by an earlier
    // test does not carry over.
    gradglob = _cgradglob();
  }
  void TearDown() override {
    grmini.clear();
    // The live threads stop before the saved count is put back, so the count never changes under
    // running workers.
    mthr.stopLiveThreads();
    mthr.threadsCount = savedThreads;
    opt.multiThreading = savedMt;
    ShapeTestOn<DabTest>::TearDown();
  }
  // Makes a single two-stop gradient, colour a at position 0 and colour b at position 1, the only
  // entry of grmini.
  static void stops(_rgbaf a, _rgbaf b) {
    _gradientmini g;
    g.stops[0].r = a.r, g.stops[0].g = a.g, g.stops[0].b = a.b, g.stops[0].a = a.a, g.stops[0].position = 0;
    g.stops[1].r = b.r, g.stops[1].g = b.g, g.stops[1].b = b.b, g.stops[1].a = b.a, g.stops[1].position = 1;
    grmini.assign(1, g);
  }
  // Shapes as the tests use them: 0 linear, 1 reflected, 2 circle, 3 angle; the drag runs from
  // (x1, y1) to (x2, y2).
  void fill(int shape, int x1, int y1, int x2, int y2) {
    gradglob.shape = shape;
    gradglob.x1 = x1, gradglob.y1 = y1, gradglob.x2 = x2, gradglob.y2 = y2;
    gradglob.putGradient();
  }
  int red(int x, int y) {
    const uint8_t* p = L().pixelAt(x, y);
    // -1 when no pixel is stored there, so a test can tell an unfilled spot from a black one.
    return p ? p[0] : -1;
  }
  // Every pixel of column x within one level of the ramp at t; the column's mean within 0.5.
  void expectRampColumn(int x, double t) {
    double sum = 0;
    for (int y = 0; y < W; y++) {
      const int v = red(x, y);
      ASSERT_LT(std::abs(v - 255 * t), 1.0) << x << "," << y << " t " << t;
      sum += v;
    }
    // Dither may move single pixels by one level, but over a whole column it must average out to
    // the ramp.
    EXPECT_NEAR(sum / W, 255 * t, 0.5) << "column " << x;
  }
  // Every pixel of layer 0, row by row, so two fills can be compared exactly.
  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> p;
    for (int y = 0; y < W; y++)
      for (int x = 0; x < W; x++) p.push_back(D().getPixelFromLayer(x, y, 0));
    return p;
  }
  // Read when the fixture is built, before SetUp, so these are the values from before the test
  // changed anything.
  int savedThreads = mthr.threadsCount;
  bool savedMt = opt.multiThreading;
};

TEST_F(GradientTest, LinearHoldsTheEndColoursOutsideTheDrag) {
  fill(0, 100, 50, 200, 50);
  for (int y : {0, 50, 511}) {
    EXPECT_EQ(red(0, y), 0);
    EXPECT_EQ(red(99, y), 0) << "behind the start";
    EXPECT_EQ(red(200, y), 255) << "from the end on";
    EXPECT_EQ(red(511, y), 255);
  }
  // The ramp is sampled at pixel centres: column 150 gives t = 50.5 / 100 = 0.505, red about
  // 128.8.
  for (int x : {101, 120, 150, 199}) expectRampColumn(x, (x + 0.5 - 100) / 100);
}

TEST_F(GradientTest, ReflectedMirrorsAboutTheStart) {
  // Columns 300 + k and 299 - k both lie k + 0.5 from the start, so they must carry the same
  // value; from 100 px out on either side it is full white.
  fill(1, 300, 50, 400, 50);
  for (int k : {0, 17, 60, 99}) {
    expectRampColumn(300 + k, (k + 0.5) / 100);
    expectRampColumn(299 - k, (k + 0.5) / 100);
  }
  for (int x : {400, 450, 199, 0}) EXPECT_EQ(red(x, 77), 255) << x;
}

TEST_F(GradientTest, CircleAndAngle) {
  // A radius of 30 around (256, 256): outside it (d2 > 900) white, inside 255 x distance / 30, so
  // (262, 256) at distance 6 reads about 51.
  fill(2, 256, 256, 286, 256);
  for (int y = 200; y < 312; y += 3)
    for (int x = 200; x < 312; x += 3) {
      const int d2 = (x - 256) * (x - 256) + (y - 256) * (y - 256);
      if (d2 > 900) ASSERT_EQ(red(x, y), 255) << x << "," << y;
      else ASSERT_LT(std::abs(red(x, y) - 255 * std::sqrt(d2) / 30), 1.0) << x << "," << y;
    }
  undo();
  fill(3, 100, 100, 300, 100);  // clockwise from the drag's direction
  for (int x = 101; x < 512; x += 37) {
    EXPECT_EQ(red(x, 100), 255) << "in the drag's direction: a full turn";
    // With y downwards, row 101 is a small angle clockwise from the drag and sits near the start
    // of the ramp, while row 99 is nearly a full turn.
    EXPECT_LE(red(x, 101), 255 * (std::atan2(1.0, x - 100) / (2 * M_PI)) + 1) << "just below";
    EXPECT_GE(red(x, 99), 255 * (1 - std::atan2(1.0, x - 100) / (2 * M_PI)) - 1) << "just above";
  }
  // Straight below the start is a quarter turn clockwise: 255 / 4, about 64.
  EXPECT_NEAR(red(100, 300), 64, 1) << "a quarter turn clockwise";
}

TEST_F(GradientTest, EqualStopsAndZeroLengthDragsGiveOneValue) {
  // Equal stops give 0.4 x 255 = 102 wherever the drag puts a pixel.
  stops({0.4f, 0.4f, 0.4f, 1}, {0.4f, 0.4f, 0.4f, 1});
  fill(0, 10, 10, 300, 300);
  for (int y = 0; y < W; y += 13)
    for (int x = 0; x < W; x += 11) ASSERT_EQ(red(x, y), 102) << x << "," << y;
  undo();
  stops({0, 0, 0, 1}, {1, 1, 1, 1});
  const int steps = H().num;
  for (int shape = 0; shape < 4; shape++) {
    // A zero-length drag must still record one step and fill, each shape alike.
    fill(shape, 40, 40, 40, 40);
    EXPECT_EQ(H().num, steps + 1) << shape;
    const int far = red(400, 400), start = red(40, 40);
    EXPECT_NE(start, -1) << "shape " << shape << " fills";
    // the angle has no ends: its ramp goes round the start
    if (shape != 3) EXPECT_TRUE(far == 0 || far == 255) << "shape " << shape << ": an end colour, never a NaN";
    if (shape != 3) EXPECT_TRUE(start == 0 || start == 255) << shape;
    undo();
  }
}

TEST_F(GradientTest, SelectionLimitsTheFillToItsBoxAndWeighsIt) {
  std::vector<uint8_t> m(size_t(W) * W, 0);
  for (int y = 100; y < 150; y++)
    for (int x = 100; x < 150; x++) m[size_t(y) * W + x] = 255;
  // The box of the selection now runs from 100 to 160, and this pixel is only half selected.
  m[size_t(120) * W + 160] = 128;  // widens the box to column 160
  setSelection(m);
  put(L(), 97, 120, 9, 9, 9, 255);   // outside the box + 2
  put(L(), 98, 120, 9, 9, 9, 255);   // inside the box + 2, not selected
  stops({1, 1, 1, 1}, {1, 1, 1, 1});
  fill(0, 0, 0, 511, 0);
  EXPECT_EQ(red(97, 120), 9);
  EXPECT_EQ(red(98, 120), 9);
  EXPECT_EQ(red(120, 120), 255);
  EXPECT_NEAR(L().pixelAt(160, 120)[3], 128, 1);
  // Inside the box but not selected: nothing is put there.
  EXPECT_EQ(L().pixelAt(155, 120)[3], 0);
}

TEST_F(GradientTest, RefusedLayersGetNoFillAndNoRecord) {
  const int steps = H().num;
  auto refused = [&](const char* what) {
    // Set first, so each case also checks that a refused fill clears the dragging flag.
    gradglob.dragging = 1;
    fill(0, 0, 0, 100, 0);
    EXPECT_EQ(H().num, steps) << what;
    EXPECT_EQ(red(300, 300), -1) << what;
    EXPECT_EQ(gradglob.dragging, 0) << what;
  };
  L().folder = 1;
  refused("folder");
  L().folder = 0, L().visible = 0;
  refused("hidden");
  L().visible = 1, L().textLayer = 1;
  refused("text layer");
  L().textLayer = 0;
  // Two entries in the layer bundle: several layers are chosen.
  D().lbundle.arr = {0, 1};
  refused("several layers");
}

TEST_F(GradientTest, TallFillsRunOnThePoolWithTheSamePixelsAsOneThread) {
  opt.multiThreading = true;
  mthr.threadsCount = 8;
  ASSERT_EQ(mthr.startLiveThreads(), 8);
  struct Case {
    int boxRows;
    bool pool;
  } cases[] = {{496, true}, {495, false}};  // the box is widened by 2 above and below
  for (const Case& c : cases) {
    std::vector<uint8_t> m(size_t(W) * W, 0);
    for (int y = 8; y < 8 + c.boxRows; y++) m[size_t(y) * W + 20] = 255;
    setSelection(m);
    // Preset to another job, so JOB_PUTGRADIENT afterwards can only come from the pool running the
    // gradient.
    mthr.jobId.store(JOB_FUNC);
    fill(0, 0, 0, 0, 511);
    EXPECT_EQ(mthr.jobId.load() == JOB_PUTGRADIENT, c.pool) << c.boxRows + 4 << " rows";
    undo();
    undo();
  }
  D().dropSelection();
  std::vector<uint32_t> eight, one;
  for (int shape = 0; shape < 4; shape++) {
    // The same seed for both runs gives the same dither noise, so 8 workers and 1 worker must give
    // identical bytes.
    gradglob.seed = 46;
    fill(shape, 130, 90, 400, 300);
    eight = pixels();
    undo();
    mthr.stopLiveThreads();
    mthr.threadsCount = 1;
    ASSERT_EQ(mthr.startLiveThreads(), 1);
    gradglob.seed = 46;
    fill(shape, 130, 90, 400, 300);
    one = pixels();
    undo();
    EXPECT_TRUE(one == eight) << "shape " << shape;
    mthr.stopLiveThreads();
    mthr.threadsCount = 8;
    // Back to 8 workers for the next shape.
    mthr.startLiveThreads();
  }
}

}  // namespace
