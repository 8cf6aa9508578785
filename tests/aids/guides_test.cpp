// Perspective guides: placement, the line sets each density draws, editing the ground spacing,
// snapping a stroke onto its line to the vanishing point, the horizon distance of the dynamics;
// and the Shift straight line: its preview pieces and the samples of a Shift press.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "aidsfixture.h"
#include "aids/_guides.h"
#include "aids/_ruler.h"
#include "aids/_shiftdraw.h"
#include "../brush/dabfixture.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace {

class GuidesTest : public AidsTest {
 protected:
  void SetUp() override {
    makeAidsDoc(1920, 1080);
    D().guideMode = 1;
    G().resetPosition();
  }
  _guides& G() { return D().guides; }
};

// Lines parallel to the horizon (angle 0) at the given distances below it, and rays from O.
struct LineSet {
  std::vector<double> across;
  int rays = 0;
};
LineSet classify(const std::vector<_guidesline>& lines, const _guides& g) {
  LineSet s;
  for (const _guidesline& l : lines) {
    if (l.y1 == l.y2) s.across.push_back(l.y1 - g.origin[1]);
    else if (l.x1 == g.origin[0] && l.y1 == g.origin[1]) s.rays++;
  }
  std::sort(s.across.begin(), s.across.end());
  return s;
}

}  // namespace

TEST_F(GuidesTest, PlacementOnTheDocument) {
  EXPECT_EQ(G().origin[0], 960);
  EXPECT_EQ(G().origin[1], 540);
  EXPECT_EQ(G().handle2[0], 960);
  EXPECT_EQ(G().handle2[1], 910);
  EXPECT_EQ(G().handle3[0], 480);
  EXPECT_EQ(G().handle1[0], 1440);
  EXPECT_EQ(G().handle1[1], 810);
  EXPECT_FLOAT_EQ(G().groundSpacing, 490);
  EXPECT_FLOAT_EQ(G().horizonAngle, 0);
}

TEST_F(GuidesTest, EachDensityDrawsItsLineSet) {
  // density 1: f = 3.3, the horizon, the ground line and two rays through handles W/4 aside
  LineSet full = classify(G().frameLines(1920, 1080, 0.8f, 1), G());
  EXPECT_EQ(full.across, (std::vector<double>{0, 490}));
  EXPECT_EQ(full.rays, 2);
  EXPECT_EQ(G().handle2[1], 540 + 490);
  EXPECT_EQ(G().handle1[0] - G().handle2[0], 480);
  EXPECT_EQ(G().handle2[0] - G().handle3[0], 480);
  // 0.95 already counts as above 3.2 in single precision
  EXPECT_EQ(classify(G().frameLines(1920, 1080, 0.8f, 0.95f), G()).rays, 2);
  // density 0.04: f = 1.38, n = 21: 20 lines beyond the ground line and 20 between it and the
  // horizon, and a fan of 19 rays on each side
  const std::vector<_guidesline> sparse = G().frameLines(1920, 1080, 0.8f, 0.04f);
  LineSet s = classify(sparse, G());
  ASSERT_EQ(s.across.size(), 42u);
  EXPECT_EQ(s.rays, 38);
  int beyond = 0, between = 0;
  for (double d : s.across) beyond += d > 490.5, between += d > 0 && d < 489.5;
  EXPECT_EQ(beyond, 20);
  EXPECT_EQ(between, 20);
  EXPECT_NEAR(s.across.back(), 490 * std::pow(1.38, 20), 490 * std::pow(1.38, 20) * 1e-5);
  // the fan's handles end 120 f^2 from handle2
  EXPECT_NEAR(G().handle1[0] - G().handle2[0], 120 * 1.38 * 1.38, 1);
  // the outermost rays are faint: opacity + 0.1 - 20/20
  EXPECT_NEAR(sparse[42].alpha, 0.8f + 0.1f - 1, 1e-6);
  // a ground spacing below 0.1 is drawn at 0.1
  G().groundSpacing = -5;
  G().frameLines(1920, 1080, 0.8f, 1);
  EXPECT_FLOAT_EQ(G().groundSpacing, 0.1f);
}

TEST_F(GuidesTest, DraggingTheGroundHandleAddsTheMovement) {
  G().frameLines(1920, 1080, 0.8f, 1);  // handle2 where the frame puts it
  const int hx = G().handle2[0], hy = G().handle2[1];
  pointer(hx, hy);
  G().getMessage(MSG_MOUSE_MOVE);
  EXPECT_EQ(tool, TOOL_GUIDE_HOVER);
  wacom->buttonDown.exchange(1);
  G().getMessage(MSG_LBUTTON_DOWN);
  EXPECT_EQ(tool, TOOL_GUIDE_DRAG);
  EXPECT_EQ(irf->capturedHandle, 2);
  pointer(hx + 10, hy - 4);
  G().getMessage(MSG_MOUSE_MOVE);
  EXPECT_FLOAT_EQ(G().groundSpacing, 496);
  wacom->buttonDown.exchange(0);
  G().getMessage(MSG_LBUTTON_UP);
  EXPECT_EQ(tool, TOOL_BRUSH);
}

