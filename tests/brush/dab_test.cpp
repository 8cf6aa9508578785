// Round dab rasteriser and dab dispatch: placement, fall-off, edge softening, transparency cap,
// double-brush mask and the pick-up grid.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "dabfixture.h"
#include "brush/_strokewide.h"
#include "platform/_planar.h"
#include "document/_seamless.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "windows/_keyboard.h"

namespace {

// Pixels of the stroke buffer that hold paint.
std::set<std::pair<int, int>> painted(const uint16_t* buf) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < 512; y++)
    for (int x = 0; x < 512; x++)
      if (buf[4 * (size_t(y) * 512 + x) + 3] != 0) out.insert({x, y});
  return out;
}

}  // namespace

// A 2-pixel hard dab covers exactly one pixel: the one left of and above round(p + 0.5).
TEST_F(DabTest, DispatchRoundsToTheWholePixel) {
  _mazok::antialiasing = 0;
  B().size = {2, 2, 0, 1000};
  struct Case {
    double in;
    int pixel;
  } cases[] = {{3.0, 3}, {3.2, 3}, {3.5, 3}, {3.6, 3}, {2.4, 2}, {2.5, 2}, {0.0, 0}, {100.49, 100}};
  for (const Case& c : cases) {
    D().clearLdataf();
    M().drawTo(c.in, c.in + 10, &L());
    auto p = painted(D().ldataf);
    ASSERT_EQ(p.size(), 1u) << c.in;
    EXPECT_EQ(p.begin()->first, c.pixel) << c.in;
    EXPECT_EQ(p.begin()->second, c.pixel + 10) << c.in;
  }
  // the exact-position switch keeps the point as given
  D().clearLdataf();
  _mazok::exactPosition = 1;
  M().drawTo(3.0, 13.0, &L());
  EXPECT_EQ(*painted(D().ldataf).begin(), std::make_pair(2, 12));
}

// Antialiasing and the hardness curve off: a disc of radius R with exactly alpha A.
TEST_F(DabTest, HardDiscHasExactlyTheDabAlpha) {
  _mazok::antialiasing = 0;
  B().size = {20, 20, 0, 1000};
  B().opacity.cur = 128;
  M().drawTo(99.7, 99.7, &L());  // lands on 100: offsets are px - 99
  const uint16_t want = uint16_t(int(128 / 255.0f * 65535 + 0.5f));
  int inside = 0;
  for (int y = 80; y < 120; y++)
    for (int x = 80; x < 120; x++) {
      const int d2 = (x - 99) * (x - 99) + (y - 99) * (y - 99);
      const uint16_t* s = S(x, y);
      if (d2 < 100) {
        inside++;
        EXPECT_EQ(s[3], want) << x << "," << y;
        EXPECT_EQ(s[0], uint16_t(20 * 257)) << x << "," << y;
        EXPECT_EQ(s[2], uint16_t(200 * 257)) << x << "," << y;
      } else {
        EXPECT_EQ(s[3], 0) << x << "," << y;
        EXPECT_EQ(s[1], 1) << "untouched pixels keep the empty mark";
      }
    }
  EXPECT_EQ(inside, 305);
}

