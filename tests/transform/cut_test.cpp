// Lifting pixels into a free transform, and cancel putting every byte back.
#include <array>

#include "cutfixture.h"
#include "history/_ctrlz.h"
#include "windows/_closealldocs.h"
#include "windows/_tools.h"

namespace {

// Per the cases, the lift takes min(alpha, selection) and the layer keeps alpha minus that: 255
// with 128 lifts 128 and leaves 127.
TEST_F(CutTest, SelectionByteSplitsAlphaBetweenLayerAndLift) {
  struct {
    int alpha, sel, left, lift;
    const char* why;
  } cases[] = {
      {255, 255, 0, 255, "fully selected: all of it lifts"},
      {255, 128, 127, 128, "half selected: the selection's share lifts"},
      {100, 128, 0, 100, "alpha below the selection: all of the alpha lifts"},
      {200, 0, 200, 0, "inside the box but unselected: nothing lifts"},
  };
  std::vector<std::array<int, 3>> sel;
  for (int k = 0; k < 4; k++) {
    put(L(), 10 + k, 20, 1, 2, 3, uint8_t(cases[k].alpha));
    sel.push_back({10 + k, 20, cases[k].sel});
  }
  // Selection 1 at (10, 21) makes the box two rows high. Column 13, selected at 0, falls outside
  // it, so the width is 3.
  sel.push_back({10, 21, 1});  // a second row, so the unselected case lies inside the box
  select(sel);
  ASSERT_TRUE(D().Cut());
  EXPECT_EQ(K().bufWidth, 3);
  EXPECT_EQ(K().bufHeight, 2);
  // the box spans the selected columns 10..12; column 13 (selection 0) lies outside it
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(L().pixelAt(10 + k, 20)[3], cases[k].left) << cases[k].why;
    EXPECT_EQ(lifted(0, k, 0)[3], cases[k].lift) << cases[k].why;
    EXPECT_EQ(lifted(0, k, 0)[0], 1) << "colour is copied";
  }
  EXPECT_EQ(L().pixelAt(13, 20)[3], cases[3].left) << cases[3].why;
  EXPECT_EQ(K().active, 1);
  EXPECT_EQ(maintool, TOOL_TRANSFORM);
}

// Cancel must restore layer and mask exactly, leave the history count unchanged and leave top
// below num, so there is nothing to redo.
TEST_F(CutTest, CancelRestoresLayerAndMaskAndLeavesNothingToRedo) {
  for (bool withSelection : {true, false}) {
    SCOPED_TRACE(withSelection ? "selection" : "whole layer");
    D().dropSelection();
    L().freeAllTiles();
    paint(0, 30, 40, 90, 70);
    // Full, half and faint selection bytes, so cancel has to put back partial lifts too.
    if (withSelection) select({{35, 45, 255}, {36, 45, 128}, {60, 60, 7}, {89, 69, 255}});
    const std::vector<uint8_t> layerBefore = bytes(), maskBefore = mask();
    const int numBefore = H().num;
    // Lasso is set so cancel must bring back this tool rather than the brush.
    maintool = tool = TOOL_LASSO_NEW;
    ASSERT_TRUE(D().Cut());
    EXPECT_EQ(K().wholeLayer, withSelection ? 0 : 1);
    EXPECT_NE(bytes(), layerBefore) << "pixels were lifted";
    K().disableEsc();
    EXPECT_EQ(bytes(), layerBefore);
    EXPECT_EQ(mask(), maskBefore);
    EXPECT_EQ(H().num, numBefore);
    EXPECT_LT(H().top, H().num) << "nothing to redo";
    EXPECT_EQ(K().active, 0);
    EXPECT_EQ(maintool, TOOL_LASSO_NEW);
    EXPECT_EQ(L().cutd, nullptr);
    EXPECT_EQ(D().cutMerged, nullptr);
  }
}

