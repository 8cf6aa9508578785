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
#include "platform/_messages.h"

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
  EXPECT_EQ(getMenuWndWidth(31), 190) << "short captions";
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

TEST(Menus, EnableAndCheckRulesFollowTheDocumentAndInterfaceState) {
  struct Case {
    const char* what;
    int window, item;
    void (*set)(_menustate&);
    bool enabled;  // the item's own rule
  };
  auto none = [](_menustate&) {};
  const Case cases[] = {
      {"undo, fresh document", 29, EDIT_UNDO, [](_menustate& s) { s.document = true; }, false},
      {"undo after a stroke", 29, EDIT_UNDO, [](_menustate& s) { s.document = true, s.undoNum = 1, s.undoTop = 0; }, true},
      {"redo after a stroke", 29, EDIT_REDO, [](_menustate& s) { s.document = true, s.undoNum = 1, s.undoTop = 0; }, false},
      {"redo after undoing it", 29, EDIT_REDO, [](_menustate& s) { s.document = true, s.undoNum = 0, s.undoTop = 0; }, true},
      {"redo without a document", 29, EDIT_REDO, none, false},
      {"copy without a selection", 29, EDIT_COPY, [](_menustate& s) { s.document = true; }, false},
      {"cut with a selection", 29, EDIT_CUT, [](_menustate& s) { s.document = true, s.selection = true; }, true},
      {"paste from the clipboard", 29, EDIT_PASTE, [](_menustate& s) { s.clipboard = true; }, true},
      {"flip a layer", 29, EDIT_FLIP_H, [](_menustate& s) { s.document = true; }, true},
      {"free transform", 29, EDIT_TRANSFORM, [](_menustate& s) { s.document = true; }, true},
      {"free transform without a document", 29, EDIT_TRANSFORM, none, false},
      {"flip without a document", 29, EDIT_FLIP_V, none, false},
      {"deselect without a selection", 31, SELECT_DESELECT, [](_menustate& s) { s.document = true; }, false},
      {"refine with a selection", 31, SELECT_REFINE, [](_menustate& s) { s.selection = true; }, true},
      {"select all", 31, SELECT_ALL, [](_menustate& s) { s.document = true; }, true},
      {"select all without a document", 31, SELECT_ALL, none, false},
      {"colour correction in RGB", 55, FILTER_COLOR_CORRECTION, [](_menustate& s) { s.colorMode = 0; }, true},
      {"colour correction in Lab", 55, FILTER_COLOR_CORRECTION, [](_menustate& s) { s.colorMode = 1; }, false},
      {"help without an address", 33, OTHER_HELP, none, false},
      {"help with an address", 33, OTHER_HELP, [](_menustate& s) { s.helpAddress = true; }, true},
      {"update check without an address", 33, OTHER_UPDATE, none, false},
      {"update check with an address", 33, OTHER_UPDATE, [](_menustate& s) { s.updateAddress = true; }, true},
      {"guides without a document", 33, OTHER_GUIDES, none, false},
      {"snap to guides in a document", 33, OTHER_SNAP, [](_menustate& s) { s.document = true; }, true},
      {"flip view without a document", 32, VIEW_FLIP, none, false},
      {"place images into a document", 7, FILE_PLACE, [](_menustate& s) { s.document = true; }, true},
      {"place images without one", 7, FILE_PLACE, none, false},
  };
  for (const Case& c : cases) {
    _menustate s;
    c.set(s);
    EXPECT_EQ(menuItemRule(c.window, c.item, s), c.enabled) << c.what;
    if (!menuItemBuilt(c.window, c.item)) {
      EXPECT_FALSE(menuItemEnabled(c.window, c.item, s)) << c.what;
    }
  }
  UiWorld u;
  struct Check {
    int window, item;
    void (*set)(_menustate&);
  };
  const Check checks[] = {
      {29, EDIT_SEAMLESS, [](_menustate& s) { s.seamless = true; }},
      {29, EDIT_KALEIDOSCOPE, [](_menustate& s) { s.kaleidoscope = true; }},
      {25, IMAGE_GREYSCALE, [](_menustate& s) { s.greyscale = true; }},
      {32, VIEW_FLIP, [](_menustate& s) { s.mirrored = true; }},
      {32, VIEW_HIDE_PANELS, [](_menustate& s) { s.panelsHidden = true; }},
      {33, OTHER_GUIDES, [](_menustate& s) { s.guides = true; }},
  };
  for (const Check& c : checks) {
    _menustate s;
    EXPECT_FALSE(menuItemChecked(c.window, c.item, s)) << c.window << ":" << c.item;
    c.set(s);
    EXPECT_TRUE(menuItemChecked(c.window, c.item, s)) << c.window << ":" << c.item;
  }
  // A panel item is checked exactly while its panel shows.
  _menustate s;
  EXPECT_FALSE(menuItemChecked(32, VIEW_LAYERS, s));
  wnd[9].visible = 1;
  EXPECT_TRUE(menuItemChecked(32, VIEW_LAYERS, s));
  // Captions: the number of the current workspace and key preset, nothing for another value.
  EXPECT_EQ(keyPresetSuffix(2), L" 3");
  EXPECT_EQ(keyPresetSuffix(3), L"");
  EXPECT_EQ(workspaceSuffix(5), L" 6");
  EXPECT_EQ(workspaceSuffix(-1), L"");
}

