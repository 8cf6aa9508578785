// The system clipboard under Xvfb: an image put there by xclip pastes into the running
// application with ctrl+v and ctrl+z takes it away; an owner that never answers is given up on
// while frames keep coming; the program's own image and texts reach other programs; File > Place
// images makes a layer of each image and names the file it could not place.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "support/testsupport.h"

namespace {

std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Box {
  int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return x2 < 0; }
  void add(int x, int y) { x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y); }
};

// The box of the pixels of an RGB screenshot within 30 of one of the colours.
Box boxOf(const std::vector<unsigned char>& rgb, int w, int h, std::initializer_list<std::array<int, 3>> colours) {
  Box b;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
      for (const auto& c : colours)
        if (std::abs(p[0] - c[0]) <= 30 && std::abs(p[1] - c[1]) <= 30 && std::abs(p[2] - c[2]) <= 30) {
          b.add(x, y);
          break;
        }
    }
  return b;
}

// The "layers ..." notes of the input trace, oldest first: the names of the stack, top first.
std::vector<std::string> layerNotes(const std::string& trace) {
  std::vector<std::string> notes;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);)
    if (auto p = line.find("layers "); p != std::string::npos) notes.push_back(line.substr(p + 7, line.find(" visible") - p - 7));
  return notes;
}

}  // namespace

TEST(GuiClipboard, AnImageCopiedElsewherePastesCentredAndCtrlZTakesItAway) {
  tstest::TempDir data;
  const auto file = [&](const char* name) { return (data.path() / name).string(); };
  ASSERT_EQ(std::system(("convert -size 1000x1000 xc:'#ff00ff' '" + file("canvas.png") + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 300x200 xc:'#00ff00' '" + file("green.png") + "'").c_str()), 0);
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "opened canvas.png"
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3))
xclip -selection clipboard -t image/png -i ')SH") + file("green.png") + R"SH('
ts_do xdotool key ctrl+v
ts_wait_log "Tessaro Studio: pasted"
ts_shoot pasted
ts_do xdotool key ctrl+z
ts_shoot undone
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120, {file("canvas.png")});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Tessaro Studio: pasted 300 x 200 at 350,400"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;

  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto pasted = tstest::readShot(data.path(), "pasted", W, H);
  const auto undone = tstest::readShot(data.path(), "undone", W, H);
  ASSERT_FALSE(pasted.empty());
  ASSERT_FALSE(undone.empty());
  // Where the canvas shows, and where the green image shows within it.
  const Box canvas = boxOf(pasted, W, H, {{255, 0, 255}, {0, 255, 0}}), green = boxOf(pasted, W, H, {{0, 255, 0}});
  ASSERT_FALSE(canvas.empty());
  ASSERT_FALSE(green.empty());
  const double cw = canvas.x2 - canvas.x1 + 1, ch = canvas.y2 - canvas.y1 + 1;
  EXPECT_NEAR((green.x1 - canvas.x1) / cw, 0.35, 0.01);
  EXPECT_NEAR((green.x2 + 1 - canvas.x1) / cw, 0.65, 0.01);
  EXPECT_NEAR((green.y1 - canvas.y1) / ch, 0.40, 0.01);
  EXPECT_NEAR((green.y2 + 1 - canvas.y1) / ch, 0.60, 0.01);
  EXPECT_TRUE(boxOf(undone, W, H, {{0, 255, 0}}).empty()) << "ctrl+z takes the pasted layer away";

  const std::vector<std::string> notes = layerNotes(readText(hooks.trace));
  ASSERT_GE(notes.size(), 3u);
  EXPECT_EQ(notes.back(), notes[notes.size() - 3]) << "the stack after the undo is the one before the paste";
  EXPECT_NE(notes[notes.size() - 2].find('|'), std::string::npos) << "the paste made a layer";
}

