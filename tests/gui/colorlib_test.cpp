// The colour library panel in the running application under Xvfb, tried as a new user would: a
// shortcut opens it over a profile holding a red, a green and a blue entry; a click on the red row
// makes red the colour the next stroke paints; a Shift-click on the green row stores that red in
// it. The list's place comes from the application's trace notes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "colorlibscenario.h"
#include "support/testsupport.h"
#include "windows/_collib.h"

TEST(GuiColourLibrary, AClickPicksAnEntryForTheNextStrokeAndShiftClickStoresTheMainColour) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true}, {L"Round", false, true}, {L"Round", false, true}}));
  ASSERT_TRUE(tstest::bindColourLibraryToF5(dir.path()));
  // Blue at the bottom, green, red at the top.
  _collib lib;
  const _rgbaf colours[3] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
  for (int i = 0; i < 3; i++) lib.colors[size_t(i)].color = colours[i];
  std::filesystem::create_directories(dir.path() / "Tessaro Studio" / "Data");
  ASSERT_TRUE(lib.saveTo((dir.path() / "Tessaro Studio" / "Data" / "collib.tsrcollib").wstring()));
  const std::string scenario = std::string(tstest::kOpenColourLibrary) + R"SH(
# The top row (red): a click on its name picks it; a stroke on the canvas follows.
at $((LX + 60)) $((LY + 13))
ts_do xdotool click 1
at $((ox + 60)) $((oy + 360))
ts_do xdotool mousedown 1
for x in 80 100 120 140 160 180 200; do at $((ox + x)) $((oy + 360)); done
ts_do xdotool mouseup 1
echo "STROKE=$((ox + 100)) $((oy + 360))"
# Shift-click on the second row (green) stores the red main colour in it.
at $((LX + 60)) $((LY + 38))
xdotool keydown shift
ts_do xdotool click 1
xdotool keyup shift
ts_settle shift-click
at $((ox + 300)) $((oy + 200))
echo "SQUARE=$((LX + 12)) $((LY + 38))"
ts_shoot after
echo "SCENARIO_DONE"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  const int ww = view.windowWidth, wh = view.windowHeight;
  const auto after = tstest::readShot(dir.path(), "after", ww, wh);
  ASSERT_FALSE(after.empty());
  const auto px = [&](const std::vector<double>& at) { return &after[(size_t(at[1]) * ww + size_t(at[0])) * 3]; };
  const auto stroke = tstest::numbers(v["STROKE"]), square = tstest::numbers(v["SQUARE"]);
  ASSERT_EQ(stroke.size(), 2u) << run.output;
  ASSERT_EQ(square.size(), 2u) << run.output;
  const unsigned char red[3] = {255, 0, 0};
  for (int c = 0; c < 3; c++) {
    EXPECT_NEAR(int(px(stroke)[c]), red[c], 12) << "channel " << c << " of the stroke";
    EXPECT_NEAR(int(px(square)[c]), red[c], 12) << "channel " << c << " of the green row's square, now red";
  }
}
