// The tool options bar in the running application under Xvfb: it starts docked under the menu bar;
// dragged down it floats, fitted to the brush's controls; its anti-aliasing switch gives the next
// stroke a hard edge; dragged back under the menu bar it docks across the screen with its content
// from 250 units; dragged down again it floats under the pointer. The floating bar and the left
// part of the docked one are compared with the reviewed tests/gui/toolbar-floating-reference.png
// and toolbar-docked-reference.png (TESSARO_UPDATE_REFERENCE=1 renews them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"

namespace {

constexpr int kBrush = 24;

// lift X Y: the bar grabbed in its top strip, 120 pixels in, and dragged until the pointer is at
// window point (X, Y).
const char* kScenario = R"SH(
lift() {
  read X1 Y1 X2 Y2 < <(ts_note window 18)
  ts_to $((X1 + 120)) $((Y1 + 5))
  ts_drag "$1" "$2"
}
echo "OFFSET=$ox $oy"
echo "START=$(ts_note window 18)"
echo "START_UNDO=$(ts_note button 18 4)"
lift $((ox + 150)) $((oy + 440))
echo "FLOATING=$(ts_note window 18)"
at "$ox + 300" "$oy + 200"
ts_shoot before
stroke 100
read X1 Y1 X2 Y2 < <(ts_note button 18 42)
ts_to $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
ts_do xdotool click 1
stroke 300
at "$ox + 300" "$oy + 200"
ts_shoot after
read X1 Y1 X2 Y2 < <(ts_note window 18)
ts_to $((X1 + 120)) $((Y1 + 5))
ts_drag $((X1 + 120)) 2
at "$ox + 300" "$oy + 200"
echo "DOCKED=$(ts_note window 18)"
echo "DOCKED_UNDO=$(ts_note button 18 4)"
ts_shoot docked
lift $((ox + 250)) $((oy + 450))
echo "FLOATING_AGAIN=$(ts_note window 18)"
echo "SCENARIO_DONE"
)SH";

// Over canvas columns 200..399, the change of the stroke's outermost changed pixel above and below
// canvas row cy (a change over 8 in a channel) as a share of the column's largest change, on
// average: an anti-aliased edge fades out into a faint last pixel, a hard one stops at full strength.
double outerEdgeShare(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after, int ww,
                      int ox, int oy, int cy) {
  double share = 0;
  int columns = 0;
  for (int x = 200; x < 400; x++) {
    std::vector<int> diff;
    for (int y = cy - 40; y <= cy + 40; y++) {
      const size_t at = (size_t(oy + y) * ww + size_t(ox + x)) * 3;
      int d = 0;
      for (int c = 0; c < 3; c++) d = std::max(d, std::abs(int(before[at + c]) - int(after[at + c])));
      diff.push_back(d);
    }
    const int full = *std::max_element(diff.begin(), diff.end());
    const auto first = std::find_if(diff.begin(), diff.end(), [](int d) { return d > 8; });
    const auto last = std::find_if(diff.rbegin(), diff.rend(), [](int d) { return d > 8; });
    if (full <= 24 || first == diff.end()) continue;
    share += (*first + *last) / (2.0 * full);
    columns++;
  }
  return columns ? share / columns : 0;
}

}  // namespace

TEST(GuiToolBar, FloatsWithTheBrushSwitchesAntiAliasingDocksAndFloatsAgain) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path());
  ASSERT_TRUE(tstest::writeBrushLibrary(
      dir.path(), {{L"Round", false, true, float(kBrush)}, {L"Thin", false, true, 4}, {L"Eraser", true}}));
  const std::string scenario = tstest::kBrushScenarioHelpers + std::string(kScenario) + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SCENARIO_DONE"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto offset = tstest::numbers(v["OFFSET"]), start = tstest::numbers(v["START"]),
             startUndo = tstest::numbers(v["START_UNDO"]), floating = tstest::numbers(v["FLOATING"]),
             docked = tstest::numbers(v["DOCKED"]), dockedUndo = tstest::numbers(v["DOCKED_UNDO"]),
             again = tstest::numbers(v["FLOATING_AGAIN"]);
  ASSERT_EQ(offset.size(), 2u) << run.output;
  for (const auto* r : {&start, &startUndo, &floating, &docked, &dockedUndo, &again})
    ASSERT_EQ(r->size(), 4u) << run.output;
  const int ox = int(offset[0]), oy = int(offset[1]);

  // At start and after docking: across the whole window from x 0 directly under the menu bar,
  // one row high, the undo button at 254 units (the content starts at 250).
  for (const auto* d : {&start, &docked}) {
    EXPECT_EQ((*d)[0], 0);
    EXPECT_GE((*d)[2], W);
    EXPECT_EQ((*d)[3] - (*d)[1], 43);
  }
  EXPECT_EQ(docked[1], start[1]);
  EXPECT_EQ(startUndo[0], 254);
  EXPECT_EQ(dockedUndo[0], 254);

  // Floating: let go under the pointer, as wide as the brush's controls need. The undock step puts
  // the bar's left edge 50 pixels left of the pointer, but the drag goes on carrying the point it
  // grabbed, 120 pixels into the bar: the edge ends 50 to 120 pixels (2 more for rounding) left of
  // where the button was let go, and the user sees the bar under the point they grabbed.
  auto underThePointer = [](const std::vector<double>& r, int px, int py) {
    EXPECT_GE(r[0], px - 122);
    EXPECT_LE(r[0], px - 50);
    EXPECT_EQ(r[1], py + 1);
  };
  underThePointer(floating, ox + 150, oy + 440);
  EXPECT_EQ(floating[3] - floating[1], 43);
  EXPECT_LT(floating[2] - floating[0], 400) << "fitted to its content";
  // Lifted again, it floats under the pointer with the same size.
  underThePointer(again, ox + 250, oy + 450);
  EXPECT_EQ(again[2] - again[0], floating[2] - floating[0]);

  // The first stroke has the soft anti-aliased edge; after the switch the next one is hard.
  const auto before = tstest::readShot(dir.path(), "before", W, H);
  const auto after = tstest::readShot(dir.path(), "after", W, H);
  const auto dockedShot = tstest::readShot(dir.path(), "docked", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  ASSERT_FALSE(dockedShot.empty());
  ASSERT_GE(tstest::paintedRows(before, after, W, ox, oy, 100), kBrush - 4) << "the first stroke painted";
  ASSERT_GE(tstest::paintedRows(before, after, W, ox, oy, 300), kBrush - 4) << "the second stroke painted";
  const double soft = outerEdgeShare(before, after, W, ox, oy, 100), hard = outerEdgeShare(before, after, W, ox, oy, 300);
  EXPECT_LE(soft, 0.5) << "the anti-aliased stroke's outermost pixels, share of full " << soft;
  EXPECT_GE(hard, 0.8) << "the hard stroke's outermost pixels, share of full " << hard;

  // The floating bar with the switch pressed, and the docked bar's backdrop and first buttons.
  const int fx = int(floating[0]), fy = int(floating[1]), fw = int(floating[2]) - fx, fh = int(floating[3]) - fy;
  ASSERT_TRUE(fw > 0 && fh > 0 && fx >= 0 && fy >= 0 && fx + fw <= W && fy + fh <= H);
  EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(after, W, fx, fy, fw, fh), fw, fh, "toolbar-floating"), "");
  const int dy = int(docked[1]);
  EXPECT_EQ(tstest::differenceFromReference(tstest::cropShot(dockedShot, W, 0, dy, 600, 43), 600, 43, "toolbar-docked"),
            "");
}