// Every item of the eight menus: drawn black exactly when the handler takes it; a greyed item's
// click leaves the menu open and opens nothing.
TEST(Menus, EveryItemIsGreyedOrReachesItsCommand) {
  std::vector<std::string> asked;
  tstest::MessageLog answers(asked);
  for (int m : {7, 29, 25, 30, 31, 32, 33, 55}) {
    MenuWorld u(m);
    _wnd& w = wnd[m];
    const _menustate s = currentMenuState();
    int enabled = 0;
    for (int i = 0; i < menuItemCount(m); i++) {
      if (m == 7 && i == FILE_TABLET) continue;
      w.visible = 1;
      swapArrange(w.order);
      w.getWidthHeight_draw();
      const bool on = menuItemEnabled(m, i, s);
      const _cheack& c = w.cheacks[size_t(i)];
      EXPECT_EQ(c.textColor.r == themeColour(BLACK).r && c.textColor.g == themeColour(BLACK).g, on)
          << "menu " << m << " item " << i;
      float x, y;
      u.itemCentre(m, i, x, y);
      u.move(x, y);
      u.press(x, y);
      if (on) {
        // The handler takes the release; the command itself is checked by its own test.
        EXPECT_EQ(w.menuChoice(MSG_LBUTTON_UP), i) << "menu " << m << " item " << i;
        enabled++;
        u.release(1500, 900);
        continue;
      }
      std::vector<int> shown;
      for (int k = 0; k < 80; k++)
        if (wnd[k].visible) shown.push_back(k);
      u.release(x, y);
      std::vector<int> after;
      for (int k = 0; k < 80; k++)
        if (wnd[k].visible) after.push_back(k);
      EXPECT_EQ(after, shown) << "greyed menu " << m << " item " << i;
      EXPECT_TRUE(asked.empty()) << "menu " << m << " item " << i;
    }
    // Without a document: new, open, recent files, language and exit, the black-and-white
    // view, the selection outline's auto-hide, the tool box, the tool options bar, the colour
    // picker, layers, navigator, reference, brush library, swatches, colour library and mixing
    // palette panels, the three user panels, key presets, hidden panels, About and the resets.
    const int expected = m == 7 ? 5 : m == 25 ? 1 : m == 31 ? 1 : m == 32 ? 15 : m == 33 ? 2 : 0;
    EXPECT_EQ(enabled, expected) << "menu " << m;
  }
}

TEST(Menus, AnEnabledItemRunsOnTheReleaseAndAGreyedOneDoesNothing) {
  MenuWorld u(7);
  createWndObj(42);
  wnd[7].visible = 1;
  swapArrange(wnd[7].order);
  float x, y;
  // Without a document Place images is greyed: the click leaves the menu open.
  u.itemCentre(7, FILE_PLACE, x, y);
  u.move(x, y);
  EXPECT_EQ(irf->activeWnd, 7);
  u.click(x, y);
  EXPECT_TRUE(wnd[7].visible);
  // Language is always there: it runs and closes the menu, on the release only.
  u.itemCentre(7, FILE_LANGUAGE, x, y);
  u.move(x, y);
  u.press(x, y);
  EXPECT_TRUE(wnd[7].visible);
  u.release(x, y);
  EXPECT_FALSE(wnd[7].visible);
  EXPECT_TRUE(wnd[42].visible);
  EXPECT_TRUE(irf->modalFl);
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

TEST(Menus, ViewItemsSwitchThePanelsFlagAndOpenTheKeyPresetList) {
  MenuWorld u(32);
  createWndObj(44);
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
  choose(VIEW_HIDE_PANELS);
  EXPECT_FALSE(irf->panelsFl);
  EXPECT_FALSE(m.visible);
  m.getWidthHeight_draw();
  EXPECT_TRUE(m.cheacks[VIEW_HIDE_PANELS].pressed) << "checked while the panels are hidden";
  choose(VIEW_KEY_PRESETS);
  EXPECT_TRUE(m.visible) << "a sub-list item keeps the menu open";
  EXPECT_TRUE(wnd[44].visible);
  EXPECT_EQ(irf->combo.ownerWnd, 32);
  EXPECT_EQ(irf->combo.itemCount, 3);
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
