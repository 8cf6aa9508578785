// Window packs on fake windows: drops on title bars, merging packs, tab clicks, reordering and
// tearing a tab out, a docked pack keeping its place, and tab widths.
#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <vector>

#include "render/_draw.h"
#include "ui/uiworld.h"

using tstest::UiWorld;

namespace {

// Title bars see each pointer message before the interface, as the platform layer sends them.
struct Packs : UiWorld {
  Packs() { wtit.packs.clear(); }
  ~Packs() { wtit.packs.clear(); }
  void send(unsigned msg) {
    wtit.getMessage(msg);
    irf->sendMessage(msg);
  }
  void tmove(float x, float y) {
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = x, mousey = y;
    send(MSG_MOUSE_MOVE);
  }
  void tpress(float x, float y) {
    tmove(x, y);
    mousestartx = x, mousestarty = y;
    wacom->buttonDown.store(1);
    send(MSG_LBUTTON_DOWN);
  }
  void trelease(float x, float y) {
    tmove(x, y);
    wacom->buttonDown.store(0);
    send(MSG_LBUTTON_UP);
  }
  std::vector<int> tabs(int pack) const {
    std::vector<int> ids;
    for (const _wzakl& t : wtit.packs[size_t(pack)].tabs) ids.push_back(t.id);
    return ids;
  }
  // Tabs as a drawn caption would record them: 60 units each from x 2.
  void layTabs(int pack) {
    _wndpack& P = wtit.packs[size_t(pack)];
    int x = 2;
    for (_wzakl& t : P.tabs) t.x = x, t.width = 60, x += 60;
    P.tabsEnd = x;
  }
};

}  // namespace

TEST(Packs, ADropOnATitleBarMakesAPackShowingTheDroppedWindowInPlace) {
  Packs u;
  u.place(9, 300, 300, 200, 300);
  u.place(11, 800, 500, 200, 300);
  u.tpress(820, 505);
  u.tmove(600, 400);
  u.tmove(340, 308);  // over 9's title bar
  u.trelease(340, 308);
  ASSERT_EQ(wtit.getNum(), 1);
  EXPECT_EQ(u.tabs(0), (std::vector<int>{9, 11}));
  EXPECT_EQ(wtit.packs[0].current, 1);
  EXPECT_FALSE(wnd[9].visible);
  EXPECT_TRUE(wnd[11].visible);
  EXPECT_FLOAT_EQ(wnd[11].x, 300);
  EXPECT_FLOAT_EQ(wnd[11].y, 300);
  EXPECT_EQ(wnd[9].pack, 0);
  EXPECT_EQ(wnd[11].pack, 0);

  // Not over a title bar: nothing.
  u.place(36, 800, 500, 200, 300);
  u.tpress(820, 505);
  u.tmove(400, 450);
  u.trelease(400, 450);
  EXPECT_EQ(wtit.getNum(), 1);
  EXPECT_EQ(wnd[36].pack, -1);
}

TEST(Packs, APackDroppedOnAPackedWindowJoinsItAndLaterPacksShiftDown) {
  Packs u;
  for (int id : {9, 11, 36, 37, 1, 4}) u.place(id, 100, 100, 200, 200);
  wtit.addWndToPack(9, 11);   // pack 0: [9, 11]
  wtit.addWndToPack(36, 37);  // pack 1: [36, 37] showing 37
  wtit.addWndToPack(1, 4);    // pack 2: [1, 4]
  wtit.addWndToPack(11, 37);  // the shown window of pack 1 onto the shown one of pack 0
  ASSERT_EQ(wtit.getNum(), 2);
  EXPECT_EQ(u.tabs(0), (std::vector<int>{9, 11, 36, 37}));
  EXPECT_EQ(wtit.packs[0].current, 3);
  EXPECT_TRUE(wnd[37].visible);
  for (int id : {9, 11, 36}) EXPECT_FALSE(wnd[id].visible) << id;
  for (int id : {9, 11, 36, 37}) EXPECT_EQ(wnd[id].pack, 0) << id;
  EXPECT_EQ(wnd[1].pack, 1);
  EXPECT_EQ(wnd[4].pack, 1);
}

