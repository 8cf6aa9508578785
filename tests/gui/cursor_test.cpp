// The pointer a new user sees over the canvas, under Xvfb: the application draws its cursor into
// the view, so a screenshot holds it. The colour picker's and the hand's cursors sit with their
// acting point on the pointer and show both on the white canvas and, after d and Alt+Backspace
// fill the layer with black, on a black one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/_cursor.h"
#include "support/testsupport.h"

namespace {

// The pointer rests left of the middle, over the canvas and clear of the panels.
const char* kScenario = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
xdotool windowfocus "$wid" || true
px=$((WIDTH / 2 - 100)); py=$((HEIGHT / 2))
echo "POINTER=$px $py"
ts_to $((px + 20)) $((py + 20))
ts_to "$px" "$py"
ts_do xdotool key i
ts_shoot picker-white
ts_do xdotool key space+h
ts_shoot hand-white
ts_do xdotool key d
ts_do xdotool key alt+BackSpace
ts_shoot hand-black
ts_do xdotool key i
ts_shoot picker-black
echo "SHOT_TAKEN"
)SH";

int luma(const unsigned char* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000; }

}  // namespace

TEST(GuiCursor, PickerAndHandShowAtThePointerOverWhiteAndBlack) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  const std::string scenario = kScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0, px = 0, py = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  ASSERT_EQ(std::sscanf(v["POINTER"].c_str(), "%d %d", &px, &py), 2) << run.output;

  struct Case {
    const char* shot;
    int slot;
    bool blackCanvas;
  };
  const Case cases[] = {{"picker-white", 7, false}, {"hand-white", 1, false}, {"hand-black", 1, true},
                        {"picker-black", 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const auto shot = tstest::readShot(dir.path(), c.shot, W, H);
    ASSERT_FALSE(shot.empty());
    auto at = [&](int x, int y) { return &shot[(size_t(y) * W + x) * 3]; };
    const int canvas = c.blackCanvas ? 0 : 255;
    // The canvas around the cursor has the colour the case needs.
    for (const auto [x, y] : {std::pair{px - 40, py - 40}, std::pair{px + 40, py + 40}})
      EXPECT_LE(std::abs(luma(at(x, y)) - canvas), 16) << "canvas at " << x << ", " << y;

    // The cursor's picture lies where the pointer puts it (interface scale 1): it has strokes of
    // the other extreme than the canvas, the outline on white and the light strokes on black.
    const _cursorquad q = cursorQuad(c.slot, float(px), float(py), 1);
    int contrast = 0;
    for (int y = std::max(0, int(q.y1)); y < std::min(H, int(q.y2)); y++)
      for (int x = std::max(0, int(q.x1)); x < std::min(W, int(q.x2)); x++)
        contrast += c.blackCanvas ? luma(at(x, y)) >= 180 : luma(at(x, y)) <= 70;
    EXPECT_GE(contrast, 8) << "pixels of the cursor that stand out from the canvas";

    // The acting point: the pointer's pixel or one beside it is drawn over.
    bool drawn = false;
    for (int y = py - 2; y <= py + 1; y++)
      for (int x = px - 2; x <= px + 1; x++) drawn |= std::abs(luma(at(x, y)) - canvas) >= 64;
    EXPECT_TRUE(drawn) << "nothing drawn at the pointer";
  }
}
