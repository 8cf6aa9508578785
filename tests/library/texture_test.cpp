// Paper textures: loading, grey and mean, previews, the CPU and GPU resamplers, brightness and
// contrast; the grey values and the resampler are also held against ImageMagick.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "files/_options.h"
#include "library/_texture.h"
#include "render/gltarget.h"
#include "support/testsupport.h"

namespace {

std::vector<uint8_t> png(int w, int h, int ch, const std::vector<uint8_t>& px) {
  std::vector<uint8_t> out;
  auto put = [](void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<uint8_t>*>(ctx);
    o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  stbi_write_png_to_func(put, &out, w, h, ch, px.data(), w * ch);
  return out;
}

_texture loadTexture(int w, int h, int ch, const std::vector<uint8_t>& px) {
  _texture t;
  const auto bytes = png(w, h, ch, px);
  t.loadDataFromMemory(bytes.data(), bytes.size());
  return t;
}

// Gives the largest absolute byte difference over the common length. When the sizes differ it
// returns 999, so any small tolerance check fails instead of passing on a shorter comparison. For
// example, {10, 20} against {12, 19} gives 2.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); i++) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return a.size() == b.size() ? worst : 999;
}

}  // namespace

// The 2x2 image repeats one pixel, so every grey byte must equal the case's value. Worked: 200
// with alpha 128 gives 200*128/255 = 100.4, so 100. The luma 0.299*10 + 0.587*200 + 0.114*30 =
// 123.8 gives 124. Over white at alpha 128 that is 124*128/255 + 127 = 189.2, so 189. Transparent
// black over white is 255.
TEST(Texture, GreyValueByChannelCount) {
  struct Case {
    int ch;
    std::vector<uint8_t> pixel;
    uint8_t grey;
  } cases[] = {
      {1, {77}, 77},
      {2, {200, 128}, 100},           // grey x alpha
      {3, {10, 200, 30}, 124},        // Rec. 601 luma, rounded
      {4, {10, 200, 30, 128}, 189},   // the luma over white
      {4, {0, 0, 0, 0}, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 4; i++) px.insert(px.end(), c.pixel.begin(), c.pixel.end());
    const _texture t = loadTexture(2, 2, c.ch, px);
    EXPECT_EQ(t.channels, c.ch);
    EXPECT_EQ(t.grey, std::vector<uint8_t>(4, c.grey)) << c.ch;
    // Only multi-channel textures keep a colour buffer, with the decoded bytes; a one-channel
    // texture keeps only grey.
    EXPECT_EQ(t.colour.size(), c.ch > 1 ? px.size() : 0u);
  }
}

// A mean of exactly 0 or exactly 1 is replaced by 0.5, while 64 keeps 64/255. A fully transparent
// pixel counts as white, so it lands on the same 0.5. Black RGB is replaced by 0.5 too.
TEST(Texture, MeanAvoidsZeroAndOne) {
  struct Case {
    int ch;
    std::vector<uint8_t> pixel;
    float mean;
  } cases[] = {
      {4, {9, 9, 9, 0}, 0.5f},  // transparent: white everywhere
      {1, {255}, 0.5f},
      {1, {0}, 0.5f},
      {1, {64}, 64 / 255.0f},
      {3, {0, 0, 0}, 0.5f},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> px;
    for (int i = 0; i < 6; i++) px.insert(px.end(), c.pixel.begin(), c.pixel.end());
    EXPECT_NEAR(loadTexture(3, 2, c.ch, px).mean, c.mean, 1e-6) << int(c.pixel[0]);
  }
}

// Two unreadable inputs: a valid PNG 4097 pixels wide, which counts as oversized, and five bytes
// that are no image. Each must show exactly the one message and leave a 32x32 one-channel texture
// of zero grey, with loaded still set to 1.
TEST(Texture, UnreadableOrOversizedFileGivesTheBlankTexture) {
  const std::vector<uint8_t> wide = png(4097, 1, 1, std::vector<uint8_t>(4097, 9));
  const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5};
  for (const auto& bytes : {wide, garbage}) {
    // m.shown collects the messages shown while m lives, so each input is checked against its own
    // messages only.
    tstest::CaptionedMessages m;
    _texture t;
    t.loadDataFromMemory(bytes.data(), bytes.size());
    EXPECT_EQ(m.shown, std::vector<std::string>{"Application: cannot load texture"});
    EXPECT_EQ(t.loaded, 1);
    EXPECT_EQ(t.width, 32);
    EXPECT_EQ(t.height, 32);
    EXPECT_EQ(t.channels, 1);
    EXPECT_EQ(t.grey, std::vector<uint8_t>(32 * 32, 0));
  }
  tstest::CaptionedMessages m;
  _texture t;
  // A missing file goes through loadData rather than loadDataFromMemory and must give the same
  // message.
  t.loadData(L"/nonexistent/texture.png");
  EXPECT_EQ(m.shown, std::vector<std::string>{"Application: cannot load texture"});
}

