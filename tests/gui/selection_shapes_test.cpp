// The selection shapes in the running application under Xvfb: a freehand lasso loop, a polygon
// closed by a click on its first corner, a rectangle and an ellipse. While each is drawn its
// outline shows along the pointer's path; once it is made, marching ants run along it and the
// previous shape's ants are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

constexpr int kW = 600, kH = 400;

struct Pt {
  double x, y;
};
using Path = std::vector<Pt>;

Path circle(double cx, double cy, double rx, double ry, int steps, double turns = 1) {
  Path p;
  for (int i = 0; i <= steps; i++) {
    const double t = 2 * M_PI * turns * i / steps;
    p.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
  }
  return p;
}

double distanceTo(const Path& l, double x, double y) {
  double best = 1e30;
  for (size_t i = 0; i + 1 < l.size(); i++) {
    const double ax = l[i].x, ay = l[i].y, bx = l[i + 1].x - ax, by = l[i + 1].y - ay, len = bx * bx + by * by;
    const double t = len > 0 ? std::clamp(((x - ax) * bx + (y - ay) * by) / len, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(x - ax - t * bx, y - ay - t * by));
  }
  return best;
}

// Points every 4 px along a path.
Path along(const Path& l) {
  Path out;
  for (size_t i = 0; i + 1 < l.size(); i++) {
    const double len = std::hypot(l[i + 1].x - l[i].x, l[i + 1].y - l[i].y);
    for (double s = 0; s < len; s += 4)
      out.push_back({l[i].x + (l[i + 1].x - l[i].x) * s / len, l[i].y + (l[i + 1].y - l[i].y) * s / len});
  }
  return out;
}

// A window shot compared with the one before anything was drawn, in document pixels.
struct Changes {
  std::vector<unsigned char> changed;  // kW x kH
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < kW && y < kH && changed[size_t(y) * kW + x]; }
  bool near(double x, double y, int r) const {
    for (int j = -r; j <= r; j++)
      for (int i = -r; i <= r; i++)
        if (at(int(x) + i, int(y) + j)) return true;
    return false;
  }
  // Share of the points along the path with a change within r.
  double coverage(const Path& l, int r) const {
    const Path pts = along(l);
    int hit = 0;
    for (const Pt& p : pts) hit += near(p.x, p.y, r);
    return pts.empty() ? 0 : double(hit) / pts.size();
  }
  // Changed pixels farther than r from every one of the paths: "none", or how many and where.
  // The pointer's own picture is left out: 32 px either way of the pointer.
  std::string strays(const std::vector<const Path*>& paths, double r, Pt pointer = {-1000, -1000}) const {
    int n = 0, x1 = kW, y1 = kH, x2 = -1, y2 = -1;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        if (!at(x, y) || (std::abs(x - pointer.x) <= 32 && std::abs(y - pointer.y) <= 32)) continue;
        bool close = false;
        for (const Path* l : paths) close = close || distanceTo(*l, x + 0.5, y + 0.5) <= r;
        if (close) continue;
        n++;
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
    if (!n) return "none";
    return std::to_string(n) + " in " + std::to_string(x1) + "," + std::to_string(y1) + " .. " + std::to_string(x2) +
           "," + std::to_string(y2);
  }
};

}  // namespace

TEST(GuiSelectionShapes, OutlinesWhileDrawingAndAntsAfterEachShape) {
  tstest::TempDir dir;
  // The selections are undo steps: the close question is answered "don't save".
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = std::to_string(kW) + "x" + std::to_string(kH) + ",1,0"});
  // Document points of the four shapes; the pointer visits them in whole pixels.
  const Path loop = circle(150, 130, 70, 70, 36);
  const Path polygon = {{330, 40}, {540, 50}, {520, 170}, {350, 160}, {330, 40}};
  const Path rect = {{60, 240}, {260, 240}, {260, 370}, {60, 370}, {60, 240}};
  const Path ellipse = circle(430, 290, 90, 60, 180);
  auto moves = [](const Path& l, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to; i++)
      s += "canvas " + std::to_string(std::lround(l[i].x)) + " " + std::to_string(std::lround(l[i].y)) + "\n";
    return s;
  };
  const std::string scenario = std::string(R"SH(
set -e
ts_start_canvas
read TX TY TX2 TY2 < <(awk '$1 == "#" && $2 == "window" && $3 == 15 { print $4, $5, $6, $7; exit }' "$TESSARO_INPUT_TRACE")
echo "OFFSET=$ox,$oy"
canvas() { ts_do xdotool mousemove --window "$wid" $((ox + $1)) $((oy + $2)); }
click() { canvas "$1" "$2"; ts_do xdotool click 1; }
# the tool box's button at place $1 clicked with Shift: the rectangle's ellipse, the lasso's polygon
shiftButton() {
  read X Y < <(awk -v x="$TX" -v y="$TY" -v x2="$TX2" -v p="$1" 'BEGIN { s = (x2 - x) / 40; printf "%d %d\n", x + s * 20, y + s * (16 + 33 * p + 16.5) }')
  ts_do xdotool mousemove --window "$wid" "$X" "$Y"
  ts_do xdotool keydown shift
  ts_do xdotool click 1
  ts_do xdotool keyup shift
}
canvas -60 200
ts_shoot before
ts_do xdotool key l
canvas 220 130
ts_do xdotool mousedown 1
)SH") + moves(loop, 1, 25) + "ts_shoot loop-drawing\n" + moves(loop, 25, loop.size()) +
                               R"SH(ts_do xdotool mouseup 1
