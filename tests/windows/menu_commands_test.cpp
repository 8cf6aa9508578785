// What the menu items run: flips with their undo, placing images, key presets, the resets, the
// About box, the new-version notice, the language chooser and the interface face per language.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/stackfixture.h"
#include "files/_language.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_update.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"

namespace fs = std::filesystem;
using tstest::UiWorld;

namespace {

// Test fixture on UiWorld that creates and lays out window 6 before the windows a test lists;
// choose and answerList then drive those windows through the same pointer moves and messages a
// user's clicks produce.
struct Menus : UiWorld {
  explicit Menus(std::initializer_list<int> windows) {
    createWndObj(6);
    wnd[6].getWidthHeight_draw();
    for (int w : windows) createWndObj(w);
  }
  // Opens menu m and clicks its item i.
  void choose(int m, int i) {
    // The menu is forced visible and raised with swapArrange before layout, so the click lands on
    // it and not on a window above it; the item's position is read only after getWidthHeight_draw
    // has laid it out.
    wnd[m].visible = 1;
    swapArrange(wnd[m].order);
    wnd[m].getWidthHeight_draw();
    const _cheack& c = wnd[m].cheacks[size_t(i)];
    // The target is 20 right of the item's left edge and at its vertical middle, offset by the
    // window's position; a window at (10, 22) with an item at (0, 6) and height 16 gives (30, 36).
    const float x = wnd[m].x + c.x + 20, y = wnd[m].y + c.y + c.h / 2;
    // The pointer is moved there before the press so hover is set first; the item itself runs on
    // the release.
    move(x, y);
    press(x, y);
    release(x, y);
  }
  // The drop-down list answers its owner with entry `index`.
  void answerList(int owner, int index) {
    // Writes the index into the combo state and then sends MSG_COMBO_CHOSEN to the owner, which
    // reads it back; an index of -1 is how these tests model the list closed without a choice.
    irf->combo.chosenIndex = index;
    wnd[owner].getMessage(MSG_COMBO_CHOSEN);
  }
};

// Reads the whole file in binary mode so line endings are compared exactly; a file that cannot be
// opened gives an empty string.
std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture for commands that need a document, which build creates before each menu is opened.
class MenuDoc : public StackTest {};

}  // namespace

TEST_F(MenuDoc, FlipHorizontalMirrorsTheLayerAndOneUndoRestoresIt) {
  // One layer, A; the loop below draws a ten-pixel row at y 30 with red 255 at x 10 and red 1
  // elsewhere, so a mirror within x 10 to 19 moves the 255 to x 19.
  build("*A");
  _layer& a = L(slotOf("A"));
  // The tiles are freed and the bounds recomputed first, so the row drawn next is the layer's only
  // content.
  a.freeAllTiles(), a.calculateMinmaxtileAll();
  for (int x = 10; x < 20; x++) put(a, x, 30, uint8_t(x == 10 ? 255 : 1), 0, 0, 255);
  // Gives the red channel at (x, 30), or -1 where no pixel exists or alpha is zero, so -1 at x 9
  // shows nothing landed outside the row.
  auto red = [&](int x) {
    const uint8_t* p = a.pixelAt(x, 30);
    return p && p[3] ? int(p[0]) : -1;
  };
  Menus u({29});
  u.choose(29, EDIT_FLIP_H);
  settle();
  D().needRedraw.store(0);  // the frame that shows the flip
  EXPECT_FALSE(wnd[29].visible);
  EXPECT_EQ(red(19), 255) << "mirrored within the layer's own box";
  EXPECT_EQ(red(10), 1);
  // Undo goes through the same menu; afterwards x 10 holds 255 again, x 19 holds 1 and x 9 stays
  // empty, so one step restores the row exactly.
  u.choose(29, EDIT_UNDO);
  settle();
  EXPECT_EQ(red(10), 255);
  EXPECT_EQ(red(19), 1);
  EXPECT_EQ(red(9), -1);
}