TEST_F(GuidesTest, StrokesRunOnTheirLineToTheVanishingPoint) {
  // O = (960, 540)
  struct Case {
    const char* why;
    double sx, sy, x, y, wantX, wantY;
  } cases[] = {
      {"farther horizontally: x stays, y from the line", 160, 140, 360, 0, 360, 240},
      {"farther vertically: y stays, x from the line", 760, 140, 0, 240, 810, 240},
      {"a start on the vanishing point keeps the point", 960, 540, 100, 200, 100, 200},
  };
  for (const Case& c : cases) {
    G().startStroke(c.sx, c.sy);
    double x = c.x, y = c.y;
    G().snapPoint(x, y);
    EXPECT_NEAR(x, c.wantX, 1e-3) << c.why;
    EXPECT_NEAR(y, c.wantY, 1e-3) << c.why;
  }
}

TEST_F(GuidesTest, HorizonDistanceCountsGroundSpacings) {
  EXPECT_DOUBLE_EQ(G().horizonDistance(10, 540 + 245), 0.5);
  EXPECT_DOUBLE_EQ(G().horizonDistance(10, 540 - 980), 2);
  G().groundSpacing = 0;  // floored at 0.1
  EXPECT_NEAR(G().horizonDistance(10, 541), 10, 1e-5);
}

TEST(ShiftLine, PreviewPiecesAreOneTwoOrTwentyPixels) {
  struct Case {
    double length, pieces;
  } cases[] = {{150, 150}, {200, 200}, {600, 300}, {800, 400}, {1000, 50}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(_shiftdraw::pieceCount(c.length), c.pieces) << c.length;
}

class ShiftPressTest : public DabTest {
 protected:
  void SetUp() override {
    DabTest::SetUp();
    keyb = new _keyboard[1];
    keyb->init();
    wacom = new _wacom();
    D().canvas.offsetX = D().canvas.offsetY = 0;  // window points are document points
    tool = maintool = TOOL_BRUSH;
  }
  void TearDown() override {
    delete[] keyb;
    keyb = nullptr;
    delete wacom;
    wacom = nullptr;
    shiftd = _shiftdraw();
    DabTest::TearDown();
  }
};

TEST_F(ShiftPressTest, BeforeAnyStrokeShiftShowsNoLineAndAPressPaintsAPlainDab) {
  // no line from the canvas corner: nothing has been painted to start one from
  keyb->pressed[KEY_SHIFT] = 1;
  mousex = 300, mousey = 200;
  keyb->straightLineKey();
  EXPECT_FALSE(shiftd.previewShown);
  ASSERT_FALSE(toolBrush_onMouseLeftDown(300, 200));
  EXPECT_EQ(M().strokes.back().top, 0);
  EXPECT_DOUBLE_EQ(M().strokes.back().samples[0].posX, 300);
  EXPECT_FALSE(shiftd.lineActive);
}

TEST_F(ShiftPressTest, AShiftPressDrawsAStraightLineFromTheLastStroke) {
  shiftd.lineStart[0] = 100, shiftd.lineStart[1] = 100, shiftd.hasLineStart = true;
  keyb->pressed[KEY_SHIFT] = 1;
  ASSERT_TRUE(keyb->defkeyPressed(KEY_ENTRY_STRAIGHT_LINE));
  mousex = 300, mousey = 200;
  ASSERT_FALSE(toolBrush_onMouseLeftDown(300, 200));
  const _mazpoints& st = M().strokes[0];
  ASSERT_EQ(st.top, 12);  // start, eleven points along the line, the pointer's own sample
  EXPECT_TRUE(shiftd.lineActive);
  EXPECT_FALSE(shiftd.previewShown);
  for (int i = 0; i <= 11; i++) {
    const _point& p = st.samples[size_t(i)];
    EXPECT_FLOAT_EQ(p.pressure, 1) << i;
    EXPECT_NEAR((p.posY - 100) * 2, p.posX - 100, 1e-9) << i;  // on the line
  }
  EXPECT_DOUBLE_EQ(st.samples[11].posX, 300);
  EXPECT_DOUBLE_EQ(st.samples[12].posX, 300);
  // with the ruler on, Shift is the ruler's key: a normal press
  D().ruler.enabled = 1;
  ASSERT_FALSE(toolBrush_onMouseLeftDown(300, 200));
  EXPECT_EQ(M().strokes.back().top, 0);
}
