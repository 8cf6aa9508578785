#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan, through CMake's TESSARO_FUZZ option) and their
# seed corpora. Not part of CI.
#
#   fuzz/build.sh                  # targets in build/fuzz/, seeds in build/fuzz/seeds/<target>/
#
# Targets and what an input is:
#   tsd_fuzz          an own-format document (.tsd), opened as the Open command does, then read
#                     image-only as the place-image command does
#   psd_fuzz          a PSD file: both psdlib reader modes, the merged-image reader, and the import
#                     into a document (bands decoded into tiles on a two-worker pool)
#   rastor_fuzz       a PNG, JPEG, BMP (or anything stb_image takes) read as the raster loader does
#   brush_files_fuzz  a selector byte (0 brush ".dat", 1 controls ".cdat", 2 stabiliser presets
#                     ".tsrstab") followed by the file
#   clipboard_fuzz    an image as another program's clipboard gives it (a 6-byte header: size,
#                     row padding, channels, the copy and cut steps, a place), pasted, copied or
#                     cut and pasted again, then every step undone
#   crash_marker_fuzz       the crash marker "Data/cr.dat", read and then checked at start-up
#                           (autosave folder /tmp/cr-fuzz-autosaves/, made by the target)
#   export_settings_fuzz    the quick-export settings "Data/fexp.dat", read, written back, and used
#                           to name files
#   collib_fuzz             a selector byte (0/1 a colour library file added or replacing, 2/3 an
#                           ASE file added or replacing) followed by the file
#   clipboard_image_fuzz    the shape checks of a clipboard image over any 32-bit shape: int32
#                           width, height, stride, channels, an options byte, int16 view offsets,
#                           then pixel bytes; pasted where the view puts it and undone
#   brgroups_fuzz           a selector byte (even: a brush category's "ico.dtt", read, written
#                           back and read again; odd: the tab separators "Data/gsep.dat") followed
#                           by the file
#   tooltips_fuzz           a tip file ("/Tooltips/t-English.txt" and its siblings), read and every
#                           text wrapped into the lines a tip shows
#   library_images_fuzz     a selector byte (even: a brush form, odd: a paper texture) followed by
#                           the image file, loaded from memory and given its preview pixels
#   resources_fuzz          a selector byte (0 a form pack file, 1 the texture order
#                           "Data/texarr.dat", 2 an icon image, modulo 3) followed by the file: the
#                           pack read and written back, the order reconciled with a fixed library,
#                           the icon decoded, widened and size-checked
#   brush_container_fuzz    a selector byte (even: a brush library file read in add mode with the
#                           filter byte / 2 % 7; odd: a single-brush file) followed by the file;
#                           nothing may be written outside the profile's "Brush" folder
#   folders_fuzz            the form and texture lists' folder memory "Data/folders.dat", read,
#                           written back and read again
#
# Run one target with new finds kept in corpus/<target> (at most 2 jobs each, 4 processes in all
# on a shared machine), for example:
#   cd build/fuzz && mkdir -p corpus/psd_fuzz && \
#   ./psd_fuzz -max_total_time=600 -rss_limit_mb=2048 -max_len=131072 -jobs=2 -workers=2 \
#       corpus/psd_fuzz seeds/psd_fuzz
# (-max_len: 131072 for psd_fuzz, 200000 for tsd_fuzz, 65536 for rastor_fuzz, brush_files_fuzz,
# clipboard_fuzz, clipboard_image_fuzz, collib_fuzz, library_images_fuzz and brush_container_fuzz, 4096 for
# crash_marker_fuzz, export_settings_fuzz, brgroups_fuzz, tooltips_fuzz and folders_fuzz, 65536 for resources_fuzz.)
# A crash, leak, timeout or oom leaves crash-*/leak-*/timeout-*/oom-* in the working folder:
#   ./psd_fuzz crash-<sha>                             # replays it
#   ./psd_fuzz -minimize_crash=1 -runs=20000 crash-<sha>   # shrinks it (minimized-from-* files)
# Minimised inputs become fixtures of the regression tests (tests/files/fuzzregress_test.cpp,
# tests/brush/brush_files_fuzz_test.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="${FUZZ_OUT:-$root/build/fuzz}"
jobs="${FUZZ_BUILD_JOBS:-3}"

CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSARO_FUZZ=ON -DTESSARO_TESTS=OFF >/dev/null
cmake --build "$out" -j"$jobs" --target tsd_fuzz psd_fuzz rastor_fuzz brush_files_fuzz clipboard_fuzz \
  crash_marker_fuzz export_settings_fuzz clipboard_image_fuzz brgroups_fuzz tooltips_fuzz collib_fuzz \
  library_images_fuzz resources_fuzz brush_container_fuzz folders_fuzz tessaro_factory fuzz_seeds

s="$out/seeds"
rm -rf "$s"
mkdir -p "$s"
# Files the program's own writers make.
ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME="$out/seed-profile" "$out/fuzz_seeds" "$s/made"
mkdir -p "$s/tsd_fuzz" "$s/psd_fuzz" "$s/rastor_fuzz" "$s/brush_files_fuzz" "$s/clipboard_fuzz" \
  "$s/crash_marker_fuzz" "$s/export_settings_fuzz" "$s/clipboard_image_fuzz" "$s/brgroups_fuzz" \
  "$s/tooltips_fuzz" "$s/collib_fuzz" "$s/library_images_fuzz" "$s/resources_fuzz" "$s/brush_container_fuzz" \
  "$s/folders_fuzz"
cp "$s/made/tsd/"* "$s/tsd_fuzz/"
cp "$s/made/psd/"* "$s/psd_fuzz/"
cp "$s/made/rastor/"* "$s/rastor_fuzz/"
cp "$s/made/brush/"* "$s/brush_files_fuzz/"
cp "$s/made/crash/"* "$s/crash_marker_fuzz/"
cp "$s/made/fexp/"* "$s/export_settings_fuzz/"
cp "$s/made/clip/"* "$s/clipboard_image_fuzz/"
cp "$s/made/brgroups/"* "$s/brgroups_fuzz/"
cp "$s/made/resources/"* "$s/resources_fuzz/"
rm -rf "$s/made"

