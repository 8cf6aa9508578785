// The layers panel around its list: where its buttons, item, slider and list stand for a few
// window sizes, the buttons' commands with the duplicate rule, and what the panel refuses while a
// stroke or a composite rebuild is under way.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

#include "document/stackfixture.h"
#include "files/_language.h"
#include "platform/_mouseFlags.h"
#include "ui/_sheet.h"
#include "uiworld.h"
#include "windows/_keyboard.h"
#include "windows/_wnd-layers.h"

namespace {

using tstest::UiWorld;

class LayersPanel : public StackTest {
 protected:
  void SetUp() override {
    keyb = kb_.get();
    mouseFlags.consumed = 0;
  }
  void TearDown() override {
    keyb = oldKeyb_;
    mouseFlags.consumed = 0;
    StackTest::TearDown();
  }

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
  void layout() {
    notRealDrawFl = true;
    P().drawObjects();
    notRealDrawFl = false;
  }
  void pointAt(float x, float y) {
    world_.move(P().x + Scale(WND_LAYERS) * x, P().y + Scale(WND_LAYERS) * y);
  }
  void click(int n) {
    pointAt(B(n).x + 8, B(n).y + 8);
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
    settle();
    layout();
  }

  UiWorld world_;

 private:
  _keyboard* oldKeyb_ = keyb;
  std::unique_ptr<_keyboard> kb_ = std::make_unique<_keyboard>();
};

// ---- Layout ----

TEST_F(LayersPanel, LayoutFollowsTheWindowSize) {
  const float lk = kLayersLeftMargin + kLayersButtonMargin;
  const float l = kLayersLeftMargin, r = kLayersInnerMargin, b = kLayersBottomMargin;
  for (auto [W, H] : {std::pair{260.0f, 600.0f}, {195.0f, 180.0f}, {420.0f, 900.0f}}) {
    _wnd& p = panel("Back,*Top", W, H);
    const float t = p.captionHeight;
    ASSERT_EQ(p.buttons.size(), size_t(LBTN_COUNT));
    for (int n = 3; n < LBTN_COUNT; n++) {
      EXPECT_EQ(B(n).w, 16) << n;
      EXPECT_EQ(B(n).h, 16) << n;
    }
    const _cheack& item = p.cheacks[0];
    EXPECT_FLOAT_EQ(item.x, lk);
    EXPECT_FLOAT_EQ(item.y, t + 8);
    const _polzun& s = p.polzuns[0];
    EXPECT_EQ(s.typeId, 130);
    EXPECT_FLOAT_EQ(s.x + s.w, W - lk + 2) << "the slider ends at the right margin";
    EXPECT_FLOAT_EQ(s.y, t + 10);
    const _sheet& list = p.sheets[0];
    EXPECT_FLOAT_EQ(list.x, l + r);
    EXPECT_FLOAT_EQ(list.y, t + 62);
    EXPECT_FLOAT_EQ(list.w, W - 2 * l - 2 * r + 1);
    EXPECT_FLOAT_EQ(list.h, H - (t + 62 + 32 + b));
    // The second row under the item, the bottom row above the bottom margin.
    const float y2 = t + 8 + 18 + 10, yb = H - 24 - b;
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
    D().sololayer.isolate = 1;
    layout();
    EXPECT_FLOAT_EQ(B(LBTN_LEAVE_ISOLATE).x, lk + 44) << "right of the position lock";
    EXPECT_FALSE(B(LBTN_LEAVE_ISOLATE).enabled) << "greyed until isolate view can be left";
    D().sololayer.isolate = 0;
  }
}

TEST_F(LayersPanel, OpacityRecordAndItemFollowTheCurrentLayer) {
  panel("Back,*Top");
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.max, 1.0f);
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.cur, 0.1f);
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.min, 0.0f);
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.limit, 1.0f);
  auto texts = std::make_unique<wchar_t[][LOC_LEN]>(200);
  wcscpy(texts[53], L"mode two");
  auto* oldLoc = loc;
  loc = texts.get();
  L(slotOf("Top")).opacity = 0.25f;
  L(slotOf("Top")).blendMode = 2;
  layout();
  loc = oldLoc;
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.max, 0.25f);
  EXPECT_EQ(P().cheacks[0].caption, L"mode two") << "the item shows text 51 + mode";
  irf->pendingCurrentLayer = slotOf("Back");  // a clicked row shows its opacity at once
  layout();
  EXPECT_FLOAT_EQ(irf->layerOpacityValue.max, 1.0f);
}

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
  const struct {
    int button;
    const char* stack;
  } cases[] = {
      {LBTN_NEW_LAYER, "Back,*Top"}, {LBTN_NEW_FOLDER, "Back,*Top"}, {LBTN_NEW_MASK, "Back,*Top"},
      {LBTN_DELETE, "Back,*Top"},    {LBTN_MOVE_UP, "*Back,Top"},    {LBTN_MOVE_DOWN, "Back,*Top"},
      {LBTN_CLIPPING, "Back,*Top"},  {LBTN_MERGE, "Back,*Top"},      {LBTN_DROP_DOWN, "Back,*Top"},
  };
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
  for (const auto& c : cases) {
    auto setUp = [&] {
      panel(c.stack);
      if (!c.selected.empty()) select(c.selected);
      settle();
      layout();
    };
    setUp();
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

TEST_F(LayersPanel, NothingActsDuringAStrokeOrARebuild) {
  for (int which : {0, 1}) {
    panel("Back,*Top");
    if (which == 0)
      D().canvas.strokeActive.store(1);
    else
      D().splitPending = 1;
    const State before = state();
    for (int b : {LBTN_NEW_LAYER, LBTN_DELETE, LBTN_DUPLICATE, LBTN_CLIPPING, LBTN_MOVE_DOWN, LBTN_LOCK_POSITION}) {
      pointAt(B(b).x + 8, B(b).y + 8);
      world_.press(mousex, mousey);
      world_.release(mousex, mousey);
    }
    EXPECT_TRUE(state() == before) << (which == 0 ? "stroke" : "rebuild") << ": " << describe();
    D().canvas.strokeActive.store(0);
    D().splitPending = 0;
  }
}

TEST_F(LayersPanel, ListDragReleasedOnTheNewLayerButtonStaysInTheList) {
  panel("Back,Mid,*Top");
  const State before = state();
  const _sheet& list = P().sheets[0];
  const _itemlayer& top = list.layerItems[size_t(slotOf("Top"))];
  pointAt(list.x + 100, list.y + top.y + 10);
  world_.press(mousex, mousey);
  world_.drag(mousex, mousey + 20);
  ASSERT_EQ(tool, TOOL_LAYER_DRAG);
  pointAt(B(LBTN_NEW_LAYER).x + 8, B(LBTN_NEW_LAYER).y + 8);
  layout();
  world_.release(mousex, mousey);
  settle();
  EXPECT_TRUE(state() == before) << "neither a drop nor a new layer: " << describe();
}

TEST_F(LayersPanel, PendingControlsAreGreyed) {
  panel("Back,*Top");
  EXPECT_FALSE(B(LBTN_MENU).enabled);
  EXPECT_FALSE(P().cheacks[0].enabled);
  for (int b : {LBTN_NEW_LAYER, LBTN_NEW_FOLDER, LBTN_NEW_MASK, LBTN_DELETE, LBTN_MERGE, LBTN_DUPLICATE,
                LBTN_CLIPPING, LBTN_MOVE_UP, LBTN_MOVE_DOWN, LBTN_CLEAR, LBTN_DROP_DOWN, LBTN_LOCK_ALPHA,
                LBTN_LOCK_POSITION})
    EXPECT_TRUE(B(b).enabled) << b;
}

}  // namespace
