// Docking columns on fake windows: layout passes, pushing free windows aside, resizes that the
// column cannot absorb, drops by pointer; and snapping of a dragged floating window.
#include <gtest/gtest.h>

#include <vector>

#include "render/_canvas.h"
#include "ui/uiworld.h"

using tstest::UiWorld;

namespace {

// A world whose columns run from y 20 (a 20-unit menu bar, no tool options bar) to y 1000.
struct Dock : UiWorld {
  Dock() {
    wnd[WND_TOP_MENU].height = 20;
    irf->toolbarDocked = false;
  }
  // Docks the windows, each of the given height and as wide as the column, into margin i.
  _marg& dock(int i, const std::vector<std::pair<int, float>>& ws) {
    for (_marg& k : irf->marg) k.position();
    _marg& m = irf->marg[i];
    for (auto [id, h] : ws) {
      _wnd& W = place(id, m.x, 0, m.width, h);
      W.margin = i;
      m.wnds[m.count++] = id;
    }
    m.stack();
    return m;
  }
  std::vector<int> order(int i) const {
    const _marg& m = irf->marg[i];
    return std::vector<int>(m.wnds, m.wnds + m.count);
  }
  // A caption drag of window id from its top-left corner to the pointer at (x, y), then the release.
  void dragTo(int id, float x, float y) {
    for (_marg& k : irf->marg) k.position();  // as each frame does
    const float sx = wnd[id].x + 20, sy = wnd[id].y + 5;
    move(sx, sy);
    press(sx, sy);
    drag((sx + x) / 2, (sy + y) / 2);
    drag(x, y);
    release(x, y);
  }
};

}  // namespace

TEST(Margins, AFittingColumnIsStackedUnchangedAndAShortOneGrowsItsWideWindows) {
  Dock u;
  _marg& m = u.dock(0, {{9, 500}, {11, 420}});
  ASSERT_FLOAT_EQ(m.y, 20);
  ASSERT_FLOAT_EQ(m.height, 980);
  m.placeWndsSmart(-1);
  EXPECT_FLOAT_EQ(wnd[9].y, 20);
  EXPECT_FLOAT_EQ(wnd[11].y, 520);
  EXPECT_FLOAT_EQ(wnd[9].height, 500);
  EXPECT_FLOAT_EQ(wnd[11].height, 420);

  // Under 90 %: only windows no taller than wide grow, one unit per pass, until 90 % is passed.
  Dock v;
  v.dock(0, {{9, 500}, {36, 150}});
  wnd[36].width = 600;
  irf->marg[0].placeWndsSmart(-1);
  EXPECT_FLOAT_EQ(wnd[9].height, 500) << "taller than wide";
  EXPECT_FLOAT_EQ(wnd[36].height, 383) << "500 + 383 passes 0.9 x 980";
}

TEST(Margins, EachOverfullPassTakesMoreFromTallerWindows) {
  struct Case {
    float height, width, expected;
  } cases[] = {
      {300, 200, 299},  // loses 1 per pass
      {600, 200, 596},  // loses 4 per pass
      {600, 700, 596},  // wider than tall: left alone by the first pass, shrunk by the second
  };
  for (const Case& c : cases) {
    Dock u;
    _marg& m = u.dock(0, {{9, c.height}});
    wnd[9].width = c.width;
    m.height = c.height;  // overfull by nothing: one pass
    m.placeWndsSmart(-1);
    EXPECT_FLOAT_EQ(wnd[9].height, c.expected) << c.height << " x " << c.width;
  }
}

TEST(Margins, AtMinimumHeightsGroupsCloseFirstThenWindowsRollUpFromTheBottom) {
  Dock u;
  _marg& m = u.dock(0, {{15, 100}, {0, 200}, {9, 100}, {11, 100}, {36, 100}});
  for (int id : {15, 0, 9, 11, 36}) wnd[id].minHeight = wnd[id].height;
  wnd[0].groups.assign(2, _wndgroup());
  m.height = 450;
  m.placeWndsSmart(36);
  EXPECT_FALSE(wnd[0].groups[0].open);
  EXPECT_FALSE(wnd[0].groups[1].open);
  EXPECT_TRUE(wnd[11].rolled) << "the bottom one first, passing the spared window";
  EXPECT_TRUE(wnd[9].rolled);
  EXPECT_FALSE(wnd[36].rolled) << "spared";
  EXPECT_FALSE(wnd[15].rolled) << "the tool box never rolls up";
  EXPECT_FALSE(wnd[0].rolled) << "the column fits once two rolled up";
}

