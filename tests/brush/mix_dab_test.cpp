// Brushes that mix paint: the samplers under round and brush-tip dabs, the colour they give the
// dab, the pick-up grid they fill, the dispatch around them (clone point, bristle colours), and
// scripted tip and mixing strokes over a red and blue layer compared with the reviewed pictures
// in tests/data/dabs/ (TESSARO_UPDATE_GOLDENS=1 writes them again after a deliberate change).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "brush/_clone.h"
#include "dabfixture.h"
#include "library/_brform.h"
#include "platform/maincode.h"
#include "windows/_keyboard.h"

namespace {

class MixDabTest : public DabTest {
 protected:
  void SetUp() override {
    DabTest::SetUp();
    brformf.clear();
    brform = nullptr;
    B().pickUnder = false;
    B().hale = {1, 1, 0, 1};
    B().dirtyStrength = {0, 0, 0, 1};
    B().pickedColorValid = false;
  }
  void TearDown() override {
    brformf.clear();
    brform = nullptr;
    DabTest::TearDown();
  }
  // The layer: red on the left half, blue on the right, opaque.
  void redBlue() {
    for (int y = 0; y < 512; y++)
      for (int x = 0; x < 512; x++) put(L(), x, y, x < 256 ? 255 : 0, 0, x < 256 ? 0 : 255, 255);
  }
  const float* picked() { return B().pickedColor; }
};

void expectColour(const _rgbaf& c, float r, float g, float b, float a, const char* why) {
  EXPECT_NEAR(c.r, r, 0.5f) << why;
  EXPECT_NEAR(c.g, g, 0.5f) << why;
  EXPECT_NEAR(c.b, b, 0.5f) << why;
  EXPECT_NEAR(c.a, a, 1e-3f) << why;
}

}  // namespace

// Whether a dab picks up paint at all: only a colour amount below 1, or wet paint that does not
// pick under, samples the canvas.
TEST_F(MixDabTest, OnlyMixingBrushesSample) {
  redBlue();
  struct Case {
    const char* why;
    float k;
    bool wet, pickUnder, samples;
  } cases[] = {
      {"plain paint keeps its colour", 1, false, false, false},
      {"colour amount below 1 mixes", 0.5f, false, false, true},
      {"wet paint mixes at amount 1", 1, true, false, true},
      {"wet paint picking under does not", 1, true, true, false},
  };
  for (const Case& c : cases) {
    D().clearLdataf();
    B().colorAmount.cur = c.k;
    B().wet = c.wet, dilurfl = c.wet;
    B().pickUnder = c.pickUnder;
    B().pickedColorValid = false;
    M().drawTo(100, 100, &L());
    EXPECT_EQ(B().pickedColorValid, c.samples) << c.why;
    if (!c.samples) {
      EXPECT_EQ(S(100, 100)[2], 200 * 257) << c.why << ": the brush colour is painted";
    }
  }
}

