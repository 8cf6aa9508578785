// The rectangle tool: its drag (Space moves, Shift squares), the rectangle and ellipse masks, and how
// each mode combines the new shape with the selection there is.
#include <algorithm>
#include <cmath>

#include "selection/_selection.h"
#include "shapefixture.h"

namespace {

class SelectRectTest : public ShapeTest {};

// Counts the selected bytes and their bounding box.
struct Extent {
  int count = 0;
  _rectd box{0, 0, 0, 0};
};
Extent extent(const std::vector<uint8_t>& m, int w) {
  Extent e;
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
  for (size_t i = 0; i < m.size(); i++)
    if (m[i]) {
      const int x = int(i % size_t(w)), y = int(i / size_t(w));
      e.count++;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  if (e.count) e.box = _rectd{x1, y1, x2 + 1, y2 + 1};
  return e;
}

TEST_F(SelectRectTest, DragsAreClippedIgnoredOrDeselect) {
  makeCanvas(40, 30);
  struct Case {
    float x1, y1, x2, y2;
    bool selected;
    _rectd box;
  } cases[] = {
      {5, 6, 15, 10, true, {5, 6, 15, 10}},
      {15, 10, 5, 6, true, {5, 6, 15, 10}},          // dragged up and left
      {-10, -5, 8, 9, true, {0, 0, 8, 9}},           // partly outside: clipped
      {30, 20, 70, 90, true, {30, 20, 40, 30}},
      {-20, 3, -2, 9, false, {}},                    // wholly left of the canvas
      {41, 3, 60, 9, false, {}},                     // wholly right
      {3, 30, 9, 50, false, {}},                     // wholly below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    D().selectDisable();
    const int before = H().num;
    dragRect(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(D().selectEnable != 0, c.selected);
    if (!c.selected) {
      EXPECT_EQ(H().num, before) << "nothing recorded";
      continue;
    }
    const Extent e = extent(mask(), 40);
    expectRect(e.box, c.box.x1, c.box.y1, c.box.x2, c.box.y2);
    EXPECT_EQ(e.count, (c.box.x2 - c.box.x1) * (c.box.y2 - c.box.y1)) << "every byte inside is 255";
    EXPECT_EQ(D().selectLinesCount, 2 * ((c.box.x2 - c.box.x1) + (c.box.y2 - c.box.y1)));
  }
  // a click without a drag deselects, as one undo step
  dragRect(5, 6, 15, 10);
  const int before = H().num;
  dragRect(12, 12, 12, 12);
  EXPECT_EQ(D().selectEnable, 0);
  EXPECT_EQ(H().num, before + 1);
  undo();
  EXPECT_EQ(D().selectEnable, 1);
}

TEST_F(SelectRectTest, SpaceMovesTheRectangleAndShiftSquaresIt) {
  makeCanvas(60, 60);
  pointAt(10, 10);
  button(true);
  D().cut.selectRectStart();
  pointAt(20, 15);
  D().cut.selectRectStep();
  // with Space held the pointer carries the whole rectangle
  key(KEY_SPACE, true);
  pointAt(27, 18);
  D().cut.selectRectStep();
  EXPECT_EQ(std::vector<float>(D().cut.rectSel, D().cut.rectSel + 4), (std::vector<float>{17, 13, 27, 18}));
  pointAt(27.6f, 18);  // moves of a pixel or less wait for more
  D().cut.selectRectStep();
  EXPECT_FLOAT_EQ(D().cut.rectSel[0], 17);
  key(KEY_SPACE, false);
  // Shift makes the height the width, on the pointer's side of the start
  key(KEY_SHIFT, true);
  pointAt(30, 5);
  D().cut.selectRectStep();
  EXPECT_FLOAT_EQ(D().cut.rectSel[3], 13 - 13);
  pointAt(40, 40);
  D().cut.selectRectStep();
  EXPECT_FLOAT_EQ(D().cut.rectSel[3], 13 + 23);
  key(KEY_SHIFT, false);
  D().selectRect();
  const Extent e = extent(mask(), 60);
  expectRect(e.box, 17, 13, 40, 36);
}

// The rim of the ellipse: the smallest growth l of the inner ellipse (radii - 2) in tenths that
// reaches the pixel gives (int)(min(1, 1 - l / 2) * 255).
TEST_F(SelectRectTest, EllipseRimBytes) {
  makeCanvas(80, 60);
  irf->ellipseSelect = true;
  dragRect(40, 30, 52, 38);  // rx 12, ry 8
  ASSERT_EQ(D().selectEnable, 1);
  auto expected = [](int j, int i, int rx, int ry) -> int {
    const double a = rx - 2, b = ry - 2;
    if (j * j / (a * a) + i * i / (b * b) < 1) return 255;
    if (j * j / double(rx * rx) + i * i / double(ry * ry) >= 1) return 0;
    for (int k = 1; k <= 20; k++) {
      const double l = k / 10.0;
      if (j * j / ((a + l) * (a + l)) + i * i / ((b + l) * (b + l)) < 1) return int(std::min(1.0, 1 - l / 2) * 255);
    }
    return 0;
  };
  struct Cell {
    int j, i, byte;
  } cells[] = {
      {0, 0, 255},  {9, 0, 255},  {10, 0, 242}, {11, 0, 114}, {-12, 0, 0}, {12, 0, 0},
      {0, -7, 114}, {0, 7, 114},  {0, -8, 0},   {8, 5, 102},  {7, 5, 165}, {-11, 2, 63},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(testing::Message() << "j " << c.j << " i " << c.i);
    EXPECT_EQ(maskAt(40 + c.j, 30 + c.i), c.byte);
    EXPECT_EQ(c.byte, expected(c.j, c.i, 12, 8));
  }
  for (int i = -8; i < 8; i++)
    for (int j = -12; j < 12; j++) ASSERT_EQ(maskAt(40 + j, 30 + i), expected(j, i, 12, 8)) << j << "," << i;
  // Shift or keep-proportions makes a circle of the larger radius
  irf->rectKeepRatio = true;
  dragRect(40, 30, 52, 38);
  EXPECT_EQ(maskAt(40, 30 - 11), expected(0, -11, 12, 12));
  EXPECT_GT(maskAt(40, 30 - 9), 0);
}

TEST_F(SelectRectTest, SmallEllipsesRecordNothing) {
  makeCanvas(40, 40);
  irf->ellipseSelect = true;
  for (auto [x, y] : {std::pair{22.0f, 22.0f}, {22.9f, 21.5f}, {20.0f, 30.0f}, {30.0f, 20.0f}}) {
    dragRect(20, 20, x, y);
    EXPECT_EQ(D().selectEnable, 0);
    EXPECT_EQ(H().num, 0);
  }
  // an ellipse whose extent lies wholly beyond the last column
  dragRect(60, 20, 70, 30);
  EXPECT_EQ(H().num, 0);
}

// The four modes on byte pairs (old, new), and each mode without an old selection gives the new mask.
TEST_F(SelectRectTest, ModesCombineOldAndNewBytes) {
  struct Pair {
    int mode;
    uint8_t o, n, result;
  } pairs[] = {
      {SELECT_NEW, 200, 255, 255},       {SELECT_NEW, 200, 0, 0},
      {SELECT_ADD, 200, 100, 255},       {SELECT_ADD, 20, 100, 120},       {SELECT_ADD, 20, 0, 20},
      {SELECT_SUBTRACT, 0, 255, 0},      {SELECT_SUBTRACT, 200, 100, 100}, {SELECT_SUBTRACT, 100, 200, 0},
      {SELECT_INTERSECT, 200, 255, 200}, {SELECT_INTERSECT, 128, 128, 64}, {SELECT_INTERSECT, 3, 127, 1},
      {SELECT_INTERSECT, 200, 0, 0},
  };
  for (const Pair& p : pairs)
    EXPECT_EQ(combineSelection(p.mode, p.o, p.n), p.result) << p.mode << " " << int(p.o) << " " << int(p.n);

  makeCanvas(20, 10);
  const int tools[4] = {TOOL_RECT_NEW, TOOL_RECT_ADD, TOOL_RECT_SUBTRACT, TOOL_RECT_INTERSECT};
  for (int m = 0; m < 4; m++) {
    SCOPED_TRACE(m);
    maintool = tools[m];
    // without a selection every mode gives the shape
    D().selectDisable();
    dragRect(2, 2, 6, 5);
    EXPECT_EQ(extent(mask(), 20).count, 12);
    // with one: the old mask 10 x 3 at (4, 3), partly 100
    std::vector<uint8_t> old(200, 0);
    for (int y = 3; y < 6; y++)
      for (int x = 4; x < 14; x++) old[size_t(x + y * 20)] = x < 9 ? 255 : 100;
    setSelection(old);
    dragRect(2, 2, 6, 5);
    std::vector<uint8_t> want(200);
    for (int i = 0; i < 200; i++) {
      const int x = i % 20, y = i / 20;
      const uint8_t n = x >= 2 && x < 6 && y >= 2 && y < 5 ? 255 : 0;
      want[size_t(i)] = combineSelection(m, old[size_t(i)], n);
    }
    EXPECT_EQ(mask(), want);
    undo();
    EXPECT_EQ(mask(), old) << "one undo step brings the old selection back";
  }
}

}  // namespace
