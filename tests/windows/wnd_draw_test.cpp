// Window drawing on an offscreen GL context: a dirty window is rendered into its texture and the
// texture composited at the window's place; a clean window is composited from what the texture
// already holds.
#include <gtest/gtest.h>

#include "render/gltarget.h"
#include "ui/uiworld.h"

using tstest::GLTarget;
using tstest::sharedGL;
using tstest::UiWorld;

#define NEED_GL() \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

namespace {

struct DrawWorld : UiWorld {
  GLTarget target{200, 150};
  DrawWorld() {
    WindowWidth = DisplayWidth = 200;
    WindowHeight = DisplayHeight = 150;
  }
  _wnd& window(int n, float x, float y, float w, float h, _rgbaf c) {
    _wnd& W = place(n, x, y, w, h);
    W.captionHeight = 0;
    W.colors[0] = c;
    W.maxWidth = W.maxHeight = 256;
    return W;
  }
  void frame(_wnd& w) {
    target.bind();
    target.clear(0, 0, 0, 0);
    w.draw();
    target.bind();
    target.read();
  }
  bool red(int x, int y) const { const uint8_t* p = target.at(x, y); return p[0] > 200 && p[2] < 50; }
  bool blue(int x, int y) const { const uint8_t* p = target.at(x, y); return p[2] > 200 && p[0] < 50; }
};

const _rgbaf kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

}  // namespace

TEST(WindowDraw, RendersWhenDirtyAndCompositesTheTextureEveryFrame) {
  NEED_GL();
  DrawWorld f;
  _wnd& w = f.window(8, 40, 30, 60, 50, kRed);
  f.frame(w);
  EXPECT_TRUE(f.red(70, 55));
  EXPECT_FALSE(f.target.lit(20, 20)) << "nothing outside the window";
  EXPECT_FALSE(f.target.lit(105, 55));
  EXPECT_TRUE(w.redraw) << "the first composite keeps the window dirty once";
  f.frame(w);
  EXPECT_FALSE(w.redraw);
  // A change without the dirty flag shows the old texture; with it, the new look.
  w.colors[0] = kBlue;
  f.frame(w);
  EXPECT_TRUE(f.red(70, 55));
  w.redraw = 1;
  f.frame(w);
  EXPECT_TRUE(f.blue(70, 55));
  // Moving needs no new render: the same texture is composited elsewhere.
  w.x = 120;
  f.frame(w);
  EXPECT_TRUE(f.blue(150, 55));
  EXPECT_FALSE(f.target.lit(70, 55));
}

TEST(WindowDraw, TheQuadFollowsTheInterfaceScaleAndTheWindowOpacity) {
  NEED_GL();
  DrawWorld f;
  _wnd& w = f.window(8, 10, 10, 40, 30, kRed);
  irf->uiScale = 2;
  f.frame(w);
  EXPECT_TRUE(f.red(80, 60)) << "40 x 30 units cover 80 x 60 pixels";
  EXPECT_FALSE(f.target.lit(95, 75));
  irf->uiScale = 1;
  w.alpha = 0.5f;
  w.redraw = 1;
  f.frame(w);
  const uint8_t* p = f.target.at(30, 30);
  EXPECT_NEAR(p[0], 128, 12);
}

TEST(WindowDraw, PopupsSharingATextureEachShowTheirOwnContent) {
  NEED_GL();
  DrawWorld f;
  _wnd& a = f.window(47, 10, 10, 40, 40, kRed);
  _wnd& b = f.window(52, 100, 10, 40, 40, kBlue);
  for (_wnd* w : {&a, &b}) w->sharedTex4096 = 1, w->popup = 1, w->holdDirty = 0;
  for (int i = 0; i < 2; i++) {
    f.target.bind();
    f.target.clear(0, 0, 0, 0);
    a.draw();
    b.draw();
    f.target.bind();
    f.target.read();
    EXPECT_TRUE(f.red(30, 30)) << "frame " << i;
    EXPECT_TRUE(f.blue(120, 30)) << "frame " << i;
  }
}
