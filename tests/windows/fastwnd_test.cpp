// Hold-key pop-ups: a held shortcut calls its panel to the pointer and its release sends it back,
// one panel at a time, with scripted key states and stand-in windows; and the backdrops behind a
// popped-up colour picker.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/uiworld.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"

using tstest::UiWorld;

namespace {

constexpr int kM = 52, kN = 53, kB = 41;  // key numbers of m, n and b

// Swaps in a local keyboard and clears the bindings of every FASTWND_TABLE row. Window 9 is hidden
// at (300, 200) with size 200×400, window 36 is visible and window 11 hidden, and the pointer sits
// at (800, 500). The destructor restores the keyboard, the content test and the pop-up state.
struct HoldKeys : ::testing::Test {
  UiWorld world;
  _keyboard keys;
  _keyboard* oldKeyb = keyb;
  bool (*oldContent)(int) = _fastwnd::hasContent;
  HoldKeys() {
    keyb = &keys;
    for (const _fastwndrow& r : FASTWND_TABLE) keys.entries[r.entry].keys.clear();
    // Stand-ins: every window has content but the navigator (8), still a placeholder here.
    _fastwnd::hasContent = [](int w) { return w != 8; };
    fastwnd = _fastwnd();
    world.place(9, 300, 200, 200, 400).visible = 0;
    world.place(36, 40, 60, 100, 120);
    world.place(11, 900, 50, 150, 300).visible = 0;
    mousex = 800, mousey = 500;
  }
  ~HoldKeys() override {
    keyb = oldKeyb;
    _fastwnd::hasContent = oldContent;
    fastwnd = _fastwnd();
  }
  // Clears the entry, then writes the keys into its slots in the order given.
  void bind(int entry, std::initializer_list<uint8_t> k) {
    _definekeybase& d = keys.entries[entry].keys;
    d.clear();
    int i = 0;
    for (uint8_t key : k) d.key[i++] = key;
  }
  // Sets exactly these keys down and tells the pop-ups.
  void hold(std::initializer_list<int> down) {
    // Releasing everything first makes each call state the whole key set, so hold({}) is a full
    // release.
    keys.releaseAll();
    for (int k : down) keys.pressed[k] = 1;
    fastwnd.onKeyPress();
  }
};

TEST_F(HoldKeys, TheLayersShortcutPopsTheWindowCentredUnderThePointerAndItsReleaseRestoresIt) {
  // Entry 166 pops window 9 centred on the pointer: 800 - 200/2 and 500 - 400/2.
  bind(166, {kM});
  hold({kM});
  EXPECT_EQ(fastwnd.idw, 9);
  EXPECT_EQ(fastwnd.held[9], 1);
  const _wnd& w = wnd[9];
  EXPECT_FLOAT_EQ(w.x, 800 - 100);
  EXPECT_FLOAT_EQ(w.y, 500 - 200);
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.order, 79) << "on top of all others";
  hold({kM});
  EXPECT_FLOAT_EQ(w.x, 700) << "a repeat leaves it where it popped up";
  hold({});
  EXPECT_EQ(fastwnd.idw, -1);
  EXPECT_EQ(fastwnd.held[9], 0);
  // The release puts the window back at (300, 200) and hides it, as before.
  EXPECT_FLOAT_EQ(w.x, 300);
  EXPECT_FLOAT_EQ(w.y, 200);
  EXPECT_FALSE(w.visible) << "closed again, as it was";

  // The same pop and release happen through sendCommand, with no direct onKeyPress call.
  keys.pressed[kM] = 1;
  keys.sendCommand(true);
  EXPECT_EQ(fastwnd.idw, 9) << "the shortcut dispatcher asks on every key";
  keys.releaseAll();
  keys.sendCommand(false);
  EXPECT_EQ(fastwnd.idw, -1);

  irf->uiScale = 2;
  hold({kM});
  // At uiScale 2 the half sizes double: 800 - 200 and 500 - 400.
  EXPECT_FLOAT_EQ(w.x, 800 - 200) << "the window's own size times its scale";
  EXPECT_FLOAT_EQ(w.y, 500 - 400);
}