TEST_F(MenuDoc, FlipViewAndTheBlackAndWhiteView) {
  build("*A");
  Menus u({32, 25});
  // Each choice toggles viewMirrored, so two choices return it to 0; the greyscale item toggles
  // greyscaleView the same way.
  u.choose(32, VIEW_FLIP);
  EXPECT_EQ(D().viewMirrored, 1);
  u.choose(32, VIEW_FLIP);
  EXPECT_EQ(D().viewMirrored, 0);
  u.choose(25, IMAGE_GREYSCALE);
  EXPECT_TRUE(wnd[25].visible) << "the Image menu stays open";
  EXPECT_EQ(irf->greyscaleView, 1);
  // The menu is laid out again so the item's pressed state, its check mark, reflects the new
  // greyscaleView.
  wnd[25].getWidthHeight_draw();
  EXPECT_TRUE(wnd[25].cheacks[IMAGE_GREYSCALE].pressed);
  u.choose(25, IMAGE_GREYSCALE);
  EXPECT_EQ(irf->greyscaleView, 0);
}

TEST_F(MenuDoc, TheSwatchesPanelOpensAndClosesFromTheViewMenu) {
  build("*A");
  Menus u({32, 36});
  // A second choice of the same item hides the panel again, so the item toggles visibility.
  u.choose(32, VIEW_SWATCHES);
  EXPECT_TRUE(wnd[36].visible);
  EXPECT_EQ(wnd[36].sheets.size(), 1u) << "the panel holds the swatches list";
  u.choose(32, VIEW_SWATCHES);
  EXPECT_FALSE(wnd[36].visible);
}

// A panel's shortcut entry does what its View menu item does: a press shows or hides the panel,
// the release changes nothing, and the key of a greyed item does nothing.
TEST_F(MenuDoc, PanelKeysFollowTheirViewMenuItems) {
  build("*A");
  // Each case names a shortcut entry and the window it toggles; enabled false marks an entry whose
  // View item is greyed, so all three key events must leave its window as it was.
  const struct {
    int entry, window;
    bool enabled;
    const char* why;
  } cases[] = {
      {98, 4, true, "colour picker"},   {102, 11, true, "brush library"}, {103, 36, true, "swatches"},
      {107, 23, true, "custom panel 1"}, {109, 28, true, "custom panel 3"}, {96, 0, false, "brush settings: greyed"},
      {97, 9, true, "layers"},          {99, 8, true, "navigator"},      {105, 37, true, "reference"},
  };
  // Each case builds its own windows and records the starting visibility, so the expectations hold
  // whether the panel starts shown or hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Menus u({32, c.window});
    _keyboard keys;
    const bool was = wnd[c.window].visible;
    // The second argument is true for the press and false for the release; press, release, press
    // must toggle twice and end at the start.
    keys.runCommand(c.entry, true);
    EXPECT_EQ(bool(wnd[c.window].visible), c.enabled ? !was : was);
    keys.runCommand(c.entry, false);
    EXPECT_EQ(bool(wnd[c.window].visible), c.enabled ? !was : was) << "the release does not switch it back";
    keys.runCommand(c.entry, true);
    EXPECT_EQ(bool(wnd[c.window].visible), was);
  }
}

