// Docking and packs in the running application under Xvfb: the layers panel dragged by its title
// bar to the right screen edge docks there; the colour picker (Shift+F6) dropped on the docked
// panel's title bar makes a pack and takes its place; a click on the layers tab shows the layers
// panel again; dragging that tab down past 20 px tears it out, floating, while the colour picker
// stays docked. The packed column is compared with the reviewed
// tests/gui/docking-pack-reference.png (TESSARO_UPDATE_REFERENCE=1 renews it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

// tab ID: the latest "x1 y1 x2 y2 shown" of window ID's tab in its pack; park: the pointer on
// the bare canvas.
const char* kScenario = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
tab() { awk -v w="$1" '$1 == "#" && $2 == "tab" && $4 == w { v = $5 " " $6 " " $7 " " $8 " " $9 } END { print v }' "$TESSARO_INPUT_TRACE"; }
park() { ts_to 400 600; }
echo "FLOATING=$(ts_note window 9)"
read X1 Y1 X2 Y2 < <(ts_note window 9)
ts_to $((X1 + 60)) $((Y1 + 10))
ts_drag $((WIDTH - 4)) 400
park
echo "DOCKED=$(ts_note window 9)"
echo "BAR=$(ts_note window 18)"
ts_do xdotool key shift+F6
read X1 Y1 X2 Y2 < <(ts_note window 4)
ts_to $((X1 + 60)) $((Y1 + 10))
read X1 Y1 X2 Y2 < <(ts_note window 9)
ts_drag $((X1 + 150)) $((Y1 + 10))
park
echo "PACKED=$(ts_note window 4)"
echo "PACKED_TABS=$(tab 9) $(tab 4)"
import -window "$wid" -depth 8 "RGB:$SHOTS/packed.rgb"
read X1 Y1 X2 Y2 S < <(tab 9)
ts_to $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
ts_do xdotool click 1
park
echo "SWITCHED=$(ts_note window 9)"
echo "SWITCHED_TABS=$(tab 9) $(tab 4)"
read X1 Y1 X2 Y2 S < <(tab 9)
ts_to $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
ts_drag 800 $((Y2 + 300))
park
echo "TORN=$(ts_note window 9)"
echo "LEFT_DOCKED=$(ts_note window 4)"
echo "SCENARIO_DONE"
)SH";

}  // namespace

TEST(GuiDocking, DockPackSwitchAndTearOut) {
  tstest::TempDir dir;
  const auto trace = dir.path() / "trace.txt";
  setenv("TESSARO_INPUT_TRACE", trace.c_str(), 1);
  const std::string scenario = "SHOTS='" + dir.path().string() + "'\n" + kScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  unsetenv("TESSARO_INPUT_TRACE");
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_EQ(std::sscanf(v["GEOMETRY"].c_str(), "%dx%d", &W, &H), 2);
  const auto floating = tstest::numbers(v["FLOATING"]), docked = tstest::numbers(v["DOCKED"]),
             bar = tstest::numbers(v["BAR"]), packed = tstest::numbers(v["PACKED"]),
             switched = tstest::numbers(v["SWITCHED"]), torn = tstest::numbers(v["TORN"]),
             left = tstest::numbers(v["LEFT_DOCKED"]);
  for (const auto* r : {&floating, &docked, &bar, &packed, &switched, &torn, &left})
    ASSERT_EQ(r->size(), 4u) << run.output;

  // Docked: flush with the right edge, at the top of the column under the options bar, as tall
  // as it was floating.
  EXPECT_EQ(docked[2], W) << v["DOCKED"];
  EXPECT_EQ(docked[1], bar[3]) << v["DOCKED"];
  EXPECT_EQ(docked[3] - docked[1], floating[3] - floating[1]) << v["DOCKED"];

  // The picker took the layers panel's place and width in the column; both tabs are in one pack,
  // the picker's shown.
  EXPECT_EQ(packed[0], docked[0]);
  EXPECT_EQ(packed[1], docked[1]);
  EXPECT_EQ(packed[2], W);
  const auto tabs = tstest::numbers(v["PACKED_TABS"]);
  ASSERT_EQ(tabs.size(), 10u) << v["PACKED_TABS"];
  EXPECT_EQ(tabs[4], 0) << "layers tab hidden";
  EXPECT_EQ(tabs[9], 1) << "picker tab shown";
  EXPECT_LE(tabs[2], tabs[5]) << "the tabs side by side";

  // The click on the layers tab showed the layers panel where it was, unchanged by the frames
  // drawn since it docked.
  EXPECT_EQ(switched, docked) << v["SWITCHED"];
  const auto after = tstest::numbers(v["SWITCHED_TABS"]);
  ASSERT_EQ(after.size(), 10u) << v["SWITCHED_TABS"];
  EXPECT_EQ(after[4], 1);
  EXPECT_EQ(after[9], 0);

  // Torn out: the layers panel floats away from the column, same size; the picker stays docked.
  EXPECT_LT(torn[2], docked[0]) << v["TORN"];
  EXPECT_EQ(torn[2] - torn[0], docked[2] - docked[0]);
  EXPECT_EQ(torn[3] - torn[1], docked[3] - docked[1]);
  EXPECT_EQ(left, packed) << v["LEFT_DOCKED"];

  // The packed column: the picker with both tabs in its title bar.
  const auto shot = tstest::readFileBytes(dir.path() / "packed.rgb");
  ASSERT_EQ(shot.size(), size_t(W) * H * 3);
  const int x0 = int(packed[0]), y0 = int(packed[1]), pw = int(packed[2]) - x0, ph = int(packed[3]) - y0;
  ASSERT_TRUE(pw > 0 && ph > 0 && x0 >= 0 && y0 >= 0 && x0 + pw <= W && y0 + ph <= H);
  EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(shot, W, x0, y0, pw, ph), pw, ph, "docking-pack"), "");
}
