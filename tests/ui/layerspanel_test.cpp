// The layers panel around its list: where its buttons, item, slider and list stand for a few
// window sizes, the buttons' commands with the duplicate rule, and what the panel refuses while a
// stroke or a composite rebuild is under way.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <memory>
#include <sstream>

#include "document/stackfixture.h"
#include "brush/_brush.h"
#include "files/_language.h"
#include "files/_psd.h"
#include "files/psd_support.h"
#include "platform/_mouseFlags.h"
#include "support/testsupport.h"
#include "ui/_sheet.h"
#include "uiworld.h"
#include "windows/_keyboard.h"
#include "windows/_wnd-blendmodes.h"
#include "windows/_wnd-layers.h"
#include "windows/_wnd-rclicklayer.h"
#include "windows/_wnd-selectlayer.h"

namespace {

using tstest::UiWorld;

// Fixture for the layers panel: it swaps in its own keyboard for the test's lifetime and builds a
// stack inside a placed, laid-out panel window, so clicks given in panel coordinates reach real
// buttons.
class LayersPanel : public StackTest {
 protected:
  // keyb is pointed at the keyboard this fixture owns, so held keys set by a test never touch the
  // previous one. The consumed flag is cleared so a press is not swallowed by a flag left from an
  // earlier test.
  void SetUp() override {
    keyb = kb_.get();
    mouseFlags.consumed = 0;
  }
  // keyb is restored before the base teardown; kb_ dies with the fixture, so leaving keyb on it
  // would leave a dangling global.
  void TearDown() override {
    keyb = oldKeyb_;
    mouseFlags.consumed = 0;
    StackTest::TearDown();
  }

  // Rebuilds from scratch each call: -1 clears any pending current-layer or visibility request,
  // and the tool goes back to the brush so no drag or text input carries over. The window is
  // placed at (100, 100) with the given size, then laid out once so every control has a position
  // before the first click.
  _wnd& panel(const std::string& stack, float w = 260, float h = 600) {
    build(stack);
    irf->pendingCurrentLayer = irf->pendingVisibility = -1;
    irf->pressedFl = false;
    tool = TOOL_BRUSH;
    createWndObj(WND_LAYERS);
    world_.place(WND_LAYERS, 100, 100, w, h);
    layout();
    return wnd[WND_LAYERS];
  }
  _wnd& P() { return wnd[WND_LAYERS]; }
  _button& B(int n) { return P().buttons[size_t(n)]; }
  // A layout pass that computes positions without drawing; the flag is reset at once so later real
  // draws are not skipped.
  void layout() {
    notRealDrawFl = true;
    P().drawObjects();
    notRealDrawFl = false;
  }
  // Panel point to screen point: window origin plus the panel's scale times the offset. At scale
  // 1, panel x 10 lands on screen x 110.
  void pointAt(float x, float y) {
    world_.move(P().x + Scale(WND_LAYERS) * x, P().y + Scale(WND_LAYERS) * y);
  }
  // Aims 8 px into the button, the middle of a 16 x 16 button. It settles and lays out again after
  // the release, so the next assertion sees the document and the controls after the command.
  void click(int n) {
    pointAt(B(n).x + 8, B(n).y + 8);
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
    settle();
    layout();
  }

  UiWorld world_;

