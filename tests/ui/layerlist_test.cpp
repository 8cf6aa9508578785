// The layer list of the layers panel: row geometry, the click zones through the panel, the drag
// start by list-scrolling option, the drop place on small stacks written as strings, and drops
// that undo and redo exactly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/stackfixture.h"
#include "platform/_mouseFlags.h"
#include "ui/_sheet.h"
#include "uiworld.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd-rclicklayer.h"

namespace {

using tstest::UiWorld;

class LayerList : public StackTest {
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

  // The stack in the layers panel, laid out as a frame would.
  _sheet& panel(const std::string& stack, int option = LIST_SCROLL_BARS) {
    build(stack);
    irf->listScrolling = option;
    irf->pendingCurrentLayer = irf->pendingVisibility = -1;
    irf->pressedFl = false;
    tool = TOOL_BRUSH;
    createWndObj(WND_LAYERS);
    world_.place(WND_LAYERS, 100, 100, 260, 600);
    layout();
    return list();
  }
  _sheet& list() { return wnd[WND_LAYERS].sheets[0]; }
  void layout() {
    notRealDrawFl = true;
    wnd[WND_LAYERS].drawObjects();
    notRealDrawFl = false;
  }
  _itemlayer& row(const std::string& name) { return list().layerItems[size_t(slotOf(name))]; }

  // Screen point of list point (lx, ly).
  float sx(float lx) { return wnd[WND_LAYERS].x + Scale(WND_LAYERS) * (list().x + lx); }
  float sy(float ly) { return wnd[WND_LAYERS].y + Scale(WND_LAYERS) * (list().y + ly); }
  void pointAt(float lx, float ly) { world_.move(sx(lx), sy(ly)); }
  void clickAt(float lx, float ly) {
    pointAt(lx, ly);
    world_.press(mousex, mousey);
    world_.release(mousex, mousey);
  }
  void send(unsigned msg) { irf->sendMessage(msg); }
  void hold(int key, bool down) { keyb->pressed[key] = down ? 1 : 0; }
  // Two frames of the panel: what a click left pending is completed.
  void frames() {
    for (int i = 0; i < 2; i++) wnd[WND_LAYERS].completeLayerRequests();
    settle();
    layout();
  }

  UiWorld world_;

