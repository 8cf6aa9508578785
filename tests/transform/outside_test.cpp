// The apply checked against outside references: the projective map against a plain 8 x 8 linear
// solve, the resampled pixels of a rotation and a perspective frame against ImageMagick's Catmull-Rom
// perspective distortion, and the reduction against its box-filter halving.
#include <array>
#include <cmath>
#include <fstream>
#include <random>

#include "cutfixture.h"
#include "support/testsupport.h"

namespace {

// The 3 x 3 matrix (h33 = 1) taking from[k] to to[k], from the 8 x 8 system of the four point
// pairs solved by Gaussian elimination with partial pivoting.
std::array<double, 9> solveHomography(const _vec2d* from, const _vec2d* to) {
  // An augmented 8 x 9 matrix holds the unknowns h0 to h7, with the right-hand side in column 8.
  double a[8][9] = {};
  for (int k = 0; k < 4; k++) {
    const double x = from[k].x, y = from[k].y, X = to[k].x, Y = to[k].y;
    double* r = a[2 * k];
    // The row comes from X = (h0 x + h1 y + h2) / (h6 x + h7 y + 1) multiplied out to h0 x + h1 y
    // + h2 - h6 x X - h7 y X = X; the next row does the same for Y with h3 to h5.
    r[0] = x, r[1] = y, r[2] = 1, r[6] = -x * X, r[7] = -y * X, r[8] = X;
    r = a[2 * k + 1];
    r[3] = x, r[4] = y, r[5] = 1, r[6] = -x * Y, r[7] = -y * Y, r[8] = Y;
  }
  // Column c is eliminated from every other row, including those above, so the matrix ends
  // diagonal and each unknown is its right-hand side over its diagonal entry.
  for (int c = 0; c < 8; c++) {
    // For partial pivoting, the row at or below c with the largest entry in column c is swapped
    // up.
    int p = c;
    for (int r = c + 1; r < 8; r++)
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    for (int k = 0; k < 9; k++) std::swap(a[c][k], a[p][k]);
    for (int r = 0; r < 8; r++) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 9; k++) a[r][k] -= f * a[c][k];
    }
  }
  std::array<double, 9> h{};
  for (int k = 0; k < 8; k++) h[size_t(k)] = a[k][8] / a[k][k];
  h[8] = 1;
  return h;
}

