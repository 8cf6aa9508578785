// The interface frame and timers: drawing order, keeping windows on the screen, hidden panels,
// window textures, the per-tick timers, the long press and the inertial scroller.
#include <gtest/gtest.h>

#include "render/gltarget.h"
#include "ui/uiworld.h"

using tstest::GLTarget;
using tstest::sharedGL;
using tstest::UiWorld;

extern double FPSherz;

#define NEED_GL() \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

namespace {

// A frame into a 200 x 150 target standing for the main window.
struct FrameWorld : UiWorld {
  GLTarget target{200, 150};
  FrameWorld() {
    WindowWidth = DisplayWidth = 200;
    WindowHeight = DisplayHeight = 150;
    irf->toolbarDocked = false;
    irf->mainWndMaximized = 0;
    for (int i = 0; i < 80; i++) wnd[i].sharedTex4096 = 1;  // no texture upkeep
  }
  _wnd& panel(int n, float x, float y, float w, float h, _rgbaf c) {
    _wnd& W = place(n, x, y, w, h);
    W.captionHeight = 0;
    W.colors[0] = c;
    return W;
  }
  void frame() {
    irf->drawWnds();
    target.bind();
    target.read();
  }
};

const _rgbaf kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

}  // namespace

TEST(Frame, WindowsAreDrawnFromTheBottomOfTheDrawingOrderUp) {
  NEED_GL();
  FrameWorld f;
  f.panel(9, 10, 10, 60, 60, kRed);
  f.panel(15, 40, 40, 60, 60, kBlue);  // order 15 is above 9
  f.frame();
  EXPECT_GT(f.target.at(50, 50)[2], 200);
  EXPECT_GT(f.target.at(20, 20)[0], 200);
  swapArrange(wnd[9].order);
  f.target.clear(0, 0, 0, 0);
  f.frame();
  EXPECT_GT(f.target.at(50, 50)[0], 200) << "raised window 9 covers 15";
}

TEST(Frame, HiddenPanelsLeaveOnlyPopupsAndKeptWindows) {
  NEED_GL();
  FrameWorld f;
  f.panel(9, 0, 0, 40, 40, kRed);
  f.panel(15, 50, 0, 40, 40, kRed).keepShown = 1;
  f.panel(47, 100, 0, 40, 40, kRed).popup = 1;
  irf->panelsFl = false;
  f.frame();
  EXPECT_FALSE(f.target.lit(20, 20));
  EXPECT_TRUE(f.target.lit(70, 20));
  EXPECT_TRUE(f.target.lit(120, 20));
}

TEST(Frame, WindowsAreKeptOnTheScreenExceptWhileDragged) {
  NEED_GL();
  FrameWorld f;
  _wnd& w = f.panel(9, 180, -5, 40, 40, kRed);
  f.frame();
  EXPECT_FLOAT_EQ(w.x, 160);
  EXPECT_FLOAT_EQ(w.y, 0);
  // While dragged by the pointer it may hang off the right edge.
  w.x = 180;
  irf->activeWnd = 9;
  tool = 4;
  irf->pressedFl = true;
  wacom->buttonDown.store(1);
  f.frame();
  EXPECT_FLOAT_EQ(w.x, 180);
  // The menu bar is never pushed.
  _wnd& menu = f.panel(6, 190, 0, 400, 20, kBlue);
  f.frame();
  EXPECT_FLOAT_EQ(menu.x, 190);
}

TEST(Frame, PopupsKeepEightyPixelsFromTheBottomUnlessTallerThanTheWindow) {
  NEED_GL();
  FrameWorld f;
  _wnd& p = f.panel(47, 10, 60, 40, 40, kRed);
  p.popup = 1;
  f.frame();
  EXPECT_FLOAT_EQ(p.y, 30);  // 150 - 40 - 80
  _wnd& tall = f.panel(43, 10, 60, 40, 200, kRed);
  tall.popup = 1;
  f.frame();
  EXPECT_FLOAT_EQ(tall.y, 60);
}

TEST(Frame, WindowsStayBelowTheToolOptionsBar) {
  NEED_GL();
  FrameWorld f;
  wnd[WND_TOP_MENU].height = 20;
  irf->toolbarDocked = true;
  // Held a little low while dragged, the docked bar still shows right under the menu bar, 43 high.
  f.panel(18, 0, 23, 200, 43, kBlue);
  _wnd& w = f.panel(9, 150, 30, 40, 40, kRed);
  // A column with one window: it starts at the same edge, so frames neither push it nor grow it.
  _marg& m = irf->marg[0];
  m.position();
  _wnd& docked = f.panel(11, m.x, 0, m.width, 60, kRed);
  docked.margin = 0;
  m.wnds[m.count++] = 11;
  m.stack();
  const float height = docked.height;
  for (int i = 0; i < 3; i++) f.frame();
  EXPECT_FLOAT_EQ(w.y, 20 + 43);
  EXPECT_FLOAT_EQ(m.y, 20 + 43);
  EXPECT_FLOAT_EQ(docked.y, 20 + 43);
  EXPECT_FLOAT_EQ(docked.height, height);
}

