// The lasso: polygon clicks, Enter, Backspace and Escape, the freehand stabiliser, the mask with
// its soft rim, and the automatic action undone together with the lasso.
#include <algorithm>
#include <cmath>
#include <new>

#include "files/_clipboard.h"
#include "tools/_cgradglob.h"
#include "selection/_selection.h"
#include "platform/_fps.h"
#include "shapefixture.h"

namespace {

constexpr int kKeyBackspace = 4;

template <class Base>
class LassoOn : public ShapeTestOn<Base> {
 protected:
  using ShapeTestOn<Base>::D;
  using ShapeTestOn<Base>::pointAt;
  using ShapeTestOn<Base>::button;
  using ShapeTestOn<Base>::key;
  void SetUp() override {
    ShapeTestOn<Base>::SetUp();
    maintool = tool = TOOL_LASSO_NEW;
    irf->polygonLasso = true;
  }
  void click(double x, double y) {
    pointAt(float(x), float(y));
    button(true);
    D().cut.selectLassoStart();
    D().cut.selectLassoStep();
    button(false);
    D().cut.selectLassoEnd();
  }
  void polygon(const std::vector<_vec2d>& pts) {
    for (const _vec2d& p : pts) click(p.x, p.y);
  }
  // A key pressed and let go, each change handed to the lasso first as the dispatcher does.
  void tap(int k) {
    key(k, true);
    D().cut.lassoKeyboardEvent();
    key(k, false);
    D().cut.lassoKeyboardEvent();
  }
  // Replays pointer samples (seconds since the previous one, x, y) through the freehand stabiliser
  // between a press at the first sample and the release.
  void freehand(const std::vector<std::array<double, 3>>& trace) {
    irf->polygonLasso = false;
    pointAt(float(trace[0][1]), float(trace[0][2]));
    button(true);
    D().cut.selectLassoStart();
    for (const auto& s : trace) {
      pointAt(float(s[1]), float(s[2]));
      FPSherz = s[0];
      D().cut.selectLassoStep();
      D().cut.lassoStabilizer();
    }
    button(false);
  }
};
using LassoTest = LassoOn<DocTest>;

const std::vector<_vec2d> kSquare = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};