 private:
  _keyboard* oldKeyb_ = keyb;
  std::unique_ptr<_keyboard> kb_ = std::make_unique<_keyboard>();
};

// ---- Rows ----

TEST_F(LayerList, RowHeightFollowsTheRowSizeSlider) {
  const struct {
    float s;
    int R;
  } cases[] = {{0, 20}, {0.5f, 40}, {1, 60}, {0.33f, 33}, {0.999f, 59}};
  for (const auto& c : cases) EXPECT_EQ(layerRowHeightFor(c.s), c.R) << c.s;
}

TEST_F(LayerList, RowsIndentByDepthAndMasksShareTheirLayersRow) {
  for (int R : {40, 33}) {
    irf->layerRowHeight = R;
    panel("Back,F[A^M,C],Top");
    L(slotOf("C")).clipping = 1;
    layout();
    const float u = list().barWidth();
    // Rows from the top of the stack down: Top, F, C, A (with M), Back.
    const char* order[] = {"Top", "F", "C", "A", "Back"};
    for (int k = 0; k < 5; k++) {
      EXPECT_FLOAT_EQ(row(order[k]).y, float(R * k) + 1) << order[k] << " R " << R;
      EXPECT_FLOAT_EQ(row(order[k]).h, float(R));
      EXPECT_FLOAT_EQ(row(order[k]).w, list().w - u);
    }
    EXPECT_FLOAT_EQ(list().contentHeight, float(5 * R + 2));
    const int third = R / 3;
    EXPECT_EQ(row("A").indent, third);
    EXPECT_EQ(row("Top").indent, 0);
    EXPECT_FLOAT_EQ(row("A").thumbX, float(third) + 37);
    EXPECT_FLOAT_EQ(row("C").thumbX, float(third) + 37 + 10) << "a clipped layer steps right";
    _itemlayer& m = row("M");
    EXPECT_FLOAT_EQ(m.y, row("A").y);
    EXPECT_NEAR(m.x, row("A").thumbRight + 0.35f * float(R), 1e-4) << "the link gap";
    EXPECT_FLOAT_EQ(m.thumbX, m.x);
    EXPECT_NEAR(row("A").nameX, m.thumbRight + 10, 1e-4) << "the name starts after the mask";
    EXPECT_NEAR(row("Back").nameX, row("Back").thumbRight + 10, 1e-4);
  }
}

TEST_F(LayerList, ThumbnailsTakeTheCanvasOrContentAspect) {
  panel("A,B,C");
  const float s = 40 - 4;
  // The 256 x 256 canvas is square.
  EXPECT_FLOAT_EQ(row("A").thumbW, s);
  EXPECT_FLOAT_EQ(row("A").thumbH, s);
  irf->contentBoundsThumbsFl = true;
  L(slotOf("A")).pixRect = _rectd{PIXRECT_EMPTY, -1, -1, -1};  // unset: the canvas
  L(slotOf("B")).pixRect = _rectd{10, 10, 10, 50};             // zero width: a square
  L(slotOf("C")).pixRect = _rectd{0, 0, 200, 50};              // wide: centred vertically
  layout();
  EXPECT_FLOAT_EQ(row("A").thumbH, s);
  EXPECT_FLOAT_EQ(row("B").thumbW, s);
  EXPECT_FLOAT_EQ(row("B").thumbH, s);
  EXPECT_FLOAT_EQ(row("C").thumbW, s);
  EXPECT_FLOAT_EQ(row("C").thumbH, s / 4);
  EXPECT_FLOAT_EQ(row("C").thumbY, row("C").y + 2 + (s - s / 4) / 2);
}

TEST_F(LayerList, ClosedFolderHidesItsLayersAndTheirMasks) {
  panel("Back,F{A^M,G[B]},Top");
  for (const char* hidden : {"A", "M", "G", "B"}) EXPECT_EQ(row(hidden).y, -10000) << hidden;
  EXPECT_FLOAT_EQ(row("Back").y, 2 * 40 + 1);
  EXPECT_FLOAT_EQ(list().contentHeight, 3 * 40 + 2);
}

TEST_F(LayerList, FrameAgreesWithTheDocumentsOwnQueries) {
  panel("Back,F[A^M,G{B,H[C]}],Top");
  const _layerframe& f = list().layerFrame;
  for (int s = 0; s < D().numOflayers; s++) {
    EXPECT_EQ(f.depth[size_t(s)], D().layerInNumFolder(s, 0)) << s;
    EXPECT_EQ(f.hidden[size_t(s)] != 0, D().idfOfLastClosedFoldForLayerInIt(s) >= 0) << s;
    if (L(s).folder) {
      EXPECT_EQ(f.members[size_t(s)], D().folderMemberCount(s)) << s;
    }
    const auto walked = hierarchyGuideLines(D(), 7, 40, s);
    const auto kept = hierarchyGuideLines(D(), 7, 40, s, f.enclosing.data() + f.first[size_t(s)], f.count[size_t(s)]);
    ASSERT_EQ(walked.size(), kept.size()) << s;
    for (size_t i = 0; i < walked.size(); i++) EXPECT_FLOAT_EQ(walked[i].x1, kept[i].x1) << s;
  }
}

// ---- Click zones ----

TEST_F(LayerList, EyeAppliesOverTwoFrames) {
  panel("Back,Mid,*Top");
  const int mid = slotOf("Mid");
  clickAt(8, row("Mid").y + 20);
  EXPECT_EQ(irf->pendingVisibility, mid);
  EXPECT_EQ(irf->pendingCurrentLayer, -1) << "the eye does not select";
  wnd[WND_LAYERS].completeLayerRequests();
  EXPECT_EQ(L(mid).visible, 0) << "the flag shows on the first frame";
  EXPECT_EQ(irf->pendingVisibility, mid);
  wnd[WND_LAYERS].completeLayerRequests();
  EXPECT_EQ(L(mid).visible, 0) << "the second frame applies it, not inverts it again";
  EXPECT_EQ(irf->pendingVisibility, -1);
  EXPECT_EQ(D().splitPending, 1) << "the composite is rebuilt";
}

TEST_F(LayerList, ZonesOfARow) {
  struct Case {
    const char* what;
    float x;       // list x; negative: from the row's right end
    int key;       // held key, -1 none
    const char* expect;
  } cases[] = {
      {"reference column", 24, -1, "reference"},
      {"right strip", -10, -1, "bundle"},
      {"Ctrl on the name", 150, KEY_CMD, "bundle"},
      {"Shift on the name", 150, KEY_SHIFT, "range"},
      {"the name", 150, -1, "current"},
  };
  for (const Case& c : cases) {
    panel("Back,Mid,*Top");
    const _itemlayer& r = row("Mid");
    if (c.key >= 0) hold(c.key, true);
    clickAt(c.x < 0 ? r.w + c.x : c.x, r.y + 20);
    if (c.key >= 0) hold(c.key, false);
    const std::string e = c.expect;
    EXPECT_EQ(D().refLayer == slotOf("Mid"), e == "reference") << c.what;
    EXPECT_EQ(D().lbundle.findNomerInArr(slotOf("Mid")) >= 0, e == "bundle" || e == "range") << c.what;
    EXPECT_EQ(irf->pendingCurrentLayer, e == "current" ? slotOf("Mid") : -1) << c.what;
  }
}

TEST_F(LayerList, ClickMakesTheRowCurrentOnTheFrameAfter) {
  panel("Back,Mid,*Top");
  clickAt(150, row("Back").y + 20);
  EXPECT_EQ(irf->pendingCurrentLayer, slotOf("Back"));
  wnd[WND_LAYERS].completeLayerRequests();
  EXPECT_EQ(D().CL, slotOf("Top")) << "one frame shows it as current first";
  wnd[WND_LAYERS].completeLayerRequests();
  EXPECT_EQ(D().CL, slotOf("Back"));
  EXPECT_EQ(irf->pendingCurrentLayer, -1);
  settle();
  undo();
  EXPECT_EQ(D().CL, slotOf("Top")) << "the change of current layer undoes";
}

TEST_F(LayerList, LinkGapTogglesTheLinkAndAltSwitchesTheMask) {
  panel("Back,*A^M");
  const int m = slotOf("M");
  ASSERT_EQ(L(m).chained, 1);
  const _itemlayer& a = row("A");
  clickAt(a.thumbRight + a.linkGap / 2, a.y + 20);
  EXPECT_EQ(L(m).chained, 0);
  EXPECT_EQ(irf->pendingCurrentLayer, -1);
  clickAt(a.thumbRight + a.linkGap / 2, a.y + 20);
  EXPECT_EQ(L(m).chained, 1);

  hold(KEY_ALT, true);
  clickAt(row("M").thumbX + 5, a.y + 20);
  hold(KEY_ALT, false);
  EXPECT_EQ(L(m).visible, 0) << "Alt on the mask switches it off";
  EXPECT_EQ(irf->pendingCurrentLayer, m) << "and the mask is selected, not its layer";
}

// What the rows change is saved with the file: each change marks the document modified, so a
// close asks before it is lost.
TEST_F(LayerList, RowEditsMarkTheDocumentModified) {
  int a = -1;  // A's slot; M, its mask, is the next
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::function<bool()> done;
  } cases[] = {
      {"rename",
       [&] {
         startLayerRename();
         wnd[WND_LAYERS].edits[0].text = L"Ink";
         wnd[WND_LAYERS].edits[0].confirm(false);
       },
       [&] { return L(a).name == L"Ink"; }},
      {"mask link",
       [&] { clickAt(row("A").thumbRight + row("A").linkGap / 2, row("A").y + 20); },
       [&] { return L(a + 1).chained == 0; }},
      {"reference layer", [&] { clickAt(24, row("A").y + 20); }, [&] { return D().refLayer == a; }},
      {"colour tag",
       [&] {
         const int was = maintool;
         maintool = TOOL_INTERFACE_COLOR;
         maincolor = _rgbaf{200, 40, 40, 255};
         pointAt(150, row("A").y + 20);
         world_.press(mousex, mousey);
         maintool = was;
       },
       [&] { return L(a).colorTag == packColorTag(_rgbaf{200.f / 255, 40.f / 255, 40.f / 255, 1}); }},
  };
  for (const Case& c : cases) {
    panel("Back,*A^M");
    a = slotOf("A");
    ASSERT_EQ(slotOf("M"), a + 1);
    D().modifiedState = 0;
    c.edit();
    ASSERT_TRUE(c.done()) << c.what;
    EXPECT_EQ(D().modifiedState, 2) << c.what;
  }
}

