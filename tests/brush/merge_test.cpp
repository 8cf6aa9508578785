// The end of a stroke: the merge into the layer with one undo record, eraser, alpha lock,
// selection, wet paint; and scripted strokes compared with the reviewed pictures in
// tests/data/dabs/ (TESSARO_UPDATE_GOLDENS=1 writes them again after a deliberate change).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "dabfixture.h"
#include "document/_blend.h"
#include "platform/_planar.h"
#include "windows/_commands.h"

namespace {

using Path = std::vector<std::pair<double, double>>;

bool strokeBufferEmpty(const _DOCUMENT& d) {
  for (size_t i = 0; i < size_t(512) * 512; i++) {
    const uint16_t* s = d.ldataf + 4 * i;
    if (s[0] != 0 || s[1] != 1 || s[2] != 0 || s[3] != 0) return false;
  }
  return true;
}

}  // namespace

class MergeTest : public DabTest {
 protected:
  _ctrlz& H() { return D().undoHistory; }
  void undo() { H().undo(H().num - 1, true); }
  void redo() { H().undo(H().num, false); }
};

TEST_F(MergeTest, OneUndoRecordPerStrokeAndUndoRestores) {
  const std::vector<uint8_t> before = picture();
  const int n0 = H().num;
  stroke({{50, 50}, {300, 80}, {200, 300}}, 3);
  EXPECT_EQ(H().num, n0 + 1);
  EXPECT_TRUE(strokeBufferEmpty(D())) << "every merged pixel is emptied";
  const std::vector<uint8_t> after = picture();
  EXPECT_NE(after, before);
  const uint8_t* p = L().pixelAt(300, 80);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 20);
  EXPECT_EQ(p[2], 200);
  EXPECT_EQ(p[3], 255);
  stroke({{400, 400}, {450, 420}}, 3);
  EXPECT_EQ(H().num, n0 + 2);
  undo();
  undo();
  EXPECT_EQ(picture(), before);
  redo();
  EXPECT_EQ(picture(), after);
}

TEST_F(MergeTest, StrokeOffTheCanvasMergesNothingAndRecordsNothing) {
  const int n0 = H().num;
  stroke({{-200, -200}, {-100, -150}}, 3);
  EXPECT_EQ(H().num, n0);
  // half on: clamped to the document, still one record
  stroke({{-50, 100}, {40, 100}}, 3);
  EXPECT_EQ(H().num, n0 + 1);
  EXPECT_NE(L().pixelAt(0, 100), nullptr);
}

TEST_F(MergeTest, AClickIsOneDab) {
  // one dab: the press sample and its two duplicates
  const int n0 = H().num;
  M().points[0].posX = 100.2, M().points[0].posY = 120.7;
  M().points[1] = M().points[0];
  M().points[2] = M().points[0];
  M().drawLimit = 2;
  _mazok::antialiasing = 0;
  B().opacity = {100 / 255.0f, 100, 0, 1};  // the dynamics give cur = max x 255
  ifNothingDraw_cm0();
  M().mlayerToClayer();
  EXPECT_EQ(H().num, n0 + 1);
  // one disc of radius 15 centred on pixel (100, 121): alpha 100/255 everywhere inside
  int covered = 0;
  for (int y = 90; y < 160; y++)
    for (int x = 70; x < 140; x++)
      if (const uint8_t* p = L().pixelAt(x, y); p && p[3]) {
        covered++;
        EXPECT_EQ(p[3], 100) << x << "," << y;
      }
  EXPECT_EQ(covered, 697);  // integer offsets with dx^2 + dy^2 < 225
}

TEST_F(MergeTest, EraserLowersAlphaAndDeletesEmptiedTiles) {
  fillTiles(L(), GRID_ORIGIN / TILE_SIZE, GRID_ORIGIN / TILE_SIZE, 1, 1);  // canvas 0..127 opaque
  B().eraser = true;
  B().size = {400, 400, 0, 1000};
  stroke({{64, 64}}, 3);
  EXPECT_EQ(L().tiles.dataAt(L().tileIndexOfCanvas(10, 10)), nullptr) << "fully erased tile is freed";
  undo();
  ASSERT_NE(L().pixelAt(10, 10), nullptr);
  EXPECT_EQ(L().pixelAt(10, 10)[3], 255);
  // half-strength eraser
  B().opacity.cur = 128;
  B().size = {20, 20, 0, 1000};
  _mazok::antialiasing = 0;
  stroke({{60, 60}}, 3);
  EXPECT_EQ(L().pixelAt(59, 59)[3], uint8_t(std::lround((1 - 128 / 255.0f) * 255)));
}

