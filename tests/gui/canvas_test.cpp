// The whole application shows a painted document: at 100 % the window's pixels over the canvas
// equal the composited render data; at 200 % rotated by 30 degrees they follow the view transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render/_canvas.h"
#include "support/testsupport.h"

namespace {

// Starts the app with the canvas hook, waits for the document, grabs the window as raw RGB.
struct Shot {
  // The canvas hook's record of the run: canvas size, window size, view offset, zoom, rotation and
  // the composited RGBA render data.
  tstest::CanvasDump dump;
  std::vector<unsigned char> rgb;
  std::string output;
};

// The spec goes to the canvas hook as width x height, zoom, rotation. The pointer is parked at
// window point (1, 1) before the shot. The dump and shot are read even if the run failed, so the
// callers' assertions report the failure.
Shot runWith(const std::string& spec, const tstest::TempDir& dir) {
  Shot s;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = spec, .trace = false, .savePanel = ""});
  const std::string scenario = std::string(R"(
set -e
ts_start_canvas
ts_do xdotool mousemove --window "$wid" 1 1
ts_shoot shot
echo "SHOT_TAKEN"
)") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 120);
  s.output = run.output;
  s.dump.read(hooks.dump);
  s.rgb = tstest::readShot(dir.path(), "shot", s.dump.windowWidth, s.dump.windowHeight);
  return s;
}

}  // namespace

TEST(CanvasOnScreen, At100PercentTheWindowShowsTheRenderData) {
  tstest::TempDir dir;
  const Shot s = runWith("500x300,1,0", dir);
  ASSERT_NE(s.output.find("SHOT_TAKEN"), std::string::npos) << s.output;
  ASSERT_EQ(s.dump.width, 500) << s.output;
  const int WW = s.dump.windowWidth, WH = s.dump.windowHeight;
  ASSERT_EQ(s.rgb.size(), size_t(WW) * WH * 3) << "window " << WW << "x" << WH;
  // The canvas must lie wholly inside the window, at least 20 pixels from its top left.
  const int ox = int(s.dump.offsetX), oy = int(s.dump.offsetY);
  ASSERT_GE(ox, 20);
  ASSERT_GE(oy, 20);
  ASSERT_LE(ox + 500, WW);
  ASSERT_LE(oy + 300, WH);
  int bad = 0;
  for (int y = 0; y < 300; y++)
    for (int x = 0; x < 500; x++)
      for (int ch = 0; ch < 3; ch++) {
        // The screenshot is RGB at 3 bytes per window pixel, while the render data is RGBA at 4
        // bytes per canvas pixel, so alpha is never compared.
        const int screen = s.rgb[(size_t(y + oy) * WW + (x + ox)) * 3 + ch];
        const int data = s.dump.rgba[(size_t(y) * 500 + x) * 4 + ch];
        // Every mismatch is counted, but only the first five are reported.
        if (screen != data && bad++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": screen " << screen << ", render data " << data;
      }
  EXPECT_EQ(bad, 0);
  EXPECT_NE(s.output.find("APP_EXIT=0"), std::string::npos) << s.output;
}

TEST(CanvasOnScreen, At200PercentRotated30DegreesItFollowsTheView) {
  tstest::TempDir dir;
  const Shot s = runWith("300x200,2,30", dir);
  ASSERT_NE(s.output.find("SHOT_TAKEN"), std::string::npos) << s.output;
  ASSERT_EQ(s.dump.width, 300) << s.output;
  const int WW = s.dump.windowWidth, WH = s.dump.windowHeight;
  ASSERT_EQ(s.rgb.size(), size_t(WW) * WH * 3);
  _view v;
  v.offsetX = s.dump.offsetX, v.offsetY = s.dump.offsetY, v.zoom = s.dump.zoom, v.rotation = s.dump.rotation;
  v.width = 300;
  int checked = 0, over = 0;
  double sum = 0;
  for (int y = 0; y < WH; y++)
    for (int x = 0; x < WW; x++) {
      // Each pixel centre is mapped back into document space through the same view the application
      // used.
      const _vec2d p = viewWindowToDoc(v, {x + 0.5, y + 0.5});
      // Points within 2 of the 300 x 200 canvas edge are skipped, since edge pixels blend with the
      // window around the canvas.
      if (p.x < 2 || p.y < 2 || p.x > 298 || p.y > 198) continue;
      for (int ch = 0; ch < 3; ch++) {
        const double d = std::abs(s.rgb[(size_t(y) * WW + x) * 3 + ch] - s.dump.sample(p.x, p.y, ch));
        sum += d;
        over += d > 6;
      }
      checked++;
    }
  // Nearly all of the canvas's 4 x 300 x 200 screen pixels lie in the window.
  ASSERT_GT(checked, 4 * 296 * 196 * 95 / 100);
  EXPECT_LT(sum / (3.0 * checked), 1.0);
  // The over count is of channels, so checked = 200000 allows fewer than 3000 of 600000 channel
  // samples to be off by more than 6.
  EXPECT_LT(over, checked * 3 / 200);
  EXPECT_NE(s.output.find("APP_EXIT=0"), std::string::npos) << s.output;
}
