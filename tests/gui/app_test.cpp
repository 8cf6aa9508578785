// The whole application in a private X server: window, start-up into the main loop, clean close.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

TEST(App, OpensItsWindowReachesTheMainLoopAndClosesCleanly) {
  tstest::TempDir data;
  const std::string scenario = std::string(R"(
set -e
ts_start
echo "WINDOW=$wid"
echo "STARTED"
# Still running once it has handled some input.
ts_do xdotool mousemove --window "$wid" 20 20
kill -0 "$APP_PID"
echo "RUNNING"
)") + tstest::closeWindow();
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 90);
  EXPECT_NE(run.output.find("WINDOW="), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("STARTED"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("RUNNING"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("SCENARIO_EXIT=0"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("APP_KILLED"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  // The profile folder of the run holds no crash log.
  std::error_code ec;
  auto logs = data.path() / "Tessaro Studio" / "Logs";
  EXPECT_TRUE(std::filesystem::is_empty(logs, ec)) << "crash logs were written";
}
