// The recent-colours and recent-brushes strips: what a colour change, a press and a stroke leave
// in them, and where their cells and buttons land on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/_brush.h"
#include "render/gltarget.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"
#include "platform/_wndids.h"

using tstest::GLTarget;
using tstest::sharedGL;
using tstest::UiWorld;

// Skips the test, with the reason, when no shared GL context can be had.
#define NEED_GL() \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

namespace {

// Empty strips and `n` brushes in category 0, all put back afterwards.
struct StripWorld : UiWorld {
  // Empties both strips and fills the brush list with n initialised brushes in category 0, with
  // brush 0 current. It shows the brush strip and places the brushes window at the origin, 200 by
  // 300, with one sheet from y 20 to 220. The destructor empties all of this again.
  explicit StripWorld(int n = 40) {
    reccol = _recentcolors();
    recbru = _recentbrushes();
    brushf.clear();
    for (int i = 0; i < n; i++) {
      _brush& b = brushf.emplace_back();
      b.init();
      b.ownIndex = i;
      b.category = 0;
    }
    numberOfBrushes = n;
    currentBrush = 0;
    // With n of 0, brushf[0] does not exist, so brush is left null.
    brush = n ? &brushf[0] : nullptr;
    recbru.shown = true;
    _wnd& W = place(WND_BRUSHES, 0, 0, 200, 300);
    W.sheets.assign(1, _sheet());
    W.sheets[0].y = 20, W.sheets[0].h = 200;  // the strip stands 7 below the list, at 227
  }
  ~StripWorld() {
    reccol = _recentcolors();
    recbru = _recentbrushes();
    brushf.clear();
    brush = nullptr;
    numberOfBrushes = 0;
    currentBrush = 0;
  }
  // A colour chosen with a picker, then the button released.
  void choose(float r, float g, float b) {
    // maincolor is given in 0 to 255 units. Setting pending first is what lets addColor record it.
    maincolor = _rgbaf{r, g, b, 255};
    reccol.pending = 1;
    reccol.addColor();
  }
  void stroke(int b) {
    currentBrush = b;
    // Makes brush b current, then records it as a finished stroke would.
    recbru.addBrush();
  }
  std::string strip() const {
    std::string s;
    // Newest first, joined by spaces, for example "5 3".
    for (int b : recbru.brushes) s += (s.empty() ? "" : " ") + std::to_string(b);
    return s;
  }
};

}  // namespace

// ---- Recent colours ----

TEST(RecentColours, EachRecordedChangeGoesToTheFrontAndTheHundredNewestStay) {
  // addColor records nothing unless pending is set, and clears pending once it has recorded.
  // Choosing the same colour twice gives two entries. Entries are stored as 0 to 1, so red 255
  // becomes 1.0. Of 101 choices, the 100 newest stay. The entry with red 0 is dropped, so the
  // oldest kept has red 1, blue 51 / 255 = 0.2 and alpha 1.
  StripWorld w;
  maincolor = _rgbaf{10, 20, 30, 255};
  reccol.addColor();
  EXPECT_EQ(reccol.getSize(), 0) << "a release without a colour change records nothing";

  w.choose(255, 0, 0);
  w.choose(255, 0, 0);
  ASSERT_EQ(reccol.getSize(), 2) << "the same colour chosen twice is held twice";
  EXPECT_EQ(reccol.colors[0].r, 1.0f);
  EXPECT_EQ(reccol.colors[1].r, 1.0f);
  EXPECT_EQ(reccol.pending, 0);
  reccol.addColor();
  EXPECT_EQ(reccol.getSize(), 2) << "the next release alone adds nothing";

  reccol.colors.clear();
  for (int i = 0; i < 101; i++) w.choose(float(i), 0, 51);
  ASSERT_EQ(reccol.getSize(), 100);
  EXPECT_FLOAT_EQ(reccol.colors.front().r * 255, 100) << "newest first";
  EXPECT_FLOAT_EQ(reccol.colors.back().r * 255, 1) << "the first change was dropped";
  EXPECT_FLOAT_EQ(reccol.colors.back().b, 0.2f);
  EXPECT_EQ(reccol.colors.back().a, 1.0f);
}

