// The brush list of window 11: rows by size mode, the grid, closed folders, shortcut and separator
// texts, choosing with a click, Ctrl and Shift selections, and the brush change it leads to.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "brush/_brush.h"
#include "platform/_messages.h"
#include "ui/_sheet.h"
#include "uiworld.h"
#include "windows/_commands.h"
#include "windows/_keyboard.h"

namespace {

using tstest::UiWorld;

enum Kind { PLAIN, FOLDER, SEPARATOR };

// One brush of the test list; the default folder of -1 names no folder.
struct Entry {
  Kind kind = PLAIN;
  int folder = -1;  // brush index of the enclosing folder
  int category = 0;
};

// Brushes 0..n-1 in index order as arrange order within each category, and window 11 with its
// list `w` units wide and without scroll bars.
class BrushWorld : public UiWorld {
 public:
  // The constructor swaps in a fresh keyboard so that held keys start released. place[] gives each
  // brush the next arrange position in its own category, so every category must be below 8.
  explicit BrushWorld(const std::vector<Entry>& entries) : oldKeyb_(keyb), kb_(std::make_unique<_keyboard>()) {
    keyb = kb_.get();
    brushf.clear();
    int place[8] = {};
    for (size_t i = 0; i < entries.size(); i++) {
      _brush& b = brushf.emplace_back();
      b.ownIndex = int32_t(i);
      b.category = entries[i].category;
      b.arrangeIndex = place[entries[i].category]++;
      b.isFolder = entries[i].kind == FOLDER;
      b.isSeparator = entries[i].kind == SEPARATOR;
      b.folderIndex = entries[i].folder;
    }
    numberOfBrushes = int(entries.size());
    currentBrush = 0;
    // brush points into brushf, so the vector must not grow afterwards, and the list needs at
    // least one entry.
    brush = &brushf[0];
    brtool.selFolder = brtool.selSeparator = -1;
    brtool.brbundle.clear();
    oldEraser_ = cureraser;
    cureraser = -1;
    irf->listScrolling = LIST_SCROLL_DRAG;
    irf->scrollBarsFl = false;
  }
  // Restores the keyboard and the eraser and empties the brushes and the selections, so no state
  // carries into the next test.
  ~BrushWorld() {
    keyb = oldKeyb_;
    brushf.clear();
    numberOfBrushes = 0;
    currentBrush = 0;
    brush = nullptr;
    brtool.selFolder = brtool.selSeparator = -1;
    brtool.brbundle.clear();
    cureraser = oldEraser_;
  }

  _sheet& list(float w, float h = 600) {
    createWndObj(WND_BRUSHES);
    // The window is 4 units larger than the list each way and has no caption; relayout then
    // computes the item positions.
    _wnd& W = place(WND_BRUSHES, 100, 100, w + 4, h + 4);
    W.captionHeight = 0;
    relayout();
    return W.sheets[0];
  }
  void relayout() {
    // drawObjects runs with notRealDrawFl set to recompute the layout, and the flag is cleared
    // right after.
    notRealDrawFl = true;
    wnd[WND_BRUSHES].drawObjects();
    notRealDrawFl = false;
  }
  _itembrush& entry(int b) { return wnd[WND_BRUSHES].sheets[0].brushItems[size_t(b)]; }
  // A click at (lx, ly) inside entry b.
  void click(int b, float fx = 0.5f) {
    const _sheet& s = wnd[WND_BRUSHES].sheets[0];
    const _itembrush& e = entry(b);
    // The screen point is the window origin plus the sheet offset plus the item offset, at
    // fraction fx across the entry and halfway down it.
    const float px = wnd[WND_BRUSHES].x + s.x + e.x + e.w * fx, py = wnd[WND_BRUSHES].y + s.y + e.y + e.h / 2;
    move(px, py);
    press(px, py);
    release(px, py);
    // The list is laid out again so the next click and checks see the positions after this click,
    // such as a closed folder.
    relayout();
  }
  void hold(int key, bool down) { keyb->pressed[key] = down ? 1 : 0; }