 private:
  // Read when the fixture is built, before SetUp replaces keyb, so it holds the keyboard from
  // outside the test.
  _keyboard* oldKeyb_ = keyb;
  std::unique_ptr<_keyboard> kb_ = std::make_unique<_keyboard>();
};

// ---- Layout ----

TEST_F(LayersPanel, LayoutFollowsTheWindowSize) {
  // lk is the x of the blend-mode item and of the left-hand buttons; the right-hand buttons mirror
  // it from the window's right edge.
  const float lk = kLayersLeftMargin + kLayersButtonMargin;
  const float l = kLayersLeftMargin, r = kLayersInnerMargin, b = kLayersBottomMargin;
  // Three sizes, one of them narrower and shorter than the default, so positions must be derived
  // from W and H rather than fixed.
  for (auto [W, H] : {std::pair{260.0f, 600.0f}, {195.0f, 180.0f}, {420.0f, 900.0f}}) {
    _wnd& p = panel("Back,*Top", W, H);
    const float t = p.captionHeight;
    ASSERT_EQ(p.buttons.size(), size_t(LBTN_COUNT));
    // Only buttons from index 3 on are checked as 16 x 16.
    for (int n = 3; n < LBTN_COUNT; n++) {
      EXPECT_EQ(B(n).w, 16) << n;
      EXPECT_EQ(B(n).h, 16) << n;
    }
    const _cheack& item = p.cheacks[0];
    EXPECT_FLOAT_EQ(item.x, lk);
    EXPECT_FLOAT_EQ(item.y, t + 8);
    const _polzun& s = p.polzuns[0];
    EXPECT_EQ(s.typeId, 130);
    // The slider's right end follows W: at W = 260 it ends at 262 - lk.
    EXPECT_FLOAT_EQ(s.x + s.w, W - lk + 2) << "the slider ends at the right margin";
    EXPECT_FLOAT_EQ(s.y, t + 10);
    const _sheet& list = p.sheets[0];
    EXPECT_FLOAT_EQ(list.x, l + r);
    // The list sits 62 below the caption and keeps 32 plus the bottom margin free beneath it for
    // the bottom row of buttons.
    EXPECT_FLOAT_EQ(list.y, t + 62);
    EXPECT_FLOAT_EQ(list.w, W - 2 * l - 2 * r + 1);
    EXPECT_FLOAT_EQ(list.h, H - (t + 62 + 32 + b));
    // The second row under the item, the bottom row above the bottom margin.
    const float y2 = t + 8 + 18 + 10, yb = H - 24 - b;
    // Right-hand buttons step 22 to the left of W - 16 - lk. The bottom row steps 20, with one 20
    // px step left empty between delete at lk + 60 and move up at lk + 100.
    const struct {
      int button;
      float x, y;
    } at[] = {
        {LBTN_LOCK_ALPHA, lk, y2},         {LBTN_LOCK_POSITION, lk + 22, y2},
        {LBTN_CLIPPING, W - 16 - lk, y2},  {LBTN_DUPLICATE, W - 16 - lk - 22, y2},
        {LBTN_MERGE, W - 16 - lk - 44, y2}, {LBTN_DROP_DOWN, W - 16 - lk - 66, y2},
        {LBTN_NEW_LAYER, lk, yb},          {LBTN_NEW_FOLDER, lk + 20, yb},
        {LBTN_NEW_MASK, lk + 40, yb},      {LBTN_DELETE, lk + 60, yb},
        {LBTN_MOVE_UP, lk + 100, yb},      {LBTN_MOVE_DOWN, lk + 120, yb},
        {LBTN_CLEAR, lk + 140, yb},        {LBTN_MENU, W - 16 - lk + 2, yb},
    };
    for (const auto& a : at) {
      EXPECT_FLOAT_EQ(B(a.button).x, a.x) << a.button << " in " << W << " x " << H;
      EXPECT_FLOAT_EQ(B(a.button).y, a.y) << a.button << " in " << W << " x " << H;
    }
    // Leaving solo or isolate view is offered only in that view.
    EXPECT_LT(B(LBTN_LEAVE_SOLO).x, -1000);
    EXPECT_LT(B(LBTN_LEAVE_ISOLATE).x, -1000);
    // Turning on isolate view makes its button appear. The flag is cleared again afterwards, so
    // the next size starts outside that view.
    D().sololayer.isolate = 1;
    layout();
    EXPECT_FLOAT_EQ(B(LBTN_LEAVE_ISOLATE).x, lk + 44) << "right of the position lock";
    EXPECT_FALSE(B(LBTN_LEAVE_ISOLATE).enabled) << "greyed until isolate view can be left";
    D().sololayer.isolate = 0;
  }
}

// The opacity record's max carries the current layer's opacity; cur, min and limit are checked
// only for their starting values.
TEST_F(LayersPanel, OpacityRecordAndItemFollowTheCurrentLayer) {
  panel("Back,*Top");
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.max, 1.0f);
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.cur, 0.1f);
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.min, 0.0f);
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.limit, 1.0f);
  // A text table of 200 rows with only row 53 filled. Blend mode 2 then reads row 51 + 2, so the
  // caption proves which row the item used.
  auto texts = std::make_unique<wchar_t[][LOC_LEN]>(200);
  wcscpy(texts[53], L"mode two");
  auto* oldLoc = loc;
  loc = texts.get();
  L(slotOf("Top")).opacity = 0.25f;
  L(slotOf("Top")).blendMode = 2;
  layout();
  // The table is swapped in only for the layout, where the caption is taken, and the real one is
  // restored before any assertion can fail.
  loc = oldLoc;
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.max, 0.25f);
  EXPECT_EQ(P().cheacks[0].caption, L"mode two") << "the item shows text 51 + mode";
  // A pending click is shown at once: Back's opacity of 1 appears before Back is even current.
  irf->pendingCurrentLayer = slotOf("Back");  // a clicked row shows its opacity at once
  layout();
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.max, 1.0f);
}

// M is the current mask of A. The alpha lock reads and writes A's flag, while the position lock is
// set on M itself.
TEST_F(LayersPanel, TogglesShowTheCurrentLayersFlags) {
  panel("Back,A^*M,Top");
  L(slotOf("A")).preserveOpacity = 1;
  layout();
  EXPECT_TRUE(B(LBTN_LOCK_ALPHA).pressed) << "a lone mask shows the lock of the layer it masks";
  click(LBTN_LOCK_ALPHA);
  EXPECT_EQ(L(slotOf("A")).preserveOpacity, 0);
  EXPECT_FALSE(B(LBTN_LOCK_ALPHA).pressed);
  click(LBTN_LOCK_POSITION);
  EXPECT_EQ(L(slotOf("M")).locked, 1);
  EXPECT_TRUE(B(LBTN_LOCK_POSITION).pressed);
}

// ---- Commands ----

TEST_F(LayersPanel, ButtonsRunTheirCommands) {
  // Back is made current for move up, so there is a layer above it to move past.
  const struct {
    int button;
    const char* stack;
  } cases[] = {
      {LBTN_NEW_LAYER, "Back,*Top"}, {LBTN_NEW_FOLDER, "Back,*Top"}, {LBTN_NEW_MASK, "Back,*Top"},
      {LBTN_DELETE, "Back,*Top"},    {LBTN_MOVE_UP, "*Back,Top"},    {LBTN_MOVE_DOWN, "Back,*Top"},
      {LBTN_CLIPPING, "Back,*Top"},  {LBTN_MERGE, "Back,*Top"},      {LBTN_DROP_DOWN, "Back,*Top"},
  };
  // Each button must change something and leave the stack valid. Which change it makes is left to
  // the tests that follow.
  for (const auto& c : cases) {
    panel(c.stack);
    const State before = state();
    click(c.button);
    EXPECT_FALSE(state() == before) << "button " << c.button << " in " << c.stack << ": " << describe();
    EXPECT_EQ(invariants(), "") << c.button;
  }
}

