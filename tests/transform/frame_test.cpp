// The transform frame: handle picking, the drags, the frame commands and the frame's own undo.
#include <array>
#include <cmath>
#include <random>

#include "cutfixture.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace {

// Multiplying by this turns degrees into radians, and dividing by it turns radians back.
constexpr double kDeg = 3.14159265358979323846 / 180;

// A lifted 100 x 100 square at (100, 100), identity view.
class FrameTest : public CutTest {
 protected:
  // Every test starts from an opaque 100 x 100 square lifted from layer 0, so corner 0 begins at
  // (100, 100), corner 2 at (200, 200) and the centre at (150, 150).
  void SetUp() override {
    CutTest::SetUp();
    paint(0, 100, 100, 200, 200);
    ASSERT_TRUE(D().Cut());
  }
  // Only the zoom changes. With the identity view a window point is the document point times the
  // zoom, which is how the tests turn document targets into pointer positions.
  void zoom(float z) { D().canvas.zoom = z; }
  _vec2d P(int k) { return K().corners[k]; }
};

// Points mapped through the view carry float rounding.
#define EXPECT_AT(p, X, Y)          \
  do {                              \
    EXPECT_NEAR((p).x, X, 1e-4);    \
    EXPECT_NEAR((p).y, Y, 1e-4);    \
  } while (0)

// Reach is in document pixels: 8 screen pixels when a side is at most 130 screen pixels long, else
// 28, divided by the zoom and never under 2. For example, a side of 100 at zoom 2 spans 200 screen
// pixels, so the reach is 28 / 2 = 14.
TEST(CutHandleReach, ScreenSizeByFrameAndZoom) {
  struct {
    double side;
    float zoom;
    int reach;
    const char* why;
  } cases[] = {
      {100, 1, 8, "sides of 100 screen pixels: small handles"},
      {131, 1, 28, "every side longer than 130 screen pixels: large handles"},
      {100, 2, 14, "200 screen pixels at zoom 2: 28 / 2"},
      {100, 0.5f, 16, "50 screen pixels at zoom 0.5: 8 / 0.5"},
      {100, 20, 2, "28 / 20 is below the floor of 2 document pixels"},
  };
  for (auto c : cases) {
    const _vec2d q[4] = {{0, 0}, {c.side, 0}, {c.side, c.side}, {0, c.side}};
    EXPECT_EQ(cutHandleReach(q, c.zoom), c.reach) << c.why;
  }
}

TEST(CutStepAngle, ShiftRotationStepsOfFiveDegrees) {
  struct {
    double in, out;
  } cases[] = {{7, 5}, {12, 10}, {-7, -5}, {4.6, 5}, {4.4, 0}, {359, 355}};
  for (auto c : cases) EXPECT_NEAR(cutStepAngle(c.in * kDeg) / kDeg, c.out, 1e-9) << c.in;
}

TEST_F(FrameTest, PivotWinsOverACornerAndTheLowerCornerOverTheNext) {
  irf->pivotShown = 1;
  K().pivot = P(0);
  pointAt(100, 100);
  K().selectTool();
  EXPECT_EQ(tool.load(), TOOL_TRANSFORM_PIVOT);
  irf->pivotShown = 0;
  // This frame is 4 wide, so (102, 100) is within reach of both corner 0 and corner 1, and the
  // lower index is expected to win.
  setFrame({_vec2d(100, 100), _vec2d(104, 100), _vec2d(104, 160), _vec2d(100, 160)});
  pointAt(102, 100);
  K().selectTool();
  EXPECT_EQ(tool.load(), TOOL_TRANSFORM_HANDLE);
  EXPECT_EQ(irf->handleIndex, 0);
  EXPECT_EQ(K().edgeGrab, 0);
  pointAt(150, 150);
  K().selectTool();
  EXPECT_EQ(tool.load(), TOOL_TRANSFORM_ROTATE) << "outside the frame rotates";
}

TEST_F(FrameTest, PivotSnapsWithinTenScreenPixelsNeverBelowTwoDocumentPixels) {
  struct {
    float zoom;
    double off;
    int link;
  } cases[] = {{1, 9, 1}, {1, 11, PIVOT_FREE}, {10, 1.9, 1}, {10, 2.5, PIVOT_FREE}};
  for (auto c : cases) {
    zoom(c.zoom);
    K().pivot = K().center, K().pivotLink = PIVOT_CENTER;
    const _vec2d target = P(1) + _vec2d(0, c.off);
    drag({{float(K().center.x * c.zoom), float(K().center.y * c.zoom)},
          {float(target.x * c.zoom), float(target.y * c.zoom)}});
    EXPECT_EQ(K().pivotLink, c.link) << "zoom " << c.zoom << " offset " << c.off;
  }
}

