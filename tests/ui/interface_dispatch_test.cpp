// The message dispatch driven with synthetic messages: who receives each message and in which
// order, the active window and the interaction state, pop-ups, window drags, zoom and resize.
#include <gtest/gtest.h>

#include "ui/uiworld.h"

using tstest::UiWorld;

namespace {

// Builds the expected log tail: margins 0 to 5 in order, each entry written as ", marg i msg".
// When no window entry comes first, the leading ", " is stripped with substr(2).
std::string margins(unsigned msg) {
  std::string s;
  for (int i = 0; i < 6; i++) s += ", marg " + std::to_string(i) + " " + std::to_string(msg);
  return s;
}

}  // namespace

// The later placed window 15 lies above 9. Entering any window switches tool to 4; leaving every
// window restores maintool, sets toolArg to -1 and redraws the window just left.
TEST(Dispatch, HitTestTakesTheTopmostWindowAndLeavingReturnsToTheChosenTool) {
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  u.place(15, 150, 150, 100, 100);  // drawn above 9
  maintool = 15;
  tool = 15;
  u.move(160, 160);
  EXPECT_EQ(irf->activeWnd, 15);
  EXPECT_EQ(tool, 4);
  u.move(120, 120);
  EXPECT_EQ(irf->activeWnd, 9);
  EXPECT_EQ(tool, 4);
  // Raising 9 puts it over 15 where they overlap.
  swapArrange(wnd[9].order);
  // After swapArrange, the point 160,160 inside the overlap now hits 9.
  u.move(160, 160);
  EXPECT_EQ(irf->activeWnd, 9);
  irf->toolArg = 3;
  u.move(700, 700);
  EXPECT_EQ(irf->activeWnd, -1);
  EXPECT_EQ(tool, 15);
  EXPECT_EQ(irf->toolArg, -1);
  EXPECT_TRUE(wnd[9].redraw) << "the window left is drawn again";
}

// For every message kind the active window receives it before the margins, in the order margins 0
// to 5.
TEST(Dispatch, ActiveWindowThenTheSixMarginsForEveryMessage) {
  for (unsigned msg : {MSG_MOUSE_MOVE, MSG_LBUTTON_DOWN, MSG_LBUTTON_UP, MSG_LBUTTON_DBLCLK,
                       MSG_RBUTTON_DOWN, MSG_RBUTTON_UP, MSG_WHEEL_UP, MSG_WHEEL_DOWN, MSG_KEY_DOWN,
                       MSG_CHAR, MSG_COMBO_CHOSEN, MSG_INPUT_DONE, MSG_LONG_PRESS}) {
    UiWorld u;
    u.place(9, 100, 100, 200, 200);
    u.move(150, 150);
    ASSERT_EQ(irf->activeWnd, 9);
    // The log is cleared after the move so that the move's own messages do not count.
    u.log.clear();
    irf->sendMessage(msg);
    EXPECT_EQ(u.joined(), "wnd 9 " + std::to_string(msg) + margins(msg)) << msg;
  }
}

// No move has been sent, so activeWnd stays unset and each message goes only to the six margins.
TEST(Dispatch, WithoutAnActiveWindowOnlyTheMarginsReceive) {
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  for (unsigned msg : {MSG_WHEEL_UP, MSG_RBUTTON_DOWN, MSG_KEY_DOWN}) {
    u.log.clear();
    irf->sendMessage(msg);
    EXPECT_EQ(u.joined(), margins(msg).substr(2)) << msg;
  }
}

TEST(Dispatch, KeyDownNeverStartsAHitTest) {
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  u.place(15, 500, 100, 100, 100);
  u.move(150, 150);
  // The pointer is moved by assignment, with no message, so the hit test can run only if a key or
  // wheel message starts one itself.
  mousex = 550, mousey = 150;  // the pointer is over 15 now, unannounced
  irf->sendMessage(MSG_KEY_DOWN);
  EXPECT_EQ(irf->activeWnd, 9);
  irf->sendMessage(MSG_WHEEL_DOWN);
  EXPECT_EQ(irf->activeWnd, 9) << "only moves and presses look for the window under the pointer";
}

