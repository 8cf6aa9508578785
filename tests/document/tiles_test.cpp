/*
 * Tests the tiled pixel store behind each layer: a fixed 512 x 512 grid of 128-pixel RGBA tiles in
 * which canvas pixel (0, 0) sits at grid pixel 10240, so it falls in tile (80, 80). The tests
 * check how canvas coordinates map to tile indices, and that reads and writes off the grid touch
 * nothing. They also check that bounds queries free transparent or default-coloured border tiles
 * and cache the trimmed rectangle, that opaque rectangles come only from full tiles, and how the
 * document's dirty rectangle grows. put writes one RGBA pixel at canvas coordinates, and
 * expectRect's right and bottom edges are one past the content.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "docfixture.h"
#include "files/_options.h"

using Tiles = DocTest;

// The constants must agree with each other: 512 x 128 = 65536 grid pixels per side, 512 x 512 =
// 262144 tiles, 128 x 128 x 4 = 65536 bytes per tile, and 10240 / 128 = 80 is the tile column of
// canvas x 0.
TEST(TileGrid, Geometry) {
  EXPECT_EQ(TILES_PER_SIDE, 512);
  EXPECT_EQ(TILE_SIZE, 128);
  EXPECT_EQ(GRID_PIXELS, 65536);
  EXPECT_EQ(GRID_ORIGIN, 10240);
  EXPECT_EQ(GRID_ORIGIN / TILE_SIZE, 80);
  EXPECT_EQ(TILE_COUNT, 262144);
  EXPECT_EQ(TILE_BYTES, 65536);
  // every grid pixel outside [0, 65536) has no tile: no negative or wrapped index
  const struct {
    // A tile index is row x 512 + column. For example, (0, 128) is row 1, giving 512, and (65535,
    // 65535) is tile (511, 511), giving 511 x 512 + 511 = 262143. Off-grid points give -1.
    int64_t gx, gy;
    int idx;
  } cases[] = {{0, 0, 0},         {127, 127, 0},      {128, 0, 1},      {0, 128, 512},
               {65535, 65535, TILE_COUNT - 1},        {-1, 0, -1},      {0, -1, -1},
               {65536, 0, -1},    {0, 65536, -1},     {-129, 300, -1},  {int64_t(1) << 40, 0, -1}};
  for (auto& c : cases) EXPECT_EQ(_layer::tileIndexOfGrid(c.gx, c.gy), c.idx) << c.gx << "," << c.gy;
}

// The options carry their own copy of the grid geometry, and it has to match the compile-time
// constants and shifts used by the layer code.
TEST(TileGrid, OptionsDescribeTheSameGrid) {
  _options o;
  EXPECT_EQ(o.tilesPerSide, TILES_PER_SIDE);
  EXPECT_EQ(o.tilesPerSideLog2, TILES_SHIFT);
  EXPECT_EQ(o.tileSize, TILE_SIZE);
  EXPECT_EQ(o.tileSizeLog2, TILE_SHIFT);
}

// The expected tile bounds are inverted sentinels, 10000 for the minimum and -10000 for the
// maximum, and a pixel rect starting at -33333 means empty. Both must hold before any tile exists.
TEST_F(Tiles, NewLayerIsEmptyEverywhere) {
  makeDoc(300, 200, 1);
  _layer& l = L();
  EXPECT_EQ(l.xoffset, 10240);
  EXPECT_EQ(l.yoffset, 10240);
  EXPECT_EQ(l.minTileX, 10000);
  EXPECT_EQ(l.minTileY, 10000);
  EXPECT_EQ(l.maxTileX, -10000);
  EXPECT_EQ(l.maxTileY, -10000);
  expectRect(l.getLayerpixelsRect(), -33333, -1, -1, -1);
  l.calculateOpt();
  EXPECT_EQ(l.numOpaqueRects, 0);
  // On an empty layer the refresh leaves an inverted dirty rectangle, with x1 greater than x2, but
  // still raises needRedraw.
  D().refreshMinMaxTiles(0);
  EXPECT_GT(D().canvas.docPutx1, D().canvas.docPutx2);
  EXPECT_GT(D().canvas.docPuty1, D().canvas.docPuty2);
  EXPECT_EQ(D().needRedraw.load(), 1);
  EXPECT_EQ(l.name, L"Layer 0");
  EXPECT_EQ(l.colorTag, 0xFFB4B4B4u);
}

TEST_F(Tiles, PixelZeroLiesInTile80_80) {
  makeDoc(300, 200, 1);
  _layer& l = L();
  put(l, 0, 0, 1, 2, 3, 255);
  // 80 x 512 + 80 is tile (80, 80), which holds canvas pixel (0, 0).
  const int idx = 80 * 512 + 80;
  ASSERT_NE(l.tiles.dataAt(idx), nullptr);
  const uint8_t* t = l.tiles.dataAt(idx);
  EXPECT_EQ(t[0], 1);  // inner pixel (0, 0) is the tile's first byte
  EXPECT_EQ(t[3], 255);
  EXPECT_EQ(l.minTileX, 80);
  EXPECT_EQ(l.maxTileY, 80);
  // The pixel rect is exact (one pixel), while the min/max tile rect spans the whole tile, 0..128
  // in canvas pixels.
  expectRect(l.getLayerpixelsRect(), 0, 0, 1, 1);
  expectRect(D().getMinMaxTilesRect(0), 0, 0, 128, 128);
  // canvas (130, 5) is in the next tile column at inner (2, 5)
  put(l, 130, 5, 9, 9, 9, 9);
  // Canvas x 130 is 130 - 128 = 2 inside tile column 81, so the byte offset is (5 x 128 + 2) x 4 =
  // 2568.
  EXPECT_EQ(l.tiles.dataAt(80 * 512 + 81)[(5 * 128 + 2) * 4], 9);
}

TEST_F(Tiles, EmptyTileReadsPerAccessor) {
  makeDoc(300, 200, 2);
  _layer& l = L(0);
  put(l, 10, 20, 11, 22, 33, 44);
  uint8_t out[4] = {9, 9, 9, 9};
  const int w = D().canvas.width;
  // i is a byte offset into a canvas-sized RGBA buffer: (20 x 300 + 10) x 4 = 24040.
  const int i = (20 * w + 10) * 4;
  // The packed value has R in the lowest byte: 11 = 0x0B, 22 = 0x16, 33 = 0x21 and alpha 44 = 0x2C
  // give 0x2C21160B.
  EXPECT_EQ(D().getPixelsFromLayer(i, l), 0x2C21160Bu);  // R lowest
  D().getPixelsFromLayer2(i, l, out);
  EXPECT_EQ(out[2], 33);
  EXPECT_EQ(D().getPixelRedFromLayer(i, l), 44);  // alpha, despite the name
  EXPECT_EQ(D().getPixelFromLayer(10, 20, 0), 0x2C21160Bu);

  // slot 1 has no tiles at all
  _layer& e = L(1);
  EXPECT_EQ(D().getPixelsFromLayer(i, e), 0u);
  D().getPixelsFromLayer2(i, e, out);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  // The buffer is refilled with 7 so that the zeros checked next show the call really wrote them.
  std::fill(out, out + 4, 7);
  D().getPixelsFromLayer3(10, 20, e, out);
  EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
  EXPECT_EQ(D().getPixelFromLayer(10, 20, 1), 0x00FFFFFFu);  // transparent white
  EXPECT_EQ(D().getPixelRedFromLayer(i, e), 0);
  // points far off the grid read as empty instead of wrapping into other tiles
  EXPECT_EQ(D().getPixelFromLayer(-20000, 5, 0), 0x00FFFFFFu);
  D().getPixelsFromLayer3(70000, 5, l, out);
  EXPECT_EQ(out[3], 0);
}

// pixelForWrite takes canvas coordinates, and grid = canvas + offset. With offset 10240, x -10241
// is grid -1 and y 65536 - 10240 is grid 65536, one past the last row. Neither write allocates a
// tile, so the bounds stay empty.
TEST_F(Tiles, WritesOffTheGridAreRefused) {
  makeDoc(100, 100, 1);
  _layer& l = L();
  EXPECT_EQ(l.pixelForWrite(-10241, 0), nullptr);
  EXPECT_EQ(l.pixelForWrite(0, 65536 - 10240), nullptr);
  EXPECT_TRUE(l.boundsEmpty());
  EXPECT_THROW(l.tiles[-1], std::out_of_range);
  EXPECT_THROW(l.tiles[TILE_COUNT], std::out_of_range);
  // a layer moved so that the canvas overhangs the grid still writes what is on it
  l.xoffset = -50;
  // With xoffset -50, canvas 60 is grid 10, which is on the grid, while canvas 49 is grid -1,
  // which is not.
  put(l, 60, 0, 1, 1, 1, 255);
  EXPECT_EQ(l.pixelForWrite(49, 0), nullptr);
}

// Writes with alpha 0 still allocate tiles, so the layer is not bounds-empty until the query scans
// them, finds no coverage and frees them.
TEST_F(Tiles, TransparentTilesAreFreedByBoundsQuery) {
  makeDoc(300, 300, 1);
  _layer& l = L();
  put(l, 5, 5, 0, 0, 0, 0);
  put(l, 200, 200, 0, 0, 0, 0);
  EXPECT_FALSE(l.boundsEmpty());
  expectRect(l.getLayerpixelsRect(), -33333, -1, -1, -1);
  EXPECT_TRUE(l.boundsEmpty());
  EXPECT_EQ(l.tiles.dataAt(80 * 512 + 80), nullptr);
}

// x 300 / 128 = 2 puts the last write in tile 82, and both (150, 140) and (160, 250) fall in tile
// (81, 81). Only tile 81 survives trimming. pixRectValid shows the result was cached.
TEST_F(Tiles, BorderTrimmingKeepsInnerContent) {
  makeDoc(600, 600, 1);
  _layer& l = L();
  put(l, 0, 0, 0, 0, 0, 0);        // empty tile (80,80)
  put(l, 300, 300, 0, 0, 0, 0);    // empty tile (82,82)
  put(l, 150, 140, 1, 1, 1, 200);  // content in tile (81,81)
  put(l, 160, 250, 1, 1, 1, 1);
  expectRect(l.getLayerpixelsRect(), 150, 140, 161, 251);
  EXPECT_EQ(l.minTileX, 81);
  EXPECT_EQ(l.maxTileX, 81);
  EXPECT_EQ(l.pixRectValid, 1);
}

TEST_F(Tiles, CacheFollowsOffsets) {
  makeDoc(300, 300, 2);
  D().CL = 1;  // the current layer is never served from the cache; use another one
  _layer& l = L(0);
  put(l, 40, 50, 1, 1, 1, 255);
  put(l, 60, 70, 1, 1, 1, 255);
  expectRect(l.getLayerpixelsRect(), 40, 50, 61, 71);
  // The cached rect moves opposite to the offset change, because canvas = grid - offset: lowering
  // the offsets by 5 and 3 moves the content right by 5 and down by 3.
  l.xoffset -= 5;
  l.yoffset -= 3;
  expectRect(l.getLayerpixelsRect(), 45, 53, 66, 74);
}

// For a mask, only pixels that differ from the mask's default count as content. The writes at x 0
// and 100 land in tile 80 and stay default black, so that tile is freed by the bounds query. The
// white pixels at x 210..212 keep tile 81.
TEST_F(Tiles, MaskRectAgainstDefault) {
  makeDoc(400, 400, 1);
  _layer& m = L();
  m.mask = 1;
  m.maskDefault = 1;  // black
  // new mask tiles are filled with the default: opaque black
  for (int x = 0; x < 300; x += 100) put(m, x, 0, 0, 0, 0, 255);
  put(m, 210, 20, 255, 255, 255, 255);
  put(m, 212, 25, 255, 255, 255, 255);
  const uint8_t* t = m.tiles.dataAt(80 * 512 + 80);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[(3 * 128 + 3) * 4 + 3], 255);  // default black, opaque
  expectRect(m.getLayerpixelsRect(), 210, 20, 213, 26);
  // unpainted black border tiles were freed
  EXPECT_EQ(m.tiles.dataAt(80 * 512 + 80), nullptr);
  EXPECT_EQ(m.minTileX, 81);
  // a white-default mask fills new tiles with white
  _layer w;
  // A layer built outside the document through init. With maskDefault not set, a first write fills
  // the new tile with opaque white.
  w.init(100, 100, 5);
  w.mask = 1;
  uint8_t* p = w.pixelForWrite(0, 0);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[127 * 4 + 3], 255);
}

// fillTiles makes a 3 x 3 block of full tiles starting at tile (80, 80). The four expected rects,
// row by row, cover only the first two tile columns and rows in canvas pixels.
TEST_F(Tiles, OpaqueRectsNeedTwoByTwoFullTiles) {
  makeDoc(1000, 1000, 1);
  _layer& l = L();
  fillTiles(l, 80, 80, 3, 3);
  l.calculateOpt();
  ASSERT_EQ(l.numOpaqueRects, 4);
  expectRect(l.opaqueRects[0], 0, 0, 128, 128);
  expectRect(l.opaqueRects[1], 128, 0, 256, 128);
  expectRect(l.opaqueRects[2], 0, 128, 128, 256);
  expectRect(l.opaqueRects[3], 128, 128, 256, 256);

  // one pixel short of opaque breaks the tile's full flag
  l.tiles.dataAt(81 * 512 + 81)[3] = 254;
  l.optSetFull(81 * 512 + 81);
  l.calculateOpt();
  EXPECT_EQ(l.numOpaqueRects, 0);
}

TEST_F(Tiles, NoOpaqueRectsWhenSomethingShowsThrough) {
  makeDoc(1000, 1000, 2);
  _layer& strip = L(0);
  // A single column of five full tiles contains no 2 x 2 block, so it yields no rects.
  fillTiles(strip, 80, 80, 1, 5);
  strip.calculateOpt();
  EXPECT_EQ(strip.numOpaqueRects, 0);

  _layer& l = L(1);
  fillTiles(l, 80, 80, 3, 3);
  struct Case {
    const char* what;
    void (*apply)(_layer&);
  } cases[] = {
      {"opacity 0.99", [](_layer& x) { x.opacity = 0.99f; }},
      {"blend mode 1", [](_layer& x) { x.blendMode = 1; }},
      {"clipped", [](_layer& x) { x.clipping = 1; }},
      {"hidden", [](_layer& x) { x.visible = 0; }},
  };
  for (auto& c : cases) {
    // Each case starts from the opaque, normal, unclipped, visible state, so only one property
    // differs from it.
    l.opacity = 1.0f, l.blendMode = 0, l.clipping = 0, l.visible = 1;
    c.apply(l);
    l.calculateOpt();
    EXPECT_EQ(l.numOpaqueRects, 0) << c.what;
  }
  l.opacity = 1.0f, l.blendMode = 0, l.clipping = 0, l.visible = 1;
  l.calculateOpt();
  EXPECT_EQ(l.numOpaqueRects, 4);

  // inside a hidden folder above it
  D().layers[2].init(1000, 1000, 2);
  D().layers[2].arrange = 2;
  D().layers[2].folder = 1;
  D().layers[2].visible = 0;
  D().numOflayers = 3;
  l.parent = 2;
  l.calculateOpt();
  EXPECT_EQ(l.numOpaqueRects, 0);
}

TEST_F(Tiles, BoundsQueryOffMainThreadFreesNothing) {
  makeDoc(300, 300, 2);
  D().CL = 1;
  _layer& l = L(0);
  put(l, 0, 0, 0, 0, 0, 0);  // an empty tile on the border
  put(l, 140, 10, 1, 1, 1, 255);
  // std::async with launch::async runs the query on another thread. It gets the same rect, but
  // frees no tile and caches nothing.
  _rectd r = std::async(std::launch::async, [&] { return l.getLayerpixelsRect(); }).get();
  expectRect(r, 140, 10, 141, 11);
  EXPECT_NE(l.tiles.dataAt(80 * 512 + 80), nullptr);  // still there
  EXPECT_EQ(l.pixRectValid, 0);
  // on the main thread the same query trims and caches
  expectRect(l.getLayerpixelsRect(), 140, 10, 141, 11);
  EXPECT_EQ(l.tiles.dataAt(80 * 512 + 80), nullptr);
}

TEST_F(Tiles, DirtyRectangles) {
  makeDoc(500, 400, 2);
  put(L(0), 0, 0, 1, 1, 1, 1);
  put(L(1), 300, 200, 1, 1, 1, 1);
  _canvas& c = D().canvas;
  // A full refresh sets the dirty rect to the whole 500 x 400 canvas.
  D().refresh();
  EXPECT_EQ(c.docPutx2, 500);
  EXPECT_EQ(c.docPuty2, 400);
  D().needRedraw = 0;
  // Layer 1's pixel (300, 200) is in tile column 82 and tile row 81, which is canvas 256..384 by
  // 128..256. This call sets that rect without raising needRedraw.
  D().setPutsMinmaxtile(1);
  EXPECT_EQ(D().needRedraw.load(), 0);
  EXPECT_EQ(c.docPutx1, 256);
  EXPECT_EQ(c.docPuty1, 128);
  EXPECT_EQ(c.docPutx2, 384);
  EXPECT_EQ(c.docPuty2, 256);
  std::vector<int> both{0, 1};
  // For the bundle, the rect is the union of both layers' tile spans, (0, 0)..(384, 256), and
  // needRedraw is raised.
  D().refreshMinMaxTilesForBundle(both);
  EXPECT_EQ(D().needRedraw.load(), 1);
  EXPECT_EQ(c.docPutx1, 0);
  EXPECT_EQ(c.docPuty1, 0);
  EXPECT_EQ(c.docPutx2, 384);
  EXPECT_EQ(c.docPuty2, 256);
  D().refreshRect(-5, -6, 7000, 8000);  // unclamped
  EXPECT_EQ(c.docPutx1, -5);
  EXPECT_EQ(c.docPuty2, 8000);
}

// A layer with no tiles stays under 8 KiB. One pixel costs at least a whole tile, and freeAllTiles
// releases it again.
TEST_F(Tiles, EmptyLayerCostsLittle) {
  makeDoc(100, 100, 1);
  EXPECT_LT(L().tiles.memoryBytes(), 8 * 1024u);
  put(L(), 0, 0, 1, 1, 1, 1);
  EXPECT_GE(L().tiles.memoryBytes(), uint64_t(TILE_BYTES));
  L().freeAllTiles();
  EXPECT_TRUE(L().boundsEmpty());
  EXPECT_EQ(L().tiles.dataAt(80 * 512 + 80), nullptr);
}
