// The navigator in the running application under Xvfb, tried as a new user would: View >
// Navigator opens it beside a canvas turned by 30 degrees; its picture shows the document with the
// frame of what the canvas shows; a pan of the canvas with Space held moves the frame the other
// way in the next picture; a press in the navigator's picture brings the frame's middle there; its
// mirror button mirrors the view and the frame with it, and the rotation slider then shows the
// mirrored turn, 330 degrees. The panel's pictures are kept in the build
// folder as navigator-turned.png and navigator-mirrored.png and compared with the reviewed
// tests/gui/navigator-*-reference.png; with TESSARO_UPDATE_REFERENCE=1 they become those references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

// The frame's pixels (the interface's red, 255, 193, 136, smoothed over the picture) inside a
// rectangle of an RGB screenshot.
int framePixels(const std::vector<unsigned char>& img, int W, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const unsigned char* p = &img[(size_t(y) * W + x) * 3];
      n += p[0] > 220 && std::abs(p[1] - 193) < 50 && std::abs(p[2] - 136) < 50;
    }
  return n;
}

}  // namespace

TEST(GuiNavigator, ViewMenuOpensItAndItsFrameFollowsPansAndSteersTheView) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = "600x400,8,30"});
  const std::string scenario = R"SH(
set -e
ts_start_canvas
xdotool windowfocus "$wid" || true
# a place of the menu bar, a menu or a window, as the trace last gave it
place() { awk -v k="$1" -v w="$2" -v i="$3" '$1 == "#" && $2 == k && $3 == w && (i == "" || $4 == i) {
  if (i == "") v = $4 " " $5 " " $6 " " $7; else v = $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE"; }
middle() { read x1 y1 x2 y2; echo $(((x1 + x2) / 2)) $(((y1 + y2) / 2)); }
read X Y < <(place title 6 8 | middle)
ts_do xdotool mousemove --window "$wid" $X $Y
ts_do xdotool click 1
read X Y < <(place item 32 8 | middle)
ts_do xdotool mousemove --window "$wid" $X $Y
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 40 $((HEIGHT - 40))
read NX1 NY1 NX2 NY2 < <(place window 8)
echo "NAV=$NX1 $NY1 $NX2 $NY2"
[ -n "$NX1" ] || exit 1
echo "FRAME0=$(awk '$1 == "#" && $2 == "navframe" { v = $3 " " $4 " " $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE")"
ts_shoot turned
# a pan: 160 pixels right and 80 down with Space held
cx=$((NX1 / 2)); cy=$((HEIGHT / 2))
ts_do xdotool mousemove --window "$wid" $cx $cy
ts_do xdotool keydown space
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6 7 8; do ts_do xdotool mousemove --window "$wid" $((cx + 20 * s)) $((cy + 10 * s)); done
ts_do xdotool mouseup 1
ts_do xdotool keyup space
ts_do xdotool mousemove --window "$wid" 40 $((HEIGHT - 40))
echo "FRAME1=$(awk '$1 == "#" && $2 == "navframe" { v = $3 " " $4 " " $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE")"
ts_shoot panned
# a press in the navigator's picture, left of and above its middle
PX=$((NX1 + (NX2 - NX1) * 2 / 5)); PY=$((NY1 + (NY2 - NY1) * 2 / 5))
echo "PRESS=$PX $PY"
ts_do xdotool mousemove --window "$wid" $PX $PY
ts_do xdotool mousedown 1
ts_do xdotool mouseup 1
ts_do xdotool mousemove --window "$wid" 40 $((HEIGHT - 40))
echo "FRAME2=$(awk '$1 == "#" && $2 == "navframe" { v = $3 " " $4 " " $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE")"
ts_shoot steered
# the mirror button
read x1 y1 x2 y2 < <(awk '$1 == "#" && $2 == "button" && $3 == 8 && $4 == 4 { v = $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE")
ts_do xdotool mousemove --window "$wid" $(((x1 + x2) / 2)) $(((y1 + y2) / 2))
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 40 $((HEIGHT - 40))
echo "FRAME3=$(awk '$1 == "#" && $2 == "navframe" { v = $3 " " $4 " " $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE")"
ts_shoot mirrored
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto nav = tstest::numbers(v["NAV"]), press = tstest::numbers(v["PRESS"]);
  ASSERT_EQ(nav.size(), 4u) << run.output;
  ASSERT_EQ(press.size(), 2u);
  const int x0 = int(nav[0]), y0 = int(nav[1]), x1 = int(nav[2]), y1 = int(nav[3]);
  ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= W && y1 <= H && x1 > x0 && y1 > y0) << run.output;
  EXPECT_NEAR(x1, W - 5, 2) << "the navigator opens 5 pixels from the right edge";

  const auto turned = tstest::readShot(dir.path(), "turned", W, H);
  const auto panned = tstest::readShot(dir.path(), "panned", W, H);
  const auto steered = tstest::readShot(dir.path(), "steered", W, H);
  ASSERT_FALSE(turned.empty());
  ASSERT_FALSE(panned.empty());
  ASSERT_FALSE(steered.empty());
  // Where the drawing put the frame (the trace), and the frame's colour there on the screen.
  const auto f0 = tstest::numbers(v["FRAME0"]), f1 = tstest::numbers(v["FRAME1"]), f2 = tstest::numbers(v["FRAME2"]);
  ASSERT_EQ(f0.size(), 6u) << run.output;
  ASSERT_EQ(f1.size(), 6u) << run.output;
  ASSERT_EQ(f2.size(), 6u) << run.output;
  for (const auto* shot : {&turned, &panned, &steered}) {
    const auto& f = shot == &turned ? f0 : shot == &panned ? f1 : f2;
    // the middle of the top edge, give or take two pixels for the smoothing
    const int mx = int(std::lround((f[0] + f[2]) / 2)), my = int(std::lround((f[1] + f[3]) / 2));
    EXPECT_GT(framePixels(*shot, W, mx - 2, my - 2, mx + 3, my + 3), 0) << "the frame is drawn at " << mx << "," << my;
  }
  // The top edge turns the other way from the view's 30 degrees.
  EXPECT_NEAR(std::atan2(f0[3] - f0[1], f0[2] - f0[0]) * 180 / 3.14159265358979, -30, 1);
  const auto centre = [](const std::vector<double>& f) { return std::pair{(f[0] + f[4]) / 2, (f[1] + f[5]) / 2}; };
  const auto [ax, ay] = centre(f0);
  const auto [bx, by] = centre(f1);
  const auto [cx, cy] = centre(f2);
  // The canvas moved 160 right and 80 down on the screen: at zoom 8 under a 30 degree turn that is
  // R(-30) (160, 80) / 8 document pixels, and the frame moved as far the other way over a picture
  // of 280 window units for the document's 600 pixels.
  const double s = (x1 - x0) / 300.0, t = 30 * 3.14159265358979 / 180;
  const double dx = (160 * std::cos(t) + 80 * std::sin(t)) / 8, dy = (-160 * std::sin(t) + 80 * std::cos(t)) / 8;
  EXPECT_NEAR(bx - ax, -dx * s * 280 / 600, 1.5) << ax << " -> " << bx;
  EXPECT_NEAR(by - ay, -dy * s * 280 / 600, 1.5) << ay << " -> " << by;
  // The press brought the frame's middle to the pressed place.
  EXPECT_NEAR(cx, press[0], 1.5) << bx << "," << by << " -> " << cx << "," << cy;
  EXPECT_NEAR(cy, press[1], 1.5);

  // The mirror button mirrors the view, which turns it the other way too: the frame's top edge
  // runs leftwards, at 180 - 30 degrees.
  const auto f3 = tstest::numbers(v["FRAME3"]);
  ASSERT_EQ(f3.size(), 6u) << run.output;
  EXPECT_NEAR(std::atan2(f3[3] - f3[1], f3[2] - f3[0]) * 180 / 3.14159265358979, 150, 1);
  const auto mirrored = tstest::readShot(dir.path(), "mirrored", W, H);
  ASSERT_FALSE(mirrored.empty());

  // The pictures against the reviewed ones: the whole panel with its turned frame, then mirrored
  // (its mirror button red, the rotation slider at 330).
  const int pw = x1 - x0, ph = y1 - y0;
  const auto crop = [&](const std::vector<unsigned char>& shot) { return tstest::cropShot(shot, W, x0, y0, pw, ph); };
  EXPECT_EQ(tstest::differenceFromReference(crop(turned), pw, ph, "navigator-turned"), "");
  EXPECT_EQ(tstest::differenceFromReference(crop(mirrored), pw, ph, "navigator-mirrored"), "");
}