// Button 9 duplicates as the shortcut does: a folder with its content, a layer with the mask
// above it, several selected layers together.
TEST_F(LayersPanel, DuplicateRule) {
  // The document command that the duplicate button is expected to match for each stack and
  // selection.
  enum Cmd { LAYER, BUNDLE, FOLDER };
  const struct {
    const char* stack;
    std::vector<const char*> selected;
    Cmd expected;
  } cases[] = {
      {"Back,*Top", {}, LAYER},
      {"Back,A^M,Top", {"A"}, BUNDLE},  // the mask above goes along
      {"Back,*A,Top", {"A", "Top"}, BUNDLE},
      {"Back,F[A],Top", {"F"}, FOLDER},
      {"Back,F[A],Top", {"F", "Top"}, BUNDLE},
  };
  // The same setup runs twice, so the direct command and the button click both start from an
  // identical stack and selection.
  for (const auto& c : cases) {
    auto setUp = [&] {
      panel(c.stack);
      if (!c.selected.empty()) select(c.selected);
      settle();
      layout();
    };
    setUp();
    // Running the command directly produces the expected stack, and the click must then give the
    // same description.
    switch (c.expected) {
      case LAYER: D().duplicateLayer(); break;
      case BUNDLE: D().duplicateBundle(); break;
      case FOLDER: D().duplicateFolder(); break;
    }
    settle();
    const std::string expected = describe();
    setUp();
    click(LBTN_DUPLICATE);
    EXPECT_EQ(describe(), expected) << c.stack << " with " << c.selected.size() << " selected";
    EXPECT_EQ(invariants(), "");
  }
}

// Pass 0 marks a stroke as active, and pass 1 marks the composite as awaiting a rebuild. The same
// six buttons are pressed in each.
TEST_F(LayersPanel, NothingActsDuringAStrokeOrARebuild) {
  for (int which : {0, 1}) {
    panel("Back,*Top");
    if (which == 0)
      D().canvas.strokeActive.store(1);
    else
      D().splitPending = 1;
    const State before = state();
    // Buttons are pressed without the click helper so that nothing settles between presses; only
    // the final state is compared.
    for (int b : {LBTN_NEW_LAYER, LBTN_DELETE, LBTN_DUPLICATE, LBTN_CLIPPING, LBTN_MOVE_DOWN, LBTN_LOCK_POSITION}) {
      pointAt(B(b).x + 8, B(b).y + 8);
      world_.press(mousex, mousey);
      world_.release(mousex, mousey);
    }
    EXPECT_TRUE(state() == before) << (which == 0 ? "stroke" : "rebuild") << ": " << describe();
    // Both flags are cleared after every pass, so the next pass and the teardown start with
    // neither set.
    D().canvas.strokeActive.store(0);
    D().splitPending = 0;
  }
}

// A drag that starts in the list and is released over a button must neither drop a layer nor make
// a new one.
TEST_F(LayersPanel, ListDragReleasedOnTheNewLayerButtonStaysInTheList) {
  panel("Back,Mid,*Top");
  const State before = state();
  const _sheet& list = P().sheets[0];
  const _itemlayer& top = list.layerItems[size_t(slotOf("Top"))];
  pointAt(list.x + 100, list.y + top.y + 10);
  world_.press(mousex, mousey);
  // A 20 px move from the Top row is enough to start a layer drag, which the next line requires
  // before the release is tried.
  world_.drag(mousex, mousey + 20);
  ASSERT_EQ(tool, TOOL_LAYER_DRAG);
  pointAt(B(LBTN_NEW_LAYER).x + 8, B(LBTN_NEW_LAYER).y + 8);
  layout();
  world_.release(mousex, mousey);
  settle();
  EXPECT_TRUE(state() == before) << "neither a drop nor a new layer: " << describe();
}

// Every button that has a command must be enabled on a plain two-layer stack.
TEST_F(LayersPanel, BuiltControlsAreEnabled) {
  panel("Back,*Top");
  for (int b : {LBTN_MENU, LBTN_NEW_LAYER, LBTN_NEW_FOLDER, LBTN_NEW_MASK, LBTN_DELETE, LBTN_MERGE, LBTN_DUPLICATE,
                LBTN_CLIPPING, LBTN_MOVE_UP, LBTN_MOVE_DOWN, LBTN_CLEAR, LBTN_DROP_DOWN, LBTN_LOCK_ALPHA,
                LBTN_LOCK_POSITION})
    EXPECT_TRUE(B(b).enabled) << b;
}

// ---- The blend-mode list ----

