// Quick export and crash recovery in the whole application under Xvfb: File > Quick export and
// Shift+Alt+S write numbered pictures into the folder the stored export settings name, with the
// result line at the bottom of the window; a run killed after an autosave leaves the marker, and
// the next start asks whether to load that autosave.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/_autosave.h"
#include "files/_fastexport.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

fs::path profileOf(const tstest::TempDir& data) { return data.path() / "Tessaro Studio"; }

}  // namespace

TEST(GuiQuickExport, TheMenuAndTheKeyWriteNumberedPicturesIntoTheStoredFolder) {
  tstest::TempDir data;
  const auto file = [&](const char* name) { return (data.path() / name).string(); };
  ASSERT_EQ(std::system(("convert -size 120x90 xc:'#ff0000' '" + file("cat.png") + "'").c_str()), 0);
  const fs::path out = data.path() / "out";
  fs::create_directories(out);
  fs::create_directories(profileOf(data) / "Data");
  {
    // The stored settings: straight into `out`, named document _ three-digit counter, JPEG.
    _fastexport fixture;
    fixture.showSettingsFirst = false;
    fixture.folderMode = 3;
    fixture.folder = out.wstring();
    ASSERT_TRUE(fixture.saveTo((profileOf(data) / "Data" / "fexp.dat").wstring()));
  }
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false, .savePanel = "unused.jpg"});
  // The File title starts 10 units from the left of the bar; the menu opens 22 pixels down and
  // its seventh item, Quick export, lies 152 to 168 units into it.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "opened cat.png"
echo "GEOMETRY=${WIDTH}x${HEIGHT}"
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" $((WIDTH - 3)) $((HEIGHT - 3))
ts_shoot before
ts_do xdotool mousemove --window "$wid" 22 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 60 182
ts_do xdotool click 1
ts_wait_log "Tessaro Studio: exported"
ts_shoot after
ts_do xdotool key Escape
ts_do xdotool key shift+alt+s
ts_wait_log "Tessaro Studio: exported" 2
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120, {file("cat.png")});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Tessaro Studio: exported " + (out / "cat_001.jpg").string()), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Tessaro Studio: exported " + (out / "cat_002.jpg").string()), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("message box"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  for (const char* name : {"cat_001.jpg", "cat_002.jpg"})
    EXPECT_EQ(tstest::runOut("identify -format '%m %wx%h' '" + (out / name).string() + "'"), "JPEG 120x90") << name;
  EXPECT_FALSE(fs::exists(file("unused.jpg"))) << "no panel was asked for a name";

  // The result line: the bottom of the window changed where nothing else did.
  int W = 0, H = 0;
  ASSERT_TRUE(tstest::windowSize(run.output, W, H)) << run.output;
  const auto before = tstest::readShot(data.path(), "before", W, H);
  const auto after = tstest::readShot(data.path(), "after", W, H);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  int changed = 0;
  for (int y = H - 45; y < H - 5; y++)
    for (int x = 0; x < W; x++)
      for (int c = 0; c < 3; c++) {
        const size_t i = (size_t(y) * W + x) * 3 + c;
        if (std::abs(before[i] - after[i]) > 40) {
          changed++;
          break;
        }
      }
  EXPECT_GT(changed, 300) << "the result line shows at the bottom of the window";
}

TEST(GuiCrashRecovery, ARunKilledAfterAnAutosaveIsAskedAboutItAtTheNextStart) {
  tstest::TempDir data;
  const auto file = [&](const char* name) { return (data.path() / name).string(); };
  ASSERT_EQ(std::system(("convert -size 64x48 xc:'#3060c0' '" + file("cat.png") + "'").c_str()), 0);
  {
    // The shortest interval the options allow: one minute.
    fs::create_directories(profileOf(data) / "Data");
    _options o;
    o.autosaveSettings.autosaveMinutes = 1;
    ASSERT_TRUE(o.saveOptionsTo(profileOf(data) / "Data" / "opt.dat"));
  }
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false});
  // The first run is killed once its autosave is written; the second starts on the same profile
  // with its own log, which is printed after "SECOND RUN:".
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "opened cat.png"
ts_wait_log "Tessaro Studio: autosaved" 1 1800
kill -9 "$APP_PID"
while kill -0 "$APP_PID" 2>/dev/null; do sleep 0.1; done
echo "KILLED_AFTER_AUTOSAVE"
APP_LOG=$(mktemp "${TMPDIR:-/tmp}/tessaro-app2-XXXXXX.log")
"$APP" > "$APP_LOG" 2>&1 &
APP_PID=$!
ts_start
ts_wait_log "load the autosave"
echo "DRIVEN"
)SH") + tstest::closeWindow() + R"SH(
st=0; wait "$APP_PID" || st=$?
echo "SECOND RUN:"; cat "$APP_LOG"; rm -f "$APP_LOG"
echo "SECOND_EXIT=$st"
)SH";
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 300, {file("cat.png")});
  ASSERT_NE(run.output.find("KILLED_AFTER_AUTOSAVE"), std::string::npos) << run.output;
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;

  // The autosave, named after the document, in the profile's autosave folder.
  std::vector<fs::path> saves;
  for (const auto& e : fs::directory_iterator(profileOf(data) / "Autosaves")) saves.push_back(e.path());
  ASSERT_EQ(saves.size(), 1u) << run.output;
  const std::string name = saves[0].filename().string();
  EXPECT_EQ(name.rfind("cat ", 0), 0u) << name;
  EXPECT_TRUE(_autosave::isOwnFileName(stringToWstring(name), L".tsd")) << name;
  EXPECT_NE(run.output.find("Tessaro Studio: autosaved " + saves[0].string()), std::string::npos) << run.output;

  const size_t second = run.output.find("SECOND RUN:");
  ASSERT_NE(second, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("message box: Tessaro Studio: Do you want to load the autosave?", second),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("SECOND_EXIT=0"), std::string::npos) << run.output;
  // Answered No: the marker still names that autosave, no longer pending after a clean exit.
  FILE* f = std::fopen((profileOf(data) / "Data" / "cr.dat").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  bool pending = true;
  std::wstring path;
  EXPECT_TRUE(readCrashMarker(f, pending, path));
  std::fclose(f);
  EXPECT_FALSE(pending);
  EXPECT_EQ(wstringToString(path), saves[0].string());
}
