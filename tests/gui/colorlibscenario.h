// The colour library panel in a whole-application scenario: the test's profile binds F5 to it, and
// the scenario's prologue starts the application on the test canvas, opens the panel with F5 and
// reads its list's place from the trace notes (LX LY its top-left corner, printed as LIST=).
// `L` reprints the list's rectangle and `at X Y` moves the pointer in the window.
#pragma once

#include <filesystem>

#include "support/testsupport.h"

namespace tstest {

inline bool bindColourLibraryToF5(const std::filesystem::path& dataHome) {
  constexpr int kF5 = 96;  // the virtual code of F5
  return writeKeyPreset(dataHome, {{104, kF5}});
}

inline constexpr const char* kOpenColourLibrary = R"SH(
set -e
ts_start_canvas
L() { awk '$1 == "#" && $2 == "list" && $3 == 62 && $4 == 0 { v = $5 " " $6 " " $7 " " $8 } END { print v }' "$TESSARO_INPUT_TRACE"; }
at() { ts_do xdotool mousemove --window "$wid" "$1" "$2"; }
ts_do xdotool key F5
read LX LY LX2 LY2 < <(L)
[ -n "$LX" ] || exit 1
LX=${LX%.*}; LY=${LY%.*}
echo "LIST=$LX $LY"
)SH";

}  // namespace tstest
