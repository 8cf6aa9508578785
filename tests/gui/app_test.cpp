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

// A TERM from the desktop while the program is still starting is a close request: it is kept and
// the program quits once start-up is over, instead of running on for good.
TEST(App, ATermDuringStartUpQuitsOnceStartedUp) {
  tstest::TempDir data;
  const std::string scenario = R"(
for i in $(seq 1 600); do
  wid=$(xdotool search --name "^Tessaro Studio$" 2>/dev/null | head -n1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
grep -q "Tessaro Studio: started" "$APP_LOG" && echo "ALREADY_STARTED"
kill -TERM "$APP_PID"
echo "TERM_SENT"
ts_wait_log "Tessaro Studio: started"
for i in $(seq 1 300); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && echo "STILL_RUNNING" || echo "QUIT_AFTER_START"
)";
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 120);
  ASSERT_NE(run.output.find("TERM_SENT"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ALREADY_STARTED"), std::string::npos) << "the TERM came too late to tell";
  EXPECT_NE(run.output.find("QUIT_AFTER_START"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("APP_KILLED"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
}