TEST_F(MenuDoc, PlaceImagesAddsALayerPerFileAndNamesTheOneThatFailed) {
  build("*A");
  tstest::TempDir dir;
  const std::string a = (dir.path() / "Sky.png").string(), b = (dir.path() / "Sea.png").string(),
                    c = (dir.path() / "Torn.png").string();
  // Two readable images are made with ImageMagick's convert, so the test needs it installed; the
  // third file is only six bytes, too short to decode.
  ASSERT_EQ(std::system(("convert -size 4x3 xc:red '" + a + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 2x2 xc:blue '" + b + "'").c_str()), 0);
  tstest::writeFileBytes(c, {0x89, 'P', 'N', 'G', 0, 0});
  std::vector<std::string> messages;
  // The provider answers the multi-file open dialog with the three paths, the broken one in the
  // middle, and records each message box text; it is restored right after the choice.
  DialogProvider old = setDialogProvider([&](const DialogRequest& r) {
    if (r.kind == DialogKind::MessageBox) {
      messages.push_back(r.text);
      return DialogAnswer{1, {}};
    }
    EXPECT_EQ(r.kind, DialogKind::OpenMulti);
    return DialogAnswer{1, {fs::path(a).wstring(), fs::path(c).wstring(), fs::path(b).wstring()}};
  });
  Menus u({7});
  u.choose(7, FILE_PLACE);
  setDialogProvider(old);
  EXPECT_FALSE(wnd[7].visible);
  // Three layers are A plus one per readable file; Sky and Sea get ids 1 and 2 in the order
  // chosen, the failed file takes none, and exactly one message names it.
  EXPECT_EQ(D().numOflayers, 3);
  EXPECT_EQ(L(D().findId(1)).name, L"Sky");
  EXPECT_EQ(L(D().findId(2)).name, L"Sea");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error opening file\nTorn.png");
}

TEST(MenuCommands, KeyPresetsSaveTheCurrentTableAndLoadTheChosenOne) {
  tstest::TempProfile profile;
  fs::create_directories(profile.profile() / "Data");
  Menus u({32, 44});
  _keyboard keys;
  keys.init();
  _keyboard* oldKeyb = keyb;
  keyb = &keys;
  const int e = 100;
  // Preset 2 binds entry 100 to "a" alone.
  irf->keybPreset = 1;
  keys.entries[e].keys = _definekeybase{{26, KEY_NONE, KEY_NONE, KEY_NONE}};
  ASSERT_TRUE(keys.saveKeybPreset());
  keys.init();
  irf->keybPreset = 0;
  // Kept to show later that choosing the current preset loads nothing.
  const _definekeybase defaults = keys.entries[e].keys;

  u.choose(32, VIEW_KEY_PRESETS);
  ASSERT_TRUE(wnd[44].visible);
  EXPECT_EQ(wnd[44].cheacks[1].caption, locText(189) + std::wstring(L" 2"));
  // Answering index 1 moves from index 0 to 1: the current table is written to prs1.kbd before
  // prs2.kbd is read, which is why entry 100 then holds key 26.
  u.answerList(32, 1);
  EXPECT_TRUE(fs::exists(profile.profile() / "Data/prs1.kbd")) << "the table left is saved first";
  EXPECT_EQ(irf->keybPreset, 1);
  EXPECT_EQ(keys.entries[e].keys.key[0], 26) << "then the chosen preset is loaded";
  EXPECT_FALSE(irf->modalFl);
  // The View menu is laid out again so its key presets caption picks up the new number.
  wnd[32].visible = 1;
  wnd[32].getWidthHeight_draw();
  const std::wstring caption = wnd[32].cheacks[VIEW_KEY_PRESETS].caption;
  EXPECT_EQ(caption.substr(caption.size() - 2), L" 2");

  // Choosing the current preset only closes the list: nothing is written or read.
  fs::remove(profile.profile() / "Data/prs2.kbd");
  // With prs2.kbd removed and entry 100 at its default, any save would recreate the file and any
  // load would change the key.
  keys.entries[e].keys = defaults;
  u.answerList(32, 1);
  EXPECT_FALSE(fs::exists(profile.profile() / "Data/prs2.kbd"));
  EXPECT_EQ(keys.entries[e].keys.key[0], defaults.key[0]);
  // keyb is a global, so the test points it at its own table and puts the old pointer back at the
  // end.
  keyb = oldKeyb;
}

// F3 takes the second preset as the list does, and the View menu's caption follows at the next
// drawing. Key commands act on a document, as the running application always has one.
TEST_F(MenuDoc, TheKeyOfTheSecondPresetRenumbersTheViewMenu) {
  build("*A");
  tstest::TempProfile profile;
  fs::create_directories(profile.profile() / "Data");
  Menus u({32});
  _keyboard keys;
  keys.init();
  _keyboard* oldKeyb = keyb;
  keyb = &keys;
  irf->keybPreset = 0;
  constexpr int kF3 = 99;  // virtual key code
  // Each key event is followed by sendCommand with the matching press flag, so the table sees one
  // press and one release; from index 0 this moves to index 1.
  keys.onKeyDown(kF3);
  keys.sendCommand(true);
  keys.onKeyUp(kF3);
  keys.sendCommand(false);
  EXPECT_EQ(irf->keybPreset, 1);
  EXPECT_TRUE(fs::exists(profile.profile() / "Data/prs1.kbd")) << "the table left is saved first";
  wnd[32].visible = 1;
  wnd[32].getWidthHeight_draw();
  EXPECT_EQ(wnd[32].cheacks[VIEW_KEY_PRESETS].caption, locText(189) + std::wstring(L" 2"));
  keyb = oldKeyb;
}

TEST(MenuCommands, ResetOptionsAndShortcuts) {
  tstest::TempProfile profile;
  fs::create_directories(profile.profile() / "Data");
  const fs::path options = profile.profile() / "Data/opt.dat";
  // opt.dat gets three arbitrary bytes only so its removal by the options reset can be seen.
  tstest::writeFileBytes(options.string(), {1, 2, 3});
  std::vector<std::string> asked;
  tstest::MessageLog answers(asked);
  Menus u({33, 44});
  _keyboard keys;
  keys.init();
  _keyboard* oldKeyb = keyb;
  keyb = &keys;

  // The reset item opens a two-entry list: index 0 resets the options and asks for a restart,
  // index 1 resets the shortcuts.
  u.choose(33, OTHER_RESET);
  ASSERT_TRUE(wnd[44].visible);
  EXPECT_EQ(irf->combo.itemCount, 2);
  // lockFl is set before each answer so its clearing can be seen.
  irf->lockFl = true;
  u.answerList(33, 0);
  EXPECT_FALSE(fs::exists(options));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Please restart Tessaro to take effect");
  EXPECT_FALSE(irf->lockFl) << "every choice releases the layout lock";

  const _definekeybase defaults = keys.entries[100].keys;
  // Entry 100 is rebound to key 26 so the shortcut reset shows as its return to the default
  // binding.
  keys.entries[100].keys = _definekeybase{{26, KEY_NONE, KEY_NONE, KEY_NONE}};
  irf->lockFl = true;
  u.answerList(33, 1);
  EXPECT_EQ(keys.entries[100].keys.key[0], defaults.key[0]);
  EXPECT_TRUE(fs::exists(profile.profile() / "Data/prs1.kbd")) << "the defaults are saved";
  EXPECT_FALSE(irf->lockFl);
  // Closed without a choice: nothing is reset, the lock stays.
  irf->lockFl = true;
  u.answerList(33, -1);
  EXPECT_TRUE(irf->lockFl);
  EXPECT_EQ(asked.size(), 1u);
  keyb = oldKeyb;
}

TEST(MenuCommands, AboutClosesOnAnyReleaseAndTheNoticeIsCentred) {
  Menus u({33, 40, 41});
  // About opens window 40 with modalFl set; a button release in it closes it and clears the flag.
  u.choose(33, OTHER_ABOUT);
  EXPECT_TRUE(wnd[40].visible);
  EXPECT_TRUE(irf->modalFl);
  wnd[40].getMessage(MSG_LBUTTON_UP);  // also a release inside it
  EXPECT_FALSE(wnd[40].visible);
  EXPECT_FALSE(irf->modalFl);

  std::vector<std::string> opened;
  // The hook lambda captures nothing, so it reaches the list through this static pointer, set just
  // before the hook is installed.
  static std::vector<std::string>* sink = nullptr;
  sink = &opened;
  shellOpenHook = [](const std::string& a) { sink->push_back(a); };
  const std::wstring oldAddress = downloadPageAddress;
  _wnd& n = wnd[41];
  // Shows the notice with x off at 3 and checks that layout recentres it at 1600 / 2 - 178 = 622
  // with height 160; clicking its first button must close it and end the modal state.
  auto getIt = [&]() {
    n.x = 3;
    showNewVersionNotice();
    n.getWidthHeight_draw();
    EXPECT_FLOAT_EQ(n.x, 1600 / 2 - 178) << "centred whatever its x";
    EXPECT_FLOAT_EQ(n.height, 160);
    const _button& b = n.buttons[0];
    const float x = n.x + b.x + b.w / 2, y = n.y + b.y + b.h / 2;
    u.move(x, y);
    u.press(x, y);
    u.release(x, y);
    EXPECT_FALSE(n.visible);
    EXPECT_FALSE(irf->modalFl);
  };
  // With an empty address the button still closes the notice but opens nothing; with one set, that
  // address is passed to the hook exactly once.
  downloadPageAddress.clear();
  getIt();
  EXPECT_TRUE(opened.empty()) << "no address, nothing to open";
  downloadPageAddress = L"https://example.org/download";
  getIt();
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/download"});
  downloadPageAddress = oldAddress;
  shellOpenHook = nullptr;
}

TEST(MenuCommands, ChoosingALanguageRewritesTheFileAndRelabelsTheMenus) {
  tstest::TempProfile profile;
  fs::create_directories(profile.profile());
  tstest::TempDir local;
  // The numbered entries give the New and Open captions that the test reads back after each
  // change.
  std::ofstream(local.path() / "English.txt") << "#137 New#\n#138 Open#\n";
  std::ofstream(local.path() / "Polish.txt") << "#137 Nowy#\n#138 Otworz#\n";
  std::ofstream(profile.profile() / "language.txt") << "English";
  std::vector<std::string> asked;
  tstest::MessageLog answers(asked);
  auto oldLookup = fontFileLookup;
  // Every font pattern resolves to an empty path, so no font file is found and the test runs
  // without fonts.
  fontFileLookup = [](const std::string&) { return std::string(); };
  loadLocIn(local.path());
  Menus u({7, 42});
  EXPECT_EQ(wnd[7].cheacks[FILE_NEW].caption, L"New");
  wnd[7].cheacks[FILE_OPEN].caption = L"typed by the user";

  EXPECT_TRUE(chooseLanguage(L"Polish", local.path().wstring()));
  EXPECT_EQ(fileText(profile.profile() / "language.txt"), "Polish") << "the name alone, no line end";
  EXPECT_EQ(wnd[7].cheacks[FILE_NEW].caption, L"Nowy");
  EXPECT_EQ(wnd[7].cheacks[FILE_OPEN].caption, L"typed by the user");
  EXPECT_EQ(wnd[42].cheacks[2].caption, L"Polish") << "language names stay in English";

  // A profile where the file cannot be replaced keeps the language and says so.
  fs::remove(profile.profile() / "language.txt");
  // A non-empty directory at language.txt's path makes the write fail; chooseLanguage returns
  // false, shows the message and keeps the Polish captions.
  fs::create_directories(profile.profile() / "language.txt" / "blocked");
  asked.clear();
  EXPECT_FALSE(chooseLanguage(L"English", local.path().wstring()));
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "Can not create language.txt");
  EXPECT_EQ(wnd[7].cheacks[FILE_NEW].caption, L"Nowy");
  EXPECT_TRUE(fs::is_directory(profile.profile() / "language.txt"));
  fontFileLookup = oldLookup;
}

TEST(MenuCommands, ALanguageWhoseFileIsMissingIsGreyedAndSaysWhy) {
  tstest::TempProfile profile;
  fs::create_directories(profile.profile());
  std::ofstream(profile.profile() / "language.txt") << "English";
  tstest::TempDir local;
  std::ofstream(local.path() / "English.txt") << "#137 New#\n";
  std::ofstream(local.path() / "Polish.txt") << "#137 Nowy#\n";
  fs::create_directories(local.path() / "German.txt");  // a folder of that name is no language file
  std::vector<std::string> asked;
  tstest::MessageLog answers(asked);
  auto oldLookup = fontFileLookup;
  fontFileLookup = [](const std::string&) { return std::string(); };
  const bool oldShow = opt.showTooltips;
  opt.showTooltips = true;
  Menus u({7, 42});
  // An item is enabled only when its language file exists as a regular file, so German, a folder,
  // and Russian, absent, are greyed.
  markLanguageChoices(local.path().wstring());
  std::vector<std::wstring> offered;
  for (const _cheack& c : wnd[42].cheacks)
    if (c.enabled) offered.push_back(c.caption);
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"English", L"Polish"}));

  showMenuWnd(42, 400, 300);
  std::vector<_cheack>& items = wnd[42].cheacks;
  // Items are placed by hand at y 7 + 22 i, 170 wide and 16 high, so the pointer positions below
  // do not depend on fonts.
  for (size_t i = 0; i < items.size(); i++) items[i].x = 0, items[i].y = 7 + 22 * float(i), items[i].w = 170, items[i].h = 16;
  // Maps item i to the screen for the menu shown at (400, 300): 20 right and 8 below the item's
  // top, scaled by Scale(42); item 1 at y 29 with scale 1 gives (420, 337).
  const auto at = [&](int i) {
    return std::pair{400 + Scale(42) * 20, 300 + Scale(42) * (items[size_t(i)].y + 8)};
  };
  tooltips.reset();
  const auto [rx, ry] = at(1);
  ASSERT_EQ(items[1].caption, L"Russian");
  u.move(rx, ry);
  EXPECT_EQ(tooltips.shown.text, L"The Russian language file is not installed");
  u.press(rx, ry);
  u.release(rx, ry);
  EXPECT_EQ(fileText(profile.profile() / "language.txt"), "English") << "a greyed choice does nothing";
  EXPECT_TRUE(wnd[42].visible);
  const auto [px, py] = at(2);
  ASSERT_EQ(items[2].caption, L"Polish");
  u.move(px, py);
  u.press(px, py);
  u.release(px, py);
  EXPECT_EQ(fileText(profile.profile() / "language.txt"), "Polish");
  tooltips.reset();
  opt.showTooltips = oldShow;
  fontFileLookup = oldLookup;
}

