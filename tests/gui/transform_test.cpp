// Free transform in the running application under Xvfb, tried as a new user would: paint a
// stroke, select a rectangle around it, press Ctrl+T, drag the frame's lower right corner
// outwards. The window then shows the frame and the stroke scaled into it; after Esc (and a
// deselect, so that no marching ants run) the canvas is exactly what it was before. Then a
// rotation: Ctrl+T, the frame turned by a drag outside it, Enter; the window shows the same
// picture as the same apply composited here, soft slanted edges and all, and Ctrl+Z brings back the
// picture of before the start. Ctrl+Y pressed while the frame is dragged waits for the drag: the
// frame stays under the pointer and Enter puts it down there.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../transform/cutfixture.h"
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

// The start of a scenario on the painted canvas test document: `canvas X Y` moves the pointer to
// document point (X, Y), `shot NAME` takes the window's picture with the pointer parked at
// (580, 380), and `select_rect` drags the rectangle selection from (120, 60) to (360, 300).
std::string scenarioStart() {
  return R"SH(
set -e
ts_start_canvas
canvas() { ts_do xdotool mousemove --window "$wid" $((ox + $1)) $((oy + $2)); }
shot() { canvas 585 385; canvas 580 380; ts_shoot "$1"; }
select_rect() {
  ts_do xdotool key m
  canvas 120 60
  ts_do xdotool mousedown 1
  for k in $(seq 1 6); do canvas $((120 + 40 * k)) $((60 + 40 * k)); done
  ts_do xdotool mouseup 1
}
)SH";
}

// The window pictures a scenario took into folder dir, each placed by the view offset of the
// canvas dump.
void readShots(const tstest::ScenarioHooks& hooks, const std::filesystem::path& dir,
               const std::array<const char*, 3>& names, const std::string& output, Shot* shots) {
  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump)) << output;
  const int ww = view.windowWidth, wh = view.windowHeight;
  for (size_t k = 0; k < 3; k++) {
    shots[k] = Shot{tstest::readShot(dir, names[k], ww, wh), ww, int(view.offsetX), int(view.offsetY)};
    ASSERT_FALSE(shots[k].rgb.empty()) << names[k] << "\n" << output;
  }
  ASSERT_TRUE(shots[0].ox >= 0 && shots[0].oy >= 0 && shots[0].ox + kW <= ww && shots[0].oy + kH <= wh);
}

// Canvas pixels that differ between two pictures, the pointer's picture 32 px either way of
// (580, 380) left out.
int differAwayFromPointer(const Shot& a, const Shot& b) {
  int differ = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (std::abs(x - 580) > 32 || std::abs(y - 380) > 32) differ += !a.same(b, x, y);
  return differ;
}

}  // namespace

TEST(GuiTransform, CtrlTLiftsTheStrokeIntoAFrameAndEscPutsItBack) {
  tstest::TempDir dir;
  // The stroke is an undo step: the close question is answered "don't save".
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = std::to_string(kW) + "x" + std::to_string(kH) + ",1,0"});
  const std::string scenario = scenarioStart() + R"SH(
