// The window registry: drawing order, visibility, the margins' height, texture sizes, the
// animation steps and the build by kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "files/_options.h"
#include "ui/uiworld.h"

using tstest::UiWorld;

TEST(Registry, SwapArrangeRaisesOneWindowAndKeepsAPermutation) {
  UiWorld u;
  swapArrange(10);
  EXPECT_EQ(wnd[10].order, 79);
  EXPECT_EQ(wnd[11].order, 10);
  EXPECT_EQ(wnd[79].order, 78);
  EXPECT_EQ(wnd[9].order, 9);
  // The window already on top stays there and nothing else moves.
  swapArrange(79);
  EXPECT_EQ(wnd[10].order, 79);
  EXPECT_EQ(wnd[11].order, 10);
  std::set<int> orders;
  for (int i = 0; i < 80; i++) orders.insert(wnd[i].order);
  EXPECT_EQ(orders.size(), 80u);
  EXPECT_EQ(*orders.begin(), 0);
  EXPECT_EQ(*orders.rbegin(), 79);
}

TEST(Registry, VisibilityFollowsPanelsPopupsAndKeptWindows) {
  struct Case {
    bool visible, popup, keep, panels, expected;
  };
  const Case cases[] = {
      {true, false, false, true, true},   {true, false, false, false, false},
      {true, true, false, false, true},   {true, false, true, false, true},
      {false, true, true, true, false},
  };
  for (const Case& c : cases) {
    UiWorld u;
    wnd[9].visible = c.visible, wnd[9].popup = c.popup, wnd[9].keepShown = c.keep;
    irf->panelsFl = c.panels;
    EXPECT_EQ(isWndVisible(9), c.expected)
        << c.visible << c.popup << c.keep << c.panels;
  }
  UiWorld u;
  fastwnd.idw = 12;  // popped up by a hold key: shown whatever its flags
  EXPECT_TRUE(isWndVisible(12));
  fastwnd.idw = -1;
  EXPECT_FALSE(isWndVisible(80));
  EXPECT_TRUE(isCustomWnd(23) && isCustomWnd(27) && isCustomWnd(28));
  EXPECT_FALSE(isCustomWnd(24));
}

