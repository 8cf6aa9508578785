// The swatches panel in the running application under Xvfb: a shortcut opens it; a folder header
// closes and opens its group; the wheel, the thumb and the held down arrow scroll the list; a
// click on a swatch makes its colour the one the next stroke paints; a Ctrl-click on a corner of
// a mixed grid stores the main colour there and the grid follows. The list's place, offset and
// content height come from the application's trace notes. The panel's picture is kept in the
// build folder as swatches-panel.png and compared with the reviewed
// tests/gui/swatches-panel-reference.png; with TESSARO_UPDATE_REFERENCE=1 it becomes that reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;
constexpr int kF5 = 96;  // the virtual code of F5

// The scenario's helpers: L reads the list's latest note (LX LY LX2 LY2 OFF CONTENT), the cell
// geometry follows the list's layout (bar width w / 20 in 10..16, columns of at least 14, folder
// headers half a cell plus 8 high, the 90 stored swatches in ROWS rows).
const char* kHelpers = R"SH(
set -e
ts_start_canvas
L() { awk '$1 == "#" && $2 == "list" && $3 == 36 && $4 == 0 { v = $5 " " $6 " " $7 " " $8 " " $10 " " $12 } END { print v }' "$TESSARO_INPUT_TRACE"; }
geom() {
  read LX LY LX2 LY2 OFF CONTENT < <(L)
  read U N D HDR ROWS < <(awk -v w="$(calc "$LX2 - $LX")" 'BEGIN { u = w / 20; if (u < 10) u = 10; if (u > 16) u = 16;
    n = int((w - u) / 14); if (n < 1) n = 1; d = (w - u) / n; printf "%f %d %f %f %d\n", u, n, d, d / 2 + 8, int((90 + n - 1) / n) }')
}
calc() { awk "BEGIN { printf \"%.4f\", $* }"; }
at() { ts_do xdotool mousemove --window "$wid" "$(printf %.0f "$(calc "$1")")" "$(printf %.0f "$(calc "$2")")"; }
)SH";

}  // namespace

