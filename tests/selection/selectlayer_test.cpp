// Selection from a layer, and deleting and filling what the selection holds, each one undo step.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../brush/dabfixture.h"
#include "history/_ctrlz.h"
#include "selection/_selection.h"

namespace {

// Fixture for selection tests on a 512 by 512 canvas; mask bytes are addressed by flat index x + y
// * W, so 5 + 5 * W is pixel (5, 5).
class SelectLayerTest : public DabTest {
 protected:
  static constexpr int W = 512;
  // Replaces the mask with a fresh zeroed one holding only the given bytes; the old pointer goes
  // to ctrlzSelectionStandart, and to commitSelection only when that returns false.
  void setMask(const std::vector<std::pair<int, uint8_t>>& bytes) {
    uint8_t* old = D().mdat;
    D().mdat = new uint8_t[W * W]();
    for (auto [i, v] : bytes) D().mdat[i] = v;
    if (!D().ctrlzSelectionStandart(old)) D().commitSelection(old);
  }
  // Samples every third pixel of the top-left 300 by 300 area (100 by 100 values), enough to
  // compare a layer before and after an undo.
  std::vector<uint32_t> pixels(int slot) {
    std::vector<uint32_t> p;
    for (int y = 0; y < 300; y += 3)
      for (int x = 0; x < 300; x += 3) p.push_back(D().getPixelFromLayer(x, y, slot));
    return p;
  }
  // Undoes the newest history step, at index num - 1.
  void undo() { D().undoHistory.undo(D().undoHistory.num - 1, true); }
  // A null result means the pixel has no tile; byte 3 is read as alpha throughout.
  const uint8_t* px(int x, int y, int slot = 0) { return L(slot).pixelAt(x, y); }
};

// Expected bytes per mode. For old 200 and new 100: add saturates 300 to 255, subtract gives 200 -
// 100 = 100, and intersect gives 200 * 100 / 255 = 78.4, truncated to 78.
TEST(SelectionModes, CombineByteTable) {
  struct {
    uint8_t o, n, add, subtract, intersect;
  } cases[] = {
      {0, 100, 100, 0, 0},      {200, 100, 255, 100, 78}, {100, 200, 255, 0, 78},
      {255, 255, 255, 0, 255},  {50, 0, 50, 50, 0},       {128, 128, 255, 0, 64},
  };
  for (auto c : cases) {
    EXPECT_EQ(combineSelection(SELECT_NEW, c.o, c.n), c.n);
    EXPECT_EQ(combineSelection(SELECT_ADD, c.o, c.n), c.add) << int(c.o) << " " << int(c.n);
    EXPECT_EQ(combineSelection(SELECT_SUBTRACT, c.o, c.n), c.subtract) << int(c.o) << " " << int(c.n);
    EXPECT_EQ(combineSelection(SELECT_INTERSECT, c.o, c.n), c.intersect) << int(c.o) << " " << int(c.n);
  }
}

TEST_F(SelectLayerTest, LayerAlphaCombinesWithTheSelectionByMode) {
  for (int mode : {SELECT_NEW, SELECT_ADD, SELECT_SUBTRACT, SELECT_INTERSECT}) {
    D().dropSelection();
    setMask({{0, 200}, {1, 100}, {5, 90}});
    put(L(), 0, 0, 1, 2, 3, 100);
    put(L(), 1, 0, 1, 2, 3, 200);
    D().selectOnLayerCtrl(0, mode);
    ASSERT_NE(D().mdat, nullptr) << mode;
    // The old mask holds 200, 100 and 90 at bytes 0, 1 and 5, and the layer alpha there is 100,
    // 200 and 0, since byte 5 was never painted.
    for (int i : {0, 1, 5})
      EXPECT_EQ(D().mdat[i], combineSelection(mode, i == 0 ? 200 : i == 1 ? 100 : 90, i == 0 ? 100 : i == 1 ? 200 : 0))
          << "mode " << mode << " byte " << i;
    undo();
    // Whatever the mode, a single undo restores the old mask byte.
    EXPECT_EQ(D().mdat[0], 200) << "one undo step";
  }
}

// The layer is empty, so even SELECT_ADD drops the existing selection instead of keeping it.
TEST_F(SelectLayerTest, EmptyLayerDeselectsEvenWhileAdding) {
  setMask({{10, 255}});
  const int n = D().undoHistory.num;
  D().selectOnLayerCtrl(0, SELECT_ADD);
  EXPECT_EQ(D().selectEnable, 0);
  EXPECT_EQ(D().mdat, nullptr);
  EXPECT_EQ(D().undoHistory.num, n + 1) << "the removal is recorded";
  undo();
  EXPECT_EQ(D().mdat[10], 255);
}

TEST_F(SelectLayerTest, MaskLayerSelectsByGreyAndItsDefault) {
  L().mask = 1;
  for (uint8_t def : {0, 1}) {
    L().freeAllTiles();
    L().maskDefault = def;
    put(L(), 3, 4, 200, 100, 50, 255);  // grey (int)(0.299 r + 0.587 g + 0.114 b + 0.5) = 124
    put(L(), 5, 4, 200, 100, 50, 0);    // transparent: the default
    D().selectOnLayerCtrl(0, SELECT_NEW);
    ASSERT_NE(D().mdat, nullptr);
    EXPECT_EQ(D().mdat[3 + 4 * W], 124);
    // A transparent pixel or a missing tile takes the layer default: maskDefault 0 selects it
    // fully (255), and 1 leaves it unselected.
    EXPECT_EQ(D().mdat[5 + 4 * W], def ? 0 : 255);
    EXPECT_EQ(D().mdat[400 + 400 * W], def ? 0 : 255) << "no tile";
  }
}

TEST_F(SelectLayerTest, CutAlphaRectangleCountsOnlyVisiblePixels) {
  setMask({{10 + 10 * W, 255}, {20 + 30 * W, 255}, {40 + 50 * W, 9}});
  put(L(), 20, 30, 1, 1, 1, 255);
  put(L(), 10, 10, 1, 1, 1, 0);
  int x1, y1, x2, y2, w, h;
  D().getSelectedRect(x1, y1, x2, y2, w, h);
  // The right and bottom edges are exclusive: x runs from 10 to 40, so x2 is 41 and w is 31.
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2, w, h}), std::vector<int>({10, 10, 41, 51, 31, 41}));
  D().getSelectedRect_cutAlpha(x1, y1, x2, y2, w, h);
  // Only (20, 30) is both selected and opaque; (10, 10) has alpha 0, and (40, 50) has no paint.
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2, w, h}), std::vector<int>({20, 30, 21, 31, 1, 1}));
  L().freeAllTiles();
  D().getSelectedRect_cutAlpha(x1, y1, x2, y2, w, h);
  // With no visible pixel the rectangle comes back inverted, starting at W and ending at 1.
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({W, W, 1, 1})) << "only transparent pixels";
}

