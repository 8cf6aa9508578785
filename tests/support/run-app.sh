#!/usr/bin/env bash
# Runs the application in a private X server and a scenario script read from stdin against it.
# Arguments after the executable are passed to it. The scenario sees $APP (the executable), $APP_PID and $DISPLAY; its last line's status is kept.
# The scenario also sees $APP_LOG, the file the app's output goes to while it runs, and the
# functions of scenario.sh (ts_start, ts_do, ...), for which the app writes its settled notes.
# After the scenario the app gets up to 20 s to exit; "APP_EXIT=<status>" is printed, then the X
# server's own messages after "XVFB_LOG:".
set -u
app="$1"
shift  # any further arguments go to the application
scenario=$(cat)
here=$(cd "$(dirname "$0")" && pwd)
# Leaks inside the X, GL and toolkit libraries are not the program's (see scripts/lsan.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../../scripts/lsan.supp:print_suppressions=0}"
export APP="$app" SCENARIO="$scenario" TS_LIB="$here/scenario.sh" TESSARO_TEST_SETTLE=1
# One run of the application and the scenario in a fresh X server; prints everything and exits
# with the scenario's status.
run_once() {
  # The X server's own messages go to a file that is printed after the run, for when it fails.
  local xvfb_log st
  xvfb_log=$(mktemp "${TMPDIR:-/tmp}/tessaro-xvfb-XXXXXX.log")
  # -r: no key auto-repeat. A scenario that holds a key (Space+A, Alt) while a loaded machine
  # delays its next command would otherwise get a stream of repeated presses, each one fresh input,
  # and the application would never be quiet long enough to settle.
  xvfb-run -a -e "$xvfb_log" -s "-screen 0 1600x1000x24 -r" bash -c '
    APP_LOG=$(mktemp "${TMPDIR:-/tmp}/tessaro-app-XXXXXX.log")
    export APP_LOG
    # The server has said it is ready; make sure it also answers before the application asks.
    for i in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
    "$APP" "$@" > "$APP_LOG" 2>&1 &
    APP_PID=$!
    export APP_PID
    bash -c ". \"$TS_LIB\"
$SCENARIO"
    sst=$?
    for i in $(seq 1 200); do kill -0 $APP_PID 2>/dev/null || break; sleep 0.1; done
    if kill -0 $APP_PID 2>/dev/null; then kill -9 $APP_PID; echo "APP_KILLED"; fi
    wait $APP_PID; ast=$?
    cat "$APP_LOG"; rm -f "$APP_LOG"
    echo "SCENARIO_EXIT=$sst"
    echo "APP_EXIT=$ast"
  ' bash "$@"
  st=$?
  echo "XVFB_LOG:"
  cat "$xvfb_log"
  rm -f "$xvfb_log"
  return $st
}

# Servers started at the same moment by parallel tests can race for one display number, and the
# loser's application then finds no display. That run did nothing (the application stopped at
# start), so it is run again, at most twice; any other failure stands.
out=$(mktemp "${TMPDIR:-/tmp}/tessaro-run-XXXXXX.log")
for attempt in 1 2 3; do
  run_once "$@" > "$out" 2>&1
  st=$?
  grep -q "cannot open the display" "$out" || break
  [ $attempt -lt 3 ] && echo "NO_DISPLAY_RETRY=$attempt" >&2
done
cat "$out"
rm -f "$out"
exit $st
