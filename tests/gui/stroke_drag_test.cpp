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
  const auto dumpFile = dir.path() / "canvas.dump";
  const auto shotFile = dir.path() / "shot.rgb";
  const std::vector<Pt> path = arc();
  // The scenario reads the canvas offset from the dump (two floats at byte 16) to turn the
  // document points into window points.
  std::string moves;
  for (size_t i = 1; i < path.size(); i++)
    moves += "ts_do xdotool mousemove --window \"$wid\" $((ox + " + std::to_string(int(path[i].x)) + ")) $((oy + " +
             std::to_string(int(path[i].y)) + "))\n";
  setenv("TESSARO_TEST_CANVAS", ("600x400,1,0," + dumpFile.string()).c_str(), 1);
  const std::string scenario = std::string(R"(
set -e
ts_start
ts_wait_log "canvas test document ready"
read ox oy < <(od -An -v -t f4 -j 16 -N 8 ')") +
                               dumpFile.string() +
                               R"(' | awk '{ printf "%d %d\n", $1, $2 }')
echo "OFFSET=$ox,$oy"
ts_do xdotool mousemove --window "$wid" $((ox + )" +
                               std::to_string(int(path[0].x)) + ")) $((oy + " + std::to_string(int(path[0].y)) +
                               R"())
ts_do xdotool mousedown 1
)" + moves + R"(ts_do xdotool mouseup 1
import -window "$wid" -depth 8 "RGB:)" +
                               shotFile.string() + R"("
echo "SHOT_TAKEN"
)" + "'" + TESSARO_WM_DELETE + "' \"$wid\"\n" + "bash '" + TESSARO_SOURCE_DIR +
                               "/tests/support/answer-close-question.sh' \"$wid\" 1\n";
  // The painted document is asked about on close: the scenario answers "don't save".
  setenv("TESSARO_TEST_SAVE_PANEL", (dir.path() / "unused.tsd").c_str(), 1);
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 180);
  unsetenv("TESSARO_TEST_SAVE_PANEL");
  unsetenv("TESSARO_TEST_CANVAS");
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  // The dump holds the document as it was before the drag; what differs on screen was painted.
  const auto dump = tstest::readFileBytes(dumpFile);
  ASSERT_EQ(dump.size(), 32 + size_t(kW) * kH * 4) << run.output;
  int32_t ww = 0, wh = 0;
  float offset[2] = {};
  std::memcpy(&ww, &dump[8], 4), std::memcpy(&wh, &dump[12], 4);
  std::memcpy(offset, &dump[16], 8);
  const int ox = int(offset[0]), oy = int(offset[1]);
  const auto shot = tstest::readFileBytes(shotFile);
  ASSERT_EQ(shot.size(), size_t(ww) * wh * 3) << "window " << ww << "x" << wh;
  ASSERT_TRUE(ox >= 0 && oy >= 0 && ox + kW <= ww && oy + kH <= wh) << ox << "," << oy;

  std::vector<unsigned char> painted(size_t(kW) * kH, 0), canvas(size_t(kW) * kH * 3);
  int count = 0;
  double farthest = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const unsigned char* s = &shot[(size_t(y + oy) * ww + size_t(x + ox)) * 3];
      const unsigned char* d = &dump[32 + (size_t(y) * kW + size_t(x)) * 4];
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
