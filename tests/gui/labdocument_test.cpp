// A Lab PSD in the whole application under Xvfb, as a new user meets it: opened from the command
// line, its patches show in their true colours, and Save As PNG writes those same colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "windows/_collib.h"

namespace {

constexpr int kPatch = 48, kCols = 3, kRows = 2, kW = kPatch * kCols, kH = kPatch * kRows;

// Lab bytes of the patches, row by row: saturated colours, far from the interface's greys and
// from each other, all inside sRGB.
const uint8_t kPatches[kCols * kRows][3] = {
    {140, 180, 170},  // red
    {180, 100, 200},  // yellow green
    {100, 150, 70},   // violet
    {160, 100, 110},  // teal
    {90, 160, 160},   // brown
    {215, 125, 185},  // yellow
};

// A flattened 8-bit Lab PSD: header, empty colour-mode, resource and layer sections, then the
// raw L, a and b planes.
void writeLabPsd(const std::string& path) {
  std::vector<uint8_t> f;
  auto u16 = [&](unsigned v) { f.push_back(uint8_t(v >> 8)), f.push_back(uint8_t(v)); };
  auto u32 = [&](unsigned v) { u16(v >> 16), u16(v & 0xffff); };
  for (char c : std::string("8BPS")) f.push_back(uint8_t(c));
  u16(1);
  f.insert(f.end(), 6, 0);
  u16(3), u32(kH), u32(kW), u16(8), u16(9);  // three channels, depth 8, Lab
  u32(0), u32(0), u32(0);
  u16(0);  // raw planes
  for (int ch = 0; ch < 3; ch++)
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) f.push_back(kPatches[(y / kPatch) * kCols + x / kPatch][ch]);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
}

struct Rgb {
  int r, g, b;
};

Rgb tableRgb(int i) {
  uint8_t rgb[3];
  _mlab::labToRgbBytes(1, kPatches[i], rgb);  // set 1, which Lab PSDs open in
  return {rgb[0], rgb[1], rgb[2]};
}

bool near(const unsigned char* p, Rgb c, int tolerance) {
  return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

}  // namespace

TEST(GuiLabDocument, PatchesShowAndExportInTheTablesColours) {
  tstest::TempDir data;
  const auto file = [&](const char* name) { return (data.path() / name).string(); };
  writeLabPsd(file("patches.psd"));
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false, .savePanel = "patches.png"});
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "opened patches.psd"
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3))
ts_shoot screen
ts_do xdotool key ctrl+shift+s
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 240, {file("patches.psd")});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("opened patches.psd in document 1 (144 x 96)"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("message box"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  // The exported picture: every pixel of each patch is the table's colour.
  ASSERT_EQ(tstest::runOut("identify -format '%m %wx%h' '" + file("patches.png") + "'"), "PNG 144x96");
  ASSERT_EQ(std::system(("convert '" + file("patches.png") + "' -depth 8 'RGB:" + file("png.rgb") + "'").c_str()), 0);
  const auto png = tstest::readFileBytes(file("png.rgb"));
  ASSERT_EQ(png.size(), size_t(kW) * kH * 3);
  for (int i = 0; i < kCols * kRows; i++) {
    const Rgb want = tableRgb(i);
    int wrong = 0;
    for (int y = (i / kCols) * kPatch; y < (i / kCols + 1) * kPatch; y++)
      for (int x = (i % kCols) * kPatch; x < (i % kCols + 1) * kPatch; x++)
        wrong += !near(&png[(size_t(y) * kW + x) * 3], want, 0);
    EXPECT_EQ(wrong, 0) << "patch " << i << " in the PNG, wanted " << want.r << " " << want.g << " " << want.b;
  }

  // The screen: each patch's colour covers a patch-sized area of the window (the view may scale
  // the document, so at least half a patch), and the Lab bytes read as RGB show nowhere.
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto screen = tstest::readShot(data.path(), "screen", W, H);
  ASSERT_FALSE(screen.empty());
  for (int i = 0; i < kCols * kRows; i++) {
    const Rgb want = tableRgb(i), raw{kPatches[i][0], kPatches[i][1], kPatches[i][2]};
    int shown = 0, rawShown = 0;
    for (size_t p = 0; p < size_t(W) * H; p++) {
      shown += near(&screen[p * 3], want, 0);
      rawShown += near(&screen[p * 3], raw, 0);
    }
    EXPECT_GE(shown, kPatch * kPatch / 2) << "patch " << i << " on screen, wanted " << want.r << " " << want.g << " "
                                          << want.b;
    EXPECT_LT(rawShown, 10) << "patch " << i << "'s Lab bytes shown as RGB";
  }
}