// The longer side becomes 256 and the shorter side follows the aspect, with at least 1. For
// example, 1000x250 gives 256x64. For 3x1000, 3*256/1000 = 0.77 becomes 1, not 0. 10x5 is enlarged
// to 256x128, so a preview can be larger than its source.
TEST(Texture, PreviewSizeKeepsTheAspectAndNeverZero) {
  struct Case {
    int w, h, pw, ph;
  } cases[] = {{1000, 250, 256, 64}, {3, 1000, 1, 256}, {250, 1000, 64, 256}, {300, 300, 256, 256}, {10, 5, 256, 128}};
  for (const Case& c : cases) {
    _texture t;
    t.width = c.w, t.height = c.h;
    // A flat grey of 90 must come out as 90 in the preview. The tolerance of 1 allows for float
    // sums being truncated.
    t.grey.assign(size_t(c.w) * c.h, 90);
    t.makePreviewTextureData();
    EXPECT_EQ(t.previewPixels.size(), size_t(c.pw) * c.ph) << c.w << "x" << c.h;
    EXPECT_EQ(t.previewReady, 1);
    EXPECT_NEAR(t.previewPixels.front(), 90, 1);  // float sums, truncated
  }
}

// The bias is the negative of opt.previewSharpness.max. EXPECT does not return early, so the
// global option is always restored.
TEST(Texture, BiasFollowsTheSharpnessOption) {
  const float kept = opt.previewSharpness.max;
  EXPECT_FLOAT_EQ(libraryTextureBias(), -0.5f);
  opt.previewSharpness.max = 0.8f;
  EXPECT_FLOAT_EQ(libraryTextureBias(), -0.8f);
  opt.previewSharpness.max = kept;
}

// ---- CPU resampler ----

TEST(ScaleBuf, EnlargingRepeatsTheLastRowAndColumn) {
  // Channel 0 holds 10, 50, 90 and 130 in row order; channel 1 holds 1 to 4.
  const uint8_t src[2 * 2 * 2] = {10, 1, 50, 2, 90, 3, 130, 4};  // two channels
  uint8_t dst[4 * 4 * 2];
  // The destination size comes before the source size, then the buffers and the channel count.
  scaleBufNoGl(4, 4, 2, 2, src, dst, 2);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 2; c++) {
      // Doubling 2 to 4 maps the last two columns and rows past the last source pixel. Those
      // samples clamp to that pixel, so the two match.
      EXPECT_EQ(dst[(r * 4 + 3) * 2 + c], dst[(r * 4 + 2) * 2 + c]) << r;  // both past the last column
      EXPECT_EQ(dst[(3 * 4 + r) * 2 + c], dst[(2 * 4 + r) * 2 + c]) << r;
    }
  EXPECT_EQ(dst[0], 10);
  EXPECT_EQ(dst[(3 * 4 + 3) * 2], 130);
  // Destination column 1 samples source x = 1*2/4 = 0.5, because the grid starts at the pixel's
  // corner. Halfway between 10 and 50 is 30.
  EXPECT_EQ(dst[(0 * 4 + 1) * 2], 30);  // halfway between 10 and 50
  // A coordinate past the last column (1.5 in a 2-wide image) gives the same sample as the last
  // column itself.
  EXPECT_EQ(bilinearTexture(src, 1.5f, 0.25f, 2, 2, 2, 0), bilinearTexture(src, 1.0f, 0.25f, 2, 2, 2, 0));
}

