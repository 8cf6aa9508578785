// The tool box: what each button chooses, the selection choosers, the layout of the buttons and
// their pressed marks; the refusal rule on small layer stacks and the deny cursor's tint.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "../document/docfixture.h"
#include "brush/_brush.h"
#include "support/testsupport.h"
#include "filters/_liquify.h"
#include "ui/uiworld.h"
#include "windows/_commands.h"
#include "windows/_tools.h"

using tstest::UiWorld;

namespace {

// The tool box built and laid out at (0, 0), with two brushes: 0 paints, 1 erases.
struct ToolBoxWorld : UiWorld {
  std::vector<std::string> messages;
  tstest::MessageLog answers{messages};
  // Handed to the MessageLog so the message texts it answers end up here, where a test can count
  // how often a notice was shown.
  ToolBoxWorld() {
    brushf.clear();
    for (int i = 0; i < 2; i++) {
      _brush& b = brushf.emplace_back();
      b.init();
      b.ownIndex = i;
      b.category = 0;
      b.arrangeIndex = i;
    }
    // The eraser button looks for a brush with this flag: clicking button 7 later lands on brush
    // 1.
    brushf[1].eraser = true;
    brushf[1].displayName = L"Eraser sharp";
    numberOfBrushes = 2;
    currentBrush = 0;
    // The global brush points into brushf, so the destructor must null it once brushf is cleared.
    brush = &brushf[0];
    cureraser = -1;
    createWndObj(15);
    _wnd& w = wnd[15];
    w.x = 0, w.y = 0;
    // Lays out the buttons so that click() can read their rectangles before the first draw.
    w.getWidthHeight_draw();
  }
  // Puts the brush globals back to empty so the next test does not see a pointer into a cleared
  // vector.
  ~ToolBoxWorld() {
    brushf.clear();
    brush = nullptr;
    numberOfBrushes = 0;
  }
  void click(int button) {
    const _button& b = wnd[15].buttons[size_t(button)];
    // Aims at the button's centre: a button at x 6 with w 33 is clicked at x 22.5.
    const float x = b.x + b.w / 2, y = b.y + b.h / 2;
    // The pointer arrives first and is then pressed and released at the same spot, so press and
    // release fall on the same button.
    move(x, y);
    press(x, y);
    release(x, y);
    // Pressed marks are worked out when the window is drawn, so the click's effect on them shows
    // only after this redraw.
    wnd[15].getWidthHeight_draw();
  }
};

}  // namespace

TEST(ToolBox, EachEnabledButtonChoosesItsToolAndCursor) {
  ToolBoxWorld u;
  struct Case {
    int button, maintool, cursor;
  };
  // Buttons 6 and 7 both give TOOL_BRUSH; 7 is clicked later and picks the eraser brush, which the
  // check after the loop relies on.
  const Case cases[] = {{13, TOOL_HAND, 1},  {12, TOOL_ZOOM, 22}, {9, TOOL_INTERFACE_COLOR, 30},
                        {14, TOOL_COLOR_PICKER, 7}, {6, TOOL_BRUSH, 3}, {7, TOOL_BRUSH, 3},
                        {4, TOOL_RECT_NEW, 15}, {10, TOOL_LASSO_NEW, 18}, {5, TOOL_WAND_NEW, 10},
                        {8, TOOL_FILL, 9}, {11, TOOL_GRADIENT, 15}};
  for (const Case& c : cases) {
    // Starts from a tool other than the expected one, so the equality below proves the click
    // changed it; the zoom case starts from hand instead.
    maintool = TOOL_ZOOM == c.maintool ? TOOL_HAND : TOOL_ZOOM;
    EXPECT_TRUE(wnd[15].buttons[size_t(c.button)].enabled) << "button " << c.button;
    u.click(c.button);
    EXPECT_EQ(maintool, c.maintool) << "button " << c.button;
    EXPECT_EQ(toolcursor, c.cursor) << "button " << c.button;
    EXPECT_TRUE(wnd[15].buttons[size_t(c.button)].pressed) << "button " << c.button;
  }
  EXPECT_EQ(currentBrush, 1) << "the eraser button chose the eraser brush";
  // The interface-colouring notice comes once per run.
  u.click(9);
  // Button 9 was already clicked in the loop, so this second click must not add a second copy of
  // the notice.
  EXPECT_EQ(std::count(u.messages.begin(), u.messages.end(),
                       "This tool is used for coloring the INTERFACE, not for drawing itself"),
            1);
  // Greyed buttons (tools not built) change nothing.
  maintool = TOOL_HAND;
  // Buttons 3, 15 and 16 are disabled; each click must leave TOOL_HAND in place.
  for (int b : {3, 15, 16}) {
    u.click(b);
    EXPECT_EQ(maintool, TOOL_HAND) << "greyed button " << b;
    EXPECT_FALSE(wnd[15].buttons[size_t(b)].enabled);
  }
}

