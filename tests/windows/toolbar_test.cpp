// The tool options bar: its layout, docked and floating; the resize pass it costs; docking by
// the bar's height above the menu bar; the docked backdrop; the brush group's switch rules and
// the options its controls write.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "../document/docfixture.h"
#include "brush/_mazok.h"
#include "document/_seamless.h"
#include "platform/_thread.h"
#include "render/gltarget.h"
#include "ui/uiworld.h"
#include "windows/_tools.h"
#include "windows/_wnd-up.h"

using tstest::UiWorld;

namespace {

// The bar and the menu bar built, the bar floating 400 wide unless a test docks it.
struct BarWorld : UiWorld {
  // The menu bar is built and measured first, so that menuBottom() has a height before the bar
  // exists; the bar then starts floating.
  BarWorld() {
    createWndObj(WND_TOP_MENU);
    wnd[WND_TOP_MENU].getWidthHeight();
    createWndObj(WND_UP);
    irf->toolbarDocked = false;
  }
  _wnd& bar() { return wnd[WND_UP]; }
  float menuBottom() { return wnd[WND_TOP_MENU].height; }
  // The layout receives the real button widths from the bar, so the expected positions include
  // them; the width is fixed at 400.
  _upinputs inputs(int tool, bool docked = false) {
    _upinputs in;
    in.docked = docked;
    in.screenWidth = float(WindowWidth);
    in.menuBarBottom = menuBottom();
    in.width = 400;
    in.tool = tool;
    for (int i = 0; i < UP_BUTTONS; i++) in.buttonW[i] = bar().buttons[size_t(i)].w;
    return in;
  }
  // A measuring drawing pass, as the render runs it.
  void pass() { bar().getWidthHeight_draw(); }
};

// Returns -1 for an absent item, so a failed check prints a value instead of dereferencing null.
float xOf(const _uplayout& L, _upkind k, int i) {
  const _upitem* p = L.find(k, i);
  return p ? p->x : -1;
}

}  // namespace

// The content starts at 3 when floating and at 250 when docked; every shared control is placed
// relative to that start.
TEST(ToolBar, SharedControlsStartAtTheContentStartDockedOrFloating) {
  BarWorld u;
  struct Case {
    bool docked;
    int tool;
    bool seamless;
    float d, icon, running;
  };
  // Hand, zoom, crop and interface colouring show their icon; the brush its own group.
  const Case cases[] = {
      {false, TOOL_HAND, false, 3, 65, 121},      {true, TOOL_HAND, false, 250, 65, 368},
      {false, TOOL_ZOOM, true, 3, 64, 161 + 183},  // the edges switch after the icon
      {false, TOOL_CROP, false, 3, 94, 121},
      {false, TOOL_INTERFACE_COLOR, false, 3, 58, 121},
      {false, TOOL_FILL, false, 3, -1, 81},
  };
  for (const Case& c : cases) {
    _upinputs in = u.inputs(c.tool, c.docked);
    in.seamless = c.seamless;
    const _uplayout L = layoutToolBar(in);
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << (c.docked ? " docked" : " floating"));
    EXPECT_EQ(L.start, c.d);
    // The button's x is the start OR'd with 4: 3 | 4 = 7 and 250 | 4 = 254.
    EXPECT_EQ(xOf(L, UP_BUTTON, 4), float(int(c.d) | 4));
    EXPECT_EQ(L.find(UP_BUTTON, 4)->y, 5);
    EXPECT_EQ(xOf(L, UP_BUTTON, 5), c.d + 40);
    EXPECT_EQ(xOf(L, UP_DIVIDER, 2), c.d + 78);
    if (c.icon >= 0) EXPECT_EQ(xOf(L, UP_ICON, int(c.icon)), c.d + 83);
    // Hand floating ends at 121; docked, it ends at 368, which is 121 plus the 247 extra start.
    // Seamless zoom adds 183 to 161, giving 344.
    EXPECT_EQ(L.runningX, c.running);
    // The floating width is the content end plus 50; for example, hand gives 171.
    EXPECT_EQ(L.floatingWidth, c.running + 50);
  }
}

