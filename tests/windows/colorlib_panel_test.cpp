// The colour library panel (window 62) and the swatches panel (window 36): where they open, the
// library's buttons (one operation per message), the shortcut button held back while the panel is
// the hold-key pop-up, the library menu's folder-only entry, the rename field over a row, and the
// content each drawing lays out.
#include <gtest/gtest.h>

#include "ui/_collibsheet.h"
#include "support/drawrecorder.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"
#include "windows/_fastpicker.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"
#include "windows/_wnd-colorlib.h"

namespace {

class Library : public ::testing::Test {
 protected:
  tstest::UiWorld u;
  _collib saved = collib;
  _keyboard keys;
  _keyboard* oldKeyb = keyb;

  void SetUp() override {
    keyb = &keys;
    keys.init();
    collib = _collib();  // Color 0 at the bottom .. Color 2 at the top
    collib.current = 1;
    createWndObj(44);
    createWndObj(WND_COLORLIB);
    wnd[WND_COLORLIB].visible = 1;
  }
  void TearDown() override {
    keyb = oldKeyb;
    collib = saved;
  }
  _wnd& W() { return wnd[WND_COLORLIB]; }
  // Lays the panel out as its drawing does.
  void layout() {
    notRealDrawFl = true;
    W().drawObjects();
    notRealDrawFl = false;
  }
  void clickAt(float x, float y) {
    u.move(x, y);
    u.press(x, y);
    u.release(x, y);
  }
  void clickButton(int i) {
    layout();
    const _button& b = W().buttons[size_t(i)];
    clickAt(W().x + b.x + b.w / 2, W().y + b.y + b.h / 2);
  }
  const _itemcollib& row(int entry) { return W().sheets[0].collibItems[size_t(entry)]; }
  void clickRow(int entry, float dx) {
    layout();
    const _sheet& s = W().sheets[0];
    clickAt(W().x + s.x + row(entry).x + dx, W().y + s.y + row(entry).y + row(entry).h / 2);
  }
};

}  // namespace

TEST(ColourPanels, OpenWhereTheyBelongWithTheirMinimumSizes) {
  tstest::UiWorld u;
  struct Case {
    int window;
    float x, y, w, h, minW, minH;
    bool visible;
  };
  const Case cases[] = {{WND_SWATCHES, 790, 350, 200, 300, 160, 180, false},
                        {WND_COLORLIB, 890, 550, 200, 300, 180, 200, false}};
  for (const Case& c : cases) {
    createWndObj(c.window);
    const _wnd& w = wnd[c.window];
    EXPECT_EQ(w.x, c.x) << c.window;
    EXPECT_EQ(w.y, c.y) << c.window;
    EXPECT_EQ(w.width, c.w) << c.window;
    EXPECT_EQ(w.height, c.h) << c.window;
    EXPECT_EQ(w.minWidth, c.minW) << c.window;
    EXPECT_EQ(w.minHeight, c.minH) << c.window;
    EXPECT_EQ(bool(w.visible), c.visible) << c.window;
    ASSERT_EQ(w.sheets.size(), 1u) << c.window;
  }
  EXPECT_EQ(wnd[WND_COLORLIB].sheets[0].collibItems.size(), size_t(collib.getSize()));
  EXPECT_EQ(wnd[WND_COLORLIB].edits.at(0).text, L"Untitled");
  EXPECT_EQ(wnd[WND_COLORLIB].edits[0].x, -2000) << "the rename field starts hidden";
}

TEST_F(Library, EachButtonRunsItsOperationOnce) {
  // Entry 1 is current, in the middle of three.
  struct Case {
    int button;
    int size;       // entries afterwards
    bool folder;    // the current entry afterwards is a folder
    int arrange;    // the current entry's place afterwards, -1 not checked
  };
  const Case cases[] = {{COLLIB_BTN_NEW_COLOR, 4, false, 2}, {COLLIB_BTN_NEW_FOLDER, 4, true, 2},
                        {COLLIB_BTN_DELETE, 2, false, -1},   {COLLIB_BTN_UP, 3, false, 2},
                        {COLLIB_BTN_DOWN, 3, false, 0}};
  for (const Case& c : cases) {
    collib = _collib();
    collib.current = 1;
    collib.reinitSheet();
    clickButton(c.button);
    EXPECT_EQ(collib.getSize(), c.size) << c.button;
    EXPECT_EQ(bool(collib.colors[size_t(collib.current)].folder), c.folder) << c.button;
    if (c.arrange >= 0) EXPECT_EQ(collib.colors[size_t(collib.current)].arrange, c.arrange) << c.button;
    EXPECT_EQ(W().sheets[0].collibItems.size(), size_t(collib.getSize())) << c.button;
  }
}

