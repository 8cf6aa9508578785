// The interface's small helpers on fake windows: Tab in the size dialogs and the numbering of a
// new document's name.
#include <gtest/gtest.h>

#include "document/_DOCUMENT.h"
#include "ui/uiworld.h"

using tstest::UiWorld;

TEST(InterfaceHelpers, TabTypesIntoTheSizeFieldOfTheActiveSizeDialog) {
  struct Case {
    int window, field;
  } cases[] = {{WND_FILE_NEW, 3}, {WND_IMAGERESIZE, 2}, {WND_CANVASRESIZE, 2}};
  for (const Case& c : cases) {
    UiWorld u;
    _wnd& W = u.place(c.window, 100, 100, 300, 300);
    W.edits.assign(4, _edit());
    for (int i = 0; i < 4; i++) W.edits[size_t(i)].window = c.window, W.edits[size_t(i)].fieldIndex = i;
    W.edits[size_t(c.field)].text = L"1920";
    irf->activeWnd = int16_t(c.window);
    // tabForFileNew switches to text input on that field and keeps the text already committed
    // there.
    EXPECT_TRUE(irf->tabForFileNew()) << c.window;
    EXPECT_EQ(tool, TOOL_TEXT_INPUT);
    EXPECT_EQ(irf->toolArg, c.field);
    EXPECT_EQ(W.edits[size_t(c.field)].committed, L"1920") << "the typed text is kept";
    // A second Tab returns false because text input is already running.
    EXPECT_FALSE(irf->tabForFileNew()) << "not while typing";
  }
  UiWorld u;
  u.place(WND_FILE_NEW, 100, 100, 300, 300).edits.assign(4, _edit());
  // With another window active, Tab in the dialog is not taken.
  irf->activeWnd = WND_LAYERS;
  EXPECT_FALSE(irf->tabForFileNew()) << "the dialog is not the active window";
}

TEST(InterfaceHelpers, ANewDocumentsNameIsNumberedPastTheOpenOnes) {
  UiWorld u;
  // The global document array is replaced for the test and restored at the end.
  _DOCUMENT* saved = doc;
  doc = new _DOCUMENT[DOC_SLOTS];
  ASSERT_TRUE(doc[1].init(8, 8, 1));
  ASSERT_TRUE(doc[2].init(8, 8, 1));
  doc[1].name = L"Untitled";
  doc[2].name = L"Untitled 2";
  // Slot 3 has a name but was never initialized, so its number 7 is not counted.
  doc[3].name = L"Untitled 7";  // not open
  _wnd& W = wnd[WND_FILE_NEW];
  W.edits.assign(1, _edit());
  struct Case {
    const wchar_t *typed, *expected;
  } cases[] = {{L"Untitled", L"Untitled 3"}, {L"Sketch", L"Sketch"}, {L"Untitled 2", L"Untitled 2 1"}};
  for (const Case& c : cases) {
    W.edits[0].committed = c.typed;
    irf->edit0UntitledNumAdd();
    EXPECT_EQ(W.edits[0].committed, c.expected);
  }
  delete[] doc;
  doc = saved;
}