TEST(ToolBox, TheBrushAfterTheEraserIsTheLastPaintingBrush) {
  ToolBoxWorld u;
  u.click(7);
  ASSERT_EQ(currentBrush, 1);
  EXPECT_TRUE(wnd[15].buttons[7].pressed);
  EXPECT_FALSE(wnd[15].buttons[6].pressed);
  // With only brush 0 painting, going back from the eraser must land on brush 0, and the two
  // pressed marks swap.
  u.click(6);
  EXPECT_EQ(currentBrush, 0);
  EXPECT_TRUE(wnd[15].buttons[6].pressed);
  EXPECT_FALSE(wnd[15].buttons[7].pressed);
  // The eraser command goes back to the eraser.
  changeBrushToEraser();
  EXPECT_EQ(currentBrush, 1);
  EXPECT_TRUE(brushf[1].eraser);
}

TEST(ToolBox, ChoosersTurnAModeIntoAToolAndACursor) {
  struct Case {
    int mode;
    int rect, rectCursor, wand, wandCursor, lasso, lassoCursor, polyCursor;
  };
  // Each mode 0 to 3 gives its own rect, wand and lasso tool and cursor; the polygon lasso has a
  // cursor of its own for the same mode.
  const Case cases[] = {
      {0, TOOL_RECT_NEW, 15, TOOL_WAND_NEW, 10, TOOL_LASSO_NEW, 18, 26},
      {1, TOOL_RECT_ADD, 17, TOOL_WAND_ADD, 11, TOOL_LASSO_ADD, 20, 28},
      {2, TOOL_RECT_SUBTRACT, 16, TOOL_WAND_SUBTRACT, 12, TOOL_LASSO_SUBTRACT, 19, 27},
      {3, TOOL_RECT_INTERSECT, 38, TOOL_WAND_INTERSECT, 39, TOOL_LASSO_INTERSECT, 36, 37},
  };
  UiWorld u;
  for (const Case& c : cases) {
    // All three modes are set together so that one case checks all three choosers.
    irf->rectMode = irf->wandMode = irf->lassoMode = c.mode;
    irf->polygonLasso = false;
    chooseRectTool();
    EXPECT_EQ(maintool, c.rect);
    EXPECT_EQ(toolcursor, c.rectCursor);
    // Choosing also copies the tool into `tool`, the interaction state, not only into maintool.
    EXPECT_EQ(tool, c.rect);
    EXPECT_TRUE(someSelectToolChoosen());
    chooseMagicwandTool();
    EXPECT_EQ(maintool, c.wand);
    EXPECT_EQ(toolcursor, c.wandCursor);
    chooseLassoTool();
    EXPECT_EQ(maintool, c.lasso);
    EXPECT_EQ(toolcursor, c.lassoCursor);
    // Only the cursor is checked here; the polygon flag is read by the lasso chooser alone.
    irf->polygonLasso = true;
    chooseLassoTool();
    EXPECT_EQ(toolcursor, c.polyCursor);
  }
  // Another mode leaves the tool as it was (but still makes it the interaction state).
  for (int bad : {-1, 4}) {
    // `tool` starts as TOOL_OVER_WINDOW, so TOOL_HAND there afterwards shows that the choosers
    // still copied maintool into it.
    maintool = TOOL_HAND, toolcursor = 1, tool = TOOL_OVER_WINDOW;
    irf->rectMode = irf->wandMode = irf->lassoMode = bad;
    chooseRectTool(), chooseMagicwandTool(), chooseLassoTool();
    EXPECT_EQ(maintool, TOOL_HAND);
    EXPECT_EQ(toolcursor, 1);
    EXPECT_EQ(tool, TOOL_HAND);
    EXPECT_FALSE(someSelectToolChoosen());
  }
}