TEST(Packs, ATabTearsOutPastTwentyPixelsAndAOneTabPackDissolves) {
  Packs u;
  u.place(9, 300, 300, 200, 300);
  u.place(11, 300, 300, 200, 300);
  wtit.addWndToPack(11, 9);  // [11, 9] showing 9
  u.layTabs(0);
  u.tpress(400, 305);  // on 9's tab (x 62..122)
  ASSERT_EQ(tool, TOOL_TAB_DRAG);
  u.tmove(400, 325);
  EXPECT_EQ(wtit.getNum(), 1) << "20 px keeps it";
  u.tmove(400, 326);
  EXPECT_EQ(wtit.getNum(), 0);
  EXPECT_EQ(wnd[9].pack, -1);
  EXPECT_EQ(wnd[11].pack, -1);
  EXPECT_TRUE(wnd[9].visible);
  EXPECT_TRUE(wnd[11].visible) << "the last window stays";
  EXPECT_FLOAT_EQ(wnd[11].x, 300);
  EXPECT_FLOAT_EQ(wnd[9].x, 300) << "caption centred under the pointer";
  EXPECT_EQ(tool, TOOL_OVER_WINDOW);
  EXPECT_TRUE(irf->pressedFl) << "the torn-out window is being dragged";
  EXPECT_EQ(irf->activeWnd, 9);
}

TEST(Packs, DraggingATabOverTheMiddleOfAnotherReordersClickingSwitches) {
  Packs u;
  for (int id : {9, 11, 36}) u.place(id, 300, 300, 200, 300);
  wtit.addWndToPack(9, 11);
  wtit.addWndToPack(11, 36);  // [9, 11, 36] showing 36
  u.layTabs(0);
  u.tpress(440, 305);  // 36's tab: 122..182
  u.tmove(372, 306);   // the first third of 11's tab (62..122)
  EXPECT_EQ(u.tabs(0), (std::vector<int>{9, 11, 36}));
  u.tmove(393, 306);   // the middle half of 11's tab (82..112)
  EXPECT_EQ(u.tabs(0), (std::vector<int>{9, 36, 11}));
  EXPECT_EQ(wtit.packs[0].current, 1);
  u.layTabs(0);  // a frame records the new places
  u.trelease(393, 306);
  EXPECT_EQ(tool, TOOL_OVER_WINDOW);
  EXPECT_TRUE(wnd[36].visible);

  u.layTabs(0);
  u.tpress(330, 305);  // 9's tab: a click
  u.trelease(330, 305);
  EXPECT_EQ(wtit.packs[0].current, 0);
  EXPECT_TRUE(wnd[9].visible);
  EXPECT_FALSE(wnd[36].visible);
  EXPECT_FLOAT_EQ(wnd[9].x, 300);
}

TEST(Packs, ADockedPackKeepsItsSlotAndListsKeepTheirHeight) {
  Packs u;
  _marg& m = irf->marg[0];
  m.y = 20, m.height = 980;
  for (auto [id, h] : {std::pair{9, 500.0f}, {36, 300.0f}}) {
    u.place(id, 0, 0, 200, h).margin = 0;
    m.wnds[m.count++] = id;
  }
  m.stack();
  u.place(11, 700, 300, 200, 250);
  wtit.addWndToPack(9, 11);
  EXPECT_EQ(m.wnds[0], 11);
  EXPECT_EQ(wnd[11].margin, 0);
  EXPECT_EQ(wnd[9].margin, -1);
  EXPECT_FLOAT_EQ(wnd[11].height, 500) << "both are list windows at the same zoom";
  wtit.packs[0].switchZakladka(0);
  EXPECT_EQ(m.wnds[0], 9);
  EXPECT_EQ(m.count, 2);
  EXPECT_TRUE(wnd[9].visible);
  EXPECT_FALSE(wnd[11].visible);
}

TEST(Packs, InactiveTabsKeepThirtyUnitsInANarrowWindow) {
  Packs u;
  FTFont* font = nullptr;
  const std::string file = findInterfaceFontFile();
  if (!file.empty()) font = createInterfaceFont(file);
  if (!font) GTEST_SKIP() << "no interface font installed";
  for (int id : {9, 11, 36}) {
    u.place(id, 300, 300, 120, 300);
    wnd[id].font = font;
    wnd[id].caption = L"A rather long caption";
  }
  wtit.addWndToPack(9, 11);
  wtit.addWndToPack(11, 36);
  notRealDrawFl = true;
  irf->currentWindow = 36;
  wtit.drawCaption(0);
  const _wndpack& P = wtit.packs[0];
  EXPECT_EQ(P.tabs[0].width, 30);
  EXPECT_EQ(P.tabs[1].width, 30);
  EXPECT_EQ(P.tabs[1].x, 32);
  EXPECT_GT(P.tabs[2].width, 60) << "the current tab takes its full width";
  EXPECT_EQ(P.tabsEnd, 62 + P.tabs[2].width);
  for (int id : {9, 11, 36}) wnd[id].font = nullptr;
  delete font;
}
