// The running application under Xvfb paints where the pointer goes: xdotool drags the pointer
// along an arc across the canvas with the button held, and the window afterwards shows the
// stroke along that arc, not along the straight chord between its ends. The canvas part of the
// shot is kept in the build folder as stroke-drag.png; with TESSARO_UPDATE_REFERENCE=1 it
// becomes the committed reference tests/gui/stroke-drag-reference.png.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;
// The arc in document pixels: centre (300, 330), radius 220, over the top from left to right.
constexpr double kCx = 300, kCy = 330, kRadius = 220;
constexpr int kMoves = 30;

struct Pt {
  double x, y;
};

std::vector<Pt> arc() {
  std::vector<Pt> p;
  for (int i = 0; i <= kMoves; i++) {
    const double t = M_PI * i / kMoves;
    p.push_back({std::round(kCx - kRadius * std::cos(t)), std::round(kCy - kRadius * std::sin(t))});
  }
  return p;
}

double distanceToPolyline(const std::vector<Pt>& l, double x, double y) {
  double best = 1e30;
  for (size_t i = 0; i + 1 < l.size(); i++) {
    const double ax = l[i].x, ay = l[i].y, bx = l[i + 1].x - ax, by = l[i + 1].y - ay;
    const double t = std::clamp(((x - ax) * bx + (y - ay) * by) / (bx * bx + by * by), 0.0, 1.0);
    best = std::min(best, std::hypot(x - ax - t * bx, y - ay - t * by));
  }
  return best;
}

}  // namespace

TEST(StrokeDrag, ACurvedDragPaintsAlongThePointersPath) {
  tstest::TempDir dir;
  const std::vector<Pt> path = arc();
  // The scenario turns the document points into window points by the canvas's offset (ox, oy).
  std::string moves;
  for (size_t i = 1; i < path.size(); i++)
    moves += "ts_do xdotool mousemove --window \"$wid\" $((ox + " + std::to_string(int(path[i].x)) + ")) $((oy + " +
             std::to_string(int(path[i].y)) + "))\n";
  // The painted document is asked about on close: the scenario answers "don't save".
  const tstest::ScenarioHooks hooks(dir.path(), {.trace = false});
  const std::string scenario = std::string(R"(
set -e
ts_start_canvas
echo "OFFSET=$ox,$oy"
ts_do xdotool mousemove --window "$wid" $((ox + )") +
                               std::to_string(int(path[0].x)) + ")) $((oy + " + std::to_string(int(path[0].y)) +
                               R"())
ts_do xdotool mousedown 1
)" + moves + R"(ts_do xdotool mouseup 1
ts_shoot shot
echo "SHOT_TAKEN"
)" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 180);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  // The dump holds the document as it was before the drag; what differs on screen was painted.
  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump)) << run.output;
  ASSERT_EQ(view.width, kW);
  ASSERT_EQ(view.height, kH);
  const int ww = view.windowWidth, wh = view.windowHeight;
  const int ox = int(view.offsetX), oy = int(view.offsetY);
  const auto shot = tstest::readShot(dir.path(), "shot", ww, wh);
  ASSERT_FALSE(shot.empty()) << "window " << ww << "x" << wh;
  ASSERT_TRUE(ox >= 0 && oy >= 0 && ox + kW <= ww && oy + kH <= wh) << ox << "," << oy;

  std::vector<unsigned char> painted(size_t(kW) * kH, 0), canvas(size_t(kW) * kH * 3);
  int count = 0;
  double farthest = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const unsigned char* s = &shot[(size_t(y + oy) * ww + size_t(x + ox)) * 3];
      const unsigned char* d = &view.rgba[(size_t(y) * kW + size_t(x)) * 4];
      std::memcpy(&canvas[(size_t(y) * kW + size_t(x)) * 3], s, 3);
      int diff = 0;
      for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(s[c]) - int(d[c])));
      if (diff <= 24) continue;
      painted[size_t(y) * kW + size_t(x)] = 1;
      count++;
      farthest = std::max(farthest, distanceToPolyline(path, x + 0.5, y + 0.5));
    }
  const auto keep = std::filesystem::current_path() / "stroke-drag.png";
  stbi_write_png(keep.c_str(), kW, kH, 3, canvas.data(), kW * 3);
  if (const char* u = std::getenv("TESSARO_UPDATE_REFERENCE"); u && std::string(u) == "1")
    std::filesystem::copy_file(keep, std::string(TESSARO_SOURCE_DIR) + "/tests/gui/stroke-drag-reference.png",
                               std::filesystem::copy_options::overwrite_existing);

  auto paintedNear = [&](double x, double y, int r) {
    for (int j = -r; j <= r; j++)
      for (int i = -r; i <= r; i++) {
        const int px = int(x) + i, py = int(y) + j;
        if (px >= 0 && py >= 0 && px < kW && py < kH && painted[size_t(py) * kW + size_t(px)]) return true;
      }
    return false;
  };
  ASSERT_GT(count, 500) << "nothing was painted\n" << run.output;
  // Along the whole arc, at the pointer's points and between them, there is paint.
  for (size_t i = 0; i + 1 < path.size(); i++)
    for (int k = 0; k < 4; k++) {
      const double x = path[i].x + (path[i + 1].x - path[i].x) * k / 4,
                   y = path[i].y + (path[i + 1].y - path[i].y) * k / 4;
      EXPECT_TRUE(paintedNear(x, y, 3)) << "no paint at " << x << "," << y;
    }
  EXPECT_TRUE(paintedNear(path.back().x, path.back().y, 3)) << "the stroke stops short of the release point";
  // Paint stays within a brush's reach of the path: none on the chord between the ends, which
  // keeps at least 70 px from the arc between x = 150 and x = 450.
  EXPECT_LT(farthest, 40.0);
  int onChord = 0;
  for (int x = 150; x <= 450; x++) onChord += paintedNear(x, kCy, 0);
  EXPECT_EQ(onChord, 0) << "paint on the chord";
}