TEST(MenuCommands, TheInterfaceFaceFollowsTheLanguageAndAMissingOneIsToldOnce) {
  UiWorld u;
  std::vector<std::string> asked;
  tstest::MessageLog answers(asked);
  static std::vector<std::string>* patterns = nullptr;
  std::vector<std::string> seen;
  patterns = &seen;
  auto oldLookup = fontFileLookup;
  fontFileLookup = [](const std::string& p) {
    patterns->push_back(p);
    return std::string();  // nothing installed
  };
  const int oldYaHei = YaHei;
  // Cleared so the single font message is counted here; after the first failed setWndsFont it
  // stays set and the other three cases ask nothing.
  fontMissingTold = false;
  struct Case {
    int yaHei;
    const char* first;
    float shift, size;
  };
  const Case cases[] = {{4, ":lang=ko", 11, 11}, {1, ":lang=zh", 11, 11}, {3, "DejaVu Sans:style=Book", 6.8f, 11},
                        {0, "DejaVu Sans:style=Book", 6.2f, 11}};
  // Each case sets YaHei, reapplies the interface font and checks the first face tried, the DejaVu
  // Sans fallback tried last, and the text shift and size that result.
  for (const Case& c : cases) {
    seen.clear();
    YaHei = c.yaHei;
    setWndsFont();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), c.first) << c.yaHei;
    EXPECT_EQ(seen.back(), "DejaVu Sans:style=Book") << "the fallback face";
    EXPECT_FLOAT_EQ(irf->textShift, c.shift) << c.yaHei;
    EXPECT_FLOAT_EQ(irf->uiFontSize, c.size) << c.yaHei;
    EXPECT_FLOAT_EQ(wnd[5].fontSize, c.size);
  }
  EXPECT_EQ(asked, std::vector<std::string>{"Can not load font"}) << "told once";
  YaHei = oldYaHei;
  fontFileLookup = oldLookup;
}
