// Lightness to alpha on the current layer: the curve's table, the selection's weight, the pixels
// outside the canvas, the undo step, and ImageMagick's formula as a reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../document/docfixture.h"
#include "history/_ctrlz.h"
#include "support/testsupport.h"
#include "filters/_colortoalpha.h"

namespace {

class ColorToAlphaTest : public DocTest {
 protected:
  static constexpr int W = 256;
  void SetUp() override { makeDoc(W, W, 1); }
  const uint8_t* px(int x, int y) { return L().pixelAt(x, y); }
  void select(uint8_t value) {
    D().mdat = new uint8_t[W * W];
    std::memset(D().mdat, value, W * W);
    D().selectEnable = 1;
  }
  _colortoalpha f;
};

_graphminibase constantCurve(double y) {
  _graphminibase c;
  for (auto& p : c.points) p.y = p.inY = p.outY = y;
  return c;
}

TEST_F(ColorToAlphaTest, AlphaFollowsLightnessThroughTheCurve) {
  struct {
    const char* curve;  // "line" the default, "0" / "1" constant
    bool lab;
    uint8_t in[4];
    uint8_t alpha;
    const char* why;
  } cases[] = {
      {"line", false, {255, 255, 255, 255}, 0, "white paper vanishes"},
      {"line", false, {0, 0, 0, 255}, 255, "black line art stays"},
      {"line", false, {128, 128, 128, 200}, 99, "200 x 127 / 255 truncated"},
      {"line", false, {255, 0, 0, 255}, 179, "red: L = 76, T = 179"},
      {"line", true, {255, 0, 0, 255}, 0, "Lab: the first byte is the lightness"},
      {"line", true, {0, 255, 255, 255}, 255, "Lab: a and b do not count"},
      {"0", false, {255, 255, 255, 255}, 255, "constant 0 changes nothing"},
      {"0", false, {90, 10, 200, 77}, 77, "constant 0 changes nothing"},
      {"1", false, {0, 0, 0, 255}, 0, "constant 1 clears every alpha"},
      {"1", false, {128, 128, 128, 200}, 0, "constant 1 clears every alpha"},
  };
  for (const auto& c : cases) {
    D().colorMode = c.lab ? 1 : 0;
    f.curve.reset(0);
    if (std::string(c.curve) == "0") f.curve = constantCurve(0);
    if (std::string(c.curve) == "1") f.curve = constantCurve(1);
    put(L(), 10, 20, c.in[0], c.in[1], c.in[2], c.in[3]);
    f.make();
    const uint8_t* p = px(10, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], c.alpha) << c.why;
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({c.in[0], c.in[1], c.in[2]}))
        << "colours never change: " << c.why;
  }
}

TEST_F(ColorToAlphaTest, SelectionWeighsAndKeepsThePixelsOutsideTheCanvas) {
  for (bool withSelection : {false, true}) {
    put(L(), 5, 5, 255, 255, 255, 255);
    put(L(), -3, 7, 255, 255, 255, 255);  // left of the canvas
    if (withSelection) select(128);
    f.make();
    if (withSelection) {
      EXPECT_NEAR(px(5, 5)[3], 127, 1) << "selection 128: half the effect";
      EXPECT_EQ(px(-3, 7)[3], 255) << "outside the canvas is left alone with a selection";
    } else {
      EXPECT_EQ(px(5, 5)[3], 0);
      EXPECT_EQ(px(-3, 7)[3], 0) << "the whole layer is processed without a selection";
    }
  }
}

TEST_F(ColorToAlphaTest, OneUndoStepRestoresExactly) {
  std::mt19937 rng(7);
  for (int y = 100; y < 140; y++)
    for (int x = 120; x < 140; x++) {
      const uint32_t v = rng();
      put(L(), x, y, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
    }
  std::vector<uint8_t> before;
  for (int y = 100; y < 140; y++)
    for (int x = 120; x < 140; x++) before.insert(before.end(), px(x, y), px(x, y) + 4);
  _ctrlz& h = D().undoHistory;
  const int n = h.num;
  f.make();
  ASSERT_EQ(h.num, n + 1);
  EXPECT_EQ(h.buf[h.num - 1].type, CTRLZ_PIXELS);
  h.undo(h.num - 1, true);
  std::vector<uint8_t> after;
  for (int y = 100; y < 140; y++)
    for (int x = 120; x < 140; x++) after.insert(after.end(), px(x, y), px(x, y) + 4);
  EXPECT_EQ(after, before);
}

// pending: the filter is refused while the action recorder records (_script::deny), and leaves
// the layer and its history untouched then; the recorder does not record yet.

TEST_F(ColorToAlphaTest, EmptyLayerMakesNoStep) {
  const int n = D().undoHistory.num;
  f.make();
  EXPECT_EQ(D().undoHistory.num, n);
}

// ImageMagick's a x (1 - luma) is the default curve's formula. The filter takes the lightness as a
// whole number (a table of 256) and truncates the alpha, so the reference rounds the luma too; the
// truncation leaves the 1 of tolerance.
TEST_F(ColorToAlphaTest, MatchesImageMagickWithTheDefaultCurve) {
  constexpr int S = 64;
  std::vector<uint8_t> rgba(S * S * 4);
  std::mt19937 rng(11);
  for (auto& b : rgba) b = uint8_t(rng());
  tstest::TempDir dir;
  const auto in = (dir.path() / "in.rgba").string(), out = (dir.path() / "out.rgba").string();
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()), rgba.size());
  const std::string cmd = "convert -size " + std::to_string(S) + "x" + std::to_string(S) + " -depth 8 rgba:'" + in +
                          "' -channel A -fx 'a*(1-round(255*(0.299*r+0.587*g+0.114*b))/255)' -depth 8 rgba:'" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto ref = tstest::readFileBytes(out);
  ASSERT_EQ(ref.size(), rgba.size());
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      const uint8_t* c = &rgba[(y * S + x) * 4];
      put(L(), x, y, c[0], c[1], c[2], c[3]);
    }
  f.make();
  for (int i = 0; i < S * S; i++) {
    const uint8_t* p = px(i % S, i / S);
    EXPECT_NEAR(p[3], ref[i * 4 + 3], 1) << i;
    EXPECT_EQ(p[0], ref[i * 4]) << i;
  }
}

}  // namespace