// The button sits at window units 10,30 with size 40 x 20; the pointer at 120,140 is 20,40 into
// the window at 100,100, which is inside the button.
TEST(Dispatch, AClickReachesTheWindowThenItsButtonThenTheMargins) {
  UiWorld u;
  _wnd& w = u.place(20, 100, 100, 200, 200);
  _button b;
  b.owner = 20, b.x = 10, b.y = 30, b.w = 40, b.h = 20, b.controlIndex = 0;
  w.buttons.push_back(b);
  u.move(120, 140);
  u.press(120, 140);
  u.log.clear();
  u.release(121, 141);
  // The release is logged as 514: first to the window, then to its button as owner:controlIndex,
  // then to the margins.
  EXPECT_EQ(u.joined(), "wnd 20 514, button 20:0 514" + margins(514));
}

TEST(Dispatch, GatesDropMessagesOfOtherInteractions) {
  struct Case {
    int tool;
    bool held;
    bool modal;
    bool dropped;
  };
  // Each row gives tool, button held, modal flag and whether a wheel message reaches nobody. For
  // example, tool 2 is dropped only while held and not modal.
  const Case cases[] = {
      {44, false, false, true},  {45, false, true, true},  {68, false, false, true},
      {70, false, false, true},  {83, false, false, true},  // a key is being defined
      {2, true, false, true},    {2, false, false, false},  {2, true, true, false},
      {3, false, false, true},   {15, true, false, true},   {58, true, false, true},
      {61, false, false, true},  {19, false, false, true},  {19, false, true, false},
      {14, true, false, true},   {36, true, false, true},   {43, true, false, true},
      {109, true, false, true},  {109, true, true, false},  {14, false, false, false},
  };
  for (const Case& c : cases) {
    UiWorld u;
    u.place(9, 100, 100, 200, 200);
    irf->activeWnd = 9;
    tool = c.tool;
    irf->modalFl = c.modal;
    // The held state is read from wacom->buttonDown, not from pointer messages.
    wacom->buttonDown.store(c.held ? 1 : 0);
    irf->sendMessage(MSG_WHEEL_UP);
    EXPECT_EQ(u.log.empty(), c.dropped) << "tool " << c.tool << " held " << c.held;
  }
  UiWorld u;
  float v = 0;
  // With a window of -1, the scroller is running and no window is active, and a move message still
  // reaches no receiver.
  irf->smove.set(&v, 0, 100, -1, 0);  // a list coasts
  irf->sendMessage(MSG_MOUSE_MOVE);
  EXPECT_TRUE(u.log.empty());
}

TEST(Dispatch, PopupHoldsTheInputAndClosesOnAPressOutside) {
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  _wnd& p = u.place(47, 600, 300, 150, 100);
  p.visible = 0;
  p.popup = 1;
  showMenuWnd(47, 600, 300);
  EXPECT_EQ(irf->activeWnd, 47);
  EXPECT_TRUE(irf->modalFl);
  // showMenuWnd shows the pop-up, makes it active and modal and gives it order 79.
  EXPECT_EQ(wnd[47].order, 79);
  u.move(150, 150);  // over window 9: the pop-up keeps the input
  EXPECT_EQ(irf->activeWnd, 47);
  EXPECT_EQ(tool, 4);

  u.log.clear();
  u.press(150, 150);
  // The press outside is first delivered as a plain press (513) and then as the outside message
  // 32768, after which the pop-up hides and modality ends.
  EXPECT_EQ(u.log.front(), "wnd 47 513");
  EXPECT_NE(u.joined().find("wnd 47 32768"), std::string::npos) << u.joined();
  EXPECT_FALSE(wnd[47].visible);
  EXPECT_FALSE(irf->modalFl);
  u.release(150, 150);
  u.move(151, 151);
  // Once the pop-up is gone, the next move hit-tests normally and finds window 9 under the
  // pointer.
  EXPECT_EQ(irf->activeWnd, 9);
}

TEST(Dispatch, APressInsideThePopupIsAPlainPress) {
  UiWorld u;
  _wnd& p = u.place(47, 600, 300, 150, 100);
  p.popup = 1;
  showMenuWnd(47, 600, 300);
  u.log.clear();
  u.press(650, 350);
  // A press inside the pop-up reaches only the pop-up: no margins, no outside message, and it
  // stays open.
  EXPECT_EQ(u.joined(), "wnd 47 513");  // a pop-up holding the input stops the margins
  EXPECT_TRUE(wnd[47].visible);
  EXPECT_TRUE(irf->modalFl);
}

