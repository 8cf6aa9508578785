// The lasso's geometry beside third-party implementations: the even-odd inside test against
// shapely, the mask against scikit-image's polygon fill away from the soft rim, and the path
// simplification against simplify-js. scripts/setup installs all three (python3-shapely,
// python3-skimage, npm's simplify-js), so a missing one fails the test rather than skipping it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "selection/_selection.h"
#include "platform/_globalMATH.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kHere = std::string(TESSARO_SOURCE_DIR) + "/tests/selection";

std::string num(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

std::string joined(const std::vector<_vec2d>& pts) {
  std::string s;
  for (const _vec2d& p : pts) s += num(p.x) + " " + num(p.y) + " ";
  return s;
}

// Runs `command` on a file of questions, one answer line per question line.
std::vector<std::string> ask(const std::string& command, const std::vector<std::string>& questions) {
  tstest::TempDir dir;
  const fs::path file = dir.path() / "questions.txt";
  {
    std::ofstream out(file);
    for (const std::string& q : questions) out << q << "\n";
  }
  int status = -1;
  const std::string out = tstest::runOut(command + " '" + file.string() + "'", &status);
  EXPECT_EQ(status, 0) << command << "\n" << out.substr(0, 2000);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string python() {
  const std::string py = tstest::toolPath("python3");
  int status = -1;
  tstest::runOut(py + " -c 'import shapely, skimage'", &status);
  return status == 0 ? py + " '" + kHere + "/lassocheck.py'" : "";
}

// Random polygons over [lo, hi]²: stars (corners at rising angles around a centre), which are
// simple, and corners in any order, which cross themselves.
std::vector<std::vector<_vec2d>> polygons(std::mt19937& rng, double lo, double hi) {
  std::uniform_real_distribution<double> at(lo, hi), unit(0, 1);
  std::vector<std::vector<_vec2d>> all;
  for (int k = 0; k < 24; k++) {
    const int n = 3 + k % 9;
    std::vector<_vec2d> p;
    if (k % 2 == 0) {
      const double cx = (lo + hi) / 2, cy = cx, r = (hi - lo) / 2;
      double a = 0;
      for (int i = 0; i < n; i++) {
        a += (unit(rng) + 0.2) * 2 * M_PI / (n * 1.2);
        const double d = r * (0.2 + 0.8 * unit(rng));
        p.push_back({cx + d * std::cos(a), cy + d * std::sin(a)});
      }
    } else {
      for (int i = 0; i < n; i++) p.push_back({at(rng), at(rng)});
    }
    all.push_back(p);
  }
  return all;
}

double distanceToPath(const std::vector<_vec2d>& closed, double x, double y) {
  double best = 1e30;
  for (size_t i = 0; i + 1 < closed.size(); i++) {
    const _vec2d a = closed[i], b = closed[i + 1];
    const double bx = b.x - a.x, by = b.y - a.y, len = bx * bx + by * by;
    const double t = len > 0 ? std::clamp(((x - a.x) * bx + (y - a.y) * by) / len, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(x - a.x - t * bx, y - a.y - t * by));
  }
  return best;
}

// The rim: the walls the regions are cut by are drawn up to a cell and a half beside the edges,
// and the soft rim reaches 1.5 px; the freehand rim also darkens cells near an edge's line up to
// 3 px from its end points, which past a sharp corner lies inside.
bool nearTheRim(const std::vector<_vec2d>& closed, bool polygonal, double x, double y) {
  if (distanceToPath(closed, x, y) <= 3) return true;
  if (polygonal) return false;
  for (const _vec2d& p : closed)
    if (std::hypot(x - p.x, y - p.y) < 3) return true;
  return false;
}

}  // namespace

// The crossing test and the per-row table agree with shapely's even-odd region everywhere off
// the boundary, for simple and self-crossing polygons.
TEST(LassoOutside, InsideTestsAgreeWithShapely) {
  const std::string py = python();
  ASSERT_FALSE(py.empty()) << "python3-shapely or python3-skimage is missing: run scripts/setup";
  std::mt19937 rng(47);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto polys = polygons(rng, 0, 100);
  struct Question {
    std::vector<_vec2d> poly, points;
    double y0;
  };
  std::vector<Question> qs;
  std::vector<std::string> lines;
  for (const auto& p : polys) {
    Question q{p, {}, unit(rng)};
    // points on the table's rows y0 + r, so both tests answer for the same points
    for (int r = 0; r < 100; r += 3)
      for (int k = 0; k < 6; k++) q.points.push_back({-5 + 110 * unit(rng), q.y0 + r});
    lines.push_back("inside " + joined(p) + "| " + joined(q.points));
    qs.push_back(q);
  }
  const auto answers = ask(py, lines);
  ASSERT_EQ(answers.size(), qs.size());
  int compared = 0;
  for (size_t i = 0; i < qs.size(); i++) {
    const Question& q = qs[i];
    ASSERT_EQ(answers[i].size(), q.points.size());
    _rowparity rows;
    rows.build(q.poly.data(), int(q.poly.size()), q.y0, 100);
    for (size_t k = 0; k < q.points.size(); k++) {
      if (answers[i][k] == '-') continue;
      const _vec2d pt = q.points[k];
      const bool want = answers[i][k] == '1';
      ASSERT_EQ(pnpolyd2(int(q.poly.size()), q.poly.data(), pt.x, pt.y), want)
          << "polygon " << i << " (" << joined(q.poly) << ") at " << pt.x << "," << pt.y;
      ASSERT_EQ(rows.inside(int(std::lround(pt.y - q.y0)), pt.x), want) << "polygon " << i << " at " << pt.x << "," << pt.y;
      compared++;
    }
  }
  EXPECT_GT(compared, 1000);
}

// Off the soft rim the mask is scikit-image's fill of the same polygon, cell centres tested,
// with and without anti-aliasing, polygonal and freehand, with corners beyond the canvas.
TEST(LassoOutside, MasksAgreeWithScikitImageAwayFromTheRim) {
  const std::string py = python();
  ASSERT_FALSE(py.empty()) << "python3-shapely or python3-skimage is missing: run scripts/setup";
  constexpr int W = 80, H = 70;
  std::mt19937 rng(4747);
  const auto polys = polygons(rng, -10, 90);
  std::vector<std::string> lines;
  for (const auto& p : polys) lines.push_back("mask " + std::to_string(W) + " " + std::to_string(H) + " " + joined(p));
  const auto answers = ask(py, lines);
  ASSERT_EQ(answers.size(), polys.size());
  const struct {
    bool polygonal, antialias;
  } variants[] = {{true, false}, {true, true}, {false, true}};
  int inside = 0, outside = 0;
  for (size_t i = 0; i < polys.size(); i++) {
    ASSERT_EQ(answers[i].size(), size_t(W) * H);
    std::vector<_vec2d> closed = polys[i];
    closed.push_back(closed.front());
    for (const auto& v : variants) {
      std::vector<uint8_t> m(size_t(W) * H, 0);
      _rectd box;
      lassoSelectionMask(closed, W, H, v.polygonal, v.antialias, m.data(), box);
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
          if (nearTheRim(closed, v.polygonal, x + 0.5, y + 0.5)) continue;
          const bool want = answers[i][size_t(y) * W + x] == '1';
          ASSERT_EQ(int(m[size_t(y) * W + x]), want ? 255 : 0)
              << "polygon " << i << " (" << joined(polys[i]) << ") polygonal " << v.polygonal << " anti-alias "
              << v.antialias << " cell " << x << "," << y;
          (want ? inside : outside)++;
        }
    }
  }
  EXPECT_GT(inside, 10000);
  EXPECT_GT(outside, 10000);
}