// m = 128 over opaque paint leaves alpha 127; a mask layer darkens towards black where selected.
TEST_F(SelectLayerTest, DeleteLowersAlphaByTheMaskAndUndoesExactly) {
  for (int x = 0; x < 300; x++)
    for (int y = 0; y < 40; y++) put(L(), x, y, 10, 20, 30, 255);
  setMask({{5 + 5 * W, 128}, {6 + 5 * W, 255}, {250 + 20 * W, 255}});
  const auto before = pixels(0);
  D().deleteAllFromSelection();
  EXPECT_EQ(px(5, 5)[3], 127);
  EXPECT_EQ(px(6, 5)[3], 0);
  EXPECT_EQ(px(7, 5)[3], 255);
  EXPECT_EQ(px(250, 20)[3], 0);
  EXPECT_EQ(D().selectEnable, 1) << "the selection stays";
  undo();
  EXPECT_EQ(pixels(0), before);
  EXPECT_EQ(px(5, 5)[3], 255);

  L().freeAllTiles();
  L().mask = 1;
  L().maskDefault = 0;
  put(L(), 5, 5, 200, 200, 200, 255);
  D().deleteAllFromSelection();
  EXPECT_EQ(px(5, 5)[0], 99) << "(int)(200 x 127/255)";
  EXPECT_EQ(px(250, 20)[0], 0) << "a missing tile starts from the default white";
}

TEST_F(SelectLayerTest, FillCoversTheCanvasTheLockedTilesOrTheSelection) {
  setColour(20, 60, 200);
  D().fillAll(false);
  for (auto [x, y] : {std::pair{0, 0}, {511, 511}, {300, 7}}) {
    const uint8_t* p = px(x, y);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2], p[3]}), std::vector<int>({20, 60, 200, 255}));
  }
  undo();
  // Undo removes the tiles the fill created, so an untouched pixel reads as null again.
  EXPECT_EQ(px(300, 7), nullptr);

  // the transparency lock fills only the tiles the layer has
  put(L(), 10, 10, 0, 0, 0, 255);
  L().preserveOpacity = 1;
  D().fillAll(false);
  EXPECT_EQ(px(10, 10)[2], 200);
  EXPECT_EQ(px(400, 400), nullptr);
  L().preserveOpacity = 0;
  L().freeAllTiles();

  // a half-selected pixel is filled half, not a quarter
  setMask({{100 + 100 * W, 128}, {101 + 100 * W, 255}});
  D().fillAll(false);
  // A tolerance of 1 allows for rounding of 128 / 255 coverage.
  EXPECT_NEAR(px(100, 100)[3], 128, 1);
  EXPECT_EQ(px(101, 100)[3], 255);
  // The fill may not have created a tile here, so the alpha is checked only when one exists.
  if (const uint8_t* p = px(102, 100)) EXPECT_EQ(p[3], 0) << "outside the selection";
}

}  // namespace