TEST(ToolBar, DockedBarSpansTheWindowUnderTheMenuBar) {
  BarWorld u;
  const _uplayout L = layoutToolBar(u.inputs(TOOL_HAND, true));
  EXPECT_EQ(L.x, 0);
  EXPECT_EQ(L.y, u.menuBottom());
  // Docked, the bar is one pixel wider than the window and 43 high, whatever the tool.
  EXPECT_EQ(L.w, WindowWidth + 1);
  EXPECT_EQ(L.h, 43);
  // The title buttons sit at the right end of the whole width.
  EXPECT_EQ(xOf(L, UP_BUTTON, 0), WindowWidth + 1 - 12 - 8);
}

TEST(ToolBar, DeselectFollowsTheLastControlOfEachGroup) {
  BarWorld u;
  struct Case {
    int tool;
    float x;  // of button 23
  };
  // Running x 81 without a tool icon; the deselect button sits 8 + the width of the button the
  // group leaves behind further on (1 for the never-placed ones, 12 for the title button 2).
  const Case cases[] = {{TOOL_HAND, 121 + 8 + 32},   {TOOL_BRUSH, 154 + 8 + 18}, {TOOL_TEXT, 81 + 8 + 1},
                        {TOOL_MOVE_LAYER, 81 + 8 + 1}, {TOOL_GRADIENT, 81 + 8 + 1}, {TOOL_FILL, 81 + 8 + 1},
                        {TOOL_COLOR_PICKER, 81 + 8 + 12}};
  for (const Case& c : cases) {
    _upinputs in = u.inputs(c.tool);
    in.selection = true;
    const _uplayout L = layoutToolBar(in);
    EXPECT_EQ(xOf(L, UP_BUTTON, 23), c.x) << "tool " << c.tool;
    // The deselect button adds 37 to the running x.
    EXPECT_EQ(L.runningX, c.x + 37) << "tool " << c.tool;
    // Button 22 needs a selection tool, which is never set in this loop.
    EXPECT_EQ(L.find(UP_BUTTON, 22), nullptr) << "tool " << c.tool;
  }
  // A selection tool with a selection: transform and delete first, deselect after them.
  for (int tool : {TOOL_RECT_NEW, TOOL_LASSO_ADD, TOOL_WAND_NEW}) {
    _upinputs in = u.inputs(tool);
    in.selection = in.selectTool = true;
    const _uplayout L = layoutToolBar(in);
    // The three buttons are placed 40 apart: 89, 129 and 169.
    EXPECT_EQ(xOf(L, UP_BUTTON, 22), 89) << "tool " << tool;
    EXPECT_EQ(xOf(L, UP_BUTTON, 35), 129) << "tool " << tool;
    EXPECT_EQ(xOf(L, UP_BUTTON, 23), 169) << "tool " << tool;
  }
  // No selection, no deselect.
  EXPECT_EQ(layoutToolBar(u.inputs(TOOL_HAND)).find(UP_BUTTON, 23), nullptr);
}

TEST(ToolBar, TitleButtonsAtTheRightEndAndNoRollButton) {
  BarWorld u;
  _upinputs in = u.inputs(TOOL_HAND);
  in.width = 400;
  const _uplayout L = layoutToolBar(in);
  const _upitem* close = L.find(UP_BUTTON, 0);
  const _upitem* options = L.find(UP_BUTTON, 2);
  ASSERT_TRUE(close && options);
  // Close ends 8 pixels in from the 400 width, and options ends 4 pixels before close.
  EXPECT_EQ(close->x + close->w, 400 - 8);
  EXPECT_EQ(options->x + options->w, close->x - 4);
  EXPECT_EQ(close->y, 7 - close->w / 2 + 1);
  EXPECT_EQ(L.find(UP_BUTTON, 1), nullptr);
  u.pass();
  // The drawing pass parks the roll button far above the bar rather than leaving it at an old
  // place.
  EXPECT_LT(u.bar().buttons[1].y, -1000) << "the roll button stays off the bar";
}