TEST_F(MergeTest, AlphaLockKeepsAlphaAndCreatesNoTile) {
  L().preserveOpacity = 1;
  put(L(), 100, 100, 255, 255, 255, 128);
  stroke({{100, 100}, {300, 300}}, 3);
  const uint8_t* p = L().pixelAt(100, 100);
  EXPECT_EQ(p[3], 128);
  EXPECT_EQ(p[0], 20);
  EXPECT_EQ(L().tiles.dataAt(L().tileIndexOfCanvas(300, 300)), nullptr);
  // erasing still lowers alpha on a locked layer
  B().eraser = true;
  stroke({{100, 100}}, 3);
  const uint8_t* e = L().pixelAt(100, 100);
  EXPECT_TRUE(e == nullptr || e[3] == 0);
}

TEST_F(MergeTest, SelectionLimitsThePaint) {
  D().selectEnable = 1;
  if (!D().mdat) D().mdat = new uint8_t[512 * 512];
  std::fill(D().mdat, D().mdat + 512 * 512, 0);
  for (int y = 0; y < 512; y++)
    for (int x = 0; x < 256; x++) D().mdat[y * 512 + x] = x < 128 ? 255 : 128;
  stroke({{50, 200}, {450, 200}}, 3);
  EXPECT_EQ(L().pixelAt(100, 200)[3], 255);
  EXPECT_EQ(L().pixelAt(200, 200)[3], 128);
  const uint8_t* out = L().pixelAt(400, 200);
  EXPECT_TRUE(out == nullptr || out[3] == 0);
  EXPECT_TRUE(strokeBufferEmpty(D()));
}

TEST_F(MergeTest, BlendModeAppliesAtTheMerge) {
  fillTiles(L(), GRID_ORIGIN / TILE_SIZE, GRID_ORIGIN / TILE_SIZE, 1, 1);  // white, opaque
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 128; x++) put(L(), x, y, 200, 100, 50, 255);
  B().blendMode = BM_MULTIPLY;
  setColour(128, 128, 128);
  stroke({{64, 64}}, 3);
  const uint8_t* p = L().pixelAt(64, 64);
  EXPECT_NEAR(p[0], 200 * 128 / 255, 1);
  EXPECT_NEAR(p[1], 100 * 128 / 255, 1);
}

TEST_F(MergeTest, WetPaintReplacesTheLayerPixel) {
  put(L(), 10, 10, 1, 2, 3, 255);
  dilurfl = true;
  uint16_t* s = D().ldataf + 4 * (size_t(20) * 512 + 20);
  s[0] = 257 * 40, s[1] = 257 * 50, s[2] = 257 * 60, s[3] = 65535;
  M().strokeRect[0] = 0, M().strokeRect[1] = 0;
  M().strokeRect[2] = 64, M().strokeRect[3] = 64;
  M().mlayerToClayer();
  const uint8_t* p = L().pixelAt(20, 20);
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(L().pixelAt(10, 10)[0], 1) << "an untouched stroke pixel keeps the layer's own";
}