// What the colour samplers give: the hale decides how much of each dab's mean the picked colour
// takes; an empty canvas gives the brush colour thinned by the colour amount; a mask layer's
// unpainted tiles read as its default; picking under sees the layers below at full alpha.
TEST_F(MixDabTest, ColourSamplerTable) {
  struct Case {
    const char* why;
    float hale, k;
    bool redBlueLayer, mask, blackMask, under;
    _rgbaf first, second;  // the results at (100, 100) and then at (400, 100)
  } cases[] = {
      {"hale 1 follows the mean", 1, 0, true, false, false, false, {255, 0, 0, 1}, {0, 0, 255, 1}},
      {"hale 0 keeps the first dab's colour", 0, 0, true, false, false, false, {255, 0, 0, 1}, {255, 0, 0, 1}},
      {"half the brush colour", 1, 0.5f, true, false, false, false, {137.5f, 30, 100, 1}, {10, 30, 227.5f, 1}},
      {"emptiness: brush colour at k x alpha", 1, 0.3f, false, false, false, false, {20, 60, 200, 0.3f}, {20, 60, 200, 0.3f}},
      {"unpainted white mask", 1, 0, false, true, false, false, {255, 255, 255, 1}, {255, 255, 255, 1}},
      {"unpainted black mask", 1, 0, false, true, true, false, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {"picking under an empty layer", 1, 0, false, false, false, true, {0, 200, 0, 1}, {0, 200, 0, 1}},
  };
  for (const Case& c : cases) {
    L().freeAllTiles();
    if (c.redBlueLayer) redBlue();
    L().mask = c.mask, L().maskDefault = c.blackMask;
    B().pickUnder = c.under;
    if (c.under) {
      ASSERT_NE(D().underlayer, nullptr);
      for (size_t i = 0; i < size_t(512) * 512; i++) {
        uint8_t* u = D().underlayer + 4 * i;
        u[0] = 0, u[1] = 200, u[2] = 0, u[3] = 255;
      }
    }
    B().hale.cur = c.hale, B().colorAmount.cur = c.k;
    B().pickedColorValid = false;
    expectColour(L().blendPickCircle(100, 100), c.first.r, c.first.g, c.first.b, c.first.a, c.why);
    expectColour(L().blendPickCircle(400, 100), c.second.r, c.second.g, c.second.b, c.second.a, c.why);
    if (c.under) {
      EXPECT_FLOAT_EQ(picked()[3], 1) << c.why << ": picking under, the mean alpha is 1";
    }
  }
}

// The round sampler's reach: the dab's radius plus 2, and two more for wet paint from size 100.
// A single red pixel on an empty layer shows whether it was reached (offsets count from the pixel
// after the centre).
TEST_F(MixDabTest, WetSamplersReachFurtherFromSize100) {
  put(L(), 100 + 52, 100, 255, 0, 0, 255);  // offset 53 from the dab at (100, 100)
  put(L(), 300 + 50, 300, 255, 0, 0, 255);  // offset 51 from the dab at (300, 300)
  B().colorAmount.cur = 0;
  struct Case {
    float size;
    bool wet;
    float x;
    bool reached;
  } cases[] = {{100, false, 100, false}, {100, true, 100, true}, {98, true, 300, false}, {98, false, 300, false},
               {100, false, 300, true}};
  for (const Case& c : cases) {
    D().clearLdataf();
    B().size.cur = c.size;
    dilurfl = c.wet;
    B().pickedColorValid = false;
    L().blendPickCircle(c.x, c.x);
    EXPECT_EQ(picked()[3] > 0, c.reached) << c.size << (c.wet ? " wet" : " dry") << " at " << c.x;
  }
}

// The tip sampler reads only where the tip covers more than a trace (a byte above 2).
TEST_F(MixDabTest, TipSamplerSkipsTraces) {
  redBlue();
  B().brMode = 2, B().jitter.cur = 5, B().colorAmount.cur = 0;
  _mazok& Z = M();
  Z.formSide = 20, Z.formChannels = 1;
  for (uint8_t v : {2, 3}) {
    Z.formBitmap.assign(50 * 50, 0);
    Z.formBitmap[10 * 20 + 10] = v;  // the one covered pixel: (100, 100)
    B().pickedColorValid = false;
    L().blendPick(100, 100, 20);
    EXPECT_FLOAT_EQ(picked()[3], v > 2 ? 1 : 0) << int(v);
  }
}

// The blur sampler fills the pick-up grid cell by cell: across the border the left cells carry
// red and the right ones blue.
TEST_F(MixDabTest, BlurSamplerFillsTheGridByPlace) {
  redBlue();
  B().blur.cur = 0.5f, B().colorAmount.cur = 0, B().size.cur = 40;
  L().blendPickCircleBlur(256, 100);
  const _blur& g = M().pickup;
  ASSERT_EQ(g.side, 33);
  const _blurquad& left = g.cells[16 * 33 + 4];
  const _blurquad& right = g.cells[16 * 33 + 28];
  EXPECT_NEAR(left.r, 255, 0.5f);
  EXPECT_NEAR(left.b, 0, 0.5f);
  EXPECT_NEAR(right.r, 0, 0.5f);
  EXPECT_NEAR(right.b, 255, 0.5f);
  EXPECT_NEAR(left.a, 1, 1e-4f);
}

// A dirty brush starts its stroke with the paint it carried: its dirty strength decides how much
// of the picked colour the brush colour takes at the first samples.
TEST_F(MixDabTest, DirtyBrushStartsFromItsCarriedPaint) {
  B().dirty = true, B().preserveDirty = false;
  B().dirtyStrength.cur = 0.25f, B().hale.cur = 0, B().colorAmount.cur = 0;
  B().pickedColor[0] = 100, B().pickedColor[1] = 0, B().pickedColor[2] = 0, B().pickedColor[3] = 1;
  M().cursor = 0;
  const _rgbaf c = L().afterBlend(0, 0, 0, 0, 0, 1);
  // brush = 0.25 x (20, 60, 200) + 0.75 x (100, 0, 0); picked = 0.25 x brush + 0.75 x (100, 0, 0)
  EXPECT_NEAR(B().curColor[0], 80, 1e-3);
  EXPECT_NEAR(B().dirtyColor[2], 50, 1e-3);
  EXPECT_NEAR(c.r, 95, 1e-3);
  EXPECT_NEAR(c.b, 12.5f, 1e-3);
  EXPECT_NEAR(c.a, 1, 1e-5);
}

// Dispatch: the clone stamp's picked point follows each dab in stamp mode.
TEST_F(MixDabTest, StampModeMovesTheClonePoint) {
  myclone.pickX = myclone.pickY = -1;
  myclone.mode = 1;
  M().drawTo(123.5, 45.25, &L());
  EXPECT_EQ(myclone.pickX, -1) << "aligned mode keeps the point";
  myclone.mode = 2;
  M().drawTo(123.5, 45.25, &L());
  EXPECT_EQ(myclone.pickX, 123.5f);
  EXPECT_EQ(myclone.pickY, 45.25f);
  myclone.mode = 0;
}

// Dispatch: bristle colours. Gradient colours are mixed for one dab and come back after it; a
// brush without brightness variation renews them every dab; a resetting refill recolours them.
TEST_F(MixDabTest, BristleColoursAroundADab) {
  keyb = new _keyboard;
  keyb->entries[60].keys.key[0] = 33;  // the refill key
  B().vorsOn = true;
  struct Case {
    const char* why;
    int gradMode;
    float bristB;
    bool dirty, refill;
    float want[4];
  } cases[] = {
      {"gradient colours come back", 0, 0.5f, false, false, {1, 2, 3, 0.5f}},
      {"gradient colours come back after a refill too", 0, 0.5f, false, true, {1, 2, 3, 0.5f}},
      {"no variation: the dab colour", -1, 0, false, false, {20, 60, 200, 0.5f}},
      {"no variation, carried paint", -1, 0, true, false, {7, 8, 9, 0.25f}},
      {"variation: left alone", -1, 0.5f, false, false, {1, 2, 3, 0.5f}},
      {"resetting refill", -1, 0.5f, false, true, {20, 60, 200, 1}},
  };
  for (const Case& c : cases) {
    B().vors.assign(3, _vors{});
    for (_vors& v : B().vors) {
      const float own[4] = {1, 2, 3, 0.5f}, carried[4] = {7, 8, 9, 0.25f};
      std::copy(own, own + 4, v.paintRgba), std::copy(carried, carried + 4, v.carriedRgba);
    }
    B().gradMode = c.gradMode, B().grad.cur = 0.5f, B().bristB.cur = c.bristB;
    B().dirty = c.dirty, B().preserveDirty = false;
    keyb->releaseAll();
    if (c.refill) keyb->pressed[33] = 1;
    M().cursor = 0;
    M().drawTo(100, 100, &L());
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(B().vors[2].paintRgba[k], c.want[k]) << c.why << " channel " << k;
  }
  delete keyb;
  keyb = nullptr;
}

// ---- scripted strokes ----

namespace {

using Path = std::vector<std::pair<double, double>>;

// The grey tip: the sampled brush's tip from the brush fixtures, its alpha as coverage (a grey
// image with paint dark), squared and reduced by the form loader.
bool loadGreyTip(_brform& f) {
  const std::string file = std::string(TESSARO_FIXTURES) + "/abr/agpsd-v6-sampled-with-pattern.sample-tip.png";
  int w = 0, h = 0, n = 0;
  stbi_uc* rgba = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!rgba) return false;
  std::vector<uint8_t> grey(size_t(w) * h);
  for (size_t i = 0; i < grey.size(); i++) grey[i] = uint8_t(255 - rgba[4 * i + 3]);
  stbi_image_free(rgba);
  std::vector<uint8_t> png;
  auto collect = [](void* out, void* data, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(out);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
  };
  if (!stbi_write_png_to_func(collect, &png, w, h, 1, grey.data(), w)) return false;
  f.loadDataFromMemory(png.data(), png.size());
  return f.channels == 1 && f.side > 0;
}

// The colour tip: a 24 x 24 leaf drawn with ImageMagick (tests/data/brush/leaf-tip.png).
bool loadColourTip(_brform& f) {
  const std::string file = std::string(TESSARO_TEST_DATA) + "/brush/leaf-tip.png";
  FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  std::vector<uint8_t> bytes(1 << 16);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
  f.loadDataFromMemory(bytes.data(), bytes.size());
  return f.channels == 4 && f.side > 0;
}

struct Step {
  const char* what;
  int tip;  // -1 round, 0 grey, 1 colour
  float size, angle, squeeze;
  bool flipX, flipY, aa;
  float k, blur, formColour;
  bool wet;
  Path path;
};

// Tip shapes first, then the mixing strokes with both tip kinds, each across the red and blue border.
const std::vector<Step> kSteps = {
    {"grey tip 40", 0, 40, 0, 1, false, false, true, 1, 1, 0, false, {{60, 40}, {200, 60}}},
    {"grey tip 8 at 37 degrees, aliased", 0, 8, 37, 1, false, false, false, 1, 1, 0, false, {{40, 90}, {220, 120}}},
    {"grey tip 300 at 37 degrees", 0, 300, 37, 1, false, false, true, 1, 1, 0, false, {{120, 300}, {140, 310}}},
    {"colour tip 40, squeezed and flipped", 1, 40, 37, 0.5f, true, true, true, 1, 1, 1, false, {{300, 40}, {470, 70}}},
    {"colour tip 8, aliased", 1, 8, 0, 1, false, false, false, 1, 1, 1, false, {{300, 100}, {470, 110}}},
    {"colour tip 300", 1, 300, 0, 1, true, false, true, 1, 1, 0.5f, false, {{380, 400}, {390, 420}}},
    {"round smudge", -1, 30, 0, 1, false, false, true, 0, 1, 0, false, {{180, 160}, {340, 170}}},
    {"grey smudge", 0, 40, 0, 1, false, false, true, 0, 1, 0, false, {{180, 200}, {340, 210}}},
    {"colour smudge", 1, 40, 37, 1, false, false, true, 0, 1, 0, false, {{180, 240}, {340, 250}}},
    {"grey 50 % blend", 0, 40, 0, 1, false, false, true, 0.5f, 1, 0, false, {{180, 280}, {340, 290}}},
    {"colour 50 % blend", 1, 40, 0, 0.5f, false, false, true, 0.5f, 1, 0, false, {{180, 320}, {340, 330}}},
    {"grey wet", 0, 40, 0, 1, false, false, true, 0.7f, 1, 0, true, {{180, 360}, {340, 370}}},
    {"colour wet", 1, 40, 0, 1, false, false, true, 0.7f, 1, 0, true, {{180, 400}, {340, 410}}},
    {"grey blur 0.5", 0, 40, 0, 1, false, false, true, 0, 0.5f, 0, false, {{180, 440}, {340, 450}}},
    {"colour blur 0.5", 1, 40, 0, 1, false, false, true, 0, 0.5f, 0, false, {{180, 480}, {340, 490}}},
    {"round blur 0.5", -1, 30, 0, 1, false, false, true, 0, 0.5f, 0, false, {{240, 20}, {270, 500}}},
};

class MixStrokeTest : public MixDabTest {
 protected:
  // A stroke as the brush tool makes it: the picked colour invalidated at the press, a dab every
  // `spacing` pixels with the stroke's cursor counting the samples, then the merge.
  void mixStroke(const Path& pts, double spacing) {
    B().pickedColorValid = false;
    int64_t n = 0;
    walk(pts, spacing, [&](double x, double y) {
      M().cursor = n++;
      dab(x, y);
    });
    M().mlayerToClayer();
    dilurfl = false;
  }
  // Runs every step from a fresh red and blue layer; the pictures after each.
  std::vector<std::vector<uint8_t>> run() {
    std::vector<std::vector<uint8_t>> pics;
    L().freeAllTiles();
    redBlue();
    D().clearLdataf();
    delete[] mazok;
    mazok = new _mazok[2];
    for (int k = 0; k < 2; k++) mazok[k].objectIndex = k, mazok[k].refreshEnv();
    const int n0 = D().undoHistory.num;
    for (size_t i = 0; i < kSteps.size(); i++) {
      const Step& s = kSteps[i];
      setColour(30, 170, 60);
      B().brMode = s.tip < 0 ? 1 : 2;
      B().formIndex = std::max(0, s.tip);
      B().size = {s.size, s.size, 0, 1000};
      B().angle.cur = s.angle;
      B().squeezeX = {s.squeeze, s.squeeze, 0, 1}, B().squeezeY = {1, 1, 0, 1};
      B().formShift = {};
      B().formShift.flipX = s.flipX, B().formShift.flipY = s.flipY;
      B().jitter.cur = 0;
      B().hardness.max = 0.5f;
      _mazok::antialiasing = s.aa;
      B().colorAmount.cur = s.k, B().blur.cur = s.blur, B().brformColor.cur = s.formColour;
      B().hale.cur = 0.5f;
      B().hue.cur = B().sat.cur = B().bri.cur = 0.5f;  // the form's own colours, unshifted
      B().wet = s.wet, dilurfl = s.wet;
      mixStroke(s.path, std::max(1.0, s.size * 0.1));
      EXPECT_EQ(D().undoHistory.num, n0 + int(i) + 1) << s.what << ": exactly one undo record";
      pics.push_back(picture());
    }
    return pics;
  }
};

}  // namespace

TEST_F(MixStrokeTest, TipAndMixingStrokesMatchTheGoldens) {
  ASSERT_TRUE(loadGreyTip(brformf.emplace_back()));
  ASSERT_TRUE(loadColourTip(brformf.emplace_back()));
  const std::vector<std::vector<uint8_t>> pics = run();
  for (size_t i = 0; i < kSteps.size(); i++) expectGolden(pics[i], "mix" + std::to_string(i + 1), kSteps[i].what);
  // The same strokes again from the same start give the same bytes.
  const std::vector<std::vector<uint8_t>> again = run();
  for (size_t i = 0; i < kSteps.size(); i++) EXPECT_TRUE(again[i] == pics[i]) << kSteps[i].what << ": replay differs";
  if (updatingGoldens()) GTEST_SKIP() << "goldens written";
}
