// The tool box in the running application under Xvfb: each enabled tool button shows pressed
// once clicked or its tool chosen by key, and the pointer over the canvas takes the tool's cursor;
// the eraser button and a
// drag erase a painted stroke; the key b goes back to the brush, which paints again; and a
// stroke on a hidden layer paints nothing. The box with each tool chosen is compared with the
// reviewed tests/gui/toolbox-pressed-reference.png (TESSARO_UPDATE_REFERENCE=1 renews it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  const unsigned char* at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// The picture `ts_shoot NAME` took into folder dir; no pixels when it is missing or not w x h.
Shot shotOf(const std::filesystem::path& dir, const std::string& name, int w, int h) {
  return Shot{w, h, tstest::readShot(dir, name, w, h)};
}

// The scenario prologue: the test document, its offset (ox, oy) and the tool box's place
// (TX, TY, scale TS) from the trace's window notes; bx PLACE gives a button's centre.
const char* kPrologue = R"SH(
set -e
ts_start_canvas
read TX TY TX2 TY2 < <(awk '$1 == "#" && $2 == "window" && $3 == 15 { print $4, $5, $6, $7; exit }' "$TESSARO_INPUT_TRACE")
echo "OFFSET=$ox,$oy TOOLBOX=$TX,$TY,$TX2,$TY2"
bx() { awk -v x="$TX" -v y="$TY" -v x2="$TX2" -v p="$1" 'BEGIN { s = (x2 - x) / 40; printf "%d %d\n", x + s * 20, y + s * (16 + 33 * p + 16.5) }'; }
button() { read X Y < <(bx "$1"); ts_do xdotool mousemove --window "$wid" "$X" "$Y"; ts_do xdotool click 1; }
canvas() { ts_do xdotool mousemove --window "$wid" $((ox + $1)) $((oy + $2)); }
stroke() {
  canvas "$1" "$2"
  ts_do xdotool mousedown 1
  local x
  for x in $(seq "$1" 20 "$3"); do canvas "$x" "$2"; done
  ts_do xdotool mouseup 1
}
)SH";

}  // namespace