TEST(ToolBar, QuickMaskAndSeamlessGroupsAndTheGpuSwitch) {
  BarWorld u;
  _upinputs in = u.inputs(TOOL_HAND);
  in.quickMask = true;
  _uplayout L = layoutToolBar(in);
  const float x = 121;
  // After the hand's end at 121, the quick mask group puts its divider at +45, colour at +55,
  // slider at +85 and button 62 at +215, and ends 325 further on, at 446.
  EXPECT_EQ(xOf(L, UP_DIVIDER, 3), x + 45);
  EXPECT_EQ(xOf(L, UP_QCOLOR, 61), x + 55);
  EXPECT_EQ(xOf(L, UP_SLIDER, 14), x + 85);
  EXPECT_EQ(xOf(L, UP_BUTTON, 62), x + 215);
  EXPECT_EQ(L.find(UP_BUTTON, 18)->w, 50);
  EXPECT_EQ(L.runningX, x + 325);
  in.seamless = true;
  L = layoutToolBar(in);
  // Seamless moves the start of the group to 161, so toggle 9 lands at 161 + 325 + 3 = 489.
  EXPECT_EQ(xOf(L, UP_TOGGLE, 9), 161 + 325 + 3);
  // The GPU switch shows only on the docked bar.
  in = u.inputs(TOOL_HAND);
  in.gpuButton = true;
  EXPECT_EQ(layoutToolBar(in).find(UP_BUTTON, 34), nullptr);
  in.docked = true;
  // The GPU switch sits 71 pixels in from the docked bar's right end, at WindowWidth + 1.
  EXPECT_EQ(xOf(layoutToolBar(in), UP_BUTTON, 34), WindowWidth + 1 - 71);
  // Liquify leaves only the shared buttons and the title buttons.
  in = u.inputs(TOOL_BRUSH);
  in.liquify = in.selection = true;
  L = layoutToolBar(in);
  EXPECT_EQ(L.find(UP_BUTTON, 42), nullptr);
  EXPECT_EQ(L.find(UP_BUTTON, 23), nullptr);
  EXPECT_NE(L.find(UP_BUTTON, 0), nullptr);
  // Liquify drops the brush group, so the width equals the toolless end 81 plus 50, which is 131.
  EXPECT_EQ(L.floatingWidth, 81 + 50);
}

TEST(ToolBar, TheBrushGroupPlacesOnlyAidsThatExist) {
  BarWorld u;
  _upinputs in = u.inputs(TOOL_BRUSH);
  _uplayout L = layoutToolBar(in);
  EXPECT_EQ(xOf(L, UP_ICON, 48), 86);
  for (int b : {6, 7, 29, 52, 8, 20}) EXPECT_EQ(L.find(UP_BUTTON, b), nullptr) << "button " << b;
  // With no aids built, the brush's anti-aliasing button 42 follows the icon at 126.
  EXPECT_EQ(xOf(L, UP_BUTTON, 42), 126);
  // With every aid there: the three switches 37 apart, then the ruler's list and snap button.
  in.aids.symmetryBuilt = in.aids.guidesBuilt = in.aids.rulerBuilt = in.aids.kaleidoscopeBuilt = true;
  in.aids.ruler = true;
  L = layoutToolBar(in);
  // The three aid switches are spaced 37 apart: 124, 161 and 198.
  EXPECT_EQ(xOf(L, UP_BUTTON, 6), 124);
  EXPECT_EQ(xOf(L, UP_BUTTON, 7), 161);
  EXPECT_EQ(xOf(L, UP_BUTTON, 29), 198);
  EXPECT_EQ(xOf(L, UP_CHECK, 1), 236);
  EXPECT_EQ(xOf(L, UP_BUTTON, 59), 311);
  EXPECT_NE(L.find(UP_SLIDER, 4), nullptr) << "the ruler is an aid";
  // Seamless painting leaves the symmetry switch out: guides take its place.
  in.seamless = true;
  L = layoutToolBar(in);
  EXPECT_EQ(L.find(UP_BUTTON, 6), nullptr);
  EXPECT_EQ(xOf(L, UP_BUTTON, 7), 124);
}

