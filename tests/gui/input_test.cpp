// The whole application under Xvfb, driven by xdotool: pointer moves, presses, a drag, double
// clicks over the canvas and over a panel, the wheel and a drag to the window's bottom-right
// corner reach the interface as messages at the right view and document points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace {
struct Msg {
  unsigned msg;
  double x, y, dx, dy;
};

struct Trace {
  std::vector<Msg> msgs;
  std::vector<std::string> notes;
};

Trace readTrace(const std::filesystem::path& p) {
  Trace t;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      t.notes.push_back(line.substr(2));
      continue;
    }
    std::istringstream ls(line);
    Msg m{};
    if (ls >> m.msg >> m.x >> m.y >> m.dx >> m.dy) t.msgs.push_back(m);
  }
  return t;
}

// First message msg at (x, y), searching from index from; -1 when there is none.
int find(const Trace& t, unsigned msg, double x, double y, int from = 0) {
  for (int i = from; i < int(t.msgs.size()); ++i)
    if (t.msgs[size_t(i)].msg == msg && t.msgs[size_t(i)].x == x && t.msgs[size_t(i)].y == y) return i;
  return -1;
}
}  // namespace

TEST(GuiInput, PointerWheelAndCornerReachTheInterfaceAtTheirPoints) {
  tstest::TempDir data;
  // The save panel's hook reports the question box's place, so the scenario can answer it.
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  const auto& tracePath = hooks.trace;
  // The right-hand panel's rectangle comes from the trace's window notes, written when start-up
  // settled; the double click lands in its middle.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
read PX PY <<<"$(awk -v w=$WIDTH '$1 == "#" && $2 == "window" && $4 > w / 2 && $6 - $4 > 100 && $7 - $5 > 100 {
  print int(($4 + $6) / 2), int(($5 + $7) / 2); exit }' "$TESSARO_INPUT_TRACE")"
