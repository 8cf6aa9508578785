// The selection mask: bounding box, whole-canvas commands with their undo records, the outline,
// the ants' dash and phase, and the work-mask routines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../document/docfixture.h"
#include "history/_ctrlz.h"
#include "selection/_selection.h"

namespace {

class SelectionTest : public DocTest {
 protected:
  _ctrlz& H() { return D().undoHistory; }
  int64_t wh() { return int64_t(D().canvas.width) * D().canvas.height; }
  // A maker's steps: the new mask replaces the old one and the change is recorded.
  void select(const std::vector<uint8_t>& m) {
    uint8_t* old = D().mdat;
    D().mdat = new uint8_t[m.size()];
    std::memcpy(D().mdat, m.data(), m.size());
    if (!D().ctrlzSelectionStandart(old)) D().commitSelection(old);
  }
  std::vector<uint8_t> mask() { return D().mdat ? std::vector<uint8_t>(D().mdat, D().mdat + wh()) : std::vector<uint8_t>(); }
  void undo() { H().undo(H().num - 1, true); }
  void redo() { H().undo(H().num, false); }
};

TEST_F(SelectionTest, BoundingBoxOfTheNonZeroBytes) {
  makeDoc(40, 30);
  struct Case {
    std::vector<int> pixels;  // x, y pairs set to 1
    _rectd inside;            // where to look
    _rectd box;
  } cases[] = {
      {{0, 0}, {0, 0, 40, 30}, {0, 0, 1, 1}},
      {{39, 29}, {0, 0, 40, 30}, {39, 29, 40, 30}},
      {{5, 7, 20, 3, 11, 25}, {0, 0, 40, 30}, {5, 3, 21, 26}},
      {{}, {0, 0, 40, 30}, {40, 30, 1, 1}},
      // looking only inside a rectangle that misses every pixel gives the sentinel
      {{5, 7}, {10, 10, 40, 30}, {40, 30, 1, 1}},
      {{5, 7, 20, 20}, {10, 10, 40, 30}, {20, 20, 21, 21}},
  };
  for (const Case& c : cases) {
    delete[] D().mdat;
    D().mdat = new uint8_t[40 * 30]();
    for (size_t i = 0; i < c.pixels.size(); i += 2) D().mdat[c.pixels[i] + c.pixels[i + 1] * 40] = 1;
    const _rectd r = D().getSelectRect(c.inside);
    expectRect(r, c.box.x1, c.box.y1, c.box.x2, c.box.y2);
  }
}

// Select all records the whole canvas as span A and its outline runs along the border.
TEST_F(SelectionTest, SelectAllRecordsTheCanvasAndOutlinesTheBorder) {
  for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {64, 40}}) {
    makeDoc(w, h);
    D().hideSelection = 1;
    D().selectAll();
    EXPECT_EQ(D().selectEnable, 1);
    EXPECT_EQ(D().hideSelection, 0);
    const _ctrlzbuf& b = H().buf[H().num - 1];
    EXPECT_EQ(b.type, CTRLZ_SELECTION);
    EXPECT_EQ(b.par3, 0);
    EXPECT_EQ(b.par1, w * h);
    EXPECT_EQ(b.par4, -1) << "no selection before";
    ASSERT_EQ(D().selectLinesCount, 2 * (w + h));
    for (const _linebuf& l : D().selectLines) {
      bool horizontal = l.y1 == l.y2 && (l.y1 == 0 || l.y1 == h) && l.x2 == l.x1 + 1;
      bool vertical = l.x1 == l.x2 && (l.x1 == 0 || l.x1 == w) && l.y2 == l.y1 + 1;
      EXPECT_TRUE(horizontal || vertical) << l.x1 << "," << l.y1 << " " << l.x2 << "," << l.y2;
    }
    undo();
    EXPECT_EQ(D().selectEnable, 0);
    EXPECT_EQ(D().mdat, nullptr);
    TearDown();
  }
}

// Bytes of 70 and less restrict the tools but draw no outline; above 70 they are outlined.
TEST_F(SelectionTest, OutlineFollowsBytesAboveSeventy) {
  makeDoc(10, 10);
  std::vector<uint8_t> m(100, 0);
  m[22] = 70, m[77] = 1;
  select(m);
  EXPECT_EQ(D().selectEnable, 1);
  EXPECT_EQ(D().selectLinesCount, 0);
  expectRect(D().getSelectRect(), 2, 2, 8, 8);
  m[22] = 71;
  select(m);
  EXPECT_EQ(D().selectLinesCount, 4);
}

TEST_F(SelectionTest, InvertOfEverythingDeselectsAndUndoBringsItBack) {
  makeDoc(16, 8);
  D().selectionInvert();
  EXPECT_EQ(H().num, 0) << "invert without a selection does nothing";
  D().selectAll();
  const int before = H().num;
  D().selectionInvert();
  EXPECT_EQ(D().selectEnable, 0);
  EXPECT_EQ(D().mdat, nullptr);
  EXPECT_EQ(D().selectLinesCount, 0);
  EXPECT_EQ(H().num, before + 1);
  const _ctrlzbuf& b = H().buf[H().num - 1];
  EXPECT_EQ(b.par4, 0);
  EXPECT_EQ(b.par2, 0) << "the removal is recorded with the deselect marker";
  undo();
  EXPECT_EQ(mask(), std::vector<uint8_t>(128, 255));
  // a partial mask inverts byte by byte
  std::vector<uint8_t> m(128, 0);
  m[3] = 200, m[100] = 255;
  select(m);
  D().selectionInvert();
  std::vector<uint8_t> inv(128, 255);
  inv[3] = 55, inv[100] = 0;
  EXPECT_EQ(mask(), inv);
  undo();
  EXPECT_EQ(mask(), m);
}

