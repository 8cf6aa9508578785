// The layers panel's list in the running application under Xvfb, on a document of three layers
// Back (opaque blue), Mid (a green square) and Top (a red square): Top is dragged below Back and
// the red square disappears under Back; Mid's eye hides the green one; a double click on the
// current layer's name, "Sky" and Return rename it; a Ctrl-click on its thumbnail selects its
// square, and the ants show. The stack comes from the application's trace
// notes, the canvas from screenshots; each step's picture is kept in the build folder as
// layerlist-<step>.png, and the rows during the drag are compared with a reviewed picture.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

const char* kSteps[] = {"start", "dragging", "dropped", "hidden", "renamed", "ants"};

// Pixels of an RGB screenshot within 12 of colour (r, g, b) outside the rectangle skip.
int count(const std::vector<unsigned char>& img, int W, int H, int r, int g, int b, const int skip[4]) {
  int n = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      if (x >= skip[0] && x < skip[2] && y >= skip[1] && y < skip[3]) continue;
      const unsigned char* p = &img[(size_t(y) * W + x) * 3];
      if (std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12) n++;
    }
  return n;
}

}  // namespace

TEST(GuiLayerList, DragTopBelowBackHideMidAndRenameTheCurrentLayer) {
  tstest::TempDir dir;
  const std::string psd = (dir.path() / "stack.psd").string();
  ASSERT_EQ(std::system(("convert \\( -size 320x240 xc:'#3060c0' \\) \\( -size 320x240 xc:'#3060c0' -set label Back \\) "
                         "\\( -size 320x240 xc:none -fill '#30a040' -draw 'rectangle 40,40 200,200' -set label Mid \\) "
                         "\\( -size 320x240 xc:none -fill '#d03020' -draw 'rectangle 120,60 280,180' -set label Top \\) "
                         "-depth 8 -type TrueColorAlpha -define colorspace:auto-grayscale=off '" + psd + "'")
                            .c_str()),
            0);
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  // Rows are 40 high from the list's top; the copy's top follows the pointer minus the press's
  // distance from the dragged row's top, so a press in Top's middle moved 80 down lands on Back.
  const std::string scenario = R"SH(
set -e
ts_start
ts_wait_log "opened stack.psd"
ts_do xdotool mousemove --window "$wid" 200 200
read LX LY < <(awk '$1 == "#" && $2 == "list" && $3 == 9 && $4 == 0 { v = $5 " " $6 } END { print v }' "$TESSARO_INPUT_TRACE")
LX=${LX%.*}; LY=${LY%.*}
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
echo "LIST=$LX $LY"
awk '$1 == "#" && $2 == "window" && $3 == 9 { v = $4 " " $5 " " $6 " " $7 } END { print "PANEL=" v }' "$TESSARO_INPUT_TRACE"
awk '$1 == "#" && $2 == "window" && $3 == 18 { v = $4 " " $5 " " $6 " " $7 } END { print "BAR=" v }' "$TESSARO_INPUT_TRACE"
ts_shoot start
x=$((LX + 100)); y=$((LY + 21))
ts_do xdotool mousemove --window "$wid" $x $y
ts_do xdotool mousedown 1
for dy in 10 20 30 40 50 60 70 80; do ts_do xdotool mousemove --window "$wid" $x $((y + dy)); done
ts_shoot dragging
ts_do xdotool mouseup 1
ts_shoot dropped
ts_do xdotool mousemove --window "$wid" $((LX + 8)) $((LY + 21))
ts_do xdotool click 1
ts_shoot hidden
ts_do xdotool mousemove --window "$wid" $((LX + 140)) $((LY + 101))
ts_do xdotool click --repeat 2 --delay 60 1
ts_do xdotool type Sky
ts_do xdotool key Return
ts_do xdotool mousemove --window "$wid" 200 200
ts_shoot renamed
ts_do xdotool mousemove --window "$wid" $((LX + 50)) $((LY + 101))
ts_do xdotool keydown ctrl
ts_do xdotool click 1
ts_do xdotool keyup ctrl
ts_do xdotool mousemove --window "$wid" 200 200
ts_shoot ants
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240, {psd});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  // The stack after each step, top first.
  const std::vector<std::string> notes = tstest::stackNotes(hooks.trace);
  ASSERT_FALSE(notes.empty());
  const std::string opened = "Top|Mid|Back visible 1|1|1 current Back";
  const std::string dropped = "Mid|Back|Top visible 1|1|1 current Top";
  const std::string hidden = "Mid|Back|Top visible 0|1|1 current Top";
  const std::string renamed = "Mid|Back|Sky visible 0|1|1 current Sky";
  auto seen = [&](const std::string& s) { return std::find(notes.begin(), notes.end(), s) != notes.end(); };
  EXPECT_TRUE(seen(opened)) << "the document as opened";
  EXPECT_TRUE(seen(dropped)) << "Top below Back, and the dragged layer becomes current";
  EXPECT_TRUE(seen(hidden)) << "Mid hidden";
  EXPECT_EQ(notes.back(), renamed);

  int W = 0, H = 0, panel[4] = {0, 0, 0, 0};
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto p = run.output.find("PANEL=");
  ASSERT_NE(p, std::string::npos);
  ASSERT_EQ(std::sscanf(run.output.c_str() + p, "PANEL=%d %d %d %d", &panel[0], &panel[1], &panel[2], &panel[3]), 4);
  std::vector<std::vector<unsigned char>> shots;
  for (const char* step : kSteps) {
    shots.push_back(tstest::readShot(dir.path(), step, W, H));
    ASSERT_FALSE(shots.back().empty()) << step;
    stbi_write_png((std::string("layerlist-") + step + ".png").c_str(), W, H, 3, shots.back().data(), W * 3);
  }
  const auto red = [&](int i) { return count(shots[size_t(i)], W, H, 0xd0, 0x30, 0x20, panel); };
  const auto green = [&](int i) { return count(shots[size_t(i)], W, H, 0x30, 0xa0, 0x40, panel); };
  EXPECT_GT(red(0), 2000) << "Top's square shows at start";
  EXPECT_LT(red(2), 50) << "under Back once dropped";
  EXPECT_GT(green(2), 2000) << "Mid shows until its eye is clicked";
  EXPECT_LT(green(3), 50) << "and is gone after";

  // The rows while Top is dragged over Back: the insertion line below Back and Top's translucent
  // copy over Back's row, against the reviewed picture.
  const auto list = tstest::numbers(tstest::scenarioValues(run.output)["LIST"]);
  ASSERT_EQ(list.size(), 2u) << run.output;
  const int lx = int(list[0]), ly = int(list[1]), lw = panel[2] - lx - 20, lh = 3 * 40 + 8;
  ASSERT_TRUE(lx >= 0 && ly >= 0 && lw > 0 && lx + lw <= W && ly + lh <= H);
  EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(shots[1], W, lx, ly, lw, lh), lw, lh, "layerlist-drag-rows"),
            "");

  // The ants: the only change the Ctrl-click makes below the tool options bar (which shows the
  // deselect button now) lies outside the panel, around a box of the red square's 160 x 120 shape.
  const auto bar = tstest::numbers(tstest::scenarioValues(run.output)["BAR"]);
  ASSERT_EQ(bar.size(), 4u) << run.output;
  int changed = 0, x1 = W, y1 = H, x2 = -1, y2 = -1;
  for (int y = int(bar[3]); y < H; y++)
    for (int x = 0; x < W; x++) {
      const size_t i = (size_t(y) * W + x) * 3;
      if (std::equal(&shots[4][i], &shots[4][i] + 3, &shots[5][i])) continue;
      if (x >= panel[0] && x < panel[2] && y >= panel[1] && y < panel[3]) continue;
      changed++;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  ASSERT_GT(changed, 100) << "Ctrl-click on Sky's thumbnail: ants";
  EXPECT_NEAR(double(x2 - x1 + 1) / (y2 - y1 + 1), 160.0 / 120, 0.1) << x1 << "," << y1 << " " << x2 << "," << y2;
  EXPECT_LT(changed, (x2 - x1 + 1) * (y2 - y1 + 1) / 4) << "an outline, not the area";
}