// Scripted strokes over a 512 x 512 layer against the reviewed pictures.
// The normal merge takes whole runs of stroke pixels in vector lanes; at every vector width it
// must store what the merge rule gives pixel by pixel (the level without vectors). Strokes of
// two sizes, part of their pixels replaced by arbitrary stroke words (alphas so small the result
// rounds away, full, none), and a block holding every stroke word once (size 0: the roundings'
// exact halves), over an empty layer (tiles made on the way) and over arbitrary paint (alpha 0,
// 1, 254, 255 and between), with and without the alpha lock.
TEST_F(MergeTest, VectorMergeGivesThePixelRulesBytes) {
  struct Case {
    float size;
    bool painted, locked;
  } cases[] = {{10, false, false}, {10, true, false}, {10, true, true}, {37, true, false},
               {37, false, true},  {0, false, false},  {0, true, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> want;
    planar::forEachVectorLevel([&](int level) {
      L().freeAllTiles();
      L().preserveOpacity = c.locked;
      uint32_t seed = 777;
      auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
      if (c.painted)
        for (int y = 0; y < 300; y++)
          for (int x = 0; x < 300; x++) {
            const uint32_t v = next();
            const uint8_t alphas[] = {0, 1, 254, 255, uint8_t(v >> 16)};
            put(L(), x, y, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 12), alphas[v % 5]);
          }
      if (c.size == 0) {
        for (int i = 0; i < 65536; i++) {
          uint16_t* s = D().ldataf + 4 * (size_t(i / 256) * 512 + i % 256);
          s[0] = uint16_t(i), s[1] = uint16_t(65535 - i), s[2] = uint16_t(i * 7), s[3] = uint16_t(i * 13);
        }
        const int32_t block[4] = {0, 0, 256, 256};  // no cells marked: the merge walks the rectangle
        std::copy(block, block + 4, M().strokeRect);
      } else {
        B().size = {c.size, c.size, 0, 1000};
        walk({{20, 30}, {280, 120}, {60, 270}}, c.size / 10, [this](double x, double y) { dab(x, y); });
      }
      for (size_t i = 0; i < size_t(512) * 512; i++) {
        uint16_t* s = D().ldataf + 4 * i;
        const uint32_t v = next();
        if (c.size == 0 || strokePixelUntouched(s) || v % 3 != 0) continue;
        const uint16_t alphas[] = {0, 1, 3, 6, 65535, uint16_t(v)};
        s[0] = uint16_t(next()), s[1] = uint16_t(next()), s[2] = uint16_t(next()), s[3] = alphas[v / 3 % 6];
      }
      M().mlayerToClayer();
      EXPECT_TRUE(strokeBufferEmpty(D())) << "level " << level;
      const std::vector<uint8_t> got = picture();
      if (want.empty()) want = got;
      size_t diff = 0, first = 0;
      for (size_t k = 0; k < got.size(); k++)
        if (got[k] != want[k] && diff++ == 0) first = k;
      EXPECT_EQ(diff, 0u) << "size " << c.size << (c.painted ? " over paint" : " over nothing")
                          << (c.locked ? ", locked" : "") << ", level " << level << " against the widest: first at "
                          << first / 4 % 512 << "," << first / 4 / 512 << " channel " << first % 4;
    });
  }
}

TEST_F(MergeTest, ScriptedStrokesMatchTheGoldens) {
  struct Step {
    const char* what;
    float size, hardness, opacity, transparency;
    bool aa, eraser;
    float r, g, b;
    Path path;
  };
  const std::vector<Step> steps = {
      {"hard 30", 30, 1, 255, 1, true, false, 200, 30, 30, {{40, 60}, {200, 40}, {470, 110}}},
      {"soft 80", 80, 0, 255, 1, true, false, 30, 90, 220, {{60, 300}, {250, 170}, {460, 330}}},
      {"glaze 50", 50, 0.6f, 255, 0.5f, true, false, 40, 170, 60, {{80, 460}, {140, 240}, {300, 460}, {420, 200}}},
      {"thin 4", 4, 1, 200, 1, true, false, 20, 20, 20, {{20, 500}, {500, 380}}},
      {"aliased 12", 12, 1, 255, 1, false, false, 250, 200, 0, {{300, 20}, {490, 250}}},
      {"eraser 40", 40, 0.5f, 255, 1, true, true, 0, 0, 0, {{10, 200}, {500, 220}}},
  };
  int n0 = H().num;
  for (size_t i = 0; i < steps.size(); i++) {
    const Step& s = steps[i];
    B().size = {s.size, s.size, 0, 1000};
    B().hardness.max = s.hardness;
    B().opacity.cur = s.opacity;
    B().transparency = {s.transparency, s.transparency, 0, 1};
    B().eraser = s.eraser;
    _mazok::antialiasing = s.aa;
    setColour(s.r, s.g, s.b);
    stroke(s.path, std::max(1.0, s.size * 0.1));
    ASSERT_EQ(H().num, n0 + int(i) + 1) << s.what << ": exactly one undo record";
    expectGolden(picture(), "stroke" + std::to_string(i + 1), s.what);
  }
  if (updatingGoldens()) GTEST_SKIP() << "goldens written";
}

