// An idle application under Xvfb draws (almost) nothing: once it has settled and the moment after
// the last input has passed, the frames noted in the input trace stay still but for the menu
// bar's refresh once a second; Shift+F6 then opens the colour picker and draws it.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

TEST(GuiIdle, NoFramesWhileNothingChangesAndAKeyThatOpensAPanelDraws) {
  tstest::TempDir dir;
  const tstest::ScenarioHooks hooks(dir.path(), {.canvas = ""});
  const std::string scenario = R"SH(
set -e
ts_start
frames() { grep -c "^# frame$" "$TESSARO_INPUT_TRACE" || true; }
# the span measured starts after the moment that follows the start-up's last window event
sleep 1
before=$(frames)
sleep 2
echo "IDLE_FRAMES=$(( $(frames) - before ))"
before=$(frames)
ts_do xdotool key shift+F6
echo "KEY_FRAMES=$(( $(frames) - before ))"
echo "PICKER=$(ts_note window 4)"
)SH";
  const tstest::AppRun run = tstest::runAppScenario(scenario, dir.path(), tstest::kScenarioDeadline);
  const auto value = [&](const std::string& key) {
    const size_t at = run.output.find(key + "=");
    return at == std::string::npos ? std::string() : run.output.substr(at + key.size() + 1, run.output.find('\n', at) - at - key.size() - 1);
  };
  ASSERT_FALSE(value("IDLE_FRAMES").empty()) << run.output;
  EXPECT_LE(std::stoi(value("IDLE_FRAMES")), 3) << "two seconds of an idle application";
  ASSERT_FALSE(value("KEY_FRAMES").empty()) << run.output;
  EXPECT_GE(std::stoi(value("KEY_FRAMES")), 1) << "the key's result is drawn";
  EXPECT_FALSE(value("PICKER").empty()) << "the colour picker opened\n" << run.output;
}
