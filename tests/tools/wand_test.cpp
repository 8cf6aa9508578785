// The magic wand and the bucket fill: the cell test, the seed fill, gap closing in broken line art,
// growing and shrinking, and what each tool leaves in the selection, the layer and the history.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "../brush/dabfixture.h"
#include "selection/_selection.h"
#include "platform/_try.h"
#include "../selection/shapefixture.h"

namespace {

TEST(WandCell, StrictToleranceOnEveryTestedDifference) {
  struct Case {
    uint8_t seed[4];
    uint8_t px[4];
    int tolerance;
    bool match;
  } cases[] = {
      {{10, 10, 10, 255}, {10, 10, 10, 255}, 0, false},    // tolerance 0 matches nothing
      {{10, 10, 10, 255}, {10, 10, 10, 255}, 1, true},
      {{10, 10, 10, 255}, {40, 10, 10, 255}, 30, false},   // one channel at the tolerance
      {{10, 10, 10, 255}, {39, 10, 10, 255}, 30, true},
      {{10, 10, 10, 255}, {39, 39, 39, 255}, 30, true},    // each 29, a third of the sum 28
      {{10, 10, 10, 255}, {39, 39, 39, 255}, 29, false},
      {{10, 10, 10, 255}, {30, 30, 30, 255}, 21, true},
      {{10, 10, 10, 255}, {30, 30, 30, 255}, 20, false},   // channel 20 not below 20
      {{10, 10, 10, 255}, {0, 0, 0, 255}, 11, true},       // differences count both ways
      {{10, 10, 10, 255}, {10, 10, 10, 4}, 255, false},    // alpha below 5 never joins an opaque seed
      {{10, 10, 10, 255}, {10, 10, 10, 5}, 1, true},
      {{0, 0, 0, 19}, {255, 0, 200, 40}, 22, true},       // transparent seed: alpha only
      {{0, 0, 0, 19}, {0, 0, 0, 41}, 22, false},
      {{200, 0, 0, 0}, {0, 0, 0, 0}, 1, true},
      {{0, 0, 0, 20}, {255, 255, 255, 20}, 30, false},     // alpha 20 is opaque: colour counts
  };
  for (const Case& c : cases) {
    _regiontest t;
    std::copy(c.seed, c.seed + 4, t.seed);
    t.tolerance = c.tolerance;
    EXPECT_EQ(t.matches(c.px), c.match) << int(c.px[0]) << "," << int(c.px[1]) << "," << int(c.px[2]) << ","
                                         << int(c.px[3]) << " tolerance " << c.tolerance;
  }
}

// A wall path of n steps from cell 0 along row 0 of a w x 3 mask.
TEST(WandGaps, FindWayWalksAtMostThreeHundredStepsAndNeverWraps) {
  for (int steps : {1, 299, 300, 301}) {
    const int w = 310, h = 3;
    std::vector<uint8_t> m(size_t(w) * h, WORK_EMPTY);
    for (int x = 0; x <= steps; x++) m[size_t(x)] = WORK_WALL;
    std::vector<int64_t> stack, visited;
    EXPECT_EQ(findWay(0, steps, m.data(), w, h, stack, visited), steps <= FINDWAY_MAX_STEPS) << steps;
    for (int x = 0; x <= steps; x++) ASSERT_EQ(m[size_t(x)], WORK_WALL) << "visited cells are walls again";
  }
  // the last cell of a row and the first of the next are not neighbours, nor are rows 0 and h - 1
  const int w = 4, h = 3;
  std::vector<uint8_t> m(size_t(w) * h, WORK_EMPTY);
  m[3] = m[4] = WORK_WALL;
  std::vector<int64_t> stack, visited;
  EXPECT_FALSE(findWay(3, 4, m.data(), w, h, stack, visited));
  m.assign(m.size(), WORK_EMPTY);
  m[0] = m[8] = WORK_WALL;
  EXPECT_FALSE(findWay(0, 8, m.data(), w, h, stack, visited));
}

TEST(WandGaps, BridgeLeavesItsEndPointsAndIsTwoWide) {
  const int w = 12, h = 12;
  std::vector<uint8_t> m(size_t(w) * h, WORK_EMPTY);
  antiAliasingLine(2, 2, 8, 5, m.data(), w, h);  // shallow
  EXPECT_EQ(m[2 + 2 * w], WORK_EMPTY);
  EXPECT_EQ(m[8 + 5 * w], WORK_EMPTY);
  for (int x = 3; x < 8; x++) {
    const int y = int(2 + (x - 2) * 0.5f);
    EXPECT_EQ(m[size_t(x + y * w)], WORK_WALL) << x;
    EXPECT_EQ(m[size_t(x + 1 + y * w)], WORK_WALL) << x;
  }
  m.assign(m.size(), WORK_EMPTY);
  antiAliasingLine(11, 0, 11, 4, m.data(), w, h);  // steep, on the last column: no neighbour written
  for (int y = 1; y < 4; y++) EXPECT_EQ(m[size_t(11 + y * w)], WORK_WALL) << y;
  EXPECT_EQ(m[0 + 2 * w], WORK_EMPTY) << "the right-hand neighbour never wraps to the next row";
}

class WandTest : public ShapeTest {
 protected:
  static constexpr int N = 160;  // two tile columns: x >= 128 has no tile until painted
  void SetUp() override {
    ShapeTest::SetUp();
    makeCanvas(N, N);
    irf->sampleReference = false;
    irf->selectAntialias = false;
    maintool = tool = TOOL_WAND_NEW;
  }
  void TearDown() override {
    gapClockMs = savedClock;
    ShapeTest::TearDown();
  }
  // A ring of opaque black line art, 3 px thick, radius about 60 around (80, 80) (its faces are
  // longer than the 300-step wall walk), open on its right between the angles -a and a (degrees).
  void brokenRing(double a) {
    for (int y = 0; y < N; y++)
      for (int x = 0; x < N; x++) {
        const double r = std::hypot(x + 0.5 - 80, y + 0.5 - 80);
        const double at = std::atan2(y + 0.5 - 80, x + 0.5 - 80) * 180 / M_PI;
        if (r >= 59 && r < 62 && std::abs(at) > a) put(L(), x, y, 0, 0, 0, 255);
      }
  }
  int64_t (*savedClock)() = gapClockMs;
};

TEST_F(WandTest, GapClosingKeepsTheRegionInsideABrokenRing) {
  gapClockMs = [] { return int64_t(0); };  // a busy machine must not cut the search short here
  brokenRing(2);  // an opening about 4 px wide
  struct Case {
    float gap;
    bool leaks;
  } cases[] = {{0.01f, true}, {1, true}, {8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap);
    D().dropSelection();
    irf->gapSize.max = c.gap;
    D().Paint(80, 80);
    ASSERT_TRUE(D().selectEnable);
    EXPECT_EQ(maskAt(80, 80), 255);
    EXPECT_EQ(maskAt(134, 80), 255) << "inside, near the break";
    EXPECT_EQ(maskAt(5, 5), c.leaks ? 255 : 0) << "outside";
    EXPECT_EQ(maskAt(148, 80), c.leaks ? 255 : 0) << "just outside the break";
    EXPECT_EQ(maskAt(80, 20), 0) << "the line art itself";
  }
}

TEST_F(WandTest, GapClosingStopsWhenTheClockRunsOut) {
  brokenRing(2);
  static int64_t now;
  static int reads;
  now = 0, reads = 0;
  gapClockMs = [] { return reads++, now += 1000; };
  std::vector<uint8_t> m(size_t(N) * N, 0);
  const _regiontest t{D().regionSource(), {0, 0, 0, 0}, 30};
  ASSERT_TRUE(regionSeedFill(80, 80, m.data(), N, N, t));
  antiAliasingSelect(m.data(), N, N);
  EXPECT_FALSE(closeGaps(80, 80, m.data(), N, N, 300, 8));
  EXPECT_EQ(reads, 4) << "the start, then 1000, 2000 and 3000 ms later after 500, 1000 and 1500 cells";
  gapClockMs = [] { return int64_t(0); };
  EXPECT_TRUE(closeGaps(80, 80, m.data(), N, N, 300, 8));
}

TEST_F(WandTest, TransparentClicksOnMasksCompareAgainstTheMaskDefault) {
  for (uint8_t def : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "mask default " << int(def));
    L().freeAllTiles();
    L().mask = 1, L().maskDefault = def;
    const uint8_t shown = def ? 0 : 255, other = 255 - shown;
    for (int y = 10; y < 20; y++)
      for (int x = 40; x < 50; x++) put(L(), x, y, other, other, other, 255);
    put(L(), 5, 5, 0, 0, 0, 0);  // a transparent pixel is clicked
    D().dropSelection();
    D().Paint(5, 5);
    EXPECT_EQ(maskAt(6, 5), 255) << "the tile's unpainted pixels";
    EXPECT_EQ(maskAt(150, 30), 255) << "a missing tile";
    EXPECT_EQ(maskAt(45, 15), 0) << "painted the other way";
  }
  L().mask = 0;
}

