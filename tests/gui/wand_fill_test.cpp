// The magic wand, the bucket fill and the gradient in the running application under Xvfb, on an
// opened picture of two black rings on paper, the colours made black and white first (d): the
// wand clicked inside the left ring selects its inside (ants along the ring's inner edge, nothing
// else changes), ctrl+d drops the selection and the bucket clicked inside the right ring fills
// only its inside, and a gradient dragged across the layer covers all of it, rings included, with
// a ramp along the drag. The three canvases, stacked, are compared with the reviewed
// tests/gui/wand-fill-gradient-reference.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;  // the picture
constexpr unsigned char kPaper[3] = {0xf0, 0xe0, 0xb0};
// The rings: centres (150, 200) and (450, 200), radius 80, 4 px wide (78..82).
constexpr double kLeftX = 150, kRightX = 450, kRingY = 200, kRadius = 80;

struct Shot {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

bool near(const unsigned char* p, const unsigned char* q, int tolerance) {
  for (int i = 0; i < 3; i++)
    if (std::abs(p[i] - q[i]) > tolerance) return false;
  return true;
}

}  // namespace

TEST(GuiWandFillGradient, WandSelectsARingsInsideTheBucketFillsAnotherAndAGradientCoversTheLayer) {
  tstest::TempDir dir;
  const std::string d = dir.path().string();
  const std::string picture = d + "/rings.png";
  ASSERT_EQ(std::system(("convert -size 600x400 xc:'#f0e0b0' -fill none -stroke black -strokewidth 4 "
                         "-draw 'circle 150,200 230,200' -draw 'circle 450,200 530,200' '" + picture + "'")
                            .c_str()),
            0);
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = "", .trace = false});
  // Document points become window points through the canvas's box, found by the paper colour.
  const std::string scenario = R"SH(
set -e
ts_start
ts_wait_log "opened rings.png"
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
xdotool windowfocus "$wid" || true
park
ts_shoot before
read CW CH CX CY < <(convert -size ${WIDTH}x${HEIGHT} -depth 8 "RGB:$TS_SHOTS/before.rgb" \
  -fuzz 3% -fill black +opaque '#f0e0b0' -fill white -opaque '#f0e0b0' -format '%@' info: |
  awk -F'[x+]' '{ print $1, $2, $3, $4 }')