class BlendList : public LayersPanel {
 protected:
  // Rows 51 + i are captioned "mode i", so a button's caption shows its mode number. loc is
  // swapped only after the panel's own SetUp has run.
  void SetUp() override {
    LayersPanel::SetUp();
    texts_ = std::make_unique<wchar_t[][LOC_LEN]>(200);
    for (int i = 0; i < kBlendModeCount; i++) swprintf(texts_[51 + i], LOC_LEN, L"mode %d", i);
    oldLoc_ = loc;
    loc = texts_.get();
  }
  // loc is restored, and any blend modes saved by a preview are dropped so they cannot leak into
  // the next test.
  void TearDown() override {
    loc = oldLoc_;
    irf->savedBlendModes.clear();
    LayersPanel::TearDown();
  }
  _wnd& list() { return wnd[WND_BLEND_MODES]; }
  // The panel with the list opened from its blend-mode item.
  void open(const std::string& stack, const std::vector<const char*>& selected = {}) {
    // Builds the stack and selection, then opens the list from the panel's item.
    prepare(stack, selected);
    openList();
  }
  // Stops short of opening, so a test can change layers first; creating the blend window here lets
  // the item's click show it.
  void prepare(const std::string& stack, const std::vector<const char*>& selected = {}) {
    panel(stack);
    if (!selected.empty()) select(selected);
    createWndObj(WND_BLEND_MODES);
    settle();
  }
  // Lays out first so the item's position is current. The list is laid out after opening so its
  // buttons have positions for hover and choose.
  void openList() {
    layout();
    const _cheack& item = P().cheacks[0];
    pointAt(item.x + 20, item.y + 9);
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
    ASSERT_TRUE(list().visible);
    notRealDrawFl = true;
    list().drawObjects();
    notRealDrawFl = false;
  }
  // Points at button i of the list, scaled by the list's own window scale rather than the panel's.
  void hover(int i) {
    const _button& b = list().buttons[size_t(i)];
    world_.move(list().x + Scale(WND_BLEND_MODES) * (b.x + 20), list().y + Scale(WND_BLEND_MODES) * (b.y + 9));
  }
  void choose(int i) {
    hover(i);
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
  }
  // A press 50 px left of the list, outside its window.
  void pressOutside() {
    world_.press(list().x - 50, list().y + 10);
    world_.release(mousex, mousey);
  }
  int mode(const char* name) { return L(slotOf(name)).blendMode; }

 private:
  std::unique_ptr<wchar_t[][LOC_LEN]> texts_;
  wchar_t (*oldLoc_)[LOC_LEN] = nullptr;
};

// 27 buttons, one per mode with captions 0 to 26. The list's top matches the bottom edge of the
// item on screen.
TEST_F(BlendList, OpensBelowTheItemWithTheModesCaptioned) {
  open("Back,*Top");
  EXPECT_EQ(list().width, 140);
  EXPECT_EQ(list().height, 506);
  ASSERT_EQ(list().buttons.size(), size_t(27));
  for (int i = 0; i < 27; i++) EXPECT_EQ(list().buttons[size_t(i)].caption, L"mode " + std::to_wstring(i));
  const _cheack& item = P().cheacks[0];
  EXPECT_FLOAT_EQ(list().y, P().y + Scale(WND_LAYERS) * (item.y + item.h));
  EXPECT_TRUE(list().buttons[0].pressed) << "the current layer's mode";
}

