#!/usr/bin/env bash
# For scenarios that paint and then close the window: when the close asks about the document,
# clicks one of the question box's answers. Usage: answer-close-question.sh <window id> <button>
# (0 save, 1 don't save, 2 cancel). The app must run with TESSARO_TEST_SAVE_PANEL set, which
# makes it report where the box opened. Waits up to 10 s; does nothing when the app exits first.
. "$TS_LIB"
wid="$1"; button="${2:-1}"
for i in $(seq 1 100); do
  kill -0 "$APP_PID" 2>/dev/null || exit 0
  grep -q "question box open" "$APP_LOG" && break
  sleep 0.1
done
grep -q "question box open" "$APP_LOG" || exit 0
read X Y S <<<"$(grep "question box open" "$APP_LOG" | tail -n1 | sed -E 's/.* at ([-0-9]+),([-0-9]+) scale ([0-9.]+).*/\1 \2 \3/')"
# Centres of the three buttons of the three-answer box, in its own units.
case "$button" in 0) u=74 ;; 1) u=192 ;; *) u=310 ;; esac
ts_do xdotool mousemove --window "$wid" $(awk -v x="$X" -v y="$Y" -v s="$S" -v u="$u" 'BEGIN { printf "%d %d", x + s * u, y + s * 106 }')
xdotool click 1
