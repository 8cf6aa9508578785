// User panels: dropping carried controls into panel 23 (slot limits with their warnings, a drop
// outside, one slider per type), clicks on copies replayed on their sources, redraw coupling and brush buttons across a
// reload of the brushes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brush/_brush.h"
#include "platform/_globalFUNC.h"
#include "ui/uiworld.h"

namespace {

using tstest::UiWorld;

// Window 9 as the source with buttons and sliders; panel 23 at (500, 100) being customised.
class PanelWorld : public UiWorld {
 public:
  std::vector<std::string> told;  // "text / caption"

  PanelWorld() {
    earlier_ = setDialogProvider([this](const DialogRequest& r) {
      told.push_back(r.text + " / " + r.caption);
      return DialogAnswer{1, {}};
    });
    _wnd& S = place(9, 100, 100, 300, 300);
    S.buttons.assign(6, _button());
    for (int i = 0; i < 6; i++) S.buttons[size_t(i)].owner = 9, S.buttons[size_t(i)].w = 30, S.buttons[size_t(i)].h = 20;
    S.polzuns.assign(2, _polzun());
    S.polzuns[0].typeId = 130, S.polzuns[1].typeId = 159;
    createWndObj(23);
    place(23, 500, 100, 250, 200);
    irf->customFillWnd = 23;
  }
  ~PanelWorld() { setDialogProvider(earlier_); }

  _wnd& panel() { return wnd[23]; }
  int used(int from, int to) {
    int n = 0;
    for (int i = from; i < to; i++) n += panel().buttons[size_t(i)].enabled;
    return n;
  }
  // A control of window `source` carried (state `state`) and released at screen (x, y).
  void drop(int state, int index, float x, float y, int source = 9) {
    tool = state;
    irf->pressedFl = true;
    irf->trans.srcIndex = index;
    irf->trans.srcWnd = source;
    irf->trans.pressKind = irf->trans.pressIndex = 30;
    irf->trans.grabX = 5, irf->trans.grabY = 4;
    mousex = x, mousey = y;
    irf->trans.onLbuttonUp();
  }