TEST(ScaleBuf, ShrinkingAveragesAndKeepsAPlainColour) {
  std::vector<uint8_t> src(40 * 30 * 4);
  // Every source pixel is the same RGBA value (3, 20, 37, 200), so any averaging must reproduce it
  // within 1.
  for (size_t i = 0; i < src.size(); i++) src[i] = uint8_t(i % 4 == 3 ? 200 : 17 * (i % 4) + 3);
  std::vector<uint8_t> dst(7 * 5 * 4, 0);
  scaleBufNoGl(7, 5, 40, 30, src.data(), dst.data(), 4);
  for (size_t i = 0; i < dst.size(); i++) ASSERT_NEAR(dst[i], src[i % 4], 1) << i;
  // A checkerboard shrinks to its mean grey.
  std::vector<uint8_t> board(64 * 64), out(8 * 8);
  // An 8x shrink averages equal counts of 0 and 255, which is 127.5. The tolerance of 8 allows for
  // box edges that cut pixel pairs.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) board[size_t(y) * 64 + x] = (x + y) % 2 ? 255 : 0;
  scaleBufNoGl(8, 8, 64, 64, board.data(), out.data(), 1);
  for (uint8_t v : out) EXPECT_NEAR(v, 127, 8);
}

// ---- brightness and contrast ----

TEST(BrightnessContrast, DirectionOfEachAdjustmentAndWhatStays) {
  // Black, dark, middle, light and white test which ends each adjustment pins.
  const uint8_t grey[5] = {0, 50, 128, 200, 255};
  struct Case {
    float b, k;
    // Positive brightness lifts the middle and keeps both ends. Negative brightness lowers
    // everything but black. Positive contrast pushes values away from the mean of 128/255, and
    // negative contrast pulls them towards it.
    int sign[5];  // expected sign of out - in for each grey
  } cases[] = {
      {0, 0, {0, 0, 0, 0, 0}},
      {0.5f, 0, {0, 1, 1, 1, 0}},
      {-0.5f, 0, {0, -1, -1, -1, -1}},
      {0, 0.5f, {0, -1, 0, 1, 0}},
      {0, -0.5f, {1, 1, 0, -1, -1}},
  };
  for (const Case& c : cases) {
    uint8_t out[5];
    makeBrightnessAndContrastForBuffer(grey, out, 5, 1, c.b, c.k, 128 / 255.0f);
    for (int i = 0; i < 5; i++) {
      const int d = int(out[i]) - int(grey[i]);
      // The expression (d > 1) - (d < -1) is a sign with a dead zone of one step, so rounding is
      // not counted as a change.
      EXPECT_EQ((d > 1) - (d < -1), c.sign[i]) << "b " << c.b << " k " << c.k << " grey " << int(grey[i]) << " -> "
                                               << int(out[i]);
    }
  }
  // Zero brightness and contrast change no byte, whatever the mean.
  uint8_t all[256], same[256];
  for (int v = 0; v < 256; v++) all[v] = uint8_t(v);
  for (float mean : {0.05f, 0.5f, 0.95f}) {
    makeBrightnessAndContrastForBuffer(all, same, 256, 1, 0, 0, mean);
    EXPECT_TRUE(std::equal(all, all + 256, same)) << mean;
  }
  // Alpha, and the second channel of a grey-alpha image, stay.
  const uint8_t rgba[8] = {100, 120, 140, 77, 30, 60, 90, 0};
  uint8_t o4[8];
  // Two RGBA pixels are adjusted: both alpha bytes must keep their values and the colour bytes
  // must move.
  makeBrightnessAndContrastForBuffer(rgba, o4, 2, 4, 0.4f, 0.3f, 0.5f);
  EXPECT_EQ(o4[3], 77);
  EXPECT_EQ(o4[7], 0);
  EXPECT_NE(o4[0], 100);
  EXPECT_NE(o4[2], 140);
  const uint8_t ga[4] = {100, 33, 200, 44};
  uint8_t o2[4];
  // For grey-alpha, only the first byte of each pair is adjusted.
  makeBrightnessAndContrastForBuffer(ga, o2, 2, 2, 0.4f, 0.3f, 0.5f);
  EXPECT_EQ(o2[1], 33);
  EXPECT_EQ(o2[3], 44);
  EXPECT_NE(o2[0], 100);
}

// ---- held against ImageMagick ----

namespace {

// Finds convert either through tstest::toolPath or on the shell's PATH.
bool haveConvert() { return std::filesystem::exists(tstest::toolPath("convert")) || !tstest::runOut("command -v convert").empty(); }

// The raw 8-bit grey (or RGBA) pixels ImageMagick makes of a file with the given arguments.
std::vector<uint8_t> convertRaw(const std::filesystem::path& in, const std::string& args, const std::string& kind,
                                const std::filesystem::path& out) {
  // The paths are single-quoted for the shell. "-depth 8" asks for one byte per sample, and kind
  // picks the raw output format. A non-zero exit status is reported together with convert's
  // output.
  int status = -1;
  const std::string cmd = tstest::toolPath("convert") + " '" + in.string() + "' " + args + " -depth 8 " + kind + ":'" +
                          out.string() + "' 2>&1";
  const std::string said = tstest::runOut(cmd, &status);
  EXPECT_EQ(status, 0) << said;
  return tstest::readFileBytes(out);
}

}  // namespace

