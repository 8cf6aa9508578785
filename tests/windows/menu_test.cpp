// The menu bar and the drop-down menus: tab widths and shortened names, the menu width rule and
// item layout, the enable and check rules, and items that run on the release of a click.
#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "render/_draw.h"
#include "ui/uiworld.h"
#include "files/_recentfilesN.h"
#include "support/testsupport.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"

using tstest::UiWorld;

namespace {
float tenPerChar(const std::wstring& s) { return 10.0f * float(s.size()); }

// The bar and one menu built and laid out without drawing anything.
struct MenuWorld : UiWorld {
  explicit MenuWorld(int menu) {
    createWndObj(6);
    createWndObj(menu);
    wnd[6].getWidthHeight_draw();
    wnd[menu].getWidthHeight_draw();
  }
  void click(float x, float y) {
    press(x, y);
    release(x, y);
  }
  // Screen centre of an item of menu m.
  void itemCentre(int m, int i, float& x, float& y) {
    const _cheack& c = wnd[m].cheacks[size_t(i)];
    x = wnd[m].x + c.x + 20;
    y = wnd[m].y + c.y + c.h / 2;
  }
};
}  // namespace

TEST(MenuBar, DocumentNamesAreShortenedToTheirTab) {
  struct Case {
    const wchar_t* name;
    float limit;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {L"Untitled", 142, L"Untitled"},
      {L"sketch.png", 142, L"sketch.png"},          // fits: extension and dot stay
      {L"averyveryverylongname.png", 142, L"averyveryv...png"},  // 122 - 25: ten characters
      {L"averyveryverylongnamewithout", 142, L"averyveryver..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shortenDocName(c.name, c.limit, &tenPerChar), c.shown) << std::string(c.name, c.name + wcslen(c.name));
}

TEST(MenuBar, TabPitchSharesTheBarAndNeverDividesByZero) {
  EXPECT_EQ(docTabPitch(1600, 500, 1), 160);
  EXPECT_EQ(docTabPitch(1600, 500, 9), 117);
  EXPECT_EQ(docTabPitch(1600, 500, 0), 160);
  EXPECT_EQ(docTabPitch(800, 500, 3), 85);
}

TEST(MenuBar, TitlesOpenTheirMenuOnTheReleaseWithoutMakingItModal) {
  MenuWorld u(29);
  _wnd& bar = wnd[6];
  EXPECT_FLOAT_EQ(bar.x, 0);
  EXPECT_FLOAT_EQ(bar.height, 20);
  const _button& edit = bar.buttons[4];
  const _button& file = bar.buttons[3];
  EXPECT_FLOAT_EQ(file.x, 10);
  EXPECT_FLOAT_EQ(edit.x, file.x + file.w + 2);
  const float ex = edit.x + edit.w / 2, ey = 10;
  u.move(ex, ey);
  EXPECT_EQ(irf->activeWnd, 6);
  u.press(ex, ey);
  EXPECT_FALSE(wnd[29].visible) << "nothing opens on the press";
  u.release(ex, ey);
  EXPECT_TRUE(wnd[29].visible);
  EXPECT_EQ(wnd[29].order, 79);
  EXPECT_EQ(wnd[29].animKind, 3);
  EXPECT_FALSE(irf->modalFl);
  EXPECT_EQ(irf->activeWnd, 6);
  // Pressing the title again closes the menu on the press and opens it on the release.
  u.press(ex, ey);
  EXPECT_FALSE(wnd[29].visible);
  u.release(ex, ey);
  EXPECT_TRUE(wnd[29].visible);
}

TEST(Menus, WidthRuleAndItemLayout) {
  MenuWorld u(29);
  _wnd& m = wnd[29];
  EXPECT_EQ(getMenuWndWidth(29), 190) << "short captions";
  EXPECT_FLOAT_EQ(m.width, 190);
  EXPECT_FLOAT_EQ(m.x, wnd[6].buttons[4].x);
  EXPECT_FLOAT_EQ(m.y, 22);
  EXPECT_FLOAT_EQ(m.height, float(irf->cornerSize / 4 + 270));
  // Items 16 high, 6 apart; a rule adds 7 (before copy, free transform, flips, seamless).
  const float ys[EDIT_COUNT] = {6, 28, 57, 79, 101, 123, 152, 181, 203, 232, 254};
  for (int i = 0; i < EDIT_COUNT; i++) {
    EXPECT_FLOAT_EQ(m.cheacks[size_t(i)].y, ys[i]) << i;
    EXPECT_FLOAT_EQ(m.cheacks[size_t(i)].w, 190);
    EXPECT_FLOAT_EQ(m.cheacks[size_t(i)].h, 16);
  }
  EXPECT_EQ(getMenuWndWidth(31), 190) << "no items";
  // The File menu lays out thirteen items; the tablet item stays off screen.
  createWndObj(7);
  wnd[7].getWidthHeight_draw();
  EXPECT_FLOAT_EQ(wnd[7].cheacks[FILE_EXIT].y, 305);
  EXPECT_LT(wnd[7].cheacks[FILE_TABLET].y, -1000);
}

TEST(Menus, WideCaptionsWidenTheMenu) {
  UiWorld u;
  FTFont* font = nullptr;
  const std::string file = findInterfaceFontFile();
  if (!file.empty()) font = createInterfaceFont(file);
  if (!font) GTEST_SKIP() << "no interface font installed";
  createWndObj(29);
  wnd[29].font = font;
  wnd[29].cheacks[0].caption = std::wstring(40, L'W');
  irf->currentWindow = 29;
  const float text = getTextLengthW(wnd[29].cheacks[0].caption);
  ASSERT_GT(text, 140);
  EXPECT_EQ(getMenuWndWidth(29), int(std::trunc(text) + 0 + 16 + 2 + 16) + 50);
  wnd[29].font = nullptr;
  delete font;
}

TEST(Menus, EditItemsAreGreyedAndCheckedByTheDocumentState) {
  struct Case {
    const char* what;
    _menustate s;
    bool undo, redo, copy, paste;
  };
  auto st = [](int num, int top, bool sel, bool clip) {
    _menustate s;
    s.undoNum = num, s.undoTop = top, s.selection = sel, s.clipboard = clip;
    return s;
  };
  const Case cases[] = {
      {"fresh document", st(0, -1, false, false), false, false, false, false},
      {"after one stroke", st(1, 0, false, false), true, false, false, false},
      {"stroke undone", st(0, 0, false, false), false, true, false, false},
      {"undone and redone", st(1, 0, false, false), true, false, false, false},
      {"two strokes, one undone", st(1, 1, true, false), true, true, true, false},
      {"clipboard only", st(0, -1, false, true), false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editItemEnabled(EDIT_UNDO, c.s), c.undo) << c.what;
    EXPECT_EQ(editItemEnabled(EDIT_REDO, c.s), c.redo) << c.what;
    EXPECT_EQ(editItemEnabled(EDIT_COPY, c.s), c.copy) << c.what;
    EXPECT_EQ(editItemEnabled(EDIT_COPY_MERGED, c.s), c.copy) << c.what;
    EXPECT_EQ(editItemEnabled(EDIT_CUT, c.s), c.copy) << c.what;
    EXPECT_EQ(editItemEnabled(EDIT_PASTE, c.s), c.paste) << c.what;
    for (int i : {EDIT_TRANSFORM, EDIT_FLIP_H, EDIT_FLIP_V, EDIT_SEAMLESS, EDIT_KALEIDOSCOPE})
      EXPECT_TRUE(editItemEnabled(i, c.s)) << c.what << " " << i;
  }
  _menustate s;
  s.seamless = true;
  EXPECT_TRUE(editItemChecked(EDIT_SEAMLESS, s));
  EXPECT_FALSE(editItemChecked(EDIT_KALEIDOSCOPE, s));
  s.kaleidoscope = true;
  EXPECT_TRUE(editItemChecked(EDIT_KALEIDOSCOPE, s));
  s.greyscale = true;
  EXPECT_TRUE(imageItemChecked(IMAGE_GREYSCALE, s));
  EXPECT_FALSE(imageItemChecked(IMAGE_HUE, s));
}

TEST(Menus, AnEnabledItemRunsOnTheReleaseAndAGreyedOneDoesNothing) {
  MenuWorld u(29);
  wnd[29].visible = 1;
  swapArrange(wnd[29].order);
  float x, y;
  // Without a document undo is greyed: the click leaves the menu open.
  u.itemCentre(29, EDIT_UNDO, x, y);
  u.move(x, y);
  EXPECT_EQ(irf->activeWnd, 29);
  u.click(x, y);
  EXPECT_TRUE(wnd[29].visible);
  // Flip horizontal is always enabled: it runs and closes the menu, on the release only.
  u.itemCentre(29, EDIT_FLIP_H, x, y);
  u.move(x, y);
  u.press(x, y);
  EXPECT_TRUE(wnd[29].visible);
  u.release(x, y);
  EXPECT_FALSE(wnd[29].visible);
}

TEST(Menus, APressOutsideClosesTheOpenMenus) {
  MenuWorld u(30);
  wnd[30].visible = 1;
  u.move(900, 600);
  u.click(900, 600);
  EXPECT_FALSE(wnd[30].visible);
}

TEST(RecentFiles, ListHeightPreviewBoxAndRemovingAnEntry) {
  tstest::TempProfile profile;
  UiWorld u;
  createWndObj(69);
  _wnd& w = wnd[69];
  const std::vector<_recfile> saved = recentN.files;
  recentN.files.clear();
  w.getWidthHeight();
  EXPECT_FLOAT_EQ(w.height, 100) << "only the clear button";
  EXPECT_FLOAT_EQ(w.width, 270);
  recentN.files.resize(10);
  w.getWidthHeight();
  EXPECT_FLOAT_EQ(w.height, 720);

  float x, y, bw, bh;
  recentIconBox(128, 64, x, y, bw, bh);  // wide: full width, centred vertically
  EXPECT_FLOAT_EQ(bw, 64);
  EXPECT_FLOAT_EQ(bh, 32);
  EXPECT_FLOAT_EQ(y, 16);
  recentIconBox(32, 64, x, y, bw, bh);  // tall: full height, centred horizontally
  EXPECT_FLOAT_EQ(bh, 64);
  EXPECT_FLOAT_EQ(bw, 32);
  EXPECT_FLOAT_EQ(x, 16);
  recentIconBox(0, 0, x, y, bw, bh);  // no preview size: square
  EXPECT_FLOAT_EQ(bw, 64);

  // Removing the hovered entry removes only it and keeps the list open.
  recentN.files.resize(3);
  recentN.files[0].path = L"/tmp/a.tsd", recentN.files[1].path = L"/tmp/b.tsd";
  recentN.files[2].path = L"/tmp/c.tsd";
  showMenuWnd(69, 100, 100);
  w.getWidthHeight_draw();
  const float ex = 100 + 212 + 10, ey = 100 + 43 + 67 + 22 + 10;  // remove button of entry 1
  u.move(ex, ey);
  w.getWidthHeight_draw();  // the hovered entry shows its buttons
  u.press(ex, ey);
  u.release(ex, ey);
  ASSERT_EQ(recentN.files.size(), 2u);
  EXPECT_EQ(recentN.files[0].path, L"/tmp/a.tsd");
  EXPECT_EQ(recentN.files[1].path, L"/tmp/c.tsd");
  EXPECT_TRUE(w.visible);
  // A press outside closes it and ends the modal state.
  u.press(1500, 900);
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(irf->modalFl);
  recentN.files = saved;
}

TEST(Menus, ViewItemsShowAndSwitchPanelsAndThePanelsFlag) {
  MenuWorld u(32);
  _wnd& m = wnd[32];
  EXPECT_EQ(viewItemWindow(VIEW_LAYERS), 9);
  EXPECT_EQ(viewItemWindow(VIEW_PANEL_3), 28);
  EXPECT_EQ(viewItemWindow(VIEW_HIDE_PANELS), -1);
  auto choose = [&](int item) {
    m.visible = 1;
    swapArrange(m.order);
    m.getWidthHeight_draw();
    float x, y;
    u.itemCentre(32, item, x, y);
    u.move(x, y);
    u.click(x, y);
  };
  choose(VIEW_LAYERS);
  EXPECT_TRUE(wnd[9].visible);
  EXPECT_FALSE(m.visible);
  m.getWidthHeight_draw();
  EXPECT_TRUE(m.cheacks[VIEW_LAYERS].pressed) << "checked while the panel shows";
  choose(VIEW_LAYERS);
  EXPECT_FALSE(wnd[9].visible);
  choose(VIEW_HIDE_PANELS);
  EXPECT_FALSE(irf->panelsFl);
  choose(VIEW_WORKSPACES);
  EXPECT_TRUE(m.visible) << "a sub-list item keeps the menu open";
}

TEST(Menus, ShortcutLabelsFollowTheTableAndWidenTheMenu) {
  UiWorld u;
  _keyboard keys;
  keys.init();
  _keyboard* old = keyb;
  keyb = &keys;
  const int e = 100;
  struct Case {
    uint8_t key[4];
    const wchar_t* label;
    int widened;  // 20 per key set, named or not
  };
  const Case cases[] = {
      {{KEY_CMD, 58, KEY_NONE, KEY_NONE}, L"Ctrl+s", 40},
      {{KEY_SHIFT, KEY_CMD, 48, KEY_NONE}, L"Shift+Ctrl+i", 60},
      {{26, 40, KEY_NONE, KEY_NONE}, L"a", 40},  // a key without a name is left out of the label
      {{KEY_NONE, KEY_NONE, KEY_NONE, KEY_NONE}, L"", 0},
  };
  createWndObj(29);
  // Tall enough that its need passes 140 with or without a font, so the rule adds to it.
  wnd[29].cheacks[0].x = 0, wnd[29].cheacks[0].h = 200;
  wnd[29].cheacks[0].shortcutKey = -1;
  const int plain = getMenuWndWidth(29);
  for (const Case& c : cases) {
    std::memcpy(keys.entries[e].keys.key, c.key, 4);
    EXPECT_EQ(shortcutLabel(e), c.label);
    wnd[29].cheacks[0].shortcutKey = e;
    EXPECT_EQ(getMenuWndWidth(29), plain + c.widened);
  }
  EXPECT_EQ(shortcutLabel(-1), L"");
  keyb = nullptr;
  EXPECT_EQ(shortcutLabel(e), L"");
  keyb = old;
}