TEST(Dispatch, NoOutsideMessageWhileTheDropDownListIsShown) {
  UiWorld u;
  _wnd& p = u.place(47, 600, 300, 150, 100);
  p.popup = 1;
  showMenuWnd(47, 600, 300);
  // A visible window 44 keeps the pop-up from hearing a press outside, so it stays shown.
  u.place(44, 0, 0, 50, 50);
  u.press(900, 900);
  EXPECT_EQ(u.joined().find("32768"), std::string::npos) << u.joined();
  EXPECT_TRUE(wnd[47].visible);
}

TEST(Dispatch, TheControllerPopupHearsThePressOutsideTwice) {
  UiWorld u;
  _wnd& p = u.place(2, 600, 300, 150, 100);
  p.popup = 1;
  showMenuWnd(2, 600, 300);
  u.press(100, 100);
  int outside = 0;
  // Window 2 receives the outside message exactly twice for one press.
  for (const std::string& e : u.log) outside += e == "wnd 2 32768";
  EXPECT_EQ(outside, 2);
}

TEST(Dispatch, EscapeAndEnterReachTheActivePopup) {
  UiWorld u;
  _wnd& p = u.place(43, 600, 300, 150, 100);
  p.popup = 1;
  _button ok;
  ok.owner = 43, ok.controlIndex = 0;
  p.buttons.push_back(ok);
  showMenuWnd(43, 600, 300);
  // Enter: the pop-up hears it twice and its button 0 answers as clicked.
  irf->sendMessage(MSG_CONFIRM);
  // MSG_CONFIRM is logged as 765218 and passes through the pop-up and its button 0 twice, in the
  // order window then button.
  EXPECT_EQ(u.joined(), "wnd 43 765218, button 43:0 765218, wnd 43 765218, button 43:0 765218");
  // Escape closes it.
  u.log.clear();
  irf->sendMessage(MSG_PRESSED_OUTSIDE);
  EXPECT_EQ(u.log.front(), "wnd 43 32768");
  EXPECT_FALSE(wnd[43].visible);
  EXPECT_FALSE(irf->modalFl);
}

TEST(Dispatch, APressHidesEveryMenuButTheActiveOneUnlessTheDropDownListIsActive) {
  UiWorld u;
  // The menus are placed at x = 200 times m mod 7, which is 0, 800, 200 and 1200, so they do not
  // overlap and only 25 lies under the pointer.
  for (int m : {7, 25, 29, 55}) u.place(m, 200.0f * float(m % 7), 40, 100, 200).popup = 1;
  u.move(wnd[25].x + 10, 60);
  ASSERT_EQ(irf->activeWnd, 25);
  u.press(wnd[25].x + 10, 60);
  EXPECT_TRUE(wnd[25].visible);
  for (int m : {7, 29, 55}) EXPECT_FALSE(wnd[m].visible) << m;

  UiWorld v;
  for (int m : {7, 30}) v.place(m, 0, 40, 100, 200);
  // With window 44 active, closeMenuWnds leaves the other windows visible.
  irf->activeWnd = 44;
  irf->closeMenuWnds();
  EXPECT_TRUE(wnd[7].visible && wnd[30].visible);
}

TEST(Dispatch, HiddenPanelsAndRolledWindows) {
  UiWorld u;
  // A rolled window is hit only within its caption strip; y 250 is below that strip, y 110 is
  // inside it.
  u.place(9, 100, 100, 200, 200).rolled = 1;
  u.move(150, 250);  // below the caption strip of a rolled-up window
  EXPECT_EQ(irf->activeWnd, -1);
  u.move(150, 110);
  EXPECT_EQ(irf->activeWnd, 9);
  // Moving off every window first makes the next move run a fresh hit test under the hidden
  // panels.
  u.move(900, 900);
  irf->panelsFl = false;
  u.move(150, 110);
  EXPECT_EQ(irf->activeWnd, -1) << "a panel hidden with the panels is not entered";
  wnd[9].keepShown = 1;
  u.move(151, 110);
  EXPECT_EQ(irf->activeWnd, 9);
}

