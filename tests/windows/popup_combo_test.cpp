// The drop-down list (window 44): entry lists with dividers, the answer to its owner by entry
// or by a press outside, the name input with its check, and the toggle pop-ups.
#include <gtest/gtest.h>

#include <filesystem>

#include "brush/_brush.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/_edit.h"
#include "ui/uiworld.h"
#include "windows/_wnd-combo.h"

namespace {

// Fixture for window 44. It creates the window and installs a dialog provider that records each
// message box as "caption: text" and answers 1. The destructor puts back the provider that was
// there before.
struct Combo : ::testing::Test {
  tstest::UiWorld world;
  std::vector<std::string> boxes;
  DialogProvider oldProvider;
  Combo() {
    createWndObj(44);
    oldProvider = setDialogProvider([this](const DialogRequest& r) {
      boxes.push_back(r.caption + ": " + r.text);
      return DialogAnswer{1, {}};
    });
  }
  ~Combo() override { setDialogProvider(oldProvider); }
  _combobox& combo() { return irf->combo; }
  // Screen point of the middle of a control rectangle of window 44.
  void clickAt(float x, float y, float w, float h) {
    const _wnd& W = wnd[44];
    const float s = Scale(44);
    const float px = W.x + s * (x + w / 2), py = W.y + s * (y + h / 2);
    world.press(px, py);
    world.release(px, py);
  }
  void clickEntry(int i) {
    const _cheack& c = wnd[44].cheacks[size_t(i)];
    clickAt(c.x, c.y, c.w, c.h);
  }
  void clickButton(int i) {
    const _button& b = wnd[44].buttons[size_t(i)];
    clickAt(b.x, b.y, b.w, b.h);
  }
  // Runs the draw routine with measuring set. The window's size and the control rectangles that
  // clickEntry and clickButton read come from this step, so it must run before those clicks.
  void measure() {
    wnd[44].measuring = true;
    wnd[44].drawObjects_Combobox();
    wnd[44].measuring = false;
  }
  // What the owner (window 5) received, in the trace of the dispatch.
  bool ownerGot(unsigned msg) const {
    for (const std::string& e : world.log)
      if (e == "wnd 5 " + std::to_string(msg)) return true;
    return false;
  }
  void typeText(const std::wstring& t) {
    for (wchar_t ch : t) {
      irf->lastChar = int32_t(ch);
      // Each character goes out as its own MSG_CHAR, with lastChar set first.
      irf->sendMessage(MSG_CHAR);
    }
  }
  void pressEnter() {
    irf->lastKey = 36;
    irf->sendMessage(MSG_KEY_DOWN);
  }
};

// After Set, currentIndex and listWidth hold the values passed in. With no colour given, the
// background is the theme's LIGHTBLACK; a colour passed to Set replaces it. An index of −1 is kept
// as is.
TEST_F(Combo, AListRemembersItsCurrentEntryAndTakesTheListBackground) {
  world.place(5, 100, 100, 300, 300);
  combo().Set(5, 140, 2, 7, 400, 300);
  EXPECT_EQ(combo().currentIndex, 2);
  EXPECT_EQ(combo().listWidth, 140);
  const _rgbaf bg = themeColour(LIGHTBLACK);
  EXPECT_EQ(wnd[44].colors[0].r, bg.r);
  EXPECT_EQ(wnd[44].colors[0].g, bg.g);
  const _rgbaf red{1, 0, 0, 1};
  combo().Set(5, 140, -1, 7, 400, 300, red);
  EXPECT_EQ(combo().currentIndex, -1);
  EXPECT_EQ(wnd[44].colors[0].r, 1);
  EXPECT_EQ(wnd[44].colors[0].g, 0);
}

// Three plain entries give a height of 22 × 3 + 10 = 76. A divider adds 7, giving 83, and moves
// the next entry 29 below the one before it instead of 22. The width is the list width. Of 60
// entries added, only 50 are kept.
TEST_F(Combo, AListIsSizedByItsEntriesAndDividers) {
  world.place(5, 100, 100, 300, 300);
  combo().Set(5, 140, 0, 7, 400, 300);
  for (const wchar_t* t : {L"Normal", L"Multiply", L"Screen"}) combo().addItem(t);
  measure();
  EXPECT_EQ(wnd[44].height, 22 * 3 + 10);
  combo().Set(5, 140, 0, 7, 400, 300);
  combo().addItem(L"Normal");
  combo().addRazdelitel();
  combo().addItem(L"Multiply");
  combo().addItem(L"Screen");
  measure();
  EXPECT_EQ(wnd[44].height, 83);
  EXPECT_EQ(wnd[44].width, 140);
  // The entry after the divider starts 7 lower.
  EXPECT_EQ(wnd[44].cheacks[1].y - wnd[44].cheacks[0].y, 22 + 7);
  EXPECT_EQ(wnd[44].cheacks[2].y - wnd[44].cheacks[1].y, 22);
  // No more than 50 entries.
  combo().Set(5, 140, 0, 7, 400, 300);
  for (int i = 0; i < 60; i++) combo().addItem(L"x");
  EXPECT_EQ(combo().itemCount, 50);
}

// Opening makes the list visible, modal and active. Choosing entry 2 records 2 and combo id 7,
// sends MSG_COMBO_CHOSEN to window 5, hides the list and raises the owner. A press far outside the
// list sends the same message with index −1 and the combo id from the latest Set.
TEST_F(Combo, AnEntryOrAPressOutsideAnswersTheOwner) {
  world.place(5, 100, 100, 300, 300);
  combo().Set(5, 140, 0, 7, 400, 300);
  for (const wchar_t* t : {L"Normal", L"Multiply", L"Screen"}) combo().addItem(t);
  EXPECT_TRUE(wnd[44].visible);
  EXPECT_TRUE(irf->modalFl);
  EXPECT_EQ(irf->activeWnd, 44);
  measure();
  clickEntry(2);
  EXPECT_EQ(combo().chosenIndex, 2);
  EXPECT_EQ(combo().comboId, 7);
  EXPECT_TRUE(ownerGot(MSG_COMBO_CHOSEN));
  EXPECT_FALSE(wnd[44].visible);
  // Order 79 is also the value the later tests expect for other raised owners.
  EXPECT_EQ(wnd[5].order, 79);  // the owner is raised

  world.log.clear();
  combo().Set(5, 140, 0, 8, 400, 300);
  combo().addItem(L"Normal");
  world.press(1500, 900);
  world.release(1500, 900);
  EXPECT_EQ(combo().chosenIndex, -1);
  EXPECT_EQ(combo().comboId, 8);
  EXPECT_TRUE(ownerGot(MSG_COMBO_CHOSEN));
  EXPECT_FALSE(wnd[44].visible);
}

// While the name input is open, tool reads 18. The name "a/b" gets one message box, and the input
// stays open with nothing sent to the owner. Three Backspaces clear the field. An empty name and
// ".." each get a box of their own. After two more Backspaces, "Sketches" is accepted with index
// 0, sent as MSG_INPUT_DONE, and tool reads 4 again.
TEST_F(Combo, AFolderNameIsCheckedBeforeTheOwnerGetsIt) {
  world.place(5, 100, 100, 300, 300);
  combo().SetNewfolder(5, 600, 300, 3);
  EXPECT_EQ(tool, 18);
  typeText(L"a/b");
  pressEnter();
  EXPECT_EQ(boxes, std::vector<std::string>{"Tessaro: Wrong folder name"});
  EXPECT_TRUE(wnd[44].visible);
  EXPECT_FALSE(ownerGot(MSG_INPUT_DONE));
  // Mend the name: Backspace three times, then a good one.
  irf->lastKey = 51;
  for (int i = 0; i < 3; i++) irf->sendMessage(MSG_KEY_DOWN);
  boxes.clear();
  clickButton(0);  // an empty name is refused too, and so is a name of another folder
  typeText(L"..");
  pressEnter();
  // One box for the empty name, one for "..".
  EXPECT_EQ(boxes.size(), 2u);
  irf->lastKey = 51;
  for (int i = 0; i < 2; i++) irf->sendMessage(MSG_KEY_DOWN);
  typeText(L"Sketches");
  pressEnter();
  EXPECT_EQ(comboNameField().text, L"Sketches");
  EXPECT_EQ(combo().chosenIndex, 0);
  EXPECT_TRUE(ownerGot(MSG_INPUT_DONE));
  EXPECT_FALSE(wnd[44].visible);
  EXPECT_EQ(tool, 4);

  // Cancelled by a press outside.
  world.log.clear();
  // Reopened with "Old". A press outside answers with index −1, still sends MSG_INPUT_DONE, and
  // ends the tool value 18.
  combo().SetNewfolder(5, 600, 300, 3, L"Old");
  world.press(5, 990);
  world.release(5, 990);
  EXPECT_EQ(combo().chosenIndex, -1);
  EXPECT_TRUE(ownerGot(MSG_INPUT_DONE));
  EXPECT_NE(tool, 18);
}

// Inside a temporary profile, "Away" is a directory link to a folder outside it. The plain name is
// refused with the same message, the input stays open, nothing goes to the owner, and the typed
// text stays.
TEST_F(Combo, ANameThatLeadsOutOfTheProfileIsRefused) {
  tstest::TempProfile prof;
  tstest::TempDir outside;
  std::filesystem::create_directories(prof.profile());
  std::filesystem::create_directory_symlink(outside.path(), prof.profile() / "Away");
  world.place(5, 100, 100, 300, 300);
  combo().SetNewfolder(5, 600, 300, 3, L"Away");
  pressEnter();
  EXPECT_EQ(boxes, std::vector<std::string>{"Tessaro: Wrong folder name"});
  EXPECT_TRUE(wnd[44].visible);
  EXPECT_FALSE(ownerGot(MSG_INPUT_DONE));
  EXPECT_EQ(comboNameField().text, L"Away");  // kept for correction
}

// The brush's only texture flag that is on is opacity. Its toggle turns it off. Closing with
// button 0 then finds it back on, hides the pop-up, ends modal state and raises window 0. The
// brush list and current brush are put back at the end.
TEST_F(Combo, TheBrushTogglePopupKeepsOneOfItsFlagsOn) {
  brushf.clear();
  brushf.emplace_back();
  const int oldCurrent = currentBrush;
  currentBrush = 0;
  _brush& b = brushf[0];
  b.texAffectOpacity = true, b.texAffectTransparency = false, b.texAffectColor = false;
  combo().listMode = 4;
  showMenuWnd(44, 300, 300);
  measure();
  const _cheackbtn& t = wnd[44].cheackbtns[0];
  clickAt(t.x, t.y, t.w, t.h);  // switches the only flag off
  EXPECT_FALSE(b.texAffectOpacity);
  clickButton(0);
  EXPECT_TRUE(b.texAffectOpacity);
  EXPECT_FALSE(wnd[44].visible);
  EXPECT_FALSE(irf->modalFl);
  EXPECT_EQ(wnd[0].order, 79);
  currentBrush = oldCurrent;
  brushf.clear();
}

// Starting from default shine settings, toggles 0 and 3 are flipped, after which all four switches
// must read on. A press outside, with no release, closes the pop-up and raises window 20. The
// settings are restored at the end.
TEST_F(Combo, TheHighlightPopupFlipsTheSettingsSwitches) {
  const _optshine saved = opt.shine;
  opt.shine = _optshine();
  combo().listMode = 5;
  showMenuWnd(44, 300, 300);
  measure();
  for (int i : {0, 3}) {
    const _cheackbtn& t = wnd[44].cheackbtns[size_t(i)];
    clickAt(t.x, t.y, t.w, t.h);
  }
  EXPECT_TRUE(opt.shine.shineInList);
  EXPECT_TRUE(opt.shine.shineOnFastSelect);
  EXPECT_TRUE(opt.shine.shineInSelectMenu);
  EXPECT_TRUE(opt.shine.shineOnSnap);
  world.press(5, 990);
  EXPECT_FALSE(wnd[44].visible);
  EXPECT_EQ(wnd[20].order, 79);
  opt.shine = saved;
}

}  // namespace