// The window is at (100, 50) and the strip's origin inside it at (10, 200), so the strip starts on
// screen at (110, 250). Cell i covers x from 110 + 14i to 123 + 14i. Of five pointer points: x 115
// hits cell 0, x 139 hits cell 2, x 123.5 falls in the gap, and x 157 is in cell 3, which has no
// entry. A release never picks. A pick must not add an entry on the release that follows.
TEST(RecentColours, APressPicksItsCellWithoutAddingItAgain) {
  StripWorld w;
  _wnd& W = w.place(WND_COLOR_PICKER, 100, 50, 250, 300);
  W.redraw = 0;
  w.choose(0, 0, 255);
  w.choose(0, 255, 0);
  w.choose(254.6f, 0.4f, 127.6f);  // newest: bytes 255, 0, 128 once rounded
  maincolor = _rgbaf{1, 2, 3, 255};
  const float x = 10, y = 200;  // the strip's origin in window 4
  struct Case {
    float px, py;  // pointer in the main window
    unsigned msg;
    bool picks;
    uint8_t r, g, b;
    const char* why;
  } cases[] = {
      {100 + 10 + 5, 50 + 200 + 5, MSG_LBUTTON_DOWN, true, 255, 0, 128, "cell 0, the newest"},
      {100 + 10 + 2 * 14 + 1, 50 + 200 + 12, MSG_LBUTTON_DOWN, true, 0, 0, 255, "cell 2 starts at 28"},
      {100 + 10 + 13.5f, 50 + 200 + 5, MSG_LBUTTON_DOWN, false, 0, 0, 0, "the 1 px gap between cells"},
      {100 + 10 + 3 * 14 + 5, 50 + 200 + 5, MSG_LBUTTON_DOWN, false, 0, 0, 0, "beyond the last entry"},
      {100 + 10 + 14 + 5, 50 + 200 + 5, MSG_LBUTTON_UP, false, 0, 0, 0, "only a press picks"},
  };
  for (const Case& c : cases) {
    maincolor = _rgbaf{1, 2, 3, 255};
    // The current and start positions are set to the same point, so the press both starts and
    // stands there.
    mousex = mousestartx = c.px, mousey = mousestarty = c.py;
    EXPECT_EQ(reccol.getMessage(x, y, WND_COLOR_PICKER, c.msg), c.picks) << c.why;
    if (c.picks) {
      EXPECT_EQ(maincolor.r, c.r) << c.why;
      EXPECT_EQ(maincolor.g, c.g) << c.why;
      EXPECT_EQ(maincolor.b, c.b) << c.why;
    } else {
      EXPECT_EQ(maincolor.r, 1) << c.why;
    }
    reccol.addColor();  // the release that follows
    EXPECT_EQ(reccol.getSize(), 3) << c.why;
  }
  EXPECT_TRUE(W.redraw) << "the panel shows the picked colour";
}

// Twenty colours, the newest with red 40 + 190 = 230. Read at y 5, each of the seven cells shows
// its entry, 10 less red per cell. Each cell is lit to 13 square and has a dark column at 13 and a
// dark row at 18. No eighth cell is drawn, and nothing is drawn left of x 10.
TEST(RecentColours, CellsOfThirteenStandAtAPitchOfFourteenAsFarAsTheWidthAllows) {
  NEED_GL();
  StripWorld w;
  GLTarget t(200, 40);
  irf->currentWindow = WND_COLOR_PICKER;
  for (int i = 0; i < 20; i++) w.choose(float(40 + 10 * i), 255, 0);  // newest has red 230
  // (120 - 2 x 10) / 14 rounds to 7 cells.
  reccol.draw(10, 5, 120);
  t.read();
  for (int i = 0; i < 7; i++) {
    const int left = 10 + 14 * i;
    const uint8_t* p = t.at(left, 5);
    EXPECT_NEAR(p[0], 230 - 10 * i, 1) << "cell " << i << " holds entry " << i;
    EXPECT_EQ(p[1], 255);
    EXPECT_TRUE(t.lit(left + 12, 17)) << "cell " << i << " is 13 square";
    EXPECT_FALSE(t.lit(left + 13, 10)) << "a 1 px gap after cell " << i;
    EXPECT_FALSE(t.lit(left + 5, 18)) << "nothing below cell " << i;
  }
  EXPECT_FALSE(t.lit(10 + 14 * 7 + 5, 10)) << "no eighth cell";
  EXPECT_FALSE(t.lit(5, 10));
}

// ---- Recent brushes ----

TEST(RecentBrushes, StrokesBringTheirBrushToTheFrontOnce) {
  struct Case {
    std::vector<int> strokes;
    std::string strip;
    const char* why;
  } cases[] = {
      {{3, 3}, "3", "painting twice with one brush leaves the strip as it was"},
      {{3, 5}, "5 3", "another brush goes in front"},
      {{3, 5, 7, 3}, "3 7 5", "a brush further on moves to the front, never twice"},
      {{3, 5, 7, 5, 3, 5}, "5 3 7", "before the strip was ever drawn too"},
  };
  for (const Case& c : cases) {
    StripWorld w;
    for (int b : c.strokes) w.stroke(b);
    EXPECT_EQ(w.strip(), c.strip) << c.why;
    EXPECT_EQ(recbru.buttons.size(), recbru.brushes.size()) << c.why;
  }

  StripWorld w;
  // Brushes 0 to 30: brush 0 is pushed out, so 30 is the newest and 1 the oldest.
  for (int b = 0; b < 31; b++) w.stroke(b);
  ASSERT_EQ(recbru.getSize(), 30) << "a 31st brush pushes the oldest out";
  EXPECT_EQ(recbru.brushes.front(), 30);
  EXPECT_EQ(recbru.brushes.back(), 1);
  recbru.reset();
  EXPECT_EQ(recbru.getSize(), 0);
  EXPECT_TRUE(recbru.brushes.empty());
}