TEST(ToolBox, ButtonsFillColumnsOf33UnitsAndTheHeightFollows) {
  struct Case {
    float w;
    int columns;
    int rows;
  };
  // Columns are w / 33 rounded down, at least one: 65 gives 1, 66 gives 2, 100 gives 3, 462 gives
  // 14. Rows are 13 / columns + 1: 2 columns give 7, 3 give 5.
  const Case cases[] = {{65, 1, 14}, {66, 2, 7}, {20, 1, 14}, {35, 1, 14}, {100, 3, 5}, {462, 14, 1}};
  for (const Case& c : cases) {
    const _toolboxlayout L = toolBoxLayout(c.w, 14);
    EXPECT_EQ(L.columns, c.columns) << c.w;
    EXPECT_FLOAT_EQ(L.cell, 33) << c.w;
    EXPECT_EQ(L.inset, 6);
    // For w 100: 33 × 5 + 14 + 3 = 182.
    EXPECT_FLOAT_EQ(L.height, 33.0f * float(13 / c.columns + 1) + 14 + 3) << c.w;
    // The last button sits on the last row, the first at the top left of the centred block.
    EXPECT_FLOAT_EQ(L.cells[13].y, 16 + 33.0f * float(13 / c.columns)) << c.w;
    // The block of columns is centred: w 100 with 3 columns gives (100 − 99) / 2 = 0.5.
    EXPECT_FLOAT_EQ(L.cells[0].x, (c.w - c.columns * 33.0f) * 0.5f) << c.w;
  }
  // The window itself takes the height when it is drawn.
  ToolBoxWorld u;
  wnd[15].width = 66;
  wnd[15].getWidthHeight_draw();
  // Width 66 gives 2 columns and 7 rows: 231 + 17 = 248.
  EXPECT_FLOAT_EQ(wnd[15].height, 33 * 7 + 14 + 3);
}

TEST(ToolBox, PressedMarksFollowTheChosenToolAndTheEraserFlag) {
  ToolBoxWorld u;
  struct Case {
    int maintool;
    bool eraser;
    int pressedButton;
  };
  // The eraser flag of the current brush moves the mark from 6 to 7; every add, intersect or other
  // variant of a selection tool marks the same button as its family.
  const Case cases[] = {{TOOL_BRUSH, false, 6},        {TOOL_BRUSH, true, 7},       {TOOL_HAND, false, 13},
                        {TOOL_WAND_INTERSECT, false, 5}, {TOOL_LASSO_ADD, false, 10}, {TOOL_RECT_INTERSECT, false, 4},
                        {TOOL_COLOR_PICKER, false, 14}, {TOOL_TEXT, false, 16},       {TOOL_CROP, false, 15}};
  for (const Case& c : cases) {
    maintool = c.maintool;
    brushf[0].eraser = c.eraser;
    wnd[15].getWidthHeight_draw();
    // Buttons 3 to 16 are checked, so exactly one of them must be pressed.
    for (int b = 3; b < 17; b++)
      EXPECT_EQ(wnd[15].buttons[size_t(b)].pressed, b == c.pressedButton) << "tool " << c.maintool << " button " << b;
  }
  // These flags change the icons of the rect and lasso buttons, which the next draw picks up.
  irf->ellipseSelect = true, irf->polygonLasso = true;
  wnd[15].getWidthHeight_draw();
  EXPECT_EQ(wnd[15].buttons[4].icon, 95);
  EXPECT_EQ(wnd[15].buttons[10].icon, 93);
}

// Nothing is asserted beyond both loops finishing; the count of brush reads is only printed.
TEST(ToolState, ASecondThreadReadsToolWhileTheMainThreadChangesIt) {
  std::atomic<bool> stop{false};
  std::atomic<long> seen{0};
  std::thread reader([&] {
    while (!stop.load()) seen += tool == TOOL_BRUSH;
  });
  for (int i = 0; i < 20000; i++) tool = (i & 1) ? TOOL_BRUSH : TOOL_OVER_WINDOW;
  stop = true;
  reader.join();
  // Leaves the global tool as later tests expect it.
  tool = TOOL_BRUSH;
  SUCCEED() << seen.load();
}

// ---- Refusal on small layer stacks ----

class DenyTest : public DocTest {
 protected:
  // Each test starts with liquify off and the brush as the tool.
  void SetUp() override {
    liq.active = 0;
    tool = TOOL_BRUSH;
  }
  void TearDown() override {
    tool = TOOL_BRUSH;
    DocTest::TearDown();
  }
  // Replaces the selected layer slots with the given ones.
  void select(std::initializer_list<int> slots) { D().lbundle.arr.assign(slots); }
};