TEST_F(WandTest, ModesCombineWithTheOldSelectionInOneUndoStep) {
  for (int y = 0; y < N; y++)
    for (int x = 80; x < N; x++) put(L(), x, y, 200, 0, 0, 255);
  setSelection(std::vector<uint8_t>(size_t(N) * N, 128));
  const int steps = H().num;
  struct Case {
    int tool;
    uint8_t left, right;  // the clicked transparent half, the red half
  } cases[] = {{TOOL_WAND_NEW, 255, 0},
               {TOOL_WAND_ADD, 255, 128},
               {TOOL_WAND_SUBTRACT, 0, 128},
               {TOOL_WAND_INTERSECT, 128, 0}};  // intersect halves: 255 x 128 / 255
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool);
    maintool = tool = c.tool;
    D().Paint(3, 3);
    EXPECT_EQ(H().num, steps + 1);
    EXPECT_TRUE(D().selectEnable);
    EXPECT_EQ(maskAt(10, 40), c.left);
    EXPECT_EQ(maskAt(120, 10), c.right);
    undo();
    EXPECT_EQ(maskAt(10, 40), 128) << "undone";
  }
  // without a selection every mode gives the region; a click off the canvas changes nothing
  D().dropSelection();
  maintool = TOOL_WAND_SUBTRACT;
  D().Paint(3, 3);
  EXPECT_EQ(maskAt(10, 40), 255);
  D().Paint(-1, 3);
  EXPECT_EQ(maskAt(10, 40), 255);
  irf->tolerance.max = 0;
  maintool = TOOL_WAND_NEW;
  D().Paint(3, 3);
  EXPECT_FALSE(D().selectEnable) << "tolerance 0 finds nothing: deselected";
}

