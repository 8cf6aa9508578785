// The mixing palette in the running application under Xvfb, tried as a new user would: a shortcut
// opens the panel, a drag in the pad paints there and not on the canvas, the brush outline follows
// the pointer over the pad, and the next stroke on the canvas paints the document again; a pick
// from the pad (Alt held from the canvas, or the pad's pick mode) becomes the main colour. The pad's
// place comes from the application's trace notes. The panel with the outline under the pointer is
// kept in the build folder as palette-pad-outline.png and compared with the reviewed
// tests/gui/palette-pad-outline-reference.png; with TESSARO_UPDATE_REFERENCE=1 it becomes that
// reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kF7 = 98;  // the virtual code of F7

const char* kScenario = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
note() { awk -v k="$1" '$1 == "#" && $2 == k && $3 == 22 { v = $0 } END { print v }' "$TESSARO_INPUT_TRACE"; }
calc() { awk "BEGIN { printf \"%.0f\", $* }"; }
at() { ts_do xdotool mousemove --window "$wid" "$(calc "$1")" "$(calc "$2")"; }
ts_do xdotool key F7
read _ _ _ _ PX PY PX2 PY2 < <(note pad)
echo "PAD=$PX $PY $PX2 $PY2"
[ -n "$PX" ] || exit 1
# A drag across the upper part of the pad.
at "$PX + 30" "$PY + 40"
ts_do xdotool mousedown 1
for dx in 20 40 60 80 100 120; do at "$PX + 30 + $dx" "$PY + 40"; done
ts_do xdotool mouseup 1
echo "PADSTROKE=$(calc "$PX + 90") $(calc "$PY + 40")"
# The pointer away from the panel, then resting over the lower part of the pad.
at "$PX2 + 100" "$PY2 + 100"
ts_shoot away
at "$PX + 100" "$PY + 110"
echo "HOVER=$(calc "$PX + 100") $(calc "$PY + 110")"
ts_shoot hover
read _ _ _ WX WY WX2 WY2 < <(note window)
echo "PANEL=$WX $WY $WX2 $WY2"
# A stroke on the canvas below the panel, then the panel closed again.
SY=$(calc "$WY2 + 60")
at "$WX + 20" "$SY"
ts_do xdotool mousedown 1
for dx in 40 60 80 100 120; do at "$WX + $dx" "$SY"; done
ts_do xdotool mouseup 1
echo "STROKE=$(calc "$WX + 70") $SY"
at "$PX2 + 100" "$PY2 + 100"
ts_do xdotool key F7
ts_shoot closed
echo "SCENARIO_DONE"
)SH";

int luma(const unsigned char* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000; }

}  // namespace

TEST(GuiPalette, PaintsInThePadShowsTheOutlineAndLeavesTheCanvasToItsDocument) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true}}));
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{101, kF7}}));  // F7 opens the mixing palette
  const std::string scenario = kScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  std::map<std::string, std::vector<unsigned char>> shots;
  for (const char* name : {"away", "hover", "closed"}) {
    shots[name] = tstest::readShot(dir.path(), name, W, H);
    ASSERT_FALSE(shots[name].empty()) << name;
  }
  const auto px = [&](const char* shot, int x, int y) { return &shots[shot][(size_t(y) * W + x) * 3]; };
  const auto paint = [&](const char* shot, int x, int y) {  // the brush's orange against white
    const unsigned char* p = px(shot, x, y);
    return p[0] > 150 && p[1] < 170 && p[2] < 120;
  };

  // The drag painted the pad, and not the document under the panel.
  const auto pad = tstest::numbers(v["PAD"]), stroke = tstest::numbers(v["PADSTROKE"]);
  ASSERT_EQ(pad.size(), 4u) << run.output;
  ASSERT_EQ(stroke.size(), 2u);
  const int sx = int(stroke[0]), sy = int(stroke[1]);
  EXPECT_TRUE(paint("away", sx, sy)) << "the pad's paint";
  EXPECT_GT(luma(px("away", sx, sy + 40)), 240) << "the pad's ground below the paint";
  EXPECT_FALSE(paint("closed", sx, sy)) << "the canvas under the pad";

  // The brush outline: over the pad, a ring around the pointer that is not there with the pointer
  // away; the pad's empty ground far from the pointer is the same in both pictures.
  const auto at = tstest::numbers(v["HOVER"]);
  ASSERT_EQ(at.size(), 2u);
  int ring = 0, far = 0;
  for (int y = int(pad[1]) + 2; y < int(pad[3]) - 2; y++)
    for (int x = int(pad[0]) + 2; x < int(pad[2]) - 2; x++) {
      const double r = std::hypot(x - at[0], y - at[1]);
      const int diff = std::abs(luma(px("hover", x, y)) - luma(px("away", x, y)));
      if (r > 9 && r < 16 && diff > 40) ring++;  // the brush's radius, 12
      if (r > 90 && y > sy + 30 && diff > 40) far++;
    }
  EXPECT_GT(ring, 20) << "the outline around the pointer";
  EXPECT_EQ(far, 0);

  // The next stroke on the canvas paints the document.
  const auto s = tstest::numbers(v["STROKE"]);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(paint("closed", int(s[0]), int(s[1]))) << "the canvas stroke";

  // The panel with the outline under the pointer, against the reviewed picture.
  const auto panel = tstest::numbers(v["PANEL"]);
  ASSERT_EQ(panel.size(), 4u) << run.output;
  const int x0 = int(panel[0]), y0 = int(panel[1]), pw = int(panel[2]) - x0, ph = int(panel[3]) - y0;
  ASSERT_TRUE(pw > 0 && ph > 0 && x0 >= 0 && y0 >= 0 && x0 + pw <= W && y0 + ph <= H);
  std::vector<unsigned char> crop(size_t(pw) * ph * 3);
  for (int y = 0; y < ph; y++) std::memcpy(&crop[size_t(y) * pw * 3], px("hover", x0, y0 + y), size_t(pw) * 3);
  EXPECT_EQ(tstest::differenceFromReference(crop, pw, ph, "palette-pad-outline"), "");
}

