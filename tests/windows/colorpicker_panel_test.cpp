// The colour picker panel (window 4): opened from the View menu and by Shift+F6, its slider rows
// stacked from the bottom with the picker above them, and rows that edit the colour only while
// they are shown.
#include <gtest/gtest.h>

#include "document/stackfixture.h"
#include "platform/_messages.h"
#include "render/_canvas.h"
#include "ui/uiworld.h"
#include "windows/_commands.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"

namespace {

constexpr int kShift = 56, kF6 = 97;

class Panel : public StackTest {
 protected:
  tstest::UiWorld u;
  _keyboard* oldKeyb = keyb;

  void SetUp() override {
    StackTest::SetUp();
    build("*A");
    keyb = new _keyboard[1];
    keyb->init();
    createWndObj(4);
    createWndObj(32);
  }
  void TearDown() override {
    delete[] keyb;
    keyb = oldKeyb;
    StackTest::TearDown();
  }
  _colorpicker& picker() { return wnd[4].pickers[0]; }
  // Lays the panel out as its drawing does.
  void layout() {
    notRealDrawFl = true;
    wnd[4].drawObjects();
    notRealDrawFl = false;
  }
  void clickAt(float x, float y) {
    u.move(x, y);
    u.press(x, y);
    u.release(x, y);
  }
  void clickButton(int i) {
    layout();
    const _button& b = wnd[4].buttons[size_t(i)];
    clickAt(wnd[4].x + b.x + b.w / 2, wnd[4].y + b.y + b.h / 2);
  }
  void tapShiftF6() {
    keyb->onKeyDown(kShift), keyb->sendCommand(true);
    keyb->onKeyDown(kF6), keyb->sendCommand(true);
    keyb->onKeyUp(kF6), keyb->sendCommand(false);
    keyb->onKeyUp(kShift), keyb->sendCommand(false);
  }
};

}  // namespace

TEST_F(Panel, TheViewMenuAndShiftF6OpenThePanelOnTopAndCloseIt) {
  EXPECT_FALSE(wnd[4].visible);
  EXPECT_TRUE(menuItemEnabled(32, VIEW_PICKER, currentMenuState()));
  // Round 0 through the View menu, round 1 through Shift+F6; each switches twice.
  auto toggle = [&](int round) {
    if (round == 1) return tapShiftF6();
    wnd[32].visible = 1;
    wnd[32].getWidthHeight_draw();
    const _cheack& c = wnd[32].cheacks[VIEW_PICKER];
    clickAt(wnd[32].x + c.x + 20, wnd[32].y + c.y + c.h / 2);
  };
  for (int round = 0; round < 2; round++) {
    toggle(round);
    EXPECT_TRUE(wnd[4].visible) << round;
    EXPECT_EQ(wnd[4].order, irf->wndCount - 1) << round;
    EXPECT_EQ(wnd[4].caption, viewMenuName(4));
    toggle(round);
    EXPECT_FALSE(wnd[4].visible) << round;
  }
}

TEST_F(Panel, RowsStackUpFromTheBottomAndThePickerKeepsAboveThem) {
  // Row height: 12 in a short window, up to 25 as the window grows taller than wide.
  struct Case {
    float H;
    bool rgb, hsv;
    float e;
  } cases[] = {{200, true, true, 12}, {600, true, true, 25}, {600, false, true, 25}, {360, true, false, 22},
               {330, true, false, 12}};
  for (const Case& c : cases) {
    u.place(4, 300, 100, 250, c.H);
    picker().showRgb = c.rgb, picker().showHsv = c.hsv;
    layout();
    layout();  // the picker reserves the rows' heights from the pass before
    const std::vector<_polzun>& s = wnd[4].polzuns;
    const float e = c.e;
    EXPECT_FLOAT_EQ(s[0].h, e) << c.H;
    const int lowest = c.hsv ? 5 : 2;
    EXPECT_FLOAT_EQ(s[size_t(lowest)].y + e, c.H - 8) << c.H;
    if (c.rgb && c.hsv) EXPECT_FLOAT_EQ(s[2].y + e, s[3].y - 5) << "5 units between the groups";
    for (int i = 0; i < 6; i++) {
      const bool shown = i < 3 ? c.rgb : c.hsv;
      EXPECT_EQ(s[size_t(i)].y > -1000, shown) << i;
    }
    const float top = c.rgb ? s[0].y : s[3].y;
    EXPECT_LE(picker().cy + picker().outerRadius, top) << c.H;
  }
}