TEST_F(LassoTest, PolygonClosesOnAClickNearItsFirstPoint) {
  struct Case {
    float zoom;
    _vec2d last;  // the closing click
    bool closes;
  } cases[] = {
      {1, {12, 13}, true},     // 3.6 px from the first point, within 6 / zoom
      {1, {15.5, 10}, true},
      {1, {16.1, 10}, false},  // 6.1 px
      {2, {12, 13}, false},    // within 3 px only at zoom 2
      {2, {12, 11}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " click " << c.last.x << "," << c.last.y);
    makeCanvas(50, 50);
    D().canvas.zoom = c.zoom;
    // keep window pixels equal to canvas pixels at any zoom: the clicks are given in canvas units
    for (const _vec2d& p : kSquare) click(p.x * c.zoom, p.y * c.zoom);
    click(c.last.x * c.zoom, c.last.y * c.zoom);
    EXPECT_EQ(D().cut.lassoOn != 0, !c.closes);
    EXPECT_EQ(D().selectEnable != 0, c.closes);
    if (c.closes) {
      EXPECT_TRUE(D().cut.lassoPts.empty()) << "the path is freed";
      EXPECT_EQ(maskAt(20, 20), 255);
      EXPECT_EQ(maskAt(8, 20), 0);
      EXPECT_EQ(maskAt(32, 20), 0);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(LassoTest, EnterAddsThePointerAndCloses) {
  makeCanvas(50, 50);
  polygon({{10, 10}, {30, 10}, {30, 30}});
  pointAt(10, 30);
  key(KEY_ENTER, true);
  EXPECT_TRUE(D().cut.lassoKeyboardEvent());
  key(KEY_ENTER, false);
  EXPECT_FALSE(D().cut.lassoKeyboardEvent()) << "no lasso any more";
  EXPECT_EQ(D().cut.lassoOn, 0);
  // the pointer's corner is part of the square
  EXPECT_EQ(maskAt(12, 28), 255);
  EXPECT_EQ(maskAt(28, 12), 255);
  EXPECT_EQ(H().num, 1);
}

TEST_F(LassoTest, BackspaceDropsPointsAndEscapeCancels) {
  makeCanvas(50, 50);
  click(10, 10);
  tap(kKeyBackspace);
  EXPECT_EQ(D().cut.lassoOn, 0) << "Backspace on the only point cancels";
  EXPECT_EQ(H().num, 0);

  polygon({{10, 10}, {30, 10}, {30, 30}});
  tap(kKeyBackspace);
  EXPECT_EQ(D().cut.lassoNum(), 2);
  EXPECT_EQ(D().cut.lassoOn, 1);

  // Escape leaves the selection there is untouched and records nothing
  D().selectAll();
  const int before = H().num;
  tap(KEY_ESC);
  EXPECT_EQ(D().cut.lassoOn, 0);
  EXPECT_TRUE(D().cut.lassoPts.empty());
  EXPECT_EQ(H().num, before);
  EXPECT_EQ(maskAt(0, 0), 255);
}

// The path is capped for freehand points, but what closes it always fits.
TEST_F(LassoTest, PathAtTheCapClosesWithEnter) {
  makeCanvas(300, 300);
  irf->polygonLasso = false;
  _cut& c = D().cut;
  c.lassoOn = 1;
  for (int i = 0; i < LASSO_MAX_POINTS; i++) {
    const double t = i * 2 * 3.14159265358979 / LASSO_MAX_POINTS;
    c.lassoPts.push_back({150 + 100 * std::cos(t), 150 + 100 * std::sin(t)});
  }
  // a freehand step at the cap adds nothing
  pointAt(10, 10);
  button(true);
  FPSherz = 0.01;
  c.lassoStabilizer();
  c.lassoStabilizer();
  EXPECT_EQ(c.lassoNum(), LASSO_MAX_POINTS);
  key(KEY_ENTER, true);
  EXPECT_TRUE(c.lassoKeyboardEvent());
  EXPECT_EQ(D().selectEnable, 1);
  EXPECT_EQ(maskAt(150, 150), 255);
  EXPECT_EQ(maskAt(150, 40), 0);
}

// Edges parallel to the rows show the two soft widths: the polygon's rim fades over 1.44 px, the
// freehand rim over 1 px; cells whose centre is outside are empty.
TEST_F(LassoTest, SoftRimWidths) {
  struct Case {
    bool polygonal;
    double top;  // y of the upper edge
    int row;
    uint8_t byte;
  } cases[] = {
      {true, 10.25, 9, 0},    {true, 10.25, 10, 44},   {true, 10.25, 11, 221}, {true, 10.25, 12, 255},
      {true, 10.75, 10, 0},   {true, 10.75, 11, 132},  {true, 10.75, 12, 255},
      {false, 10.25, 9, 0},   {false, 10.25, 10, 63},  {false, 10.25, 11, 255},
      {false, 10.75, 11, 191}, {false, 10.75, 12, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.polygonal ? "polygon" : "freehand") << " edge " << c.top << " row " << c.row);
    std::vector<_vec2d> pts = {{10, c.top}, {40, c.top}, {40, 40}, {10, 40}, {10, c.top}};
    std::vector<uint8_t> m(60 * 60, 0);
    _rectd box;
    lassoSelectionMask(pts, 60, 60, c.polygonal, true, m.data(), box);
    EXPECT_EQ(m[size_t(25 + c.row * 60)], c.byte);
    // without anti-aliasing every cell is in or out
    std::fill(m.begin(), m.end(), 0);
    lassoSelectionMask(pts, 60, 60, c.polygonal, false, m.data(), box);
    EXPECT_TRUE(m[size_t(25 + c.row * 60)] == 0 || m[size_t(25 + c.row * 60)] == 255);
  }
}

// The staircase filter runs up to 3,999,999 canvas pixels: the smaller canvas gets the larger
// one's mask with the filter applied. (After the soft rim the filter finds little to do; the
// crossing of this path leaves it a notch.)
TEST_F(LassoTest, StaircaseFilterOnlyOnCanvasesUpTo3999999Pixels) {
  const std::vector<_vec2d> pts = {{35.07, 42.15}, {74.29, 115.77}, {20.64, 71.16}, {79.77, 66.5}, {87.11, 95.2},
                                   {35.07, 42.15}};
  auto crop = [&](int w, int h) {
    std::vector<uint8_t> m(size_t(w) * h, 0);
    _rectd box;
    lassoSelectionMask(pts, w, h, false, true, m.data(), box);
    std::vector<uint8_t> out;
    for (int y = 0; y < 150; y++) out.insert(out.end(), m.begin() + y * w, m.begin() + y * w + 150);
    return out;
  };
  const std::vector<uint8_t> filtered = crop(1999, 2000), plain = crop(2000, 2000);
  ASSERT_NE(filtered, plain);
  std::vector<uint8_t> expect = plain;
  antiAliasingFilter2(expect.data(), 150, 150);
  EXPECT_EQ(filtered, expect);
}

// Pockets cut off by the path and regions cut off by the canvas edge are found without seeds.
TEST_F(LassoTest, OutsideRegionsAreFoundByTheirParity) {
  struct Case {
    std::vector<_vec2d> pts;
    std::vector<std::pair<int, int>> in, out;
  } cases[] = {
      // a figure eight: both lobes in, the waist's neighbours outside
      {{{10, 10}, {50, 50}, {50, 10}, {10, 50}}, {{20, 30}, {40, 30}}, {{30, 15}, {30, 45}}},
      // leaving the canvas on the left: the part beyond the edge is cut off, the rest selected
      {{{-30, 5}, {40, 5}, {40, 40}, {-30, 40}}, {{0, 20}, {39, 39}}, {{45, 20}, {0, 2}}},
      // a U whose gap is one cell wide: the gap is outside
      {{{10, 10}, {40, 10}, {40, 40}, {26, 40}, {26, 20}, {24.5, 20}, {24.5, 40}, {10, 40}},
       {{15, 35}, {35, 35}},
       {{25, 35}}},
      // a star whose points overlap: the centre of a pentagram is outside by even-odd
      {{{30, 5}, {44.7, 50.2}, {6.2, 22.3}, {53.8, 22.3}, {15.3, 50.2}}, {{30, 12}}, {{30, 30}}},
  };
  for (const Case& c : cases) {
    std::vector<_vec2d> pts = c.pts;
    pts.push_back(pts.front());
    std::vector<uint8_t> m(60 * 60, 0);
    _rectd box;
    lassoSelectionMask(pts, 60, 60, true, false, m.data(), box);
    for (auto [x, y] : c.in) EXPECT_EQ(m[size_t(x + y * 60)], 255) << x << "," << y;
    for (auto [x, y] : c.out) EXPECT_EQ(m[size_t(x + y * 60)], 0) << x << "," << y;
  }
}

// The row table answers like the crossing test of every point, edges and vertices included.
TEST(RowParity, AgreesWithTheCrossingTest) {
  const std::vector<_vec2d> poly = {{3, 2}, {17.5, 4}, {9, 9}, {19, 15}, {2, 14.5}, {8, 8}, {3, 2}};
  _rowparity rows;
  rows.build(poly.data(), int(poly.size()), 0.5, 20);
  _rowparity whole;
  whole.build(poly.data(), int(poly.size()), 0, 20);
  for (int r = 0; r < 20; r++)
    for (double x = -1; x < 21; x += 0.25) {
      ASSERT_EQ(rows.inside(r, x), pnpolyd2(int(poly.size()), poly.data(), x, r + 0.5)) << x << "," << r;
      ASSERT_EQ(whole.inside(r, x), pnpolyd2(int(poly.size()), poly.data(), x, r)) << x << "," << r;
    }
}

// ---- The freehand stabiliser ----

// A pointer trace with a right-angle corner: 2.5 ms samples, a stop in the middle, then a return.
std::vector<std::array<double, 3>> cornerTrace() {
  std::vector<std::array<double, 3>> t;
  double x = 20, y = 20;
  for (int i = 0; i < 120; i++) t.push_back({0.0025, x += 0.8, y});
  for (int i = 0; i < 10; i++) t.push_back({0.0025, x, y});
  for (int i = 0; i < 120; i++) t.push_back({0.0025 + (i % 3) * 0.001, x, y += 0.8});
  for (int i = 0; i < 120; i++) t.push_back({0.004, x -= 0.6, y -= 0.6});
  return t;
}

TEST_F(LassoTest, StabiliserReplaysATraceTheSameWayTwice) {
  makeCanvas(200, 200);
  const auto trace = cornerTrace();
  for (float smoothing : {0.0f, 0.2f, 0.5f, 1.0f}) {
    SCOPED_TRACE(smoothing);
    std::vector<_vec2d> paths[2];
    std::vector<uint8_t> masks[2];
    for (int run = 0; run < 2; run++) {
      D().selectDisable();
      irf->lassoSmoothing.max = smoothing;
      freehand(trace);
      paths[run] = D().cut.lassoPts;
      D().cut.selectLassoEnd();
      masks[run] = mask();
    }
    ASSERT_GT(paths[0].size(), 10u);
    EXPECT_EQ(paths[0].size(), paths[1].size());
    for (size_t i = 0; i < std::min(paths[0].size(), paths[1].size()); i++) {
      ASSERT_EQ(paths[0][i].x, paths[1][i].x) << i;
      ASSERT_EQ(paths[0][i].y, paths[1][i].y) << i;
    }
    EXPECT_EQ(masks[0], masks[1]);
    // the path stays near the trace and never overshoots it
    for (const _vec2d& p : paths[0]) {
      EXPECT_GE(p.x, 19.0);
      EXPECT_LE(p.x, 117.0);
      EXPECT_GE(p.y, 19.0);
      EXPECT_LE(p.y, 117.0);
    }
    // no smoothing follows the pointer to the corner; smoothing cuts it
    double nearest = 1e9;
    for (const _vec2d& p : paths[0]) nearest = std::min(nearest, std::hypot(p.x - 116, p.y - 20));
    if (smoothing == 0) {
      EXPECT_LT(nearest, 1.5);
    }
    if (smoothing == 1) {
      EXPECT_GT(nearest, 3.0);
    }
    // the strongest smoothing lags far behind a quick hand; the others close the triangle drawn
    if (smoothing < 1) {
      EXPECT_EQ(maskAt(100, 40), 255) << "inside the triangle";
    } else {
      double length = 0;
      for (size_t i = 1; i < paths[0].size(); i++)
        length += std::hypot(paths[0][i].x - paths[0][i - 1].x, paths[0][i].y - paths[0][i - 1].y);
      EXPECT_LT(length, 150) << "the hand moved 294 px";
    }
  }
}

// A lasso that fails on its way (here: no room for its outline) leaves no rectangle of its own
// for a later fill or gradient to measure from, and frees its path.
TEST_F(LassoTest, AFailedLassoLeavesNoRectangleBehind) {
  makeCanvas(50, 50);
  outlineStarts = [] { throw std::bad_alloc(); };
  polygon(kSquare);
  click(11, 11);
  outlineStarts = nullptr;
  EXPECT_EQ(gtemp.lassoRect[0], -1);
  EXPECT_TRUE(D().cut.lassoPts.empty());
}

// ---- The automatic action ----

using LassoActionTest = LassoOn<DabTest>;

// The layer painted opaque grey; the triangle's inside at (30, 20), its outside at (30, 60).
class LassoAction : public LassoActionTest {
 protected:
  void SetUp() override {
    LassoActionTest::SetUp();
    identityView();
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 80; x++) put(L(), x, y, 128, 128, 128, 255);
  }
  void triangle() {
    polygon({{10, 10}, {60, 10}, {35, 40}});
    click(11, 11);
  }
  int alpha(int x, int y) { return L().pixelAt(x, y)[3]; }
};

TEST_F(LassoAction, SubtractWithoutASelectionDeletesInsteadOfFilling) {
  irf->lassoAction = 1;
  maintool = tool = TOOL_LASSO_SUBTRACT;
  triangle();
  EXPECT_EQ(alpha(30, 20), 0) << "deleted, not filled";
  EXPECT_EQ(alpha(30, 60), 255);
  EXPECT_EQ(D().selectEnable, 0) << "the action deselects";
  // Super makes a new-mode lasso delete as well
  maintool = tool = TOOL_LASSO_NEW;
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 80; x++) put(L(), x, y, 128, 128, 128, 255);
  key(KEY_SUPER, true);
  triangle();
  key(KEY_SUPER, false);
  EXPECT_EQ(alpha(30, 20), 0);
}