TEST(CutMapMatrix, EqualsAnEightByEightSolveOnRandomQuads) {
  std::mt19937 rng(58);
  std::uniform_real_distribution<double> jitter(-60, 60), size(20, 900);
  for (int n = 0; n < 200; n++) {
    const double w = size(rng), h = size(rng);
    const _vec2d src[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    // a convex quad: a rectangle's corners pushed about
    const double x0 = jitter(rng) * 5, y0 = jitter(rng) * 5, W = size(rng), H = size(rng);
    const _vec2d dst[4] = {{x0 + jitter(rng), y0 + jitter(rng)},
                           {x0 + W + jitter(rng), y0 + jitter(rng)},
                           {x0 + W + jitter(rng), y0 + H + jitter(rng)},
                           {x0 + jitter(rng), y0 + H + jitter(rng)}};
    // Both directions are checked: rectangle to quad and quad back to rectangle.
    for (int dir = 0; dir < 2; dir++) {
      const _vec2d* from = dir ? dst : src;
      const _vec2d* to = dir ? src : dst;
      _cutmap m;
      ASSERT_TRUE(m.set(from, to));
      const std::array<double, 9> ref = solveHomography(from, to);
      // ours as rows (x, y, 1) -> (X, Y, W), scaled to W's constant term 1
      const double ours[9] = {m.sx, m.shx, m.tx, m.shy, m.sy, m.ty, m.w0, m.w1, m.w2};
      for (int k = 0; k < 9; k++) {
        // Dividing by w2 brings our matrix to the scale of the reference, whose last entry is 1.
        // The tolerance is relative, with 1e-9 absolute for entries under 1.
        const double v = ours[k] / m.w2;
        EXPECT_NEAR(v, ref[size_t(k)], 1e-9 * std::max(1.0, std::abs(ref[size_t(k)]))) << "quad " << n << " entry " << k;
      }
    }
  }
}

// A smooth opaque image: gentle waves in each channel.
std::vector<uint8_t> smoothImage(int w, int h) {
  // Alpha is 255 everywhere, so every pixel counts in the PSNR wherever the other image is opaque
  // too.
  std::vector<uint8_t> v(size_t(w) * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &v[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(128 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0));
      p[1] = uint8_t(128 + 100 * std::sin((x + y) / 17.0));
      p[2] = uint8_t(40 + 200.0 * y / h);
      p[3] = 255;
    }
  return v;
}

void writeRaw(const std::string& path, const std::vector<uint8_t>& v) {
  // The file holds raw RGBA bytes with no header, the layout ImageMagick's rgba: format reads when
  // given -size and -depth 8.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}

std::vector<uint8_t> readRaw(const std::string& path, size_t n) {
  // The vector is zero-filled first, so bytes a short file does not supply stay 0, alpha included,
  // and drop out of the PSNR.
  std::vector<uint8_t> v(n, 0);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(v.data()), std::streamsize(n));
  return v;
}

// PSNR over the colour of the pixels both images hold opaque; `count` gets how many.
double psnrOpaque(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int* count) {
  double se = 0;
  int n = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    if (a[i + 3] != 255 || b[i + 3] != 255) continue;
    for (int c = 0; c < 3; c++) se += (double(a[i + c]) - b[i + c]) * (double(a[i + c]) - b[i + c]);
    n++;
  }
  *count = n;
  if (n == 0) return 0;
  const double mse = se / (3.0 * n);
  // Identical colour gives 99. An MSE of about 20.6 gives 10 log10(65025 / 20.6), about 35 dB, the
  // bar the tests use. With no pixels compared it returns 0, so callers check the count as well.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class OutsideTest : public CutTest {};

TEST_F(OutsideTest, RotationAndPerspectiveMatchImageMagicksCatmullRom) {
  constexpr int S = 120, X0 = 150, Y0 = 150;
  const std::vector<uint8_t> img = smoothImage(S, S);
  const double a = 30 * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  // Turns a point 30 degrees about the square's centre (210, 210) and rounds it, so the frame and
  // the ImageMagick pairs share the same whole-pixel corners.
  auto turned = [&](double x, double y) {
    const double cx = X0 + S / 2.0, cy = Y0 + S / 2.0;
    return _vec2d(std::round(cx + (x - cx) * c - (y - cy) * s), std::round(cy + (x - cx) * s + (y - cy) * c));
  };
  struct {
    const char* name;
    std::array<_vec2d, 4> frame;
  } cases[] = {
      {"30 degree rotation", {turned(X0, Y0), turned(X0 + S, Y0), turned(X0 + S, Y0 + S), turned(X0, Y0 + S)}},
      {"perspective", {_vec2d(170, 140), _vec2d(330, 160), _vec2d(360, 330), _vec2d(120, 300)}},
  };
  tstest::TempDir tmp;
  const std::string in = (tmp.path() / "in.rgba").string(), out = (tmp.path() / "out.rgba").string();
  writeRaw(in, img);
  for (auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from an empty layer, no selection and no history, so Cut lifts the freshly
    // painted square again.
    L().freeAllTiles();
    D().dropSelection();
    H().clearAllCtrlzMemory();
    for (int y = 0; y < S; y++)
      for (int x = 0; x < S; x++) {
        const uint8_t* p = &img[(size_t(y) * S + x) * 4];
        put(L(), X0 + x, Y0 + y, p[0], p[1], p[2], p[3]);
      }
    ASSERT_TRUE(D().Cut());
    // The image is wholly opaque, so the lifted buffer is exactly the 120 x 120 square.
    ASSERT_EQ(K().bufWidth, S);
    ASSERT_EQ(K().bufHeight, S);
    setFrame(k.frame);
    D().cutAddcutdFinal();
    ASSERT_EQ(K().active, 0);
    // Our buffer position p lands at canvas point F(p); ImageMagick maps pixel centres, so the
    // same map is its point pairs moved by half a pixel on both sides.
    std::string pairs;
    const double src[4][2] = {{0, 0}, {double(S), 0}, {double(S), double(S)}, {0, double(S)}};
    for (int q = 0; q < 4; q++)
      pairs += std::to_string(src[q][0] + 0.5) + "," + std::to_string(src[q][1] + 0.5) + " " +
               std::to_string(k.frame[size_t(q)].x + 0.5) + "," + std::to_string(k.frame[size_t(q)].y + 0.5) + " ";
    int status = -1;
    // -virtual-pixel transparent makes points outside the source transparent, which psnrOpaque
    // skips. -filter point with -interpolate Catrom makes each output pixel a Catmull-Rom
    // interpolation at its mapped point. The 512 x 512 viewport at +0+0 makes the output
    // canvas-sized and aligned with bytes().
    const std::string log = tstest::runOut(
        tstest::toolPath("convert") + " -size " + std::to_string(S) + "x" + std::to_string(S) + " -depth 8 rgba:'" + in +
            "' -background none -virtual-pixel transparent -interpolate Catrom -filter point -define distort:viewport=512x512+0+0 " +
            "-distort Perspective '" + pairs + "' -depth 8 rgba:'" + out + "'",
        &status);
    ASSERT_EQ(status, 0) << log;
    const std::vector<uint8_t> theirs = readRaw(out, size_t(wh()) * 4);
    int n = 0;
    const double psnr = psnrOpaque(bytes(), theirs, &n);
    // More than 7200 of the square's 14400 pixels must be opaque in both images.
    EXPECT_GT(n, S * S / 2) << "most of the frame is compared";
    EXPECT_GE(psnr, 35.0);
  }
}

TEST_F(OutsideTest, ReductionMatchesImageMagicksBoxHalving) {
  constexpr int S = 100;
  const std::vector<uint8_t> img = smoothImage(S, S);
  std::vector<uint8_t> pixels = img;
  // Halving the 100 x 100 rectangle by a factor of 2 is expected to leave a 50 x 50 result on the
  // current layer from (0, 0), which is where it is read back.
  D().reduceBufferAndPutOnLayer(_rectd{0, 0, S, S}, 2, D().CL, pixels.data());
  tstest::TempDir tmp;
  const std::string in = (tmp.path() / "in.rgba").string(), out = (tmp.path() / "out.rgba").string();
  writeRaw(in, img);
  int status = -1;
  const std::string log = tstest::runOut(tstest::toolPath("convert") + " -size 100x100 -depth 8 rgba:'" + in +
                                             "' -filter Box -resize 50% -depth 8 rgba:'" + out + "'",
                                         &status);
  ASSERT_EQ(status, 0) << log;
  const std::vector<uint8_t> theirs = readRaw(out, 50 * 50 * 4);
  std::vector<uint8_t> ours(50 * 50 * 4, 0);
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 50; x++)
      if (const uint8_t* p = L().pixelAt(x, y)) std::memcpy(&ours[size_t(y * 50 + x) * 4], p, 4);
  int n = 0;
  const double psnr = psnrOpaque(ours, theirs, &n);
  // At least 2401 of the 2500 pixels must be opaque in both images, which leaves room for one edge
  // row and one edge column to differ in alpha.
  EXPECT_GE(n, 49 * 49);
  EXPECT_GE(psnr, 35.0);
}

}  // namespace