// A stroke copied with shift+ctrl+c from a selection reaches other programs as a PNG over white;
// after the layer is cleared, ctrl+v brings the stroke back in place on a new layer.
TEST(GuiClipboard, ShiftCtrlCOfAStrokeReachesOtherProgramsAndCtrlVPutsItBackOnANewLayer) {
  tstest::TempDir data;
  const auto file = [&](const char* name) { return (data.path() / name).string(); };
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  const std::string scenario = std::string(R"SH(
set -e
ts_start
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
park() { ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3)); }
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
xdotool windowfocus "$wid" || true
park
ts_shoot blank
ts_do xdotool mousemove --window "$wid" $((cx - 60)) $((cy - 20))
ts_do xdotool mousedown 1
for s in 1 2 3 4 5 6; do ts_do xdotool mousemove --window "$wid" $((cx - 60 + 20 * s)) $((cy - 20 + 8 * s)); done
ts_do xdotool mouseup 1
park
ts_shoot stroke
ts_do xdotool key ctrl+a
# Shift is let go of before the letter, as hands often do: only the merged copy may run.
ts_do xdotool keydown shift keydown ctrl keydown c keyup shift keyup c keyup ctrl
echo "TARGETS=$(timeout 20 xclip -selection clipboard -t TARGETS -o | tr '\n' ' ')"
timeout 20 xclip -selection clipboard -t image/png -o > ')SH") + file("copied.png") + R"SH('
echo "COPIED=$(identify -format '%wx%h %[opaque] %k' ')SH" + file("copied.png") + R"SH(')"
echo "COLOURS=$(convert ')SH" + file("copied.png") + R"SH(' -format %c histogram:info:- | sort -rn | head -2 | grep -o '#[0-9A-F]\{6\}' | tr '\n' ' ')"
ts_do xdotool key ctrl+a
ts_do xdotool key Delete
ts_do xdotool key ctrl+d
ts_shoot cleared
ts_do xdotool key ctrl+v
ts_shoot pasted
echo "DRIVEN"
)SH" + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("TARGETS="), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("image/png", run.output.find("TARGETS=")), std::string::npos) << run.output;
  // The whole canvas, opaque: mostly white, where the layer is clear, and the stroke's colour.
  int cw = 0, ch = 0, colours = 0;
  char opaque[8] = {};
  const auto c = run.output.find("COPIED=");
  ASSERT_NE(c, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + c, "COPIED=%dx%d %7s %d", &cw, &ch, opaque, &colours), 4) << run.output;
  EXPECT_GT(cw, 100);
  EXPECT_GT(ch, 100);
  EXPECT_STRCASEEQ(opaque, "true");
  EXPECT_GT(colours, 2) << "the stroke's soft edge";
  EXPECT_NE(run.output.find("COLOURS=#FFFFFF #"), std::string::npos) << run.output;

  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto blank = tstest::readShot(data.path(), "blank", W, H), stroke = tstest::readShot(data.path(), "stroke", W, H);
  const auto cleared = tstest::readShot(data.path(), "cleared", W, H), pasted = tstest::readShot(data.path(), "pasted", W, H);
  for (const auto* s : {&blank, &stroke, &cleared, &pasted}) ASSERT_FALSE(s->empty());
  // Pixels around the stroke that differ by more than `tolerance`.
  const auto differing = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance) {
    int n = 0;
    for (int y = H / 2 - 60; y < H / 2 + 80; y++)
      for (int x = W / 2 - 100; x < W / 2 + 100; x++) {
        const size_t i = (size_t(y) * W + x) * 3;
        bool off = false;
        for (int k = 0; k < 3; k++) off |= std::abs(int(a[i + k]) - int(b[i + k])) > tolerance;
        n += off;
      }
    return n;
  };
  EXPECT_GT(differing(blank, stroke, 0), 100) << "the stroke shows";
  EXPECT_EQ(differing(blank, cleared, 0), 0) << "the layer was cleared";
  EXPECT_EQ(differing(stroke, pasted, 1), 0) << "ctrl+v puts the stroke back where it was";

  const std::string trace = readText(hooks.trace);
  EXPECT_NE(trace.find("# shortcut 114 down"), std::string::npos) << "copy merged";
  EXPECT_EQ(trace.find("# shortcut 21 down"), std::string::npos) << "no plain copy when Shift goes first";
  const std::vector<std::string> notes = layerNotes(trace);
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(std::count(notes.back().begin(), notes.back().end(), '|'),
            std::count(notes.front().begin(), notes.front().end(), '|') + 1)
      << "the paste made a layer: " << notes.front() << " -> " << notes.back();
}