// The path simplification keeps exactly the points simplify-js keeps (high quality, 0.2 px) on
// freehand-like paths: wandering curves, and straight runs with jitter around the tolerance. Their
// headings stay within 40 degrees of one direction, so every point projects inside the chords it
// is measured from, where the distance to a chord's line, which this simplification takes, is
// simplify-js's distance to the chord.
TEST(LassoOutside, SimplificationAgreesWithSimplifyJs) {
  ASSERT_TRUE(fs::exists(kHere + "/simplifyjs/node_modules/simplify-js"))
      << "simplify-js is missing: run scripts/setup (npm ci in tests/selection/simplifyjs)";
  std::mt19937 rng(407);
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr double kReach = 40 * M_PI / 180;
  std::vector<std::vector<_vec2d>> paths;
  for (int k = 0; k < 30; k++) {
    std::vector<_vec2d> p;
    const double direction = unit(rng) * 2 * M_PI;
    double x = 100, y = 100, turn = 0;
    const bool straight = k % 3 == 0;
    const double jitter = straight ? 0.1 + 0.3 * unit(rng) : 0.05;
    for (int i = 0; i < 300; i++) {
      if (!straight) turn = std::clamp(turn + (unit(rng) - 0.5) * 0.4, -kReach, kReach);
      const double step = 1 + unit(rng);
      x += step * std::cos(direction + turn), y += step * std::sin(direction + turn);
      p.push_back({x + (unit(rng) - 0.5) * jitter, y + (unit(rng) - 0.5) * jitter});
    }
    paths.push_back(p);
  }
  std::vector<std::string> lines;
  for (const auto& p : paths) lines.push_back(joined(p));
  const auto answers =
      ask("node '" + kHere + "/simplifyjs/simplify-paths.js' 0.2", lines);
  ASSERT_EQ(answers.size(), paths.size());
  for (size_t i = 0; i < paths.size(); i++) {
    std::vector<_vec2d> ours = paths[i];
    simplifyVEC2Dvector(ours, 0.2);
    std::vector<double> theirs;
    std::istringstream in(answers[i]);
    for (std::string t; in >> t;) theirs.push_back(std::strtod(t.c_str(), nullptr));
    ASSERT_EQ(theirs.size(), ours.size() * 2) << "path " << i;
    for (size_t k = 0; k < ours.size(); k++) {
      ASSERT_EQ(ours[k].x, theirs[2 * k]) << "path " << i << " point " << k;
      ASSERT_EQ(ours[k].y, theirs[2 * k + 1]) << "path " << i << " point " << k;
    }
    EXPECT_LT(ours.size(), paths[i].size());
  }
}