TEST(Dispatch, DraggingAFloatingWindowByItsCaption) {
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  u.move(120, 110);
  u.press(120, 110);
  EXPECT_TRUE(irf->pressedFl);
  // grabX is the press point minus the window x, 120 - 100; dragging to 150,130 puts the window at
  // 150 - 20 and 130 - 10.
  EXPECT_DOUBLE_EQ(irf->grabX, 20);
  u.drag(150, 130);
  EXPECT_FLOAT_EQ(wnd[9].x, 130);
  EXPECT_FLOAT_EQ(wnd[9].y, 120);
  u.release(150, 130);
  EXPECT_FALSE(irf->pressedFl);
  EXPECT_EQ(tool, 4);

  // Right of the caption strip are the title-bar buttons: no drag there.
  u.move(wnd[9].x + 180, wnd[9].y + 5);
  u.press(wnd[9].x + 180, wnd[9].y + 5);
  EXPECT_FALSE(irf->pressedFl);
  u.release(wnd[9].x + 180, wnd[9].y + 5);

  // Locked windows stay.
  irf->lockFl = true;
  // With lockFl set, a press and drag on the caption leave x at 130.
  u.move(140, 125);
  u.press(140, 125);
  u.drag(200, 200);
  EXPECT_FLOAT_EQ(wnd[9].x, 130);
}

TEST(Dispatch, ADockedWindowLeavesItsColumnPastTenPixels) {
  UiWorld u;
  _wnd& w = u.place(9, 1300, 100, 200, 800);
  w.margin = 1;
  irf->marg[1].count = 2;
  irf->marg[1].wnds[0] = 11, irf->marg[1].wnds[1] = 9;
  wnd[11].margin = 1;
  u.move(1320, 110);
  u.press(1320, 110);
  // Drag distance is measured from the press at 1320,110; up to ten pixels the window stays docked
  // and unmoved.
  u.drag(1326, 116);  // 8.5 px
  EXPECT_EQ(w.margin, 1);
  EXPECT_FLOAT_EQ(w.x, 1300);
  u.drag(1330, 118);  // 13.4 px
  EXPECT_EQ(w.margin, -1);
  // Once undocked, the window moves by the full drag of 10,8, so x = 1310 and y = 108, and its
  // height is capped.
  EXPECT_FLOAT_EQ(w.x, 1310);
  EXPECT_FLOAT_EQ(w.y, 108);
  EXPECT_FLOAT_EQ(w.height, 350) << "at most 0.35 of the display height";
  // The rest of the column moves to the screen edge, where margin 0 is free.
  EXPECT_EQ(irf->marg[0].count, 1);
  EXPECT_EQ(irf->marg[0].wnds[0], 11);
  EXPECT_EQ(wnd[11].margin, 0);
  EXPECT_TRUE(irf->marg[1].isEmpty());
}

TEST(Dispatch, ZoomHandleScalesTheWindowWithinHalfToOneAndAHalf) {
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  // The zoom handle covers the top-left 8 x 4 pixels and sets tool 6; 40 px of horizontal drag
  // adds 0.1, so 400 px is one whole step of scale.
  u.move(103, 102);  // the top-left 8 x 4 pixels
  EXPECT_EQ(tool, 6);
  u.press(103, 102);
  u.drag(143, 102);  // 40 px right: +0.1
  EXPECT_NEAR(wnd[9].ownScale, 1.1f, 1e-5);
  u.drag(443, 102);
  EXPECT_FLOAT_EQ(wnd[9].ownScale, 1.5f);
  // Each step is measured from the previous pointer position: going from 443 to 43 is -1.0, which
  // takes 1.5 to 0.5.
  u.drag(43, 102);  // left shrinks
  EXPECT_FLOAT_EQ(wnd[9].ownScale, 0.5f);
  u.drag(243, 102);  // +0.5 lands at 1.0 within the snap
  u.drag(244, 102);
  // Going from 243 to 244 and back to 243 lands on exactly 1.0.
  u.drag(243, 102);
  EXPECT_FLOAT_EQ(wnd[9].ownScale, 1.0f);
  u.release(243, 102);
  EXPECT_FALSE(irf->pressedFl);
}