TEST_F(Library, TheQuickPickersAnswerColoursItsEntryAsTheMainColourIs) {
  // The entry takes the main colour / 255 and notes the document's mode; a folder takes nothing.
  collib.newColor(1);
  const int folder = collib.current;
  const _rgbaf folderColour = collib.colors[size_t(folder)].color;
  maincolor = _rgbaf{51, 102, 204, 255};
  for (const int entry : {0, folder}) {
    fastColorEntry = entry;
    collib.takePickedColor();
  }
  EXPECT_FLOAT_EQ(collib.colors[0].color.r, 0.2f);
  EXPECT_FLOAT_EQ(collib.colors[0].color.b, 0.8f);
  EXPECT_EQ(collib.colors[0].colorMode, 0);
  EXPECT_FLOAT_EQ(collib.colors[size_t(folder)].color.r, folderColour.r);
  EXPECT_EQ(irf->activeWnd, WND_COLORLIB);
}

TEST_F(Library, OverlappingButtonsStillActOnceForOneClick) {
  // New colour and delete under the same pointer: the first in order acts, the other does not.
  layout();
  W().buttons[COLLIB_BTN_DELETE].x = W().buttons[COLLIB_BTN_NEW_COLOR].x;
  const _button& b = W().buttons[COLLIB_BTN_NEW_COLOR];
  const float x = W().x + b.x + 8, y = W().y + b.y + 8;
  // The click without laying out again, so the overlap stays.
  u.move(x, y);
  u.press(x, y);
  u.release(x, y);
  EXPECT_EQ(collib.getSize(), 4) << "a new colour, and no delete of it";
}

TEST_F(Library, TheShortcutButtonWaitsForKeysUnlessThePanelIsTheHoldKeyPopup) {
  W().buttons[COLLIB_BTN_SHORTCUT].enabled = true;  // as it is once the key definition exists
  for (const bool popped : {true, false}) {
    fastwnd.idw = popped ? WND_COLORLIB : -1;
    tool = 1;
    collib.keyEntry = -1;
    irf->pressedFl = false;
    clickButton(COLLIB_BTN_SHORTCUT);
    EXPECT_EQ(tool == TOOL_DEFINE_COLOR_KEY, !popped) << popped;
    EXPECT_EQ(collib.keyEntry, popped ? -1 : 1) << popped;
  }
  fastwnd.idw = -1;
  tool = 1;
  irf->pressedFl = false;
}

TEST_F(Library, TheMenuOffersUngroupOnlyForAFolder) {
  collib.newColor(1);  // a folder, current
  const int folder = collib.current;
  for (const bool onFolder : {false, true}) {
    collib.current = onFolder ? folder : 0;
    clickButton(COLLIB_BTN_MENU);
    EXPECT_EQ(irf->combo.ownerWnd, WND_COLORLIB);
    EXPECT_EQ(irf->combo.comboId, COLLIB_MENU_MAIN);
    EXPECT_EQ(irf->combo.itemCount, onFolder ? 6 : 5) << onFolder;
    wnd[44].visible = 0;  // closed unanswered before the next round
    irf->modalFl = false;
  }
  // Choosing it turns the folder's contents loose and drops the folder.
  collib.current = folder;
  collib.newColor(0);  // inside the open folder
  collib.current = folder;
  irf->combo.comboId = COLLIB_MENU_MAIN, irf->combo.chosenIndex = COLLIB_MENU_UNGROUP;
  W().getMessage(MSG_COMBO_CHOSEN);
  EXPECT_EQ(collib.getSize(), 4);
  for (const _colorlib_color& e : collib.colors) EXPECT_FALSE(e.folder);
  // A list closed without a choice changes nothing.
  irf->combo.chosenIndex = -1;
  W().getMessage(MSG_COMBO_CHOSEN);
  EXPECT_EQ(collib.getSize(), 4);
}

