// The running application under Xvfb: a dragged stroke flipped with Edit > Flip horizontal and
// brought back with ctrl+z, then Other > About opened and closed by a click. The menu titles
// stand where the bar puts them: measured here with the interface font and the English texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/_language.h"
#include "render/_draw.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_menus.h"

namespace {

// Left edge of the bar button of each title, in the order the bar lays them out.
std::vector<float> titleLefts() {
  tstest::TempDir dir;
  std::ofstream(dir.path() / "language.txt") << "English";
  loadLocFrom(dir.path() / "language.txt", std::filesystem::path(TESSARO_SOURCE_DIR) / "resources/Local");
  tstest::UiWorld u;
  FTFont* font = createInterfaceFont(findInterfaceFontFile());
  std::vector<float> lefts;
  if (!font) return lefts;
  wnd[6].font = font;
  irf->currentWindow = 6;
  float x = 10;
  for (int text : {213, 214, 215, 216, 217, 218, 456, 219}) {
    lefts.push_back(x);
    x += getTextLengthW(locText(text)) + 12 + 2;
  }
  wnd[6].font = nullptr;
  delete font;
  return lefts;
}

}  // namespace

TEST(GuiMenuCommands, FlipHorizontalAndUndoThenAboutOpensAndCloses) {
  const std::vector<float> lefts = titleLefts();
  if (lefts.empty()) GTEST_SKIP() << "no interface font installed";
  const int edit = int(lefts[1]) + 12, other = int(lefts[7]) + 12;
  // Items are 16 high from 6 units into the menu, 22 apart, 7 more after each divider; the
  // menus open 22 pixels down.
  const int flipY = 22 + 181 + 8, aboutY = 22 + 28 + 8;
  tstest::TempDir data;
  const auto shot = [&](const char* name) { return (data.path() / name).string(); };
  const std::string scenario = std::string(R"(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
shoot() { import -window "$wid" -depth 8 "RGB:$1"; }
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); sleep 0.1; done
ts_do xdotool mouseup 1
park
shoot ")") + shot("stroke.rgb") + R"("
ts_do xdotool mousemove --window "$wid" )" + std::to_string(edit) + R"( 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" )" + std::to_string(edit + 30) + " " + std::to_string(flipY) + R"(
ts_do xdotool click 1
park
shoot ")" + shot("flipped.rgb") + R"("
ts_do xdotool key ctrl+z
shoot ")" + shot("undone.rgb") + R"("
ts_do xdotool mousemove --window "$wid" )" + std::to_string(other) + R"( 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" )" + std::to_string(other + 30) + " " + std::to_string(aboutY) + R"(
ts_do xdotool click 1
park
shoot ")" + shot("about.rgb") + R"("
ts_do xdotool click 1
shoot ")" + shot("closed.rgb") + R"("
echo "DRIVEN"
)" + "'" + TESSARO_WM_DELETE + "' \"$wid\"\n" + "bash '" + TESSARO_SOURCE_DIR +
                               "/tests/support/answer-close-question.sh' \"$wid\" 1\n";
  setenv("TESSARO_TEST_SAVE_PANEL", (data.path() / "unused.tsd").c_str(), 1);
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  unsetenv("TESSARO_TEST_SAVE_PANEL");
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  int W = 0, H = 0;
  const auto g = run.output.find("GEOMETRY=");
  ASSERT_NE(g, std::string::npos);
  ASSERT_EQ(std::sscanf(run.output.c_str() + g, "GEOMETRY=%dx%d", &W, &H), 2);
  std::vector<std::vector<unsigned char>> shots;
  for (const char* n : {"stroke.rgb", "flipped.rgb", "undone.rgb", "about.rgb", "closed.rgb"}) {
    shots.push_back(tstest::readFileBytes(shot(n)));
    ASSERT_EQ(shots.back().size(), size_t(W) * H * 3) << n;
  }
  auto differing = [&](int a, int b, int x0, int y0, int x1, int y1, int tolerance) {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        const size_t i = (size_t(y) * W + x) * 3;
        bool off = false;
        for (int c = 0; c < 3; c++) off |= std::abs(int(shots[a][i + c]) - int(shots[b][i + c])) > tolerance;
        n += off;
      }
    return n;
  };
  const int cx = W / 2, cy = H / 2;
  EXPECT_GT(differing(0, 1, cx - 100, cy - 60, cx + 100, cy + 80, 0), 100) << "the stroke is mirrored";
  EXPECT_EQ(differing(0, 2, cx - 100, cy - 60, cx + 100, cy + 80, 1), 0) << "one undo brings it back";
  // The About box stands in the middle of the screen and is gone after the click.
  EXPECT_GT(differing(2, 3, cx - 150, cy - 140, cx + 150, cy - 10, 0), 1000) << "About shows";
  EXPECT_EQ(differing(2, 4, cx - 150, cy - 140, cx + 150, cy - 10, 1), 0) << "About closed";
}
