// The whole application under Xvfb: the layers panel's opacity slider dragged with Shift, its
// value clicked and typed into, the typed number copied to the system clipboard and confirmed
// with Return; the canvas shows the painted layer at half opacity, xclip reads the copied number
// and ctrl+z twice brings the layer back to full opacity.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

TEST(GuiLayerOpacity, ShiftDragTypeCopyAndUndo) {
  tstest::TempDir data;
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false});
  // The layers panel stands 268 pixels from the right edge at y 80; its opacity slider's track
  // starts 152 - 5 pixels from the right edge and is 129 pixels long at y 127, and its value is
  // shown about 33 pixels from the right edge at y 117.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do ts_do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
ts_do xdotool mouseup 1
park
ts_shoot full
tx=$((WIDTH - 147 + 110)); ty=127
ts_do xdotool mousemove --window "$wid" $tx $ty
ts_do xdotool keydown shift
ts_do xdotool mousedown 1
for s in 1 2 3 4 5; do ts_do xdotool mousemove --window "$wid" $((tx - 10 * s)) $ty; done
ts_do xdotool mouseup 1
ts_do xdotool keyup shift
ts_do xdotool mousemove --window "$wid" $((WIDTH - 33)) 117
ts_do xdotool click 1
ts_do xdotool type 50
ts_do xdotool key shift+Home
ts_do xdotool key ctrl+c
echo "CLIP=$(xclip -selection clipboard -o)"
ts_do xdotool key Return
park
ts_shoot half
ts_do xdotool key ctrl+z
ts_do xdotool key ctrl+z
ts_shoot undone
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 180);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("CLIP=50\n"), std::string::npos) << run.output;

  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto full = tstest::readShot(data.path(), "full", W, H);
  const auto half = tstest::readShot(data.path(), "half", W, H);
  const auto undone = tstest::readShot(data.path(), "undone", W, H);
  ASSERT_FALSE(full.empty());
  ASSERT_FALSE(half.empty());
  ASSERT_FALSE(undone.empty());

  // The stroke's darkest pixel and a canvas pixel away from it; whatever lies under the layer,
  // their difference shrinks by the layer's opacity.
  const int cx = W / 2, cy = H / 2;
  auto sum = [&](const std::vector<unsigned char>& img, int x, int y) {
    const size_t i = (size_t(y) * W + x) * 3;
    return int(img[i]) + img[i + 1] + img[i + 2];
  };
  int sx = cx, sy = cy, darkest = 1 << 20;
  for (int y = cy - 30; y < cy + 40; y++)
    for (int x = cx - 70; x < cx + 70; x++)
      if (sum(full, x, y) < darkest) darkest = sum(full, x, y), sx = x, sy = y;
  const int bx = cx - 150, by = cy + 100;
  const double contrastFull = sum(full, bx, by) - sum(full, sx, sy);
  const double contrastHalf = sum(half, bx, by) - sum(half, sx, sy);
  ASSERT_GT(contrastFull, 60) << "the stroke shows";
  EXPECT_NEAR(contrastHalf / contrastFull, 0.5, 0.06) << "the layer at half opacity";
  // Within one level per channel: the shot after the stroke shows it as painted, the one after
  // the undos as composited from the layer, and their faint edge may round apart.
  int differing = 0;
  for (int y = cy - 60; y < cy + 80; y++)
    for (int x = cx - 100; x < cx + 100; x++) differing += std::abs(sum(full, x, y) - sum(undone, x, y)) > 3;
  EXPECT_EQ(differing, 0) << "ctrl+z gives the layer its opacity back";
}