TEST(GuiSwatches, ScrollFoldersPickAndStoreInTheSwatchesPanel) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  // Painting brushes at full opacity, so that a stroke shows its colour unmixed.
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true}, {L"Round", false, true}, {L"Round", false, true}}));
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{103, kF5}}));  // F5 opens the swatches panel
  const std::string scenario = kHelpers + std::string(R"SH(
ts_do xdotool key F5
geom
echo "OPENED=$LX $LY $LX2 $LY2 $OFF $CONTENT"
[ -n "$LX" ] || exit 1
# Folder 0's header closes its group and opens it again.
at "$LX + 60" "$LY + $HDR / 2"
ts_do xdotool click 1
geom
echo "CLOSED=$CONTENT"
# A second click on the same spot this soon would end a double click, which toggles only once.
at "$LX + 100" "$LY + $HDR / 2"
ts_do xdotool click 1
geom
echo "REOPENED=$CONTENT"
# A plain click on swatch 20 (row 1, column 6) picks it; a stroke on the canvas follows.
CX=$(calc "$LX + 6 * $D + $D / 2"); CY=$(calc "$LY + $HDR + $D + $D / 2")
at "$CX" "$CY"
ts_do xdotool click 1
echo "CELL=$(printf %.0f "$CX") $(printf %.0f "$CY")"
at $((ox + 60)) $((oy + 360))
ts_do xdotool mousedown 1
for x in 80 100 120 140 160 180 200; do at $((ox + x)) $((oy + 360)); done
ts_do xdotool mouseup 1
# Probed at x 100, between the upper layer's translucent squares.
echo "STROKE=$((ox + 100)) $((oy + 360))"
# Ctrl-click on corner 90 (the first cell of group 1) stores the main colour; the grid follows.
GY=$(calc "$LY + $HDR + $ROWS * $D + $HDR + $D / 2")
echo "GRID=$(printf %.0f "$(calc "$LX + 2 * $D + $D / 2")") $(printf %.0f "$GY")"
ts_shoot before
awk '$1 == "#" && $2 == "window" && $3 == 36 { v = $4 " " $5 " " $6 " " $7 } END { print "PANEL=" v }' "$TESSARO_INPUT_TRACE"
at "$LX + $D / 2" "$GY"
xdotool keydown ctrl
ts_do xdotool click 1
xdotool keyup ctrl
ts_settle ctrl-click
at "$LX + 60" "$LY + 60"
ts_shoot after
# The wheel moves the list 8 x content / h.
ts_do xdotool click 5
geom
echo "WHEEL=$OFF $CONTENT $(calc "$LY2 - $LY")"
# Dragging the thumb 30 pixels down.
TY=$(calc "$LY + $U - $OFF * ($LY2 - $LY) / $CONTENT * ($LY2 - $LY - 2 * $U) / ($LY2 - $LY) + 5")
at "$LX2 - $U / 2" "$TY"
ts_do xdotool mousedown 1
at "$LX2 - $U / 2" "$TY + 30"
ts_do xdotool mouseup 1
geom
echo "THUMB=$OFF"
# Holding the down arrow scrolls to the end: the trace follows the list while the button is held.
at "$LX2 - $U / 2" "$LY2 - $U / 2"
xdotool mousedown 1
END=$(calc "($LY2 - $LY) - $CONTENT")
for i in $(seq 1 300); do
  read _ _ _ _ OFF _ < <(L)
  awk "BEGIN { exit !($OFF <= $END + 0.01) }" && break
  sleep 0.1
done
xdotool mouseup 1
ts_settle mouseup
geom
echo "ARROW=$OFF $END"
echo "SCENARIO_DONE"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);

  const auto opened = tstest::numbers(v["OPENED"]);
  ASSERT_EQ(opened.size(), 6u) << run.output;
  const double h = opened[3] - opened[1], content = opened[5];
  ASSERT_GT(content, h) << "the swatches need scrolling in a panel of this size";
  EXPECT_LT(std::stod(v["CLOSED"]), content) << "the closed group's cells are gone";
  EXPECT_NEAR(std::stod(v["REOPENED"]), content, 1e-2);

  const auto wheel = tstest::numbers(v["WHEEL"]);
  ASSERT_EQ(wheel.size(), 3u);
  EXPECT_NEAR(wheel[0], -8 * wheel[1] / wheel[2], 0.05) << "one notch down";
  const double thumb = std::stod(v["THUMB"]);
  EXPECT_NEAR(thumb, std::max(wheel[0] - 30 * wheel[1] / wheel[2], wheel[2] - wheel[1]), 0.5) << "thumb drag";
  const auto arrow = tstest::numbers(v["ARROW"]);
  ASSERT_EQ(arrow.size(), 2u);
  EXPECT_NEAR(arrow[0], arrow[1], 0.05) << "the held arrow scrolled to the end";

  // The stroke has the picked swatch's colour.
  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  ASSERT_EQ(view.width, kW);
  ASSERT_EQ(view.height, kH);
  const int ww = view.windowWidth, wh = view.windowHeight;
  const auto cell = tstest::numbers(v["CELL"]), stroke = tstest::numbers(v["STROKE"]);
  ASSERT_EQ(cell.size(), 2u);
  ASSERT_EQ(stroke.size(), 2u);
  const auto px = [&](const std::vector<unsigned char>& img, int x, int y) { return &img[(size_t(y) * ww + x) * 3]; };
  const auto after = tstest::readShot(dir.path(), "after", ww, wh);
  const auto before = tstest::readShot(dir.path(), "before", ww, wh);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  // Read once the pointer has left the cell: the program's own cursor is drawn over it.
  const unsigned char* swatch = px(before, int(cell[0]), int(cell[1]));
  const unsigned char* paint = px(before, int(stroke[0]), int(stroke[1]));
  for (int c = 0; c < 3; c++)
    EXPECT_NEAR(int(paint[c]), int(swatch[c]), 12) << "channel " << c << " of the stroke";

  // Ctrl-click on corner 90 stored the picked colour: the grid cell beside it changed.
  const auto grid = tstest::numbers(v["GRID"]);
  ASSERT_EQ(grid.size(), 2u);
  const unsigned char* g0 = px(before, int(grid[0]), int(grid[1]));
  const unsigned char* g1 = px(after, int(grid[0]), int(grid[1]));
  EXPECT_GT(std::abs(g0[0] - g1[0]) + std::abs(g0[1] - g1[1]) + std::abs(g0[2] - g1[2]), 6)
      << "the mixed grid follows the stored corner";

  // The panel as the Ctrl-click found it, against the reviewed picture. The stored swatches start
  // from the program's fixed generator state, so the picture repeats from run to run.
  const auto panel = tstest::numbers(v["PANEL"]);
  ASSERT_EQ(panel.size(), 4u) << run.output;
  const int x0 = int(panel[0]), y0 = int(panel[1]), pw = int(panel[2]) - x0, ph = int(panel[3]) - y0;
  ASSERT_TRUE(pw > 0 && ph > 0 && x0 >= 0 && y0 >= 0 && x0 + pw <= ww && y0 + ph <= wh);
  EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(before, ww, x0, y0, pw, ph), pw, ph, "swatches-panel"), "");
}