TEST(Margins, FreeWindowsOverAFilledColumnMoveBesideIt) {
  Dock u;
  u.dock(0, {{9, 400}});
  u.dock(3, {{36, 400}});
  u.place(11, 150, 300, 100, 100);   // right edge 250 inside the left column
  u.place(37, 1450, 300, 100, 100);  // left edge inside the right column
  u.place(1, 700, 300, 100, 100);    // clear of both
  u.place(58, 100, 300, 100, 100);   // the colour-correction windows stay
  for (_marg& k : irf->marg) k.position();
  EXPECT_FLOAT_EQ(wnd[11].x, 203);
  EXPECT_FLOAT_EQ(wnd[37].x, 1400 - 100 - 3);
  EXPECT_FLOAT_EQ(wnd[1].x, 700);
  EXPECT_FLOAT_EQ(wnd[58].x, 100);
  EXPECT_EQ(dockedWidth(0), 204);
  EXPECT_EQ(dockedWidth(1), 204);
  irf->panelsFl = false;
  EXPECT_EQ(dockedWidth(0), 0) << "hidden panels free the screen";
}

TEST(Margins, AResizeTheWindowsBelowCannotAbsorbPutsEverythingBack) {
  Dock u;
  _marg& m = u.dock(0, {{9, 300}, {11, 300}, {36, 379}});
  for (int id : {11, 36}) wnd[id].minHeight = 100;
  m.placeWndsSmart(-1);
  ASSERT_FLOAT_EQ(wnd[36].y, 620);
  irf->activeWnd = 9;

  wnd[9].height = 350;  // the next window gives up 50
  EXPECT_TRUE(irf->margResize());
  EXPECT_FLOAT_EQ(wnd[11].y, 370);
  EXPECT_FLOAT_EQ(wnd[11].height, 250);
  EXPECT_FLOAT_EQ(wnd[36].y, 620) << "the window after it stays";

  wnd[9].height = 900;  // nothing below can give that
  EXPECT_FALSE(irf->margResize());
  EXPECT_FLOAT_EQ(wnd[11].y, 370);
  EXPECT_FLOAT_EQ(wnd[11].height, 250);
  EXPECT_FLOAT_EQ(wnd[36].y, 620);
  EXPECT_FLOAT_EQ(wnd[36].height, 379);

  irf->activeWnd = 36;
  EXPECT_TRUE(irf->margResize()) << "the last window has nothing below it";
}

TEST(Margins, ADropOnAWindowsUpperHalfGoesBeforeItOnItsLowerHalfAfter) {
  struct Case {
    float y;
    std::vector<int> expected;
  } cases[] = {
      {100, {36, 9, 11}},
      {300, {9, 36, 11}},
      {500, {9, 36, 11}},
      {760, {9, 11, 36}},
  };
  for (const Case& c : cases) {
    Dock u;
    u.dock(0, {{9, 400}, {11, 400}});
    u.place(36, 700, 300, 200, 300);
    u.dragTo(36, 100, c.y);
    EXPECT_EQ(u.order(0), c.expected) << c.y;
    EXPECT_EQ(wnd[36].margin, 0);
    EXPECT_FLOAT_EQ(wnd[36].x, 0);
  }
}