// The soft edge: exp(-((q - W0) / (1 - W0))^2 / 0.181202) with q = d / (R + 0.6).
TEST_F(DabTest, SoftEdgeFollowsTheGaussianFalloff) {
  B().size = {100, 100, 0, 1000};
  B().hardness.max = 0.2f;
  M().drawTo(249.5, 249.5, &L());  // whole pixel 250: offsets px - 249
  const float Rp = 50.6f, W0 = 0.2f;
  struct Px {
    int dx, dy;
  } cases[] = {{0, 0}, {8, 0}, {8, 24}, {30, 30}, {0, 50}, {36, 36}};
  for (const Px& c : cases) {
    const float q = std::sqrt(float(c.dx * c.dx + c.dy * c.dy)) / Rp;
    float f = q < W0 ? 1 : std::exp(-std::pow((q - W0) / (1 - W0), 2.0f) / 0.181202f);
    const int want = int(f * 65535 + 0.5f);
    EXPECT_NEAR(S(249 + c.dx, 249 + c.dy)[3], want, 1) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(S(249 + 53, 249)[3], 0) << "beyond R + 2 nothing is written";
}

// The hardness curve: alpha from the 40,000-entry table at min(trunc(k d^2), 39999), k = 1/(size/400)^2,
// and below 100 px the last e = min(3, 1 + 0.0075 d^2) pixels fade out linearly.
TEST_F(DabTest, CurveTableIndexAndEdgeSoftening) {
  B().hardnessCurveOn = true;
  B().fadeTable.assign(brushFadeTableSize, 0.0f);
  for (int i = 0; i < brushFadeTableSize; i++) B().fadeTable[i] = 1.0f - i / 80000.0f;
  B().size = {40, 40, 0, 1000};  // R = 20, k = 100
  M().drawTo(99.5, 99.5, &L());   // offsets px - 99
  auto alphaAt = [&](int dx, int dy) { return S(99 + dx, 99 + dy)[3] / 65535.0f; };
  EXPECT_NEAR(alphaAt(0, 0), 1.0f, 1e-4);
  // d^2 = 100: index 10000; far from the edge, no softening
  EXPECT_NEAR(alphaAt(10, 0), 1 - 10000 / 80000.0f, 2e-5);
  // d = 19: index 36100, e = 3, softened by 1 - (19 - 17) / 3
  EXPECT_NEAR(alphaAt(19, 0), (1 - 36100 / 80000.0f) / 3, 2e-5);
  // d = 20 (index 40000 clamps to 39999) and the fade reaches 1 - 3/3 = 0 there
  EXPECT_EQ(S(99 + 20, 99)[3], 0);
  // antialiasing off: the table alone, no softening
  D().clearLdataf();
  _mazok::antialiasing = 0;
  M().drawTo(99.5, 99.5, &L());
  EXPECT_NEAR(alphaAt(19, 0), 1 - 36100 / 80000.0f, 2e-5);
}

// Transparency U caps the stroke alpha at U x 65535; a pixel already above keeps its alpha and
// still takes colour.
TEST_F(DabTest, StrokeAlphaNeverAboveTransparency) {
  _mazok::antialiasing = 0;
  B().transparency = {0.5f, 0.5f, 0, 1};
  for (int i = 0; i < 6; i++) M().drawTo(100, 100, &L());
  const uint16_t cap = uint16_t(0.5f * 65535);
  for (int y = 80; y < 120; y++)
    for (int x = 80; x < 120; x++) EXPECT_LE(S(x, y)[3], cap);
  EXPECT_EQ(S(99, 99)[3], cap);
  // a pixel above the cap keeps its alpha, its colour still mixes
  uint16_t* s = D().ldataf + 4 * (size_t(99) * 512 + 99);
  s[0] = 65535, s[1] = 0, s[2] = 0, s[3] = 60000;
  setColour(0, 0, 255);
  B().opacity.cur = 128;
  M().drawTo(100, 100, &L());
  EXPECT_EQ(s[3], 60000);
  EXPECT_LT(s[0], 65535);
  EXPECT_GT(s[2], 0);
}

TEST_F(DabTest, ClippedAtTheCanvasEdgesWithoutWrapping) {
  B().size = {40, 40, 0, 1000};
  M().drawTo(-5, 200, &L());
  M().drawTo(515, 300, &L());
  M().drawTo(250, -8, &L());
  for (const auto& p : painted(D().ldataf)) {
    // left dab touches only the first columns; the right dab never spills into the next row's start
    if (p.second >= 180 && p.second <= 222) EXPECT_TRUE(p.first < 20 || p.first > 490) << p.first << "," << p.second;
    if (p.second >= 280 && p.second <= 322) EXPECT_GT(p.first, 480) << p.first << "," << p.second;
  }
  EXPECT_NE(S(0, 200)[3], 0);
  EXPECT_NE(S(511, 300)[3], 0);
  EXPECT_NE(S(250, 0)[3], 0);
}

#if defined(TS_PLANAR)
namespace {
// The 16-wide quotient x / d of every word x.
TS_AVX512 std::vector<float> wideQuotients(float d) {
  std::vector<float> out(65536);
  for (int x = 0; x < 65536; x += 16) {
    float words[16];
    for (int k = 0; k < 16; k++) words[k] = float(x + k);
    _mm512_storeu_ps(out.data() + x, wide::Avx512::quotient(wide::Avx512::loadf(words), d));
  }
  return out;
}
}  // namespace

// The dab rows and the merge take a stroke word over 65535 and a layer byte over 255 without a
// division where the processor has AVX-512: the quotient must round as the division does for
// every word, or the fast paths would store other bytes than the pixel rules.
TEST(StrokeWide, QuotientRoundsAsTheDivisionForEveryWord) {
  if (!planar::useAvx512()) GTEST_SKIP() << "this processor has no AVX-512";
  for (const float d : {255.0f, 65535.0f}) {
    const std::vector<float> got = wideQuotients(d);
    int bad = 0, first = -1;
    for (int x = 0; x < 65536; x++)
      if (got[size_t(x)] != float(x) / d && bad++ == 0) first = x;
    EXPECT_EQ(bad, 0) << "divisor " << d << ", first at word " << first;
  }
}
#endif

// Dabs on whole pixels take the fast row loop; seamless painting sends the same dabs through the
// general per-pixel loop, which away from the edges must give the same 16-bit values, over a
// buffer already holding varied paint (alphas above and below the transparency, empty pixels).
// Every vector width this processor has is checked (4, 8 and 16 pixels at a time).
TEST_F(DabTest, FastRowsGiveTheGeneralLoopsValues) {
  struct Case {
    float size, hardness, opacity, transparency;
    bool aa, curve;
  } cases[] = {
      {10, 1, 255, 1, true, false},    {10, 0, 255, 1, true, false},         {3, 1, 255, 1, true, false},
      {1.5f, 0, 180, 1, true, false},  {57, 0.6f, 255, 0.5f, true, false},   {50, 0, 255, 0.9995f, true, false},
      {33, 1, 100, 0, true, false},    {41, 1, 255, 1, false, false},        {150, 0, 255, 1, true, false},
      {120, 1, 200, 0.7f, true, true}, {24, 0.3f, 255, 0.25f, false, false},
  };
  B().fadeTable.assign(brushFadeTableSize, 0.0f);
  for (int i = 0; i < brushFadeTableSize; i++) B().fadeTable[i] = 1.0f - i / 45000.0f;
  const size_t n = size_t(512) * 512 * 4;
  std::vector<uint16_t> start(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; i += 4) {
    for (int c = 0; c < 4; c++) seed = seed * 1664525u + 1013904223u, start[i + c] = uint16_t(seed >> 16);
    if ((seed >> 8) % 5 == 0) start[i + 3] = 0;
    if ((seed >> 8) % 7 == 0) start[i + 3] = 65535;
  }
  planar::forEachVectorLevel([&](int level) {
    for (const Case& c : cases) {
      B().size = {c.size, c.size, 0, 1000};
      B().hardness.max = c.hardness;
      B().opacity.cur = c.opacity;
      B().transparency = {c.transparency, c.transparency, 0, 1};
      B().hardnessCurveOn = c.curve;
      _mazok::antialiasing = c.aa;
      std::vector<uint16_t> out[2];
      for (int seamless = 0; seamless < 2; seamless++) {
        std::copy(start.begin(), start.end(), D().ldataf);
        seaml.on = seamless;
        for (const auto& p : {std::make_pair(250.0, 250.0), {253.0, 251.0}, {257.0, 246.0}, {250.0, 250.0}})
          M().drawTo(p.first, p.second, &L());
        out[seamless].assign(D().ldataf, D().ldataf + n);
      }
      seaml.on = 0;
      size_t diff = 0, first = 0;
      for (size_t i = 0; i < n; i++)
        if (out[0][i] != out[1][i] && diff++ == 0) first = i;
      EXPECT_EQ(diff, 0u) << "vector level " << level << ", size " << c.size << " hardness " << c.hardness
                          << " transparency " << c.transparency << ": first at pixel " << first / 4 % 512 << ","
                          << first / 4 / 512 << " channel " << first % 4 << " fast " << out[0][first] << " general "
                          << out[1][first];
      // A dab clipped by a canvas edge: inside the canvas it paints what the wrapped dab paints there.
      if (c.size > 60) continue;
      for (const auto& p : {std::make_pair(2, 200), {510, 300}, {256, 1}, {300, 511}}) {
        for (int seamless = 0; seamless < 2; seamless++) {
          std::copy(start.begin(), start.end(), D().ldataf);
          seaml.on = seamless;
          M().drawTo(p.first, p.second, &L());
          out[seamless].assign(D().ldataf, D().ldataf + n);
        }
        seaml.on = 0;
        int bad = 0;
        for (int y = std::max(0, p.second - 35); y < std::min(512, p.second + 35); y++)
          for (int x = std::max(0, p.first - 35); x < std::min(512, p.first + 35); x++)
            for (int ch = 0; ch < 4; ch++)
              bad += out[0][4 * (size_t(y) * 512 + x) + ch] != out[1][4 * (size_t(y) * 512 + x) + ch];
        EXPECT_EQ(bad, 0) << "vector level " << level << ", size " << c.size << " at " << p.first << "," << p.second;
      }
    }
  });
}

TEST_F(DabTest, NonFiniteAndHugePositionsDrawNothing) {
  const double bad[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300};
  for (double v : bad) {
    M().drawTo(v, 100, &L());
    M().drawTo(100, v, &L());
    M().calculatePuts(float(v), 100);
  }
  EXPECT_TRUE(painted(D().ldataf).empty());
  EXPECT_GT(M().strokeRect[0], M().strokeRect[2]) << "the stroke rectangle stays empty";
}

TEST_F(DabTest, LiquifyTakesTheDab) {
  liq.active = 1;
  M().drawTo(100, 100, &L());
  liq.active = 0;
  EXPECT_TRUE(painted(D().ldataf).empty());
}

// The second brush of a double brush writes only the mask, never lowering it and never above
// its transparency; the main brush then paints where the mask allows.
TEST_F(DabTest, DoubleBrushMaskWriterAndReader) {
  _mazok::antialiasing = 0;
  brushf.emplace_back().init();
  brushf[1] = brushf[0];
  B().doubleBrushOn = true;
  B().partnerPaintsColor = false;
  B().partnerIndex = 1;
  B().dblEffect = {1, 1, 0, 1};
  D().dabBuffer16[size_t(99) * 512 + 99] = 50000;
  cm = 1;
  brush = &brushf[1];
  brushf[1].transparency = {0.6f, 0.6f, 0, 1};
  brushf[1].opacity.cur = 255;
  M().drawTo(100, 100, &L());
  cm = 0;
  brush = &brushf[0];
  EXPECT_EQ(D().dabBuffer16[size_t(99) * 512 + 99], 50000) << "never lowered";
  EXPECT_EQ(D().dabBuffer16[size_t(99) * 512 + 100], uint16_t(int(0.6f * 65535 + 0.5f)));
  EXPECT_TRUE(painted(D().ldataf).empty()) << "the mask writer paints no colour";
  M().drawTo(100, 100, &L());
  EXPECT_NEAR(S(99, 99)[3] / 65535.0, 50000 / 65535.0, 1e-3);
  EXPECT_EQ(S(99, 130)[3], 0) << "outside the mask nothing is painted";
}

// The pick-up grid: cell arithmetic and the smoothed colour of a uniform grid.
TEST_F(DabTest, PickupGridCellsAndColour) {
  _blur& g = M().pickup;
  B().blur.cur = 0.5f;  // side 90
  g.resetQuadsToZero(300);
  EXPECT_EQ(g.side, 90);
  g.resetQuadsToZero(50);
  EXPECT_EQ(g.side, 41) << "no more cells than size / 1.2";
  g.resetQuadsToZero(2);
  EXPECT_EQ(g.side, 1);
  g.resetQuadsToZero(300);
  g.calculateCurquadPut(15, 25, 100);
  EXPECT_EQ(g.cellCol, 13);
  EXPECT_EQ(g.cellRow, 22);
  EXPECT_NEAR(g.fracX, 0.5f, 1e-4);
  EXPECT_EQ(g.curCell, 13 + 90 * 22);
  g.calculateCurquadPut(100, 100, 100);  // the far edge stays in the last cell
  EXPECT_EQ(g.curCell, 89 + 90 * 89);
  for (int i = 0; i < g.cellCount; i++) g.cells[i] = {10.4f, 20, 30, 0.25f, 0, 0, 1, 0, 0, 0, 0, 0};
  g.calculateCurquadPut(50, 50, 100);
  float r, gg, b, a;
  g.calculateColor(r, gg, b, a);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(gg, 20);
  EXPECT_FLOAT_EQ(a, 0.25f);
}

// The refill key is whatever shortcut entry 60 holds, not a fixed key slot.
TEST_F(DabTest, RefillFollowsTheShortcutTable) {
  keyb = new _keyboard;
  keyb->entries[60].keys.key[0] = 33;  // the user moved the refill to another key
  struct {
    int key;
    bool refills;
  } cases[] = {{60, false}, {33, true}, {KEY_NONE, false}};
  for (const auto& c : cases) {
    keyb->releaseAll();
    if (c.key != KEY_NONE) keyb->pressed[c.key] = 1;
    M().cursor = 0;
    M().drawTo(100, 100, &L());
    EXPECT_EQ(shad.fillWhileFl, c.refills) << c.key;
  }
  delete keyb;
  keyb = nullptr;
}