TEST(Dispatch, ResizeHandlesOfAFloatingWindow) {
  struct Case {
    float x, y;
    int tool, arg;
  };
  // Window at (100, 100), 200 x 200, handles 9 px, edges 6 px.
  const Case cases[] = {
      {103, 296, 31, 0},  // bottom-left corner
      {102, 200, 31, 1},  // left edge
      {298, 200, 5, 1},   // right edge
      {200, 298, 5, 2},   // bottom edge
      {296, 296, 5, 0},   // bottom-right corner
      {200, 200, 4, -1},  // inside: no handle
  };
  // Handles on the left side give tool 31 and those on the right or bottom give tool 5; toolArg
  // tells corner, side edge and bottom edge apart.
  for (const Case& c : cases) {
    UiWorld u;
    u.place(9, 100, 100, 200, 200);
    u.move(c.x, c.y);
    EXPECT_EQ(tool, c.tool) << c.x << "," << c.y;
    if (c.arg >= 0) EXPECT_EQ(irf->toolArg, c.arg) << c.x << "," << c.y;
  }
  UiWorld u;
  u.place(9, 100, 100, 200, 200);
  u.move(296, 296);
  u.press(296, 296);
  u.drag(316, 306);
  // Dragging the bottom-right corner by 20,10 grows the window by exactly that much, giving 220 x
  // 210.
  EXPECT_FLOAT_EQ(wnd[9].width, 220);
  EXPECT_FLOAT_EQ(wnd[9].height, 210);
  EXPECT_TRUE(irf->pressedFl);
}

TEST(Dispatch, GrowActiveWindowShowsAtFullScaleForOneMessage) {
  UiWorld u;
  _wnd& w = u.place(20, 100, 100, 200, 200);
  w.growActive = 1;
  w.ownScale = 0.6f;
  u.move(150, 150);
  // While the window handles a message it is at scale 1: a button at 150..160 in window units
  // is under the pointer only then.
  _button b;
  b.owner = 20, b.x = 150, b.y = 150, b.w = 10, b.h = 10;
  w.buttons.push_back(b);
  // The pointer at 255 is 155 window units from the origin at scale 1, inside the button's
  // 150..160, but at scale 0.6 it would be about 258, outside it.
  mousestartx = mousex = 255, mousestarty = mousey = 255;
  irf->sendMessage(MSG_LBUTTON_UP);
  EXPECT_NE(u.joined().find("button 20:0 514"), std::string::npos) << u.joined();
  EXPECT_FLOAT_EQ(w.ownScale, 0.6f) << "the own scale comes back after the message";
}

TEST(Dispatch, HitTestsAreInclusiveAndFollowOffsetsAndScale) {
  UiWorld u;
  u.place(9, 100, 50, 200, 200);
  irf->uiScale = 2;
  // mouseInRect maps window units as window origin plus uiScale times the coordinate: 100 + 2 * 10
  // = 120.
  mousex = 120, mousey = 70;  // = 100 + 2 * 10, 50 + 2 * 10
  EXPECT_TRUE(irf->mouseInRect(10, 10, 5, 5, 9));
  mousex = 130, mousey = 80;  // far corner, inclusive
  EXPECT_TRUE(irf->mouseInRect(10, 10, 5, 5, 9));
  mousex = 130.5f;
  EXPECT_FALSE(irf->mouseInRect(10, 10, 5, 5, 9));
  irf->offsetY = -5;
  // offsetY is scaled too: 50 + 2 * (10 - 5) = 60.
  mousex = 120, mousey = 60;
  EXPECT_TRUE(irf->mouseInRect(10, 10, 5, 5, 9));
  mousestartx = 120, mousestarty = 60;
  mousex = mousey = 0;
  // startMouseInRect tests the press position in mousestartx and mousestarty, so it matches while
  // the current pointer at 0,0 does not.
  EXPECT_TRUE(irf->startMouseInRect(10, 10, 5, 5, 9));
  EXPECT_FALSE(irf->mouseInRect(10, 10, 5, 5, 9));
}

TEST(Dispatch, WindowSizeLimits) {
  UiWorld u;
  _wnd& w = u.place(9, 0, 0, 50, 5000);
  w.maxWidth = 1024, w.maxHeight = 1024;
  irf->uiScale = 2;
  // At uiScale 2 the width of 50 is raised to 100; without the second flag the height of 5000 is
  // left alone.
  EXPECT_TRUE(irf->wndSizeMinMax(w, false));
  EXPECT_FLOAT_EQ(w.width, 100);
  EXPECT_FLOAT_EQ(w.height, 5000);
  irf->wndSizeMinMax(w, true);
  // The height limit is maxHeight divided by uiScale, 1024 / 2 = 512; a repeat call changes
  // nothing and returns false.
  EXPECT_FLOAT_EQ(w.height, 512);
  EXPECT_FALSE(irf->wndSizeMinMax(w, true));
}
