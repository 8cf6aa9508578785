// The whole application asks before a modified document goes: after a stroke, closing the main
// window opens the question box; "save" with a save that fails keeps the application running
// and the document modified (the next close asks again); "don't save" ends it with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/testsupport.h"

TEST(CloseQuestion, AFailedSaveKeepsTheDocumentAndDontSaveQuits) {
  tstest::TempDir data;
  // The folder of the answered path does not exist, so the save cannot be written.
  const tstest::ScenarioHooks hooks(data.path(), {.canvas = "", .trace = false, .savePanel = "missing/Sketch.png"});
  const std::string scenario = R"SH(
set -e
ts_start
cx=$((WIDTH / 2)); cy=$((HEIGHT / 2))
# A stroke across the middle of the canvas; painted again while the screen does not show it.
for try in 1 2 3; do
  ts_do xdotool mousemove --window "$wid" $cx $cy
  ts_do xdotool mousedown 1
  for i in $(seq 1 20); do ts_do xdotool mousemove --window "$wid" $((cx + 8 * i)) $((cy + 3 * i)); done
  ts_do xdotool mouseup 1
  px=$(import -window "$wid" -crop 1x1+$((cx + 80))+$((cy + 30)) -depth 8 txt:- | tail -n1)
  echo "STROKE_PIXEL $px"
  case "$px" in *"#FFFFFF"*) ;; *) break ;; esac
done
# Waits until the question box opened for the n-th time, then sets X, Y (its place) and S.
question() {
  for i in $(seq 1 200); do [ "$(grep -c "question box open" "$APP_LOG")" -ge "$1" ] && break; sleep 0.1; done
  line=$(grep "question box open" "$APP_LOG" | sed -n "$1p")
  [ -n "$line" ] || { echo "NO_QUESTION_$1"; return 1; }
  echo "QUESTION_$1: $line"
  read X Y S <<<"$(echo "$line" | sed -E 's/.* at ([-0-9]+),([-0-9]+) scale ([0-9.]+).*/\1 \2 \3/')"
}
# Clicks the point (u, v) of the box, in its own units. The click may end the application, so
# only the move waits for it.
press() {
  px=$(awk -v x=$X -v s=$S -v u=$1 'BEGIN { printf "%d", x + s * u }')
  py=$(awk -v y=$Y -v s=$S -v v=$2 'BEGIN { printf "%d", y + s * v }')
  ts_do xdotool mousemove --window "$wid" $px $py
  xdotool click 1
}
)SH" + tstest::closeWindow() + R"SH(
question 1
press 74 106
ts_wait_log "message box: Error: Error saving file" 1 100
# The application must still be running after the failed save: it handles further input.
ts_do xdotool mousemove --window "$wid" 20 20
kill -0 "$APP_PID"
echo "RUNNING_AFTER_FAILED_SAVE"
)SH" + tstest::closeWindow() + R"SH(
question 2
press 192 106
)SH";
  tstest::AppRun run = tstest::runAppScenario(scenario, data.path(), 300);
  EXPECT_NE(run.output.find("QUESTION_1: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Save changes to"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("RUNNING_AFTER_FAILED_SAVE"), std::string::npos) << run.output;
  // Still modified: the second close asks again.
  EXPECT_NE(run.output.find("QUESTION_2: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("SCENARIO_EXIT=0"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("APP_KILLED"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("APP_EXIT=0"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(data.path() / "missing" / "Sketch.png"));
}
