# Shell functions every scenario of run-app.sh can call; run-app.sh sources this file before the
# scenario. The application runs with TESSARO_TEST_SETTLE=1, so its log gets
# "Tessaro Studio: settled <n>" each time it has handled the latest input and drawn the result;
# scenarios wait on that instead of sleeping a fixed time, which a loaded machine outlasts.

# ts_wait_log TEXT [COUNT] [TENTHS]: waits until the log holds TEXT at least COUNT times (1),
# polling for at most TENTHS tenths of a second (600). Fails when it never does.
ts_wait_log() {
  local text="$1" count="${2:-1}" tenths="${3:-600}" i
  for ((i = 0; i < tenths; i++)); do
    [ "$(grep -c -F -- "$text" "$APP_LOG" || true)" -ge "$count" ] && return 0
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(grep -c -F -- "$text" "$APP_LOG" || true)" -ge "$count" ]
}

# The wall clock in microseconds, as the settled notes give it.
ts_now() { echo "${EPOCHREALTIME/[.,]/}"; }

# ts_settle: waits until the application settled after every input sent so far, that is for the
# first note stamped after TS_SINCE (by default: now). xdotool has returned, so the X server holds
# that input; a note is only written when none of it is left unhandled. A caller that sent input
# itself passes the time from before sending it: the application may settle before this shell
# gets to read the clock, and would then write no further note.
# The wait ends after two minutes: on a machine loaded four times over its cores, an
# AddressSanitizer build has been seen to take over half a minute for one click.
ts_settle() {
  local since="${TS_SINCE:-$(ts_now)}" i
  for ((i = 0; i < 1200; i++)); do
    awk -v t="$since" '/Tessaro Studio: settled [0-9]+ at [0-9]+$/ { if ($NF + 0 >= t + 0) found = 1 }
      END { exit !found }' "$APP_LOG" && return 0
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "NOT_SETTLED: $*"
  grep -F "not settled:" "$APP_LOG" | tail -1
  return 1
}

ts_pointer() { xdotool getmouselocation --shell 2>/dev/null | grep -E '^[XY]=' | tr '\n' ' '; }

# ts_do COMMAND...: runs one input command (xdotool ...) and waits until the application settled.
# The input must reach the application: a move that leaves the pointer where it was reaches
# nobody and has nothing to wait for.
ts_do() {
  local before="" since
  [ "$1 $2" = "xdotool mousemove" ] && before=$(ts_pointer)
  since=$(ts_now)
  "$@"
  [ -n "$before" ] && [ "$(ts_pointer)" = "$before" ] && return 0
  TS_SINCE=$since ts_settle "$*"
}

# The prologue of a scenario: waits for the main window, the end of start-up and the first drawn
# interface; sets wid and the window's WIDTH and HEIGHT.
# xdotool's search reads every window's name, and ends with an X error when one of them goes
# away under it (start-up creates and drops windows of its own), so the search is repeated.
ts_start() {
  local i
  wid=""
  for ((i = 0; i < 600; i++)); do
    wid=$(xdotool search --name "^Tessaro Studio$" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "NO_WINDOW"; return 1; }
  ts_wait_log "Tessaro Studio: started" || { echo "NOT_STARTED"; return 1; }
  ts_wait_log "Tessaro Studio: settled" || { echo "NOT_SETTLED: start-up"; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# The prologue of a scenario on the test document (TESSARO_TEST_CANVAS): ts_start, then waits until
# the document is shown; prints the window's size as GEOMETRY=WxH (tstest::windowSize reads it)
# and sets DUMP, the dump file, and ox oy, the canvas's top left in the window.
ts_start_canvas() {
  ts_start || return 1
  ts_wait_log "canvas test document ready" || { echo "NO_TEST_DOCUMENT"; return 1; }
  echo "GEOMETRY=${WIDTH}x${HEIGHT}"
  DUMP="${TESSARO_TEST_CANVAS#*,*,*,}"
  read ox oy < <(od -An -v -t f4 -j 16 -N 8 "$DUMP" | awk '{ printf "%d %d\n", $1, $2 }')
}

# ts_shoot NAME: a picture of the window, RGB at 8 bits a channel, as $TS_SHOTS/NAME.rgb (the
# test's folder; tstest::readShot reads it back).
ts_shoot() { import -window "$wid" -depth 8 "RGB:$TS_SHOTS/$1.rgb"; }

# With the input trace on (TESSARO_INPUT_TRACE): ts_note KIND WINDOW [INDEX] prints the latest
# place "x1 y1 x2 y2" the trace noted for a window ("window 9") or one of its controls
# ("button 18 42", "slider 0 3").
ts_note() {
  if [ -z "${3:-}" ]; then
    awk -v k="$1" -v w="$2" '$1 == "#" && $2 == k && $3 == w { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE"
  else
    awk -v k="$1" -v w="$2" -v i="$3" '$1 == "#" && $2 == k && $3 == w && $4 == i { v = $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE"
  fi
}
# ts_to X Y: the pointer to window point (X, Y). ts_drag X Y: the left button held from the
# pointer to window point (X, Y) in six steps.
ts_to() { ts_do xdotool mousemove --window "$wid" "$1" "$2"; }
ts_drag() {
  local x0 y0 wx wy k
  read x0 y0 < <(xdotool getmouselocation --shell | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')
  read wx wy < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '$1 == "X" { x = $2 } $1 == "Y" { y = $2 } END { print x, y }')
  x0=$((x0 - wx)); y0=$((y0 - wy))
  ts_do xdotool mousedown 1
  for k in 1 2 3 4 5 6; do ts_to $((x0 + ($1 - x0) * k / 6)) $((y0 + ($2 - y0) * k / 6)); done
  ts_do xdotool mouseup 1
}