// Drawing drops brush 2, which has category −1, and brush 4, which is no longer below
// numberOfBrushes, leaving "3 1". Width 180 gives six buttons, 25 wide at a pitch of 30, with the
// first at x 12.5 and all at y 227.
TEST(RecentBrushes, DrawingDropsBrushesThatAreGoneAndLaysOutWhatFits) {
  StripWorld w;
  notRealDrawFl = true;
  for (int b : {1, 2, 3, 4}) w.stroke(b);
  brushf[2].category = -1;  // deleted
  numberOfBrushes = 4;      // brush 4 is beyond the library now
  recbru.draw();
  EXPECT_EQ(w.strip(), "3 1");
  // 200 - 20 = 180 wide: six buttons of 25 at a pitch of 30 fit, starting at 12.5.
  EXPECT_EQ(recbru.count, 6);
  EXPECT_FLOAT_EQ(recbru.buttons[0].x, 12.5f);
  EXPECT_FLOAT_EQ(recbru.buttons[1].x, 42.5f);
  EXPECT_FLOAT_EQ(recbru.buttons[1].y, 227);

  struct Case {
    float width;
    int count;
  } cases[] = {{49, 0}, {50, 1}, {79, 1}, {80, 2}};
  for (const Case& c : cases) {
    wnd[WND_BRUSHES].width = c.width;
    recbru.draw();
    EXPECT_EQ(recbru.count, c.count) << "window " << c.width << " wide";
    for (int i = 0; i < 2; i++)
      EXPECT_EQ(recbru.buttons[size_t(i)].y >= 0, i < c.count) << "button " << i << ", window " << c.width;
  }
  recbru.shown = false;
  w.stroke(3);
  recbru.draw();
  // The count stays 2 from the 80-wide pass, although stroke 3 changed the strip.
  EXPECT_EQ(recbru.count, 2) << "a hidden strip is not laid out";
}

// Strokes 5 then 8 give "8 5", so button 1 holds brush 5, which is in category 1. The first click
// makes brush 5 current without changing the group. A second click on it shows its category. A
// user panel being filled, or a hidden strip, makes a click return false with brush 5 still
// current.
TEST(RecentBrushes, AClickChoosesTheBrushOrShowsTheCategoryOfTheCurrentOne) {
  StripWorld w;
  notRealDrawFl = true;
  brushf[5].category = 1;
  for (int b : {5, 8}) w.stroke(b);
  recbru.draw();
  const auto click = [&](int i) {
    const _button& b = recbru.buttons[size_t(i)];
    mousex = mousestartx = b.x + 5, mousey = mousestarty = b.y + 5;
    // The tablet button is held for the down message and let go before the up message, which is
    // the one whose result is returned.
    wacom->buttonDown.store(1);
    recbru.getMessage(MSG_LBUTTON_DOWN);
    wacom->buttonDown.store(0);
    return recbru.getMessage(MSG_LBUTTON_UP);
  };
  irf->curGroup = 0;
  EXPECT_TRUE(click(1));
  EXPECT_EQ(currentBrush, 5) << "the second button's brush is chosen";
  EXPECT_EQ(irf->curGroup, 0);
  EXPECT_TRUE(click(1));
  EXPECT_EQ(irf->curGroup, 1) << "a click on the current brush shows its category";
  irf->customFillWnd = 23;
  EXPECT_FALSE(click(0)) << "a user panel being filled takes no strip clicks";
  irf->customFillWnd = 0;
  recbru.shown = false;
  EXPECT_FALSE(click(0));
  EXPECT_EQ(currentBrush, 5);
}

// Three brushes, none of them current. Button i's left edge is 12.5 + 30i, which lands on pixel 13
// + 30i. The frame is lit at that column and 22 to the right of it, at row 239. The gap column 27
// to the right is dark, and so is row 224 above the buttons. No fourth button is drawn, even
// though six fit.
TEST(RecentBrushes, ButtonsOfTwentyFiveStandAtAPitchOfThirty) {
  NEED_GL();
  StripWorld w;
  GLTarget t(200, 300);
  irf->currentWindow = WND_BRUSHES;
  for (int b : {1, 2, 3}) w.stroke(b);
  currentBrush = 0;  // none of them drawn pressed
  recbru.draw();
  t.read();
  EXPECT_EQ(recbru.count, 6);
  for (int i = 0; i < 3; i++) {
    const int left = 13 + 30 * i;  // 12.5 + 30 i, on whole pixels
    // The frame shows around the icon's place, inset by 2.
    EXPECT_TRUE(t.lit(left, 227 + 12)) << "button " << i << "'s left edge";
    EXPECT_TRUE(t.lit(left + 22, 227 + 12)) << "button " << i << "'s right edge";
    EXPECT_FALSE(t.lit(left + 27, 227 + 12)) << "the 5 px gap after button " << i;
    EXPECT_FALSE(t.lit(left + 12, 227 - 3)) << "nothing above button " << i;
  }
  EXPECT_FALSE(t.lit(13 + 30 * 3 + 12, 227 + 12)) << "three brushes, three buttons";
}