TEST(GuiToolBox, ButtonsChooseToolsTheEraserErasesAndBReturnsToTheBrush) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  // Two painting brushes and an eraser.
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Round"}, {L"Soft"}, {L"Eraser sharp", true}}));
  // Places in the box: 4 wand, 5 colour picker, 6 brush, 7 eraser, 8 bucket, 9 gradient, 12 zoom,
  // 13 hand. Interface colouring (11) is left out: its first choice opens a notice. The wand and
  // the gradient are chosen by their keys, the bucket by its button.
  const std::string scenario = kPrologue + std::string(R"SH(
canvas 300 20
ts_do xdotool key w
echo "CHOSE w"
ts_shoot box4
button 8
canvas 300 20
echo "CHOSE 8"
ts_shoot box8
ts_do xdotool keydown space
ts_do xdotool key g
ts_do xdotool keyup space
echo "CHOSE space+g"
ts_shoot box9
for p in 13 12 5 6; do
  button $p
  canvas 300 20
  echo "CHOSE $p"
  ts_shoot "box$p"
done
stroke 60 100 540
stroke 60 300 300
button 7
canvas 300 20
echo "CHOSE 7"
ts_shoot box7
stroke 200 100 400
canvas 300 200
ts_do xdotool key b
echo "CHOSE b"
stroke 320 300 540
button 13
ts_shoot final
echo "SHOT_TAKEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  // The cursors the trace names once the pointer is over the canvas after each choice.
  std::ifstream in(hooks.trace);
  std::string line;
  std::vector<std::string> cursors;
  while (std::getline(in, line))
    if (line.rfind("# cursor ", 0) == 0) cursors.push_back(line.substr(9));
  ASSERT_FALSE(cursors.empty()) << "the trace names no cursor";
  EXPECT_NE(std::find(cursors.begin(), cursors.end(), "1"), cursors.end()) << "hand cursor";
  EXPECT_NE(std::find(cursors.begin(), cursors.end(), "22"), cursors.end()) << "zoom cursor";
  EXPECT_NE(std::find(cursors.begin(), cursors.end(), "7"), cursors.end()) << "colour picker cursor";
  EXPECT_NE(std::find(cursors.begin(), cursors.end(), "3"), cursors.end()) << "brush cursor";

  // Each chosen button shows pressed: its cell differs from the same cell in the other shots.
  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  ASSERT_EQ(view.width, kW);
  ASSERT_EQ(view.height, kH);
  const int ww = view.windowWidth, wh = view.windowHeight;
  const int ox = int(view.offsetX), oy = int(view.offsetY);
  int tx = 0, ty = 0, tx2 = 0, ty2 = 0;
  const auto t = run.output.find("TOOLBOX=");
  ASSERT_NE(t, std::string::npos);
  ASSERT_EQ(std::sscanf(run.output.c_str() + t, "TOOLBOX=%d,%d,%d,%d", &tx, &ty, &tx2, &ty2), 4);
  const float s = (tx2 - tx) / 40.0f;
  auto cellSum = [&](const Shot& sh, int place) {
    long sum = 0;
    for (int y = int(ty + s * (16 + 33 * place + 3)); y < int(ty + s * (16 + 33 * place + 30)); y++)
      for (int x = int(tx + s * 5); x < int(tx + s * 35); x++) {
        const unsigned char* p = sh.at(x, y);
        sum += p[0] + p[1] + p[2];
      }
    return sum;
  };
  const int places[] = {4, 8, 9, 13, 12, 5, 6, 7};
  constexpr size_t kShots = std::size(places);
  std::vector<Shot> shots;
  for (int p : places) {
    shots.push_back(shotOf(dir.path(), "box" + std::to_string(p), ww, wh));
    ASSERT_FALSE(shots.back().px.empty()) << "shot of place " << p;
  }
  for (size_t i = 0; i < kShots; i++)
    for (size_t j = 0; j < kShots; j++)
      if (i != j) {
        EXPECT_NE(cellSum(shots[i], places[i]), cellSum(shots[j], places[i]))
            << "place " << places[i] << " looks the same chosen and not chosen";
      }
  // The box as each choice left it, side by side, against the reviewed picture.
  const int bw = tx2 - tx, bh = ty2 - ty;
  ASSERT_TRUE(bw > 0 && bh > 0 && tx >= 0 && ty >= 0 && tx2 <= ww && ty2 <= wh);
  const int stripW = bw * int(kShots);
  std::vector<unsigned char> strip(size_t(stripW) * bh * 3);
  for (size_t i = 0; i < kShots; i++)
    for (int y = 0; y < bh; y++)
      std::copy_n(shots[i].at(tx, ty + y), size_t(bw) * 3, &strip[(size_t(y) * stripW + i * bw) * 3]);
  EXPECT_EQ(tstest::differenceFromReference(strip, stripW, bh, "toolbox-pressed"), "");

  // Strokes: the first line painted and then erased between x 200 and 400; the line painted
  // after b goes back to the brush.
  const Shot fin = shotOf(dir.path(), "final", ww, wh);
  ASSERT_FALSE(fin.px.empty());
  auto paintedAt = [&](int x, int y) {
    for (int dy = -2; dy <= 2; dy++) {
      const unsigned char* p = fin.at(ox + x, oy + y + dy);
      // The paint's orange, also where the test document's translucent yellow squares lie over it.
      if (p[0] >= 215 && p[1] <= 170 && p[2] <= 40) return true;
    }
    return false;
  };
  int kept = 0, erased = 0, again = 0;
  for (int x = 80; x <= 180; x += 10) kept += paintedAt(x, 100);
  for (int x = 230; x <= 370; x += 10) erased += paintedAt(x, 100);
  for (int x = 340; x <= 520; x += 10) again += paintedAt(x, 300);
  EXPECT_EQ(kept, 11) << "the stroke before the eraser stays";
  EXPECT_EQ(erased, 0) << "the eraser took the stroke away";
  EXPECT_GE(again, 16) << "after b the brush paints again";
}

TEST(GuiToolBox, AStrokeOnAHiddenLayerPaintsNothing) {
  tstest::TempDir dir;
  tstest::ScenarioHooks hooks(dir.path(), {.savePanel = ""});
  hooks.set("TESSARO_TEST_CANVAS_HIDDEN", "1");
  const std::string scenario = kPrologue + std::string(R"SH(
stroke 60 200 540
button 13
ts_shoot hidden
echo "SHOT_TAKEN"
)SH") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 180);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << "nothing painted, nothing to ask\n" << run.output;
  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  ASSERT_EQ(view.width, kW);
  ASSERT_EQ(view.height, kH);
  const int ww = view.windowWidth, wh = view.windowHeight;
  const int ox = int(view.offsetX), oy = int(view.offsetY);
  const Shot shot = shotOf(dir.path(), "hidden", ww, wh);
  ASSERT_FALSE(shot.px.empty());
  int changed = 0;
  for (int y = 180; y < 220; y++)
    for (int x = 40; x < 560; x++) {
      const unsigned char* p = shot.at(ox + x, oy + y);
      const unsigned char* q = &view.rgba[(size_t(y) * kW + size_t(x)) * 4];
      changed += std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])}) > 24;
    }
  EXPECT_EQ(changed, 0) << "pixels changed along the refused stroke";
}