TEST_F(DenyTest, NineRulesOnSmallStacks) {
  struct Case {
    const char* what;
    void (*arrange)(_DOCUMENT&);
    bool brush, move, hand;
  };
  // Each arrange step changes a fresh three-layer document; the three flags are the expected
  // refusal for brush (also used for fill), move-layer and hand.
  const Case cases[] = {
      {"a plain visible layer", [](_DOCUMENT&) {}, false, false, false},
      {"two layers selected", [](_DOCUMENT& d) { d.lbundle.arr = {0, 1}; }, true, false, false},
      {"a folder", [](_DOCUMENT& d) { d.layers[d.CL].folder = 1; }, true, false, false},
      {"a hidden layer", [](_DOCUMENT& d) { d.layers[d.CL].visible = 0; }, true, true, true},
      {"a hidden layer among visible ones",
       [](_DOCUMENT& d) {
         d.layers[0].visible = 0;
         d.lbundle.arr = {0, 1};
       },
       true, false, false},
      {"a layer in a hidden folder",
       [](_DOCUMENT& d) {
         // Layer 2 becomes a hidden folder and the parent of the current layer 0, which refuses
         // brush and move but not hand.
         d.layers[2].folder = 1, d.layers[2].visible = 0;
         d.layers[d.CL].parent = 2;
       },
       true, true, false},
      {"a mask over a hidden layer",
       [](_DOCUMENT& d) {
         // The current layer moves to 1 and the selection is emptied, so only the current layer is
         // judged.
         d.CL = 1, d.lbundle.arr.clear();
         d.layers[1].mask = 1;
         d.layers[0].visible = 0;
       },
       true, true, false},
      {"a clipped layer over a hidden base",
       [](_DOCUMENT& d) {
         d.CL = 2, d.lbundle.arr.clear();
         // The clip chain runs from layer 2 through layer 1 down to base 0, which is hidden.
         d.layers[2].clipping = 1, d.layers[1].clipping = 1;
         d.layers[0].visible = 0;
       },
       true, true, false},
      {"a clipped layer over a visible base",
       [](_DOCUMENT& d) {
         d.CL = 2, d.lbundle.arr.clear();
         // Only layer 2 clips, so its base is layer 1, which is visible, and nothing is refused.
         d.layers[2].clipping = 1;
       },
       false, false, false},
  };
  for (const Case& c : cases) {
    // A fresh document each case, so earlier arrangements never carry over.
    makeDoc(64, 64, 3);
    D().CL = 0;
    D().lbundle.arr.clear();
    c.arrange(D());
    tool = TOOL_BRUSH;
    EXPECT_EQ(denyAction(), c.brush) << c.what << ": brush";
    tool = TOOL_FILL;
    EXPECT_EQ(denyAction(), c.brush) << c.what << ": fill";
    tool = TOOL_MOVE_LAYER;
    EXPECT_EQ(denyAction(), c.move) << c.what << ": move";
    tool = TOOL_HAND;
    EXPECT_EQ(denyAction(), c.hand) << c.what << ": hand";
    // With liquify active even a case that refuses the brush must pass.
    liq.active = 1;
    tool = TOOL_BRUSH;
    EXPECT_FALSE(denyAction()) << c.what << ": liquify acts on anything";
    liq.active = 0;
    // The documents array is freed and nulled before the next makeDoc.
    delete[] doc;
    doc = nullptr;
  }
}

TEST(DenyCursor, WhiteOverDarkBlackOverLight) {
  // The switch between dark and light lies between grey 127 and 128.
  const unsigned char dark[3] = {127, 127, 127}, light[3] = {128, 128, 128};
  EXPECT_LE(denyCursorLightness(dark, false), 127);
  EXPECT_GT(denyCursorLightness(light, false), 127);
  // In Lab only the first channel counts: 127 and 128 come back exactly, whatever the other two
  // hold.
  const unsigned char labDark[3] = {127, 255, 0}, labLight[3] = {128, 0, 255};
  EXPECT_FLOAT_EQ(denyCursorLightness(labDark, true), 127);
  EXPECT_FLOAT_EQ(denyCursorLightness(labLight, true), 128);
  const unsigned char red[3] = {255, 0, 0};
  // 0.299 × 255 = 76.245, so red alone contributes with weight 0.299.
  EXPECT_NEAR(denyCursorLightness(red, false), 76.245f, 1e-3);
}
