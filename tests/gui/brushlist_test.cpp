// The brush library panel in the running application under Xvfb: its shortcut opens it, a click
// on a row makes that brush the one the next stroke paints with (a thin brush, then a wide one),
// and the panel then shows the wide brush as current. The panel's picture is compared with the
// reviewed tests/gui/brushlist-panel-reference.png (TESSARO_UPDATE_REFERENCE=1 renews it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;
constexpr int kF5 = 96;  // the virtual code of F5
constexpr int kThin = 6, kWide = 40;

}  // namespace

TEST(GuiBrushList, ARowClickChoosesTheBrushTheNextStrokePaintsWith) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  ASSERT_TRUE(tstest::writeBrushLibrary(
      dir.path(), {{L"Thin", false, true, float(kThin)}, {L"Wide", false, true, float(kWide)}, {L"Eraser", true}}));
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{102, kF5}}));  // F5 opens the brush library
  const std::string scenario = tstest::kBrushScenarioHelpers + std::string(R"SH(
at "$ox + 300" "$oy + 200"
ts_shoot before
ts_do xdotool key F5
row 0
echo "LIST=$LX $LY $LX2 $LY2 $OFF $CONTENT"
ts_do xdotool click 1
stroke 100
row 1
ts_do xdotool click 1
stroke 300
row 2  # the pointer rests on the eraser row; its hover has faded when the shot is taken
echo "OFFSET=$ox $oy"
awk '$1 == "#" && $2 == "window" && $3 == 11 { v = $4 " " $5 " " $6 " " $7 } END { print "PANEL=" v }' "$TESSARO_INPUT_TRACE"
at "$ox + 300" "$oy + 200"
ts_shoot after
echo "SCENARIO_DONE"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  const auto list = tstest::numbers(v["LIST"]);
  ASSERT_EQ(list.size(), 6u) << run.output;
  ASSERT_GT(list[5], 2) << "the list shows the three brushes";

  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  ASSERT_EQ(view.width, kW);
  ASSERT_EQ(view.height, kH);
  const int ww = view.windowWidth, wh = view.windowHeight;
  const auto before = tstest::readShot(dir.path(), "before", ww, wh);
  const auto after = tstest::readShot(dir.path(), "after", ww, wh);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  const auto offset = tstest::numbers(v["OFFSET"]);
  ASSERT_EQ(offset.size(), 2u);
  auto band = [&](int cy) { return tstest::paintedRows(before, after, ww, int(offset[0]), int(offset[1]), cy); };
  const int thin = band(100), wide = band(300);
  EXPECT_GE(thin, kThin - 3);
  EXPECT_LE(thin, kThin + 3) << "the first stroke paints with the thin brush";
  EXPECT_GE(wide, kWide - 4) << "the second stroke paints with the wide brush";
  EXPECT_LE(wide, kWide + 4);

  // The panel with the wide brush current, against the reviewed picture.
  const auto panel = tstest::numbers(v["PANEL"]);
  ASSERT_EQ(panel.size(), 4u) << run.output;
  const int x0 = int(panel[0]), y0 = int(panel[1]), pw = int(panel[2]) - x0, ph = int(panel[3]) - y0;
  ASSERT_TRUE(pw > 0 && ph > 0 && x0 >= 0 && y0 >= 0 && x0 + pw <= ww && y0 + ph <= wh);
  const auto crop = tstest::cropShot(after, ww, x0, y0, pw, ph);
  EXPECT_EQ(tstest::differenceFromReference(crop, pw, ph, "brushlist-panel"), "");
}