TEST_F(Library, RenameFieldLiesOverTheRowsNameAndTheConfirmedTextNamesTheEntry) {
  // The formula alone, on a row inside a folder.
  const _resrect f = collibRenameField(_resrect{10, 31, 181, 229}, _resrect{0, 26, 180, 25}, 8, 12);
  EXPECT_FLOAT_EQ(f.x, 10 + 0 + 8 + 25 + 5);
  EXPECT_FLOAT_EQ(f.y, 31 + 26 + 12.5f - 10);
  EXPECT_FLOAT_EQ(f.w, 180 - 50 - 5);
  EXPECT_FLOAT_EQ(f.h, 1.6f * 12);
  // Through the menu, on the middle row.
  layout();
  irf->combo.comboId = COLLIB_MENU_MAIN, irf->combo.chosenIndex = COLLIB_MENU_RENAME;
  W().getMessage(MSG_COMBO_CHOSEN);
  const _sheet& s = W().sheets[0];
  const _itemcollib& r = row(1);
  _edit& field = W().edits[0];
  EXPECT_FLOAT_EQ(field.x, s.x + r.x + float(r.indent) + r.h + 5);
  EXPECT_FLOAT_EQ(field.y, s.y + r.y + r.h / 2 - 10);
  EXPECT_FLOAT_EQ(field.w, r.w - 2 * r.h - 5);
  EXPECT_EQ(tool, TOOL_TEXT_INPUT);
  EXPECT_EQ(field.text, L"Color 1");
  field.text = L"Sky";
  field.confirm(false);
  EXPECT_EQ(collib.colors[1].name, L"Sky");
  EXPECT_EQ(field.x, -2000) << "hidden again";
}

TEST_F(Library, AClickPicksAnEntryAndAModifiedClickStoresTheMainColour) {
  collib.colors[2].color = _rgbaf{1, 0, 0, 1};
  maincolor = _rgbaf{0, 0, 255, 255};
  clickRow(2, 40);  // on the name
  EXPECT_EQ(collib.current, 2);
  EXPECT_FLOAT_EQ(maincolor.r, 255);
  EXPECT_FLOAT_EQ(maincolor.b, 0);
  // Shift-click on another row writes the main colour into it and leaves the choice alone.
  maincolor = _rgbaf{0, 255, 0, 255};
  keys.onKeyDown(56);  // Shift
  clickRow(0, 40);
  keys.onKeyUp(56);
  EXPECT_EQ(collib.current, 2);
  EXPECT_FLOAT_EQ(collib.colors[0].color.g, 1);
  EXPECT_FLOAT_EQ(collib.colors[0].color.r, 0);
  // A plain click on a row's right strip writes too.
  maincolor = _rgbaf{0, 0, 255, 255};
  clickRow(1, row(1).w - 10);
  EXPECT_EQ(collib.current, 2);
  EXPECT_FLOAT_EQ(collib.colors[1].color.b, 1);
}

TEST_F(Library, RecentColoursPushTheList20DownAnd20Shorter) {
  const bool was = reccol.shownInLibrary;
  float y[2], h[2];
  for (int on = 0; on < 2; on++) {
    reccol.shownInLibrary = on == 1;
    layout();
    y[on] = W().sheets[0].y, h[on] = W().sheets[0].h;
  }
  reccol.shownInLibrary = was;
  EXPECT_FLOAT_EQ(y[0], W().captionHeight + 8);
  EXPECT_FLOAT_EQ(h[0], 300 - y[0] - 32 - 8);
  EXPECT_FLOAT_EQ(y[1] - y[0], 20);
  EXPECT_FLOAT_EQ(h[0] - h[1], 20);
  // The bottom row: five operations 20 apart, then the shortcut; grid and menu at the right.
  const float rowY = 300 - 24 - 8;
  const float xs[] = {0, 0, 0, 10, 30, 50, 70, 90, 200 - 10 - 36, 200 - 10 - 16, 110};
  for (int i = COLLIB_BTN_NEW_COLOR; i < COLLIB_BTN_COUNT; i++) {
    EXPECT_FLOAT_EQ(W().buttons[size_t(i)].x, xs[i]) << i;
    EXPECT_FLOAT_EQ(W().buttons[size_t(i)].y, rowY) << i;
  }
  EXPECT_TRUE(W().buttons[COLLIB_BTN_GRID].pressed) << "shown pressed while the list is in rows";
}