TEST_F(SelectionTest, DeselectIsOneUndoStepUnlessThereIsNothingToDrop) {
  makeDoc(20, 20);
  D().selectDisable();
  EXPECT_EQ(H().num, 0) << "no selection: no record";
  std::vector<uint8_t> m(400, 0);
  for (int i = 150; i < 190; i++) m[size_t(i)] = uint8_t(i);
  select(m);
  const int before = H().num;
  D().cut.active = 1;
  D().selectDisable();
  EXPECT_EQ(H().num, before) << "a free transform keeps its mask";
  EXPECT_EQ(D().selectEnable, 1);
  D().cut.active = 0;
  D().selectDisable();
  EXPECT_EQ(H().num, before + 1);
  EXPECT_EQ(D().selectEnable, 0);
  EXPECT_EQ(D().mdat, nullptr);
  const _ctrlzbuf& b = H().buf[H().num - 1];
  EXPECT_EQ(b.par3, 150);
  EXPECT_EQ(b.par1, 190);
  undo();
  EXPECT_EQ(mask(), m);
  EXPECT_GT(D().selectLinesCount, 0);
  redo();
  EXPECT_EQ(D().mdat, nullptr);
}

TEST_F(SelectionTest, ReselectBringsBackTheNewestSelection) {
  makeDoc(12, 12);
  D().Reselect();
  EXPECT_EQ(D().mdat, nullptr) << "an empty history has nothing to bring back";
  std::vector<uint8_t> m(144, 0);
  m[50] = 9, m[60] = 255;
  select(m);
  D().selectDisable();
  D().Reselect();
  EXPECT_EQ(mask(), m);
  const int n = H().num;
  D().Reselect();
  EXPECT_EQ(H().num, n) << "with a selection present reselect does nothing";
  // select all is the newest selection now
  D().selectAll();
  D().selectDisable();
  D().Reselect();
  EXPECT_EQ(mask(), std::vector<uint8_t>(144, 255));
  // undone records are searched after the ones in force
  TearDown();
  makeDoc(12, 12);
  select(m);
  undo();
  D().Reselect();
  EXPECT_EQ(mask(), m);
}

TEST(Ants, DashPeriodAndPhase) {
  struct {
    float zoom;
    int period;
  } cases[] = {{1, 8}, {2, 4}, {3, 2}, {8, 1}, {16, 1}, {0.5f, 16}, {0.1f, 80}};
  for (auto c : cases) EXPECT_EQ(antsDashPeriod(c.zoom), c.period) << c.zoom;
  yslide = 997;
  antsAdvance(1);
  EXPECT_EQ(yslide, 999);
  antsAdvance(4);  // at least one step at any zoom
  EXPECT_EQ(yslide, 1000);
  antsAdvance(1);
  EXPECT_EQ(yslide, 0) << "the phase wraps once it would reach 1001";
  yslide = 0;
  EXPECT_FALSE(antsWhite(0, 0, 1));
  EXPECT_TRUE(antsWhite(8, 0, 1));
  EXPECT_TRUE(antsWhite(3, 5, 1));
  EXPECT_FALSE(antsWhite(3, 5, 0.5f));
}

TEST(WorkMask, CornerCellsOfTheFilter) {
  // a hole with four filled neighbours, and one with three
  const int w = 7, h = 7;
  std::vector<uint8_t> m(w * h, 255);
  m[2 + 2 * w] = 0;
  m[4 + 3 * w] = 0, m[5 + 3 * w] = 0;
  antiAliasingFilter2(m.data(), w, h);
  EXPECT_EQ(m[2 + 2 * w], 192);
  EXPECT_EQ(m[4 + 3 * w], 170);
}

TEST(WorkMask, RegionFillPassesEmptyAndInsideStopsAtWallsAndFilled) {
  struct Case {
    std::vector<uint8_t> row, filled;
  } cases[] = {
      {{0, 0, 255, 1, 0, 0}, {2, 2, 2, 1, 0, 0}},
      {{0, 255, 0, 2, 0, 0}, {2, 2, 2, 2, 0, 0}},
      {{0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},  // a walled-in seed stays as it is
      {{1, 0, 0, 1, 0, 0}, {1, 2, 2, 1, 0, 0}},  // the fill still leaves a wall seed
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m = c.row;
    secondFill(0, 0, m.data(), int(m.size()), 1);
    EXPECT_EQ(m, c.filled);
  }
  // a walled room: the fill stays inside and reaches every corner of it
  const int w = 9, h = 7;
  std::vector<uint8_t> room(w * h, 0);
  for (int x = 1; x < 8; x++) room[x + w] = room[x + 5 * w] = 1;
  for (int y = 1; y < 6; y++) room[1 + y * w] = room[7 + y * w] = 1;
  room[4 + 3 * w] = 255;
  secondFill(3, 3, room.data(), w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      bool inside = x > 1 && x < 7 && y > 1 && y < 5;
      bool wall = (y == 1 || y == 5) ? x >= 1 && x <= 7 : (y > 1 && y < 5 && (x == 1 || x == 7));
      EXPECT_EQ(room[x + y * w], inside ? 2 : wall ? 1 : 0) << x << "," << y;
    }
}

}  // namespace