echo "PANEL=$PX,$PY"
ts_do xdotool mousemove --window "$wid" 100 120
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 300 200
ts_do xdotool mousedown 1
ts_do xdotool mousemove --window "$wid" 340 230
ts_do xdotool mouseup 1
ts_do xdotool mousemove --window "$wid" 400 300
ts_do xdotool click --repeat 2 --delay 60 1
ts_do xdotool click 4
ts_do xdotool click 5
ts_do xdotool mousemove --window "$wid" $PX $PY
ts_do xdotool click --repeat 2 --delay 60 1
ts_do xdotool mousemove --window "$wid" 500 500
ts_do xdotool mousedown 1
ts_do xdotool mousemove --window "$wid" $((WIDTH + 50)) $((HEIGHT + 50))
ts_do xdotool mouseup 1
kill -0 "$APP_PID"
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();  // the drags painted: closing asks about the document
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 240);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;

  Trace t = readTrace(tracePath);
  std::string raw;
  {
    std::ifstream in(tracePath);
    std::stringstream ss;
    ss << in.rdbuf();
    raw = ss.str();
  }
  SCOPED_TRACE("input trace:\n" + raw);
  ASSERT_FALSE(t.msgs.empty()) << run.output;

  // Start-up note: view size, the display rate (Xvfb reports none, so the fallback 120) and the
  // document points of the view's two corners.
  double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
  int vw = 0, vh = 0;
  float rate = 0;
  bool haveView = false, hidden = false;
  for (const auto& n : t.notes) {
    if (std::sscanf(n.c_str(), "view %d %d refreshrate %f docmap %lf %lf %lf %lf", &vw, &vh, &rate, &a0, &a1, &b0, &b1) == 7)
      haveView = true;
    if (n == "cursor hidden") hidden = true;
  }
  ASSERT_TRUE(haveView);
  EXPECT_EQ(vw, W);
  EXPECT_EQ(vh, H);
  EXPECT_FLOAT_EQ(rate, 120.0f);
  EXPECT_TRUE(hidden) << "the system cursor is hidden over the view";

  // Document points follow the view's mapping of its corners (no rotation at start-up) until
  // the wheel zooms the view.
  for (const Msg& m : t.msgs) {
    if (m.msg == 523) break;
    EXPECT_NEAR(m.dx, a0 + (b0 - a0) * m.x / W, 0.01) << m.msg << " at " << m.x << "," << m.y;
    EXPECT_NEAR(m.dy, a1 + (b1 - a1) * m.y / H, 0.01) << m.msg << " at " << m.x << "," << m.y;
  }

  // Move and click.
  int mv = find(t, 512, 100, 120);
  ASSERT_GE(mv, 0);
  int dn = find(t, 513, 100, 120, mv);
  ASSERT_GT(dn, mv);
  EXPECT_GT(find(t, 514, 100, 120, dn), dn);
  // Drag: press, move with the button held, release where the drag ended.
  int d0 = find(t, 513, 300, 200);
  ASSERT_GE(d0, 0);
  int d1 = find(t, 512, 340, 230, d0);
  ASSERT_GT(d1, d0);
  EXPECT_GT(find(t, 514, 340, 230, d1), d1);
  // Double click: with no panel under the pointer it is recognised but not consumed, so both
  // presses reach the interface.
  int c0 = find(t, 513, 400, 300);
  ASSERT_GE(c0, 0);
  EXPECT_GT(find(t, 513, 400, 300, c0 + 1), c0);
  bool dbl = find(t, 515, 400, 300) >= 0;
  for (const auto& n : t.notes) dbl = dbl || n == "double click over the canvas 400.00 300.00";
  EXPECT_TRUE(dbl);
  // Double click over the right-hand panel: the first press reaches the interface as 513, the
  // second is consumed as 515 at the same point and is no press of its own.
  auto pa = run.output.find("PANEL=");
  ASSERT_NE(pa, std::string::npos);
  int px = 0, py = 0;
  ASSERT_EQ(std::sscanf(run.output.c_str() + pa, "PANEL=%d,%d", &px, &py), 2) << run.output;
  bool inWindow = false;
  for (const auto& n : t.notes) {
    int id = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(n.c_str(), "window %d %lf %lf %lf %lf", &id, &x0, &y0, &x1, &y1) == 5)
      inWindow = inWindow || (x0 < px && px < x1 && y0 < py && py < y1);
  }
  EXPECT_TRUE(inWindow) << "the panel point lies in no window the start-up notes list";
  EXPECT_GT(px, W / 2);
  int q0 = find(t, 513, px, py);
  ASSERT_GE(q0, 0) << "the first press over the panel";
  int q1 = find(t, 515, px, py, q0);
  EXPECT_GT(q1, q0) << "no double click over the panel";
  EXPECT_EQ(find(t, 513, px, py, q0 + 1), -1) << "the second press went on as a press";
  // Wheel forward and backward.
  EXPECT_GE(find(t, 523, 400, 300), 0);
  EXPECT_GE(find(t, 524, 400, 300), 0);
  // A drag to the bottom-right corner, y counted from the top. The window fills the screen, so
  // the pointer stops on the last pixel, (W - 1, H - 1); the corner itself, (W, H), is where the
  // start-up note's second mapped point lies.
  int e0 = find(t, 513, 500, 500);
  ASSERT_GE(e0, 0);
  int e1 = find(t, 514, W - 1, H - 1, e0);
  ASSERT_GT(e1, e0) << "no release at the bottom-right pixel";
}