TEST_F(LassoAction, FillAndDeselectAreOneUndoStepWithTheLasso) {
  irf->lassoAction = 1;
  setColour(200, 10, 10);
  triangle();
  const uint8_t* p = L().pixelAt(30, 20);
  EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({200, 10, 10}));
  EXPECT_EQ(D().selectEnable, 0);
  ASSERT_EQ(H().num, 3);
  EXPECT_EQ(H().buf[0].par5, 45);
  EXPECT_EQ(H().buf[2].par5, 44);
  this->undo();
  EXPECT_EQ(H().num, 0) << "one step";
  EXPECT_EQ(L().pixelAt(30, 20)[0], 128);
  EXPECT_EQ(D().selectEnable, 0);
  this->redo();
  EXPECT_EQ(H().num, 3);
  EXPECT_EQ(L().pixelAt(30, 20)[0], 200);
  EXPECT_EQ(D().selectEnable, 0);
}

// Action 2 lays the gradient across the lasso's rectangle inside the selection only.
TEST_F(LassoAction, GradientFillsTheSelectionAcrossTheLassoAndIsOneStepWithIt) {
  irf->lassoAction = 2;
  gradglob.shape = 0;
  setColour(200, 10, 10);
  triangle();
  EXPECT_EQ(D().selectEnable, 0) << "the action deselects";
  const uint8_t* start = L().pixelAt(20, 12);
  const uint8_t* end = L().pixelAt(35, 38);
  EXPECT_GT(std::abs(int(start[0]) - int(end[0])), 20) << "a ramp from one corner to the other";
  EXPECT_EQ(L().pixelAt(30, 60)[0], 128) << "outside the lasso";
  const int records = H().num;
  for (int r = 1; r < records; r++) EXPECT_TRUE(H().joinedToPrevious(r)) << r;
  this->undo();
  EXPECT_EQ(H().num, 0) << "one step";
  EXPECT_EQ(L().pixelAt(20, 12)[0], 128);
  EXPECT_EQ(L().pixelAt(35, 38)[0], 128);
}

