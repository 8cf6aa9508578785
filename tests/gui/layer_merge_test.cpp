// Merging in the running application under Xvfb, on a file of three layers: Back (opaque blue),
// Mid (an opaque green square) and Top (a half-transparent red square over Mid's corner). Ctrl+E
// merges Top into Mid, Layer > Merge visible to new layer copies the picture into a new layer, and
// the drop key (F5 here: the entry has no factory key) empties that layer into Mid; the canvas
// looks the same after each step. Ctrl+S writes three layers, and Ctrl+Z brings back the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kF5 = 96;          // the virtual code of F5
constexpr int kDropEntry = 116;  // drop to the layer below

// The largest difference of one channel between two RGB screenshots, left of x0 and below y0.
int largestDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int W, int H, int x0,
                      int y0) {
  int worst = 0;
  for (int y = y0; y < H; y++)
    for (int x = 0; x < std::min(W, x0); x++)
      for (int c = 0; c < 3; c++) {
        const size_t i = (size_t(y) * W + x) * 3 + size_t(c);
        worst = std::max(worst, std::abs(a[i] - b[i]));
      }
  return worst;
}

}  // namespace

TEST(GuiLayerMerge, MergeDownMergeVisibleAndDropKeepThePictureAndUndo) {
  tstest::TempDir dir;
  const std::string psd = (dir.path() / "three.psd").string();
  ASSERT_EQ(std::system(("convert \\( -size 320x240 xc:'#3060c0' \\) \\( -size 320x240 xc:'#3060c0' -set label Back \\) "
                         "\\( -size 320x240 xc:none -fill '#30a040' -draw 'rectangle 60,40 220,160' -set label Mid \\) "
                         "\\( -size 320x240 xc:none -fill 'rgba(208,48,32,0.5)' -draw 'rectangle 140,100 290,210' "
                         "-set label Top \\) -depth 8 -type TrueColorAlpha -define colorspace:auto-grayscale=off '" +
                         psd + "'")
                            .c_str()),
            0);
  ASSERT_TRUE(tstest::writeKeyPreset(dir.path(), {{kDropEntry, kF5}}));
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  // Top is made current by Space+A and a click on its own corner of the red square; menu titles
  // and items are where the trace says.
  const std::string scenario = R"SH(
set -e
ts_start
ts_wait_log "opened three.psd"
ts_do xdotool mousemove --window "$wid" 20 300
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
read PX1 PY1 PX2 PY2 < <(awk '$1 == "#" && $2 == "window" && $3 == 9 { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE")
read MX1 MY1 MX2 MY2 < <(ts_note title 6 6)
echo "PANEL=${PX1%.*} MENU=${MY2%.*}"
ts_shoot start
# the red square's lower right part, where it lies over Back only
read SX SY < <(convert -size ${WIDTH}x${HEIGHT} -depth 8 "RGB:$TS_SHOTS/start.rgb" -crop ${PX1%.*}x${HEIGHT}+0+0 \
  -fuzz 8% -fill black +opaque '#804870' -fill white -opaque '#804870' -format '%@' info: |
  awk -F'[x+]' '{ print int($3 + $1 * 3 / 4), int($4 + $2 * 3 / 4) }')
echo "SQUARE=$SX $SY"
ts_do xdotool mousemove --window "$wid" $SX $SY
ts_do xdotool keydown space
ts_do xdotool keydown a
ts_do xdotool click 1
ts_do xdotool keyup a
ts_do xdotool keyup space
ts_do xdotool mousemove --window "$wid" 20 300
menu() {
  ts_do xdotool mousemove --window "$wid" $(((MX1 + MX2) / 2)) $(((MY1 + MY2) / 2))
  ts_do xdotool click 1
  read X1 Y1 X2 Y2 < <(ts_note item 30 "$1")
  ts_do xdotool mousemove --window "$wid" $((X1 + 30)) $(((Y1 + Y2) / 2))
  ts_do xdotool click 1
  ts_do xdotool mousemove --window "$wid" 20 300
}
ts_do xdotool key ctrl+e
ts_shoot merged
menu 6
ts_shoot visible
ts_do xdotool key F5
ts_shoot dropped
ts_do xdotool key ctrl+s
for i in $(seq 1 300); do
  identify -format '%l|' ')SH" + psd + R"SH(' 2>/dev/null | grep -q 'Layer' && break
  sleep 0.1
done
echo "SAVED=$(identify -format '%l|' ')SH" + psd + R"SH(' 2>/dev/null)"
# each merge is one undo step or two records; undo until the file's layers are back
for i in $(seq 1 8); do
  ts_do xdotool key ctrl+z
  grep '^# layers ' "$TESSARO_INPUT_TRACE" | tail -1 | grep -q '^# layers Top|Mid|Back visible 1|1|1' && break
done
echo "UNDOS=$i"
ts_shoot undone
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240, {psd});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  const std::vector<std::string> notes = tstest::stackNotes(hooks.trace);
  auto seen = [&](const std::string& s) { return std::find(notes.begin(), notes.end(), s) != notes.end(); };
  EXPECT_TRUE(seen("Top|Mid|Back visible 1|1|1 current Top")) << "the click picked the red square's layer";
  EXPECT_TRUE(seen("Mid|Back visible 1|1 current Mid")) << "Ctrl+E merged Top into Mid";
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().rfind("Top|Mid|Back visible 1|1|1", 0), 0u) << notes.back() << ": Ctrl+Z brings back the file's layers";

  int W = 0, H = 0, panel = 0, menu = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto p = run.output.find("PANEL=");
  ASSERT_NE(p, std::string::npos);
  ASSERT_EQ(std::sscanf(run.output.c_str() + p, "PANEL=%d MENU=%d", &panel, &menu), 2);
  const auto start = tstest::readShot(dir.path(), "start", W, H);
  ASSERT_FALSE(start.empty());
  for (const char* step : {"merged", "visible", "dropped", "undone"}) {
    const auto s = tstest::readShot(dir.path(), step, W, H);
    ASSERT_FALSE(s.empty()) << step;
    EXPECT_LE(largestDifference(start, s, W, H, panel, menu), 2) << "the canvas after " << step;
  }

  // Back, Mid with everything that was visible, and the emptied new layer.
  const auto s = run.output.find("SAVED=");
  ASSERT_NE(s, std::string::npos);
  const std::string saved = run.output.substr(s + 6, run.output.find('\n', s) - s - 6);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '|'), 4) << saved << " (the composite and three layers)";
  EXPECT_EQ(saved.find("Top"), std::string::npos) << saved;
}
