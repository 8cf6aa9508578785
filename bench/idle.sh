#!/usr/bin/env bash
# Start-up time and idle CPU of the whole application under Xvfb (software GL), for one or more
# builds taken in turn, so that each run of each build sees the same machine load.
#   first frame: from the process's start (its start time in /proc) to its first "settled" note,
#     which is written once the interface has been drawn (two frames after start-up ended);
#   start-up CPU: the process's user + system time at that moment, all threads;
#   idle CPU: user + system time over 10 s with no input, from 1 s after that note, as a
#     percentage of one core.
#
# Usage: bench/idle.sh [runs] <tessaro-studio> [<tessaro-studio> ...]
# Build: cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_TESTS=OFF
#        cmake --build build/release --target tessaro-studio
set -euo pipefail
runs="$1"
shift
root=$(cd "$(dirname "$0")/.." && pwd)
hz=$(getconf CLK_TCK)
btime=$(awk '$1 == "btime" { print $2 }' /proc/stat)
export HZ="$hz" BTIME="$btime"
one_run() {
  local home
  home=$(mktemp -d)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    bash "$root/tests/support/run-app.sh" "$1" <<'EOF'
set -e
cpu() { awk '{ print $14 + $15 }' "/proc/$APP_PID/stat"; }
start=$(awk -v hz="$HZ" -v bt="$BTIME" '{ printf "%.0f\n", (bt + $22 / hz) * 1000000 }' "/proc/$APP_PID/stat")
ts_start
ready=$(grep -m1 -E "Tessaro Studio: settled 1 at" "$APP_LOG" | awk '{ print $NF }')
startcpu=$(cpu)
sleep 1
c0=$(cpu)
sleep 10
c1=$(cpu)
echo "RESULT first_frame_ms=$(( (ready - start) / 1000 )) startup_cpu_ms=$(( startcpu * 1000 / HZ )) idle_cpu_pct=$(awk -v d=$((c1 - c0)) -v hz="$HZ" 'BEGIN { printf "%.1f", d * 100 / hz / 10 }')"
kill -9 "$APP_PID"
EOF
  rm -rf "$home"
}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
  for app in "$@"; do
    echo "$app run $run $(one_run "$app" | grep -E '^RESULT' || echo 'RESULT failed') load $(cut -d' ' -f1 /proc/loadavg)"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
