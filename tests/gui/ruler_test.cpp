// The drawing aids as a new user meets them, under Xvfb, on a 600 x 400 canvas at zoom 1. A
// keyboard preset gives the ruler's on switch (entry 77) the key k. The user switches the ruler
// on, drags the line's second handle so that the ruler runs at 30 degrees, and makes a wavy drag:
// the paint stays within the brush's reach of the line through the stroke's start. With the ruler
// off again, Shift+click paints a straight line from the end of that stroke. Then g shows the
// perspective guides: the horizon, the ground line and the two rays through the side handles.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "brushscenario.h"
#include "support/testsupport.h"
#include "windows/_keyboard.h"

namespace {

constexpr int kW = 600, kH = 400;
constexpr int kKeyK = 50;  // program key number of k
// The ruler's line after the handle drag: from linePoint1 (300, 200) to (430, 275).
constexpr double kRulerX1 = 300, kRulerY1 = 200, kRulerX2 = 430, kRulerY2 = 275;
// The wavy stroke starts at S and wanders up to 25 px across the ruler's direction; it ends on
// the line through S. The Shift line then runs from its end to P2, away from the stroke.
constexpr double kSx = 80, kSy = 60, kP2x = 560, kP2y = 60;
constexpr int kWaves = 24;

struct Pt {
  double x, y;
};

std::vector<Pt> wavyPath() {
  const double ang = std::atan2(kRulerY2 - kRulerY1, kRulerX2 - kRulerX1);
  std::vector<Pt> p;
  for (int i = 0; i <= kWaves; i++) {
    const double along = 16.0 * i, across = i == kWaves ? 0 : 25 * std::sin(i * 1.3);
    p.push_back({std::round(kSx + along * std::cos(ang) - across * std::sin(ang)),
                 std::round(kSy + along * std::sin(ang) + across * std::cos(ang))});
  }
  return p;
}

double offLine(double x, double y, double ax, double ay, double ang) {
  return std::fabs(-(x - ax) * std::sin(ang) + (y - ay) * std::cos(ang));
}

double toSegment(double x, double y, Pt a, Pt b) {
  const double bx = b.x - a.x, by = b.y - a.y;
  const double t = std::clamp(((x - a.x) * bx + (y - a.y) * by) / (bx * bx + by * by), 0.0, 1.0);
  return std::hypot(x - a.x - t * bx, y - a.y - t * by);
}

}  // namespace