# a diagonal stroke from (150, 90) to (330, 270)
canvas 150 90
ts_do xdotool mousedown 1
for k in $(seq 1 12); do canvas $((150 + 15 * k)) $((90 + 15 * k)); done
ts_do xdotool mouseup 1
shot before
# a rectangle selection around it
select_rect
ts_do xdotool key ctrl+t
read X1 Y1 X2 Y2 < <(awk '$1 == "#" && $2 == "transform" && $3 == "frame" { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE")
echo "FRAME=$X1 $Y1 $X2 $Y2"
# the lower right corner dragged 120 right and 72 down (the pointer comes to it from inside)
canvas $((X2 - 50)) $((Y2 - 50))
canvas "$X2" "$Y2"
ts_do xdotool mousedown 1
for k in $(seq 1 6); do canvas $((X2 + 20 * k)) $((Y2 + 12 * k)); done
ts_do xdotool mouseup 1
shot during
ts_do xdotool key Escape
ts_do xdotool key ctrl+d
shot after
echo "SHOTS_TAKEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), tstest::kScenarioDeadline);
  ASSERT_NE(run.output.find("SHOTS_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  Shot shots[3];
  ASSERT_NO_FATAL_FAILURE(readShots(hooks, dir.path(), {"before", "during", "after"}, run.output, shots));
  const Shot &b = shots[0], &m = shots[1], &a = shots[2];
  const int ww = b.w;

  const std::vector<double> f = tstest::numbers(tstest::scenarioValues(run.output)["FRAME"]);
  ASSERT_EQ(f.size(), 4u) << run.output;
  // the frame is the selected rectangle, from (120, 60) to (360, 300)
  EXPECT_TRUE(std::abs(f[0] - 120) <= 2 && std::abs(f[1] - 60) <= 2) << run.output;
  EXPECT_TRUE(std::abs(f[2] - 360) <= 2 && std::abs(f[3] - 300) <= 2) << run.output;
  const double x1 = f[0], y1 = f[1], x2 = f[2] + 120, y2 = f[3] + 72;
  // the canvas with the frame, kept in the working folder for a look
  const auto canvas = tstest::cropShot(m.rgb, ww, m.ox, m.oy, kW, kH);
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
  EXPECT_EQ(differAwayFromPointer(a, b), 0) << "canvas pixels differ after Esc";
}

namespace {

// The document the canvas hook paints, built here too, to apply the same transform to.
class GuiTransformApply : public CutTest {
 protected:
  void SetUp() override {
    CutTest::SetUp();
    delete[] doc;
    doc = nullptr;
    makeDoc(kW, kH, 2);
    identityView();
    paintCanvasTestLayers(D());
  }
};

}  // namespace

TEST_F(GuiTransformApply, EnterPutsTheRotatedPixelsDownAndCtrlZTakesThemBack) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = std::to_string(kW) + "x" + std::to_string(kH) + ",1,0"});
  // The pointer turns the frame from outside its upper right corner (beyond the handle's reach),
  // 30 degrees about its centre.
  const std::string scenario = scenarioStart() + R"SH(
shot before
select_rect
ts_do xdotool key ctrl+t
canvas 300 120
canvas 410 10
ts_do xdotool mousedown 1
for deg in $(seq -40 5 -15); do
  read px py < <(awk -v d="$deg" 'BEGIN { r = d * 3.14159265 / 180; printf "%d %d\n", 240 + 240 * cos(r), 180 + 240 * sin(r) }')
  canvas "$px" "$py"
