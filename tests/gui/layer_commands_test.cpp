// Layer commands in the running application under Xvfb, on a file of two layers, Back (opaque
// blue) and Top (a red square): Space+A and a click on the square make Top current, Layer > Clear
// takes the square away and Ctrl+Z brings it back; Ctrl+J copies Top, Ctrl+G puts the copy into a
// new folder and Ctrl+S writes the file, which then holds the copy inside a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

// Pixels of an RGB screenshot within 12 of the square's red, left of the panels at x0.
int redPixels(const std::vector<unsigned char>& img, int W, int H, int x0) {
  int n = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < std::min(W, x0); x++) {
      const unsigned char* p = &img[(size_t(y) * W + x) * 3];
      n += std::abs(p[0] - 0xd0) < 12 && std::abs(p[1] - 0x30) < 12 && std::abs(p[2] - 0x20) < 12;
    }
  return n;
}

}  // namespace

TEST(GuiLayerCommands, PickClearUndoDuplicateGroupAndSave) {
  tstest::TempDir dir;
  const std::string psd = (dir.path() / "pair.psd").string();
  ASSERT_EQ(std::system(("convert \\( -size 320x240 xc:'#3060c0' \\) \\( -size 320x240 xc:'#3060c0' -set label Back \\) "
                         "\\( -size 320x240 xc:none -fill '#d03020' -draw 'rectangle 120,60 280,180' -set label Top \\) "
                         "-depth 8 -type TrueColorAlpha -define colorspace:auto-grayscale=off '" + psd + "'")
                            .c_str()),
            0);
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  // The square is found in the first screenshot (left of the layers panel); menu titles and
  // items are where the trace says.
  const std::string scenario = R"SH(
set -e
ts_start
ts_wait_log "opened pair.psd"
ts_do xdotool mousemove --window "$wid" 20 300
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
read PX1 PY1 PX2 PY2 < <(awk '$1 == "#" && $2 == "window" && $3 == 9 { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE")
echo "PANEL=${PX1%.*}"
ts_shoot start
read SX SY < <(convert -size ${WIDTH}x${HEIGHT} -depth 8 "RGB:$TS_SHOTS/start.rgb" -crop ${PX1%.*}x${HEIGHT}+0+0 \
  -fuzz 5% -fill black +opaque '#d03020' -fill white -opaque '#d03020' -format '%@' info: |
  awk -F'[x+]' '{ print int($3 + $1 / 2), int($4 + $2 / 2) }')
echo "SQUARE=$SX $SY"
ts_do xdotool mousemove --window "$wid" $SX $SY
ts_do xdotool keydown space
ts_do xdotool keydown a
ts_do xdotool click 1
ts_do xdotool keyup a
ts_do xdotool keyup space
menu() {
  read X1 Y1 X2 Y2 < <(ts_note title 6 6)
  ts_do xdotool mousemove --window "$wid" $(((X1 + X2) / 2)) $(((Y1 + Y2) / 2))
  ts_do xdotool click 1
  read X1 Y1 X2 Y2 < <(ts_note item 30 "$1")
  ts_do xdotool mousemove --window "$wid" $((X1 + 30)) $(((Y1 + Y2) / 2))
  ts_do xdotool click 1
  ts_do xdotool mousemove --window "$wid" 20 300
}
menu 10
ts_shoot cleared
ts_do xdotool key ctrl+z
ts_shoot undone
ts_do xdotool key ctrl+j
ts_do xdotool key ctrl+g
ts_do xdotool key ctrl+s
for i in $(seq 1 300); do
  identify -format '%l|' ')SH" + psd + R"SH(' 2>/dev/null | grep -q 'Top copy' && break
  sleep 0.1
done
echo "SAVED=$(node ')SH" + std::string(TESSARO_SOURCE_DIR) + R"SH(/tests/files/agpsd/read.js' ')SH" + psd + R"SH(' 2>/dev/null | tr '\n' '~')"
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240, {psd});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  const std::vector<std::string> notes = tstest::stackNotes(hooks.trace);
  auto seen = [&](const std::string& s) { return std::find(notes.begin(), notes.end(), s) != notes.end(); };
  EXPECT_TRUE(seen("Top|Back visible 1|1 current Back")) << "the file as opened";
  EXPECT_TRUE(seen("Top|Back visible 1|1 current Top")) << "the click picked the square's layer";
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.back().find("|Top copy|Top|Back visible 1|1|1|1 current Top copy"), std::string::npos)
      << notes.back();

  int W = 0, H = 0, panel = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto p = run.output.find("PANEL=");
  ASSERT_NE(p, std::string::npos);
  ASSERT_EQ(std::sscanf(run.output.c_str() + p, "PANEL=%d", &panel), 1);
  std::vector<int> red;
  for (const char* step : {"start", "cleared", "undone"}) {
    const auto shot = tstest::readShot(dir.path(), step, W, H);
    ASSERT_FALSE(shot.empty()) << step;
    red.push_back(redPixels(shot, W, H, panel));
  }
  EXPECT_GT(red[0], 2000) << "the square shows";
  EXPECT_LT(red[1], 50) << "Layer > Clear took it away";
  EXPECT_GT(red[2], red[0] - 50) << "and ctrl+z brought it back";

  // The saved file, as ag-psd reads it: the copy inside a folder (one line per layer, "~" apart,
  // a child indented by two spaces below its open folder).
  const auto s = run.output.find("SAVED=");
  ASSERT_NE(s, std::string::npos);
  const std::string saved = run.output.substr(s + 6, run.output.find('\n', s) - s - 6);
  if (saved.empty()) GTEST_SKIP() << "node or ag-psd is missing: the saved file is not read back";
  EXPECT_NE(saved.find("|open|-|-~  Top copy|"), std::string::npos) << saved;
}