TEST(RulerScenario, RulerStrokeShiftLineAndGuides) {
  tstest::TempDir dir;
  // the keyboard preset of a user who gave the ruler's switch a key
  {
    _keyboard kb;
    kb.init();
    kb.entries[77].keys.key[0] = kKeyK;
    ASSERT_TRUE(kb.savePresetFile(dir.path() / "Tessaro Studio" / "Data" / "prs1.kbd"));
  }
  const std::vector<Pt> path = wavyPath();
  std::string moves;
  for (size_t i = 1; i < path.size(); i++)
    moves += "at \"$ox + " + std::to_string(path[i].x) + "\" \"$oy + " + std::to_string(path[i].y) + "\"\n";
  const tstest::ScenarioHooks hooks(dir.path(), {.trace = false});
  const std::string scenario = std::string(tstest::kBrushScenarioHelpers) + R"(
ts_do xdotool key k
at "$ox + 374" "$oy + 200"
ts_do xdotool mousedown 1
at "$ox + 400" "$oy + 240"
at "$ox + 430" "$oy + 275"
ts_do xdotool mouseup 1
at "$ox + )" + std::to_string(path[0].x) +
                               "\" \"$oy + " + std::to_string(path[0].y) + R"("
ts_do xdotool mousedown 1
)" + moves + R"(ts_do xdotool mouseup 1
ts_do xdotool key k
at "$ox + )" + std::to_string(kP2x) +
                               "\" \"$oy + " + std::to_string(kP2y) + R"("
ts_do xdotool keydown shift
ts_do xdotool click 1
ts_do xdotool keyup shift
at "$ox + 300" "$oy + 450"
ts_shoot stroke
ts_do xdotool key g
at "$ox + 300" "$oy + 460"
ts_shoot guides
echo "SHOTS_TAKEN"
)" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 240);
  ASSERT_NE(run.output.find("SHOTS_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump)) << run.output;
  ASSERT_EQ(view.width, kW);
  ASSERT_EQ(view.height, kH);
  const int ww = view.windowWidth, wh = view.windowHeight;
  const int ox = int(view.offsetX), oy = int(view.offsetY);
  const auto shot = tstest::readShot(dir.path(), "stroke", ww, wh), guides = tstest::readShot(dir.path(), "guides", ww, wh);
  ASSERT_FALSE(shot.empty());
  ASSERT_FALSE(guides.empty());
  auto differs = [&](const std::vector<unsigned char>& a, int x, int y, bool fromDump) {
    const unsigned char* s = &a[(size_t(y + oy) * ww + size_t(x + ox)) * 3];
    const unsigned char* d = fromDump ? &view.rgba[(size_t(y) * kW + size_t(x)) * 4] : &shot[(size_t(y + oy) * ww + size_t(x + ox)) * 3];
    int diff = 0;
    for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(s[c]) - int(d[c])));
    return diff > 24;
  };
  auto paintedNear = [&](double x, double y, int r) {
    for (int j = -r; j <= r; j++)
      for (int i = -r; i <= r; i++) {
        const int px = int(x) + i, py = int(y) + j;
        if (px >= 0 && py >= 0 && px < kW && py < kH && differs(shot, px, py, true)) return true;
      }
    return false;
  };

  // The canvas part of both shots stays in the build folder for a look.
  const auto strokeCrop = tstest::cropShot(shot, ww, ox, oy, kW, kH), guidesCrop = tstest::cropShot(guides, ww, ox, oy, kW, kH);
  stbi_write_png("ruler-stroke.png", kW, kH, 3, strokeCrop.data(), kW * 3);
  stbi_write_png("ruler-guides.png", kW, kH, 3, guidesCrop.data(), kW * 3);

  // The wavy stroke: everything painted outside the Shift line lies near the line through S.
  const double ang = std::atan2(kRulerY2 - kRulerY1, kRulerX2 - kRulerX1);
  const Pt end = path.back();
  double farthest = 0, along = 0;
  int farX = 0, farY = 0;
  int count = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      if (!differs(shot, x, y, true)) continue;
      count++;
      if (toSegment(x + 0.5, y + 0.5, end, {kP2x, kP2y}) < 16) continue;
      if (offLine(x + 0.5, y + 0.5, kSx, kSy, ang) > farthest) farX = x, farY = y;
      farthest = std::max(farthest, offLine(x + 0.5, y + 0.5, kSx, kSy, ang));
      along = std::max(along, (x - kSx) * std::cos(ang) + (y - kSy) * std::sin(ang));
    }
  ASSERT_GT(count, 300) << "nothing was painted\n" << run.output;
  // The brush's radius, read off the Shift line (painted at full pressure) across its middle.
  const double sa = std::atan2(kP2y - end.y, kP2x - end.x), mx = (end.x + kP2x) / 2, my = (end.y + kP2y) / 2;
  double radius = 0;
  for (int y = int(my) - 40; y <= int(my) + 40; y++)
    for (int x = int(mx) - 40; x <= int(mx) + 40; x++) {
      const double px = x + 0.5 - mx, py = y + 0.5 - my;
      if (std::fabs(px * std::cos(sa) + py * std::sin(sa)) > 3 || !differs(shot, x, y, true)) continue;
      radius = std::max(radius, std::fabs(-px * std::sin(sa) + py * std::cos(sa)));
    }
  ASSERT_GT(radius, 2) << "no Shift line across its middle";
  // Radius + 1, and one more pixel: the shot places the canvas at a whole-pixel offset and the
  // two strokes cross the pixel grid at different angles. Without the ruler the waves reach 25 px
  // farther.
  EXPECT_LE(farthest, radius + 2) << "the stroke left the ruler (brush radius " << radius << ") at " << farX << "," << farY;
  EXPECT_GT(along, 300) << "the stroke did not follow the ruler's direction";
  // the Shift line runs straight from the stroke's end to the click
  for (double t : {0.25, 0.5, 0.75}) {
    const double x = end.x + (kP2x - end.x) * t, y = end.y + (kP2y - end.y) * t;
    EXPECT_TRUE(paintedNear(x, y, 4)) << "no Shift line at " << x << "," << y;
  }

  // The guides on a 600 x 400 document: O (300, 200), the ground line 150 below it, rays from O
  // through (150, 350) and (450, 350). Seen against the shot before g; paint-free places.
  auto guideAt = [&](int x, int y) {
    for (int j = -1; j <= 1; j++)
      if (differs(guides, x, y + j, false)) return true;
    return false;
  };
  EXPECT_TRUE(guideAt(20, 200)) << "horizon";
  EXPECT_TRUE(guideAt(580, 200)) << "horizon";
  EXPECT_TRUE(guideAt(20, 350)) << "ground line";
  EXPECT_TRUE(guideAt(580, 350)) << "ground line";
  EXPECT_TRUE(guideAt(225, 275)) << "left ray";
  EXPECT_TRUE(guideAt(375, 275)) << "right ray";
  EXPECT_FALSE(guideAt(300, 100)) << "nothing above the horizon";
  EXPECT_FALSE(guideAt(300, 275)) << "nothing between the rays";
}
