#!/usr/bin/env bash
# Builds the raster fuzz target with clang's libFuzzer and ASan/UBSan, and a seed corpus made by
# ImageMagick. Not part of CI. Usage:
#   fuzz/build.sh                                  # builds build/fuzz/rastor_fuzz and build/fuzz/seeds/
#   build/fuzz/rastor_fuzz -max_total_time=600 -rss_limit_mb=2048 -max_len=65536 \
#       build/fuzz/corpus build/fuzz/seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${FUZZ_OUT:-$root/build/fuzz}"
mkdir -p "$out/seeds" "$out/corpus"
flags="-g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
clang -c $flags -I/usr/include/stb "$root/fuzz/stb_impl.c" -o "$out/stb_impl.o"
clang++ -std=c++20 $flags -I"$root/src" -I/usr/include/stb \
  "$root/fuzz/rastor_fuzz.cpp" "$root/src/files/_rastor.cpp" \
  "$root/src/platform/_globalFUNC-files.cpp" "$root/src/platform/_globalFUNC-strings.cpp" \
  "$out/stb_impl.o" -ljpeg -lm \
  -o "$out/rastor_fuzz"

cv=/usr/bin/convert; [ -x "$cv" ] || cv=convert
s="$out/seeds"
"$cv" -size 9x7 gradient:red-blue -define png:color-type=6 -alpha set -channel A -evaluate set 50% "$s/rgba.png"
"$cv" -size 9x7 gradient:white-black -define png:color-type=0 "$s/grey.png"
"$cv" -size 9x7 gradient:white-black -alpha set -define png:color-type=4 "$s/greya.png"
"$cv" -size 9x7 gradient:red-blue -define png:color-type=3 "$s/pal.png"
"$cv" -size 9x7 gradient:red-blue -type TrueColor BMP3:"$s/b24.bmp"
"$cv" -size 9x7 gradient:red-blue -alpha set -define bmp:format=bmp4 -type TrueColorAlpha "$s/b32.bmp"
"$cv" -size 9x7 gradient:red-blue -interlace none "$s/base.jpg"
"$cv" -size 9x7 gradient:red-blue -interlace JPEG "$s/prog.jpg"
"$cv" -size 9x7 gradient:white-black -colorspace Gray "$s/grey.jpg"
"$cv" -size 9x7 gradient:red-blue "$s/x.gif"
echo "built $out/rastor_fuzz; seeds in $s"