TEST(GuiClipboard, AnOwnerThatNeverAnswersIsGivenUpOnWhileFramesKeepComing) {
  tstest::TempDir data;
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .savePanel = ""});
  const std::string scenario = std::string(R"SH(
set -e
ts_start
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3))
owner_log=$(mktemp)
')SH") + TESSARO_SILENT_CLIPBOARD_OWNER + R"SH(' > "$owner_log" &
owner=$!
for i in $(seq 1 100); do grep -q owning "$owner_log" && break; sleep 0.1; done
ts_do xdotool key ctrl+v
ts_wait_log "did not answer"
kill $owner; rm -f "$owner_log"
ts_do xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2))
echo "DRIVEN"
)SH" + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 90);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Tessaro Studio: pasted"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << "the document is unchanged: no question on close\n"
                                                             << run.output;
  float fps = 0;
  const auto p = run.output.find("nothing was pasted (");
  ASSERT_NE(p, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + p, "nothing was pasted (%f", &fps), 1);
  EXPECT_GT(fps, 0) << "frames were drawn while the owner kept silent";
  const std::vector<std::string> notes = layerNotes(readText(hooks.trace));
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().find('|'), std::string::npos) << "still the one layer";
}

TEST(GuiClipboard, PlaceImagesMakesALayerOfEachImageAndNamesTheDocumentItCannotPlace) {
  tstest::TempDir data;
  const auto file = [&](const char* name) { return (data.path() / name).string(); };
  ASSERT_EQ(std::system(("convert -size 40x30 xc:red '" + file("Sky.png") + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert -size 20x10 xc:blue '" + file("Sea.png") + "'").c_str()), 0);
  tstest::writeFileBytes(file("Layers.psd"), {'8', 'B', 'P', 'S', 0, 1});  // a document, not an image
  tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  hooks.set("TESSARO_TEST_OPEN_PANEL", file("Sky.png") + "\n" + file("Layers.psd") + "\n" + file("Sea.png"));
  // The File title starts 10 units from the left of the bar; the menu opens 22 pixels down and
  // its third item, Place images, lies 50 to 66 units into it.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" 22 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 60 80
ts_do xdotool click 1
ts_wait_log "message box"
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("message box: Error: Error opening file\nLayers.psd"), std::string::npos) << run.output;
  const std::vector<std::string> notes = layerNotes(readText(hooks.trace));
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().substr(0, 8), "Sea|Sky|") << notes.back();
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
}

// The program's own image and texts, read by another program. Runs itself again inside a private
// X server, where the test body talks to the clipboard and xclip reads it.
TEST(GuiClipboard, ImagesAndTextsReachOtherPrograms) {
  if (!std::getenv("TESSARO_CLIPBOARD_CHILD")) {
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string cmd = "TESSARO_CLIPBOARD_CHILD=1 xvfb-run -a '" + std::string(self) +
                            "' --gtest_filter=GuiClipboard.ImagesAndTextsReachOtherPrograms 2>&1";
    int status = -1;
    const std::string out = tstest::runOut(cmd, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  tstest::TempDir data;
  // Runs a command while the clipboard is served from this thread; what it printed.
  const auto whileServing = [](const std::string& cmd) {
    std::atomic<bool> done{false};
    std::string out;
    std::thread reader([&] {
      out = tstest::runOut(cmd);
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) {
      macClipboardTick();
      SDL_PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reader.join();
    return out;
  };

  uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};  // B, G, R, A: blue, then red
  setClipBoard_os(2, 1, pixels);
  EXPECT_NE(whileServing("xclip -selection clipboard -t TARGETS -o").find("image/png"), std::string::npos);
  const std::string png = (data.path() / "read.png").string();
  whileServing("xclip -selection clipboard -t image/png -o > '" + png + "'");
  EXPECT_EQ(tstest::runOut("convert '" + png + "' -depth 8 txt:- | grep -o '#[0-9A-F]\\{6\\}' | tr '\\n' ' '"),
            "#0000FF #FF0000 ");

  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const std::wstring text = L"Grüße \U0001F3A8";
  setClipBoard_os_text(text);
  EXPECT_EQ(whileServing("xclip -selection clipboard -o"), "Grüße \U0001F3A8");
  // Another program's text: xclip keeps serving it from the background.
  ASSERT_EQ(std::system("printf 'pinceau \\360\\237\\226\\214' | xclip -selection clipboard -i"), 0);
  // xclip takes the clipboard from a child it leaves behind: wait until that child answers.
  for (int i = 0; i < 50 && whileServing("xclip -selection clipboard -o") != "pinceau \U0001F58C"; i++) {
  }
  EXPECT_EQ(getClipBoard_os_text(), L"pinceau \U0001F58C");
  SDL_Quit();
}
