// The font list (window 71): hovering previews a family once per entry, a press outside puts
// back the family the tool had, a click keeps the chosen one.
#include <gtest/gtest.h>

#include "tools/_mtexttool.h"
#include "ui/uiworld.h"
#include "windows/_wnd-fontlist.h"

namespace {

struct FontList : ::testing::Test {
  tstest::UiWorld world;
  std::wstring oldFamily = mttool.fontFamily;
  FontList() {
    createWndObj(71);
    fontsListFamilies() = {L"Alpha", L"Beta", L"Gamma"};
    mttool.fontFamily = L"Beta";
    openFontsList(200, 100);
  }
  ~FontList() override { mttool.fontFamily = oldFamily; }
  // Screen point of the middle of entry i.
  void overEntry(int i, float dx = 0) {
    const _wnd& w = wnd[71];
    world.move(w.x + 100 + dx, w.y + Scale(71) * (FONTLIST_TOP + FONTLIST_ROW * (float(i) + 0.5f)));
  }
};

TEST_F(FontList, HoverPreviewsOnceAndAnOutsidePressUndoesIt) {
  ASSERT_TRUE(wnd[71].visible);
  overEntry(0);
  EXPECT_EQ(mttool.fontFamily, L"Alpha");
  // The same entry again is not applied again.
  mttool.fontFamily = L"Other";
  overEntry(0, 30);
  EXPECT_EQ(mttool.fontFamily, L"Other");
  overEntry(2);
  EXPECT_EQ(mttool.fontFamily, L"Gamma");
  world.press(1590, 990);
  world.release(1590, 990);
  EXPECT_EQ(mttool.fontFamily, L"Beta");
  EXPECT_FALSE(wnd[71].visible);
  EXPECT_FALSE(irf->modalFl);
}

TEST_F(FontList, AClickKeepsTheChosenFamily) {
  overEntry(2);
  const _wnd& w = wnd[71];
  const float x = w.x + 100, y = w.y + Scale(71) * (FONTLIST_TOP + FONTLIST_ROW * 2.5f);
  world.press(x, y);
  world.release(x, y);
  EXPECT_EQ(mttool.fontFamily, L"Gamma");
  EXPECT_FALSE(wnd[71].visible);
  // Opening again and leaving by a press outside keeps it.
  openFontsList(200, 100);
  overEntry(0);
  world.press(1590, 990);
  EXPECT_EQ(mttool.fontFamily, L"Gamma");
}

TEST(FontFamilies, TheInstalledFamiliesAreSortedAndUnique) {
  const auto& f = installedFontFamilies();
  ASSERT_FALSE(f.empty()) << "fontconfig lists no font";
  EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
  EXPECT_TRUE(std::adjacent_find(f.begin(), f.end()) == f.end());
  EXPECT_NE(std::find(f.begin(), f.end(), std::wstring(L"DejaVu Sans")), f.end());
}

}  // namespace
