// The layer context menu in the running application under Xvfb, opened by the layers panel's menu
// button for two selected layers, for a new mask and for a new folder: its height follows the kind
// of layer, and each picture is kept in the build folder as layer-menu-<kind>.png and compared
// with the reviewed tests/gui/layer-menu-<kind>-reference.png (TESSARO_UPDATE_REFERENCE=1 makes
// them the references).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testsupport.h"

// Each of the three menus is opened from the same panel button, its rectangle read from the trace
// note for window 47 and echoed as MENU_<kind>, photographed with the pointer parked in the far
// corner, then closed by a press on the panel's title bar so that the next step starts with no
// menu open.
TEST(GuiLayerMenu, ItsEntriesFollowTheLayerKind) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  // In the script, place() prints the last matching trace rectangle, taking fields 4 to 7 when no
  // item is given and 5 to 8 otherwise. The two Ctrl-clicks land at 0.75 and 0.25 times the value
  // in field 12 of the list note below the list's top, both at 0.6 of its width.
  const std::string scenario = R"SH(
set -e
ts_start_canvas
xdotool windowfocus "$wid" || true
place() { awk -v k="$1" -v w="$2" -v i="$3" '$1 == "#" && $2 == k && $3 == w && (i == "" || $4 == i) {
  if (i == "") v = $4 " " $5 " " $6 " " $7; else v = $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE"; }
press() { read x1 y1 x2 y2 < <(place "$@"); [ -n "$x1" ] || { echo "MISSING $*"; exit 1; }
  ts_do xdotool mousemove --window "$wid" $(((x1 + x2) / 2)) $(((y1 + y2) / 2)); ts_do xdotool click 1; }
# the menu from the panel's menu button, its place noted and its picture taken, then closed by a
# press on the panel's title bar
menu() {
  press button 9 12
  echo "MENU_$1=$(place window 47)"
  ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3))
  ts_shoot "$1"
  read px1 py1 px2 py2 < <(place window 9)
  ts_do xdotool mousemove --window "$wid" $((px1 + 40)) $((py1 + 8))
  ts_do xdotool click 1
}
# the other layer's row joins the selection with Ctrl held
read lx1 ly1 lx2 ly2 < <(awk '$1 == "#" && $2 == "list" && $3 == 9 && $4 == 0 { v = $5 " " $6 " " $7 " " $8; c = $12 } END { print v }' "$TESSARO_INPUT_TRACE")
read rows < <(awk '$1 == "#" && $2 == "list" && $3 == 9 && $4 == 0 { c = $12 } END { print c }' "$TESSARO_INPUT_TRACE")
rx=$(awk "BEGIN { printf \"%d\", $lx1 + 0.6 * ($lx2 - $lx1) }")
ts_do xdotool mousemove --window "$wid" $rx $(awk "BEGIN { printf \"%d\", $ly1 + 0.75 * $rows }")
ts_do xdotool keydown ctrl
ts_do xdotool click 1
ts_do xdotool keyup ctrl
ts_do xdotool mousemove --window "$wid" $rx $(awk "BEGIN { printf \"%d\", $ly1 + 0.25 * $rows }")
ts_do xdotool keydown ctrl
ts_do xdotool click 1
ts_do xdotool keyup ctrl
menu several
ts_do xdotool mousemove --window "$wid" $rx $(awk "BEGIN { printf \"%d\", $ly1 + 0.25 * $rows }")
ts_do xdotool click 1
press button 9 5
menu mask
press button 9 4
menu folder
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  // DRIVEN is echoed only at the script's end, so a press whose control is absent from the trace
  // exits with MISSING and fails here with the whole output shown.
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  // Heights are those of a menu 230 wide, and the measured width gives the scale: a menu 345 wide
  // gives s = 1.5 and, for several, an expected height of 883.5 within 1.5.
  const struct {
    const char* kind;
    int height;
  } cases[] = {{"several", 589}, {"mask", 342}, {"folder", 522}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto m = tstest::numbers(v[std::string("MENU_") + c.kind]);
    ASSERT_EQ(m.size(), 4u) << run.output;
    const int x0 = int(m[0]), y0 = int(m[1]), x1 = int(m[2]), y1 = int(m[3]);
    const double s = (x1 - x0) / 230.0;
    EXPECT_NEAR(y1 - y0, c.height * s, 1.5);
    // The rectangle must lie inside the screenshot before it is cropped.
    ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= W && y1 <= H) << run.output;
    const auto shot = tstest::readShot(dir.path(), c.kind, W, H);
    ASSERT_FALSE(shot.empty()) << "the picture of the menu";
    const int pw = x1 - x0, ph = y1 - y0;
    EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(shot, W, x0, y0, pw, ph), pw, ph,
                                              std::string("layer-menu-") + c.kind),
              "");
  }
}
