#!/usr/bin/env bash
# Prints the path of a Release benchmark binary, built first: bench/bench-bin.sh <target>.
# With PSD_BENCH_BIN set, prints that binary (built elsewhere) and builds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${PSD_BENCH_BIN:-}" ]; then echo "$PSD_BENCH_BIN"; exit 0; fi
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARO_BENCH=ON -DTESSARO_TESTS=OFF >/dev/null
cmake --build "$build" --target "$1" -j3 >/dev/null
echo "$build/$1"