TEST_F(LayerList, DoubleClickOnTheCurrentNameStartsRenaming) {
  panel("Back,*Mid,Top");
  pointAt(row("Mid").nameX + 20, row("Mid").y + 20);
  send(MSG_LBUTTON_DBLCLK);
  EXPECT_EQ(tool, TOOL_TEXT_INPUT);
  _edit& e = wnd[WND_LAYERS].edits[0];
  EXPECT_EQ(e.text, L"Mid");
  EXPECT_NEAR(e.x, row("Mid").nameX + list().x - 2, 1e-4);
  // A double click on another row's name does not rename it.
  tool = TOOL_OVER_WINDOW, irf->pressedFl = false;
  panel("Back,*Mid,Top");
  pointAt(row("Top").nameX + 20, row("Top").y + 20);
  send(MSG_LBUTTON_DBLCLK);
  EXPECT_NE(tool, TOOL_TEXT_INPUT);
}

TEST_F(LayerList, QuickMaskKeepsTheEyeAndSelectionAndLeavesOnAnyOtherClick) {
  const struct {
    const char* what;
    float x;  // list x on Back's row; negative: from the thumbnail
    int key;
    bool stays;
  } cases[] = {
      {"the eye", 8, -1, true},
      {"Ctrl on the thumbnail", -5, KEY_CMD, true},
      {"the name", 150, -1, false},
      {"the right strip", 250, -1, false},
  };
  for (const auto& c : cases) {
    panel("Back,*Mid,Top");
    D().qmask.Start();
    ASSERT_TRUE(D().quickMaskOn());
    settle();
    layout();
    EXPECT_EQ(list().layerItems[size_t(QMASK_SLOT)].y, -10000) << "the quick-mask layer has no row";
    EXPECT_FLOAT_EQ(row("Back").y, 2 * 40 + 1);
    const _itemlayer& r = row("Back");
    if (c.key >= 0) hold(c.key, true);
    clickAt(c.x < 0 ? r.thumbX - c.x : std::min(c.x, r.w - 30), r.y + 20);
    if (c.key >= 0) hold(c.key, false);
    EXPECT_EQ(D().quickMaskOn(), c.stays) << c.what;
    EXPECT_EQ(irf->pendingCurrentLayer, -1) << c.what << ": no row becomes current";
    EXPECT_EQ(irf->pendingVisibility, c.x == 8 ? slotOf("Back") : -1) << c.what;
    if (!c.stays) {
      EXPECT_EQ(D().CL, slotOf("Mid")) << "back to the layer quick mask started on";
    }
  }
}

