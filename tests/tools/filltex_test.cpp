// The texture fill's colour at a document pixel: plain and mirrored repeat in both directions,
// grey and colour textures in RGB and Lab documents, the tint and mask colour handlings, and
// ImageMagick's tiling as a reference for a whole fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../document/docfixture.h"
#include "library/_texture.h"
#include "platform/maincode.h"
#include "support/testsupport.h"
#include "tools/_filltex.h"

namespace {

// Each test starts on a 64 × 64 document from makeDoc and drives the fill object f directly,
// setting its fields by hand.
class FillTexTest : public DocTest {
 protected:
  void SetUp() override { makeDoc(64, 64, 1); }
  // A w x h texture of n channels with pixel bytes from the generator.
  void texture(int w, int h, int n, uint32_t seed) {
    f.width = w, f.height = h, f.channels = n;
    f.data.resize(size_t(w) * h * n);
    // A fixed seed makes the random texel bytes the same on every run. uint8_t keeps the low byte
    // of each draw.
    std::mt19937 rng(seed);
    for (auto& b : f.data) b = uint8_t(rng());
  }
  std::vector<int> at(int x, int y) {
    uint8_t o[4];
    // The returned alpha is checked against o[3] on every call, so each lookup also tests that the
    // two agree.
    const float a = f.getTexPixel(o, x, y);
    EXPECT_EQ(a, o[3]);
    return {o[0], o[1], o[2], o[3]};
  }
  _filltex f;
};

TEST_F(FillTexTest, RepeatsJoinWithoutSeams) {
  struct {
    bool mirror;
    int ox, oy;
    int x1, y1, x2, y2;  // the two positions give the same colour
    const char* why;
  } cases[] = {
      {false, 0, 0, 7, 5, 0, 0, "plain: column w is column 0"},
      {false, 0, 0, 3, 10, 3, 0, "plain: row h is row 0"},
      {false, 0, 0, -1, -1, 6, 4, "plain, above-left: the last column and row"},
      {true, 0, 0, 7, 2, 6, 2, "mirrored: column w equals column w - 1"},
      {true, 0, 0, 2, 5, 2, 4, "mirrored: row h equals row h - 1"},
      {true, 0, 0, 13, 2, 0, 2, "mirrored: the second repeat ends on column 0"},
      {true, 0, 0, -1, 3, 0, 3, "mirrored, left of the origin: column -1 equals column 0"},
      {true, 0, 0, 3, -5, 3, 4, "mirrored, above: row -5 equals row h - 1"},
      {true, 0, 0, -14, 0, 0, 0, "mirrored: two repeats back is column 0 again"},
  };
  // On a 7 × 5 texture, plain repeat has a period of 7 columns, while mirrored repeat has a period
  // of 14. So mirrored column 13 is column 0, and column -14 is column 0 again.
  texture(7, 5, 4, 1);
  for (const auto& c : cases) {
    f.mirror = c.mirror, f.pixelOffsetX = c.ox, f.pixelOffsetY = c.oy;
    EXPECT_EQ(at(c.x1, c.y1), at(c.x2, c.y2)) << c.why;
  }
  f.mirror = 0;
  // Columns 6 and 0 differ for this seed's bytes, so a plain repeat that mirrored by mistake would
  // fail here.
  EXPECT_NE(at(7, 0), at(6, 0)) << "plain repeat is not mirrored";
  const auto shifted = at(2, 1);
  f.pixelOffsetX = 2, f.pixelOffsetY = 1;
  // After the offset, document point (0, 0) reads texel (2, 1), which is what at(2, 1) read
  // before.
  EXPECT_EQ(at(0, 0), shifted) << "the pixel offset moves the texture left and up";
}

TEST_F(FillTexTest, ColourHandlingTable) {
  // The main colour matters only in the mask and tint rows. Tinting grey 51 moves each channel
  // 51/255 = 0.2 of the way: in RGB toward 255, so 200, 40, 100 become 211, 83, 131. In Lab, a and
  // b move toward 128 instead, giving 57 and 105. A mask gives alpha 255 minus the first byte, so
  // 100 gives 155 and 51 gives 204.
  maincolor = {200, 40, 100, 255};
  struct {
    int handling, mode, channels;
    std::vector<uint8_t> texel;
    std::vector<int> out;
    const char* why;
  } cases[] = {
      {0, 0, 1, {90}, {90, 90, 90, 255}, "grey in RGB"},
      {0, 1, 1, {90}, {90, 128, 128, 255}, "grey in Lab is neutral"},
      {0, 0, 2, {90, 60}, {90, 90, 90, 60}, "grey with alpha"},
      {0, 0, 3, {10, 20, 30}, {10, 20, 30, 255}, "colour as read"},
      {0, 0, 4, {10, 20, 30, 40}, {10, 20, 30, 40}, "colour with alpha"},
      {3, 0, 1, {255}, {200, 40, 100, 0}, "mask, white: transparent"},
      {3, 0, 1, {0}, {200, 40, 100, 255}, "mask, black: the main colour at full alpha"},
      {3, 0, 3, {100, 100, 100}, {100, 100, 100, 155}, "mask, colour texture keeps its colour"},
      {3, 1, 3, {51, 0, 0}, {51, 0, 0, 204}, "mask in Lab: the first byte is the lightness"},
      {2, 0, 1, {51}, {211, 83, 131, 255}, "tint in RGB: toward white"},
      {2, 1, 1, {51}, {211, 57, 105, 255}, "tint in Lab: a and b toward 128"},
      {2, 0, 3, {255, 255, 255}, {255, 255, 255, 255}, "tint with white: white"},
  };
  for (const auto& c : cases) {
    // The document's colour mode is switched for each case, as the Lab rows read it.
    D().colorMode = c.mode;
    f.width = f.height = 1, f.channels = c.channels, f.data = c.texel, f.colorHandling = uint8_t(c.handling);
    EXPECT_EQ(at(0, 0), c.out) << c.why;
  }
}

TEST_F(FillTexTest, PreparedCopyFollowsScaleOffsetAndInversion) {
  // The global texture list is replaced by a single 4 × 2 grey texture and cleared at the end, so
  // later tests do not see it.
  texturef.assign(1, _texture{});
  _texture& t = texturef[0];
  t.width = 4, t.height = 2, t.channels = 1, t.loaded = 1;
  t.grey = {0, 0, 0, 0, 200, 200, 200, 200};
  f.texture = 5;  // no longer exists
  f.scale = 8.9f, f.offsetX = 0.5f, f.offsetY = 0.5f, f.invert = 1;
  f.makeTexdata();
  EXPECT_EQ(f.texture, 0) << "a texture that is gone falls back to the first";
  // Offsets of 0.5 come out as half the prepared size: 4 of a width of 8 and 2 of a height of 4.
  EXPECT_EQ(std::vector<int>({f.width, f.height, f.fillSize, f.pixelOffsetX, f.pixelOffsetY}),
            std::vector<int>({8, 4, 8, 4, 2}));
  // 8 × 4 pixels of one channel make 32 bytes. Inversion turns the top row's 0 into 255 and the
  // bottom row's 200 into 55.
  ASSERT_EQ(f.data.size(), 32u);
  EXPECT_EQ(f.data[0], 255) << "inverted";
  EXPECT_EQ(f.data[31], 55) << "inverted";
  texturef.clear();
}

// The row call against the pixel call, byte for byte: every channel count, colour handling,
// repeat and colour mode, over rows that start anywhere in a repeat, end anywhere, run shorter or
// far longer than one repeat, and lie left of or above the origin.
TEST_F(FillTexTest, RowEqualsPixelByPixel) {
  maincolor = {200, 40, 100, 255};
  struct {
    int w, h, ox, oy;
    int x, y, n;
    const char* why;
  } rows[] = {
      {7, 5, 0, 0, 0, 0, 40, "from the origin, several repeats"},
      {7, 5, 0, 0, 3, 2, 2, "shorter than a repeat, inside it"},
      {7, 5, 0, 0, 5, 1, 5, "shorter than a repeat, across its end"},
      {7, 5, 0, 0, 6, 4, 9, "starts on the last column"},
      {7, 5, 0, 0, 13, 3, 30, "mirrored: starts on the last column, running backward"},
      {7, 5, 3, 2, -50, -9, 123, "left of and above the origin, with an offset"},
      {7, 5, -4, -3, -1, -1, 16, "negative offsets"},
      {1, 1, 0, 0, -3, 0, 10, "a one-pixel texture"},
      {2, 3, 1, 1, 0, 7, 1, "a single pixel"},
      {64, 9, 17, 5, 30, 4, 500, "a wide texture, a long row"},
  };
  for (const auto& r : rows)
    for (int channels = 1; channels <= 4; channels++) {
      texture(r.w, r.h, channels, uint32_t(r.w * 10 + channels));
      f.data.shrink_to_fit();  // the last texel ends the allocation: no read past it
      f.pixelOffsetX = r.ox, f.pixelOffsetY = r.oy;
      for (int handling : {0, 1, 2, 3})
        for (int mirror : {0, 1})
          for (int mode : {0, 1}) {
            D().colorMode = mode;
            f.colorHandling = uint8_t(handling), f.mirror = uint8_t(mirror);
            // got is prefilled with 0xcd, so any byte the row call leaves unwritten shows up as a
            // mismatch.
            std::vector<uint8_t> want(size_t(r.n) * 4), got(size_t(r.n) * 4, 0xcd);
            // The expected row is built from the pixel call at consecutive x on the same y.
            for (int i = 0; i < r.n; i++) f.getTexPixel(&want[size_t(i) * 4], r.x + i, r.y);
            f.getTexRow(got.data(), r.x, r.y, r.n);
            EXPECT_EQ(got, want) << r.why << "; channels " << channels << ", handling " << handling << ", mirror "
                                 << mirror << ", mode " << mode;
          }
    }
  // Once the prepared copy is empty, the row call must zero its output, as the pixel call does.
  f.data.clear();
  std::vector<uint8_t> got(8, 0xcd);
  f.getTexRow(got.data(), 0, 0, 2);
  EXPECT_EQ(got, std::vector<uint8_t>(8, 0)) << "no prepared copy: transparent, like the pixel call";
}

// A whole 4000 x 3000 fill against ImageMagick's tile: plain, and mirrored as the tile of four
// flipped copies.
TEST_F(FillTexTest, WholeFillMatchesImageMagickTiling) {
  // The tile sizes and offsets do not divide the fill size, so every row and column crosses many
  // seams at different phases.
  constexpr int W = 4000, H = 3000, TW = 37, TH = 23, OX = 11, OY = 5;
  texture(TW, TH, 3, 5);
  tstest::TempDir dir;
  const auto raw = (dir.path() / "tex.rgb").string(), png = (dir.path() / "tex.png").string();
  // The raw texel bytes are wrapped into a PNG by ImageMagick, and the test stops if convert
  // fails.
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(f.data.data()), f.data.size());
  ASSERT_EQ(std::system(("convert -size " + std::to_string(TW) + "x" + std::to_string(TH) + " -depth 8 rgb:'" +
                         raw + "' '" + png + "'").c_str()),
            0);
  f.pixelOffsetX = OX, f.pixelOffsetY = OY;
  for (bool mirror : {false, true}) {
    f.mirror = mirror;
    std::string tile = "'" + png + "'";
    if (mirror) {
      const auto quad = (dir.path() / "quad.png").string();
      // +clone -flop +append puts a left-right mirror beside the tile, and +clone -flip -append
      // puts an upside-down copy of that pair below. The result is a 74 × 46 tile that repeats the
      // way mirrored repeat does.
      ASSERT_EQ(std::system(("convert " + tile + " \\( +clone -flop \\) +append \\( +clone -flip \\) -append '" + quad + "'").c_str()), 0);
      tile = "'" + quad + "'";
    }
    const auto ref = (dir.path() / "ref.rgb").string(), ours = (dir.path() / "ours.rgb").string();
    // -tile-offset shifts ImageMagick's tiling by the same amounts as pixelOffsetX and
    // pixelOffsetY shift the fill.
    ASSERT_EQ(std::system(("convert -size " + std::to_string(W) + "x" + std::to_string(H) + " -tile-offset +" +
                           std::to_string(OX) + "+" + std::to_string(OY) + " tile:" + tile + " -depth 8 rgb:'" + ref + "'")
                              .c_str()),
              0);
    std::vector<uint8_t> fill(size_t(W) * H * 3);
    uint8_t o[4];
    // Only the first three bytes of each pixel are kept, matching the 3-channel texture and the
    // rgb: reference.
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        f.getTexPixel(o, x, y);
        std::memcpy(&fill[(size_t(y) * W + x) * 3], o, 3);
      }
    std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(fill.data()), fill.size());
    // The AE metric writes the count of differing pixels to stderr, which is redirected into the
    // file ae. The command's exit status is not checked; the count alone decides.
    const std::string cmd = "compare -metric AE -size " + std::to_string(W) + "x" + std::to_string(H) + " -depth 8 rgb:'" +
                            ours + "' rgb:'" + ref + "' null: 2>'" + (dir.path() / "ae").string() + "'";
    std::system(cmd.c_str());
    const auto ae = tstest::readFileBytes(dir.path() / "ae");
    // The file must hold exactly "0", with nothing else, for the two fills to count as equal.
    EXPECT_EQ(std::string(ae.begin(), ae.end()), "0") << (mirror ? "mirrored" : "plain");
  }
}

}  // namespace
