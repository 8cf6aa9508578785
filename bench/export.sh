#!/usr/bin/env bash
# Open + PNG export and open + Save As PSD of one 6000 x 4000 PSD with 6 layers, this program
# beside ImageMagick, each step one whole process timed with its peak memory, side by side in
# one run, round after round (the best and the median are printed).
#   bench/export.sh [rounds]                       # default 3 rounds
#   PSD_BENCH_BIN=/path/bench_psd bench/export.sh  # times a bench binary built elsewhere
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
export PSD_BENCH_FILE="${PSD_BENCH_FILE:-/tmp/tessaro-bench-6000x4000x6.psd}"
export PSD_BENCH_SIZE=6000x4000x6
bin=$("$root/bench/bench-bin.sh" bench_psd)
cv=/usr/bin/convert; [ -x "$cv" ] || cv=convert
"$bin" --benchmark_filter=BM_MakeFile >/dev/null 2>&1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Six 6000 x 4000 layers need more than Debian's ImageMagick policy allows.
"$root/bench/im-policy.sh" "$out"
export MAGICK_CONFIGURE_PATH="$out"
run() {  # wall ms and peak resident MB of one process; a failed step stops the script
  if ! /usr/bin/time -f "%e %M" -o "$out/t" "$@" >"$out/log" 2>&1 || grep -q "ERROR\|failed" "$out/log"; then
    echo "bench/export.sh: failed: $*" >&2; cat "$out/log" >&2; exit 1
  fi
  awk '{printf "%d %d\n", $1 * 1000, $2 / 1024}' "$out/t"
}
declare -A ms mb
for ((r = 1; r <= rounds; r++)); do
  echo "round $r: $(uptime | sed 's/.*load/load/')" >&2
  for step in png psd; do
    if [ $step = png ]; then
      read -r a b <<<"$(run "$bin" --benchmark_filter='^BM_PsdOpenPng/')"; [ -n "$a" ] || exit 1
      read -r c d <<<"$(run "$cv" "$PSD_BENCH_FILE" -flatten "$out/im.png")"; [ -n "$c" ] || exit 1
    else
      read -r a b <<<"$(run "$bin" --benchmark_filter='^BM_PsdOpenSave/')"; [ -n "$a" ] || exit 1
      read -r c d <<<"$(run "$cv" "$PSD_BENCH_FILE" "$out/im.psd")"; [ -n "$c" ] || exit 1
    fi
    ms[$step,o]+="$a " mb[$step,o]+="$b " ms[$step,i]+="$c " mb[$step,i]+="$d "
  done
done
stats() { printf "%s\n" $1 | sort -n | awk '{a[NR]=$1} END {print a[1], a[int((NR+1)/2)]}'; }
echo "file: $PSD_BENCH_FILE ($(stat -c %s "$PSD_BENCH_FILE") bytes); $("$cv" -version | head -1)"
echo "rounds: $rounds; whole processes; ms wall, MB peak resident"
printf "%-22s %-6s %10s %10s %8s %10s %10s\n" step stat "ours ms" "IM ms" "IM/ours" "ours MB" "IM MB"
for step in png psd; do
  name=$([ $step = png ] && echo "open+flatten+PNG" || echo "open+Save As PSD")
  read -r ob om <<<"$(stats "${ms[$step,o]}")"; read -r ib im <<<"$(stats "${ms[$step,i]}")"
  read -r _ omb <<<"$(stats "${mb[$step,o]}")"; read -r _ imb <<<"$(stats "${mb[$step,i]}")"
  printf "%-22s %-6s %10d %10d %8.2f %10d %10d\n" "$name" best "$ob" "$ib" "$(echo "$ib / $ob" | bc -l)" "$omb" "$imb"
  printf "%-22s %-6s %10d %10d %8.2f\n" "$name" median "$om" "$im" "$(echo "$im / $om" | bc -l)"
done