TEST_F(LayerList, DropLeavesQuickMaskFirst) {
  panel("Back,*Mid,Top");
  D().qmask.Start();
  settle();
  layout();
  pointAt(100, row("Top").y + 10);
  world_.press(mousex, mousey);
  for (float y = row("Top").y + 10; y <= row("Back").y + 15; y += 10) {
    pointAt(100, y);
    layout();
  }
  world_.release(mousex, mousey);
  settle();
  EXPECT_FALSE(D().quickMaskOn());
  EXPECT_EQ(describe(), "*Top,Back,Mid") << "the dragged row is made current, then moved";
  EXPECT_EQ(invariants(), "");
}

// ---- Drag start by list-scrolling option ----

TEST_F(LayerList, DragStartsByOption) {
  struct Case {
    int option;
    const char* press;  // row pressed
    float dy;           // pointer moved after the press
    bool longPress;
    bool starts;
  } cases[] = {
      {LIST_SCROLL_BARS, "Mid", 7, false, true},    // any row
      {LIST_SCROLL_BARS, "Mid", 5, false, false},   // under the threshold
      {LIST_SCROLL_DRAG_AND_BARS, "Top", 7, false, true},  // the current layer is in the bundle
      {LIST_SCROLL_DRAG_AND_BARS, "Mid", 7, false, false},  // not a bundle member: the list scrolls
      {LIST_SCROLL_DRAG, "Top", 0, true, true},     // a long press on a bundle member
      {LIST_SCROLL_DRAG, "Top", 7, false, false},   // moving alone scrolls
  };
  for (const Case& c : cases) {
    panel("Back,Mid,*Top", c.option);
    tool = TOOL_OVER_WINDOW, irf->pressedFl = false;
    const _itemlayer& r = row(c.press);
    pointAt(100, r.y + 10);
    world_.press(mousex, mousey);
    if (c.longPress) {
      send(MSG_MOUSE_MOVE);
      send(MSG_LONG_PRESS);
    } else {
      world_.drag(mousex, mousey + c.dy);
    }
    EXPECT_EQ(tool == TOOL_LAYER_DRAG, c.starts) << "option " << c.option << " row " << c.press << " dy " << c.dy;
    if (c.starts) {
      EXPECT_EQ(D().lbundle.dragId, slotOf(c.press));
    }
    world_.release(mousex, mousey);
    EXPECT_NE(tool, TOOL_LAYER_DRAG) << "the release ends the drag";
  }
}

