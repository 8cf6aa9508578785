#!/usr/bin/env bash
# Export and import of a generated brush library (500 MB by default) beside tar -cf and tar -xf of
# the same "Brush" tree, each step one whole process timed with its CPU time, wall time and peak
# memory, side by side in one run, round after round (the medians are printed as ratios). The
# import must give the tree tar gives back, but for the brushes' factory copies ("Default/"), which
# stay home.
#   bench/container.sh [rounds] [megabytes]              # default 3 rounds of 500 MB
#   PSD_BENCH_BIN=/path/bench_container bench/container.sh  # a bench binary built elsewhere
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
export CONTAINER_BENCH_MB=${2:-500}
export CONTAINER_BENCH_DIR="${CONTAINER_BENCH_DIR:-/tmp/tessaro-container-bench}"
bin=$("$root/bench/bench-bin.sh" bench_container)
dir=$CONTAINER_BENCH_DIR
rm -rf "$dir"
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
"$bin" --benchmark_filter=BM_MakeLibrary >/dev/null
echo "library: $(du -sm "$dir/home/Tessaro Studio/Brush" | cut -f1) MB, $(find "$dir/home" -type f | wc -l) files" >&2
run() {  # CPU ms, wall ms and peak resident MB of one process; a failed step stops the script
  if ! /usr/bin/time -f "%U %S %e %M" -o "$dir/t" "$@" >"$dir/log" 2>&1 || grep -q "ERROR" "$dir/log"; then
    echo "bench/container.sh: failed: $*" >&2; cat "$dir/log" >&2; exit 1
  fi
  awk '{printf "%d %d %d\n", ($1 + $2) * 1000, $3 * 1000, $4 / 1024}' "$dir/t"
}
declare -A cpu wall mem
for ((r = 1; r <= rounds; r++)); do
  echo "round $r: $(uptime | sed 's/.*load/load/')" >&2
  read -r c w m < <(run "$bin" --benchmark_filter=BM_Load)
  cpu[load]+="$c "; wall[load]+="$w "; mem[load]+="$m "
  sync
  read -r c w m < <(run "$bin" --benchmark_filter=BM_Export)
  cpu[export]+="$c "; wall[export]+="$w "; mem[export]+="$m "
  read -r c w m < <(run tar -cf "$dir/library.tar" -C "$dir/home/Tessaro Studio" Brush)
  cpu[tarc]+="$c "; wall[tarc]+="$w "; mem[tarc]+="$m "
  sync
  read -r c w m < <(run "$bin" --benchmark_filter=BM_Import)
  cpu[import]+="$c "; wall[import]+="$w "; mem[import]+="$m "
  rm -rf "$dir/untar"; mkdir -p "$dir/untar"
  read -r c w m < <(run tar -xf "$dir/library.tar" -C "$dir/untar")
  cpu[tarx]+="$c "; wall[tarx]+="$w "; mem[tarx]+="$m "
  cmp -s <(cd "$dir/import/Tessaro Studio/Brush" && find . -type f -not -path '*/Default/*' -exec md5sum {} + | sort) \
    <(cd "$dir/untar/Brush" && find . -type f -not -path '*/Default/*' -exec md5sum {} + | sort) ||
    { echo "bench/container.sh: the import differs from the tree" >&2; exit 1; }
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
for s in load export tarc import tarx; do
  printf "%-7s cpu %6d ms  wall %6d ms  peak %5d MB   (rounds: cpu %s)\n" "$s" "$(median "${cpu[$s]}")" \
    "$(median "${wall[$s]}")" "$(median "${mem[$s]}")" "${cpu[$s]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "export / tar -cf: cpu $(ratio "$(median "${cpu[export]}")" "$(median "${cpu[tarc]}")"), wall $(ratio "$(median "${wall[export]}")" "$(median "${wall[tarc]}")"), peak memory $(ratio "$(median "${mem[export]}")" "$(median "${mem[tarc]}")")"
echo "import / tar -xf: cpu $(ratio "$(median "${cpu[import]}")" "$(median "${cpu[tarx]}")"), wall $(ratio "$(median "${wall[import]}")" "$(median "${wall[tarx]}")"), peak memory $(ratio "$(median "${mem[import]}")" "$(median "${mem[tarx]}")")"
echo "export's peak over the loaded library's: $(( $(median "${mem[export]}") - $(median "${mem[load]}") )) MB"