TEST(ImageMagickCheck, GreyValuesWithinOneOfItsRec601Grey) {
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  tstest::TempDir dir;
  // The fixed seed 3 gives the same random images on every run.
  std::mt19937 rng(3);
  for (int ch = 1; ch <= 4; ch++) {
    std::vector<uint8_t> px(size_t(37) * 23 * ch);
    for (uint8_t& v : px) v = uint8_t(rng());
    const auto file = dir.path() / ("in" + std::to_string(ch) + ".png");
    tstest::writeFileBytes(file, png(37, 23, ch, px));
    // Grey with alpha is grey times alpha: over black; colour with alpha is over white.
    const std::string ground = ch == 2 ? "black" : "white";
    // "-intensity Rec601Luma -colorspace Gray" converts through linear light in ImageMagick 6.9;
    // -grayscale takes the luma of the stored values, as the textures do.
    const auto want = convertRaw(file, "-background " + ground + " -alpha remove -alpha off -grayscale Rec601Luma",
                                 "gray", dir.path() / "out.gray");
    _texture t;
    t.loadData(file.wstring());
    // The sizes must match first; otherwise maxDifference's 999 would hide the cause.
    ASSERT_EQ(want.size(), t.grey.size()) << ch;
    EXPECT_LE(maxDifference(t.grey, want), 1) << ch << " channels";
  }
}