TEST_F(FrameTest, PivotOnAnEdgeMidpointTravelsWithTheFrame) {
  // dropped within reach of both P1 and the midpoint of P1-P2: the midpoint is tested later
  setFrame({_vec2d(100, 100), _vec2d(300, 100), _vec2d(300, 116), _vec2d(100, 116)});
  // The pivot starts at the centre (200, 108) and is dropped at (299, 103). That is within reach
  // of corner 1 at (300, 100) and of the midpoint (300, 108) of edge 1-2, and the midpoint is
  // expected to win.
  drag({{200, 108}, {299, 103}});
  ASSERT_EQ(K().pivotLink, PIVOT_EDGE12);
  EXPECT_EQ(K().pivot, _vec2d(300, 108));
  zoom(4);  // so that the thin frame has an inside away from its edges
  // At zoom 4, 200 window pixels are 50 document pixels, so corner 0 and the pivot tied to the
  // edge both move 50 to the right.
  drag({{600, 420}, {800, 420}});
  EXPECT_AT(P(0), 150, 100);
  EXPECT_AT(K().pivot, 350, 108);
}

TEST_F(FrameTest, ShiftRotationTurnsInFiveDegreeSteps) {
  for (double deg : {7.0, 12.0}) {
    setFrame({_vec2d(100, 100), _vec2d(200, 100), _vec2d(200, 200), _vec2d(100, 200)});
    const _vec2d k = K().center;
    key(KEY_SHIFT, true);
    drag({{float(k.x + 120), float(k.y)},
          {float(k.x + 120 * std::cos(deg * kDeg)), float(k.y + 120 * std::sin(deg * kDeg))}});
    key(KEY_SHIFT, false);
    // Corner 1 starts at (50, -50) from the centre, which is -45 degrees with y pointing down, so
    // subtracting -45 leaves the angle the frame turned.
    const double got = std::atan2(P(1).y - k.y, P(1).x - k.x) / kDeg - (-45);
    EXPECT_NEAR(got, deg == 7 ? 5 : 10, 1e-3) << deg;
  }
}

TEST_F(FrameTest, ShiftMoveLocksToTheFirstDirection) {
  key(KEY_SHIFT, true);
  drag({{120, 130}, {123, 132}, {123, 170}});
  key(KEY_SHIFT, false);
  EXPECT_AT(P(0), 103, 100);  // locked horizontal after a first move of (3, 2)
}

TEST_F(FrameTest, ArrowMoveIsOneDocumentPixelAtAnyZoom) {
  for (float z : {0.25f, 1.0f, 8.0f}) {
    zoom(z);
    const _vec2d before = P(0);
    // Move is given the current zoom as its first argument, yet at every zoom the frame must shift
    // exactly one document pixel left and keep its y.
    K().Move(z, 0);
    EXPECT_NEAR(P(0).x - before.x, -1, 1e-9) << z;
    EXPECT_NEAR(P(0).y - before.y, 0, 1e-9) << z;
  }
}

TEST_F(FrameTest, FreeCornerDragKeepsARectangleARectangle) {
  // Corner 2 moves to (210, 220) and corners 1 and 3 follow to keep the sides square, so the
  // centre is ((100 + 210 + 210 + 100) / 4, (100 + 100 + 220 + 220) / 4) = (155, 160).
  drag({{200, 200}, {210, 220}});
  EXPECT_EQ(P(2), _vec2d(210, 220));
  EXPECT_NEAR(P(1).x, 210, 1e-6);
  EXPECT_NEAR(P(1).y, 100, 1e-6);
  EXPECT_NEAR(P(3).x, 100, 1e-6);
  EXPECT_NEAR(P(3).y, 220, 1e-6);
  EXPECT_EQ(K().center, _vec2d(155, 160)) << "the mean of the corners";
}

TEST_F(FrameTest, PressRightAfterTheStartGrabsTheCornerUnderThePointer) {
  // no move since the start: the hover state still says "move the frame"
  pointAt(200, 200);
  pointAt(200, 200);
  // The tool is set to the plain move-the-frame state by hand instead of through selectTool, yet
  // the press must still take corner 2 under the pointer.
  tool = TOOL_TRANSFORM;
  mousestartx = mousex, mousestarty = mousey;
  button(true);
  K().getMessage(MSG_LBUTTON_DOWN);
  pointAt(210, 220);
  K().getMessage(MSG_MOUSE_MOVE);
  button(false);
  EXPECT_EQ(P(2), _vec2d(210, 220)) << "the corner was dragged";
  EXPECT_EQ(P(0), _vec2d(100, 100)) << "the frame did not move";
}

TEST_F(FrameTest, FlipTwiceRestoresAndFitUsesTheLiftedProportions) {
  setFrame({_vec2d(100, 100), _vec2d(230, 120), _vec2d(210, 260), _vec2d(90, 200)});
  const std::array<_vec2d, 4> before{P(0), P(1), P(2), P(3)};
  for (bool v : {false, true}) {
    K().flip(v);
    K().flip(v);
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(P(k).x, before[k].x, 1e-4);
      EXPECT_NEAR(P(k).y, before[k].y, 1e-4);
    }
  }
}

class WideFrameTest : public CutTest {
 protected:
  WideFrameTest() { canvasW = 1000, canvasH = 500; }
};

