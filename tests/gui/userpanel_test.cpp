// A user panel assembled in the running application under Xvfb: View › User panel 1 opens it, its
// customising switch is turned on, a brush row of the brush library and the layers panel's opacity
// slider are dragged into it, and the switch is turned off. A click on the copied brush makes that
// brush the one the next stroke paints with, and dragging the copied slider to its left end fades
// the painted layer as its source slider would. The assembled panel is compared with the reviewed
// tests/gui/userpanel-panel-reference.png (TESSARO_UPDATE_REFERENCE=1 renews it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

constexpr int kF5 = 96, kF7 = 98;  // the virtual codes of F5 and F7
constexpr int kThin = 6, kWide = 40;

// centre KIND WINDOW [INDEX]: the pointer to the centre of the place ts_note gives. carry X Y:
// the button held from where the pointer is to window point (X, Y) in a few steps.
const char* kHelpers = R"SH(
centre() { read X1 Y1 X2 Y2 < <(ts_note "$@"); [ -n "$Y2" ] || { echo "NO_NOTE $*"; exit 1; }; at "($X1 + $X2) / 2" "($Y1 + $Y2) / 2"; }
carry() {
  local x0 y0 k
  read x0 y0 < <(xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')
  read wx wy < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')
  ts_do xdotool mousedown 1
  for k in 1 2 3 4 5 6; do at "$x0 - $wx + ($1 - $x0 + $wx) * $k / 6" "$y0 - $wy + ($2 - $y0 + $wy) * $k / 6"; done
  ts_do xdotool mouseup 1
}
park() { at "$ox + 300" "$oy + 380"; }
shot() { park; ts_shoot "$1"; }
)SH";

// choose T W I: item I of menu W, opened by bar title T, clicked. layers: how many layers the
// layers panel lists.
const char* kMenuHelpers = R"SH(
choose() {
  centre title 6 "$1"
  ts_do xdotool click 1
  read X1 Y1 X2 Y2 < <(ts_note item "$2" "$3")
  at "$X1 + 30" "($Y1 + $Y2) / 2"
  ts_do xdotool click 1
}
layers() { grep '^# layers ' "$TESSARO_INPUT_TRACE" | tail -n1 | sed -E 's/^# layers (.*) visible .*/\1/' | awk -F'|' '{ print NF }'; }
)SH";

}  // namespace

TEST(GuiUserPanel, CopiedBrushAndSliderActLikeTheirSources) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  ASSERT_TRUE(tstest::writeBrushLibrary(
      dir.path(), {{L"Thin", false, true, float(kThin)}, {L"Wide", false, true, float(kWide)}, {L"Eraser", true}}));
  // F5 opens the brush library, F7 user panel 1
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{102, kF5}, {107, kF7}}));
  const std::string scenario = tstest::kBrushScenarioHelpers + std::string(kHelpers) + R"SH(
shot blank
ts_do xdotool key F5
ts_do xdotool key F7
centre button 23 3
ts_do xdotool click 1
read PX1 PY1 PX2 PY2 < <(ts_note window 23)
row 1 0.05
carry "$PX1 + 20" "$PY2 - 20"
centre slider 9 0
carry "$PX1 + 80" "$PY1 + 40"
centre button 23 3
ts_do xdotool click 1
echo "BRUSH_COPY=$(ts_note button 23 50)"
SLOT=$(awk '$1 == "#" && $2 == "slider" && $3 == 23 { v = $4 } END { print v }' "$TESSARO_INPUT_TRACE")
echo "SLIDER_COPY=$SLOT"
row 0
ts_do xdotool click 1
stroke 150
centre button 23 50
ts_do xdotool click 1
stroke 300
shot painted
echo "PANEL_SHOWN=$(ts_note window 23)"
centre slider 23 "$SLOT"
carry "$X1 - 40" "($Y1 + $Y2) / 2"
shot faded
echo "OFFSET=$ox $oy"
echo "SCENARIO_DONE"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  ASSERT_EQ(tstest::numbers(v["BRUSH_COPY"]).size(), 4u) << "the brush row became a brush button\n" << run.output;
  ASSERT_FALSE(v["SLIDER_COPY"].empty()) << "the slider was copied into the panel\n" << run.output;

  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  const int ww = view.windowWidth, wh = view.windowHeight;
  const auto blank = tstest::readShot(dir.path(), "blank", ww, wh);
  const auto painted = tstest::readShot(dir.path(), "painted", ww, wh);
  const auto faded = tstest::readShot(dir.path(), "faded", ww, wh);
  ASSERT_FALSE(blank.empty());
  ASSERT_FALSE(painted.empty());
  ASSERT_FALSE(faded.empty());
  const auto offset = tstest::numbers(v["OFFSET"]);
  ASSERT_EQ(offset.size(), 2u);
  auto band = [&](int cy) { return tstest::paintedRows(blank, painted, ww, int(offset[0]), int(offset[1]), cy); };
  const int thin = band(150), wide = band(300);
  EXPECT_GE(thin, kThin - 3);
  EXPECT_LE(thin, kThin + 3) << "the stroke before the copy's click paints with the thin brush";
  EXPECT_GE(wide, kWide - 4) << "the copied brush button chose the wide brush";
  EXPECT_LE(wide, kWide + 4);
  // At opacity 0 the painted layer, stroke and all, is no longer shown: nothing near the wide
  // stroke keeps its colour.
  const size_t centre = (size_t(int(offset[1]) + 300) * ww + size_t(int(offset[0]) + 300)) * 3;
  int kept = 0;
  for (int y = 260; y <= 340; y++) {
    const size_t at = (size_t(int(offset[1]) + y) * ww + size_t(int(offset[0]) + 300)) * 3;
    int diff = 0;
    for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(faded[at + c]) - int(painted[centre + c])));
    kept += diff <= 24;
  }
  EXPECT_EQ(kept, 0) << "the copied opacity slider hid the painted layer";

  // The assembled panel, against the reviewed picture.
  const auto panel = tstest::numbers(v["PANEL_SHOWN"]);
  ASSERT_EQ(panel.size(), 4u) << run.output;
  const int x0 = int(panel[0]), y0 = int(panel[1]), pw = int(panel[2]) - x0, ph = int(panel[3]) - y0;
  ASSERT_TRUE(pw > 0 && ph > 0 && x0 >= 0 && y0 >= 0 && x0 + pw <= ww && y0 + ph <= wh);
  const auto crop = tstest::cropShot(painted, ww, x0, y0, pw, ph);
  EXPECT_EQ(tstest::differenceFromReference(crop, pw, ph, "userpanel-panel"), "");
}