// A long thin diagonal stroke copies into its undo record only the tiles its dabs reached (on a
// layer whose tiles are not aligned with the canvas, those under the canvas cells they reached),
// and its merge leaves nothing behind.
TEST_F(MergeTest, ThinDiagonalStrokeRecordsOnlyTheTilesItTouched) {
  for (const int shift : {0, 64}) {
    SCOPED_TRACE(shift);
    L().xoffset = GRID_ORIGIN + shift, L().yoffset = GRID_ORIGIN + shift;
    B().size = {6, 6, 0, 1000};
    const std::vector<uint8_t> before = picture();
    stroke({{5, 5}, {507, 507}}, 2);
    EXPECT_TRUE(strokeBufferEmpty(D()));
    const _ctrlzbuf& rec = H().buf[H().num - 1];
    ASSERT_FALSE(rec.tileList.empty());
    for (const int t : rec.tileList) {
      // the layer tile's canvas pixels meet the band the dabs cover around x = y
      const int64_t x0 = int64_t(t % TILES_PER_SIDE) * TILE_SIZE - L().xoffset;
      const int64_t y0 = int64_t(t / TILES_PER_SIDE) * TILE_SIZE - L().yoffset;
      EXPECT_LT(std::abs(x0 - y0), (shift ? 2 : 1) * TILE_SIZE + 16) << "tile " << t << " lies off the stroke";
    }
    const int far = L().tileIndexOfCanvas(450, 40);
    EXPECT_EQ(std::count(rec.tileList.begin(), rec.tileList.end(), far), 0);
    const std::vector<uint8_t> after = picture();
    undo();
    EXPECT_EQ(picture(), before);
    redo();
    EXPECT_EQ(picture(), after);
    undo();
  }
}

// The 32 x 32 blocks a mark covers, at block and cell edges: the merge skips every other block,
// so a pixel of the rectangle in an unmarked block would stay unmerged.
TEST(StrokeCells, MarkedBlocksCoverTheRectangleAndNoMore) {
  struct Case {
    double x1, y1, x2, y2;
    std::vector<std::pair<int, int>> in, out;
    const char* why;
  } cases[] = {
      {31.5, 10, 32.2, 11, {{31, 10}, {32, 10}}, {{64, 10}, {31, 32}}, "a sliver over a block edge marks both blocks"},
      {120, 120, 136, 136, {{127, 127}, {128, 128}, {127, 128}, {128, 127}}, {{95, 95}, {160, 160}}, "four cells meet"},
      {-20, -20, 3, 3, {{0, 0}, {2, 2}}, {{32, 0}}, "the part off the grid is ignored"},
      {0, 0, 32, 32, {{31, 31}}, {{32, 0}, {0, 32}}, "an end on a block edge is exclusive"},
      {65530, 10, 70000, 20, {{65535, 15}}, {{65503, 15}}, "the grid's last block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    _strokecells cells;
    cells.mark(c.x1, c.y1, c.x2, c.y2);
    for (const auto& [x, y] : c.in) EXPECT_TRUE(cells.blockTouched(x, y)) << x << "," << y;
    for (const auto& [x, y] : c.out) EXPECT_FALSE(cells.blockTouched(x, y)) << x << "," << y;
    cells.clear();
    for (const auto& [x, y] : c.in) EXPECT_FALSE(cells.blockTouched(x, y)) << "cleared " << x << "," << y;
    // the next stroke's first dab in the same blocks marks them again
    cells.mark(c.x1, c.y1, c.x2, c.y2);
    for (const auto& [x, y] : c.in) EXPECT_TRUE(cells.blockTouched(x, y)) << "marked again " << x << "," << y;
    EXPECT_FALSE(cells.empty());
  }
}