TEST_F(Panel, ButtonsSwitchTheShapeAndTheRowsAndRowsEditTheColourOnlyWhileShown) {
  u.place(4, 300, 100, 250, 330);
  layout();
  clickButton(4);
  EXPECT_EQ(picker().triangle, 1);
  clickButton(4);
  EXPECT_EQ(picker().triangle, 0);

  // The hidden HSV row is where it will show, but does not take the press.
  picker().showHsv = 1;
  layout();
  picker().showHsv = 0;
  const _polzun& h = wnd[4].polzuns[3];
  const float hx = wnd[4].x + h.trackX + 0.5f * h.trackLength, hy = wnd[4].y + h.trackY + h.trackH / 2;
  picker().hue = 20, picker().sat = 1, picker().val = 1;
  clickAt(hx, hy);
  EXPECT_FLOAT_EQ(picker().hue, 20);

  clickButton(6);
  ASSERT_EQ(picker().showHsv, 1);
  layout();
  clickAt(hx, hy);
  EXPECT_NEAR(picker().hue, 180, 2);
  EXPECT_LT(maincolor.r, 10);  // cyan
  EXPECT_GT(maincolor.g, 245);
  EXPECT_GT(maincolor.b, 245);

  // The red slider sets the main colour's channel and moves the picker's point with it.
  clickButton(5);
  ASSERT_EQ(picker().showRgb, 1);
  layout();
  wnd[4].polzuns[0].setParam(255);
  EXPECT_EQ(maincolor.r, 255);
  EXPECT_NEAR(picker().sat, 0, 0.02);  // cyan plus full red is white
  EXPECT_NEAR(picker().val, 1, 0.02);
}

TEST_F(Panel, CanvasPicksAndTheSwapButtonMoveThePickersPoint) {
  const _rgbaf second = secondcolor, prev = prevcolor;
  u.place(4, 300, 100, 250, 330);
  createWndObj(60);
  wnd[60].pickers.assign(1, _colorpicker());
  unsigned char blue[3] = {0, 0, 255};
  colorDop(blue);
  for (int w : {4, 60}) {
    EXPECT_FLOAT_EQ(wnd[w].pickers[0].hue, 240) << w;
    EXPECT_FLOAT_EQ(wnd[w].pickers[0].sat, 1) << w;
  }
  secondcolor = _rgbaf{255, 255, 0, 255};
  clickButton(3);
  EXPECT_EQ(maincolor.g, 255);
  EXPECT_EQ(secondcolor.b, 255);
  EXPECT_EQ(prevcolor.g, 255);
  EXPECT_FLOAT_EQ(picker().hue, 60);
  EXPECT_FLOAT_EQ(wnd[60].pickers[0].hue, 60);
  secondcolor = second, prevcolor = prev;
}