done
ts_do xdotool mouseup 1
ts_do xdotool key Return
ts_do xdotool key ctrl+d
shot applied
ts_do xdotool key ctrl+z
ts_do xdotool key ctrl+z
ts_do xdotool key ctrl+d
shot after
read a b c d < <(awk '$1 == "#" && $2 == "transform" && $3 == "frame" { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE")
echo "FRAME=$a $b $c $d"
echo "APPLIED=$(awk '$1 == "#" && $2 == "transform" && $3 == "applied" { v = $4 " " $5 " " $6 " " $7 " " $8 " " $9 " " $10 " " $11 } END { print v }' "$TESSARO_INPUT_TRACE")"
echo "SHOTS_TAKEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), tstest::kScenarioDeadline);
  ASSERT_NE(run.output.find("SHOTS_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  Shot shots[3];
  ASSERT_NO_FATAL_FAILURE(readShots(hooks, dir.path(), {"before", "applied", "after"}, run.output, shots));
  const Shot &b = shots[0], &m = shots[1], &a = shots[2];
  const int ww = b.w;

  const auto values = tstest::scenarioValues(run.output);
  const std::vector<double> f = tstest::numbers(values.at("FRAME"));
  const std::vector<double> q = tstest::numbers(values.at("APPLIED"));
  ASSERT_EQ(f.size(), 4u) << run.output;
  ASSERT_EQ(q.size(), 8u) << "no apply was traced\n" << run.output;
  // the frame turned: its top edge slants by about 30 degrees
  const double turned = std::atan2(q[3] - q[1], q[2] - q[0]) * 180 / 3.14159265358979323846;
  EXPECT_GT(turned, 15) << run.output;
  EXPECT_LT(turned, 45) << run.output;

  // The same apply here: the lifted rectangle, the traced frame, Enter.
  std::vector<std::array<int, 3>> sel;
  for (int y = int(f[1]); y < int(f[3]); y++)
    for (int x = int(f[0]); x < int(f[2]); x++) sel.push_back({x, y, 255});
  select(sel);
  ASSERT_TRUE(D().Cut());
  setFrame({_vec2d(q[0], q[1]), _vec2d(q[2], q[3]), _vec2d(q[4], q[5]), _vec2d(q[6], q[7])});
  D().cutAddcutdFinal();
  ASSERT_EQ(K().active, 0);
  int soft = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (const uint8_t* p = L(0).pixelAt(x, y)) soft += p[3] > 0 && p[3] < 255;
  // soft where the slanted edges lie over the emptied rectangle (elsewhere over opaque paint)
  EXPECT_GT(soft, 200) << "the applied layer has soft slanted edges; frame " << values.at("APPLIED");
  D().refresh();
  D().makeRenderData();

  // The window shows that composite: the pointer's 32 px either way left out.
  int off = 0, far = 0, compared = 0;
  double sum = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      if (std::abs(x - 580) <= 32 && std::abs(y - 380) <= 32) continue;
      const unsigned char* s = &m.rgb[(size_t(y + m.oy) * ww + size_t(x + m.ox)) * 3];
      const uint8_t* r = &D().renderData[(size_t(y) * kW + x) * 4];
      int worst = 0;
      for (int c = 0; c < 3; c++) worst = std::max(worst, std::abs(int(s[c]) - int(r[c]))), sum += std::abs(int(s[c]) - int(r[c]));
      off += worst > 2;
      far += worst > 24;
      compared++;
    }
  const auto canvas = tstest::cropShot(m.rgb, ww, m.ox, m.oy, kW, kH);
  stbi_write_png("transform-applied.png", kW, kH, 3, canvas.data(), kW * 3);
  EXPECT_LT(off, compared / 200) << "pixels off the composite by more than 2; mean difference " << sum / (3.0 * compared);
  EXPECT_EQ(far, 0);
  // and the rotation really shows: the window changed inside the old rectangle
  int changed = 0;
  for (int y = int(f[1]); y < int(f[3]); y += 4)
    for (int x = int(f[0]); x < int(f[2]); x += 4) changed += !m.same(b, x, y);
  EXPECT_GT(changed, 1000);

  // Ctrl+Z: the canvas exactly as before the start.
  EXPECT_EQ(differAwayFromPointer(a, b), 0) << "canvas pixels differ after Ctrl+Z";
}

TEST(GuiTransform, RedoWhileTheFrameIsDraggedLeavesTheFrameWhereThePointerPutsIt) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = std::to_string(kW) + "x" + std::to_string(kH) + ",1,0"});
  // A first move of the frame, undone, leaves a step to redo; the second move presses Ctrl+Y with
  // the button held and lets go, then Enter.
  const std::string scenario = scenarioStart() + R"SH(
select_rect
ts_do xdotool key ctrl+t
move_frame() {
  canvas 200 150
  ts_do xdotool mousedown 1
  for k in 1 2 3; do canvas $((200 + $1 * k / 3)) $((150 + $2 * k / 3)); done
}
move_frame 40 0
ts_do xdotool mouseup 1
ts_do xdotool key ctrl+z
move_frame 60 30
ts_do xdotool key ctrl+y
ts_do xdotool mouseup 1
ts_do xdotool key Return
echo "APPLIED=$(awk '$1 == "#" && $2 == "transform" && $3 == "applied" { v = $4 " " $5 " " $6 " " $7 " " $8 " " $9 " " $10 " " $11 } END { print v }' "$TESSARO_INPUT_TRACE")"
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), tstest::kScenarioDeadline);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  // The selection (120, 60) to (360, 300) put down 60 right and 30 down.
  const std::vector<double> q = tstest::numbers(tstest::scenarioValues(run.output)["APPLIED"]);
  ASSERT_EQ(q.size(), 8u) << "Enter applied nothing\n" << run.output;
  const auto [x1, x2] = std::minmax({q[0], q[2], q[4], q[6]});
  const auto [y1, y2] = std::minmax({q[1], q[3], q[5], q[7]});
  EXPECT_NEAR(x1, 180, 2) << run.output;
  EXPECT_NEAR(y1, 90, 2) << run.output;
  EXPECT_NEAR(x2, 420, 2) << run.output;
  EXPECT_NEAR(y2, 330, 2) << run.output;
}