TEST(SwatchesPanel, TheListFillsTheContentAreaAndDraws100Swatches) {
  tstest::UiWorld u;
  createWndObj(WND_SWATCHES);
  _wnd& w = wnd[WND_SWATCHES];
  w.visible = 1;
  notRealDrawFl = true;
  w.drawObjects();
  notRealDrawFl = false;
  const _sheet& s = w.sheets[0];
  EXPECT_FLOAT_EQ(s.x, 10);
  EXPECT_FLOAT_EQ(s.y, w.captionHeight + 10);
  EXPECT_FLOAT_EQ(s.w, 200 - 20 + 1);
  EXPECT_FLOAT_EQ(s.h, 300 - 10 - (w.captionHeight + 10) - 8);
  int placed = 0;
  for (int i = 0; i < 100; i++) placed += s.items[size_t(i)].y > -10000 ? 1 : 0;
  EXPECT_EQ(placed, 100) << "every stored swatch has its cell";
}

TEST_F(Library, TheViewMenuOpensAndClosesThePanel) {
  W().visible = 0;
  createWndObj(32);
  ASSERT_TRUE(menuItemEnabled(32, VIEW_COLOR_LIBRARY, currentMenuState()));
  for (const bool shown : {true, false}) {
    wnd[32].visible = 1;
    wnd[32].getWidthHeight_draw();
    const _cheack& c = wnd[32].cheacks[VIEW_COLOR_LIBRARY];
    clickAt(wnd[32].x + c.x + 20, wnd[32].y + c.y + c.h / 2);
    EXPECT_EQ(bool(W().visible), shown);
  }
  EXPECT_EQ(W().caption, viewMenuName(WND_COLORLIB));
}

// Dragging the top row (Color 2, current) two rows down puts it at the bottom, in every way the
// list-scrolling option lets a drag start; the grid has no drag.
TEST_F(Library, DraggingARowMovesTheEntryWhereTheDropLineShows) {
  struct Case {
    int option;
    bool grid;
    bool moves;
    const char* why;
  };
  const Case cases[] = {
      {LIST_SCROLL_DRAG, false, true, "a long press on the current row grabs it"},
      {LIST_SCROLL_DRAG_AND_BARS, false, true, "the hand on the current row, then a move"},
      {LIST_SCROLL_BARS, false, true, "a move from any row's middle"},
      {LIST_SCROLL_BARS, true, false, "the grid has no drag"},
  };
  for (const Case& c : cases) {
    collib = _collib();
    collib.current = 2;
    collib.reinitSheet();
    irf->listScrolling = c.option;
    W().sheets[0].gridView = c.grid;
    layout();
    const _sheet& s = W().sheets[0];
    const float x = W().x + s.x + 60, y = W().y + s.y + row(2).y + row(2).h / 2;
    u.move(x, y);
    u.press(x, y);
    if (c.option == LIST_SCROLL_DRAG) irf->sendMessage(MSG_LONG_PRESS);
    for (float dy = 4; dy <= 50; dy += 4) {
      u.drag(x, y + dy);
      layout();  // each frame's drawing finds the drop place
    }
    if (!c.grid) EXPECT_EQ(W().sheets[0].dropTarget, 0) << c.why;
    u.release(x, y + 50);
    EXPECT_EQ(collib.colors[2].arrange, c.moves ? 0 : 2) << c.why;
    EXPECT_EQ(collib.colors[0].arrange, c.moves ? 1 : 0) << c.why;
    EXPECT_NE(tool, TOOL_COLOR_LIBRARY_DRAG) << c.why;
    EXPECT_FALSE(irf->pressedFl) << c.why;
  }
}

