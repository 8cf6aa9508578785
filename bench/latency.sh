#!/usr/bin/env bash
# Input latency of a fast drag under Xvfb: the pointer paints a line with the button held while
# xdotool moves it every 4 ms (250 Hz, a fast mouse or tablet), and the time from its last move
# to the application's next "settled" note is measured: the note is written once every input
# has been handled and the frame showing it drawn, so it is when the stroke's end and the brush
# outline stand at the pointer. One move after a pause is measured the same way, as the cost of
# a single frame on this machine.
#
# Usage: bench/latency.sh <tessaro-studio> [runs] [moves]
# Build: cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_TESTS=OFF
#        cmake --build build/release --target tessaro-studio
set -euo pipefail
app=$(realpath "$1")
runs="${2:-3}"
moves="${3:-250}"
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TESSARO_TEST_CANVAS="1200x700,1,0,$work/canvas.dump"
export MOVES="$moves" RUNS="$runs" DUMP="$work/canvas.dump"
out=$(bash "$root/tests/support/run-app.sh" "$app" <<'EOF'
set -e
ts_start
ts_wait_log "canvas test document ready"
read ox oy < <(od -An -v -t f4 -j 16 -N 8 "$DUMP" | awk '{ printf "%d %d\n", $1, $2 }')
# The first settled note stamped at or after $1.
first_settle() {
  TS_SINCE=$1 ts_settle "latency" >/dev/null
  awk -v t="$1" '/Tessaro Studio: settled [0-9]+ at [0-9]+$/ { if ($NF + 0 >= t + 0) { print $NF; exit } }' "$APP_LOG"
}
for run in $(seq 1 "$RUNS"); do
  y=$((oy + 100 + 150 * (run - 1)))
  ts_do xdotool mousemove --window "$wid" $((ox + 100)) "$y"
  # one move after a pause: a single frame's latency
  t=$(ts_now)
  xdotool mousemove --window "$wid" $((ox + 101)) "$y"
  single=$(( $(first_settle "$t") - t ))
  ts_do xdotool mousedown 1
  args=()
  for i in $(seq 1 "$MOVES"); do args+=(mousemove --window "$wid" $((ox + 100 + i * 1000 / MOVES)) "$y" sleep 0.004); done
  start=$(ts_now)
  xdotool "${args[@]}"
  last=$(ts_now)
  burst=$(( $(first_settle "$last") - last ))
  echo "RUN $run single_us=$single burst_us=$burst move_rate_hz=$(( MOVES * 1000000 / (last - start) ))"
  ts_do xdotool mouseup 1
done
kill -9 "$APP_PID"  # the painted document would ask on close; nothing here needs saving
EOF
)
grep -E "^RUN " <<<"$out" || { echo "$out" | tail -40; exit 1; }
med() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] / 1000 }'; }
single=$(grep -E "^RUN " <<<"$out" | sed -E 's/.*single_us=([0-9-]+).*/\1/' | med)
burst=$(grep -E "^RUN " <<<"$out" | sed -E 's/.*burst_us=([0-9-]+).*/\1/' | med)
echo "medians of $runs runs: one move after a pause $single ms, the last move of a fast drag $burst ms"