# Files other programs wrote (small ones: a large seed slows every run), and the regression inputs.
fx="${FUZZ_FIXTURES:-$root/../shared/fixtures}"
[ -d "$fx" ] || fx="$root/../../shared/fixtures"  # from a worktree under /work/wt/
if [ -d "$fx" ]; then
  find "$fx/psd" -name '*.ps[db]' -size -130k -exec cp {} "$s/psd_fuzz/" \;
  # There is no ABR reader yet; the small brush exchange files still make structured seeds.
  for f in "$fx"/abr/*.abr; do
    [ "$(stat -c %s "$f")" -lt 65536 ] || continue
    { printf '\000'; cat "$f"; } >"$s/brush_files_fuzz/$(basename "$f").seed"
  done
fi
cp "$root"/resources/Tooltips/*.txt "$s/tooltips_fuzz/"
cp "$root"/tests/data/rastor/* "$s/rastor_fuzz/" 2>/dev/null || true
cp "$root"/tests/data/brush/*.fuzz "$s/brush_files_fuzz/" 2>/dev/null || true
for f in "$root"/tests/data/fuzzregress/*; do
  [ -f "$f" ] || continue
  case $f in
    *.tsd) cp "$f" "$s/tsd_fuzz/" ;; *.psd) cp "$f" "$s/psd_fuzz/" ;;
    *.png|*.jpg|*.bmp) cp "$f" "$s/rastor_fuzz/" ;; *.fuzz) cp "$f" "$s/brush_files_fuzz/" ;;
  esac
done
# Folder memory: nothing remembered, and one closed form folder "Ink" and one open texture folder
# named with a character written as a surrogate pair.
printf '\346\000\000\000\000\000\000\000\000\000\000\000' >"$s/folders_fuzz/empty.dat"
printf '\346\000\000\000\001\000\000\000\003\000\000\000I\000n\000k\000\000\001\000\000\000\002\000\000\000\074\330\250\337\001' \
  >"$s/folders_fuzz/two.dat"
# Colour library: the factory library added and replacing; every ASE fixture added and replacing.
for sel in 0 1; do
  { printf "\\00$sel"; cat "$root/resources/Defaults/collib.tsrcollib"; } >"$s/collib_fuzz/factory-$sel.seed"
done
if [ -d "$fx/ase" ]; then
  for f in "$fx"/ase/*.ase; do
    for sel in 2 3; do { printf "\\00$sel"; cat "$f"; } >"$s/collib_fuzz/$(basename "$f")-$sel.seed"; done
  done
fi
# Brush library files: the factory library read both ways, and a small one-tip file written here
# from the byte tables.
b="$s/brush_container_fuzz"
for sel in 0 1 12; do
  { printf "\\$(printf %03o $sel)"; cat "$out/resources/Defaults/brushes.tsrbrushes"; } >"$b/factory-$sel.seed"
done
{ printf '\000\216\000\000\000\014\000\000\000\012\000\000\000\007\000\000\000'
  printf 'a\000/\000b\000.\000p\000n\000g\000\003\000\000\000xyz'; } >"$b/one-tip.seed"
# The raster readers take more kinds than the program writes: palette, grey and 16-bit PNG,
# progressive and grey JPEG, old BMP headers, GIF.
if command -v convert >/dev/null; then
  r="$s/rastor_fuzz"
  convert -size 9x7 gradient:red-blue -define png:color-type=3 "$r/pal.png"
  convert -size 9x7 gradient:white-black -define png:color-type=0 "$r/grey.png"
  convert -size 9x7 gradient:white-black -alpha set -define png:color-type=4 "$r/greya.png"
  convert -size 9x7 gradient:red-blue -depth 16 "$r/deep.png"
  convert -size 9x7 gradient:red-blue -type TrueColor BMP3:"$r/b24.bmp"
  convert -size 9x7 gradient:red-blue -colors 16 -type Palette BMP3:"$r/pal.bmp"
  convert -size 9x7 gradient:red-blue -interlace JPEG "$r/prog.jpg"
  convert -size 9x7 gradient:white-black -colorspace Gray "$r/grey.jpg"
  convert -size 9x7 gradient:red-blue "$r/x.gif"
  # Forms and textures of every channel count the loaders keep (1 to 4), behind their selector.
  l="$s/library_images_fuzz"
  for k in 0 1; do
    convert -size 11x6 gradient:white-black -define png:color-type=0 png:- | { printf "\\00$k"; cat; } >"$l/grey$k"
    convert -size 11x6 gradient:white-black -alpha set -channel A -evaluate set 50% \
      -define png:color-type=4 png:- | { printf "\\00$k"; cat; } >"$l/greya$k"
    convert -size 6x11 gradient:red-blue -define png:color-type=2 png:- | { printf "\\00$k"; cat; } >"$l/rgb$k"
    convert -size 13x5 radial-gradient:red-none -define png:color-type=6 png:- | { printf "\\00$k"; cat; } >"$l/rgba$k"
  done
fi
# Clipboard images: 4 x 3 RGBA half transparent, selected and cut into a second document; 3 x 2
# RGB with padded rows, merged copy into a mask layer; a claim of 4 channels with 2 rows missing.
c="$s/clipboard_fuzz"
{ printf '\004\003\000\004\025\210'; head -c 48 /dev/zero | tr '\0' '\200'; } >"$c/rgba-cut.bin"
{ printf '\003\002\003\003\012\063'; head -c 24 /dev/zero | tr '\0' '\377'; } >"$c/rgb-padded.bin"
{ printf '\010\010\000\004\001\000'; head -c 192 /dev/zero | tr '\0' '\177'; } >"$c/short.bin"
for t in tsd_fuzz psd_fuzz rastor_fuzz brush_files_fuzz clipboard_fuzz crash_marker_fuzz export_settings_fuzz \
  clipboard_image_fuzz brgroups_fuzz tooltips_fuzz collib_fuzz library_images_fuzz resources_fuzz brush_container_fuzz; do
  echo "$t: $(ls "$s/$t" | wc -l) seeds in $s/$t"
done