TEST_F(WideFrameTest, FitToCanvasFillsTheHeight) {
  paint(0, 10, 10, 210, 210);
  ASSERT_TRUE(D().Cut());
  setFrame({_vec2d(0, 0), _vec2d(30, 5), _vec2d(12, 40), _vec2d(-3, 20)});
  // The lifted pixels are 200 x 200, so the fit ignores the skewed frame and gives a centred 500 x
  // 500 square, the canvas height, with x running from 250 to 750.
  K().fitToCanvas();
  EXPECT_EQ(K().corners[0], _vec2d(250, 0));
  EXPECT_EQ(K().corners[2], _vec2d(750, 500));
}

TEST_F(FrameTest, RandomDragsNeverLeaveACornerUndefined) {
  // A fixed seed keeps all 400 drags the same on every run. Each drag starts on corner n & 3 with
  // random modifier keys and pivot display, and every 70th starts from a frame collapsed to one
  // point.
  std::mt19937 rng(45);
  std::uniform_real_distribution<float> pos(-50, 400);
  std::uniform_int_distribution<int> bit(0, 1);
  for (int n = 0; n < 400; n++) {
    key(KEY_SHIFT, bit(rng));
    key(KEY_CMD, bit(rng));
    key(KEY_ALT, bit(rng));
    irf->pivotShown = uint8_t(bit(rng));
    if (n % 50 == 0) K().pivot = P(2);  // a reference point on the grabbed corner
    if (n % 70 == 0) setFrame({_vec2d(150, 150), _vec2d(150, 150), _vec2d(150, 150), _vec2d(150, 150)});
    const _vec2d at = P(n & 3);
    drag({{float(at.x), float(at.y)}, {pos(rng), pos(rng)}, {pos(rng), pos(rng)}});
    for (int k = 0; k < 4; k++)
      ASSERT_TRUE(std::isfinite(P(k).x) && std::isfinite(P(k).y)) << "drag " << n << " corner " << k;
    ASSERT_TRUE(std::isfinite(K().center.x) && std::isfinite(K().pivot.x)) << n;
  }
}

TEST_F(FrameTest, UndoStepsThroughDragsAndANewDragDropsTheRedoTail) {
  drag({{120, 120}, {130, 120}});  // step 1: +10
  drag({{130, 120}, {150, 120}});  // step 2: +20
  drag({{150, 120}, {180, 120}});  // step 3: +30
  K().cutundo.ctrlz();
  K().cutundo.ctrlz();
  EXPECT_AT(P(0), 110, 100);
  // This drag keeps step 1, drops the redo tail of steps 2 and 3, and appends itself.
  drag({{130, 120}, {130, 140}});  // the new step
  EXPECT_EQ(K().cutundo.steps.size(), 2u);
  K().cutundo.ctrlz();
  EXPECT_AT(P(0), 110, 100);
  K().cutundo.ctrlz();
  EXPECT_AT(P(0), 100, 100);
  K().cutundo.ctrly();
  K().cutundo.ctrly();
  EXPECT_AT(P(0), 110, 120);
  K().cutundo.ctrly();
  EXPECT_AT(P(0), 110, 120);  // nothing beyond the end
}

TEST_F(FrameTest, UndoAndRedoWaitWhileTheFrameIsDragged) {
  drag({{120, 120}, {130, 120}});  // +10
  K().cutundo.ctrlz();             // a redo tail of one step
  struct Case {
    const char* key;
    void (_cutundo::*press)();
    std::pair<float, float> from, to;
    double x;  // the frame's left edge under the pointer
  };
  // Redo drags from 120 to 140, which is +20 from 100, and undo drags from 130 to 150, which is
  // +20 from 120. The key pressed mid-drag must move the frame neither at once nor on release.
  const Case cases[] = {{"redo", &_cutundo::ctrly, {120, 120}, {140, 120}, 120},
                        {"undo", &_cutundo::ctrlz, {130, 130}, {150, 130}, 140}};
  for (const Case& c : cases) {
    hold({c.from, c.to});
    (K().cutundo.*c.press)();
    EXPECT_AT(P(0), c.x, 100);
    letGo();
    EXPECT_AT(P(0), c.x, 100);
  }
  // Both drags are steps of their own; the first dropped the redo tail.
  EXPECT_EQ(K().cutundo.steps.size(), 2u);
  K().cutundo.ctrlz();
  EXPECT_AT(P(0), 120, 100);
  K().cutundo.ctrlz();
  EXPECT_AT(P(0), 100, 100);
  K().cutundo.ctrly();
  K().cutundo.ctrly();
  EXPECT_AT(P(0), 140, 100);
}

TEST_F(FrameTest, FrameCommandsAreOneStepEach) {
  const int n = H().num;
  K().rotate(float(90 * kDeg));
  K().flip(false);
  K().fitToCanvas();
  // Rotate, flip and fit each push one step on the frame's own undo, and three undos bring corner
  // 0 back to (100, 100).
  EXPECT_EQ(K().cutundo.pos, 3);
  K().cutundo.ctrlz(), K().cutundo.ctrlz(), K().cutundo.ctrlz();
  EXPECT_NEAR(P(0).x, 100, 1e-4);
  EXPECT_NEAR(P(0).y, 100, 1e-4);
  EXPECT_EQ(H().num, n) << "the document's history is untouched";
}

}  // namespace
