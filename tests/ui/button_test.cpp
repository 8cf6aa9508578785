// Push buttons, check boxes and toggle buttons: when a message clicks them, how their state
// follows the pointer, the customising transfer, and what they draw (offscreen pixel probes).
#include <gtest/gtest.h>

#include "render/gltarget.h"
#include "ui/_glow.h"
#include "ui/uiworld.h"

using tstest::GLTarget;
using tstest::sharedGL;
using tstest::UiWorld;

namespace {

// Window 9 at (100, 100) with one control at (20, 40), 40 x 20 window units: screen 120..160 x
// 140..160.
struct ButtonWorld : UiWorld {
  ButtonWorld() {
    place(9, 100, 100, 300, 300);
    irf->activeWnd = 9;
  }
  template <class C>
  C make(C c) {
    c.owner = 9, c.x = 20, c.y = 40, c.w = 40, c.h = 20;
    return c;
  }
  // Each step: hand the message to the control as the window's handler would.
  template <class C>
  bool at(C& c, unsigned msg, float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = x, mousey = y;
    if (msg == MSG_LBUTTON_DOWN) {
      // The press point is recorded only on a button-down, so later moves and the release are
      // measured against where the button went down.
      mousestartx = x, mousestarty = y;
      // The tablet's held flag follows the messages: set on a press, cleared on a release.
      wacom->buttonDown.store(1);
    }
    if (msg == MSG_LBUTTON_UP) wacom->buttonDown.store(0);
    return c.getMessage(msg);
  }
};

}  // namespace

TEST(Button, ClickNeedsAReleaseNearThePress) {
  struct Case {
    const char* what;
    float px, py, rx, ry;
    bool clicked;
  };
  // The control spans screen x 120..160. A release at 163 lies 3 px past the edge and 8 px from
  // the press, and still clicks. A release at 166 lies 6 px past the edge and 11 px from the
  // press, and does not. A press at 114 is 6 px left of the control; one at 90 is 30 px left.
  const Case cases[] = {
      {"inside", 130, 150, 135, 152, true},
      {"slid 8 px off the right edge", 155, 150, 163, 150, true},
      {"slid 11 px off the right edge", 155, 150, 166, 150, false},
      {"pressed 6 px outside, released inside", 114, 150, 120, 150, true},
      {"pressed 30 px outside, released inside", 90, 150, 120, 150, false},
  };
  for (const Case& c : cases) {
    ButtonWorld u;
    _button b = u.make(_button());
    u.at(b, MSG_MOUSE_MOVE, c.px, c.py);
    u.at(b, MSG_LBUTTON_DOWN, c.px, c.py);
    u.at(b, MSG_MOUSE_MOVE, c.rx, c.ry);
    EXPECT_EQ(u.at(b, MSG_LBUTTON_UP, c.rx, c.ry), c.clicked) << c.what;
    // Whatever the outcome, no case leaves the button pressed after the release.
    EXPECT_FALSE(b.pressed) << c.what;
  }
}