TEST(ImageMagickCheck, ResamplerNearItsTriangleFilterOnSmoothGradients) {
  if (!haveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  tstest::TempDir dir;
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {{256, 128, 64, 32}, {300, 200, 97, 61}, {64, 32, 256, 128}, {50, 40, 173, 111}};
  for (const Case& c : cases) {
    std::vector<uint8_t> src(size_t(c.sw) * c.sh * 4);
    for (int y = 0; y < c.sh; y++)
      for (int x = 0; x < c.sw; x++) {
        uint8_t* p = &src[(size_t(y) * c.sw + x) * 4];
        // Channels 0 and 1 ramp 0 to 255 across and down, and channel 2 is a slow sine. Alpha
        // stays opaque so the two filters differ only in sampling.
        p[0] = uint8_t(255.0 * x / (c.sw - 1));
        p[1] = uint8_t(255.0 * y / (c.sh - 1));
        p[2] = uint8_t(127.5 + 120 * std::sin(3.0 * x / c.sw + 2.0 * y / c.sh));
        p[3] = 255;
      }
    const auto file = dir.path() / "grad.png";
    tstest::writeFileBytes(file, png(c.sw, c.sh, 4, src));
    // The "!" makes convert resize to exactly dw x dh, ignoring the aspect.
    const auto want = convertRaw(file, "-filter Triangle -resize " + std::to_string(c.dw) + "x" + std::to_string(c.dh) + "!",
                                 "rgba", dir.path() / "out.rgba");
    std::vector<uint8_t> got(size_t(c.dw) * c.dh * 4);
    scaleBufNoGl(c.dw, c.dh, c.sw, c.sh, src.data(), got.data(), 4);
    ASSERT_EQ(want.size(), got.size());
    // The sampling grids differ (ours starts at the first pixel's corner, ImageMagick's at its
    // centre), so a gradient step of up to a source pixel and a half separates the two.
    const double slope = 255.0 / std::min(c.sw, c.sh) * std::max(1.0, double(c.sw) / c.dw);
    EXPECT_LE(maxDifference(got, want), int(1.5 * slope) + 2) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

// ---- GPU resampler ----

namespace {

// Skips the test, with the reason, when the shared GL context cannot be made.
#define NEED_GL()                                      \
  if (!tstest::sharedGL().ok()) GTEST_SKIP() << tstest::sharedGL().why()

// Moves the global texturef list and numberOfTextures aside for one test and puts them back in the
// destructor. This also happens when an ASSERT leaves early, so the test's single texture never
// reaches other tests.
struct TextureList {
  TextureList() {
    kept = std::move(texturef);
    keptCount = numberOfTextures;
    texturef.clear();
  }
  ~TextureList() {
    texturef = std::move(kept);
    numberOfTextures = keptCount;
  }
  std::vector<_texture> kept;
  int keptCount = 0;
};

}  // namespace

TEST(ScaleTextureGL, WithinTwoOfTheCpuResampler) {
  NEED_GL();
  TextureList list;
  struct Case {
    int sw, sh, ch, dw, dh;
    bool mirror;
  } cases[] = {
      {256, 128, 1, 64, 32, true},   // shrink, grey
      {64, 32, 4, 256, 128, true},   // enlarge, RGBA
      {128, 96, 4, 37, 29, true},    // odd width
      {96, 64, 3, 150, 101, false},  // repeat: compared away from the wrapped border
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> src(size_t(c.sw) * c.sh * c.ch);
    for (int y = 0; y < c.sh; y++)
      for (int x = 0; x < c.sw; x++)
        for (int k = 0; k < c.ch; k++)
          src[(size_t(y) * c.sw + x) * c.ch + k] = uint8_t(k == 3 ? 200 + x % 2 : 40 + 0.25 * x + 0.125 * y + 20 * k);
    texturef.assign(1, loadTexture(c.sw, c.sh, c.ch, src));
    numberOfTextures = 1;
    // The GPU buffer starts filled with 7, so any bytes it fails to write show as differences.
    std::vector<uint8_t> gpu(size_t(c.dw) * c.dh * c.ch, 7), cpu(gpu.size());
    ASSERT_TRUE(scaleTextureGL(0, c.dw, c.dh, gpu.data(), 0, 0, false, 0, c.mirror, c.ch, 0));
    // The CPU reference resamples the texture's own decoded buffer, grey for one channel and
    // colour otherwise, so both paths start from the same bytes.
    const std::vector<uint8_t>& from = c.ch == 1 ? texturef[0].grey : texturef[0].colour;
    scaleBufNoGl(c.dw, c.dh, c.sw, c.sh, from.data(), cpu.data(), c.ch);
    // Without mirroring, the GPU samples wrap from the opposite edge, so two pixels along each
    // border are left out.
    const int margin = c.mirror ? 0 : 2;
    int worst = 0;
    for (int y = margin; y < c.dh - margin; y++)
      for (int x = margin; x < c.dw - margin; x++)
        for (int k = 0; k < c.ch; k++) {
          const size_t i = (size_t(y) * c.dw + x) * c.ch + k;
          worst = std::max(worst, std::abs(int(gpu[i]) - int(cpu[i])));
        }
    EXPECT_LE(worst, 2) << c.sw << "x" << c.sh << "x" << c.ch << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(ScaleTextureGL, InvertPassesTheInvertedMeanAndKeepsAlpha) {
  NEED_GL();
  TextureList list;
  std::vector<uint8_t> src(16 * 16 * 2);
  // Grey runs from 40 upward by one every two pixels, with alpha fixed at 180.
  for (size_t i = 0; i < src.size(); i += 2) src[i] = uint8_t(40 + i / 4), src[i + 1] = 180;
  texturef.assign(1, loadTexture(16, 16, 2, src));
  numberOfTextures = 1;
  _texture& t = texturef[0];
  ASSERT_EQ(t.channels, 2);
  std::vector<uint8_t> got(16 * 16 * 2);
  ASSERT_TRUE(scaleTextureGL(0, 16, 16, got.data(), 0.3f, 0.4f, true, 0, true, 2, 0));
  std::vector<uint8_t> inverted(t.colour), want(t.colour.size());
  for (size_t i = 0; i < inverted.size(); i += 2) inverted[i] = uint8_t(255 - inverted[i]);
  // The expected result inverts only the grey bytes, then applies the same brightness and
  // contrast. It uses 1 - t.mean because that is the inverted image's mean.
  makeBrightnessAndContrastForBuffer(inverted.data(), want.data(), 256, 2, 0.3f, 0.4f, 1 - t.mean);
  EXPECT_LE(maxDifference(got, want), 1);
  // A request larger than any earlier one is drawn whole, not cut to the earlier size.
  std::vector<uint8_t> big(size_t(1500) * 20, 0);
  ASSERT_TRUE(scaleTextureGL(0, 1500, 20, big.data(), 0, 0, false, 0, true, 1, 0));
  EXPECT_GT(big.back(), 0);
  // A width of 4097 is refused, and so is index 3 when only one texture is listed.
  EXPECT_FALSE(scaleTextureGL(0, 4097, 4, big.data(), 0, 0, false, 0, false, 1, 0));
  EXPECT_FALSE(scaleTextureGL(3, 4, 4, big.data(), 0, 0, false, 0, false, 1, 0));
}
