#!/usr/bin/env bash
# Runs the application in a private X server and a scenario script read from stdin against it.
# The scenario sees $APP (the executable), $APP_PID and $DISPLAY; its last line's status is kept.
# After the scenario the app gets up to 20 s to exit; "APP_EXIT=<status>" is printed at the end.
set -u
app="$1"
scenario=$(cat)
export APP="$app" SCENARIO="$scenario"
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$APP" > "${TMPDIR:-/tmp}/tessaro-app-$$.log" 2>&1 &
  APP_PID=$!
  export APP_PID
  bash -c "$SCENARIO"
  sst=$?
  for i in $(seq 1 200); do kill -0 $APP_PID 2>/dev/null || break; sleep 0.1; done
  if kill -0 $APP_PID 2>/dev/null; then kill -9 $APP_PID; echo "APP_KILLED"; fi
  wait $APP_PID; ast=$?
  cat "${TMPDIR:-/tmp}/tessaro-app-$$.log"; rm -f "${TMPDIR:-/tmp}/tessaro-app-$$.log"
  echo "SCENARIO_EXIT=$sst"
  echo "APP_EXIT=$ast"
'
