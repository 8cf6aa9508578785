// Text fields: the first press selects everything so typing replaces it, numeric fields filter
// and clamp, Esc and an empty confirm restore, word-wise selection, Tab between fields, and the
// clipboard's rule for numeric fields.
#include <gtest/gtest.h>

#include <cwchar>

#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/_edit.h"
#include "ui/uiworld.h"
#include "windows/_keyboard.h"

namespace {

// Platform key codes as the keyboard layer delivers them.
constexpr int kLeft = 123, kRight = 124, kHome = 115, kEsc = 53, kTab = 48, kReturn = 36, kC = 8, kV = 9;

struct Fields : ::testing::Test {
  tstest::UiWorld world;
  _keyboard kb;
  _keyboard* oldKeyb = keyb;

  Fields() {
    keyb = &kb;
    _wnd& W = world.place(5, 100, 100, 300, 200);
    W.edits.assign(3, _edit());
    for (int i = 0; i < 3; i++) {
      _edit& e = W.edits[size_t(i)];
      e.window = 5, e.fieldIndex = i, e.x = 20, e.y = 30 + 30.0f * float(i), e.w = 120, e.h = 18;
    }
  }
  ~Fields() override { keyb = oldKeyb; }

  _edit& field(int i) { return wnd[5].edits[size_t(i)]; }
  void click(int i) {
    const _edit& e = field(i);
    const float x = wnd[5].x + Scale(5) * (e.x + 5), y = wnd[5].y + Scale(5) * (e.y + e.h / 2);
    world.move(x, y);
    world.press(x, y);
    world.release(x, y);
  }
  void type(const std::wstring& t) {
    for (wchar_t c : t) {
      irf->lastChar = int32_t(c);
      irf->sendMessage(MSG_CHAR);
    }
  }
  void key(int code, std::initializer_list<int> held = {}) {
    for (int k : held) kb.pressed[k] = 1;
    irf->lastKey = code;
    irf->sendMessage(MSG_KEY_DOWN);
    for (int k : held) kb.pressed[k] = 0;
  }
  void select(_edit& e, int start, int end, int caret) { e.selStart = start, e.selEnd = end, e.caret = caret; }
};

TEST_F(Fields, TypingReplacesTheSelectionAndNumericFieldsFilter) {
  field(0).text = L"Layer 1";
  click(0);
  ASSERT_EQ(tool, 18);
  EXPECT_EQ(field(0).selStart, 0);
  EXPECT_EQ(field(0).selEnd, 7);
  type(L"Sky");
  EXPECT_EQ(field(0).text, L"Sky");
  key(kReturn);
  EXPECT_EQ(tool, 4);

  _edit& n = field(1);
  n.numeric = 1, n.integer = 1, n.minValue = 1, n.maxValue = 100, n.text = L"40";
  click(1);
  type(L"25x0");
  EXPECT_EQ(n.text, L"250") << "a letter is dropped";
  key(kReturn);
  EXPECT_EQ(n.text, L"100");
  EXPECT_FLOAT_EQ(n.number, 100);
  n.integer = 0;
  click(1);
  type(L"0.5");
  key(kReturn);
  EXPECT_EQ(n.text, L"1.00");

  click(1);
  key(51);  // Backspace empties the selected text
  EXPECT_EQ(n.text, L"");
  key(kReturn);
  EXPECT_EQ(n.text, L"1.00") << "empty shows the old text";
  click(0);
  type(L"Cloud");
  key(kEsc);
  EXPECT_EQ(field(0).text, L"Sky");
}

TEST_F(Fields, CtrlShiftArrowsSelectByWords) {
  _edit& e = field(0);
  e.text = L"ab cd";
  click(0);
  select(e, 5, 5, 5);
  key(kLeft, {KEY_SHIFT, KEY_CMD});
  EXPECT_EQ(e.text.substr(size_t(e.selStart), size_t(e.selEnd - e.selStart)), L" cd");
  key(kRight, {KEY_SHIFT, KEY_CMD});
  EXPECT_EQ(e.text.substr(size_t(e.selStart), size_t(e.selEnd - e.selStart)), L"cd");
  select(e, 0, 5, 5);
  key(kLeft, {KEY_SHIFT, KEY_CMD});
  EXPECT_EQ(e.text.substr(size_t(e.selStart), size_t(e.selEnd - e.selStart)), L"ab");
  // Shift+Home selects back to the start; a plain arrow collapses the selection.
  select(e, 3, 3, 3);
  key(kHome, {KEY_SHIFT});
  EXPECT_EQ(e.selStart, 0);
  EXPECT_EQ(e.selEnd, 3);
  key(kRight);
  EXPECT_EQ(e.selStart, e.selEnd);
}

TEST_F(Fields, TabOnTheLastFieldMovesToTheFirst) {
  field(2).text = L"72";
  click(2);
  key(kTab);
  EXPECT_EQ(tool, 18);
  EXPECT_EQ(irf->toolArg, 0);
  key(kTab, {KEY_SHIFT});
  EXPECT_EQ(irf->toolArg, 2);
  EXPECT_EQ(field(2).text, L"72");
}

TEST_F(Fields, ANumericFieldTakesAPasteFromOutsideOnlyAfterANumericCopy) {
  _edit& name = field(0);
  _edit& n = field(1);
  n.numeric = 1, n.maxValue = 100;
  name.text = L"Sky";
  n.text = L"12";

  setClipBoard_os_text(L"34");  // copied in another program
  click(1);
  key(kV, {KEY_CMD});
  EXPECT_EQ(n.text, L"12") << "no in-program copy yet";

  key(kC, {KEY_CMD});  // "12" copied from the numeric field
  setClipBoard_os_text(L"56");
  select(n, 2, 2, 2);
  key(kV, {KEY_CMD});
  EXPECT_EQ(n.text, L"1212") << "the in-program copy wins over the changed clipboard";

  select(n, 0, 0, 0);
  key(kC, {KEY_CMD});  // an empty selection forgets the copy
  key(kV, {KEY_CMD});
  EXPECT_EQ(n.text, L"561212") << "now the system clipboard, allowed after a numeric copy";

  click(0);  // field 1 is confirmed, which clamps its number
  const std::wstring confirmed = n.text;
  key(kC, {KEY_CMD});  // "Sky" from a text field
  setClipBoard_os_text(L"78");
  key(kRight);
  key(kC, {KEY_CMD});  // nothing selected: the next paste reads the clipboard
  click(1);
  key(kV, {KEY_CMD});
  EXPECT_EQ(n.text, confirmed) << "the last in-program copy was not numeric";
}

TEST_F(Fields, DoubleClickSelectsAllAndTheNextMoveKeepsIt) {
  _edit& e = field(0);
  e.text = L"one two";
  click(0);
  select(e, 2, 2, 2);
  const float x = wnd[5].x + Scale(5) * (e.x + 5), y = wnd[5].y + Scale(5) * (e.y + 5);
  wacom->buttonDown.store(1);
  irf->sendMessage(MSG_LBUTTON_DBLCLK);
  EXPECT_EQ(e.selStart, 0);
  EXPECT_EQ(e.selEnd, 7);
  world.move(x + 1, y);
  EXPECT_EQ(e.selStart, 0);
  EXPECT_EQ(e.selEnd, 7);
}

// A texture's name becomes its file name: a name that could leave the textures folder or hide
// the file is refused with a message and the old name stays.
TEST_F(Fields, ARefusedTextureNameChangesNothing) {
  std::vector<std::string> shown;
  tstest::MessageLog messages(shown);
  _wnd& W = world.place(14, 100, 100, 300, 200);
  W.edits.assign(1, _edit());
  _edit& e = W.edits[0];
  e.window = 14, e.x = 20, e.y = 30, e.w = 120, e.h = 18;
  for (const wchar_t* bad : {L"../paper", L".hidden", L"a/b", L"tab\there"}) {
    e.x = 20;
    e.text = L"Paper";
    const float x = W.x + Scale(14) * 25, y = W.y + Scale(14) * 35;
    world.move(x, y);
    world.press(x, y);
    world.release(x, y);
    e.text = bad;
    key(kReturn);
    EXPECT_EQ(e.text, L"Paper") << std::string(bad, bad + std::wcslen(bad));
  }
  EXPECT_EQ(shown.size(), 4u);
  EXPECT_TRUE(isSafeNameComponent(L"Paper 2"));
  EXPECT_FALSE(isSafeNameComponent(std::wstring(300, L'a')));
}

}  // namespace
