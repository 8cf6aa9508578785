// Menu commands in the running application under Xvfb: a stroke flipped with Edit > Flip
// horizontal and brought back by ctrl+z; View > Key preset > 2 saves the first preset and the
// reopened View menu names the second; File > Place images with a scripted answer shows the
// image; Other > About opens and a click closes it. The open Layer, Selection, Other and Filters
// menus, with their items' icons, are compared with the reviewed tests/gui/menu-<name>-reference.png
// (TESSARO_UPDATE_REFERENCE=1 renews them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// caption WINDOW INDEX: the item's caption; pull T: the menu of bar title T opened; choose T W I:
// item I of menu W, opened by title T, clicked; entry I: entry I of the open drop-down list
// clicked; shut: a press on the bar's bare middle closes the open menus; park: the pointer off the
// menus and panels.
const char* kScenario = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
xdotool windowfocus "$wid" || true
caption() {
  awk -v w="$1" -v i="$2" '$1 == "#" && $2 == "item" && $3 == w && $4 == i { v = $9; for (k = 10; k <= NF; k++) v = v " " $k }
    END { print v }' "$TESSARO_INPUT_TRACE"
}
park() { ts_to $((WIDTH / 2)) $((HEIGHT - 20)); }
pull() {
  read X1 Y1 X2 Y2 < <(ts_note title 6 "$1")
  ts_to $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
  ts_do xdotool click 1
}
choose() {
  pull "$1"
  read X1 Y1 X2 Y2 < <(ts_note item "$2" "$3")
  ts_to $((X1 + 30)) $(((Y1 + Y2) / 2))
  ts_do xdotool click 1
}
entry() {
  read X1 Y1 X2 Y2 < <(ts_note item 44 "$1")
  ts_to $((X1 + 20)) $(((Y1 + Y2) / 2))
  ts_do xdotool click 1
}
shut() { ts_to $((WIDTH - 100)) 10; ts_do xdotool click 1; park; }
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
park
ts_shoot start
ts_to $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do ts_to $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
ts_do xdotool mouseup 1
park
ts_shoot stroke
choose 4 29 7
park
ts_shoot flipped
ts_do xdotool key ctrl+z
ts_shoot undone
choose 8 32 20
entry 1
park
pull 8
echo "PRESET_CAPTION=$(caption 32 20)"
shut
choose 3 7 2
park
ts_shoot placed
choose 9 33 1
park
echo "ABOUT=$(ts_note window 40)"
ts_shoot about
read X1 Y1 X2 Y2 < <(ts_note window 40)
ts_to $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
ts_do xdotool click 1
park
ts_shoot closed
for m in "6 30 layer" "7 31 selection" "9 33 other" "31 55 filters"; do
  set -- $m
  pull "$1"
  park
  echo "MENU_$3=$(ts_note window "$2")"
  ts_shoot "$3"
  shut
done
echo "DRIVEN"
)SH";

}  // namespace

TEST(GuiMenuCommands, FlipUndoKeyPresetPlaceImagesAboutAndTheMenus) {
  tstest::TempDir dir;
  const std::string image = (dir.path() / "Magenta.png").string();
  ASSERT_EQ(std::system(("convert -size 200x150 xc:'#e020c0' '" + image + "'").c_str()), 0);
  tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  hooks.set("TESSARO_TEST_OPEN_PANEL", image);
  const std::string scenario = kScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;

  std::vector<std::vector<unsigned char>> shots;
  const char* names[] = {"start", "stroke", "flipped", "undone", "placed", "about", "closed"};
  for (const char* n : names) {
    shots.push_back(tstest::readShot(dir.path(), n, W, H));
    ASSERT_FALSE(shots.back().empty()) << n;
  }
  enum { START, STROKE, FLIPPED, UNDONE, PLACED, ABOUT, CLOSED };
  // Pixels of the box that differ by more than `tolerance` in a channel between two shots.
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
  ASSERT_GT(differing(START, STROKE, cx - 100, cy - 60, cx + 100, cy + 80, 24), 100) << "the stroke shows";
  EXPECT_GT(differing(STROKE, FLIPPED, cx - 100, cy - 60, cx + 100, cy + 80, 24), 100) << "the stroke is mirrored";
  EXPECT_EQ(differing(STROKE, UNDONE, cx - 100, cy - 60, cx + 100, cy + 80, 1), 0) << "one undo brings it back";

  // The preset list answered: the first preset was saved before the second was taken, and the
  // View menu names the second when it opens again.
  EXPECT_TRUE(fs::exists(dir.path() / "Tessaro Studio" / "Data" / "prs1.kbd"));
  EXPECT_EQ(v["PRESET_CAPTION"], "Key preset 2");

  int magenta = 0;
  for (size_t i = 0; i < shots[PLACED].size(); i += 3)
    magenta += std::abs(shots[PLACED][i] - 0xe0) < 12 && std::abs(shots[PLACED][i + 1] - 0x20) < 12 &&
               std::abs(shots[PLACED][i + 2] - 0xc0) < 12;
  EXPECT_GT(magenta, 10000) << "the placed image shows";

  // About stands where its window note says and is gone after the click.
  const std::vector<double> about = tstest::numbers(v["ABOUT"]);
  ASSERT_EQ(about.size(), 4u) << v["ABOUT"];
  const int ax0 = std::max(0, int(about[0])), ay0 = std::max(0, int(about[1]));
  const int ax1 = std::min(W, int(about[2])), ay1 = std::min(H, int(about[3]));
  EXPECT_GT(differing(PLACED, ABOUT, ax0, ay0, ax1, ay1, 8), (ax1 - ax0) * (ay1 - ay0) / 4) << "About shows";
  EXPECT_EQ(differing(PLACED, CLOSED, ax0, ay0, ax1, ay1, 1), 0) << "About closed";

  for (const char* m : {"layer", "selection", "other", "filters"}) {
    const std::vector<double> r = tstest::numbers(v[std::string("MENU_") + m]);
    ASSERT_EQ(r.size(), 4u) << m;
    const auto shot = tstest::readShot(dir.path(), m, W, H);
    ASSERT_FALSE(shot.empty()) << m;
    const int x0 = int(r[0]), y0 = int(r[1]), w = int(r[2]) - x0, h = int(r[3]) - y0;
    ASSERT_TRUE(w > 0 && h > 0 && x0 >= 0 && y0 >= 0 && x0 + w <= W && y0 + h <= H) << m;
    EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(shot, W, x0, y0, w, h), w, h, std::string("menu-") + m),
              "");
  }
}