// In a Lab document only the 15 modes listed are offered; every mode is offered otherwise. Mode 2
// is outside the Lab set, so hovering it gives no preview and choosing it neither applies it nor
// closes the list.
TEST_F(BlendList, LabDocumentsOfferTheirModesOnly) {
  std::vector<int> lab;
  for (int i = 0; i < kBlendModeCount; i++)
    if (blendModeOffered(i, true)) lab.push_back(i);
  EXPECT_EQ(lab, (std::vector<int>{0, 1, 3, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  for (int i = 0; i < kBlendModeCount; i++) EXPECT_TRUE(blendModeOffered(i, false)) << i;
  open("Back,*Top");
  D().colorMode = 1;
  hover(2);
  EXPECT_EQ(mode("Top"), 0) << "darken is no preview in Lab";
  choose(2);
  EXPECT_EQ(mode("Top"), 0);
  EXPECT_TRUE(list().visible);
  // colorMode goes back to 0 so the following tests see a non-Lab document.
  D().colorMode = 0;
}

// Every way out of the list without a choice leaves the selected layers as they were, with no
// undo step: a press outside, Escape (the same message), or the list hidden any other way.
TEST_F(BlendList, PreviewIsUndoneOnEveryWayOut) {
  // Way 0 presses outside; way 1 hides the list directly and asks for the preview to be ended. Top
  // starts at mode 5 and A at 0, so the undo must restore each layer's own mode, not one shared
  // value.
  for (int way : {0, 1}) {
    prepare("Back,*A,Top", {"A", "Top"});
    L(slotOf("Top")).blendMode = 5;
    openList();
    const int steps = H().num;
    hover(3);
    EXPECT_EQ(mode("A"), 3) << "hovering shows the mode live";
    EXPECT_EQ(mode("Top"), 3);
    hover(6);
    EXPECT_EQ(mode("A"), 6);
    if (way == 0) {
      pressOutside();
    } else {
      list().visible = 0;
      endBlendPreviewIfClosed();
    }
    EXPECT_FALSE(list().visible);
    EXPECT_EQ(mode("A"), 0) << "way " << way;
    EXPECT_EQ(mode("Top"), 5) << "way " << way;
    EXPECT_EQ(H().num, steps) << "no undo step";
    EXPECT_TRUE(irf->savedBlendModes.empty());
  }
}

// Hovering mode 7 first makes the final choice start from a preview. Choosing mode 0, the mode
// before the preview, adds no undo step; any other choice adds exactly one.
TEST_F(BlendList, ChoiceMakesOneUndoStepUnlessTheModeStays) {
  const struct {
    std::vector<const char*> selected;
    int choice;
    int steps;  // undo steps made
  } cases[] = {
      {{}, 3, 1},
      {{}, 0, 0},  // the current mode: caption and closing only
      {{"A", "Top"}, 3, 1},
  };
  for (const auto& c : cases) {
    open("Back,*A,Top", c.selected);
    const int steps = H().num;
    hover(7);  // a preview first
    choose(c.choice);
    EXPECT_FALSE(list().visible);
    EXPECT_EQ(H().num - steps, c.steps) << c.choice << " with " << c.selected.size();
    EXPECT_EQ(mode("A"), c.choice);
    if (!c.selected.empty()) {
      EXPECT_EQ(mode("Top"), c.choice);
    }
    EXPECT_EQ(P().cheacks[0].caption, L"mode " + std::to_wstring(c.choice));
    // Undo returns to the mode from before the preview, not to the previewed mode 7.
    if (c.steps) {
      undo();
      settle();
      EXPECT_EQ(mode("A"), 0) << "undo brings back the mode before the preview";
      EXPECT_EQ(mode("Top"), 0);
    }
  }
}

// One brush is made and made current, so its blend mode can serve as the brush owner's setting.
TEST_F(BlendList, OtherOwnersTakeTheChoice) {
  brushf.clear();
  brushf.emplace_back();
  currentBrush = 0;
  const struct {
    int owner;
    int* setting;
  } cases[] = {
      {BLEND_FOR_BRUSH, &brushf[size_t(currentBrush)].blendMode},
      {BLEND_FOR_FILL, &irf->fillBlendMode},
  };
  for (const auto& c : cases) {
    panel("Back,*Top");
    createWndObj(WND_BLEND_MODES);
    *c.setting = 0;
    // The owner is set before the list opens. It is shown at (300, 100) without the panel's item,
    // so only the owner decides where the choice goes.
    irf->blendPopupMode = c.owner;
    showMenuWnd(WND_BLEND_MODES, 300, 100);
    notRealDrawFl = true;
    list().drawObjects();
    notRealDrawFl = false;
    // Choosing mode 12 must land in the owner's setting and leave Top's mode at 0.
    choose(12);
    EXPECT_EQ(*c.setting, 12) << "owner " << c.owner;
    EXPECT_EQ(mode("Top"), 0) << "the layers are not the owner's";
    EXPECT_FALSE(list().visible);
    *c.setting = 0;
  }
  // The brush list is emptied again so the test's brush does not remain for later tests.
  brushf.clear();
}

}  // namespace

namespace {

// ---- The layer context menu ----

class LayerMenu : public LayersPanel {
 protected:
  // The layer context menu window.
  _wnd& M() { return wnd[WND_RCLICK_LAYER]; }
  // Builds the stack and selection in the panel, creates the menu window and lays out the panel;
  // the menu stays closed until pick or a test opens it.
  void prepare(const std::string& stack, const std::vector<const char*>& selected = {}) {
    panel(stack);
    if (!selected.empty()) select(selected);
    createWndObj(WND_RCLICK_LAYER);
    settle();
    layout();
  }
  // Opens the menu from the panel's button and clicks item i.
  void pick(int i) {
    // Opens the menu from the panel's menu button. The item must be enabled before it is clicked,
    // 30 px in and halfway down its height.
    click(LBTN_MENU);
    ASSERT_TRUE(M().visible);
    const _cheack& c = M().cheacks[size_t(i)];
    ASSERT_TRUE(c.enabled) << "item " << i;
    world_.move(M().x + Scale(WND_RCLICK_LAYER) * (c.x + 30), M().y + Scale(WND_RCLICK_LAYER) * (c.y + c.h / 2));
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
    settle();
    layout();
  }
};

// 25 items, each with its expected icon; -1 means an item without one. The menu opens centred on
// the pointer within 1 px, and the reset-tags item is moved out of sight while no layer has a tag.
TEST_F(LayerMenu, ItemsInOrderAndGreyedWhereNotBuilt) {
  prepare("Back,*Top");
  ASSERT_EQ(M().cheacks.size(), size_t(LMENU_COUNT));
  const int icons[LMENU_COUNT] = {32, 12, 44, 43, 45, 31, 81, 89, 4, 50, 50, 50, 151,
                                  44, 31, 29, 98, 127, 130, 58, -1, 150, 59, 63, 50};
  for (int i = 0; i < LMENU_COUNT; i++) EXPECT_EQ(M().cheacks[size_t(i)].icon, icons[i]) << i;
  click(LBTN_MENU);
  ASSERT_TRUE(M().visible);
  EXPECT_NEAR(M().x + M().width / 2, mousex, 1) << "centred on the pointer";
  EXPECT_NEAR(M().y + M().height / 2, mousey, 1);
  EXPECT_TRUE(M().cheacks[LMENU_TAG_COLOUR].enabled) << "the quick colour picker";
  for (int i : {LMENU_FLIP_H, LMENU_FLIP_V, LMENU_EXPORT, LMENU_SOLO, LMENU_ISOLATE})
    EXPECT_FALSE(M().cheacks[size_t(i)].enabled) << i;
  EXPECT_LT(M().cheacks[LMENU_RESET_TAGS].x, 0) << "no colour tag to reset: out of sight";
  world_.press(M().x - 40, M().y + 5);  // outside
  world_.release(mousex, mousey);
  EXPECT_FALSE(M().visible);
}

// A right press on a row opens the menu with its corner at the pointer, truncated to whole pixels.
TEST_F(LayerMenu, RightPressOnARowOpensItThere) {
  prepare("Back,*Top");
  const _sheet& list = P().sheets[0];
  const _itemlayer& r = list.layerItems[size_t(slotOf("Back"))];
  pointAt(list.x + 120, list.y + r.y + 10);
  irf->sendMessage(MSG_RBUTTON_DOWN);
  ASSERT_TRUE(M().visible);
  EXPECT_FLOAT_EQ(M().x, float(int(mousex)));
  EXPECT_FLOAT_EQ(M().y, float(int(mousey)));
}

// Items that do one of two things by what is selected: the menu does what the command named
// would do on the same stack.
TEST_F(LayerMenu, ItemsChooseByTheSelection) {
  // Each case pairs an item with the document command it should equal for that stack and
  // selection. With mask M current, the duplicate item matches disableEnableMask on the current
  // layer, not a duplicate.
  const struct {
    const char* stack;
    std::vector<const char*> selected;
    int item;
    void (*command)(_DOCUMENT&);
  } cases[] = {
      {"Back,A^*M,Top", {}, LMENU_DUPLICATE, [](_DOCUMENT& d) { d.disableEnableMask(d.CL); }},
      {"Back,*A,Top", {}, LMENU_DUPLICATE, [](_DOCUMENT& d) { d.duplicateLayer(); }},
      {"Back,F[A],Top", {"F"}, LMENU_SELECT, [](_DOCUMENT& d) { d.ungroupFolder(); }},
      {"Back,F[A],Top", {"F"}, LMENU_SELECT_ADD, [](_DOCUMENT& d) { d.mergeGroup(); }},
      {"Back,A^*M,Top", {}, LMENU_MASK_OR_GROUP, [](_DOCUMENT& d) { d.collapseLayer(); }},
      {"Back,*A,Top", {"A", "Top"}, LMENU_MASK_OR_GROUP, [](_DOCUMENT& d) { d.groupLayersToFolder(); }},
      {"Back,*Top", {}, LMENU_MERGE, [](_DOCUMENT& d) { d.collapseLayer(); }},
      {"Back,*Top", {}, LMENU_NEW_LAYER, [](_DOCUMENT&) { newLayer(); }},
  };
  // As in the duplicate test, the command runs on one build of the stack and the item on a fresh
  // build of it, and the two states are compared.
  for (const auto& c : cases) {
    prepare(c.stack, c.selected);
    c.command(D());
    settle();
    const State expected = state();
    prepare(c.stack, c.selected);
    pick(c.item);
    EXPECT_TRUE(state() == expected) << "item " << c.item << " in " << c.stack << ": " << describe();
    EXPECT_FALSE(M().visible);
    EXPECT_EQ(invariants(), "");
  }
}

// A is current and A and Top are selected. Through the menu only A is locked; through the panel's
// buttons both are.
TEST_F(LayerMenu, MenuLocksActOnTheCurrentLayerOnlyPanelLocksOnTheSelection) {
  for (bool menu : {true, false}) {
    prepare("Back,*A,Top", {"A", "Top"});
    if (menu) {
      pick(LMENU_LOCK_ALPHA);
      pick(LMENU_LOCK_POSITION);
    } else {
      click(LBTN_LOCK_ALPHA);
      click(LBTN_LOCK_POSITION);
    }
    EXPECT_EQ(L(slotOf("A")).preserveOpacity, 1) << menu;
    EXPECT_EQ(L(slotOf("A")).locked, 1) << menu;
    EXPECT_EQ(L(slotOf("Top")).preserveOpacity, menu ? 0 : 1) << menu;
    EXPECT_EQ(L(slotOf("Top")).locked, menu ? 0 : 1) << menu;
  }
}

// Top gets a tag, which brings the reset item into reach; the reset then restores the default tag
// on both selected layers.
TEST_F(LayerMenu, ResetTagsOnlyWithATagSet) {
  prepare("Back,*A,Top", {"A", "Top"});
  L(slotOf("Top")).colorTag = 0xFF0000FFu;
  layout();
  pick(LMENU_RESET_TAGS);
  EXPECT_EQ(L(slotOf("Top")).colorTag, kDefaultColorTag);
  EXPECT_EQ(L(slotOf("A")).colorTag, kDefaultColorTag);
}

// The rename field sits over the row past its first 2R, and its height follows the UI font size.
// At R = 40 its width is the row's width minus 85.
TEST_F(LayerMenu, RenamePlacesTheFieldOverTheRowAndKeepsTheName) {
  prepare("Back,*A,Top");
  pick(LMENU_RENAME);
  EXPECT_FALSE(M().visible);
  ASSERT_EQ(tool, TOOL_TEXT_INPUT);
  const _sheet& list = P().sheets[0];
  const _itemlayer& row = list.layerItems[size_t(slotOf("A"))];
  const float R = float(irf->layerRowHeight);
  _edit& e = P().edits[0];
  EXPECT_FLOAT_EQ(e.x, list.x + row.x + 2 * R + 1);
  EXPECT_FLOAT_EQ(e.y, R / 2 + list.y + row.y - 10);
  EXPECT_FLOAT_EQ(e.w, row.w - 2 * R - 5);
  EXPECT_FLOAT_EQ(e.h, irf->uiFontSize * 1.6f);
  EXPECT_EQ(e.text, L"A");
  e.text = L"Sky";
  e.confirm(false);
  // Confirming moves the field out of sight at x -2000, and the layer is then found under its new
  // name.
  EXPECT_EQ(e.x, -2000);
  EXPECT_EQ(L(slotOf("Sky")).name, L"Sky");
}

}  // namespace

namespace {

// ---- The pick list of the layers under the pointer ----

class PickPopup : public LayersPanel {
 protected:
  // The pick list of the layers that have ink under the pointer.
  _wnd& W() { return wnd[WND_SELECT_LAYER]; }
  // Builds the stack in the panel and paints the canvas point under (40, 30) in the named layers.
  void prepare(const std::string& stack, std::initializer_list<const char*> painted, float panelH = 600) {
    // panelH lets a test shorten the panel, so a row can lie outside the list's view.
    panel(stack, 260, panelH);
    createWndObj(WND_SELECT_LAYER);
    // Screen point (40, 30) is left of the panel at x 100, so it lies on the canvas. calPoint
    // turns it into a canvas pixel, and each named layer gets one opaque pixel there.
    world_.move(40, 30);
    const _point p = calPoint(mousex, mousey);
    for (const char* n : painted) put(L(slotOf(n)), int(p.posX), int(p.posY), 9, 9, 9, 255);
    settle();
  }
  void measure() {
    notRealDrawFl = true;
    W().drawObjects();
    notRealDrawFl = false;
  }
  // Joins the listed layers' names with commas; each wide character is narrowed, which keeps plain
  // ASCII names intact.
  std::string entries() {
    std::string s;
    for (int slot : layerslist) s += (s.empty() ? "" : ",") + std::string(L(slot).name.begin(), L(slot).name.end());
    return s;
  }
  // Measures first so the entry's position is current, then clicks 10 px into entry i at half its
  // height.
  void chooseEntry(int i) {
    measure();
    const _cheack& c = W().cheacks[size_t(i)];
    const float sc = Scale(WND_SELECT_LAYER);
    world_.move(W().x + sc * (c.x + 10), W().y + sc * (c.y + c.h / 2));
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
    settle();
  }
};

// Listed order runs from the top of the stack down, and a folder is listed above a painted member.
// In the second case G is not listed, since B is unpainted. Height is max(90, 18n + 20): for one
// entry 90, for six 128.
TEST_F(PickPopup, EntriesStandIndentedUnderTheirListedFolders) {
  const struct {
    const char* stack;
    std::initializer_list<const char*> painted;
    const char* listed;
    std::vector<int> depth;
  } cases[] = {
      {"*Back,F[A,G[B]],Top", {"Back", "A", "B", "Top"}, "Top,F,G,B,A,Back", {0, 0, 1, 2, 1, 0}},
      {"*Back,F[A,G[B]],Top", {"Back", "A"}, "F,A,Back", {0, 1, 0}},
      {"*Back,Top", {"Back"}, "Back", {0}},
  };
  for (const auto& c : cases) {
    prepare(c.stack, c.painted);
    selectLayer();
    ASSERT_EQ(entries(), c.listed);
    ASSERT_TRUE(W().visible);
    EXPECT_FLOAT_EQ(W().x, float(int(mousex + 5)));
    measure();
    const int n = int(layerslist.size());
    EXPECT_FLOAT_EQ(W().width, 250);
    EXPECT_FLOAT_EQ(W().height, std::max(90.0f, 18.0f * float(n) + 20)) << c.listed;
    for (int i = 0; i < n; i++) {
      const _cheack& e = W().cheacks[size_t(i)];
      // Entries indent 15 per depth from 5. At depth 2, x is 35 and the width is 250 - 35 - 90 =
      // 125.
      const float x = 15.0f * float(c.depth[size_t(i)]) + 5;
      EXPECT_FLOAT_EQ(e.y, 10 + 18.0f * float(i)) << c.listed << " entry " << i;
      EXPECT_FLOAT_EQ(e.x, x) << c.listed << " entry " << i;
      EXPECT_FLOAT_EQ(e.w, 250 - x - 5 - 80 - 5);
      EXPECT_EQ(e.icon, L(layerslist[size_t(i)]).folder ? 13 : -1);
    }
    EXPECT_LT(W().cheacks[size_t(n)].y, 0) << "the unused entries stay out of reach";
    world_.press(W().x - 30, W().y - 30);  // outside
    world_.release(mousex, mousey);
    EXPECT_FALSE(W().visible);
  }
}

// Picking a layer deep in closed folders opens each folder with its own undo step and brings
// the layer's row into the panel's view.
TEST_F(PickPopup, PickOpensTheClosedFoldersAndScrollsToTheRow) {
  // Thirty extra layers and a 300 px panel push B's row out of the list's view unless the pick
  // scrolls to it.
  std::string stack = "Back,F{A,G{B}}";
  for (int i = 0; i < 30; i++) stack += ",T" + std::to_string(i);
  stack += ",*Top";
  prepare(stack, {"B", "Back"}, 300);
  const State before = state();
  const int steps = H().num;
  selectLayer();
  ASSERT_EQ(entries(), "F,G,B,Back");
  chooseEntry(2);
  EXPECT_FALSE(W().visible);
  EXPECT_EQ(D().CL, slotOf("B"));
  EXPECT_EQ(L(slotOf("F")).folderOpen, 1);
  EXPECT_EQ(L(slotOf("G")).folderOpen, 1);
  // The pick leaves only B in the bundle.
  EXPECT_EQ(D().lbundle.arr, std::vector<int32_t>{slotOf("B")});
  layout();
  const _sheet& list = P().sheets[0];
  const float rowY = list.layerItems[size_t(slotOf("B"))].y;
  EXPECT_GT(rowY, 0);
  EXPECT_LT(rowY, list.h);
  // undone one step at a time: the inner folder closes before the outer one
  bool innerFirst = false;
  // Undoes one step at a time back to the starting count, noting whether any step had G closed
  // while F was still open.
  while (H().num > steps) {
    undo();
    settle();
    if (!L(slotOf("G")).folderOpen && L(slotOf("F")).folderOpen) innerFirst = true;
  }
  EXPECT_TRUE(innerFirst);
  EXPECT_TRUE(state() == before) << describe();
}

// The list opens from the layer-pick state (the right button held, a left click on the canvas)
// and from the right button with I held; entry 76 enters the state only over the canvas.
TEST_F(PickPopup, OpensFromThePickStateAndTheRightButton) {
  // No window is active, so command 76 enters the pick state, and a left click then lists Top, the
  // only layer painted there.
  prepare("*Back,Top", {"Top"});  // the pointer rests on the canvas beside the panel
  irf->activeWnd = -1;
  keyb->runCommand(76, true);
  EXPECT_EQ(tool, TOOL_LAYER_PICK);
  onMouseLeftDown(mousex, mousey);
  onMouseLeftUp(mousex, mousey);
  EXPECT_TRUE(W().visible);
  EXPECT_EQ(entries(), "Top");
  // The popup is closed by hand, clearing both its visibility and the modal flag before the next
  // way is tried.
  W().visible = 0;
  irf->modalFl = false;

  tool = TOOL_BRUSH;
  irf->activeWnd = -1;
  keyb->pressed[KEY_I] = 1;
  onRightMouseDown();
  EXPECT_TRUE(W().visible);
  onRightMouseUp();
  keyb->pressed[KEY_I] = 0;
  W().visible = 0;
  irf->modalFl = false;

  // With the panel active, the command leaves the tool as it was.
  irf->activeWnd = WND_LAYERS;
  tool = TOOL_BRUSH;
  keyb->runCommand(76, true);
  EXPECT_EQ(tool, TOOL_BRUSH) << "not over a window";
}

}  // namespace

namespace {

// ---- Outside check: a stack built in the panel, saved as PSD, read by ag-psd ----

class PanelToPsd : public BlendList {
 protected:
  // Renames the current layer through the panel's edit field, then settles and lays out so the new
  // name is in place.
  void rename(const wchar_t* name) {
    startLayerRename();
    P().edits[0].text = name;
    P().edits[0].confirm(false);
    settle();
    layout();
  }
  // Temporary folder that holds the saved PSD.
  tstest::TempDir dir_;
};

TEST_F(PanelToPsd, AThirdPartyReaderSeesTheNamesModesClippingAndGroups) {
  prepare("*Back");
  click(LBTN_NEW_LAYER);
  rename(L"Ink");
  click(LBTN_NEW_LAYER);
  rename(L"Line");
  select({"Ink", "Line"});
  click(LBTN_NEW_FOLDER);  // a folder of the two
  // The new folder is found as Ink's parent, since its name is not known in advance.
  const int folder = L(slotOf("Ink")).parent;
  ASSERT_GE(folder, 0);
  const std::string folderName(L(folder).name.begin(), L(folder).name.end());
  select({folderName.c_str()});
  rename(L"Group");
  select({"Line"});
  layout();
  // Line is selected alone before clipping, so only Line gets clipped.
  click(LBTN_CLIPPING);
  openList();
  choose(3);  // multiply
  settle();
  ASSERT_EQ(describe(), "Back,Group[Ink,*Line]") << "the stack the panel built";
  const std::filesystem::path f = dir_.path() / "panel.psd";
  // The stack is saved as PSD and the file is read back by the outside reader.
  ASSERT_TRUE(savePsdFormat(f.wstring().c_str()));
  const std::string seen = psdtest::agpsdRead(f);
  // An empty read means the reader could not run, so the test is skipped rather than failed.
  if (seen.empty()) GTEST_SKIP() << "node or ag-psd is missing: run scripts/setup";
  // name | blend key | clipping | group, one line per layer as the reader nests them
  std::string got;
  std::istringstream lines(seen);
  for (std::string line; std::getline(lines, line);) {
    // Lines that start with "W " are skipped and not compared.
    if (line.rfind("W ", 0) == 0) continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
    // Each kept line needs at least seven fields so that index 6 exists.
    ASSERT_GE(f.size(), 7u) << line;
    got += f[0] + "|" + f[2] + "|" + f[5] + "|" + f[6] + "\n";
  }
  // Nesting shows as a two-space indent. The folder reads as pass through, unclipped and open, and
  // only Line carries multiply and clipping.
  EXPECT_EQ(got,
            "Back|normal|0|-\n"
            "Group|pass through|0|open\n"
            "  Ink|normal|0|-\n"
            "  Line|multiply|1|-\n");
}

}  // namespace
