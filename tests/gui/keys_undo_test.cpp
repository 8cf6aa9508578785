// The whole application under Xvfb: a stroke dragged on the canvas, then ctrl+z and ctrl+y typed
// with xdotool; the canvas on screen goes back to what it showed before the stroke and forward
// again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(GuiKeys, CtrlZUndoesADraggedStrokeAndCtrlYRedoesIt) {
  tstest::TempDir data;
  // The painted document is asked about on close: the scenario answers "don't save".
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  // Shots are taken with the pointer parked in the window's corner, away from the stroke.
  const std::string scenario = std::string(R"(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
# Every input before a shot waited until the application settled, so one shot shows its result.
xdotool windowfocus "$wid" || true
park
ts_shoot before
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do ts_do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
ts_do xdotool mouseup 1
park
ts_shoot stroke
ts_do xdotool key ctrl+z
ts_shoot undone
ts_do xdotool key ctrl+y
ts_shoot redone
echo "DRIVEN"
)") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  const std::string trace = readText(hooks.trace);
  EXPECT_NE(trace.find("# shortcut 10 down"), std::string::npos) << trace;
  EXPECT_NE(trace.find("# shortcut 12 down"), std::string::npos) << trace;

  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto before = tstest::readShot(data.path(), "before", W, H);
  const auto stroke = tstest::readShot(data.path(), "stroke", W, H);
  const auto undone = tstest::readShot(data.path(), "undone", W, H);
  const auto redone = tstest::readShot(data.path(), "redone", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(stroke.empty());
  ASSERT_FALSE(undone.empty());
  ASSERT_FALSE(redone.empty());
  // The canvas around the stroke.
  const int cx = W / 2, cy = H / 2;
  auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance) {
    int n = 0;
    for (int y = cy - 60; y < cy + 80; y++)
      for (int x = cx - 100; x < cx + 100; x++) {
        const size_t i = (size_t(y) * W + x) * 3;
        bool off = false;
        for (int c = 0; c < 3; c++) off |= std::abs(int(a[i + c]) - int(b[i + c])) > tolerance;
        n += off;
      }
    return n;
  };
  EXPECT_GT(differing(before, stroke, 0), 100) << "the stroke shows";
  EXPECT_EQ(differing(before, undone, 0), 0) << "ctrl+z brings the canvas back";
  // The edge pixels of a freshly merged stroke may be shown one level apart from the same tiles
  // uploaded again.
  EXPECT_EQ(differing(stroke, redone, 1), 0) << "ctrl+y paints the stroke again";
}

// Ctrl+Z typed the moment the pen is lifted, while the stroke is still being finished, is not
// lost: four strokes, each undone at once, leave the canvas as it was, and redo brings them back.
TEST(GuiKeys, CtrlZRightAfterLiftingThePenUndoesTheStroke) {
  tstest::TempDir data;
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  const std::string scenario = std::string(R"(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
xdotool windowfocus "$wid" || true
park
ts_shoot before
for k in 0 1 2 3; do
  y=$((cy - 50 + 30 * k))
  ts_do xdotool mousemove --window "$wid" $((cx - 80)) $y
  ts_do xdotool mousedown 1
  for s in 1 2 3 4 5 6; do ts_do xdotool mousemove --window "$wid" $((cx - 80 + 25 * s)) $((y + 3 * s)); done
  ts_do xdotool mouseup 1 key ctrl+z
done
park
ts_shoot undone
for k in 0 1 2 3; do ts_do xdotool key ctrl+y; done
ts_shoot redone
echo "DRIVEN"
)") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto before = tstest::readShot(data.path(), "before", W, H);
  const auto undone = tstest::readShot(data.path(), "undone", W, H);
  const auto redone = tstest::readShot(data.path(), "redone", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(undone.empty());
  ASSERT_FALSE(redone.empty());
  const int cx = W / 2, cy = H / 2;
  auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (int y = cy - 70; y < cy + 100; y++)
      for (int x = cx - 100; x < cx + 100; x++) {
        const size_t i = (size_t(y) * W + x) * 3;
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
      }
    return n;
  };
  EXPECT_EQ(differing(before, undone), 0) << "every ctrl+z undid its stroke";
  EXPECT_GT(differing(before, redone), 400) << "the strokes were painted";
}
