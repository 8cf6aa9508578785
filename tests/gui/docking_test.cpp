// Docking, packs and snapping in the running application under Xvfb.
// Right edge: the layers panel dragged by its title bar to the right screen edge docks there; the
// colour picker (Shift+F6) dropped on the docked panel's title bar makes a pack and takes its
// place; a click on the layers tab shows the layers panel again; dragging that tab down past
// 20 px tears it out, floating, while the colour picker stays docked.
// Left edge: the layers panel docks at the left edge and the tool box floating there moves beside
// the column; the colour picker dropped on the lower half of the layers panel stacks below it;
// the swatches panel dragged to 6 px from the tool box snaps against it, then dropped on the
// picker's lower half stacks third, the column shrinking the three to fit; Shift+F6 closes the
// picker and the swatches move up into its place and down to the column's bottom.
// The columns are compared with the reviewed tests/gui/docking-*-reference.png
// (TESSARO_UPDATE_REFERENCE=1 renews them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

constexpr int kF5 = 96;  // the virtual code of F5

// tab ID: the latest "x1 y1 x2 y2 shown" of window ID's tab in its pack; park: the pointer on
// the bare canvas; grab ID: the pointer on window ID's caption, 60 px in and 10 px down.
const char* kHelpers = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
tab() { awk -v w="$1" '$1 == "#" && $2 == "tab" && $4 == w { v = $5 " " $6 " " $7 " " $8 " " $9 } END { print v }' "$TESSARO_INPUT_TRACE"; }
park() { ts_to 400 600; }
grab() { read X1 Y1 X2 Y2 < <(ts_note window "$1"); ts_to $((X1 + 60)) $((Y1 + 10)); }
)SH";

const char* kPackScenario = R"SH(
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
ts_shoot packed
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

// Drops aim at a panel's lower half, 20 px above its bottom.
const char* kColumnScenario = R"SH(
echo "FLOATING=$(ts_note window 9)"
grab 9
ts_drag 4 400
park
echo "DOCKED=$(ts_note window 9)"
echo "BAR=$(ts_note window 18)"
echo "TOOLS=$(ts_note window 15)"
ts_do xdotool key shift+F6
grab 4
read X1 Y1 X2 Y2 < <(ts_note window 9)
ts_drag $((X1 + 100)) $((Y2 - 20))
park
echo "STACKED=$(ts_note window 9) $(ts_note window 4)"
ts_shoot stacked
ts_do xdotool key F5
grab 36
read T1 T2 T3 T4 < <(ts_note window 15)
ts_drag $((T3 + 6 + 60)) $((T2 + 50 + 10))
park
echo "SNAPPED=$(ts_note window 36)"
grab 36
read X1 Y1 X2 Y2 < <(ts_note window 4)
ts_drag $((X1 + 100)) $((Y2 - 20))
park
echo "THIRD=$(ts_note window 9) $(ts_note window 4) $(ts_note window 36)"
ts_do xdotool key shift+F6
park
echo "REFIT=$(ts_note window 9) $(ts_note window 36)"
ts_shoot refit
echo "SCENARIO_DONE"
)SH";

// Runs a scenario after the helpers, with its screenshots in dir; what it printed, nothing when it
// did not finish.
std::string runDocking(const tstest::TempDir& dir, const char* scenario) {
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = "", .savePanel = ""});
  const std::string text = kHelpers + std::string(scenario) + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(text, dir.path(), 300);
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  if (run.output.find("SCENARIO_DONE") != std::string::npos) return run.output;
  ADD_FAILURE() << run.output;
  return {};
}

// The part (x0, y0)-(x1, y1) of screenshot `shot` in dir against reference `name`; "" when it
// matches.
std::string shotPart(const std::filesystem::path& dir, const char* shot, int W, int H, int x0, int y0, int x1,
                     int y1, const std::string& name) {
  const auto pixels = tstest::readShot(dir, shot, W, H);
  if (pixels.empty()) return std::string("no screenshot ") + shot;
  if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > W || y1 > H) return "no part of the screen";
  return tstest::differenceFromReference(tstest::cropShot(pixels, W, x0, y0, x1 - x0, y1 - y0), x1 - x0, y1 - y0, name);
}

}  // namespace

