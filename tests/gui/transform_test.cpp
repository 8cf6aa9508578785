// Free transform in the running application under Xvfb, tried as a new user would: paint a
// stroke, select a rectangle around it, press Ctrl+T, drag the frame's lower right corner
// outwards. The window then shows the frame and the stroke scaled into it; after Esc (and a
// deselect, so that no marching ants run) the canvas is exactly what it was before.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;

struct Shot {
  std::vector<unsigned char> rgb;
  int w = 0, ox = 0, oy = 0;
  // Darkest channel at document point (x, y).
  int dark(int x, int y) const {
    const unsigned char* p = &rgb[(size_t(y + oy) * w + size_t(x + ox)) * 3];
    return 255 - std::min({p[0], p[1], p[2]});
  }
  bool same(const Shot& o, int x, int y) const {
    const unsigned char* a = &rgb[(size_t(y + oy) * w + size_t(x + ox)) * 3];
    const unsigned char* b = &o.rgb[(size_t(y + oy) * w + size_t(x + ox)) * 3];
    return std::memcmp(a, b, 3) == 0;
  }
};

}  // namespace

TEST(GuiTransform, CtrlTLiftsTheStrokeIntoAFrameAndEscPutsItBack) {
  tstest::TempDir dir;
  const auto dump = dir.path() / "canvas.dump", trace = dir.path() / "trace.txt";
  const auto before = dir.path() / "before.rgb", during = dir.path() / "during.rgb", after = dir.path() / "after.rgb";
  setenv("TESSARO_TEST_CANVAS", (std::to_string(kW) + "x" + std::to_string(kH) + ",1,0," + dump.string()).c_str(), 1);
  setenv("TESSARO_INPUT_TRACE", trace.c_str(), 1);
  // The stroke is an undo step: the close question is answered "don't save".
  setenv("TESSARO_TEST_SAVE_PANEL", (dir.path() / "unused.tsd").c_str(), 1);
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "canvas test document ready"
read ox oy < <(od -An -v -t f4 -j 16 -N 8 ')SH") + dump.string() + R"SH(' | awk '{ printf "%d %d\n", $1, $2 }')
canvas() { ts_do xdotool mousemove --window "$wid" $((ox + $1)) $((oy + $2)); }
shot() { canvas 585 385; canvas 580 380; import -window "$wid" -depth 8 "RGB:$1"; }
# a diagonal stroke from (150, 90) to (330, 270)
canvas 150 90
ts_do xdotool mousedown 1
for k in $(seq 1 12); do canvas $((150 + 15 * k)) $((90 + 15 * k)); done
ts_do xdotool mouseup 1
shot ')SH" + before.string() + R"SH('
# a rectangle selection around it
ts_do xdotool key m
canvas 120 60
ts_do xdotool mousedown 1
for k in $(seq 1 6); do canvas $((120 + 40 * k)) $((60 + 40 * k)); done
ts_do xdotool mouseup 1
ts_do xdotool key ctrl+t
read X1 Y1 X2 Y2 < <(awk '$1 == "#" && $2 == "transform" && $3 == "frame" { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE")
echo "FRAME=$X1 $Y1 $X2 $Y2"
# the lower right corner dragged 120 right and 72 down (the pointer comes to it from inside)
canvas $((X2 - 50)) $((Y2 - 50))
canvas "$X2" "$Y2"
ts_do xdotool mousedown 1
for k in $(seq 1 6); do canvas $((X2 + 20 * k)) $((Y2 + 12 * k)); done
ts_do xdotool mouseup 1
shot ')SH" + during.string() + R"SH('
ts_do xdotool key Escape
ts_do xdotool key ctrl+d
shot ')SH" + after.string() + R"SH('
echo "SHOTS_TAKEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), tstest::kScenarioDeadline);
  unsetenv("TESSARO_TEST_SAVE_PANEL");
  unsetenv("TESSARO_INPUT_TRACE");
  unsetenv("TESSARO_TEST_CANVAS");
  ASSERT_NE(run.output.find("SHOTS_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  const auto d = tstest::readFileBytes(dump);
  ASSERT_GE(d.size(), 32u) << run.output;
  int32_t ww = 0, wh = 0;
  float offset[2] = {};
  std::memcpy(&ww, &d[8], 4), std::memcpy(&wh, &d[12], 4);
  std::memcpy(offset, &d[16], 8);
  Shot b{tstest::readFileBytes(before), ww, int(offset[0]), int(offset[1])};
  Shot m{tstest::readFileBytes(during), ww, b.ox, b.oy};
  Shot a{tstest::readFileBytes(after), ww, b.ox, b.oy};
  for (const Shot* s : {&b, &m, &a}) ASSERT_EQ(s->rgb.size(), size_t(ww) * wh * 3) << run.output;
  ASSERT_TRUE(b.ox >= 0 && b.oy >= 0 && b.ox + kW <= ww && b.oy + kH <= wh);

  const std::vector<double> f = tstest::numbers(tstest::scenarioValues(run.output)["FRAME"]);
  ASSERT_EQ(f.size(), 4u) << run.output;
  // the frame is the selected rectangle, from (120, 60) to (360, 300)
  EXPECT_TRUE(std::abs(f[0] - 120) <= 2 && std::abs(f[1] - 60) <= 2) << run.output;
  EXPECT_TRUE(std::abs(f[2] - 360) <= 2 && std::abs(f[3] - 300) <= 2) << run.output;
  const double x1 = f[0], y1 = f[1], x2 = f[2] + 120, y2 = f[3] + 72;
  // the canvas with the frame, kept in the working folder for a look
  std::vector<unsigned char> canvas(size_t(kW) * kH * 3);
  for (int y = 0; y < kH; y++)
    std::memcpy(&canvas[size_t(y) * kW * 3], &m.rgb[(size_t(y + m.oy) * ww + size_t(m.ox)) * 3], size_t(kW) * 3);
  stbi_write_png("transform-frame.png", kW, kH, 3, canvas.data(), kW * 3);

  // Frame lines along the new edges: most points of the bottom and right edges changed.
  int onFrame = 0, tested = 0;
  for (double t = 0.1; t < 0.9; t += 0.05) {
    for (auto [x, y] : {std::pair{x1 + (x2 - x1) * t, y2}, std::pair{x2, y1 + (y2 - y1) * t}}) {
      bool changed = false;
      for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) changed = changed || !m.same(b, int(x) + i, int(y) + j);
      onFrame += changed;
      tested++;
    }
  }
  EXPECT_GT(onFrame, tested * 8 / 10) << onFrame << " of " << tested << " points on the frame's edges changed";
  // A handle at the dragged corner.
  int handle = 0;
  for (int j = -4; j <= 4; j++)
    for (int i = -4; i <= 4; i++) handle += !m.same(b, int(x2) + i, int(y2) + j);
  EXPECT_GT(handle, 8) << "no handle at the dragged corner";
  // The stroke follows the frame: its colour (the soft brush blends it a little with the pattern)
  // along the new diagonal beyond the old box, where the picture before showed something else
  // (the stroke ends at 7/8 of the selection's diagonal).
  auto colour = [](const Shot& s, int x, int y) {
    const unsigned char* p = &s.rgb[(size_t(y + s.oy) * s.w + size_t(x + s.ox)) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> ink = colour(b, 240, 180);  // the middle of the stroke
  auto distance = [](std::array<int, 3> c, std::array<int, 3> d) {
    return std::abs(c[0] - d[0]) + std::abs(c[1] - d[1]) + std::abs(c[2] - d[2]);
  };
  int scaled = 0;
  std::string seen;
  for (double t = 0.79; t < 0.87; t += 0.01) {
    const int x = int(x1 + (x2 - x1) * t), y = int(y1 + (y2 - y1) * t);
    const auto c = colour(m, x, y);
    seen += " (" + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(c[0]) + " " +
            std::to_string(c[1]) + " " + std::to_string(c[2]) + ")";
    if (x > f[2] + 4 && y > f[3] + 4 && distance(c, ink) < 90 && distance(c, colour(b, x, y)) > 60) scaled++;
  }
  EXPECT_GE(scaled, 4) << "the stroke does not reach into the enlarged frame; ink " << ink[0] << " " << ink[1]
                       << " " << ink[2] << ", along the diagonal" << seen;

  // After Esc the canvas is exactly as before; only the pointer's picture (the rectangle tool's
  // now, the brush's before), 32 px either way of it, is left out.
  int differ = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (std::abs(x - 580) > 32 || std::abs(y - 380) > 32) differ += !a.same(b, x, y);
  EXPECT_EQ(differ, 0) << "canvas pixels differ after Esc";
}
