// A smudge brush pushes paint along, under Xvfb: the profile's current brush is a round smudge
// brush (no colour of its own), the document opened at start is red on the left and blue on the
// right, and a drag from the red into the blue carries red past the border, while the blue
// beyond the drag and the red behind it stay as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/testsupport.h"

namespace {

// Finds the red-to-blue border on the window row through the middle of the screenshot $1.rgb;
// prints BORDER and ROW, and drags 80 pixels either side of the border along that row.
const char* kScenario = R"SH(
set -e
ts_start
ts_wait_log "opened redblue.png"
xdotool windowfocus "$wid" || true
py=$((HEIGHT / 2))
ts_to 5 5
ts_shoot before
border=$(od -An -v -tu1 -j $((py * WIDTH * 3)) -N $((WIDTH * 3)) "$TS_SHOTS/before.rgb" | tr -s ' ' '\n' | awk 'NF {
  v[n % 3] = $1; n++
  if (n % 3 == 0) {
    x = n / 3 - 1
    red = v[0] > 200 && v[1] < 60 && v[2] < 60; blue = v[2] > 200 && v[0] < 60 && v[1] < 60
    if (red) seenRed = 1
    if (blue && seenRed && !found) { print x; found = 1 }
  }
}')
[ -n "$border" ] || { echo "NO_BORDER"; exit 1; }
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
echo "BORDER=$border"
echo "ROW=$py"
ts_to $((border - 80)) "$py"
ts_drag $((border + 80)) "$py"
ts_to 5 5
ts_shoot after
echo "SHOT_TAKEN"
)SH";

}  // namespace

TEST(GuiSmudge, ADragFromRedIntoBlueCarriesRedPastTheBorder) {
  tstest::TempDir dir;
  const std::string picture = (dir.path() / "redblue.png").string();
  ASSERT_EQ(std::system(("convert -size 200x300 xc:'#ff0000' -size 200x300 xc:'#0000ff' +append '" + picture + "'").c_str()),
            0);
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Smudge", false, true, 30, L"", true},
                                                     {L"Small", false, true, 6},
                                                     {L"Eraser", true}}));
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = "", .trace = false});
  const std::string scenario = kScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240, {picture});
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0, border = 0, row = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  border = std::atoi(v["BORDER"].c_str()), row = std::atoi(v["ROW"].c_str());
  const auto before = tstest::readShot(dir.path(), "before", W, H);
  const auto after = tstest::readShot(dir.path(), "after", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  auto at = [&](const std::vector<unsigned char>& shot, int dx) { return &shot[(size_t(row) * W + size_t(border + dx)) * 3]; };

  // Past the border, along the drag: blue before, red carried into it after.
  for (int dx : {10, 30, 50}) {
    SCOPED_TRACE(dx);
    EXPECT_LT(at(before, dx)[0], 60) << "blue before the drag";
    EXPECT_GT(at(after, dx)[0], 100) << "red carried past the border";
    EXPECT_LT(at(after, dx)[2], 200) << "the blue is covered";
    // the red paint itself, no colour of the brush's own (its factory colour is orange)
    EXPECT_LT(at(after, dx)[1], 40) << "no green: " << int(at(after, dx)[0]) << "," << int(at(after, dx)[1]) << ","
                                    << int(at(after, dx)[2]);
  }
  // Beyond the drag's reach the blue stays, and behind it the red.
  EXPECT_LT(at(after, 130)[0], 60);
  EXPECT_GT(at(after, 130)[2], 200);
  EXPECT_GT(at(after, -40)[0], 200);
  EXPECT_LT(at(after, -40)[2], 60);
}
