/*
 * Tests bulk image transfer between buffers and layers. The loaders copy a w x h RGBA buffer into
 * tiles, either swapping the first and third bytes or not, and widen the tile bounds and dirty
 * rectangle. Other tests cover the solid-colour fill, greyscale paste into masks with one undo
 * record per paste, getImageFromLayer (which returns a new[] buffer cropped to the layer's
 * content, owned by the caller) and 128 x 128 previews. image builds a buffer with every pixel set
 * to the same four bytes, and expectPixel reads a layer pixel back at canvas coordinates.
 */
#include <gtest/gtest.h>

#include <vector>

#include "docfixture.h"

using Transfer = DocTest;

namespace {
std::vector<uint8_t> image(int w, int h, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  // The size is computed in size_t, so large w x h x 4 products are not done in int.
  std::vector<uint8_t> v(size_t(w) * h * 4);
  for (size_t i = 0; i < v.size(); i += 4) v[i] = a, v[i + 1] = b, v[i + 2] = c, v[i + 3] = d;
  return v;
}
void expectPixel(_layer& l, int x, int y, int r, int g, int b, int a) {
  const uint8_t* p = l.pixelAt(x, y);
  // An ASSERT inside this void helper returns only from the helper, so the test goes on to report
  // its other checks.
  ASSERT_NE(p, nullptr) << x << "," << y;
  EXPECT_EQ(p[0], r) << x << "," << y;
  EXPECT_EQ(p[1], g) << x << "," << y;
  EXPECT_EQ(p[2], b) << x << "," << y;
  EXPECT_EQ(p[3], a) << x << "," << y;
}
}  // namespace

TEST_F(Transfer, ChannelOrderOfTheLoaders) {
  makeDoc(64, 64, 2);
  auto src = image(2, 2, 10, 20, 30, 255);
  L(0).loadFon(2, 2, src.data());
  // loadFon swaps bytes 0 and 2 (10, 20, 30 is stored as 30, 20, 10), while loadFonNotInvert keeps
  // the order.
  expectPixel(L(0), 1, 1, 30, 20, 10, 255);
  L(1).loadFonNotInvert(2, 2, src.data());
  expectPixel(L(1), 1, 1, 10, 20, 30, 255);
  EXPECT_EQ(D().needRedraw.load(), 1);
  EXPECT_EQ(D().canvas.docPutx2, 64);
}

TEST_F(Transfer, TransparentSourceWidensBoundsOnly) {
  makeDoc(300, 200, 1);
  auto clear = image(300, 200, 1, 2, 3, 0);
  L().loadFon(300, 200, clear.data());
  EXPECT_EQ(L().minTileX, 80);
  // Bounds widen to the whole placement even without allocation. 300 columns from grid 10240 end
  // at 10539, and 10539 / 128 = 82. 200 rows end at 10439, which is in tile row 81.
  EXPECT_EQ(L().maxTileX, 82);  // grid pixels 10240..10539
  EXPECT_EQ(L().maxTileY, 81);
  for (int ty = 80; ty <= 81; ty++)
    for (int tx = 80; tx <= 82; tx++) EXPECT_EQ(L().tiles.dataAt(ty * 512 + tx), nullptr);
  // A recount from the tiles that actually exist finds none, so the bounds become empty.
  L().calculateMinmaxtileAll();
  EXPECT_TRUE(L().boundsEmpty());
}

TEST_F(Transfer, FullTilesAfterLoad) {
  makeDoc(256, 256, 1);
  auto opaque = image(256, 256, 5, 5, 5, 255);
  L().loadFon(256, 256, opaque.data());
  // Opaque loads set each tile's full flag directly, and calculateOpt then reports a single rect
  // for the 2 x 2 block.
  EXPECT_EQ(L().tiles.peek(80 * 512 + 80)->full, 1);
  EXPECT_EQ(L().tiles.peek(81 * 512 + 81)->full, 1);
  L().calculateOpt();
  EXPECT_EQ(L().numOpaqueRects, 1);
}