// In a Lab document the picker's field is laid out in Lab: a point is a Lab colour (hue walks the
// a/b square's border, saturation towards it, brightness is L), and the RGB sliders edit the
// colour as RGB through the Lab tables.
TEST_F(Panel, InALabDocumentThePointIsALabColourAndTheRgbRowGoesThroughTheTables) {
  u.place(4, 300, 100, 250, 330);
  doc[cd].colorMode = 1;
  struct Case {
    float h, s, v;
    float L, a, b;
  } cases[] = {
      {0, 1, 1, 255, 255, 255},    // the a/b square's corner at full L
      {0, 0, 1, 255, 128, 128},    // white
      {77, 0, 0, 0, 128, 128},     // black whatever the hue
      {180, 1, 0.5f, 128, 0, 0},   // hue 180 is the corner a = b = 0
      {270, 0.25f, 1, 255, 160, 96},  // a quarter of the way to a = 255, b = 0
  };
  for (const Case& c : cases) {
    picker().hue = c.h, picker().sat = c.s, picker().val = c.v;
    setColorForColorPicker(4, true);
    EXPECT_EQ(maincolor.r, c.L) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(maincolor.g, c.a) << c.h << " " << c.s << " " << c.v;
    EXPECT_EQ(maincolor.b, c.b) << c.h << " " << c.s << " " << c.v;
  }

  // The red slider shows the Lab colour as RGB and makes its new triple Lab again.
  picker().showRgb = 1;
  maincolor = _rgbaf{140, 180, 170, 255};  // a red: RGB about (212, 90, 77)
  irf->rgbStale = true;
  layout();
  const float g = irf->pickerRgb[1].max, b = irf->pickerRgb[2].max;
  uint8_t rgb[3];
  const uint8_t lab0[3] = {140, 180, 170};
  _mlab::labToRgbBytes(1, lab0, rgb);
  EXPECT_EQ(irf->pickerRgb[0].max, rgb[0]);
  EXPECT_EQ(g, rgb[1]);
  wnd[4].polzuns[0].setParam(60);
  uint8_t want[3];
  const uint8_t edited[3] = {60, uint8_t(g), uint8_t(b)};
  _mlab::rgbToLabBytes(1, edited, want);
  EXPECT_EQ(maincolor.r, want[0]);
  EXPECT_EQ(maincolor.g, want[1]);
  EXPECT_EQ(maincolor.b, want[2]);
  layout();
  EXPECT_EQ(irf->pickerRgb[0].max, 60) << "the slider keeps the value the user set";
  _hsb h;
  _mlab::LAB255toHSBcoords(want[0], want[1], want[2], &h);
  EXPECT_NEAR(picker().sat, h.s, 1e-4) << "the picker's point follows the Lab colour";
  EXPECT_NEAR(picker().val, h.b, 1e-4);
}

// The Lab row is there while the document is a Lab document: alone at the bottom, the RGB row
// 5 units above it, and only then does it take input.
TEST_F(Panel, TheLabRowFollowsTheDocumentAndSitsBelowTheOthers) {
  u.place(4, 300, 100, 250, 600);
  picker().showRgb = 1, picker().showHsv = 0;
  const std::vector<_polzun>& s = wnd[4].polzuns;
  for (int lab : {1, 0}) {
    doc[cd].colorMode = lab;
    layout();
    layout();
    const float e = s[0].h;
    if (lab) {
      EXPECT_EQ(picker().showLab, 1);
      EXPECT_FLOAT_EQ(s[8].y + e, 600 - 8) << "B at the bottom";
      EXPECT_FLOAT_EQ(s[6].y, s[7].y - e);
      EXPECT_FLOAT_EQ(s[2].y + e, s[6].y - 5) << "RGB 5 units above";
    } else {
      EXPECT_EQ(picker().showLab, 0);
      EXPECT_LT(s[6].y, -1000);
      EXPECT_FLOAT_EQ(s[2].y + e, 600 - 8) << "RGB at the bottom";
    }
  }
  // A press on the L slider's track: nothing in an RGB document (the row is hidden), the
  // lightness in a Lab document.
  doc[cd].colorMode = 1;
  layout();
  const _polzun& L = wnd[4].polzuns[6];
  const float lx = wnd[4].x + L.trackX + 0.25f * L.trackLength, ly = wnd[4].y + L.trackY + L.trackH / 2;
  doc[cd].colorMode = 0;
  maincolor = _rgbaf{200, 128, 128, 255};
  clickAt(lx, ly);
  EXPECT_EQ(maincolor.r, 200);
  doc[cd].colorMode = 1;
  clickAt(lx, ly);
  EXPECT_LT(maincolor.r, 100) << "L a quarter of the way";
  doc[cd].colorMode = 0;
}