// Without room for the new outline the click changes nothing: the old mask, its outline and the
// history stay, and no mask is freed twice (the sanitizer build stops at a double free).
TEST_F(WandTest, AnOutlineThatDoesNotFitLeavesTheSelectionAsItWas) {
  for (int y = 0; y < N; y++)
    for (int x = 80; x < N; x++) put(L(), x, y, 200, 0, 0, 255);
  std::vector<uint8_t> box(size_t(N) * N, 0);
  for (int y = 100; y < 140; y++)
    for (int x = 100; x < 140; x++) box[size_t(y) * N + x] = 255;
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "over a selection" : "without a selection");
    D().dropSelection();
    if (selected) setSelection(box);
    const std::vector<uint8_t> before = mask();
    const size_t lines = D().selectLines.size();
    const int enabled = D().selectEnable, steps = H().num;
    outlineStarts = [] { throw std::bad_alloc(); };
    D().Paint(3, 3);
    outlineStarts = nullptr;
    EXPECT_EQ(mask(), before);
    EXPECT_EQ(D().selectLines.size(), lines);
    EXPECT_EQ(D().selectEnable, enabled);
    EXPECT_EQ(H().num, steps) << "no step for a change that did not happen";
    D().Paint(3, 3);
    EXPECT_EQ(maskAt(10, 40), 255) << "the next click selects";
    EXPECT_EQ(H().num, steps + 1);
  }
}