TEST_F(Transfer, LoadOutsideTheCanvasAndOffTheGrid) {
  makeDoc(100, 100, 1);
  auto src = image(10, 10, 1, 2, 3, 255);
  // Canvas -5 is grid 10235, and 10235 / 128 = 79, hence tile column 79.
  L().loadFonXY(-5, -5, 10, 10, src.data());
  expectPixel(L(), -5, -5, 3, 2, 1, 255);
  expectPixel(L(), 4, 4, 3, 2, 1, 255);
  EXPECT_EQ(L().minTileX, 79);

  // a placement hanging over the grid's edge keeps what lies on the grid and drops the rest
  auto wide = image(200, 1, 9, 9, 9, 255);
  // Canvas -10340 is grid -100, so the first 100 source pixels are dropped and canvas -10240 (grid
  // 0) is the first pixel kept.
  L().loadFonXY(-10240 - 100, 50, 200, 1, wide.data());
  expectPixel(L(), -10240, 50, 9, 9, 9, 255);
  EXPECT_EQ(L().minTileX, 0);
  // This placement starts at grid 65486, so only its first 50 pixels land on the grid, ending at
  // grid 65535 in tile 511.
  L().loadFonXY(65536 - 10240 - 50, 60, 200, 1, wide.data());
  expectPixel(L(), 65536 - 10240 - 1, 60, 9, 9, 9, 255);
  EXPECT_EQ(L().maxTileX, 511);
  L().loadFonXY(-100000, -100000, 200, 1, wide.data());  // wholly off: nothing happens
  EXPECT_EQ(L().minTileY, 79);
}

TEST_F(Transfer, ToneColorFillsTheCanvas) {
  makeDoc(130, 3, 1);
  // The 130-pixel width spans two tile columns. Green 0.5 x 255 = 127.5 is stored as 127.
  L().loadFonToneColor(0, 0, _rgbaf{1.0f, 0.5f, 0.0f, 1.0f});
  expectPixel(L(), 129, 2, 255, 127, 0, 255);
  _layer& l = L();
  l.freeAllTiles();
  l.loadFonToneColor(0, 0, _rgbaf{1.0f, 1.0f, 1.0f, 0.003f});  // alpha truncates to 0
  EXPECT_TRUE(l.boundsEmpty());
}

// The source's alpha scales its grey value, and the stored mask pixel is always opaque. Pixels
// outside the pasted area keep the black default.
TEST_F(Transfer, MaskPasteAsGrey) {
  makeDoc(200, 200, 1);
  _layer& m = L();
  m.mask = 1;
  m.maskDefault = 1;  // black
  auto white = image(4, 4, 255, 255, 255, 255);
  m.insertBufToMaskXY(10, 10, 4, 4, white.data());
  expectPixel(m, 10, 10, 255, 255, 255, 255);
  expectPixel(m, 13, 13, 255, 255, 255, 255);
  expectPixel(m, 14, 14, 0, 0, 0, 255);  // untouched default
  auto half = image(1, 1, 255, 255, 255, 128);
  m.insertBufToMaskXY(50, 50, 1, 1, half.data());
  expectPixel(m, 50, 50, 128, 128, 128, 255);
  // grey of a colour: (int)(R*0.299 + G*0.587 + B*0.114 + 0.5)
  auto red = image(1, 1, 200, 0, 0, 255);
  m.insertBufToMaskXY(60, 60, 1, 1, red.data());
  // Red 200 gives 200 x 0.299 + 0.5 = 60.3, so 60.
  expectPixel(m, 60, 60, 60, 60, 60, 255);
  EXPECT_EQ(D().needRedraw.load(), 1);
  // each paste is one undo step; undoing the last brings the old pixel back
  EXPECT_EQ(D().undoHistory.num, 3);
  // Undoing the last paste restores only that paste's pixel: (60, 60) goes back to black while the
  // earlier grey at (50, 50) stays.
  D().undoHistory.undo(D().undoHistory.num - 1, true);
  expectPixel(m, 60, 60, 0, 0, 0, 255);
  expectPixel(m, 50, 50, 128, 128, 128, 255);
}

TEST_F(Transfer, MaskPasteRefusedDuringRebuild) {
  makeDoc(50, 50, 1);
  L().mask = 1;
  // While a deferred underlayer rebuild is pending, the paste is dropped and nothing is allocated.
  D().splitPending = 1;
  auto white = image(1, 1, 255, 255, 255, 255);
  L().insertBufToMaskXY(0, 0, 1, 1, white.data());
  EXPECT_TRUE(L().boundsEmpty());
}

TEST_F(Transfer, ImageFromLayerAtHalfOpacity) {
  makeDoc(100, 100, 1);
  put(L(), 7, 9, 10, 20, 30, 255);
  L().opacity = 0.5f;
  int w = 0, h = 0;
  uint8_t* buf = nullptr;
  L().getImageFromLayer(&w, &h, &buf);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(buf[0], 10);
  // Colour bytes are copied unchanged, but alpha is scaled by the layer's opacity: 255 x 0.5 =
  // 127.5, truncated to 127.
  EXPECT_EQ(buf[3], 127);
  delete[] buf;
}

