// Selections in the running application under Xvfb: ctrl+a shows marching ants along the canvas
// border, shift+ctrl+i takes them away, a black stroke in quick mask leaves everything but the
// stroke selected, Delete clears the selected paint and ctrl+z brings it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  // Each pixel takes three bytes, row by row: at x 2, y 1 in a shot 10 wide the red byte is at (1
  // * 10 + 2) * 3 = 36.
  const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
  bool is(int x, int y, int r, int g, int b) const {
    const unsigned char* p = at(x, y);
    // Each channel may be off by up to 30, so scaled or blended edges still count as the colour
    // asked for.
    return std::abs(p[0] - r) <= 30 && std::abs(p[1] - g) <= 30 && std::abs(p[2] - b) <= 30;
  }
};

struct Rect {
  // Starts inverted so the first pixel found replaces every bound through min and max, and until
  // then contains() is false everywhere.
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // inclusive
  // A positive margin widens the rectangle and a negative one shrinks it; the border band below is
  // the ring from 3 outside to 4 inside each edge.
  bool contains(int x, int y, int margin = 0) const {
    return x >= x1 - margin && x <= x2 + margin && y >= y1 - margin && y <= y2 + margin;
  }
};

// Pixels where two shots differ, among those `where` accepts.
int differing(const Shot& a, const Shot& b, const std::function<bool(int, int)>& where) {
  int n = 0;
  for (int y = 0; y < a.h; y++)
    for (int x = 0; x < a.w; x++)
      if (where(x, y)) {
        const unsigned char *p = a.at(x, y), *q = b.at(x, y);
        // The bool adds 1 when any of the three channels differs.
        n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
      }
  return n;
}

}  // namespace

TEST(GuiSelection, AntsFollowTheSelectionThroughQuickMaskAndDeleteClearsWhatIsSelected) {
  tstest::TempDir data;
  const auto file = [&](const std::string& name) { return (data.path() / name).string(); };
  // The canvas is plain magenta, the colour that later locates the canvas on screen and tells
  // cleared paint from kept paint.
  ASSERT_EQ(std::system(("convert -size 1000x1000 xc:'#ff00ff' '" + file("canvas.png") + "'").c_str()), 0);
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false});
  // The ants move by themselves: the second shot is taken once the screen has changed.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "opened canvas.png"
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
xdotool windowfocus "$wid" || true
park
ts_shoot before
ts_do xdotool key ctrl+a
ts_shoot ants
for i in $(seq 1 100); do
  ts_shoot moved
  cmp -s "$TS_SHOTS/ants.rgb" "$TS_SHOTS/moved.rgb" || break
  sleep 0.05
done
ts_do xdotool key shift+ctrl+i
ts_shoot inverted
ts_do xdotool key shift+q
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do ts_do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
ts_do xdotool mouseup 1
park
ts_do xdotool key shift+q
ts_shoot masked
ts_do xdotool key Delete
ts_shoot deleted
ts_do xdotool key ctrl+z
ts_shoot restored
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120, {file("canvas.png")});
  // Asserted, not expected, so that a scenario that stopped early ends the test before any shot is
  // read.
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto shot = [&](const char* name) {
    Shot s{W, H, tstest::readShot(data.path(), name, W, H)};
    EXPECT_FALSE(s.rgb.empty()) << name;
    // Forces the buffer to the full window size so at() stays in bounds even when a shot came back
    // short or empty.
    s.rgb.resize(size_t(W) * H * 3);
    return s;
  };
  const Shot before = shot("before"), ants = shot("ants"), moved = shot("moved"), inverted = shot("inverted"),
             masked = shot("masked"), deleted = shot("deleted"), restored = shot("restored");

  // The canvas on screen, and the stroke's neighbourhood around the window's centre.
  Rect canvas;
  // The canvas bounds are the bounding box of every magenta pixel in the shot taken before any
  // selection.
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (before.is(x, y, 255, 0, 255))
        canvas.x1 = std::min(canvas.x1, x), canvas.y1 = std::min(canvas.y1, y), canvas.x2 = std::max(canvas.x2, x),
        canvas.y2 = std::max(canvas.y2, y);
  ASSERT_GT(canvas.x2 - canvas.x1, 200);
  // A fixed 201 by 141 box around the window centre that encloses the drag from (cx - 60, cy - 20)
  // to (cx + 60, cy + 28) with at least 40 pixels to spare.
  const Rect stroke{W / 2 - 100, H / 2 - 60, W / 2 + 100, H / 2 + 80};
  ASSERT_TRUE(canvas.contains(stroke.x1, stroke.y1) && canvas.contains(stroke.x2, stroke.y2));
  const auto border = [&](int x, int y) { return canvas.contains(x, y, 3) && !canvas.contains(x, y, -4); };
  const auto inside = [&](int x, int y) { return canvas.contains(x, y, -4); };
  const auto awayFromStroke = [&](int x, int y) { return inside(x, y) && !stroke.contains(x, y); };
  const auto nearStroke = [&](int x, int y) { return stroke.contains(x, y); };
  // Roughly the border's length in pixels: spans of 599 by 399 give 1996, so the checks below ask
  // for over 499 changed border pixels, and over 249 for the march.
  const int perimeter = 2 * (canvas.x2 - canvas.x1 + canvas.y2 - canvas.y1);

  EXPECT_GT(differing(before, ants, border), perimeter / 4) << "ctrl+a: ants along the border";
  EXPECT_EQ(differing(before, ants, inside), 0) << "and nowhere inside";
  EXPECT_GT(differing(ants, moved, border), perimeter / 8) << "the ants march";
  // Margin 3 covers both the border band and the inside, so nothing on the canvas may show ants.
  EXPECT_EQ(differing(before, inverted, [&](int x, int y) { return canvas.contains(x, y, 3); }), 0)
      << "shift+ctrl+i of everything selects nothing: no ants";

  EXPECT_GT(differing(before, masked, border), perimeter / 4) << "quick mask left: ants along the border";
  EXPECT_GT(differing(before, masked, nearStroke), 50) << "and around the stroke";
  // Marching ants change only the border and the stroke box, never the paint elsewhere.
  EXPECT_EQ(differing(before, masked, awayFromStroke), 0) << "the layer's paint untouched";

  int cleared = 0, kept = 0;
  for (int y = canvas.y1 + 4; y <= canvas.y2 - 4; y++)
    for (int x = canvas.x1 + 4; x <= canvas.x2 - 4; x++) {
      // Only the inner region is scanned, so the ants in the border band are not taken for cleared
      // paint.
      if (!stroke.contains(x, y)) cleared += !deleted.is(x, y, 255, 0, 255);
      else kept += deleted.is(x, y, 255, 0, 255);
    }
  // The scanned inner region spans x2 - x1 - 7 columns by y2 - y1 - 7 rows, and the stroke box
  // always covers 201 * 141 = 28341 of its pixels; for spans of 599 by 399 that leaves 592 * 392 -
  // 28341 = 203723.
  const int away = (canvas.x2 - canvas.x1 - 7) * (canvas.y2 - canvas.y1 - 7) -
                   (stroke.x2 - stroke.x1 + 1) * (stroke.y2 - stroke.y1 + 1);
  EXPECT_EQ(cleared, away) << "Delete cleared every selected pixel away from the stroke";
  EXPECT_GT(kept, 200) << "the paint under the stroke was not selected and stays";
  // Checked only away from the stroke, where the quick mask stroke left the paint as it was
  // before.
  EXPECT_EQ(differing(before, restored, awayFromStroke), 0) << "ctrl+z brings the paint back";
}
