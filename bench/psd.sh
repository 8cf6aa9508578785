#!/usr/bin/env bash
# PSD open and save, this program beside ImageMagick, on one 4000 x 3000 file with 20 layers.
# Builds the Release benchmark, makes the file once, then times both sides on the same file.
#   bench/psd.sh            # prints both tables and the ratios
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
export PSD_BENCH_FILE="${PSD_BENCH_FILE:-/tmp/tessaro-bench-20.psd}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BENCH=ON -DTESSARO_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_psd -j3 >/dev/null
ours=$("$build/bench_psd" --benchmark_format=csv 2>/dev/null | grep '^"BM_Psd')
open_ms=$(echo "$ours" | grep BM_PsdOpen | cut -d, -f3)
save_ms=$(echo "$ours" | grep BM_PsdSave | cut -d, -f3)

cv=/usr/bin/convert; [ -x "$cv" ] || cv=convert
best() {  # best of two wall-clock runs of a command, in milliseconds
  local b=999999999
  for _ in 1 2; do
    local t0=$(date +%s%N); "$@" >/dev/null 2>&1; local t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 )); (( ms < b )) && b=$ms
  done
  echo $b
}
out=$(mktemp --suffix=.psd)
trap 'rm -f "$out" "$PSD_BENCH_FILE.out.psd"' EXIT
im_read=$(best "$cv" "$PSD_BENCH_FILE" null:)
im_both=$(best "$cv" "$PSD_BENCH_FILE" "$out")
im_write=$(( im_both - im_read ))
echo "file: $PSD_BENCH_FILE ($(stat -c %s "$PSD_BENCH_FILE") bytes), ImageMagick: $("$cv" -version | head -1)"
printf "%-6s %12s %14s %8s\n" step "tessaro ms" "ImageMagick ms" "IM/ours"
printf "%-6s %12.0f %14d %8.2f\n" open "$open_ms" "$im_read" "$(echo "$im_read / $open_ms" | bc -l)"
printf "%-6s %12.0f %14d %8.2f\n" save "$save_ms" "$im_write" "$(echo "$im_write / $save_ms" | bc -l)"