// A colour dropped between a folder's members is filed in that folder.
TEST_F(Library, ADropInsideAnOpenFolderFilesTheColourThere) {
  // Top down: Folder (3) holding Color 4, then Color 2, Color 1, Color 0; Color 0 is dragged up.
  collib.current = 2;
  collib.newColor(1);
  const int folder = collib.current;
  collib.newColor(0);
  ASSERT_EQ(collib.colors[4].parent, folder);
  collib.current = 0;
  collib.reinitSheet();
  irf->listScrolling = LIST_SCROLL_BARS;
  layout();
  const _sheet& s = W().sheets[0];
  const float x = W().x + s.x + 60, y = W().y + s.y + row(0).y + row(0).h / 2;
  const float to = W().y + s.y + row(4).y + row(4).h / 2;
  u.move(x, y);
  u.press(x, y);
  for (float yy = y - 4; yy >= to; yy -= 4) {
    u.drag(x, yy);
    layout();
  }
  u.drag(x, to);
  layout();
  u.release(x, to);
  EXPECT_EQ(collib.colors[0].parent, folder);
  EXPECT_EQ(collib.colors[0].arrange, collib.colors[4].arrange + 1) << "just above the member it was dropped on";
}

// ---- Drawn, as recorded headless (list contents in list units) ----

TEST(SwatchesPanel, ATallPanelDrawsEveryStoredSwatchInItsColourAndFramesTheCorners) {
  tstest::UiWorld u;
  createWndObj(WND_SWATCHES);
  _wnd& w = wnd[WND_SWATCHES];
  w.visible = 1, w.height = 1600;
  tstest::DrawRecorder rec;
  w.drawObjects();
  const _sheet& s = w.sheets[0];
  const std::vector<_drawcall> rects = rec.of("rect"), frames = rec.of("frame");
  const auto at = [](const std::vector<_drawcall>& calls, const _item& it) {
    for (const _drawcall& c : calls)
      if (c.x == it.x && c.y == it.y && c.w == it.w && c.h == it.h) return &c;
    return static_cast<const _drawcall*>(nullptr);
  };
  for (int k = 0; k < 100; k++) {
    const _drawcall* c = at(rects, s.items[size_t(k)]);
    ASSERT_NE(c, nullptr) << "swatch " << k;
    EXPECT_FLOAT_EQ(c->colour.r, swat.rgb[k][0] / 255.0f) << k;
    EXPECT_FLOAT_EQ(c->colour.b, swat.rgb[k][2] / 255.0f) << k;
    EXPECT_EQ(at(frames, s.items[size_t(k)]) != nullptr, k >= 90) << "only the editable corners are framed: " << k;
  }
}

TEST_F(Library, RowsShowTheirNamesWithTheCurrentOneHighlightedAndTheButtonRowBelow) {
  tstest::DrawRecorder rec;
  W().drawObjects();
  for (int i = 0; i < 3; i++) {
    const _drawcall* t = rec.text(L"Color " + std::to_wstring(i));
    ASSERT_NE(t, nullptr) << i;
    EXPECT_GT(t->y, row(i).y) << i;
    EXPECT_LT(t->y, row(i).y + row(i).h) << i;
  }
  bool highlighted = false;
  for (const _drawcall& c : rec.of("rect"))
    if (c.y == row(1).y && c.h == row(1).h && c.colour.r == themeColour(LIGHTBLACK).r) highlighted = true;
  EXPECT_TRUE(highlighted) << "the current row is filled in the darker colour";
  for (int i = COLLIB_BTN_NEW_COLOR; i < COLLIB_BTN_COUNT; i++) {
    if (i == COLLIB_BTN_SHORTCUT) continue;  // greyed until the key definition exists
    const _drawcall* b = rec.control(&W().buttons[size_t(i)]);
    ASSERT_NE(b, nullptr) << i;
    EXPECT_FLOAT_EQ(b->y, 300 - 24 - 8) << i;
  }
}