// In each case (no tiles, only transparent tiles, a folder) the call returns early, so w keeps -1
// and buf stays null.
TEST_F(Transfer, ImageFromEmptyOrFolderLeavesOutputs) {
  makeDoc(100, 100, 2);
  int w = -1, h = -1;
  uint8_t* buf = nullptr;
  L(0).getImageFromLayer(&w, &h, &buf);
  EXPECT_EQ(buf, nullptr);
  EXPECT_EQ(w, -1);
  put(L(0), 1, 1, 0, 0, 0, 0);  // a tile without content
  L(0).getImageFromLayer(&w, &h, &buf);
  EXPECT_EQ(buf, nullptr);
  L(1).folder = 1;
  L(1).getImageFromLayer(&w, &h, &buf);
  EXPECT_EQ(buf, nullptr);
}

TEST_F(Transfer, ImageFromMaskIsThePaintedSquare) {
  makeDoc(100, 100, 1);
  _layer& m = L();
  m.mask = 1;
  m.maskDefault = 0;  // white
  for (int y = 20; y < 30; y++)
    for (int x = 30; x < 40; x++) put(m, x, y, 0, 0, 0, 255);
  // The hole is canvas (35, 25), which is (5, 5) in the 10 x 10 crop whose corner is (30, 20).
  m.pixelForWrite(35, 25)[3] = 0;  // a hole reads as the default, opaque white
  int w = 0, h = 0;
  uint8_t* buf = nullptr;
  m.getImageFromLayer(&w, &h, &buf);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[3], 255);
  const uint8_t* hole = buf + (5 * 10 + 5) * 4;
  EXPECT_EQ(hole[0], 255);
  EXPECT_EQ(hole[3], 255);
  delete[] buf;
}

TEST_F(Transfer, ImageFromLayerLeftOfTheCanvas) {
  makeDoc(100, 100, 1);
  put(L(), -20, -30, 1, 1, 1, 255);
  put(L(), -18, -29, 1, 1, 1, 255);
  int w = 0, h = 0;
  uint8_t* buf = nullptr;
  L().getImageFromLayer(&w, &h, &buf);
  ASSERT_NE(buf, nullptr);
  // The content spans x -20..-18 and y -30..-29, giving 3 x 2.
  EXPECT_EQ(w, 3);  // exactly the content, not stretched to canvas x 0
  EXPECT_EQ(h, 2);
  delete[] buf;
}

TEST_F(Transfer, ThumbnailOfWideCanvas) {
  makeDoc(2000, 1000, 1);
  // loadFon swaps the bytes, so the layer stores R = 255 and the preview's first byte reads 255.
  auto red = image(2000, 1000, 0, 0, 255, 255);  // B, G, R, A
  L().loadFon(2000, 1000, red.data());
  std::vector<uint8_t> pic(128 * 128 * 4);
  L().renderPreview(pic.data());
  auto at = [&](int c, int r) { return &pic[(r * 128 + c) * 4]; };
  EXPECT_EQ(at(0, 0)[0], 255);
  EXPECT_EQ(at(127, 63)[0], 255);
  EXPECT_EQ(at(127, 63)[3], 255);
  // A 2:1 canvas is scaled to 128 x 64 at the top of the preview: row 63 is covered, and row 64
  // onward is cleared to transparent.
  for (int c = 0; c < 128; c++) {
    EXPECT_EQ(at(c, 63)[3], 255) << c;
    EXPECT_EQ(at(c, 64)[3], 0) << c;
  }
}

TEST_F(Transfer, ThumbnailOfMasksAndEmptyLayers) {
  makeDoc(128, 128, 2);
  // The buffer is prefilled with 7 so a cleared result shows as zeros.
  std::vector<uint8_t> pic(128 * 128 * 4, 7);
  L(0).renderPreview(pic.data());
  EXPECT_EQ(pic[0], 0);  // an empty layer is a cleared picture
  EXPECT_EQ(pic[3], 0);
  _layer& m = L(1);
  m.mask = 1;
  m.maskDefault = 1;
  m.renderPreview(pic.data());  // an empty black mask shows its default everywhere
  EXPECT_EQ(pic[(127 * 128 + 127) * 4 + 0], 0);
  EXPECT_EQ(pic[(127 * 128 + 127) * 4 + 3], 255);
  // The canvas is 128 x 128, so canvas (3, 3) maps one to one onto preview pixel (3, 3).
  put(m, 3, 3, 200, 0, 0, 255);
  m.renderPreview(pic.data());
  EXPECT_EQ(pic[(3 * 128 + 3) * 4 + 0], 59);  // grey of (200, 0, 0)
  EXPECT_EQ(pic[(3 * 128 + 3) * 4 + 3], 255);
}