TEST(ToolBar, FloatingSymmetryTakesASecondRowAndDockedStaysOnOne) {
  BarWorld u;
  _upinputs in = u.inputs(TOOL_BRUSH);
  in.aids.symmetryBuilt = in.aids.setupsBuilt = true;
  in.aids.symmetry = true;
  _uplayout L = layoutToolBar(in);
  // A floating bar with symmetry grows by one 43-pixel row and puts the symmetry sliders and
  // toggles on it.
  EXPECT_EQ(L.extraHeight, 43);
  for (int s : {5, 6}) EXPECT_GE(L.find(UP_SLIDER, s)->y, 43) << "slider " << s;
  for (int t : {4, 5, 6}) EXPECT_GE(L.find(UP_TOGGLE, t)->y, 43) << "toggle " << t;
  const float lastOfRow2 = L.find(UP_TOGGLE, 6)->x;
  for (int b : {37, 38, 41}) {
    EXPECT_EQ(L.find(UP_BUTTON, b)->y, 11) << "button " << b;
    EXPECT_GT(L.find(UP_BUTTON, b)->x, lastOfRow2) << "button " << b;
  }
  // Automatic set-ups are on by default here, which hides button 39; switching them off brings
  // back button 40.
  EXPECT_EQ(L.find(UP_BUTTON, 39), nullptr) << "automatic set-ups: no add and delete";
  in.aids.autoState = false;
  EXPECT_NE(layoutToolBar(in).find(UP_BUTTON, 40), nullptr);
  in.docked = true;
  L = layoutToolBar(in);
  // Docked, the extra row is never added, and slider 5 stays in the first row.
  EXPECT_EQ(L.extraHeight, 0);
  EXPECT_LT(L.find(UP_SLIDER, 5)->y, 43);
}

TEST(ToolBar, CloneControlsOnlyWithoutGuidesAndSymmetry) {
  BarWorld u;
  _upinputs in = u.inputs(TOOL_BRUSH);
  in.aids.cloneBuilt = in.aids.guidesBuilt = in.aids.rulerBuilt = in.aids.symmetryBuilt = true;
  in.aids.cloneBrush = true;
  struct Case {
    int guides;
    bool symmetry, ruler, shown;
  };
  // The clone controls show only while the guides are off (-1) and symmetry is off; the ruler does
  // not hide them.
  const Case cases[] = {{-1, false, false, true}, {1, false, false, false}, {-1, true, false, false},
                        {-1, false, true, true}};
  for (const Case& c : cases) {
    in.aids.guides = c.guides, in.aids.symmetry = c.symmetry, in.aids.ruler = c.ruler;
    const _uplayout L = layoutToolBar(in);
    EXPECT_EQ(L.find(UP_TOGGLE, 7) != nullptr, c.shown) << c.guides << c.symmetry << c.ruler;
    EXPECT_EQ(L.find(UP_CHECK, 2) != nullptr, c.shown);
  }
}

TEST(ToolBar, ASizeChangeCostsOneExtraPassAndNoChangeNone) {
  BarWorld u;
  maintool = TOOL_HAND;
  u.bar().width = 400;
  // The counter is zeroed before each measured pass, so each expectation counts one call of
  // pass().
  upLayoutPasses = 0;
  u.pass();
  // The starting width of 400 differs from the hand's 171, so the first pass resizes the bar and
  // runs again.
  EXPECT_EQ(upLayoutPasses, 2) << "the bar resized itself and drew again";
  EXPECT_EQ(u.bar().width, 121 + 50);
  EXPECT_EQ(u.bar().height, 43);
  upLayoutPasses = 0;
  u.pass();
  EXPECT_EQ(upLayoutPasses, 1);
  maintool = TOOL_BRUSH;
  upLayoutPasses = 0;
  u.pass();
  // The brush's width of 204 differs from 171, so changing the tool again costs one extra pass.
  EXPECT_EQ(upLayoutPasses, 2);
  EXPECT_EQ(u.bar().width, 154 + 50);
  // Docked, the size never follows the content.
  irf->toolbarDocked = true;
  // One uncounted pass settles the docked size before the tool change is measured.
  u.pass();
  upLayoutPasses = 0;
  maintool = TOOL_HAND;
  u.pass();
  EXPECT_EQ(upLayoutPasses, 1);
  EXPECT_EQ(u.bar().width, WindowWidth + 1);
}

