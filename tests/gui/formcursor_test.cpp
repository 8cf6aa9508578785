// A brush with an image tip shows the tip's outline as its cursor, under Xvfb: the profile's
// first brush uses a triangle found by the start-up scan of "Brush/Brforms/"; the outline is dark
// over the white canvas and, after d and Alt+Backspace fill the layer with black, light over it.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTip = 64, kSize = 80;

const char* kScenario = R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
xdotool windowfocus "$wid" || true
px=$((WIDTH / 2 - 100)); py=$((HEIGHT / 2))
echo "POINTER=$px $py"
ts_to $((px + 20)) $((py + 20))
ts_to "$px" "$py"
ts_shoot white
ts_do xdotool key d
ts_do xdotool key alt+BackSpace
ts_to $((px + 1)) "$py"
ts_to "$px" "$py"
ts_shoot black
echo "SHOT_TAKEN"
)SH";

int luma(const unsigned char* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000; }

// A grey tip file: a filled triangle painted black (the file's dark paints), white around it.
void writeTriangleTip(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::vector<unsigned char> px(size_t(kTip) * kTip, 255);
  for (int y = 4; y < kTip - 4; y++)
    for (int x = 0; x < kTip; x++)
      if (std::abs(x - kTip / 2) * 2 <= y) px[size_t(y) * kTip + x] = 0;
  stbi_write_png(file.c_str(), kTip, kTip, 1, px.data(), kTip);
}

}  // namespace

TEST(GuiFormCursor, ATriangleTipsOutlineIsDarkOnWhiteAndLightOnBlack) {
  tstest::TempDir dir;
  writeTriangleTip(dir.path() / "Tessaro Studio/Brush/Brforms/Basic/triangle.png");
  ASSERT_TRUE(tstest::writeBrushLibrary(dir.path(), {{L"Triangle", false, true, float(kSize), L"Basic/triangle.png"},
                                                     {L"Small", false, true, 6},
                                                     {L"Eraser", true}}));
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  const std::string scenario = kScenario + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  auto v = tstest::scenarioValues(run.output);
  int W = 0, H = 0, px = 0, py = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  ASSERT_EQ(std::sscanf(v["POINTER"].c_str(), "%d %d", &px, &py), 2) << run.output;

  for (const bool black : {false, true}) {
    SCOPED_TRACE(black ? "black canvas" : "white canvas");
    const auto shot = tstest::readShot(dir.path(), black ? "black" : "white", W, H);
    ASSERT_FALSE(shot.empty());
    auto at = [&](int x, int y) { return &shot[(size_t(y) * W + x) * 3]; };
    const int canvas = black ? 0 : 255;
    for (const auto [x, y] : {std::pair{px - 90, py - 90}, std::pair{px + 90, py + 90}})
      EXPECT_LE(std::abs(luma(at(x, y)) - canvas), 16) << "canvas at " << x << ", " << y;
    // The crop around the pointer: the outline's pixels stand out against the canvas, and the
    // triangle shows as such: its narrow apex half has fewer outline pixels across than its base.
    const int r = kSize / 2 + 4;
    int top = 0, bottom = 0;
    for (int y = std::max(0, py - r); y < std::min(H, py + r); y++)
      for (int x = std::max(0, px - r); x < std::min(W, px + r); x++) {
        const bool stands = std::abs(luma(at(x, y)) - canvas) >= 64;
        if (stands) (y < py ? top : bottom)++;
      }
    EXPECT_GE(top + bottom, kSize) << "outline pixels around the pointer";
    EXPECT_GT(bottom, top) << "the base half holds the wide side of the triangle";
  }
}