TEST_F(HoldKeys, ASecondShortcutWaitsForTheFirstRelease) {
  // Layers (166, row 5) on m; Brushes (164, row 3) and Swatches (169, row 8) on m+n, so that
  // pressing n releases the Layers shortcut.
  bind(166, {kM});
  bind(169, {kM, kN});
  hold({kM});
  ASSERT_EQ(fastwnd.idw, 9);
  hold({kM, kN});
  EXPECT_EQ(fastwnd.idw, 36) << "a later row pops in the pass that put the first back";
  EXPECT_FALSE(wnd[9].visible);
  hold({});

  bind(169, {});
  // Entry 164 comes before the Layers row. Pressing n marks window 11 as held but pops nothing,
  // and the next pass brings it up.
  bind(164, {kM, kN});
  hold({kM});
  ASSERT_EQ(fastwnd.idw, 9);
  hold({kM, kN});
  EXPECT_EQ(fastwnd.idw, -1) << "an earlier row was tested while the first was still up";
  EXPECT_EQ(fastwnd.held[11], 1);
  hold({kM, kN});
  EXPECT_EQ(fastwnd.idw, 11) << "the next keyboard event brings it";
}

TEST_F(HoldKeys, NothingPopsOverAnOpenPopupOrAsAnEmptyFrame) {
  bind(166, {kM});
  bind(167, {kB});
  // An open pop-up blocks the hold, but the key is still recorded as held for window 9.
  irf->popupFl = 1;
  hold({kM});
  EXPECT_EQ(fastwnd.idw, -1);
  EXPECT_EQ(fastwnd.held[9], 1);
  irf->popupFl = 0;
  hold({kB});
  EXPECT_EQ(fastwnd.idw, -1) << "the navigator has no content of its own yet";
  EXPECT_EQ(fastwnd.held[8], 1);
  EXPECT_EQ(oldContent, &_wnd::drawsOwnContent) << "the program asks the window registry";
}

TEST_F(HoldKeys, AReleaseDuringAPointerDragKeepsTheDragFlag) {
  bind(166, {kM});
  // With button 1 down, the release keeps pressedFl true; with button 0, it is cleared.
  for (int button : {1, 0}) {
    hold({kM});
    irf->pressedFl = true;
    wacom->buttonDown.store(button);
    hold({});
    EXPECT_EQ(irf->pressedFl, button == 1) << "button " << button;
  }
}

TEST(HoldKeyBackdrops, SquareWithoutTheShaderRingAndCornersWithIt) {
  const float cx = 110, cy = 120, inner = 78, outer = 90;
  // Without the shader, one square extends outer + 2 = 92 on each side, 184 across, and there is
  // no ring.
  _podlojka p = podlojkaColorpicker(4, cx, cy, inner, outer, 1.5f, false);
  ASSERT_EQ(p.rects.size(), 1u);
  EXPECT_FLOAT_EQ(p.rects[0].x, cx - 92);
  EXPECT_FLOAT_EQ(p.rects[0].y, cy - 92);
  EXPECT_FLOAT_EQ(p.rects[0].w, 184);
  EXPECT_FLOAT_EQ(p.rects[0].h, 184);
  EXPECT_EQ(p.ringWidth, 0);

  p = podlojkaColorpicker(4, cx, cy, inner, outer, 1.5f, true);
  EXPECT_TRUE(p.rects.empty()) << "the colour picker window has no corner buttons to back";
  // With the shader, the ring starts at inner - 1 = 77 and is 12 × 1.5 + 2 = 20 wide.
  EXPECT_FLOAT_EQ(p.ringInner, 77);
  EXPECT_FLOAT_EQ(p.ringWidth, 12 * 1.5f + 2);

  // Window 23 gets two rectangles on the 45-degree diagonal, the second offset by 3.75 in x and y.
  p = podlojkaColorpicker(23, cx, cy, inner, outer, 1, true);
  ASSERT_EQ(p.rects.size(), 2u);
  const float c = std::cos(float(M_PI) / 4);
  EXPECT_FLOAT_EQ(p.rects[0].x, cx - c * 125 - 1);
  EXPECT_FLOAT_EQ(p.rects[0].y, cy - c * 109 - 1);
  EXPECT_FLOAT_EQ(p.rects[0].w, 17);
  EXPECT_FLOAT_EQ(p.rects[0].h, 15);
  EXPECT_FLOAT_EQ(p.rects[1].x, p.rects[0].x + 3.75f);
  EXPECT_FLOAT_EQ(p.rects[1].y, p.rects[0].y + 3.75f);
  EXPECT_FLOAT_EQ(p.rects[1].h, 16);
}

}  // namespace
