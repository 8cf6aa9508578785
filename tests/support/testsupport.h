// Helpers shared by the test binaries.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tstest {

// A fresh profile folder for one test: XDG_DATA_HOME points at a new temporary folder for the
// lifetime of the object, so "Tessaro Studio/" is created inside it. The folder is removed after.
class TempProfile {
 public:
  TempProfile();
  ~TempProfile();
  TempProfile(const TempProfile&) = delete;
  TempProfile& operator=(const TempProfile&) = delete;
  // The XDG data folder (parent of "Tessaro Studio/").
  const std::filesystem::path& dataHome() const { return root_; }
  // The profile folder itself: <dataHome>/Tessaro Studio/
  std::filesystem::path profile() const { return root_ / "Tessaro Studio"; }

 private:
  std::filesystem::path root_;
  std::string oldValue_;
  bool hadOld_ = false;
};

// While it lives, every message box and dialog the code under test asks for is answered with the
// first button and no path, and its text (as "caption: text" when `withCaption`) is appended to
// `texts`; the answer provider in place before comes back at the end.
class MessageLog {
 public:
  explicit MessageLog(std::vector<std::string>& texts, bool withCaption = false);
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

 private:
  struct Earlier;
  std::unique_ptr<Earlier> earlier_;
};

// The messages shown while it lives, each as "caption: text".
struct CaptionedMessages {
  std::vector<std::string> shown;
  MessageLog log{shown, true};
};

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return root_; }

 private:
  std::filesystem::path root_;
};

// An OpenGL 2.1 compatibility context without any display: SDL's "offscreen" video driver over EGL
// (Mesa llvmpipe). ok() is false, with why() telling the reason, when no context could be made.
class OffscreenGL {
 public:
  explicit OffscreenGL(int width = 256, int height = 256);
  ~OffscreenGL();
  OffscreenGL(const OffscreenGL&) = delete;
  OffscreenGL& operator=(const OffscreenGL&) = delete;
  bool ok() const { return context_ != nullptr; }
  const std::string& why() const { return why_; }
  void* window() const { return window_; }

 private:
  void* window_ = nullptr;
  void* context_ = nullptr;
  std::string why_;
};

// Result of running the whole application.
struct AppRun {
  int exitStatus = -1;    // process exit status, -1 when it did not exit normally
  std::string output;     // what the scenario script printed (stdout and stderr)
};

// Runs the application under xvfb-run with a fresh profile and the given shell scenario, which
// runs inside the X session with $APP_PID set; see tests/support/run-app.sh. The timeout only
// stops a hung application: it is never less than kScenarioDeadline, since on a loaded machine
// a sound run of even the shortest scenario took over two minutes.
inline constexpr int kScenarioDeadline = 600;
AppRun runAppScenario(const std::string& scenario, const std::filesystem::path& dataHome,
                      int timeoutSeconds = 60, const std::vector<std::string>& appArgs = {});

// Runs a shell command and returns what it printed on stdout and stderr; its exit status goes to
// *status when asked (-1 when it did not exit normally).
std::string runOut(const std::string& cmd, int* status = nullptr);
// A command-line tool by its full /usr/bin path when it is there, else by its bare name.
std::string toolPath(const char* name);

// Whole file as bytes; empty when missing.
std::vector<unsigned char> readFileBytes(const std::filesystem::path& p);