TEST(Button, PlainButtonIsPressedWhileHeldAndPopsUpWhenThePointerLeaves) {
  ButtonWorld u;
  _button b = u.make(_button());
  u.at(b, MSG_MOUSE_MOVE, 130, 150);
  EXPECT_TRUE(b.hover);
  u.at(b, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_TRUE(b.pressed);
  // The press also marks the owning window for redraw.
  EXPECT_TRUE(wnd[9].redraw);
  u.at(b, MSG_MOUSE_MOVE, 140, 152);
  EXPECT_TRUE(b.pressed);
  // 180 lies beyond the control's right edge at 160.
  u.at(b, MSG_MOUSE_MOVE, 180, 152);  // slid off while held
  EXPECT_FALSE(b.pressed);
  EXPECT_FALSE(b.hover);
}

TEST(Button, ToggleFlipsOnEveryPressAndStays) {
  ButtonWorld u;
  _button b = u.make(_button());
  b.toggle = true;
  // With toggle set, each press flips the state, and every release reports a click without
  // changing it.
  for (bool expected : {true, false, true}) {
    u.at(b, MSG_LBUTTON_DOWN, 130, 150);
    EXPECT_EQ(b.pressed, expected);
    EXPECT_TRUE(u.at(b, MSG_LBUTTON_UP, 130, 150));
    EXPECT_EQ(b.pressed, expected) << "a toggle keeps its state over the release";
  }
}

TEST(Button, DisabledAndInactiveToolWindowsDoNotAnswer) {
  ButtonWorld u;
  _button b = u.make(_button());
  b.enabled = false;
  u.at(b, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_FALSE(u.at(b, MSG_LBUTTON_UP, 130, 150));
  EXPECT_FALSE(b.pressed);
  // Controls of the brush window (0) and the options bar (18) answer only while it is active.
  u.place(18, 100, 100, 300, 300);
  _button o = u.make(_button());
  o.owner = 18;
  // While window 9 is active, the options-bar control neither presses nor clicks.
  irf->activeWnd = 9;
  u.at(o, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_FALSE(u.at(o, MSG_LBUTTON_UP, 130, 150));
  irf->activeWnd = 18;
  u.at(o, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_TRUE(u.at(o, MSG_LBUTTON_UP, 130, 150));
}

TEST(Button, CustomisingCarriesTransferableControlsInsteadOfClickingThem) {
  // Window 9 is the source; panel 23 is being customised.
  ButtonWorld u;
  u.place(23, 600, 100, 300, 300);
  // Setting customFillWnd to 23 puts panel 23 into customising, which turns presses on other
  // windows' carryable controls into carries.
  irf->customFillWnd = 23;
  _button b = u.make(_button());
  b.controlIndex = 4;
  u.at(b, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_EQ(tool, 50);
  EXPECT_TRUE(irf->pressedFl);
  EXPECT_EQ(irf->trans.srcIndex, 4);
  // 40 is the control's w set by make.
  EXPECT_EQ(irf->trans.pressKind, 40) << "the carried control's width";
  EXPECT_EQ(irf->trans.srcWnd, 9);
  // 130 - 100 - 20 = 10.
  EXPECT_EQ(irf->trans.grabX, 10);  // grab offset: pointer - window - control
  EXPECT_FALSE(b.pressed);
  EXPECT_FALSE(u.at(b, MSG_LBUTTON_UP, 130, 150));

  // The tool is reset to 4 so that an unchanged tool can be seen after the press.
  tool = 4;
  _button fixed = u.make(_button());
  fixed.controlIndex = -1;  // cannot be carried: still a button
  u.at(fixed, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_EQ(tool, 4);
  EXPECT_TRUE(u.at(fixed, MSG_LBUTTON_UP, 130, 150));

  _cheack c = u.make(_cheack());
  c.controlIndex = 2;
  u.at(c, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_EQ(tool, 54);
  // The panel's own copies are neither carried nor clicked while it is customised.
  tool = 4;
  _button copy = u.make(_button());
  copy.owner = 23, copy.controlIndex = 4;
  irf->activeWnd = 23;
  // 620 is the left edge of the copy's screen rectangle, 600 + 20 .. 600 + 60.
  u.at(copy, MSG_LBUTTON_DOWN, 620, 150);
  EXPECT_EQ(tool, 4);
  EXPECT_FALSE(u.at(copy, MSG_LBUTTON_UP, 620, 150));
}

TEST(Button, HoverLightsAHighlightOverTheButton) {
  ButtonWorld u;
  // Clearing every glow slot first makes the count below start at zero; the same clear at the end
  // leaves nothing lit for later tests.
  glow.disableAll();
  _button b = u.make(_button());
  u.at(b, MSG_MOUSE_MOVE, 130, 150);
  int lit = 0;
  for (const _glowslot& s : glow.slots)
    if (s.active) {
      lit++;
      // The highlight sits at the control's top-left screen corner, 100 + 20 and 100 + 40.
      EXPECT_FLOAT_EQ(s.x, 120);
      EXPECT_FLOAT_EQ(s.y, 140);
      EXPECT_FLOAT_EQ(s.maxIntensity, 0.4f);
    }
  EXPECT_EQ(lit, 1);
  u.at(b, MSG_MOUSE_MOVE, 131, 150);  // the same rectangle is not lit twice
  lit = 0;
  for (const _glowslot& s : glow.slots) lit += s.active;
  EXPECT_EQ(lit, 1);
  glow.disableAll();
}

TEST(CheckBox, ToggleKeepsItsTickAndAMenuItemIsPressedOnlyWhileHeld) {
  ButtonWorld u;
  // A default check box behaves as a toggle: the tick survives the release and the pointer
  // leaving, and only the next press clears it.
  _cheack box = u.make(_cheack());
  u.at(box, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_TRUE(box.pressed);
  EXPECT_TRUE(u.at(box, MSG_LBUTTON_UP, 130, 150));
  EXPECT_TRUE(box.pressed);
  u.at(box, MSG_MOUSE_MOVE, 300, 300);
  EXPECT_TRUE(box.pressed);
  u.at(box, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_FALSE(box.pressed);

  _cheack item = u.make(_cheack());
  // With toggle off, the check box acts as a menu item: pressed only while the button is held over
  // it.
  item.toggle = false;
  u.at(item, MSG_MOUSE_MOVE, 130, 150);
  u.at(item, MSG_LBUTTON_DOWN, 130, 150);
  EXPECT_TRUE(item.pressed);
  EXPECT_TRUE(u.at(item, MSG_LBUTTON_UP, 130, 150));
  EXPECT_FALSE(item.pressed);
  u.at(item, MSG_LBUTTON_DOWN, 130, 150);
  u.at(item, MSG_MOUSE_MOVE, 300, 300);  // slid off the item
  EXPECT_FALSE(item.pressed);
}

TEST(ToggleButton, ReactsOnThePressAndReleasesThePointer) {
  ButtonWorld u;
  _cheackbtn t = u.make(_cheackbtn());
  // The toggle button answers on the press itself; the release that follows reports nothing.
  EXPECT_TRUE(u.at(t, MSG_LBUTTON_DOWN, 130, 150));
  EXPECT_TRUE(t.state);
  EXPECT_EQ(wacom->buttonDown.load(), 0) << "after the press the pointer counts as not held";
  EXPECT_FALSE(u.at(t, MSG_LBUTTON_UP, 130, 150));
  EXPECT_TRUE(u.at(t, MSG_LBUTTON_DOWN, 130, 150));
  EXPECT_FALSE(t.state);
  // A press at (300, 300) lies outside the control and reports nothing.
  EXPECT_FALSE(u.at(t, MSG_LBUTTON_DOWN, 300, 300));
}

// ---- Drawing ----

#define NEED_GL() \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

namespace {

// Averages the first three channels with integer division, e.g. (90 + 100 + 110) / 3 = 100.
int grey(const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

}  // namespace

TEST(ButtonDraw, PressedFrameIsDarkerThanTheRaisedOne) {
  NEED_GL();
  UiWorld u;
  GLTarget t(128, 64);
  irf->currentWindow = 9;
  _button up, down;
  up.owner = down.owner = 9;
  // Both buttons have icon -1, so the centre probes measure only the frame's fill.
  up.icon = down.icon = -1;
  up.x = 10, down.x = 70;
  up.y = down.y = 10, up.w = down.w = 40, up.h = down.h = 30;
  down.pressed = true;
  up.draw();
  down.draw();
  t.read();
  // Centres of the two buttons: x 10 + 20 = 30 and 70 + 20 = 90, y 10 + 15 = 25.
  const int raised = grey(t.at(30, 25)), sunken = grey(t.at(90, 25));
  EXPECT_GT(raised, 40) << "the frame colour (100) fills the raised button";
  EXPECT_LT(sunken, raised);
  // x 60 lies in the gap between the buttons (50..70), and (5, 5) lies above and left of both.
  EXPECT_FALSE(t.lit(60, 25));
  EXPECT_FALSE(t.lit(5, 5));

  // Disabled and measure-only: nothing.
  GLTarget t2(64, 64);
  up.enabled = false;
  up.draw();
  // down is moved to x 10 so that both draws would cover the probe at (30, 25).
  down.x = 10;
  // The flag is raised only around down's draw and lowered right after, so no later drawing is
  // affected.
  notRealDrawFl = true;
  down.draw();
  notRealDrawFl = false;
  t2.read();
  EXPECT_FALSE(t2.lit(30, 25));
}

TEST(CheckBoxDraw, OnlyThePressedLookHasAFrame) {
  NEED_GL();
  UiWorld u;
  GLTarget t(128, 64);
  irf->currentWindow = 9;
  _cheack off, on;
  off.owner = on.owner = 9;
  off.x = 10, on.x = 70, off.y = on.y = 10, off.w = on.w = 40, off.h = on.h = 30;
  on.pressed = true;
  off.draw();
  on.draw();
  t.read();
  // The unpressed box at (30, 25) leaves the target dark, while the pressed one at (90, 25) is
  // lit.
  EXPECT_FALSE(t.lit(30, 25));
  EXPECT_TRUE(t.lit(90, 25));
}

TEST(ToggleButtonDraw, LightShowsTheOnAndOffColours) {
  NEED_GL();
  UiWorld u;
  GLTarget t(128, 64);
  irf->currentWindow = 9;
  _cheackbtn off, on;
  off.owner = on.owner = 9;
  // off covers x 0..50 and on covers x 60..110, both spanning y 10..34.
  off.x = 0, on.x = 60, off.y = on.y = 10, off.w = on.w = 50, off.h = on.h = 24;
  on.state = true;
  off.draw();
  on.draw();
  t.read();
  // Light centres at x + 0.75 h = 18 and 78, y + h / 2 = 22.
  const uint8_t* o = t.at(18, 22);
  const uint8_t* n = t.at(78, 22);
  EXPECT_NEAR(o[0], 84, 20);  // theme 5
  EXPECT_NEAR(o[0], o[2], 4);
  EXPECT_GT(n[0], n[2] + 60) << "theme 9 is orange";
  // y 2 lies above both buttons, which start at y 10.
  EXPECT_FALSE(t.lit(18, 2));
}
