// The running application under Xvfb: Shift+F6 opens the colour picker panel, a click on its ring
// straight above the centre picks yellow, and the next stroke on the white canvas paints yellow.
// The panel's picture is kept in the build folder as colorpicker-panel.png; with
// TESSARO_UPDATE_REFERENCE=1 it becomes the committed reference
// tests/gui/colorpicker-panel-reference.png.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

// The panel opens at (600, 200), 250 x 200 units at scale 1, caption 23: the ring's centre is
// (125, 107.5) in it and its middle 67 units out (outer radius 74.5, ring 15 wide).
constexpr int kRingTopX = 600 + 125, kRingTopY = 200 + 107 - 67;
constexpr int kStrokeY = 750, kStrokeX0 = 300, kStrokeX1 = 500;

}  // namespace

TEST(GuiColorPicker, ARingClickAboveTheCentrePaintsTheNextStrokeYellow) {
  tstest::TempDir dir;
  // The painted document is asked about on close: the scenario answers "don't save".
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = "", .trace = false});
  std::string strokeMoves;
  for (int x = kStrokeX0 + 20; x <= kStrokeX1; x += 20)
    strokeMoves += "ts_do xdotool mousemove --window \"$wid\" " + std::to_string(x) + " " + std::to_string(kStrokeY) + "\n";
  const std::string scenario = std::string(R"(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
ts_do xdotool mousemove --window "$wid" 400 500
ts_do xdotool key shift+F6
ts_do xdotool mousemove --window "$wid" )") + std::to_string(kRingTopX) + " " + std::to_string(kRingTopY) + R"(
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 400 500
ts_shoot before
ts_do xdotool mousemove --window "$wid" )" + std::to_string(kStrokeX0) + " " + std::to_string(kStrokeY) + R"(
ts_do xdotool mousedown 1
)" + strokeMoves + R"(ts_do xdotool mouseup 1
ts_do xdotool mousemove --window "$wid" 400 500
ts_shoot after
echo "SHOTS_TAKEN"
)" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 180);
  ASSERT_NE(run.output.find("SHOTS_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto a = tstest::readShot(dir.path(), "before", W, H), b = tstest::readShot(dir.path(), "after", W, H);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());

  // The panel as the stroke found it: hue 150 right of the centre, 240 below, the main colour's
  // swatch yellow.
  auto px = [&](int x, int y) { return &a[(size_t(y) * W + size_t(x)) * 3]; };
  auto near = [&](int x, int y, int r, int g, int b) {
    const unsigned char* p = px(x, y);
    return std::abs(p[0] - r) <= 40 && std::abs(p[1] - g) <= 40 && std::abs(p[2] - b) <= 40;
  };
  EXPECT_TRUE(near(kRingTopX + 67, kRingTopY + 67, 0, 255, 128)) << "ring right of the centre";
  EXPECT_TRUE(near(kRingTopX, kRingTopY + 134, 0, 0, 255)) << "ring below the centre";
  EXPECT_TRUE(near(600 + 10 + 7, 200 + 23 + 10 + 7, 255, 255, 0)) << "main colour swatch";
  const auto panel = tstest::cropShot(a, W, 600, 200, 250, 200);
  const auto keep = std::filesystem::current_path() / "colorpicker-panel.png";
  stbi_write_png(keep.c_str(), 250, 200, 3, panel.data(), 250 * 3);
  if (const char* u = std::getenv("TESSARO_UPDATE_REFERENCE"); u && std::string(u) == "1")
    std::filesystem::copy_file(keep, std::string(TESSARO_SOURCE_DIR) + "/tests/gui/colorpicker-panel-reference.png",
                               std::filesystem::copy_options::overwrite_existing);

  // Around the stroke: what changed on the white canvas took yellow's red and green, and lost blue.
  int yellow = 0, other = 0;
  for (int y = kStrokeY - 40; y <= kStrokeY + 40; y++)
    for (int x = kStrokeX0 - 40; x <= kStrokeX1 + 40; x++) {
      const unsigned char* p = &a[(size_t(y) * W + size_t(x)) * 3];
      const unsigned char* q = &b[(size_t(y) * W + size_t(x)) * 3];
      int diff = 0;
      for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(p[c]) - int(q[c])));
      if (diff <= 24) continue;
      if (q[0] > 200 && q[1] > 200 && q[2] + 24 < p[2])
        yellow++;
      else
        other++;
    }
  EXPECT_GT(yellow, 200) << run.output;
  EXPECT_LT(other, yellow / 20) << "paint that is not yellow";
}