TEST_F(CutTest, ClosingTheWindowPutsTheLiftedPixelsBackFirst) {
  paint(0, 20, 20, 40, 40);
  const std::vector<uint8_t> before = bytes();
  ASSERT_TRUE(D().Cut());
  // Closing while a lift is active must end it with the layer equal to its bytes from before Cut.
  _closealldocs::start();
  EXPECT_EQ(K().active, 0);
  EXPECT_EQ(bytes(), before) << "a save from the close question keeps every pixel";
  // Reset so that later tests do not see a close in progress.
  _closealldocs::running = false;
}

TEST_F(CutTest, CancelTakesBackOnlyItsOwnRecords) {
  paint(0, 0, 0, 20, 20);
  ASSERT_TRUE(D().Cut());
  // something else landed on top of the start's record: cancel leaves the history alone
  const uint8_t other[1] = {5};
  // A selection record written after the start's record. Cancel must then leave the count as it
  // is, yet still end the lift and free cutMerged.
  H().selection(0, 1, other, -1, -1, nullptr);
  const int n = H().num;
  K().disableEsc();
  EXPECT_EQ(H().num, n);
  EXPECT_EQ(K().active, 0);
  EXPECT_EQ(D().cutMerged, nullptr);
}

// A history that cannot trim (every record joined to the one before) stays at its record limit.
TEST_F(CutTest, HistoryAtItsLimitRefusesTheStartAndKeepsEveryPixel) {
  for (bool withSelection : {true, false}) {
    SCOPED_TRACE(withSelection ? "selection" : "whole layer");
    D().dropSelection();
    L().freeAllTiles();
    paint(0, 30, 40, 90, 70);
    if (withSelection) select({{35, 45, 255}, {89, 69, 255}});
    H().clearAllCtrlzMemory();
    H().standart();
    // Merge-down records fill the history; one slot is left free when a selection exists. Cut must
    // still fail, and the count must come back to this value.
    for (int r = 0; r < CTRLZ_RECORDS - (withSelection ? 1 : 0); r++) H().buf[r].type = CTRLZ_MERGE_DOWN;
    H().first = 0;
    H().num = CTRLZ_RECORDS - (withSelection ? 1 : 0);
    H().top = H().num - 1;
    const std::vector<uint8_t> layerBefore = bytes(), maskBefore = mask();
    EXPECT_FALSE(D().Cut());
    EXPECT_EQ(K().active, 0);
    EXPECT_EQ(K().lifted, 0);
    EXPECT_EQ(L().cutd, nullptr);
    EXPECT_EQ(bytes(), layerBefore);
    EXPECT_EQ(mask(), maskBefore);
    EXPECT_EQ(H().num, CTRLZ_RECORDS - (withSelection ? 1 : 0)) << "the selection record is taken back";
    // Records and counters are cleared so the next pass and the teardown start from an empty
    // history.
    for (int r = 0; r < CTRLZ_RECORDS; r++) H().buf[r].reset();
    H().num = H().top = H().first = 0;
  }
}

TEST_F(CutTest, AllZeroMaskLiftsTheWholeLayer) {
  paint(0, 5, 6, 15, 16);
  // Value-initialised, so every mask byte is 0 while selectEnable is 1.
  D().mdat = new uint8_t[size_t(wh())]();
  D().selectEnable = 1;
  ASSERT_TRUE(D().Cut());
  EXPECT_EQ(K().wholeLayer, 1);
  // The whole-layer frame fits the painted rectangle from (5, 6) to (15, 16).
  EXPECT_EQ(K().corners[0], _vec2d(5, 6));
  EXPECT_EQ(K().corners[2], _vec2d(15, 16));
}

TEST_F(CutTest, EmptyLayerStartsNothing) {
  const int n = H().num;
  EXPECT_FALSE(D().Cut());
  EXPECT_EQ(K().active, 0);
  EXPECT_EQ(H().num, n);
}

TEST_F(CutTest, HalfOpacityHalvesAlphaOnlyInTheMergedImage) {
  paint(0, 0, 0, 4, 4);
  L().opacity = 0.5f;
  ASSERT_TRUE(D().Cut());
  // 255 * 0.5 = 127.5 is stored as 127 in the merged image, while the lifted buffer keeps 255.
  EXPECT_EQ(D().cutMerged[3], 127);
  EXPECT_EQ(lifted(0, 0, 0)[3], 255);
}

