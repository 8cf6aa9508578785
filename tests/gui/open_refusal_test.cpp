// A pipe named like a picture, handed over on the command line and chosen in File > Open: the
// program says which file it refuses and why, and goes on answering.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/testsupport.h"

TEST(GuiOpenRefusal, APipeNamedLikeAPictureIsRefusedByNameFromTheCommandLineAndFileOpen) {
  tstest::TempDir data;
  const std::string pipe = (data.path() / "pipe.png").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  tstest::ScenarioHooks hooks(data.path(), {.canvas = ""});
  hooks.set("TESSARO_TEST_OPEN_PANEL", pipe);
  // File > Open is the second item of the File menu, 34 to 50 units into it; the menu opens 22
  // pixels below the bar.
  const std::string scenario = std::string(R"SH(
set -e
ts_start
ts_wait_log "message box: Error: Can not open pipe.png. It is not a regular file."
xdotool windowfocus "$wid" || true
ts_do xdotool mousemove --window "$wid" 22 10
ts_do xdotool click 1
ts_do xdotool mousemove --window "$wid" 60 64
t0=$(ts_now)
ts_do xdotool click 1
ts_wait_log "message box: Error: Can not open pipe.png. It is not a regular file." 2
echo "FILE_OPEN_MS=$((($(ts_now) - t0) / 1000))"
echo "DRIVEN"
)SH") + tstest::closeAndDontSave();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 240, {pipe});
  ASSERT_NE(run.output.find("DRIVEN"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  const auto v = tstest::scenarioValues(run.output);
  ASSERT_EQ(v.count("FILE_OPEN_MS"), 1u) << run.output;
  EXPECT_LT(std::stoi(v.at("FILE_OPEN_MS")), 2000) << "from the click on Open to the message";
}