TEST_F(LayerList, DraggingTopBelowBackThroughThePanel) {
  const struct {
    std::vector<const char*> selected;  // first: the dragged row
    const char* after;
  } cases[] = {
      {{"Top"}, "*Top,Back,Mid"},
      {{"Top", "Mid"}, "*Mid,Top,Back"},  // selected rows move as one block
  };
  for (const auto& c : cases) {
    panel("Back,Mid,*Top");
    select(c.selected);
    layout();
    const State before = state();
    pointAt(100, row("Top").y + 10);
    world_.press(mousex, mousey);
    for (float y = row("Top").y + 10; y <= row("Back").y + 15; y += 10) {
      pointAt(100, y);
      layout();
    }
    EXPECT_EQ(tool, TOOL_LAYER_DRAG) << c.after;
    EXPECT_EQ(list().dropTarget, 0) << c.after;
    world_.release(mousex, mousey);
    settle();
    EXPECT_EQ(describe(), c.after);
    EXPECT_EQ(invariants(), "");
    undo();
    settle();
    EXPECT_TRUE(state() == before) << c.after << " undone: " << describe();
  }
}

// ---- Drop places ----

struct DropCase {
  const char* stack;
  const char* dragged;
  const char* over;   // the row the copy's top is near
  float dy;           // copy top = that row's top + dy
  int target;         // -1: no drop place
  const char* group;  // "" the top level
  const char* after;  // the stack once dropped
};

std::ostream& operator<<(std::ostream& o, const DropCase& c) {
  return o << c.dragged << " over " << c.over << " " << c.dy << " in " << c.stack;
}