TEST_F(CutTest, OddRectangleCentreRoundsTowardZero) {
  paint(0, 10, 10, 15, 13);
  ASSERT_TRUE(D().Cut());
  // The rectangle 10..15 x 10..13 has centre (12.5, 11.5), which is expected as (12, 11).
  EXPECT_EQ(K().center, _vec2d(12, 11));
  // Before any edit, the original corners equal the current ones.
  for (int k = 0; k < 4; k++) EXPECT_EQ(K().origCorners[k], K().corners[k]);
}

TEST_F(CutTest, MaskLayerLiftRaisesTheMaskTowardWhite) {
  L().mask = 1;
  L().maskDefault = 1;  // unpainted is black
  select({{3, 3, 255}, {4, 3, 100}});
  ASSERT_TRUE(D().Cut());
  // the missing tile was first filled with black, then raised by the selection
  EXPECT_EQ(L().pixelAt(3, 3)[0], 255);
  EXPECT_EQ(L().pixelAt(4, 3)[0], 100);
  EXPECT_EQ(lifted(0, 0, 0)[3], 255);
  EXPECT_EQ(lifted(0, 1, 0)[3], 100);
}

TEST_F(CutTest, FailedAllocationChangesNothing) {
  paint(0, 0, 0, 50, 50);
  select({{1, 1, 255}, {40, 40, 255}});
  const std::vector<uint8_t> layerBefore = bytes(), maskBefore = mask();
  const int n = H().num;
  // A 1000-byte limit makes Cut fail after a selection has been made. It must show exactly one
  // message and leave layer, mask, history and lift state unchanged.
  cutMemoryLimit = 1000;
  std::vector<std::string> shown;
  {
    // The log collects shown messages only inside this block.
    tstest::MessageLog log(shown);
    EXPECT_FALSE(D().Cut());
  }
  EXPECT_EQ(bytes(), layerBefore);
  EXPECT_EQ(mask(), maskBefore);
  EXPECT_EQ(H().num, n);
  EXPECT_EQ(K().active, 0);
  EXPECT_EQ(D().cutMerged, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Not enough memory");
}

TEST_F(CutTest, FrameFirstLiftSoftensOnlySlantedEdges) {
  paint(0, 0, 0, 200, 200);
  ASSERT_TRUE(D().Cut());
  // Turning the frame off after Cut puts the pixels back, with lifted 0 and (0, 0) opaque again.
  K().disableGizmo();
  EXPECT_EQ(K().lifted, 0);
  EXPECT_EQ(bytes()[3], 255) << "the pixels are back";
  setFrame({_vec2d(20, 20), _vec2d(60, 20), _vec2d(60, 60), _vec2d(20, 60)});
  ASSERT_TRUE(D().CutGizmo());
  int partial = 0;
  for (int y = 0; y < K().bufHeight; y++)
    for (int x = 0; x < K().bufWidth; x++) partial += lifted(0, x, y)[3] % 255 != 0;
  EXPECT_EQ(partial, 0) << "an axis-aligned frame lifts whole pixels";
  K().disableGizmo();
  // A square turned 45 degrees (a diamond), so all four edges are slanted.
  setFrame({_vec2d(100, 20), _vec2d(140, 60), _vec2d(100, 100), _vec2d(60, 60)});
  ASSERT_TRUE(D().CutGizmo());
  partial = 0;
  for (int y = 0; y < K().bufHeight; y++)
    for (int x = 0; x < K().bufWidth; x++) partial += lifted(0, x, y)[3] % 255 != 0;
  EXPECT_GT(partial, 0) << "pixels along slanted edges lift in part";
  K().disableEsc();
  const std::vector<uint8_t> back = bytes();
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 200; x++) ASSERT_EQ(back[(size_t(y) * 512 + x) * 4 + 3], 255) << x << "," << y;
}

}  // namespace