echo "CANVAS=$CX $CY $CW $CH"
to() { ts_do xdotool mousemove --window "$wid" $((CX + $1 * CW / 600)) $((CY + $2 * CH / 400)); }
ts_do xdotool key d
ts_do xdotool key w
to 150 200
ts_do xdotool click 1
park
ts_shoot wand
ts_do xdotool key ctrl+d
ts_do xdotool keydown space
ts_do xdotool key f
ts_do xdotool keyup space
to 450 200
ts_do xdotool click 1
park
ts_shoot fill
ts_do xdotool keydown space
ts_do xdotool key g
ts_do xdotool keyup space
to 100 350
ts_do xdotool mousedown 1
for x in 200 300 400 500; do to $x 350; done
ts_do xdotool mouseup 1
park
ts_shoot gradient
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), tstest::kScenarioDeadline, {picture});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  auto values = tstest::scenarioValues(run.output);
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto box = tstest::numbers(values["CANVAS"]);
  ASSERT_EQ(box.size(), 4u) << run.output;
  const int cx = int(box[0]), cy = int(box[1]), cw = int(box[2]), ch = int(box[3]);
  ASSERT_TRUE(cw > 200 && ch > 100 && cx + cw <= W && cy + ch <= H) << values["CANVAS"];
  const double scale = double(cw) / kW;
  ASSERT_NEAR(double(ch) / kH, scale, 0.02) << "the canvas box is the whole picture";

  const auto shot = [&](const char* name) {
    Shot s{W, H, tstest::readShot(dir.path(), name, W, H)};
    EXPECT_FALSE(s.rgb.empty()) << name;
    s.rgb.resize(size_t(W) * H * 3);
    return s;
  };
  const Shot before = shot("before"), wand = shot("wand"), fill = shot("fill"), gradient = shot("gradient");
  std::vector<unsigned char> stacked;
  for (const Shot* s : {&wand, &fill, &gradient})
    for (int y = cy; y < cy + ch; y++) stacked.insert(stacked.end(), s->at(cx, y), s->at(cx, y) + size_t(cw) * 3);
  const std::string why = tstest::differenceFromReference(stacked, cw, 3 * ch, "wand-fill-gradient");
  EXPECT_TRUE(why.empty()) << why;
  // How far screen pixel (x, y) lies from a ring's centre, in document pixels.
  const auto distance = [&](int x, int y, double ringX) {
    return std::hypot((x + 0.5 - cx) / scale - ringX, (y + 0.5 - cy) / scale - kRingY);
  };
  const auto changed = [&](const Shot& a, const Shot& b, auto where) {
    int n = 0;
    for (int y = cy + 2; y < cy + ch - 2; y++)
      for (int x = cx + 2; x < cx + cw - 2; x++)
        n += where(x, y) && !near(a.at(x, y), b.at(x, y), 0);
    return n;
  };

  // The wand: ants just inside the left ring, nothing changed anywhere else.
  const int ants = changed(before, wand, [&](int x, int y) { return distance(x, y, kLeftX) < kRadius; });
  EXPECT_GT(ants, int(2 * M_PI * 70 * scale)) << "ants along the left ring's inner edge";
  EXPECT_EQ(changed(before, wand, [&](int x, int y) { return distance(x, y, kLeftX) < kRadius - 8; }), 0)
      << "the ants follow the ring, not a box or the middle";
  EXPECT_EQ(changed(before, wand, [&](int x, int y) { return distance(x, y, kLeftX) > kRadius + 2; }), 0)
      << "nothing outside the left ring";

  // The bucket: the right ring's inside takes one colour other than the paper; the rest is as
  // before (the selection dropped: no ants).
  const int sx = cx + int(kRightX * scale), sy = cy + int(kRingY * scale);
  const unsigned char* filled = fill.at(sx, sy);
  EXPECT_FALSE(near(filled, kPaper, 30)) << "the right ring's inside is filled";
  int inside = 0, uneven = 0;
  for (int y = cy; y < cy + ch; y++)
    for (int x = cx; x < cx + cw; x++)
      if (distance(x, y, kRightX) < kRadius - 4) inside++, uneven += !near(fill.at(x, y), filled, 3);
  EXPECT_EQ(uneven, 0) << "of " << inside << " pixels inside the right ring";
  EXPECT_EQ(changed(before, fill, [&](int x, int y) { return distance(x, y, kRightX) > kRadius + 2; }), 0)
      << "nothing outside the right ring: no ants, no leak through the ring";

  // The gradient: each column one colour from top to bottom (rings and fill covered), the start
  // colour left of the drag, the end colour right of it and a steady ramp between.
  int columnsUneven = 0;
  for (int x = cx + 2; x < cx + cw - 2; x++)
    for (int y = cy + 2; y < cy + ch - 2; y++)
      if (!near(gradient.at(x, y), gradient.at(x, cy + 2), 6)) {
        columnsUneven++;
        break;
      }
  EXPECT_EQ(columnsUneven, 0) << "the whole layer is covered";
  const auto level = [&](double docX) {
    const unsigned char* p = gradient.at(cx + int(docX * scale), cy + int(300 * scale));
    return p[0] + p[1] + p[2];
  };
  const int start = level(50), end = level(550);
  ASSERT_GT(std::abs(end - start), 300) << "the ramp runs between two different colours";
  EXPECT_NEAR(level(90), start, 6);
  EXPECT_NEAR(level(510), end, 6);
  for (int x = 110; x < 490; x += 20) {
    const double t = (x - 100) / 400.0;
    EXPECT_NEAR(level(x), start + (end - start) * t, 0.04 * std::abs(end - start)) << "column " << x;
  }
}
