// The wand's region and its rings beside SciPy: with gap closing off the region equals the seed's
// 4-connected component of matching cells (ndimage.label, the match rule computed with NumPy),
// and growing and shrinking equal 3 x 3 binary dilation and erosion. scripts/setup installs
// python3-scipy, so a missing one fails the test rather than skipping it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../document/docfixture.h"
#include "selection/_selection.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// Writes one question per line to a temporary file, runs python3 on wandcheck.py with it, and
// returns its output split into lines, one answer per question in order.
std::vector<std::string> askScipy(const std::vector<std::string>& questions) {
  tstest::TempDir dir;
  const fs::path file = dir.path() / "questions.txt";
  {
    std::ofstream out(file);
    for (const std::string& q : questions) out << q << "\n";
  }
  const std::string py = tstest::toolPath("python3");
  int status = -1;
  const std::string out = tstest::runOut(py + " '" + TESSARO_SOURCE_DIR + "/tests/tools/wandcheck.py' '" +
                                             file.string() + "'",
                                         &status);
  // A nonzero exit fails the test and shows the start of what the script printed.
  EXPECT_EQ(status, 0) << out.substr(0, 2000);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// One '0' or '1' per cell, row by row, any nonzero value counting as '1': the form both sides of
// the comparison use.
std::string bits(const std::vector<uint8_t>& m) {
  std::string s;
  for (uint8_t v : m) s += v ? '1' : '0';
  return s;
}

// Blobs of a few colours and alphas (near colours among them) over a transparent image.
std::vector<uint8_t> blobs(std::mt19937& rng, int w, int h) {
  // Two near reds, a half-transparent red and entries of alpha 3 and 12 make the tolerance and
  // alpha rules matter.
  const uint8_t palette[][4] = {{200, 30, 30, 255}, {210, 40, 25, 255}, {30, 30, 200, 255}, {0, 0, 0, 3},
                                {250, 250, 250, 255}, {200, 30, 30, 60},  {90, 90, 90, 12}};
  std::vector<uint8_t> px(size_t(w) * h * 4, 0);
  std::uniform_int_distribution<int> X(0, w - 1), Y(0, h - 1), R(2, 9), C(0, 6);
  // Forty discs of radius 2 to 9, clipped to the image, later ones painting over earlier ones.
  for (int k = 0; k < 40; k++) {
    const int cx = X(rng), cy = Y(rng), r = R(rng), c = C(rng);
    for (int y = std::max(cy - r, 0); y < std::min(cy + r, h); y++)
      for (int x = std::max(cx - r, 0); x < std::min(cx + r, w); x++)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
          std::copy(palette[c], palette[c] + 4, px.begin() + (size_t(y) * w + x) * 4);
  }
  return px;
}

class WandOutside : public DocTest {};

}  // namespace

TEST_F(WandOutside, RegionIsTheSeedsFourConnectedComponent) {
  const int w = 48, h = 40;
  makeDoc(w, h);
  // A fixed seed gives the same images, clicks and tolerances on every run.
  std::mt19937 rng(46);
  std::vector<std::string> questions, ours;
  for (int image = 0; image < 6; image++) {
    const std::vector<uint8_t> px = blobs(rng, w, h);
    std::string hex;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        put(L(), x, y, p[0], p[1], p[2], p[3]);
        // Each pixel also goes into the question as eight hex digits, RGBA, so the script sees the
        // same bytes as the layer.
        for (int c = 0; c < 4; c++) hex += "0123456789abcdef"[p[c] >> 4], hex += "0123456789abcdef"[p[c] & 15];
      }
    for (int k = 0; k < 8; k++) {
      const int sx = int(rng() % w), sy = int(rng() % h), tolerance = int(rng() % 60);
      _regiontest t{D().regionSource(), {}, tolerance};
      // The seed colour is read from the clicked pixel, as a click would take it.
      t.src.read(sx, sy, t.seed);
      std::vector<uint8_t> m(size_t(w) * h, 0);
      findRegion(sx, sy, m.data(), w, h, t, _regionoptions{0, 0, 0, false}, false);
      questions.push_back("region " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(sx) + " " +
                          std::to_string(sy) + " " + std::to_string(tolerance) + " " + hex);
      ours.push_back(bits(m));
    }
  }
  int partial = 0;  // regions that are neither empty nor everything, so the comparison means something
  for (const std::string& m : ours) partial += m.find('1') != std::string::npos && m.find('0') != std::string::npos;
  // Most regions must be partial, or agreeing with the script would prove little.
  EXPECT_GT(partial, int(ours.size()) / 2);
  // One script run answers all 48 questions; the counts must agree before any line is compared.
  const std::vector<std::string> theirs = askScipy(questions);
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); i++) EXPECT_EQ(ours[i], theirs[i]) << questions[i].substr(0, 40);
}

TEST(WandRingsOutside, GrowAndShrinkAreDilationAndErosion) {
  const int w = 37, h = 29;
  std::mt19937 rng(7);
  std::vector<std::string> questions, ours;
  for (int k = 0; k < 16; k++) {
    std::vector<uint8_t> m(size_t(w) * h, 0);
    // scattered blocks, some touching the border
    for (int b = 0; b < 6; b++) {
      const int x0 = int(rng() % w), y0 = int(rng() % h), bw = 1 + int(rng() % 12), bh = 1 + int(rng() % 10);
      for (int y = y0; y < std::min(y0 + bh, h); y++)
        for (int x = x0; x < std::min(x0 + bw, w); x++) m[size_t(y) * w + x] = 255;
    }
    // k from 0 to 3 gives grow 1, shrink 2, grow 3, shrink 4, and that cycle repeats four times.
    const int n = 1 + k % 4;
    const bool grow = k % 2 == 0;
    // The question holds the mask before zatravka changes it in place.
    questions.push_back(std::string(grow ? "grow " : "shrink ") + std::to_string(w) + " " + std::to_string(h) + " " +
                        std::to_string(n) + " " + bits(m));
    // A positive count grows the mask and a negative one shrinks it, by that many rings.
    zatravka(grow ? n : -n, m.data(), w, h);
    ours.push_back(bits(m));
  }
  const std::vector<std::string> theirs = askScipy(questions);
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); i++) EXPECT_EQ(ours[i], theirs[i]) << questions[i].substr(0, 20);
}