// A button and a check item of the layers panel copied into user panel 2 act as their sources
// when clicked there: the copied new-layer button adds a layer, the copied blend-mode item opens
// the blend-mode list.
TEST(GuiUserPanel, CopiedButtonAndCheckItemClickTheirSources) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  const std::string scenario = tstest::kBrushScenarioHelpers + std::string(kHelpers) + kMenuHelpers + R"SH(
choose 8 32 17
centre button 27 3
ts_do xdotool click 1
read PX1 PY1 PX2 PY2 < <(ts_note window 27)
centre button 9 3
carry "$PX1 + 40" "$PY1 + 60"
centre item 9 0
carry "$PX1 + 150" "$PY1 + 120"
centre button 27 3
ts_do xdotool click 1
echo "COPY=$(ts_note button 27 4)"
echo "BEFORE=$(layers)"
centre button 27 4
ts_do xdotool click 1
echo "AFTER=$(layers)"
echo "LIST_BEFORE=$(ts_note window 10)"
at "$PX1 + 150" "$PY1 + 120"
ts_do xdotool click 1
echo "LIST=$(ts_note window 10)"
ts_do xdotool key Escape
echo "SCENARIO_DONE"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  ASSERT_EQ(tstest::numbers(v["COPY"]).size(), 4u) << "the new-layer button was copied\n" << run.output;
  const auto before = tstest::numbers(v["BEFORE"]), after = tstest::numbers(v["AFTER"]);
  ASSERT_EQ(before.size(), 1u) << run.output;
  ASSERT_EQ(after.size(), 1u) << run.output;
  EXPECT_EQ(after[0], before[0] + 1) << "the copied button added a layer\n" << run.output;
  EXPECT_TRUE(v["LIST_BEFORE"].empty()) << run.output;
  EXPECT_EQ(tstest::numbers(v["LIST"]).size(), 4u) << "the copied item opened the blend-mode list\n" << run.output;
}

// Three user panels opened from the View menu lie apart; the switch of the top one starts
// customising without joining them; while customising the menus work (a layer added through the
// Layer menu), Escape ends it (the layers panel's own button adds a layer again), and a quit in
// customising mode still gets its question answered.
TEST(GuiUserPanel, CustomisingNeverTrapsTheUser) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  const std::string scenario = tstest::kBrushScenarioHelpers + std::string(kHelpers) + kMenuHelpers + R"SH(
stroke 150
choose 8 32 16
choose 8 32 17
choose 8 32 18
echo "PANELS=$(ts_note window 23) $(ts_note window 27) $(ts_note window 28)"
centre button 28 3
ts_do xdotool click 1
park
echo "TABS=$(grep -c '^# tab ' "$TESSARO_INPUT_TRACE" || true)"
echo "L0=$(layers)"
centre button 9 3
ts_do xdotool click 1
echo "L1=$(layers)"
choose 6 30 0
echo "L2=$(layers)"
park
ts_do xdotool key Escape
centre button 9 3
ts_do xdotool click 1
echo "L3=$(layers)"
centre button 28 3
ts_do xdotool click 1
park
echo "SCENARIO_DONE"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << "the quit's question was answered\n" << run.output;
  auto v = tstest::scenarioValues(run.output);
  const auto p = tstest::numbers(v["PANELS"]);
  ASSERT_EQ(p.size(), 12u) << run.output;
  for (int a = 0; a < 3; a++)
    for (int b = a + 1; b < 3; b++)
      EXPECT_FALSE(p[size_t(4 * a)] == p[size_t(4 * b)] && p[size_t(4 * a + 1)] == p[size_t(4 * b + 1)])
          << "panels " << a << " and " << b << " open at one place";
  EXPECT_EQ(v["TABS"], "0") << "the switch joined no panels\n" << run.output;
  const double l0 = tstest::numbers(v["L0"]).at(0);
  EXPECT_EQ(tstest::numbers(v["L1"]).at(0), l0) << "while customising a panel's button is carried, not clicked";
  EXPECT_EQ(tstest::numbers(v["L2"]).at(0), l0 + 1) << "the Layer menu works while customising";
  EXPECT_EQ(tstest::numbers(v["L3"]).at(0), l0 + 2) << "Escape ended customising";
}
