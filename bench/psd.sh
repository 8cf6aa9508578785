#!/usr/bin/env bash
# PSD open and save, this program beside ImageMagick, on one 4000 x 3000 file with 20 layers.
# Builds the Release benchmark, makes the file once, then times both sides back to back, round
# after round (the machine is shared: the best and the median of the rounds are printed).
#   bench/psd.sh [rounds] [open|save|both]     # default: 3 rounds, both steps
#   PSD_BENCH_BIN=/path/bench_psd bench/psd.sh # times a bench binary built elsewhere, no build
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
steps=${2:-both}
export PSD_BENCH_FILE="${PSD_BENCH_FILE:-/tmp/tessaro-bench-20.psd}"
bin=$("$root/bench/bench-bin.sh" bench_psd)

cv=/usr/bin/convert; [ -x "$cv" ] || cv=convert
wall() {  # wall clock of a command, in milliseconds
  local t0=$(date +%s%N); "$@" >/dev/null 2>&1; local t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}
ours() {  # mean per iteration of one of our benchmarks, in milliseconds
  "$bin" --benchmark_filter="$1" --benchmark_format=csv 2>/dev/null | grep "^\"$1" | cut -d, -f3 | cut -d. -f1
}
stats() {  # best and median of the numbers given
  printf "%s\n" "$@" | sort -n | awk '{a[NR]=$1} END {m = NR % 2 ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2); print a[1], m}'
}
out=$(mktemp --suffix=.psd)
trap 'rm -f "$out" "$PSD_BENCH_FILE.out.psd"' EXIT
open_o=() open_i=() save_o=() save_i=()
for ((r = 1; r <= rounds; r++)); do
  echo "round $r: $(uptime | sed 's/.*load/load/')" >&2
  if [ "$steps" != save ]; then
    open_o+=("$(ours BM_PsdOpen)")
    open_i+=("$(wall "$cv" "$PSD_BENCH_FILE" null:)")
  fi
  if [ "$steps" != open ]; then
    save_o+=("$(ours BM_PsdSave)")
    read_ms=$(wall "$cv" "$PSD_BENCH_FILE" null:)
    both_ms=$(wall "$cv" "$PSD_BENCH_FILE" "$out")
    save_i+=("$(( both_ms - read_ms ))")
  fi
done
echo "file: $PSD_BENCH_FILE ($(stat -c %s "$PSD_BENCH_FILE") bytes), ImageMagick: $("$cv" -version | head -1)"
echo "rounds: $rounds; bench: $bin"
printf "%-6s %-6s %12s %14s %8s\n" step stat "tessaro ms" "ImageMagick ms" "IM/ours"
row() {
  read -r ob om <<<"$(stats "${@:2:$rounds}")"
  read -r ib im <<<"$(stats "${@:$((rounds + 2))}")"
  printf "%-6s %-6s %12d %14d %8.2f\n" "$1" best "$ob" "$ib" "$(echo "$ib / $ob" | bc -l)"
  printf "%-6s %-6s %12d %14d %8.2f\n" "$1" median "$om" "$im" "$(echo "$im / $om" | bc -l)"
}
[ "$steps" != save ] && row open "${open_o[@]}" "${open_i[@]}"
[ "$steps" != open ] && row save "${save_o[@]}" "${save_i[@]}"
exit 0