canvas -60 200
ts_shoot loop-ants
shiftButton 3
click 330 40
click 540 50
click 520 170
click 350 160
canvas 400 120
ts_shoot polygon-drawing
click 332 42
canvas -60 200
ts_shoot polygon-ants
ts_do xdotool key m
canvas 60 240
ts_do xdotool mousedown 1
)SH" + moves(Path{{100, 260}, {150, 300}, {200, 330}, {240, 360}, {260, 370}}, 0, 5) +
                               R"SH(ts_shoot rect-drawing
ts_do xdotool mouseup 1
canvas -60 200
ts_shoot rect-ants
shiftButton 2
canvas 430 290
ts_do xdotool mousedown 1
)SH" + moves(Path{{450, 300}, {480, 320}, {500, 340}, {520, 350}}, 0, 4) +
                               R"SH(ts_shoot ellipse-drawing
ts_do xdotool mouseup 1
canvas -60 200
ts_shoot ellipse-ants
echo "SHOT_TAKEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), 300);
  ASSERT_NE(run.output.find("SHOT_TAKEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  tstest::CanvasDump view;
  ASSERT_TRUE(view.read(hooks.dump));
  const int ww = view.windowWidth, wh = view.windowHeight, ox = int(view.offsetX), oy = int(view.offsetY);
  ASSERT_TRUE(ox >= 0 && oy >= 0 && ox + kW <= ww && oy + kH <= wh) << ox << "," << oy;
  const auto before = tstest::readShot(dir.path(), "before", ww, wh);
  ASSERT_FALSE(before.empty());
  auto changes = [&](const char* name) {
    const auto shot = tstest::readShot(dir.path(), name, ww, wh);
    Changes c;
    c.changed.assign(size_t(kW) * kH, 0);
    EXPECT_FALSE(shot.empty()) << name;
    if (shot.empty()) return c;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        const size_t i = (size_t(y + oy) * ww + size_t(x + ox)) * 3;
        int diff = 0;
        for (int k = 0; k < 3; k++) diff = std::max(diff, std::abs(int(shot[i + k]) - int(before[i + k])));
        c.changed[size_t(y) * kW + x] = diff > 24;
      }
    return c;
  };

  // The freehand path trails the pointer a little and is smoothed: its outline keeps near the loop.
  const Path loopSoFar(loop.begin(), loop.begin() + 22);
  const Changes loopDrawing = changes("loop-drawing"), loopAnts = changes("loop-ants");
  EXPECT_GT(loopDrawing.coverage(loopSoFar, 4), 0.9) << "the freehand outline follows the pointer";
  EXPECT_EQ(loopDrawing.strays({&loop}, 6, loop[24]), "none");
  EXPECT_GT(loopAnts.coverage(Path(loop.begin(), loop.end() - 3), 4), 0.9) << "ants along the loop";
  EXPECT_EQ(loopAnts.strays({&loop}, 6), "none");

  const Path polygonSoFar = {{330, 40}, {540, 50}, {520, 170}, {350, 160}, {400, 120}};
  const Changes polygonDrawing = changes("polygon-drawing"), polygonAnts = changes("polygon-ants");
  EXPECT_GT(polygonDrawing.coverage(polygonSoFar, 2), 0.95) << "the clicked sides and the rubber band";
  EXPECT_EQ(polygonDrawing.strays({&polygonSoFar, &loop}, 6, {400, 120}), "none") << "the loop's ants stay till it closes";
  EXPECT_LT(polygonDrawing.coverage({{350, 160}, {330, 40}}, 1), 0.5) << "the polygon is still open";
  EXPECT_GT(polygonAnts.coverage(polygon, 3), 0.95) << "closed on the first corner: ants all round";
  EXPECT_EQ(polygonAnts.strays({&polygon}, 4), "none") << "the loop's ants are gone";

  const Changes rectDrawing = changes("rect-drawing"), rectAnts = changes("rect-ants");
  EXPECT_GT(rectDrawing.coverage(rect, 2), 0.95);
  EXPECT_EQ(rectDrawing.strays({&rect, &polygon}, 4, {260, 370}), "none");
  EXPECT_GT(rectAnts.coverage(rect, 3), 0.95);
  EXPECT_EQ(rectAnts.strays({&rect}, 4), "none");

  const Changes ellipseDrawing = changes("ellipse-drawing"), ellipseAnts = changes("ellipse-ants");
  EXPECT_GT(ellipseDrawing.coverage(ellipse, 2), 0.95);
  EXPECT_EQ(ellipseDrawing.strays({&ellipse, &rect}, 4, {520, 350}), "none");
  EXPECT_GT(ellipseAnts.coverage(ellipse, 3), 0.95);
  EXPECT_EQ(ellipseAnts.strays({&ellipse}, 4), "none");
}
