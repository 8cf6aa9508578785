// The interface colour scheme: theme colours stay pairwise different, recolouring goes through
// every window by value, and the edited colour is nudged until it is unique.
#include <gtest/gtest.h>

#include "ui/uiworld.h"

using tstest::UiWorld;

namespace {

// Compares all four channels with exact float equality, alpha included, so a colour one rounding
// step away counts as different.
bool same(const _rgbaf& a, const _rgbaf& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Theme colours are kept as floats in 0..1, so byte values appear divided by 255; a freshly built
// button takes its frame and icon colours from two theme entries by value.
TEST(ColourScheme, ConstructorCopiesTheDefaultsAndWindowsStartWithThem) {
  UiWorld u;
  EXPECT_NEAR(irf->themeColors[0].a, 125.0f / 255, 1e-6);
  EXPECT_NEAR(irf->themeColors[9].g, 193.0f / 255, 1e-6);
  _button b;
  EXPECT_TRUE(same(b.frameColor, irf->themeColors[LIGHTBLACK]));
  EXPECT_TRUE(same(b.iconColor, irf->themeColors[BLACK]));
}

TEST(ColourScheme, AClashingThemeColourMovesAsideFirst) {
  UiWorld u;
  _wnd& w = wnd[9];
  // The single default button holds theme 11 as its frame colour and theme 7 as its icon colour,
  // so giving theme 11 the value of theme 7 would make the two roles indistinguishable.
  w.buttons.resize(1);  // frame in theme 11, icon in theme 7
  const _rgbaf old7 = irf->themeColors[7], old11 = irf->themeColors[11];
  irf->changeInterfaceColors(11, old7);
  EXPECT_TRUE(same(irf->themeColors[11], old7));
  EXPECT_FALSE(same(irf->themeColors[7], old7)) << "theme 7 moved to a fresh colour";
  // Only indices 0..11 are compared here; the moved colour must differ from each of them.
  for (int k = 0; k < 12; k++)
    if (k != 7) EXPECT_FALSE(same(irf->themeColors[7], irf->themeColors[k])) << k;
  // The window still tells the two roles apart.
  EXPECT_TRUE(same(w.buttons[0].frameColor, old7));
  // The icon colour followed theme 7 to its new value while the frame took the old theme 7 value,
  // so the roles stay apart.
  EXPECT_TRUE(same(w.buttons[0].iconColor, irf->themeColors[7]));
  EXPECT_FALSE(same(w.buttons[0].frameColor, old11));
}

// Giving theme 3 the value of RWHITE leaves the two equal: this entry is not moved aside the way
// theme 7 was above.
TEST(ColourScheme, ColoursTwelveToFourteenAreNeverMovedAside) {
  UiWorld u;
  const _rgbaf white = irf->themeColors[RWHITE];
  irf->changeInterfaceColors(3, white);
  EXPECT_TRUE(same(irf->themeColors[RWHITE], white));
  EXPECT_TRUE(same(irf->themeColors[3], white));
}

// A difference of one byte step in red, 1/255, is enough to stop the match, while alpha is not
// compared.
TEST(ColourScheme, IsMainColorIgnoresAlpha) {
  UiWorld u;
  _rgbaf c = irf->themeColors[0];
  c.a = 1;
  EXPECT_TRUE(irf->isMainColor(c));
  c.r += 1.0f / 255;
  EXPECT_FALSE(irf->isMainColor(c));
}

TEST(ColourScheme, ConfirmNudgesRedUntilUniqueAndKeepsTheEditedIndexInRange) {
  struct Case {
    _rgbaf main;       // 0..255
    float expectedR;   // 0..255
  };
  // Worked values: 84,84,84 equals theme 5, so red rises to 85; white equals theme 13 and its red
  // is above 200, so it drops to 254; 10,20,30 clashes with nothing and is kept.
  const Case cases[] = {
      {{84, 84, 84, 255}, 85},     // theme 5: red up one step
      {{255, 255, 255, 255}, 254},  // theme 13: above 200, red down
      {{10, 20, 30, 255}, 10},     // already unique
  };
  for (const Case& c : cases) {
    UiWorld u;
    wnd[9].colors[0] = irf->themeColors[GRAY];
    maincolor = c.main;
    irf->editedColor = 14;  // clamped to 12
    irf->confirmMaincolorToInterfaceColors();
    EXPECT_EQ(irf->editedColor, 12);
    EXPECT_NEAR(irf->themeColors[12].r * 255, c.expectedR, 1e-3) << c.main.r;
    // The window colour, copied from GRAY before the confirm, must not end up equal to the new
    // theme 12.
    EXPECT_FALSE(same(wnd[9].colors[0], irf->themeColors[12]));
  }
  // resetCurcolorToOld writes editSavedColor into the edited theme entry and into the window
  // colour that held the old value, then marks that window for redraw.
  UiWorld u;
  irf->editedColor = 3;
  const _rgbaf old = irf->themeColors[3];
  wnd[9].colors[0] = old;
  irf->editSavedColor = _rgbaf{0.2f, 0.3f, 0.4f, 1};
  irf->resetCurcolorToOld();
  EXPECT_FLOAT_EQ(irf->themeColors[3].b, 0.4f);
  EXPECT_FLOAT_EQ(wnd[9].colors[0].g, 0.3f);
  EXPECT_TRUE(wnd[9].redraw);
}

// The init fields snapshot whatever the frame and window colours hold at the call, not the theme
// defaults.
TEST(ColourScheme, SetInitColorsRemembersTheStartingColours) {
  UiWorld u;
  wnd[4].buttons.resize(2);
  wnd[4].buttons[1].frameColor = _rgbaf{1, 0, 0, 1};
  wnd[4].colors[2] = _rgbaf{0, 1, 0, 1};
  irf->setInitColors();
  EXPECT_TRUE(same(wnd[4].buttons[1].initFrameColor, _rgbaf{1, 0, 0, 1}));
  EXPECT_TRUE(same(wnd[4].initColors[2], _rgbaf{0, 1, 0, 1}));
}