 private:
  _keyboard* oldKeyb_;
  std::unique_ptr<_keyboard> kb_;
  int oldEraser_ = -1;
};

std::vector<Entry> plain(int n) { return std::vector<Entry>(size_t(n)); }

TEST(BrushListRows, HeightFollowsTheModeAndRowsStepByATenthMore) {
  struct Case {
    int mode;
    float height;  // for a list 216 wide
  } cases[] = {{0, 216 / 6.0f}, {1, 216 / 5.4f}, {2, 216 / 5.4f}, {3, 216 / 4.8f}};
  for (const Case& c : cases) {
    BrushWorld world(plain(3));
    irf->brushRowMode = c.mode;
    _sheet& s = world.list(216);
    for (int b = 0; b < 3; b++) {
      EXPECT_NEAR(world.entry(b).h, c.height, 1e-4) << "mode " << c.mode;
      EXPECT_NEAR(world.entry(b).y, 1 + b * c.height * 1.1f, 1e-3) << "mode " << c.mode;
      EXPECT_FALSE(world.entry(b).gridCell);
    }
    EXPECT_NEAR(s.contentHeight, 3 * c.height * 1.1f + 2, 1e-3) << "mode " << c.mode;
  }
  BrushWorld world(plain(2));
  irf->brushRowMode = 0;
  world.list(216);
  // Mode 7 matches no case, so the height of 36 from mode 0 is expected to stay.
  irf->brushRowMode = 7;
  world.relayout();
  EXPECT_NEAR(world.entry(1).h, 36, 1e-4) << "an unknown mode keeps the height";
}

TEST(BrushListGrid, CellsFillRowsAndFoldersStartRowsOfTheirOwn) {
  // 0, 1 plain; 2 an open folder holding 3 and 4; 5 plain outside it.
  const std::vector<Entry> entries = {{}, {}, {FOLDER}, {PLAIN, 2}, {PLAIN, 2}, {}};
  struct Case {
    float width;
    float cell;
    float x[6], y[6];
    float content;
  } cases[] = {
      {100, 50, {0, 50, 0, 0, 50, 0}, {0, 0, 50, 100, 100, 150}, 200},
      // Narrower than one column: still one column, as wide as the list.
      {30, 30, {0, 0, 0, 0, 0, 0}, {0, 30, 60, 90, 120, 150}, 180},
      {130, 43, {0, 43, 0, 0, 43, 0}, {0, 0, 43, 86, 86, 129}, 172},
  };
  for (const Case& c : cases) {
    BrushWorld world(entries);
    _sheet& s = world.list(c.width);
    s.gridView = true;
    world.relayout();
    for (int b = 0; b < 6; b++) {
      EXPECT_FLOAT_EQ(world.entry(b).x, c.x[b]) << "width " << c.width << " entry " << b;
      EXPECT_FLOAT_EQ(world.entry(b).y, c.y[b]) << "width " << c.width << " entry " << b;
      EXPECT_TRUE(world.entry(b).gridCell);
    }
    EXPECT_FLOAT_EQ(world.entry(2).w, c.width) << "a folder takes the whole row";
    EXPECT_FLOAT_EQ(world.entry(0).w, c.cell);
    EXPECT_FLOAT_EQ(s.contentHeight, c.content) << "width " << c.width;
  }
}

TEST(BrushListFolders, AClosedFolderHidesItsBrushesAndCarriesTheCurrentCapsule) {
  // Brush 5 is in category 1, so it does not show beside the category 0 brushes.
  BrushWorld world({{}, {FOLDER}, {PLAIN, 1}, {PLAIN, 1}, {}, {PLAIN, 0, 1}});
  currentBrush = 3;
  world.list(200);
  EXPECT_TRUE(world.entry(3).shown());
  EXPECT_TRUE(world.entry(3).showsCurrentCapsule());
  EXPECT_FALSE(world.entry(1).showsCurrentCapsule()) << "an open folder leaves the capsule to its brush";
  EXPECT_FALSE(world.entry(5).shown()) << "another category's brush";

  brushf[1].folderOpen = false;
  world.relayout();
  EXPECT_FALSE(world.entry(2).shown());
  EXPECT_FALSE(world.entry(3).shown());
  EXPECT_TRUE(world.entry(1).showsCurrentCapsule());
  // Closing folder 1 hides brushes 2 and 3, moves the current capsule onto the folder, and puts
  // brush 4 one row pitch of 1.1 heights below the folder.
  EXPECT_FLOAT_EQ(world.entry(4).y, world.entry(1).y + world.entry(1).h * 1.1f) << "the next row closes up";
}

TEST(BrushListFolders, ClosingTheCurrentBrushsFolderRemembersItAndClearsTheSelection) {
  BrushWorld world({{}, {FOLDER}, {PLAIN, 1}, {PLAIN, 1}});
  currentBrush = 2;
  world.list(200);
  brtool.brbundle = {2, 3};
  world.click(1, 0.05f);  // the folder's left ninth
  EXPECT_FALSE(brushf[1].folderOpen);
  EXPECT_TRUE(brushf[1].changed);
  EXPECT_EQ(brtool.selFolder, 1);
  EXPECT_TRUE(brtool.brbundle.empty());
  // The current brush stays 2 even though its folder is now closed.
  EXPECT_EQ(currentBrush, 2);
  world.click(1, 0.05f);
  EXPECT_TRUE(brushf[1].folderOpen);
}

TEST(BrushListTexts, ShortcutsShowOnlyInRowsWiderThan130) {
  // A width of 131 shows the text and 130 does not. KEY_CMD is written as Ctrl and keys are joined
  // by +, while no keys or an unnamed key give an empty text.
  const int a = 40, b = 41, unnamed = 0;
  struct Case {
    int keys[4];
    float width;
    const wchar_t* text;
  } cases[] = {
      {{a, KEY_NONE, KEY_NONE, KEY_NONE}, 131, L" [a]"},
      {{KEY_CMD, a, b, KEY_NONE}, 200, L" [Ctrl+a+b]"},
      {{a, KEY_NONE, KEY_NONE, KEY_NONE}, 130, L""},
      {{KEY_NONE, KEY_NONE, KEY_NONE, KEY_NONE}, 300, L""},
      {{unnamed, KEY_NONE, KEY_NONE, KEY_NONE}, 300, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(brushShortcutText(c.keys, c.width), c.text) << c.width;
}

TEST(BrushListTexts, SeparatorsNamedBrushOrBlankAreAPlainLine) {
  // The match is exact and case-sensitive: Brush, one space and empty are a plain line, while
  // brush and two spaces are not.
  for (const wchar_t* name : {L"Brush", L" ", L""}) EXPECT_TRUE(separatorIsPlainLine(name)) << name;
  for (const wchar_t* name : {L"Inks", L"brush", L"  "}) EXPECT_FALSE(separatorIsPlainLine(name)) << name;
}

TEST(BrushListChoice, AClickChoosesBrushesAndRemembersFoldersAndSeparators) {
  BrushWorld world({{}, {}, {FOLDER}, {SEPARATOR}, {}});
  brushf[4].eraser = true;
  maintool = tool = TOOL_FILL;
  toolcursor = 9;
  world.list(200);

  // A plain brush becomes current and switches the tool from fill to brush, with tool cursor 3.
  world.click(1);
  EXPECT_EQ(currentBrush, 1);
  EXPECT_EQ(brush, &brushf[1]);
  EXPECT_EQ(maintool, TOOL_BRUSH);
  EXPECT_EQ(toolcursor, 3);

  // Clicking the middle of the folder, away from its left edge, selects the folder instead of
  // opening or closing it.
  world.click(2, 0.5f);
  EXPECT_EQ(brtool.selFolder, 2);
  EXPECT_EQ(currentBrush, 1) << "a folder does not become the brush";
  // Choosing a separator clears the folder choice.
  world.click(3);
  EXPECT_EQ(brtool.selSeparator, 3);
  EXPECT_EQ(brtool.selFolder, -1);
  EXPECT_EQ(currentBrush, 1);

  // An eraser brush becomes both the current brush and the eraser, and it clears the separator
  // choice.
  world.click(4);
  EXPECT_EQ(currentBrush, 4);
  EXPECT_EQ(cureraser, 4) << "an eraser brush also becomes the eraser";
  EXPECT_EQ(brtool.selSeparator, -1);
}

TEST(BrushListChoice, CtrlTogglesShiftExtendsAndTheRightTenthToggles) {
  BrushWorld world(plain(6));
  world.list(200);
  // With Ctrl held, the first pick also adds the current brush 0, and picking 2 again removes it.
  world.hold(KEY_CMD, true);
  world.click(2);
  EXPECT_EQ(brtool.brbundle, (std::vector<int32_t>{0, 2})) << "the first pick takes the current brush along";
  world.click(2);
  EXPECT_EQ(brtool.brbundle, (std::vector<int32_t>{0}));
  world.hold(KEY_CMD, false);
  EXPECT_EQ(currentBrush, 0) << "selecting does not choose";

  brtool.brbundle.clear();
  world.hold(KEY_SHIFT, true);
  // Shift with an empty selection extends from the current brush 0 through 3.
  world.click(3);
  EXPECT_EQ(brtool.brbundle, (std::vector<int32_t>{0, 1, 2, 3}));
  world.hold(KEY_SHIFT, false);

  // A click in the right tenth, at 0.95, adds brush 5 without choosing it.
  world.click(5, 0.95f);
  EXPECT_EQ(brtool.brbundle, (std::vector<int32_t>{0, 1, 2, 3, 5}));
  EXPECT_EQ(currentBrush, 0);
  world.click(4);
  EXPECT_EQ(currentBrush, 4);
  EXPECT_TRUE(brtool.brbundle.empty()) << "a choice clears the selection";
}

TEST(BrushChange, ClampsRemembersThePaintBrushAndSetsTheBrushTool) {
  BrushWorld world(plain(4));
  brushf[2].eraser = true;
  brushf[1].doubleBrushOn = true;
  brushf[1].partnerIndex = 40;
  irf->lastPaintBrush = -1;
  struct Case {
    int index, current, lastPaint;
  } cases[] = {
      {99, 3, 0},   // past the end: the last brush; brush 0 was a plain one
      {-5, 0, 3},
      {2, 2, 0},
      {1, 1, 0},    // the eraser that was current is not remembered
  };
  for (const Case& c : cases) {
    maintool = TOOL_FILL, toolcursor = 9;
    brtool.brbundle = {0, 1};
    // scaledFormSize is read before the change and must be exactly 0.0001 larger afterwards.
    const float cached = brushf[size_t(c.current)].scaledFormSize;
    irf->brushChange(c.index);
    EXPECT_EQ(currentBrush, c.current) << c.index;
    EXPECT_EQ(brush, &brushf[size_t(c.current)]) << c.index;
    EXPECT_EQ(irf->lastPaintBrush, c.lastPaint) << c.index;
    EXPECT_EQ(maintool, TOOL_BRUSH);
    EXPECT_EQ(toolcursor, 3);
    EXPECT_TRUE(brushf[size_t(c.current)].changed);
    EXPECT_NEAR(brushf[size_t(c.current)].scaledFormSize, cached + 0.0001f, 1e-6) << "the form cache is stale";
    EXPECT_TRUE(brtool.brbundle.empty());
  }
  // Brush 1's partner 40 lies past the last index and is expected to be clamped to 3.
  EXPECT_EQ(brushf[1].partnerIndex, 3) << "a stale partner link is clamped";
  EXPECT_TRUE(brushf[3].changed);
}

}  // namespace
