// The layers panel and its blend-mode list in the running application under Xvfb: the new-layer
// button adds a layer over a coloured document, an orange stroke is painted on it, multiply is
// chosen in the blend-mode list and the stroke's pixels take the colour under them times orange;
// Ctrl+Z gives them back their plain orange.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

TEST(GuiLayerBlend, NewLayerStrokeMultiplyAndUndo) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  // A painting brush at full opacity, so that the stroke shows the main colour (orange) unmixed.
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true}}));
  // Document point (100, 200) lies outside the upper test layer's squares.
  const std::string scenario = R"SH(
set -e
ts_start_canvas
xdotool windowfocus "$wid" || true
place() { awk -v k="$1" -v w="$2" -v i="$3" '$1 == "#" && $2 == k && $3 == w && $4 == i { v = $5 " " $6 " " $7 " " $8 }
  END { print v }' "$TESSARO_INPUT_TRACE"; }
press() { read x1 y1 x2 y2 < <(place "$@"); [ -n "$x1" ] || { echo "MISSING $*"; exit 1; }
  ts_do xdotool mousemove --window "$wid" $(((x1 + x2) / 2)) $(((y1 + y2) / 2)); ts_do xdotool click 1; }
park() { ts_do xdotool mousemove --window "$wid" $((ox + 300)) $((oy + 380)); }
echo "PROBE=$((ox + 100)) $((oy + 200))"
park
ts_shoot before
press button 9 3
ts_do xdotool mousemove --window "$wid" $((ox + 60)) $((oy + 200))
ts_do xdotool mousedown 1
for x in 80 100 120 140 160 180 200; do ts_do xdotool mousemove --window "$wid" $((ox + x)) $((oy + 200)); done
ts_do xdotool mouseup 1
park
ts_shoot normal
awk '$1 == "#" && $2 == "layers" { v = $0 } END { print "STACK=" v }' "$TESSARO_INPUT_TRACE"
press item 9 0
press button 10 3
park
ts_shoot multiply
ts_do xdotool key ctrl+z
park
ts_shoot undone
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto probe = tstest::numbers(v["PROBE"]);
  ASSERT_EQ(probe.size(), 2u);
  EXPECT_NE(v["STACK"].find("|"), std::string::npos) << "a layer was added: " << v["STACK"];

  const auto pixel = [&](const char* name) {
    const auto img = tstest::readShot(dir.path(), name, W, H);
    EXPECT_FALSE(img.empty()) << name;
    std::vector<int> p(3, -1000);
    if (!img.empty())
      for (int c = 0; c < 3; c++) p[size_t(c)] = img[(size_t(probe[1]) * W + size_t(probe[0])) * 3 + size_t(c)];
    return p;
  };
  const auto before = pixel("before"), normal = pixel("normal"), multiply = pixel("multiply"), undone = pixel("undone");
  const int orange[3] = {255, 90, 0};
  EXPECT_GT(std::abs(multiply[0] - normal[0]) + std::abs(multiply[1] - normal[1]) + std::abs(multiply[2] - normal[2]), 40)
      << "the ground under the probe is coloured enough to tell the modes apart";
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(normal[size_t(c)], orange[c], 12) << "channel " << c << ": the stroke in normal mode";
    EXPECT_NEAR(multiply[size_t(c)], before[size_t(c)] * orange[c] / 255, 12) << "channel " << c << ": multiplied";
    EXPECT_NEAR(undone[size_t(c)], orange[c], 12) << "channel " << c << ": Ctrl+Z";
  }
}
