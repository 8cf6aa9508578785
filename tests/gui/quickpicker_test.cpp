// The colour panel and the quick colour picker in the running application under Xvfb, tried as a
// new user would. View > Colour picker opens the panel; a drag on its ring ending on red paints
// the next stroke red, a press on the ring's blue the one after blue. Then, with yellow as the main
// colour, the layer menu's tag colour opens the quick picker: a press on the red stroke, a drag to
// the blue one and a release keep the pop-up open, and a press outside it (on the menu bar) closes
// it: the layer's tag in the layers panel is blue, and the next stroke is yellow again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

// The ring of the panel: its centre (125, 107.5) in window units at scale 1 with caption 23, its
// middle 67 units out; hue 0 (red) lies 210 degrees round from the right, hue 60 (yellow) straight
// above, hue 240 (blue) straight below.
// choose T W I: item I of menu W, opened by bar title T, clicked. ring DX DY: the pointer to the
// panel's ring centre plus (DX, DY). line Y X0 X1: a stroke across canvas row Y between columns.
const char* kHelpers = R"SH(
choose() {
  read X1 Y1 X2 Y2 < <(ts_note title 6 "$1")
  at "($X1 + $X2) / 2" "($Y1 + $Y2) / 2"
  ts_do xdotool click 1
  read X1 Y1 X2 Y2 < <(ts_note item "$2" "$3")
  at "$X1 + 30" "($Y1 + $Y2) / 2"
  ts_do xdotool click 1
}
ring() {
  read PX1 PY1 PX2 PY2 < <(ts_note window 4)
  S=$(calc "($PX2 - $PX1) / 250")
  at "$PX1 + $S * (125 + $1)" "$PY1 + $S * (107.5 + $2)"
}
line() {
  at "$ox + $2" "$oy + $1"
  ts_do xdotool mousedown 1
  local x
  for x in $(seq "$2" 20 "$3"); do at "$ox + $x" "$oy + $1"; done
  ts_do xdotool mouseup 1
}
park() { at "$ox + 300" "$oy + 380"; }
shot() { park; ts_shoot "$1"; }
)SH";

}  // namespace

TEST(GuiQuickPicker, ThePanelsRingPaintsAndTheQuickPickerColoursALayerTagFromTheCanvas) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  const std::string scenario = tstest::kBrushScenarioHelpers + std::string(kHelpers) + R"SH(
choose 8 32 7
echo "PANEL=$(ts_note window 4)"
read PX1 PY1 PX2 PY2 < <(ts_note window 4)
# the strokes run left of the panel, or across the canvas when the panel stays above them
END=$(calc "($PY2 < $oy + 70) ? 540 : ($PX1 - $ox - 30 < 260) ? $PX1 - $ox - 30 : 260")
ring 0 -67
ts_do xdotool mousedown 1
for k in 1 2 3 4 5 6; do ring "$(calc "-58 * $k / 6")" "$(calc "-67 + 33.5 * $k / 6")"; done
ts_do xdotool mouseup 1
line 100 40 "$END"
ring 0 67
ts_do xdotool click 1
line 200 40 "$END"
ring 0 -67
ts_do xdotool click 1
shot painted
echo "END=$END"
read BX1 BY1 BX2 BY2 < <(ts_note button 9 12)
at "($BX1 + $BX2) / 2" "($BY1 + $BY2) / 2"
ts_do xdotool click 1
read X1 Y1 X2 Y2 < <(ts_note item 47 20)
at "$X1 + 30" "($Y1 + $Y2) / 2"
ts_do xdotool click 1
echo "POPUP=$(ts_note window 60)"
at "$ox + 60" "$oy + 100"
ts_do xdotool mousedown 1
for k in 1 2 3 4 5 6; do at "$ox + 60" "$oy + 100 + 100 * $k / 6"; done
ts_do xdotool mouseup 1
shot picked
at "$WIDTH - 100" 10
ts_do xdotool click 1
line 300 40 "$END"
shot after
echo "LAYERS=$(ts_note window 9)"
echo "OFFSET=$ox $oy"
echo "SCENARIO_DONE"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 400);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const std::vector<double> off = tstest::numbers(v["OFFSET"]), popup = tstest::numbers(v["POPUP"]),
                            layers = tstest::numbers(v["LAYERS"]), end = tstest::numbers(v["END"]);
  ASSERT_EQ(off.size(), 2u) << run.output;
  ASSERT_EQ(popup.size(), 4u) << "the quick picker opened\n" << run.output;
  ASSERT_EQ(layers.size(), 4u) << run.output;
  ASSERT_EQ(end.size(), 1u) << run.output;
  ASSERT_GT(end[0], 80) << "room for the strokes left of the panel\n" << run.output;
  const auto painted = tstest::readShot(dir.path(), "painted", W, H), picked = tstest::readShot(dir.path(), "picked", W, H),
             after = tstest::readShot(dir.path(), "after", W, H);
  ASSERT_FALSE(painted.empty());
  ASSERT_FALSE(picked.empty());
  ASSERT_FALSE(after.empty());
  const int ox = int(off[0]), oy = int(off[1]);
  auto px = [&](const std::vector<unsigned char>& s, int x, int y) { return &s[(size_t(y) * W + size_t(x)) * 3]; };
  auto near = [&](const std::vector<unsigned char>& s, int x, int y, int r, int g, int b) {
    const unsigned char* p = px(s, x, y);
    return std::abs(p[0] - r) <= 40 && std::abs(p[1] - g) <= 40 && std::abs(p[2] - b) <= 40;
  };
  auto rgb = [&](const std::vector<unsigned char>& s, int x, int y) {
    const unsigned char* p = px(s, x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  };
  const int mid = ox + 60;
  EXPECT_TRUE(near(painted, mid, oy + 100, 255, 0, 0)) << "the ring dragged to red: " << rgb(painted, mid, oy + 100);
  EXPECT_TRUE(near(painted, mid, oy + 200, 0, 0, 255)) << "the ring's blue: " << rgb(painted, mid, oy + 200);

  // After the release over the canvas the pop-up is still there, its main swatch blue.
  const int sx = int(popup[0]) + 10 + 7, sy = int(popup[1]) + 5 + 10 + 7;
  EXPECT_TRUE(near(picked, sx, sy, 0, 0, 255)) << "the quick picker's swatch: " << rgb(picked, sx, sy);

  // The layer's tag in the layers panel: blue only after the press outside delivered it.
  auto blueIn = [&](const std::vector<unsigned char>& s) {
    int n = 0;
    for (int y = int(layers[1]); y < int(layers[3]) && y < H; y++)
      for (int x = int(layers[0]); x < int(layers[2]) && x < W; x++) {
        const unsigned char* p = px(s, x, y);
        n += p[2] > 200 && p[0] < 60 && p[1] < 60;
      }
    return n;
  };
  EXPECT_LT(blueIn(painted), 20);
  EXPECT_GT(blueIn(after), 100) << "the blue tag";
  // The next stroke keeps the main colour from before the quick picker: yellow.
  EXPECT_TRUE(near(after, mid, oy + 300, 255, 255, 0)) << "the next stroke: " << rgb(after, mid, oy + 300);
}
