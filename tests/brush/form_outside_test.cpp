// The scaled and turned brush tip checked against an outside reference: ImageMagick's
// scale-rotate-translate distortion of the same smooth tip, for the enlarging scaler (bilinear
// samples) and the reducing one (spread source pixels, beside ImageMagick's area resampling).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formfixture.h"
#include "support/testsupport.h"

namespace {

using FormOutsideTest = FormDabTest;

// A smooth grey tip: waves a few pixels long at the smallest scale compared.
std::vector<uint8_t> smoothTip(int L) {
  std::vector<uint8_t> px(size_t(L) * L);
  for (int y = 0; y < L; y++)
    for (int x = 0; x < L; x++) {
      const double u = double(x) / L, v = double(y) / L;
      px[size_t(y) * L + x] = uint8_t(std::lround(128 + 90 * std::sin(6.0 * u + 1) * std::cos(4.5 * v) + 30 * u));
    }
  return px;
}

}  // namespace

// Our scaler takes output pixel p from tip point c + R(angle)(p - h) / k, so ImageMagick's
// distortion is the tip's centre scaled by k, turned by -angle and put at the bitmap's centre h
// (pixel centres moved by half a pixel on both sides). Compared inside the tip's circle less a
// two-pixel rim, on the 0..1 scale.
TEST_F(FormOutsideTest, ScaledTurnedTipMatchesImageMagicksDistortion) {
  struct Case {
    const char* what;
    int side;
    float size, angle;
  } cases[] = {
      {"enlarged 64 to 100", 64, 100, 0},
      {"enlarged 64 to 100, turned 37 degrees", 64, 100, 37},
      {"enlarged 40 to 150, turned 120 degrees", 40, 150, 120},
      {"reduced 200 to 100", 200, 100, 0},
      {"reduced 200 to 100, turned 37 degrees", 200, 100, 37},
      {"reduced 300 to 70, turned 200 degrees", 300, 70, 200},
  };
  tstest::TempDir tmp;
  const std::string in = (tmp.path() / "tip.gray").string(), out = (tmp.path() / "out.gray").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> tip = smoothTip(c.side);
    brformf.clear();
    _brform& f = brformf.emplace_back();
    f.side = c.side, f.channels = 1, f.loaded = 1, f.square = tip;
    B().size.cur = c.size;
    B().angle.cur = c.angle;
    M().formKey.valid = false;
    M().scalebrForm2();
    const int n = M().formSide;
    ASSERT_EQ(n, int(c.size));

    tstest::writeFileBytes(in, tip);
    const bool enlarging = c.side <= c.size;
    const double k = double(c.size) / c.side, h = c.size / 2.0;
    const std::string srt = std::to_string(c.side / 2.0 + 0.5) + "," + std::to_string(c.side / 2.0 + 0.5) + " " +
                            std::to_string(k) + " " + std::to_string(-c.angle) + " " + std::to_string(h + 0.5) + "," +
                            std::to_string(h + 0.5);
    int status = -1;
    const std::string log = tstest::runOut(
        tstest::toolPath("convert") + " -size " + std::to_string(c.side) + "x" + std::to_string(c.side) +
            " -depth 8 gray:'" + in + "' -virtual-pixel edge " +
            (enlarging ? "-interpolate Bilinear -filter point " : "") + "-define distort:viewport=" + std::to_string(n) +
            "x" + std::to_string(n) + "+0+0 -distort SRT '" + srt + "' -depth 8 gray:'" + out + "'",
        &status);
    ASSERT_EQ(status, 0) << log;
    const std::vector<unsigned char> theirs = tstest::readFileBytes(out);
    ASSERT_EQ(theirs.size(), size_t(n) * n);

    double se = 0;
    int count = 0;
    const double rim = (h - 2) * (h - 2);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        if ((j - h) * (j - h) + (i - h) * (i - h) > rim) continue;
        const double d = (M().formBitmap[size_t(i) * n + j] - double(theirs[size_t(i) * n + j])) / 255;
        se += d * d;
        count++;
      }
    ASSERT_GT(count, n * n / 2);
    EXPECT_LE(std::sqrt(se / count), 0.03) << (enlarging ? "enlarging" : "reducing");
  }
}