class DropPlaces : public LayerList, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropPlaces, PlaceThenDropThenUndoAndRedoExactly) {
  const DropCase& c = GetParam();
  panel(c.stack);
  const int W = slotOf(c.dragged);
  D().CL = W;
  D().lbundle.reset();
  D().lbundle.dragId = W;
  layout();
  const float hy = row(c.over).y + c.dy;
  const _dropplace p = layerDropPlace(D(), list().layerFrame, list().layerItems, W, hy, irf->layerRowHeight);
  EXPECT_EQ(p.target, c.target);
  if (c.target < 0) {
    EXPECT_FALSE(p.line || p.frame) << "no insertion line";
    return;
  }
  EXPECT_TRUE(p.line != p.frame);
  EXPECT_EQ(p.group, std::string(c.group).empty() ? -1 : slotOf(c.group));

  State before = state();
  ASSERT_TRUE(applyLayerDrop(D(), W, p.target, p.group));
  settle();
  EXPECT_EQ(describe(), c.after);
  EXPECT_EQ(invariants(), "");
  EXPECT_EQ(H().buf[H().num - 1].par8, L(W).parent) << "the record knows the new parent";
  State after = state();
  for (int round = 0; round < 2; round++) {
    undo(); settle();
    EXPECT_TRUE(state() == before) << "undo gives back every slot, tile and the current layer";
    redo(); settle();
    EXPECT_TRUE(state() == after) << "redo gives the drop again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stacks, DropPlaces,
    ::testing::Values(
        // over its own place nothing moves ...
        DropCase{"Back,Mid,Top", "Top", "Top", 0, -1, "", ""},
        DropCase{"Back,Mid,Top", "Mid", "Mid", -8, -1, "", ""},
        // ... unless lifted by 10 under a folder it is not in: filed into that folder, same place
        DropCase{"W,F[A]", "W", "W", -12, 0, "F", "F[*W,A]"},
        // plain moves, down and up
        DropCase{"Back,Mid,Top", "Top", "Back", 5, 0, "", "*Top,Back,Mid"},
        DropCase{"Back,Mid,Top", "Back", "Top", -5, 2, "", "Mid,Top,*Back"},
        // a closed folder: from below the top member (position - 1), from above position; stays closed
        DropCase{"W,F{A},Top", "W", "F", 5, 1, "F", "F{A,*W},Top"},
        DropCase{"F{A},W", "W", "F", -5, 1, "F", "F{A,*W}"},
        // into an open folder between its members
        DropCase{"Back,F[A,B],Top", "Top", "B", 5, 2, "F", "Back,F[A,*Top,B]"},
        // a folder over a row inside itself: no line
        DropCase{"F[A,B],Top", "F", "B", -2, -1, "", ""},
        // a folder moves with its members
        DropCase{"Back,F[A,B],Top", "F", "Top", -5, 4, "", "Back,Top,*F[A,B]"},
        // a mask never lands on a layer that has one
        DropCase{"A^M,B^N", "M", "B", 0, -1, "", ""},
        // a layer moves with its mask
        DropCase{"Back,A^M,Top", "A", "Back", 5, 0, "", "*A^M,Back,Top"}));

TEST_F(LayerList, ReleaseChecksRefuseMasksOutOfPlace) {
  const struct {
    const char* stack;
    const char* dragged;
    int target;
  } cases[] = {
      {"A^M,B", "M", 0},       // a mask at the bottom
      {"A,B^N,C", "C", 2},     // above a mask's owner: between them
      {"A,B^N", "A", 1},       // from below onto a layer with a mask: between them
      {"F[A,B],C", "F", 0},    // a folder into itself
  };
  for (const auto& c : cases) {
    build(c.stack);
    const int W = slotOf(c.dragged);
    D().CL = W;
    State before = state();
    const int records = H().num;
    EXPECT_FALSE(applyLayerDrop(D(), W, c.target, -1)) << c.dragged << " to " << c.target << " in " << c.stack;
    EXPECT_TRUE(state() == before);
    EXPECT_EQ(H().num, records) << "nothing recorded";
  }
}

}  // namespace
