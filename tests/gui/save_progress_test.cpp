// The whole application while it waits for a background save: a Ctrl+S while the previous quick
// save still writes waits for it and shows the progress bar in the middle of the window, and once
// that save may finish the wait ends, the file is written and the bar is gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

TEST(SaveProgress, ASaveWaitingForAnotherShowsTheProgressBar) {
  tstest::TempDir data;
  const auto target = data.path() / "Sketch.tsd";
  const auto hold = data.path() / "let-the-save-finish";
  tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false, .savePanel = "Sketch.tsd"});
  hooks.set("TESSARO_TEST_HOLD_SAVE", hold.string());
  const std::string scenario = std::string(R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
ts_shoot before
# The first save asks for its file and writes it; the second writes in the background, and its
# writer is held.
ts_do xdotool key ctrl+s
ts_do xdotool key ctrl+s
# The third waits for the second.
xdotool key ctrl+s
ts_wait_log "waiting for a save" 1 300
ts_shoot during
since=$(ts_now)
touch ")SH") + hold.string() + R"SH("
TS_SINCE=$since ts_settle "the saves finished"
ts_shoot after
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 180);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  EXPECT_GT(std::filesystem::exists(target) ? std::filesystem::file_size(target) : 0, 0u);

  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto before = tstest::readShot(data.path(), "before", W, H);
  const auto during = tstest::readShot(data.path(), "during", W, H);
  const auto after = tstest::readShot(data.path(), "after", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(during.empty());
  ASSERT_FALSE(after.empty());
  auto px = [&](const std::vector<unsigned char>& img, int x, int y) {
    const size_t i = (size_t(y) * W + x) * 3;
    return int(img[i]) << 16 | int(img[i + 1]) << 8 | img[i + 2];
  };
  // The bar's box is 300 x 100 in the middle of the window: its plain upper band is one colour
  // from side to side, which the canvas there was not, and the box is gone afterwards.
  const int cx = W / 2, top = H / 2 - 45;
  int boxPixels = 0, changed = 0, restored = 0;
  for (int x = cx - 140; x <= cx + 140; x += 10) {
    boxPixels += px(during, x, top) == px(during, cx - 140, top);
    changed += px(during, x, top) != px(before, x, top);
    restored += px(after, x, top) == px(before, x, top);
  }
  EXPECT_EQ(boxPixels, 29) << "the bar's box";
  EXPECT_GT(changed, 20) << "the box stands over the canvas";
  EXPECT_EQ(restored, 29) << "the box is gone after the wait";
}
