/*
 * Checks the colour helpers: byte and float RGBA conversions, HSV both ways, luma greys, xayata
 * weights, and bilinear and bicubic sampling. Each vector level of the bicubic sampler is held
 * against the level 0 result. It also covers the RGBA resize and its bad sizes, collapseTwoBuffers
 * directly and under the global blendmode, and the wide-string helpers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/_blend.h"
#include "platform/_planar.h"
#include "platform/_globalMATH.h"

// Bytes are divided by 255: 51 gives 0.2, and the float overload turns 127.5 into 0.5. The way
// back truncates and keeps the low 8 bits, so 255.9 becomes 255, 256 becomes 0 and 300 becomes 44.
TEST(Colour, Conversions) {
  _rgbaf f = rgba2rgbaf(_rgba{255, 0, 51, 255});
  EXPECT_FLOAT_EQ(f.r, 1);
  EXPECT_FLOAT_EQ(f.b, 0.2f);
  f = rgba2rgbaf(_rgbaf{255, 127.5f, 0, 255});
  EXPECT_FLOAT_EQ(f.g, 0.5f);
  _rgba c = rgbaf2rgba(_rgbaf{255.9f, 256, 1.5f, 300});  // truncated, low 8 bits kept
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 1);
  EXPECT_EQ(c.a, 44);
  uint32_t word;
  c = convert255toRGBA(1, 2, 3, 4);
  // Read as a little-endian word, red sits in the lowest byte.
  std::memcpy(&word, &c, 4);
  EXPECT_EQ(word, 0x04030201u);  // r in the lowest byte
  EXPECT_FLOAT_EQ(convert255toRGBAF(1, 2, 3, 200).a, 200);
}

TEST(Colour, HsvBothWays) {
  struct Case { float h, s, v; int r, g, b; } cases[] = {
      {420, 1, 1, 255, 255, 0}, {60, 1, 1, 255, 255, 0}, {0, 1, 1, 255, 0, 0},   {240, 1, 1, 0, 0, 255},
      {123, 0, 0.5f, 127, 127, 127}, {180, 0.5f, 1, 127, 255, 255}, {300, 1, 0.5f, 127, 0, 127}};
  // Hue 420 wraps to 60, which is yellow. A saturation of 0 gives the grey 0.5*255, truncated to
  // 127. Hue 180 at half saturation gives 127, 255, 255.
  for (auto k : cases) {
    _rgba out{9, 9, 9, 77};
    HSV2RGB(out, _hsb{k.h, k.s, k.v});
    EXPECT_EQ(out.r, k.r) << k.h;
    EXPECT_EQ(out.g, k.g) << k.h;
    EXPECT_EQ(out.b, k.b) << k.h;
    EXPECT_EQ(out.a, 77);  // alpha untouched
  }
  _hsb h;
  RGB2HSV(h, _rgba{255, 0, 0, 255});
  EXPECT_FLOAT_EQ(h.h, 0);
  RGB2HSV(h, _rgba{0, 0, 255, 255});
  EXPECT_FLOAT_EQ(h.h, 240);
  // Blue just above zero gives a hue of 360 - 60/255, about 359.76, which is not wrapped to 0.
  RGB2HSV(h, _rgba{255, 0, 1, 255});  // just below 360 stays; magenta side
  EXPECT_NEAR(h.h, 360 - 60.f / 255, 1e-3);
  RGB2HSV(h, _rgba{128, 128, 128, 255});
  EXPECT_FLOAT_EQ(h.h, 0);
  EXPECT_FLOAT_EQ(h.s, 0);
  EXPECT_FLOAT_EQ(h.b, 128 / 255.f);
  RGB2HSV(h, _rgba{0, 0, 0, 255});
  EXPECT_FLOAT_EQ(h.b, 0);
}

TEST(Colour, GreyValues) {
  _rgba g = getGammacor(_rgba{255, 255, 255, 7});
  EXPECT_EQ(g.r, 255);
  EXPECT_EQ(g.a, 7);
  // The luma 0.299*10 + 0.587*20 + 0.114*30 = 18.15 is truncated to 18 in the byte forms. The
  // float form keeps 18.15, and the RGBA form keeps alpha.
  g = getGammacor(_rgba{10, 20, 30, 255});
  EXPECT_EQ(g.r, 18);
  EXPECT_EQ(g.b, 18);
  uint8_t px[4] = {10, 20, 30, 0};
  EXPECT_EQ(getGammacor(px), 18);
  EXPECT_EQ(getBufGammacor(px), 18);
  _rgbaf gf = getGammacor(_rgbaf{10, 20, 30, 1});
  EXPECT_NEAR(gf.g, 18.15f, 1e-4);
}

TEST(Colour, XayataWeights) {
  float s = 0.5f, w = -1;
  uint8_t d = 255;
  // With d at 255, w becomes 0.5 and s and d stay.
  xayata(s, w, &d);
  EXPECT_EQ(d, 255);
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(w, 0.5f);

  s = 0.5f, d = 0;
  // With d at 0, d becomes 127 and s takes the whole weight of 1.
  xayata(s, w, &d);
  EXPECT_EQ(d, 127);
  EXPECT_FLOAT_EQ(s, 1);
  EXPECT_FLOAT_EQ(w, 0);

  s = 0, d = 0, w = 3;  // nothing on either side: zero weights, no NaN
  xayata(s, w, &d);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(w, 0);
}

TEST(Colour, BilinearAndBicubicSamples) {
  uint8_t img[2 * 2 * 4] = {0, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255, 40, 0, 0, 255};
  // At the centre the four red values average (0 + 100 + 200 + 40)/4 = 85. On a pixel position the
  // sample is that pixel exactly.
  EXPECT_EQ(bilinear4(img, 8, 0.5f, 0.5f), 85);  // (0 + 100 + 200 + 40) / 4
  EXPECT_EQ(bilinear4(img, 8, 1, 0), 100);

  // A flat opaque image samples to itself anywhere.
  std::vector<uint8_t> flat(5 * 5 * 4);
  for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 10, flat[i + 1] = 200, flat[i + 2] = 30, flat[i + 3] = 255;
  uint8_t out[4];
  getInterpolatedPixel(flat.data(), 0, 4, 0.3, 0.7, 5, 5, 0, out);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 200);
  EXPECT_EQ(out[3], 255);

  // A transparent black pixel beside red ones takes their colour instead of darkening them.
  std::vector<uint8_t> red(4 * 4 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  // Zeroes pixel (1,1). Its colour is taken from the red neighbours, while the alpha still drops
  // below 255.
  std::memset(&red[(1 * 4 + 1) * 4], 0, 4);
  getInterpolatedPixel(red.data(), 1, 1, 0.5, 0.5, 4, 4, 0, out);
  EXPECT_EQ(out[0], 255);
  EXPECT_LT(out[3], 255);
}

// The vector form of the bicubic sample (4 x 4 neighbourhoods inside the buffer without faint
// neighbours, or with every neighbour transparent) gives the bytes of the general one everywhere.
TEST(Colour, BicubicSampleIsTheSameInEveryVectorForm) {
  struct Case {
    const char* what;
    int alphaLow, alphaHigh;  // alphas drawn from this range
    int transparentEvery;     // and every n-th pixel alpha 0 (0: none)
  } cases[] = {{"opaque", 255, 255, 0},
               {"partly transparent, none faint", 10, 255, 0},
               {"faint neighbours", 0, 40, 0},
               {"opaque with transparent holes", 255, 255, 7},
               {"all transparent", 0, 0, 0},
               {"mixed", 0, 255, 3}};
  // The fractions include 0 and values just above 0 and just below 1, to reach both ends of the
  // weight computation.
  const double fractions[] = {0, 1e-9, 0.25, 0.5, 0.7312, 0.999999};
  const int w = 9, h = 7;
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> img(size_t(w) * h * 4);
    for (size_t i = 0; i < img.size(); i += 4) {
      for (int k = 0; k < 3; k++) img[i + k] = uint8_t(rng());
      // Alpha is drawn uniformly from alphaLow to alphaHigh inclusive.
      img[i + 3] = uint8_t(c.alphaLow + int(rng() % unsigned(c.alphaHigh - c.alphaLow + 1)));
      if (c.transparentEvery && (i / 4) % c.transparentEvery == 0) img[i + 3] = 0;
    }
    // x and y run from -1 to w and h, so the 4x4 neighbourhoods cross every edge of the buffer.
    for (int y = -1; y <= h; y++)
      for (int x = -1; x <= w; x++)
        for (double fx : fractions)
          for (double fy : fractions) {
            uint8_t want[4], got[4];
            // The lambda runs once per vector level: level 0 writes want and each higher level
            // writes got.
            planar::forEachVectorLevel([&](int level) {
              uint8_t* out = level == 0 ? want : got;
              getInterpolatedPixel(img.data(), x, y, fx, fy, w, h, 0, out);
            });
            // When planar::vectorLevel is 0, got is set to want, so the comparison passes.
            if (planar::vectorLevel == 0) std::memcpy(got, want, 4);
            ASSERT_EQ(std::memcmp(want, got, 4), 0) << x << "," << y << " at " << fx << "," << fy;
          }
  }
}

namespace {
std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> v((size_t)w * h * 4);
  // Fills w*h RGBA pixels with one colour.
  for (size_t i = 0; i < v.size(); i += 4) v[i] = r, v[i + 1] = g, v[i + 2] = b, v[i + 3] = a;
  return v;
}
}  // namespace

TEST(Colour, ResizeShrinkKeepsColourAndHandlesThinTargets) {
  // Red with every other pixel fully transparent black: the shrink must stay pure red.
  auto src = solid(100, 100, 255, 0, 0, 255);
  // A step of 8 bytes zeroes every other pixel to transparent black.
  for (size_t i = 0; i < src.size(); i += 8) std::memset(&src[i], 0, 4);
  struct Case { int dw, dh; } cases[] = {{80, 80}, {50, 50}, {50, 1}, {1, 50}, {1, 1}};
  for (auto c : cases) {
    uint8_t* out = nullptr;
    imageBufResize(100, 100, c.dw, c.dh, src.data(), &out);
    // The buffer allocated by imageBufResize is freed with delete[] when hold goes out of scope.
    std::unique_ptr<uint8_t[]> hold(out);
    ASSERT_NE(out, nullptr);
    for (int i = 0; i < c.dw * c.dh; i++) {
      ASSERT_EQ(out[i * 4], 255) << c.dw << "x" << c.dh << " pixel " << i;
      ASSERT_EQ(out[i * 4 + 1], 0);
      ASSERT_GT(out[i * 4 + 3], 20) << c.dw << "x" << c.dh << " pixel " << i;  // nothing lost
    }
  }
}

TEST(Colour, ResizeEnlargeAndBadSizes) {
  auto src = solid(4, 4, 10, 20, 30, 255);
  uint8_t* out = nullptr;
  imageBufResize(4, 4, 9, 3, src.data(), &out);  // wider: the bicubic path
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < 27; i++) EXPECT_EQ(out[i * 4 + 2], 30);
  delete[] out;

  auto clear = solid(4, 4, 10, 20, 30, 0);
  imageBufResize(4, 4, 8, 8, clear.data(), &out);
  // An all-transparent source enlarged must give only zero bytes, with no colour left behind.
  for (int i = 0; i < 64 * 4; i++) ASSERT_EQ(out[i], 0);  // transparent samples stay 0,0,0,0
  delete[] out;

  // out starts as a non-null pointer, so the null check shows that a zero width sets it to
  // nullptr.
  out = reinterpret_cast<uint8_t*>(1);
  imageBufResize(4, 4, 0, 3, src.data(), &out);
  EXPECT_EQ(out, nullptr);
}

TEST(Colour, CollapseTwoBuffers) {
  uint8_t dst[8] = {10, 20, 30, 255, 10, 20, 30, 0};
  uint8_t src[8] = {200, 100, 0, 255, 200, 100, 0, 0};
  // With these zero arguments an opaque source replaces the colour. Where both pixels are
  // transparent, dst keeps its colour and zero alpha.
  collapseTwoBuffers(dst, src, 8, 0, 0);
  EXPECT_EQ(dst[0], 200);
  EXPECT_EQ(dst[3], 255);
  EXPECT_EQ(dst[4], 10);  // both transparent: colour kept
  EXPECT_EQ(dst[7], 0);

  // The short form follows the global mode: multiply of opaque over opaque.
  uint8_t d2[4] = {200, 200, 200, 255}, s2[4] = {255, 128, 0, 255};
  // The global blendmode is swapped to 3 and restored with exchange. Multiplying 200 by 255 comes
  // out as 199, and by 0 as 0.
  int old = blendmode.exchange(3);
  collapseTwoBuffers(d2, s2, 4);
  blendmode.exchange(old);
  EXPECT_EQ(d2[0], 199);
  EXPECT_EQ(d2[2], 0);
  EXPECT_EQ(d2[3], 255);
}

TEST(Strings, SubstringsAndCut) {
  // isWstringContainSubstr matches "brush" in "Soft Brush" whatever the case, and finds an empty
  // substring. soderjit needs the case to match.
  EXPECT_TRUE(isWstringContainSubstr(L"Soft Brush", L"brush"));
  EXPECT_FALSE(soderjit(L"Soft Brush", L"brush"));
  EXPECT_TRUE(soderjit(L"Soft Brush", L"Brush"));
  EXPECT_TRUE(isWstringContainSubstr(L"x", L""));
  EXPECT_FALSE(isWstringContainSubstr(L"Soft", L"brush"));

  // "copy of you" is cut at the last 'y', not at the end of "copy". A text without the word comes
  // back whole.
  EXPECT_EQ(otrezatAfterWord(L"Layer copy 3", L"copy"), L"Layer copy");
  EXPECT_EQ(otrezatAfterWord(L"Sketch", L"copy"), L"Sketch");
  EXPECT_EQ(otrezatAfterWord(L"copy of you", L"copy"), L"copy of y");  // the last 'y' wins
  EXPECT_EQ(otrezatAfterWord(L"ab", L"a"), L"a");
}