TEST(Registry, MarginHeight) {
  struct Case {
    int H, D;
    bool windowed;
    int expected;
  };
  const Case cases[] = {
      {600, 1200, true, 840},   // windowed and smaller than 70 % of the display
      {900, 1200, true, 900},   // windowed but already taller
      {700, 1200, false, 800},  // a small full-screen window on a tall display
      {400, 900, false, 500},   // a tiny window on a small display
      {600, 900, false, 600},
      {1100, 1200, false, 1100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(margWindowHeightFor(c.H, c.D, c.windowed), c.expected) << c.H << " " << c.D;
}

TEST(Registry, TextureSizesAndTheClampedLimit) {
  EXPECT_EQ(clampTextureLimit(2048), 4096);
  EXPECT_EQ(clampTextureLimit(16384), 8192);
  EXPECT_EQ(clampTextureLimit(6000), 6000);
  EXPECT_EQ(clampTextureLimit(0), 8192);  // the query gave nothing
  struct Case {
    int id;
    float w, h;
    int kind;
  };
  const Case cases[] = {{0, 1024, 4096, 0},  {6, 8192, 128, 0},  {18, 8192, 256, 0},
                        {67, 3072, 2048, 0}, {9, 1024, 3072, 0}, {53, 512, 1024, 0},
                        {7, 4096, 4096, 1},  {44, 1024, 2048, 2}, {69, 1024, 2048, 2},
                        {58, 2048, 2048, 3}, {57, 1024, 1024, 3}, {37, 2048, 2048, 0}};
  for (const Case& c : cases) {
    float w = 0, h = 0;
    int kind = -1;
    windowTextureLimits(c.id, 8192, w, h, kind);
    EXPECT_EQ(w, c.w) << c.id;
    EXPECT_EQ(h, c.h) << c.id;
    EXPECT_EQ(kind, c.kind) << c.id;
  }
}

TEST(Registry, ShowMenuWndOpensAModalPopupOnTop) {
  UiWorld u;
  showMenuWnd(40, 300, 120);
  const _wnd& w = wnd[40];
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.x, 300);
  EXPECT_EQ(w.y, 120);
  EXPECT_EQ(w.order, 79);
  EXPECT_TRUE(w.animating);
  EXPECT_EQ(w.animKind, 1);
  EXPECT_EQ(irf->activeWnd, 40);
  EXPECT_TRUE(irf->modalFl);
  EXPECT_EQ(tool, 4);
  // The about box closes on any release.
  wnd[40].getMessage(MSG_LBUTTON_UP);
  EXPECT_FALSE(wnd[40].visible);
  EXPECT_FALSE(irf->modalFl);
}

TEST(Registry, TheColouringToolRecoloursATitleBarInsteadOfPressingIt) {
  UiWorld u;
  _wnd& w = u.place(9, 100, 100, 200, 200);
  w.createStandart(3);
  maintool = 27;
  maincolor = _rgbaf{255, 0, 0, 255};
  mousex = 120, mousey = 110;  // title bar, left part
  w.getMessage(MSG_LBUTTON_DOWN);
  EXPECT_FLOAT_EQ(w.colors[2].r, 1.0f);
  mousex = 200;  // further right
  maincolor = _rgbaf{0, 0, 255, 255};
  w.getMessage(MSG_LBUTTON_DOWN);
  EXPECT_FLOAT_EQ(w.colors[0].b, 1.0f);
  EXPECT_TRUE(w.visible);
}

TEST(Registry, TitleBarClosesAndRollsAFloatingWindow) {
  UiWorld u;
  _wnd& w = u.place(9, 100, 100, 200, 200);
  w.createStandart(3);
  w.drawCaption();  // lays the buttons out (nothing drawn without a context)
  irf->activeWnd = 9;
  const _button& roll = w.buttons[1];
  const float rx = 100 + roll.x + 3, ry = 100 + roll.y + 3;
  u.press(rx, ry);
  u.release(rx, ry);
  EXPECT_TRUE(w.rolled);
  u.press(rx, ry);
  u.release(rx, ry);
  EXPECT_FALSE(w.rolled);
  EXPECT_EQ(w.animKind, 4);
  const _button& close = w.buttons[0];
  const float cx = 100 + close.x + 3, cy = 100 + close.y + 3;
  u.press(cx, cy);
  u.release(cx, cy);
  EXPECT_FALSE(w.visible);
  EXPECT_TRUE(wnd[16].redraw);
}

// ---- Animation ----

namespace {
// Steps the animation of w with `steps` elapsed at each of n frames.
_animframe run(_wnd& w, int n, float steps, bool active = false) {
  _animframe fr;
  for (int i = 0; i < n; i++) {
    w.animClock += steps;
    fr = animStep(w, active);
  }
  return fr;
}
}  // namespace

TEST(Animation, APopupGrowsFromThePointerInASixthOfASecond) {
  UiWorld u;
  opt.windowAnimation = true;
  _wnd& w = wnd[40];
  w.x = 400, w.y = 300;
  mousex = 100, mousey = 100;
  w.setAnim(1);
  EXPECT_FLOAT_EQ(w.animSpeed, 0.06f);
  // 100 steps a second at 60 frames a second: 1.667 steps a frame.
  _animframe fr = run(w, 1, 100.0f / 60);
  EXPECT_TRUE(fr.running);
  EXPECT_LT(fr.sx, 1.0f);
  EXPECT_GT(fr.x, 100);
  EXPECT_LT(fr.x, 400);
  EXPECT_FLOAT_EQ(fr.a, 1.0f);  // a pop-up does not fade in
  fr = run(w, 7, 100.0f / 60);
  EXPECT_TRUE(w.animating);
  fr = run(w, 3, 100.0f / 60);  // 11 frames: just past 1/6 s
  EXPECT_FALSE(w.animating);
  EXPECT_FLOAT_EQ(fr.x, 400);
  EXPECT_FLOAT_EQ(fr.y, 300);
  EXPECT_NEAR(fr.sx, 1.0f, 1e-5);
  EXPECT_FLOAT_EQ(w.animClock, 0);
}

TEST(Animation, SpeedsPowerAndTheSwitchedOffOption) {
  UiWorld u;
  struct Case {
    int kind;
    float speed;
  };
  for (const Case& c : {Case{0, 0.04f}, Case{1, 0.06f}, Case{3, 0.06f}, Case{4, 0.04f}}) {
    _wnd& w = wnd[9];
    w.animating = 0;
    opt.windowAnimation = true;
    w.setAnim(c.kind);
    EXPECT_FLOAT_EQ(w.animSpeed, c.speed) << c.kind;
    EXPECT_FLOAT_EQ(w.animPower, 0.1f);
    opt.windowAnimation = false;
    w.setAnim(c.kind);
    EXPECT_FLOAT_EQ(w.animSpeed, 1.0f);
    // Off: done within one main-loop step.
    run(w, 1, 1.0f);
    EXPECT_FALSE(w.animating) << c.kind;
  }
  opt.windowAnimation = true;
}

TEST(Animation, PanelFadesInAndUnrollingKeepsTheWidth) {
  UiWorld u;
  opt.windowAnimation = true;
  _wnd& w = wnd[9];
  w.alpha = 0.8f;
  w.setAnim(0);
  _animframe fr = run(w, 1, 10);  // t = 0.4
  EXPECT_NEAR(fr.a, 0.4 * 0.4 * 0.8, 1e-5);
  w.setAnim(4);
  fr = run(w, 1, 10);
  EXPECT_FLOAT_EQ(fr.sx, 1.0f);
  EXPECT_LT(fr.sy, 1.0f);
  EXPECT_FLOAT_EQ(fr.a, 0.8f);
  EXPECT_FLOAT_EQ(fr.x, w.x);  // in place, not from the pointer
  // A transparent window ends an opening animation at its first step.
  w.alpha = 0;
  w.setAnim(1);
  run(w, 1, 0.1f);
  EXPECT_FALSE(w.animating);
}

TEST(Animation, HoverZoomRunsWhileActiveAndReturnsAfterwards) {
  UiWorld u;
  opt.windowAnimation = true;
  _wnd& w = wnd[9];
  w.ownScale = 0.5f;
  w.growActive = 1;
  w.alpha = 0.6f;
  w.setAnim(2);
  EXPECT_FLOAT_EQ(w.animStartScale, 0.5f);
  w.ownScale = 1;  // the frame shows it at scale 1 while active
  _animframe fr = run(w, 40, 1, true);
  EXPECT_TRUE(w.animating);
  EXPECT_NEAR(fr.sx, 1.0f, 1e-3);
  EXPECT_GT(fr.a, 0.95f);
  w.setAnim(2);  // a hover animation never restarts itself
  EXPECT_GT(w.animProgress, 1.0f);
  w.ownScale = 0.5f;
  fr = run(w, 1, 1, false);
  EXPECT_TRUE(w.animating);
  EXPECT_LT(fr.sx, 1.0f);
  EXPECT_GT(fr.sx, 0.5f);
  fr = run(w, 30, 1, false);
  EXPECT_FALSE(w.animating);
  EXPECT_FLOAT_EQ(fr.sx, 0.5f);
  EXPECT_FLOAT_EQ(fr.a, 0.6f);
  EXPECT_FLOAT_EQ(w.ownScale, 0.5f);
}