TEST(ToolBar, DocksNearTheMenuBarAndFloatsUnderThePointerWhenLifted) {
  BarWorld u;
  _wnd& b = u.bar();
  const float T = u.menuBottom();
  struct Case {
    float y;
    bool docks;
  };
  // The cases bracket the docking edge: 4.5 below the menu bar's bottom docks, and 5 does not.
  for (const Case& c : {Case{0, true}, Case{T + 4.5f, true}, Case{T + 5, false}, Case{300, false}}) {
    irf->toolbarDocked = false;
    b.x = 40, b.y = c.y;
    float kx = -1, ky = -1;
    EXPECT_EQ(toolbarDockStep(b, 500, 400, kx, ky), c.docks) << "y " << c.y;
    EXPECT_EQ(irf->toolbarDocked, c.docks) << "y " << c.y;
    if (c.docks) {
      EXPECT_EQ(b.x, 0);
      EXPECT_EQ(b.y, T);
      EXPECT_EQ(kx, 40);
      // For example, y = 0 is kept as -1.
      EXPECT_EQ(ky, c.y - 1) << "the first docked frame lowers the kept place";
      EXPECT_TRUE(b.redraw);
    } else {
      EXPECT_EQ(b.y, c.y) << "a floating bar that was not docked stays";
    }
  }
  // Lifted from the docked place: it floats under the pointer.
  maintool = TOOL_HAND;
  irf->toolbarDocked = true;
  b.redraw = 0;
  b.y = T + 30;
  float kx = 0, ky = 0;
  // With 500 and 400 passed as the last two arguments, the lifted bar is placed at 450, 401, and
  // the same place is stored as its undock position.
  EXPECT_FALSE(toolbarDockStep(b, 500, 400, kx, ky));
  EXPECT_FALSE(irf->toolbarDocked);
  EXPECT_EQ(b.x, 450);
  EXPECT_EQ(b.y, 401);
  EXPECT_EQ(b.undockX, 450);
  EXPECT_EQ(b.undockY, 401);
  EXPECT_TRUE(b.redraw && b.holdDirty);
  // The floating width of 171 is set in the same step, not on the next resize pass.
  EXPECT_EQ(b.width, 121 + 50) << "floating size at once, so the frame keeps it under the pointer";
}