TEST(GuiDocking, DockPackSwitchAndTearOut) {
  tstest::TempDir dir;
  const std::string output = runDocking(dir, kPackScenario);
  ASSERT_FALSE(output.empty());
  auto v = tstest::scenarioValues(output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(output, W, H));
  const auto floating = tstest::numbers(v["FLOATING"]), docked = tstest::numbers(v["DOCKED"]),
             bar = tstest::numbers(v["BAR"]), packed = tstest::numbers(v["PACKED"]),
             switched = tstest::numbers(v["SWITCHED"]), torn = tstest::numbers(v["TORN"]),
             left = tstest::numbers(v["LEFT_DOCKED"]);
  for (const auto* r : {&floating, &docked, &bar, &packed, &switched, &torn, &left})
    ASSERT_EQ(r->size(), 4u);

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
  EXPECT_EQ(shotPart(dir.path(), "packed", W, H, int(packed[0]), int(packed[1]), int(packed[2]),
                     int(packed[3]), "docking-pack"),
            "");
}

TEST(GuiDocking, StackSnapAndCloseInALeftColumn) {
  tstest::TempDir dir;
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{103, kF5}}));  // F5 opens the swatches panel
  const std::string output = runDocking(dir, kColumnScenario);
  ASSERT_FALSE(output.empty());
  auto v = tstest::scenarioValues(output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(output, W, H));
  const auto floating = tstest::numbers(v["FLOATING"]), docked = tstest::numbers(v["DOCKED"]),
             bar = tstest::numbers(v["BAR"]), tools = tstest::numbers(v["TOOLS"]),
             snapped = tstest::numbers(v["SNAPPED"]);
  for (const auto* r : {&floating, &docked, &bar, &tools, &snapped}) ASSERT_EQ(r->size(), 4u);
  const auto stacked = tstest::numbers(v["STACKED"]), third = tstest::numbers(v["THIRD"]),
             refit = tstest::numbers(v["REFIT"]);
  ASSERT_EQ(stacked.size(), 8u) << v["STACKED"];
  ASSERT_EQ(third.size(), 12u) << v["THIRD"];
  ASSERT_EQ(refit.size(), 8u) << v["REFIT"];
  // Each window as x1 y1 x2 y2 from element i of a list.
  const auto rect = [](const std::vector<double>& r, size_t i) {
    return std::vector<double>(r.begin() + long(i), r.begin() + long(i) + 4);
  };

  // Docked at the left edge under the options bar, as tall as it was; the tool box that floated at
  // the edge now floats beside the column, 3 px off its edge.
  EXPECT_EQ(docked[0], 0) << v["DOCKED"];
  EXPECT_EQ(docked[1], bar[3]) << v["DOCKED"];
  EXPECT_EQ(docked[3] - docked[1], floating[3] - floating[1]) << v["DOCKED"];
  EXPECT_EQ(tools[0], docked[2] + 3) << v["TOOLS"];

  // The picker stacked right below the layers panel, as wide as the column.
  EXPECT_EQ(rect(stacked, 0), docked) << v["STACKED"];
  EXPECT_EQ(stacked[4], 0) << v["STACKED"];
  EXPECT_EQ(stacked[5], docked[3]) << v["STACKED"];
  EXPECT_EQ(stacked[6], docked[2]) << v["STACKED"];

  // Dragged to 6 px right of the tool box, the swatches panel's left edge meets its right edge.
  EXPECT_EQ(snapped[0], tools[2]) << v["SNAPPED"];

  // Third in the column: the three stacked without gaps, the last one ending at the column's
  // bottom (within the 2 px a column leaves unfitted).
  const auto layers = rect(third, 0), picker = rect(third, 4), swatches = rect(third, 8);
  EXPECT_EQ(layers[1], docked[1]) << v["THIRD"];
  for (const auto* r : {&layers, &picker, &swatches}) EXPECT_EQ((*r)[0], 0) << v["THIRD"];
  EXPECT_EQ(picker[1], layers[3]) << v["THIRD"];
  EXPECT_EQ(swatches[1], picker[3]) << v["THIRD"];
  EXPECT_NEAR(swatches[3], H, 2) << v["THIRD"];

  // The picker closed: no hole; the swatches moved up under the layers panel and still reach the
  // bottom.
  EXPECT_EQ(rect(refit, 0), layers) << v["REFIT"];
  EXPECT_EQ(refit[4], 0) << v["REFIT"];
  EXPECT_EQ(refit[5], layers[3]) << v["REFIT"];
  EXPECT_NEAR(refit[7], H, 2) << v["REFIT"];

  const int right = int(docked[2]), top = int(docked[1]);
  EXPECT_EQ(shotPart(dir.path(), "stacked", W, H, 0, top, right, H, "docking-column-stacked"), "");
  EXPECT_EQ(shotPart(dir.path(), "refit", W, H, 0, top, right, H, "docking-column-refit"), "");
}
