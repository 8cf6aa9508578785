#!/usr/bin/env bash
# Copy merged of an 8000 x 8000 canvas of 20 layers (bench_clipboard's BM_CopyMerged, run in a
# private X server so the copy is also handed to the desktop clipboard) beside ImageMagick
# flattening the same 20 layers, read from raw RGBA files at their places. Each side is one whole
# process timed with its peak memory, side by side in one run, round after round.
#   bench/clipboard.sh [rounds]                        # default 3 rounds
#   PSD_BENCH_BIN=/path/bench_clipboard bench/clipboard.sh   # a binary built elsewhere
# ImageMagick's flatten alone is its read-and-flatten run less its read-only run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
export CLIP_BENCH_DIR="${CLIP_BENCH_DIR:-/tmp/tessaro-bench-clip}"
bin=$("$root/bench/bench-bin.sh" bench_clipboard)
cv=/usr/bin/convert; [ -x "$cv" ] || cv=convert
"$bin" --benchmark_filter=BM_MakeLayers >/dev/null 2>&1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$root/bench/im-policy.sh" "$out"
export MAGICK_CONFIGURE_PATH="$out"
layers=(-size 3200x3200 -depth 8 -background none)
for k in $(seq 0 19); do layers+=(-page "8000x8000$(cat "$CLIP_BENCH_DIR/$k.page")" "rgba:$CLIP_BENCH_DIR/$k.rgba"); done
run() {  # wall ms and peak resident MB of one process; a failed step stops the script
  if ! /usr/bin/time -f "%e %M" -o "$out/t" "$@" >"$out/log" 2>&1 || grep -q "ERROR\|,true," "$out/log"; then
    echo "bench/clipboard.sh: failed: $*" >&2; cat "$out/log" >&2; exit 1
  fi
  awk '{printf "%d %d\n", $1 * 1000, $2 / 1024}' "$out/t"
}
xvfb=(); command -v xvfb-run >/dev/null && xvfb=(xvfb-run -a)
copy=() whole=() flat=() read=() mine=() theirs=() added=()
for ((r = 1; r <= rounds; r++)); do
  echo "round $r: $(uptime | sed 's/.*load/load/')" >&2
  read -r a b <<<"$(run "${xvfb[@]}" "$bin" --benchmark_filter=BM_CopyMerged --benchmark_format=csv)"
  copy+=("$(grep '^"BM_CopyMerged' "$out/log" | cut -d, -f3 | cut -d. -f1)")
  added+=("$(grep '^"BM_CopyMerged' "$out/log" | awk -F, '{print int($(NF-1))}')")
  mine+=("$b")
  read -r c d <<<"$(run "$cv" "${layers[@]}" -flatten "rgba:/dev/null")"
  read -r e _ <<<"$(run "$cv" "${layers[@]}" null:)"
  whole+=("$c") read+=("$e") flat+=("$((c - e))") theirs+=("$d")
done
stats() { printf "%s\n" "$@" | sort -n | awk '{a[NR]=$1} END {print a[1], a[int((NR+1)/2)]}'; }
echo "layers: $CLIP_BENCH_DIR; $("$cv" -version | head -1); rounds: $rounds; bench: $bin"
read -r ob om <<<"$(stats "${copy[@]}")"; read -r fb fm <<<"$(stats "${flat[@]}")"
read -r wb wm <<<"$(stats "${whole[@]}")"; read -r rb rm <<<"$(stats "${read[@]}")"
read -r _ mm <<<"$(stats "${mine[@]}")"; read -r _ tm <<<"$(stats "${theirs[@]}")"; read -r _ am <<<"$(stats "${added[@]}")"
printf "%-7s %10s %12s %12s %10s %12s\n" stat "copy ms" "IM flat ms" "IM/ours" "IM all ms" "IM read ms"
printf "%-7s %10d %12d %12.2f %10d %12d\n" best "$ob" "$fb" "$(echo "$fb / $ob" | bc -l)" "$wb" "$rb"
printf "%-7s %10d %12d %12.2f %10d %12d\n" median "$om" "$fm" "$(echo "$fm / $om" | bc -l)" "$wm" "$rm"
echo "peak resident MB (median): ours $mm (the copy itself added $am), ImageMagick $tm"