namespace {

// The pad gets an orange stroke, the main colour becomes black (d), and each way of picking takes
// the orange back from the pad; a stroke on the canvas after each pick shows the main colour.
const char* kPickScenario = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
note() { awk -v k="$1" '$1 == "#" && $2 == k && $3 == 22 { v = $0 } END { print v }' "$TESSARO_INPUT_TRACE"; }
calc() { awk "BEGIN { printf \"%.0f\", $* }"; }
at() { ts_do xdotool mousemove --window "$wid" "$(calc "$1")" "$(calc "$2")"; }
ts_do xdotool key F7
read _ _ _ _ PX PY PX2 PY2 < <(note pad)
read _ _ _ WX WY WX2 WY2 < <(note window)
[ -n "$PX" ] && [ -n "$WX" ] || exit 1
# The pad's place gives the panel's scale and its tool row (pad at x 10, 38 below the caption).
S=$(calc "($PX - $WX) / 10 * 1000")
sc() { awk -v s="$S" "BEGIN { printf \"%.0f\", s / 1000 * ($*) }"; }
ROW=$(calc "$PY - $(sc 38)")
PICKX=$(calc "$WX + $(sc 75)"); PICKY=$(calc "$ROW + $(sc 18)")
at "$PX + 30" "$PY + 40"
ts_do xdotool mousedown 1
for dx in 20 40 60 80 100 120; do at "$PX + 30 + $dx" "$PY + 40"; done
ts_do xdotool mouseup 1
stroke() {
  at "$WX + 20" "$1"
  ts_do xdotool mousedown 1
  for dx in 40 60 80 100 120; do at "$WX + $dx" "$1"; done
  ts_do xdotool mouseup 1
}
pickpoint() { at "$PX + 90" "$PY + 40"; }
# 1: Alt pressed over the canvas (a black stroke's end), held on the way into the pad.
ts_do xdotool key d
stroke "$WY2 + 110"
echo "BLACK=$(calc "$WX + 70") $(calc "$WY2 + 110")"
ts_do xdotool keydown alt
pickpoint
ts_do xdotool click 1
ts_do xdotool keyup alt
stroke "$WY2 + 30"
echo "ALT=$(calc "$WX + 70") $(calc "$WY2 + 30")"
# 2: the pad's pick mode.
ts_do xdotool key d
at "$PICKX" "$PICKY"
ts_do xdotool click 1
pickpoint
ts_do xdotool click 1
at "$PICKX" "$PICKY"
ts_do xdotool click 1
stroke "$WY2 + 70"
echo "MODE=$(calc "$WX + 70") $(calc "$WY2 + 70")"
at "$PX2 + 100" "$PY2 + 100"
ts_shoot picked
echo "SCENARIO_DONE"
)SH";

}  // namespace

TEST(GuiPalette, APickInThePadBecomesTheMainColour) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round", false, true}}));
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{101, kF7}}));  // F7 opens the mixing palette
  const std::string scenario = kPickScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto shot = tstest::readShot(dir.path(), "picked", W, H);
  ASSERT_FALSE(shot.empty());
  const auto black = tstest::numbers(v["BLACK"]);
  ASSERT_EQ(black.size(), 2u) << run.output;
  const unsigned char* k = &shot[(size_t(black[1]) * W + size_t(black[0])) * 3];
  EXPECT_LT(luma(k), 60) << "the main colour before the picks: " << int(k[0]) << "," << int(k[1]) << "," << int(k[2]);
  for (const char* way : {"ALT", "MODE"}) {
    const auto p = tstest::numbers(v[way]);
    ASSERT_EQ(p.size(), 2u) << way << "\n" << run.output;
    const unsigned char* c = &shot[(size_t(p[1]) * W + size_t(p[0])) * 3];
    // the brush's orange, as the pad stroke laid it down; black if the pick did nothing
    EXPECT_TRUE(c[0] > 150 && c[1] < 170 && c[1] > 40 && c[2] < 120)
        << way << ": " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  }
}