// The start after a crash asks whether to load the autosave. A click and a stroke made on the
// canvas while the question is up were meant for it: they reach nothing once it is answered.
TEST(GuiInput, PressesWhileTheAutosaveQuestionIsUpAreDropped) {
  tstest::TempDir data;
  const std::filesystem::path profile = data.path() / "Tessaro Studio";
  std::filesystem::create_directories(profile / "Data");
  std::filesystem::create_directories(profile / "Autosaves");
  const std::filesystem::path saved = profile / "Autosaves" / "picture Sun-Dec-13-11-46-13-2026.tsd";
  std::ofstream(saved) << "not loaded: the question is answered No";
  {
    FILE* f = std::fopen((profile / "Data" / "cr.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const int32_t magic = 232;
    const uint8_t pending = 1;
    std::fwrite(&magic, 4, 1, f);
    std::fwrite(&pending, 1, 1, f);
    fwriteWstringToFile(stringToWstring(saved.string()), f);
    std::fclose(f);
  }
  // No answer hook: the real question box comes up.
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .savePanel = ""});
  const std::string scenario = std::string(R"SH(
ts_start
boxes() { xdotool search --name '^Tessaro Studio$' 2>/dev/null | grep -v "^$wid$" || true; }
for i in $(seq 1 600); do [ -n "$(boxes)" ] && break; sleep 0.1; done
dlg=$(boxes | head -n1)
[ -n "$dlg" ] || { echo "NO_QUESTION"; exit 1; }
read bx by bw bh < <(xdotool getwindowgeometry --shell "$dlg" | awk -F= '{ v[$1] = $2 } END { print v["X"], v["Y"], v["WIDTH"], v["HEIGHT"] }')
# Below the box, or beside it when it reaches the bottom half.
x0=$((WIDTH / 2 - 80)); y0=$((by + bh + 40))
[ $y0 -gt $((HEIGHT - 120)) ] && { x0=$((bx + bw + 40)); y0=$((HEIGHT / 2)); }
xdotool mousemove --window "$wid" $x0 $y0 click 1
xdotool mousemove --window "$wid" $x0 $((y0 + 30)) mousedown 1
for s in 1 2 3 4 5 6; do xdotool mousemove --window "$wid" $((x0 + 20 * s)) $((y0 + 30 + 8 * s)); done
xdotool mouseup 1
[ -n "$(boxes)" ] && echo "STILL_ASKING"
xdotool windowfocus --sync "$dlg" key Escape
for i in $(seq 1 300); do [ -z "$(boxes)" ] && break; sleep 0.1; done
ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3))
echo "DRIVEN"
)SH") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 180);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  ASSERT_NE(run.output.find("STILL_ASKING"), std::string::npos) << "the presses came while the question was up";
  const Trace t = readTrace(hooks.trace);
  int presses = 0;
  for (const Msg& m : t.msgs) presses += m.msg == 513;
  EXPECT_EQ(presses, 0) << "a press made during the question reached the interface";
  EXPECT_EQ(run.output.find("APP_KILLED"), std::string::npos) << "nothing was painted to be asked about";
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
}

// An open menu closes with Escape.
TEST(GuiInput, EscapeClosesTheOpenMenu) {
  tstest::TempDir data;
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  const std::string scenario = std::string(R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
ts_do xdotool mousemove --window "$wid" 60 120
ts_shoot closed
ts_do xdotool mousemove --window "$wid" 22 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 60 120
ts_shoot open
ts_do xdotool key Escape
ts_shoot escaped
echo "DRIVEN"
)SH") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 180);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto closed = tstest::readShot(data.path(), "closed", W, H);
  const auto open = tstest::readShot(data.path(), "open", W, H);
  const auto escaped = tstest::readShot(data.path(), "escaped", W, H);
  for (const auto* s : {&closed, &open, &escaped}) ASSERT_FALSE(s->empty());
  // Where the File menu opens.
  auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int n = 0;
    for (int y = 40; y < 300; y++)
      for (int x = 20; x < 200; x++) {
        const size_t i = (size_t(y) * W + x) * 3;
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
      }
    return n;
  };
  const int opened = differing(closed, open);
  EXPECT_GT(opened, 5000) << "the menu opened";
  EXPECT_LT(differing(closed, escaped), opened / 10) << "Escape closed it";
}

// Back from another program: the press that gives the window the focus starts its stroke.
TEST(GuiInput, TheFocusingPressPaints) {
  tstest::TempDir data;
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  const std::string scenario = std::string(R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
xdotool windowfocus --sync "$wid" || true
park
ts_shoot before
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
xmessage -title ts-other -geometry +1300+800 "another program" &
other=$!
for i in $(seq 1 300); do ow=$(xdotool search --name "^ts-other$" 2>/dev/null | head -n1 || true); [ -n "$ow" ] && break; sleep 0.1; done
[ -n "$ow" ] || { echo "NO_OTHER_WINDOW"; exit 1; }
xdotool windowfocus --sync "$ow"
# The focus and the press reach the program together, as a click on its window gives them.
TS_SINCE=$(ts_now); xdotool windowfocus "$wid" mousedown 1
for s in 1 2 3 4 5 6; do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
xdotool mouseup 1
ts_settle "the stroke" || true
kill $other || true
park
ts_shoot stroke
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 180);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto before = tstest::readShot(data.path(), "before", W, H);
  const auto stroke = tstest::readShot(data.path(), "stroke", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(stroke.empty());
  int n = 0;
  for (int y = H / 2 - 60; y < H / 2 + 80; y++)
    for (int x = W / 2 - 100; x < W / 2 + 100; x++) {
      const size_t i = (size_t(y) * W + x) * 3;
      n += before[i] != stroke[i] || before[i + 1] != stroke[i + 1] || before[i + 2] != stroke[i + 2];
    }
  EXPECT_GT(n, 100) << "the focusing press painted";
}