 private:
  DialogProvider earlier_;
};

TEST(UserPanel, ButtonsAndBrushesStopAtTheirSlotLimitsWithAWarning) {
  struct Case {
    int state, from, to;  // the kind's slot range
    int inUse;            // slots of the range in use before the drop
    bool added;
    const char* warning;
  } cases[] = {
      {TOOL_CARRY_BUTTON, 0, 50, 48, true, nullptr},
      {TOOL_CARRY_BUTTON, 0, 50, 49, false, "You cannot add more than 50 buttons / Warning"},
      {TOOL_CARRY_BRUSH, 50, 100, 48, true, nullptr},
      {TOOL_CARRY_BRUSH, 50, 100, 49, false, "You cannot add more than 50 brushes / Warning"},
  };
  for (const Case& c : cases) {
    PanelWorld world;
    _wnd& P = world.panel();
    // Slots 0..3 are the panel's own buttons, in use from the start.
    for (int i = c.from; i < c.from + c.inUse; i++) P.buttons[size_t(i)].enabled = true;
    world.drop(c.state, 2, 560, 180);
    EXPECT_EQ(world.used(c.from, c.to), c.inUse + (c.added ? 1 : 0)) << c.state << " with " << c.inUse;
    if (c.warning)
      EXPECT_EQ(world.told, std::vector<std::string>{c.warning});
    else
      EXPECT_TRUE(world.told.empty());
    EXPECT_EQ(irf->trans.srcWnd, -1) << "every add ends the transfer";
    EXPECT_EQ(irf->trans.pressKind, -1);
    EXPECT_FALSE(irf->pressedFl);
  }
}

TEST(UserPanel, ACopyLandsAtThePointerMinusTheGrabAndKeepsItsSource) {
  PanelWorld world;
  world.drop(TOOL_CARRY_BUTTON, 5, 560, 180);
  const _button& b = world.panel().buttons[4];
  ASSERT_TRUE(b.enabled);
  EXPECT_EQ(b.owner, 23);
  EXPECT_FLOAT_EQ(b.x, 55);  // 560 - 500 - 5
  EXPECT_FLOAT_EQ(b.y, 76);  // 180 - 100 - 4
  EXPECT_EQ(world.panel().customIndex[4], 5);
  EXPECT_EQ(world.panel().customWnd[4], 9);

  world.drop(TOOL_CARRY_BRUSH, 7, 600, 200);
  const _button& brushButton = world.panel().buttons[50];
  ASSERT_TRUE(brushButton.enabled);
  EXPECT_FLOAT_EQ(brushButton.w, 26);
  EXPECT_EQ(world.panel().customIndex[50], 7) << "the brush index";
}

TEST(UserPanel, ADropOutsideOrASecondSliderOfATypeAddsNothing) {
  PanelWorld world;
  world.drop(TOOL_CARRY_BUTTON, 1, 300, 150);  // over window 9, not the panel
  EXPECT_EQ(world.used(4, 50), 0);
  EXPECT_EQ(irf->trans.pressKind, -1);
  EXPECT_EQ(irf->trans.srcWnd, 9) << "a drop outside leaves the transfer";
  EXPECT_EQ(wnd[23].redraw, 1) << "the panels are redrawn all the same";

  world.drop(TOOL_CARRY_SLIDER, 1, 560, 180);
  world.drop(TOOL_CARRY_SLIDER, 1, 600, 200);
  int sliders = 0;
  for (const _polzun& p : world.panel().polzuns) sliders += p.enabled;
  EXPECT_EQ(sliders, 1);
  EXPECT_EQ(world.panel().polzuns[0].typeId, 159);
  EXPECT_EQ(world.panel().polzuns[0].window, 23);
  EXPECT_TRUE(world.panel().polzuns[0].customCopy);
}

TEST(UserPanel, AClickOnACopyIsAClickOnItsSource) {
  // Window 20 (handled as any plain window: every control polled) holds a push button, a toggle
  // button, a check item and a check button; each copy, clicked in the panel, clicks its source.
  struct Case {
    const char* what;
    int state, index;
    const char* sourceClick;  // the source's click as the message log shows it
  } cases[] = {
      {"push button", TOOL_CARRY_BUTTON, 3, "button 20:3 514"},
      {"toggle button", TOOL_CARRY_BUTTON, 4, "button 20:4 514"},
      {"check item", TOOL_CARRY_CHECK, 1, "cheack 20:1 514"},
      {"check button", TOOL_CARRY_TOGGLE, 1, "cheackbtn 20:1 513"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelWorld world;
    _wnd& S = world.place(20, 100, 450, 300, 200);
    S.buttons.assign(5, _button());
    S.cheacks.assign(2, _cheack());
    S.cheackbtns.assign(2, _cheackbtn());
    for (int i = 0; i < 5; i++) {
      _button& b = S.buttons[size_t(i)];
      b.owner = 20, b.controlIndex = i, b.x = 10 + 40.0f * float(i), b.y = 40, b.w = 30, b.h = 20;
    }
    S.buttons[4].toggle = true;
    for (int i = 0; i < 2; i++) {
      _cheack& k = S.cheacks[size_t(i)];
      k.owner = 20, k.controlIndex = i, k.x = 10, k.y = 80 + 30.0f * float(i), k.w = 120, k.h = 18;
      _cheackbtn& t = S.cheackbtns[size_t(i)];
      t.owner = 20, t.controlIndex = i, t.x = 150, t.y = 80 + 30.0f * float(i), t.w = 120, t.h = 18;
    }
    // The copy lands with its top left at (55, 76) of the panel: screen (555, 176).
    world.drop(c.state, c.index, 560, 180, 20);
    irf->customFillWnd = -1;
    world.log.clear();
    world.move(565, 183);
    world.press(565, 183);
    world.release(565, 183);
    const std::string log = world.joined();
    EXPECT_NE(log.find(c.sourceClick), std::string::npos) << log;
    EXPECT_FLOAT_EQ(mousex, 565) << "the pointer is back on the panel";
    EXPECT_FLOAT_EQ(mousestartx, 565);
    EXPECT_EQ(irf->activeWnd, 23);
    EXPECT_EQ(irf->trans.pressKind, -1) << "the replay record is cleared";
    // A toggling source flipped once, and its copy shows the same.
    _wnd& P = world.panel();
    if (c.index == 4) {
      EXPECT_TRUE(S.buttons[4].pressed);
      EXPECT_TRUE(P.buttons[4].pressed);
    }
    if (c.state == TOOL_CARRY_CHECK) {
      EXPECT_TRUE(S.cheacks[1].pressed);
      EXPECT_TRUE(P.cheacks[0].pressed);
    }
    if (c.state == TOOL_CARRY_TOGGLE) {
      EXPECT_TRUE(S.cheackbtns[1].state);
      EXPECT_TRUE(P.cheackbtns[0].state);
    }

    // While customising, the copy does not act.
    irf->customFillWnd = 23;
    world.log.clear();
    world.press(565, 183);
    world.release(565, 183);
    EXPECT_EQ(world.joined().find(c.sourceClick), std::string::npos) << world.joined();
    irf->customFillWnd = -1;
  }
}

TEST(UserPanel, ABrushButtonChoosesItsBrush) {
  PanelWorld world;
  brushf.clear();
  for (int i = 0; i < 3; i++) brushf.emplace_back().category = 0;
  numberOfBrushes = 3;
  currentBrush = 0;
  world.drop(TOOL_CARRY_BUTTON, 3, 560, 180);   // copy at (55, 76)
  world.drop(TOOL_CARRY_BRUSH, 2, 600, 240);    // brush button at (95, 136)
  irf->customFillWnd = -1;
  irf->activeWnd = 23;
  tool = maintool = TOOL_FILL;
  // The release as the panel's handler sees it, before the dispatch's own release step.
  const auto click = [&](float x, float y) {
    mousex = mousestartx = x, mousey = mousestarty = y;
    wacom->buttonDown.store(1);
    wnd[23].getMessage(MSG_LBUTTON_DOWN);
    wacom->buttonDown.store(0);
    wnd[23].getMessage(MSG_LBUTTON_UP);
  };
  click(605, 245);
  EXPECT_EQ(currentBrush, 2);
  EXPECT_EQ(maintool, TOOL_BRUSH);

  irf->customFillWnd = 23;  // while customising the copies do not act
  currentBrush = 0;
  click(605, 245);
  EXPECT_EQ(currentBrush, 0);
  brushf.clear();
  numberOfBrushes = 0;
  brush = nullptr;
}

TEST(UserPanel, AChangeToAHiddenSourceMarksItsPanelOnce) {
  PanelWorld world;
  world.drop(TOOL_CARRY_BUTTON, 1, 560, 180);
  wnd[9].visible = 0;
  wnd[9].redraw = 1;
  wnd[23].redraw = 0;
  irf->trans.cusRedrawAllWnds();
  EXPECT_EQ(wnd[23].redraw, 1);
  EXPECT_EQ(wnd[9].redraw, 0) << "a hidden window is not kept dirty";
  EXPECT_EQ(wnd[9].changedHidden, 1);
  wnd[23].redraw = 0;
  irf->trans.cusRedrawAllWnds();
  EXPECT_EQ(wnd[23].redraw, 0);
}

TEST(UserPanel, BrushButtonsFollowTheirBrushAcrossAReloadAndGoWithIt) {
  PanelWorld world;
  brushf.clear();
  for (int i = 0; i < 4; i++) {
    _brush& b = brushf.emplace_back();
    b.category = 0;
    b.wri = 1000 + i;
  }
  numberOfBrushes = 4;
  world.drop(TOOL_CARRY_BRUSH, 1, 560, 180);
  world.drop(TOOL_CARRY_BRUSH, 3, 600, 180);
  irf->customFillWnd = 23;
  irf->trans.reloadBrushesPush();
  // The reload drops brush 1 and puts brush 3 first.
  brushf.clear();
  for (int wri : {1003, 1000, 1002}) {
    _brush& b = brushf.emplace_back();
    b.category = 0;
    b.wri = wri;
  }
  numberOfBrushes = 3;
  irf->trans.reloadBrushesPop();
  _wnd& P = world.panel();
  EXPECT_FALSE(P.buttons[50].enabled);
  EXPECT_EQ(P.customWnd[50], -1);
  EXPECT_TRUE(P.buttons[51].enabled);
  EXPECT_EQ(P.customIndex[51], 0);
  brushf.clear();
  numberOfBrushes = 0;
}

}  // namespace