// The canvas dump the application writes under TESSARO_TEST_CANVAS: the document's size, the
// window's size, the view (offset, zoom, rotation) and the render data as RGBA.
struct CanvasDump {
  int32_t width = 0, height = 0, windowWidth = 0, windowHeight = 0;
  float offsetX = 0, offsetY = 0, zoom = 0, rotation = 0;
  std::vector<unsigned char> rgba;
  bool read(const std::filesystem::path& p) {
    const auto b = readFileBytes(p);
    if (b.size() < 32) return false;
    std::memcpy(&width, &b[0], 4), std::memcpy(&height, &b[4], 4);
    std::memcpy(&windowWidth, &b[8], 4), std::memcpy(&windowHeight, &b[12], 4);
    std::memcpy(&offsetX, &b[16], 4), std::memcpy(&offsetY, &b[20], 4);
    std::memcpy(&zoom, &b[24], 4), std::memcpy(&rotation, &b[28], 4);
    if (width <= 0 || height <= 0 || b.size() != 32 + size_t(width) * height * 4) return false;
    rgba.assign(b.begin() + 32, b.end());
    return true;
  }
  // Channel ch at document point (u, v), bilinear between pixel centres.
  double sample(double u, double v, int ch) const {
    const double tx = u - 0.5, ty = v - 0.5;
    const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
    const double fx = tx - x0, fy = ty - y0;
    auto at = [&](int x, int y) {
      x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
      return double(rgba[(size_t(y) * width + x) * 4 + ch]);
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
  }
};
void writeFileBytes(const std::filesystem::path& p, const std::vector<unsigned char>& bytes);

// Environment variables set while it lives. At its end each one gets back the value it had before,
// or is unset again, also when a failed ASSERT leaves the test early: no hook of one test reaches
// the next test in the same process.
class EnvScope {
 public:
  EnvScope() = default;
  ~EnvScope();
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;
  void set(const char* name, const std::string& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> earlier_;
};

// The test document most scenarios start on: 600 x 400 at 100 %, not turned.
inline constexpr const char* kTestCanvas = "600x400,1,0";

// Which of the application's test hooks a scenario runs with (see ScenarioHooks).
struct Hooks {
  std::string canvas = kTestCanvas;  // the test document "WxH,zoom,degrees"; empty: the usual start
  bool trace = true;                 // the input trace
  std::string savePanel = "unused.tsd";  // a save is answered with this file of the test's folder;
                                         // empty: the save panel opens
};

// The test hooks of a whole-application scenario, set while it lives (an EnvScope, to which a
// scenario adds its own), with their files in the test's folder `dir`:
//   TESSARO_TEST_CANVAS     the test document, its view and render data dumped to `dump`;
//   TESSARO_INPUT_TRACE     the input trace, written to `trace`;
//   TESSARO_TEST_SAVE_PANEL a save is answered with a file in dir (unused.tsd unless chosen);
//   TS_SHOTS                the folder the scenario's ts_shoot keeps its pictures in (readShot).
// A scenario on the test document starts with ts_start_canvas (tests/support/scenario.sh).
class ScenarioHooks : public EnvScope {
 public:
  explicit ScenarioHooks(const std::filesystem::path& dir, const Hooks& hooks = {});
  const std::filesystem::path dump, trace;
};

// The window picture a scenario took with `ts_shoot NAME` into folder dir: w x h pixels, RGB at
// 8 bits a channel. Empty when it is missing or of another size.
std::vector<unsigned char> readShot(const std::filesystem::path& dir, const std::string& name, int w, int h);
// The part x0 <= x < x0 + w, y0 <= y < y0 + h of an RGB picture ww pixels wide.
std::vector<unsigned char> cropShot(const std::vector<unsigned char>& shot, int ww, int x0, int y0, int w, int h);
// The window's size, width x height, as the scenario printed it (GEOMETRY=WxH, see
// ts_start_canvas). False when it did not.
bool windowSize(const std::string& output, int& width, int& height);

// One brush of a test library: an eraser or a painting brush, at full or default opacity.
struct TestBrush {
  std::wstring name;
  bool eraser = false;
  bool opaque = false;
  float size = 24;
  std::wstring form;  // an image tip: its path under "Brush/Brforms/" ("folder/file.png")
  bool smudge = false;  // no colour of its own: pushes the paint under it along, keeping most of it
};
// Saves the brushes, in this order, as the profile's brush library under dataHome (the
// application keeps its built-in brush while fewer than three load). False when one was not saved.
bool writeBrushLibrary(const std::filesystem::path& dataHome, const std::vector<TestBrush>& brushes);
// Saves key preset 1 under dataHome: the factory keys with each (shortcut entry, SDL virtual key
// code) pair's key as the entry's first key. False when a code has no key or the file was not saved.
bool writeKeyPreset(const std::filesystem::path& dataHome, const std::vector<std::pair<int, int>>& keys);

// The layer stack as the input trace's "layers" notes gave it, in order.
std::vector<std::string> stackNotes(const std::filesystem::path& trace);
// The NAME=value lines a scenario printed (the name without spaces), by name; the last wins.
std::map<std::string, std::string> scenarioValues(const std::string& output);
// The numbers of a space-separated text, up to the first that does not read as one.
std::vector<double> numbers(const std::string& text);

// A w x h RGB picture against its reviewed reference tests/gui/<name>-reference.png. The picture
// is kept in the working folder as <name>.png; with TESSARO_UPDATE_REFERENCE=1 it becomes the
// reference. Empty when at most 1 % of the pixels differ by more than 24 in a channel, else why
// not.
std::string differenceFromReference(const std::vector<unsigned char>& rgb, int w, int h, const std::string& name);

// The Lab table caches (Data/ctables.dat, Data/tsdctables.dat) kept for the later test processes of
// the same test binary, in a folder beside it named after its build, so that the sets are built
// once per binary. seedLabTables copies the kept caches into a profile folder; while they are not
// both kept, it calls `build`, which prepares both sets in that profile and gives their tables,
// and keeps each cache whose bytes are exactly those tables. Processes started together wait for
// the first one's build.
void seedLabTables(const std::filesystem::path& profile,
                   const std::function<void(const uint8_t* lab2rgb[2], const uint8_t* rgb2lab[2])>& build);

#ifdef TESSARO_WM_DELETE
// The scenario line that asks the main window to close, as a window manager would.
inline std::string closeWindow() { return std::string("'") + TESSARO_WM_DELETE + "' \"$wid\"\n"; }
// Scenario lines that close the main window and answer "don't save" if the document asks.
inline std::string closeAndDontSave() {
  return closeWindow() + "bash '" + TESSARO_SOURCE_DIR + "/tests/support/answer-close-question.sh' \"$wid\" 1\n";
}
#endif

}  // namespace tstest