TEST(ToolBar, AidSwitchRules) {
  int guides = -1;
  uint8_t symmetry = 0, ruler = 0;
  // Starting with everything off, symmetry and ruler are switched on one after the other.
  switchSymmetry(guides, symmetry);
  switchRuler(guides, ruler);
  EXPECT_TRUE(symmetry && ruler) << "symmetry and ruler may be on together";
  switchGuides(guides, symmetry, ruler);
  EXPECT_EQ(guides, 1);
  EXPECT_FALSE(symmetry || ruler) << "guides on switch both off";
  switchRuler(guides, ruler);
  EXPECT_EQ(guides, -1) << "the ruler on switches the guides off";
  switchGuides(guides, symmetry, ruler);
  // This switches the guides back on, then symmetry turns them off again.
  switchSymmetry(guides, symmetry);
  EXPECT_EQ(guides, -1) << "the symmetry on switches the guides off";
  switchSymmetry(guides, symmetry);
  EXPECT_FALSE(symmetry);
  switchGuides(guides, symmetry, ruler);
  switchGuides(guides, symmetry, ruler);
  EXPECT_EQ(guides, -1) << "pressed again the guides go off";

  // Toggle 7 applied twice returns the source to 0. Toggle 8 after toggle 7 gives 1, and toggle 7
  // on 1 gives 2.
  EXPECT_EQ(cloneSourceAfterToggle7(cloneSourceAfterToggle7(0)), 0);
  EXPECT_EQ(cloneSourceAfterToggle8(cloneSourceAfterToggle7(0)), 1);
  EXPECT_EQ(cloneSourceAfterToggle7(1), 2);

  struct Axes {
    float v;
    int axes, kind0Count, kind1Count;
  };
  // 0.2 and -3 both give one axis and 4.7 gives four. In these cases kind 0 counts twice the axes
  // and kind 1 counts the axes.
  for (const Axes& a : {Axes{0.2f, 1, 2, 1}, Axes{-3, 1, 2, 1}, Axes{4.7f, 4, 8, 4}}) {
    EXPECT_EQ(symmetryAxes(a.v), a.axes) << a.v;
    EXPECT_EQ(symmetryAxisCount(symmetryAxes(a.v), 0), a.kind0Count);
    EXPECT_EQ(symmetryAxisCount(symmetryAxes(a.v), 1), a.kind1Count);
  }
  EXPECT_EQ(symmetryRows(0) + 1, 1) << "rows 0 gives one row";
  // 2.9 gives 2 rows, and 0 gives 0, which the row count plus one turns into one row.
  EXPECT_EQ(symmetryRows(2.9f), 2);
}

TEST(ToolBar, OptionSlidersKeepTheirLowerLimits) {
  BarWorld u;
  struct Case {
    int type;
    float set, expect;
    _property* p;
  };
  // Each slider type clamps its option from below: type 251 to 0.1, and types 165 and 172 to 0.04.
  // Values above the limit pass through unchanged.
  const Case cases[] = {{251, 0.02f, 0.1f, &irf->qmaskOpacity}, {251, 0.6f, 0.6f, &irf->qmaskOpacity},
                        {165, 0.01f, 0.04f, &irf->aidsOpacity}, {172, 0.0f, 0.04f, &irf->guidesSpacing},
                        {172, 0.5f, 0.5f, &irf->guidesSpacing}};
  for (const Case& c : cases) {
    _polzun s;
    s.typeId = c.type;
    s.setParam(c.set);
    EXPECT_FLOAT_EQ(c.p->max, c.expect) << "type " << c.type << " set " << c.set;
    // Reading the option back into the slider must show the clamped value, not the value that was
    // set.
    s.calculateParam();
    EXPECT_FLOAT_EQ(s.prop.max, c.expect) << "the slider shows the option";
  }
  const _INTERFACE fresh;
  // A fresh interface starts with a maximum of 0.4 and a current value of 1.
  EXPECT_FLOAT_EQ(fresh.qmaskOpacity.max, 0.4f);
  EXPECT_FLOAT_EQ(fresh.qmaskOpacity.cur, 1.0f);
}

class ToolBarClicks : public DocTest {
 protected:
  BarWorld u;
  void SetUp() override { makeDoc(64, 64, 1); }
  // A pass runs first so the button's place is current. The click lands on the button's centre in
  // window coordinates: the bar's x plus the button's x plus half its width.
  void click(int button) {
    u.pass();
    const _button& b = u.bar().buttons[size_t(button)];
    const float x = u.bar().x + b.x + b.w / 2, y = u.bar().y + b.y + b.h / 2;
    u.move(x, y);
    u.press(x, y);
    u.release(x, y);
  }
};

TEST_F(ToolBarClicks, AntiAliasingSwitchFeedsTheNextStroke) {
  u.bar().x = 100, u.bar().y = 200;
  maintool = TOOL_BRUSH;
  ASSERT_TRUE(irf->strokeOption);
  click(42);
  EXPECT_FALSE(irf->strokeOption);
  // The brush's static anti-aliasing flag follows the option at once, so the next stroke uses it.
  EXPECT_EQ(_mazok::antialiasing, 0);
  u.pass();
  EXPECT_TRUE(u.bar().buttons[42].pressed) << "pressed while the edges are hard";
  click(42);
  EXPECT_TRUE(irf->strokeOption);
  EXPECT_EQ(_mazok::antialiasing, 1);
}