TEST_F(LassoAction, ShiftOnlyAddsAndReplayRunsNoAction) {
  irf->lassoAction = 3;
  // Shift held: the tool is in add mode and the lasso only adds to the selection
  D().selectAll();
  maintool = tool = TOOL_LASSO_ADD;
  key(KEY_SHIFT, true);
  triangle();
  key(KEY_SHIFT, false);
  bool fired = false;
  keyb->keybForSelect(fired);
  EXPECT_EQ(alpha(30, 20), 255);
  EXPECT_EQ(D().selectEnable, 1);
  EXPECT_EQ(maskAt(70, 70), 255) << "the old selection stays";
  EXPECT_EQ(maintool, TOOL_LASSO_NEW) << "back to the chosen mode once Shift is up";

  // a replayed lasso makes the selection without the action
  D().selectDisable();
  gtemp.lassoReplay = LASSO_REPLAY;
  triangle();
  gtemp.lassoReplay = 0;
  EXPECT_EQ(alpha(30, 20), 255);
  EXPECT_EQ(maskAt(30, 20), 255);
}

// Action 4 moves the selected pixels into a new layer just above and keeps the old layer current;
// one undo takes the lasso, the cut and the layer away, one redo brings all of them back.
TEST_F(LassoAction, CutToANewLayerIsOneStepWithTheLasso) {
  irf->lassoAction = 4;
  const int layers = D().numOflayers;
  auto cutLayerAlpha = [&](int x, int y) {
    const uint8_t* p = L(1).pixelAt(x, y);
    return p ? int(p[3]) : 0;
  };
  auto expectCut = [&] {
    ASSERT_EQ(D().numOflayers, layers + 1);
    EXPECT_EQ(D().CL, 0) << "the layer cut from stays current";
    EXPECT_EQ(alpha(30, 20), 0);
    EXPECT_EQ(alpha(30, 60), 255);
    EXPECT_EQ(cutLayerAlpha(30, 20), 255);
    EXPECT_EQ(L(1).pixelAt(30, 20)[0], 128);
    EXPECT_EQ(cutLayerAlpha(30, 60), 0);
    EXPECT_EQ(D().selectEnable, 0);
  };
  triangle();
  expectCut();
  const int records = H().num;
  // the history is never trimmed inside the step, and the next change starts a step of its own
  for (int r = 1; r < records; r++) EXPECT_TRUE(H().joinedToPrevious(r)) << r;
  D().selectAll();
  EXPECT_FALSE(H().joinedToPrevious(records));
  this->undo();
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    this->undo();
    EXPECT_EQ(H().num, 0) << "one step";
    EXPECT_EQ(D().numOflayers, layers);
    EXPECT_EQ(D().CL, 0);
    EXPECT_EQ(alpha(30, 20), 255);
    EXPECT_EQ(D().selectEnable, 0);
    this->redo();
    EXPECT_EQ(H().num, records);
    expectCut();
  }
  clip.drop();
}

// Where there is nothing to cut the selection stays for the user, and an older copy is not pasted.
TEST_F(LassoAction, CutWithNothingUnderTheLassoKeepsTheSelection) {
  irf->lassoAction = 4;
  clip.drop();
  clip.data = new uint8_t[4]{1, 2, 3, 255};
  clip.width = clip.height = 1, clip.hasData = 1;
  const int layers = D().numOflayers;
  polygon({{200, 200}, {250, 200}, {225, 240}});
  click(201, 201);
  EXPECT_EQ(D().numOflayers, layers);
  EXPECT_EQ(D().selectEnable, 1);
  EXPECT_EQ(maskAt(225, 210), 255);
  EXPECT_EQ(H().num, 1) << "only the lasso";
  EXPECT_EQ(clip.width, 1) << "the older copy stays";
  clip.drop();
}

}  // namespace