TEST(Frame, AnOwnTextureLivesOnlyWhileItsWindowIsShown) {
  NEED_GL();
  FrameWorld f;
  _wnd& w = f.panel(8, 0, 0, 40, 40, kRed);
  w.sharedTex4096 = 0;
  f.frame();
  ASSERT_NE(w.texture, 0u);
  EXPECT_TRUE(glIsTexture(w.texture));
  w.visible = 0;
  const GLuint t = w.texture;
  f.frame();
  EXPECT_EQ(w.texture, 0u);
  EXPECT_FALSE(glIsTexture(t));
  w.visible = 1;
  w.redraw = 0;
  f.frame();
  EXPECT_NE(w.texture, 0u);
}

TEST(Timers, MenuBarRedrawsOnceASecondAndTool46SendsMovesEveryHalfSecond) {
  UiWorld u;
  u.place(11, 100, 100, 200, 200);
  irf->activeWnd = 11;
  wnd[6].redraw = 0;  // windows start dirty
  FPSherz = 0.3;
  tool = 46;
  irf->calcCursorAnimTimer();  // 0.3 s
  EXPECT_FALSE(wnd[6].redraw);
  EXPECT_TRUE(u.log.empty());
  irf->calcCursorAnimTimer();  // 0.6 s: one synthetic move
  ASSERT_FALSE(u.log.empty());
  EXPECT_EQ(u.log.front(), "wnd 11 512");
  irf->calcCursorAnimTimer();
  irf->calcCursorAnimTimer();  // 1.2 s
  EXPECT_TRUE(wnd[6].redraw);
  EXPECT_FLOAT_EQ(irf->menuBarTimer, 0);
}

TEST(LongPress, FiresOnceAfterAQuarterSecondUnlessMovedOrReleased) {
  struct Case {
    const char* what;
    float dx, dy;
    bool release;
    bool fires;
  };
  const Case cases[] = {
      {"held still", 0, 0, false, true},
      {"moved sideways", 30, 0, false, true},
      {"moved 5 px down", 0, 5, false, false},
      {"released", 0, 0, true, false},
  };
  for (const Case& c : cases) {
    UiWorld u;
    u.place(9, 100, 100, 200, 200);
    mousex = 150, mousey = 150;
    wacom->buttonDown.store(1);
    irf->wp.set(40, 40, 20, 20, 9);
    mousex += c.dx, mousey += c.dy;
    if (c.release) wacom->buttonDown.store(0);
    notRealDrawFl = true;  // the flash needs no pixels here
    for (int i = 0; i < 4; i++) {
      irf->wp.elapsed += 0.1f;
      irf->wp.make();
    }
    int fired = 0;
    for (const std::string& e : u.log) fired += e == "wnd 9 7899";
    EXPECT_EQ(fired, c.fires ? 1 : 0) << c.what;
  }
}

TEST(SmartMove, FollowsThePointerThenCoastsWithFrictionAndBounces) {
  UiWorld u;
  u.place(9, 0, 0, 400, 400);
  float v = 30;
  irf->smove.set(&v, 0, 100, 9, 0);
  EXPECT_EQ(tool, 74);
  mouseoldy = 100, mousey = 110;
  irf->smove.move(1);
  EXPECT_FLOAT_EQ(v, 40);
  mouseoldy = 110, mousey = 130;  // a flick of 20 px
  irf->smove.move(1);
  irf->smove.move(2);
  EXPECT_TRUE(irf->smove.coasting);
  EXPECT_FLOAT_EQ(irf->smove.velocity, 20);
  FPSherz = 0.009;
  irf->smove.move(0);  // one 8 ms step
  EXPECT_FLOAT_EQ(v, 80);  // 60 + 20
  EXPECT_FLOAT_EQ(irf->smove.velocity, 20 * 0.94f);
  irf->smove.move(0);  // 80 + 18.8 = 98.8
  irf->smove.move(0);  // past the end: clamped, a tenth of the speed back
  EXPECT_FLOAT_EQ(v, 100);
  EXPECT_LT(irf->smove.velocity, 0);
  for (int i = 0; i < 200 && irf->smove.active; i++) irf->smove.move(0);
  EXPECT_FALSE(irf->smove.active) << "stops below 0.3 per step";
  EXPECT_GE(v, 0);
  EXPECT_LE(v, 100);
}