TEST(WandRings, GrowAddsRingsShrinkTakesTheBorderFirst) {
  const int w = 9, h = 7;
  std::vector<uint8_t> m(size_t(w) * h, 0);
  m[4 + 3 * w] = 255;
  zatravka(2, m.data(), w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      EXPECT_EQ(m[size_t(x + y * w)], std::abs(x - 4) <= 2 && std::abs(y - 3) <= 2 ? 255 : 0) << x << "," << y;
  m.assign(m.size(), 0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) m[size_t(x + y * w)] = 255;  // a block in the corner
  zatravka(-1, m.data(), w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) EXPECT_EQ(m[size_t(x + y * w)], x >= 1 && x <= 3 && y == 1 ? 255 : 0) << x << "," << y;
}

class FillTest : public ShapeTestOn<DabTest> {
 protected:
  static constexpr int W = 512;
  void SetUp() override {
    ShapeTestOn<DabTest>::SetUp();
    irf->sampleReference = false;
    irf->selectAntialias = false;
    maintool = tool = TOOL_FILL;
    setColour(20, 60, 200);
  }
  const uint8_t* px(int x, int y) { return L().pixelAt(x, y); }
  std::vector<uint32_t> layerBytes() {
    std::vector<uint32_t> p;
    for (int y = 0; y < W; y += 7)
      for (int x = 0; x < W; x += 7) p.push_back(D().getPixelFromLayer(x, y, 0));
    return p;
  }
};

TEST_F(FillTest, PoursTheRegionWithOpacityAndUndoesExactly) {
  for (int y = 100; y < 140; y++)
    for (int x = 100; x < 140; x++) put(L(), x, y, 250, 250, 250, 255);
  put(L(), 120, 120, 0, 0, 0, 255);
  const std::vector<uint32_t> before = layerBytes();
  irf->fillOpacity = 0.5f;
  const int steps = H().num;
  D().Fill(110, 110);
  EXPECT_EQ(H().num, steps + 1);
  const uint8_t* p = px(110, 110);
  EXPECT_NEAR(p[2], (250 + 200) / 2, 2);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(px(120, 120)[0], 0) << "the black dot is not in the region";
  EXPECT_EQ(px(99, 110)[3], 0) << "the transparent outside is not in the region";
  undo();
  EXPECT_EQ(layerBytes(), before);
  EXPECT_EQ(px(110, 110)[2], 250);

  // the transparent outside takes alpha (int)(255 x 257 x 0.5) / 257
  D().Fill(300, 300);
  EXPECT_NEAR(px(300, 300)[3], 128, 1);
  EXPECT_EQ(px(300, 300)[2], 200);
  EXPECT_EQ(px(110, 110)[3], 255);
  EXPECT_EQ(px(110, 110)[2], 250) << "the square is not in the outside's region";
  undo();
  EXPECT_EQ(layerBytes(), before);

  // tolerance 0: only the clicked pixel
  irf->fillOpacity = 1;
  irf->tolerance.max = 0;
  D().Fill(105, 105);
  EXPECT_EQ(px(105, 105)[2], 200);
  EXPECT_EQ(px(106, 105)[2], 250);
}

TEST_F(FillTest, EmptyLayerFillsEverythingAndRefusedLayersStayUntouched) {
  D().Fill(3, 3);
  ASSERT_NE(px(500, 500), nullptr) << "an empty layer fills the whole canvas";
  EXPECT_EQ(px(500, 500)[2], 200);
  undo();
  const int steps = H().num;
  L().textLayer = 1;
  D().Fill(3, 3);
  L().textLayer = 0;
  L().visible = 0;
  D().Fill(3, 3);
  L().visible = 1;
  EXPECT_EQ(H().num, steps);
  EXPECT_EQ(px(3, 3), nullptr);
}

}  // namespace