TEST(Margins, TheEdgeZoneMakesANewColumnAndAFullColumnOffersNoSlot) {
  Dock u;
  u.place(9, 700, 300, 250, 300);
  u.dragTo(9, 5, 500);  // the left screen edge of an empty group
  EXPECT_EQ(u.order(0), std::vector<int>{9});
  EXPECT_FLOAT_EQ(irf->marg[0].width, 250);
  for (_marg& k : irf->marg) k.position();

  u.place(11, 700, 300, 200, 300);
  u.dragTo(11, 255, 500);  // margin 0's right edge: a column beside it
  EXPECT_EQ(u.order(1), std::vector<int>{11});
  EXPECT_EQ(wnd[11].margin, 1);

  // A column of 20 takes no more.
  Dock v;
  std::vector<std::pair<int, float>> twenty;
  for (int id = 56; id < 76; id++) twenty.push_back({id, 40});
  v.dock(3, twenty);
  v.place(9, 700, 300, 200, 300);
  v.dragTo(9, 1500, 40);
  EXPECT_EQ(irf->marg[3].count, 20);
  EXPECT_EQ(wnd[9].margin, -1);
}

TEST(Margins, SortingCompactsBothGroupsTowardTheirEdges) {
  Dock u;
  u.dock(2, {{9, 300}});
  u.dock(5, {{11, 300}});
  irf->marg_sort();
  EXPECT_EQ(u.order(0), std::vector<int>{9});
  EXPECT_EQ(u.order(3), std::vector<int>{11});
  EXPECT_EQ(wnd[9].margin, 0);
  EXPECT_EQ(wnd[11].margin, 3);
  EXPECT_TRUE(irf->marg[2].isEmpty());
  EXPECT_EQ(irf->marg[0].findWndBiId(11), -1);
}

TEST(Margins, ClosingADockedPanelClosesTheGapAndReopeningLeavesItFloating) {
  Dock u;
  _marg& m = u.dock(0, {{9, 300}, {11, 300}, {36, 300}});
  m.placeWndsSmart(-1);
  irf->wndEnableDisable(11);
  EXPECT_FALSE(wnd[11].visible);
  EXPECT_EQ(u.order(0), (std::vector<int>{9, 36}));
  EXPECT_FLOAT_EQ(wnd[36].y, 320);
  EXPECT_EQ(wnd[11].margin, -1);
  irf->wndEnableDisable(11);
  EXPECT_TRUE(wnd[11].visible);
  EXPECT_EQ(wnd[11].margin, -1);
  EXPECT_EQ(wnd[11].order, 79) << "on top";
}

// ---- Snapping ----

TEST(Snapping, EdgesWithinNinePixelsMeetAtTenTheyDoNot) {
  struct Case {
    float x, y, ex, ey;
  } cases[] = {
      {200, 309, 200, 300},  // top 9 below the other's bottom, its right edge inside our width
      {200, 310, 200, 310},  // 10: no snap
      {308, 150, 300, 150},  // left edge 8 right of its right edge, beside it
      {-9, 150, 0, 150},     // the left screen edge
  };
  for (const Case& c : cases) {
    UiWorld u;
    u.place(11, 100, 100, 200, 200);
    _wnd& A = u.place(9, c.x, c.y, 200, 100);
    A.dragX = c.x, A.dragY = c.y;
    irf->activeWnd = 9;
    irf->snapWnd();
    EXPECT_FLOAT_EQ(A.x, c.ex) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(A.y, c.ey) << c.x << "," << c.y;
  }
}

TEST(Snapping, TheLeftScreenEdgeHoldsUntilThePointerIsMoreThanTenAway) {
  UiWorld u;
  u.place(9, 100, 400, 200, 200);
  u.move(120, 405);
  u.press(120, 405);
  u.drag(27, 405);  // 7 from the edge
  EXPECT_FLOAT_EQ(wnd[9].x, 0);
  u.drag(30, 405);  // free position 10
  EXPECT_FLOAT_EQ(wnd[9].x, 0);
  u.drag(31, 405);  // 11
  EXPECT_FLOAT_EQ(wnd[9].x, 11);
  u.release(31, 405);

  // The colour-correction windows never snap.
  UiWorld v;
  _wnd& A = v.place(58, 5, 400, 200, 200);
  A.dragX = 5, A.dragY = 400;
  irf->activeWnd = 58;
  irf->snapWnd();
  EXPECT_FLOAT_EQ(A.x, 5);
}