TEST_F(ToolBarClicks, QuickMaskAreaButtonFlipsTheMarkedArea) {
  u.bar().x = 100, u.bar().y = 200;
  maintool = TOOL_HAND;
  // Quick mask must be active for its group, and with it button 62, to be laid out.
  D().qmask.active = 1;
  ASSERT_TRUE(irf->qmaskMaskedArea);
  click(62);
  EXPECT_FALSE(irf->qmaskMaskedArea);
  click(62);
  EXPECT_TRUE(irf->qmaskMaskedArea);
  D().qmask.active = 0;
}

// Each frame reads the saver's busy flag and the pen bit while the save and tablet threads write
// them; run under ThreadSanitizer.
TEST_F(ToolBarClicks, AlignRefreshReadsTheSaverAndPenFlagsWhileTheyChange) {
  maintool = TOOL_MOVE_LAYER;
  std::atomic<bool> stop{false};
  // The writer flips both atomics in a tight loop until told to stop, so the refresh calls overlap
  // the changes.
  std::thread writer([&] {
    while (!stop.load()) {
      mthr.savepsd.busy.store(1);
      wacom->buttonDown.store(1);
      mthr.savepsd.busy.store(0);
      wacom->buttonDown.store(0);
    }
  });
  u.bar().redraw = 0;
  // The refresh runs 20,000 times so the reads and writes have many chances to race.
  for (int i = 0; i < 20000; i++) allignRefreshWndUp();
  stop.store(true);
  writer.join();
  // The writer always returns both flags to 0, and the test expects no redraw from the refresh.
  EXPECT_FALSE(u.bar().redraw) << "nothing changed whether the layers can be aligned";
}

TEST(ToolBarBackdrop, FiveQuadrilateralsInTheBarColours) {
  // The test is skipped when no shared GL context could be made; the reason is printed.
  if (!tstest::sharedGL().ok()) GTEST_SKIP() << tstest::sharedGL().why();
  BarWorld u;
  WindowWidth = DisplayWidth = 800;
  tstest::GLTarget target(800, 43);
  irf->toolbarDocked = true;
  u.bar().width = 800, u.bar().height = 43;
  target.bind();
  target.clear(0, 0, 0, 0);
  drawWndupsnap();
  target.read();
  auto is = [&](int x, int y, _rgbaf c) {
    const uint8_t* p = target.at(x, y);
    // A channel matches when it is within 3 of the rounded 8-bit value; for example, 0.5 gives 128
    // and accepts 125 to 131.
    auto near = [](uint8_t v, float f) { return std::abs(int(v) - int(f * 255 + 0.5f)) <= 3; };
    return near(p[0], c.r) && near(p[1], c.g) && near(p[2], c.b);
  };
  const _rgbaf P = themeColour(LIGHTGRAY), M = themeColour(GRAY);
  // Q is the light grey darkened by 0.1 per channel and clamped at 0.
  const _rgbaf Q{std::max(0.0f, P.r - 0.1f), std::max(0.0f, P.g - 0.1f), std::max(0.0f, P.b - 0.1f), 1};
  // L 150, A 30, H 43, E 800.
  EXPECT_TRUE(is(2, 0, P));
  // The samples run left to right through the five quadrilaterals: edge colour, darker band,
  // centre grey, darker band, edge colour.
  EXPECT_TRUE(is(190, 21, Q));
  EXPECT_TRUE(is(400, 21, M));
  EXPECT_TRUE(is(610, 21, Q));
  EXPECT_TRUE(is(797, 0, P));
  // Off while floating, and in measuring passes.
  irf->toolbarDocked = false;
  target.clear(0, 0, 0, 0);
  drawWndupsnap();
  target.read();
  // The target was cleared, so an unlit centre pixel shows the backdrop is not drawn while the bar
  // floats.
  EXPECT_FALSE(target.lit(400, 21));
}
