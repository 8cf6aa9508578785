// The drawing aids drawn over a dark 200 x 200 canvas at zoom 1 into an offscreen target: the
// ruler's grey line at the aids' opacity and its ghost at 0.3 times that, orange drawn one pixel
// wider, the family colours of a perspective ruler, no handles while the aids are locked; the
// stabiliser's rope in white over dark paint and black over light at alpha 0.8.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../document/docfixture.h"
#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "aids/_ruler.h"
#include "files/_options.h"
#include "gltarget.h"
#include "platform/maincode.h"
#include "windows/_tools.h"

using namespace tstest;

namespace {

class AidsOverlay : public DocTest {
 protected:
  std::unique_ptr<InterfaceGlobals> globals;
  std::unique_ptr<GLTarget> target;
  void SetUp() override {
    if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why();
    globals = std::make_unique<InterfaceGlobals>();
    target = std::make_unique<GLTarget>(200, 200);
    makeDoc(200, 200, 1);
    D().canvas.zoom = 1;
    D().canvas.offsetX = D().canvas.offsetY = 0;
    D().canvas.rotation = 0;
    paint(0);
    opt.overlayLineWidth.max = 1;
    R().enabled = 1;
    D().rulerPlacePending = 0;
    tool = maintool = TOOL_BRUSH;
  }
  void TearDown() override {
    target.reset();
    globals.reset();
    DocTest::TearDown();
  }
  _ruler& R() { return D().ruler; }
  void paint(uint8_t v) { std::memset(D().renderData, v, size_t(D().canvasBytes(4))); }
  int red(int x, int y) { return target->at(x, y)[0]; }
};

}  // namespace

TEST_F(AidsOverlay, LineRulerGhostAndHandles) {
  R().rulerKind = RULER_LINE;
  R().linePoint1[0] = 20, R().linePoint1[1] = 100.5f;
  R().linePoint2[0] = 60, R().linePoint2[1] = 100.5f;
  irf->aidsOpacity.max = 0.8f;
  mousex = 120, mousey = 150.5f;  // the ghost runs through the pointer
  target->clear(0, 0, 0, 1);
  R().draw();
  target->read();
  const int line = red(150, 100), ghost = red(150, 150);
  EXPECT_NEAR(line, 178 * 0.8, 6);
  EXPECT_NEAR(double(ghost) / line, 0.3, 0.04);
  EXPECT_EQ(red(150, 99), 0);  // one pixel wide
  EXPECT_GT(red(20, 95), 0) << "the handle of linePoint1";
  // locked aids draw no handle; the user's orange is one pixel wider
  irf->aidsFlag = true;
  irf->rulerColorMode = 2;
  irf->rulerColor = {1, 90.0f / 255, 0, 1};
  target->clear(0, 0, 0, 1);
  R().draw();
  target->read();
  EXPECT_EQ(red(20, 95), 0);
  EXPECT_GT(red(150, 99), 0);
  EXPECT_GT(red(150, 101), 0);
}

TEST_F(AidsOverlay, PerspectiveFamiliesInTheirColours) {
  R().resetPosition();  // e = 12: P (100, 124), V1 (40, 124), V2 (160, 124)
  R().rulerKind = RULER_PERSP2;
  irf->rulerColorMode = 1;
  irf->rulerFamilyByKey = true;
  R().shiftDirection = 1;
  irf->somemenu = 0;  // a pop-up is open: no ghost lines
  target->clear(0, 0, 0, 1);
  R().draw();
  target->read();
  // brightest pixel near a point of each family's first line, 30 px from its vanishing point
  auto colourNear = [&](const _vec2d& from, const _vec2d& through) {
    const double d = std::hypot(through.x - from.x, through.y - from.y);
    const int cx = int(from.x + 30 * (through.x - from.x) / d), cy = int(from.y + 30 * (through.y - from.y) / d);
    const uint8_t* best = target->at(cx, cy);
    for (int j = -2; j <= 2; j++)
      for (int i = -2; i <= 2; i++) {
        const uint8_t* p = target->at(cx + i, cy + j);
        if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
      }
    return std::vector<int>{best[0], best[1], best[2]};
  };
  const std::vector<int> green = colourNear(R().vanish1, R().vanish1Handle1);
  EXPECT_GT(green[1], 100);
  EXPECT_LT(green[0], 30);
  const std::vector<int> orange = colourNear(R().vanish2, R().vanish2Handle1);
  EXPECT_GT(orange[0], 100);
  EXPECT_NEAR(double(orange[1]) / orange[0], 90.0 / 255, 0.08);
  const std::vector<int> red = colourNear(R().verticalHandle, R().perspCenter);
  EXPECT_GT(red[0], 100);
  EXPECT_LT(red[1], 30);
  // a frame keeps the family chosen by key, and starts it at 0 when none was chosen
  R().shiftDirection = -1;
  R().draw();
  EXPECT_EQ(R().shiftDirection, 0);
  irf->rulerFamilyByKey = false;
  R().draw();
  EXPECT_EQ(R().shiftDirection, -1);
}

TEST_F(AidsOverlay, RopeIsWhiteOverDarkAndBlackOverLight) {
  brushf.clear();
  brushf.emplace_back().init();
  currentBrush = 0;
  brush = &brushf[0];
  _brush& B = brushf[0];
  B.ropeOn = true;
  B.ropeSpring = false;
  B.stabilizer.weight = 0;
  B.stabilizer.weightThreshold = 0.5f;
  B.ropeLength = 40, B.ropeHalf = 20;
  mazok = new _mazok[2];
  mazok[0].points.assign(4, _point{});
  for (_point& p : mazok[0].points) p.posX = 20, p.posY = 100.5;
  D().canvas.strokeActive.exchange(1);
  mousex = 180, mousey = 100.5f;
  int deviation[2] = {};
  for (uint8_t canvas : {uint8_t(0), uint8_t(255)}) {
    paint(canvas);
    target->clear(0.5f, 0.5f, 0.5f, 1);
    B.drawSpring();
    target->read();
    // the strongest pixel of the rope (it sags below the straight line) over the grey 128
    int v = 128;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 200; x++) v = canvas == 0 ? std::max(v, red(x, y)) : std::min(v, red(x, y));
    deviation[canvas ? 1 : 0] = v - 128;
  }
  // The same pieces in opaque white give the full strength the coverage allows.
  const _springshape shape = springShape({180, 100.5}, {20, 100.5}, B.ropeLength, 1, false, {0, 0}, B.ropeHalf);
  target->clear(0.5f, 0.5f, 0.5f, 1);
  glEnable(GL_LINE_SMOOTH);
  glColor4f(1, 1, 1, 1);
  for (size_t i = 1; i < shape.rope.size(); i++)
    lineGlMatrix(float(shape.rope[i - 1].x), float(shape.rope[i - 1].y), float(shape.rope[i].x), float(shape.rope[i].y));
  target->read();
  int full = 128;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 200; x++) full = std::max(full, red(x, y));
  // white over the dark canvas, black over the light one, both at alpha 0.8 (0.64 would fall
  // 15 short): no piece dimmed
  EXPECT_NEAR(deviation[0], 0.8 * (full - 128), 6);
  EXPECT_NEAR(-deviation[1], 0.8 * (full - 128), 6);
  delete[] mazok;
  mazok = nullptr;
  brush = nullptr;
  brushf.clear();
}
