// What the brush scenarios share: shell helpers that start the application on the test canvas
// and point at brush rows and the canvas, and the height of a painted band in a screenshot.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tstest {

// It starts the scenario with ts_start_canvas, which sets $ox $oy, the canvas's top left in the window.
// calc EXPR: a number; at X Y: the pointer to window point (X, Y), each an expression.
// row I [F]: a point of brush row I of the library, F of its width in (0.4 unless given); rows are
// 1.1 row heights apart, the first one unit down, and the window is 240 units wide.
// stroke Y: a stroke across the canvas at canvas row Y, from column 60 to 540.
inline constexpr const char* kBrushScenarioHelpers = R"SH(
set -e
ts_start_canvas
calc() { awk "BEGIN { printf \"%.4f\", $* }"; }
at() { ts_do xdotool mousemove --window "$wid" "$(printf %.0f "$(calc "$1")")" "$(printf %.0f "$(calc "$2")")"; }
row() {
  read LX LY LX2 LY2 OFF CONTENT < <(awk '$1 == "#" && $2 == "list" && $3 == 11 && $4 == 0 { v = $5 " " $6 " " $7 " " $8 " " $10 " " $12 } END { print v }' "$TESSARO_INPUT_TRACE")
  read WX WY WX2 WY2 < <(awk '$1 == "#" && $2 == "window" && $3 == 11 { v = $4 " " $5 " " $6 " " $7 } END { print v }' "$TESSARO_INPUT_TRACE")
  S=$(calc "($WX2 - $WX) / 240"); RH=$(calc "($CONTENT - 2) / 3.3")
  at "$LX + ${2:-0.4} * ($LX2 - $LX)" "$LY + $S * ($OFF + $1 * 1.1 * $RH + 1 + $RH / 2)"
}
stroke() {
  at "$ox + 60" "$oy + $1"
  ts_do xdotool mousedown 1
  local x
  for x in $(seq 80 20 540); do at "$ox + $x" "$oy + $1"; done
  ts_do xdotool mouseup 1
}
)SH";

// How many rows within 40 of canvas row cy differ by more than 24 in a channel between two
// screenshots (RGB, ww pixels wide) at canvas column 300; the canvas's top left is at (ox, oy).
inline int paintedRows(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after, int ww,
                       int ox, int oy, int cy) {
  int rows = 0;
  for (int y = cy - 40; y <= cy + 40; y++) {
    const size_t at = (size_t(oy + y) * ww + size_t(ox + 300)) * 3;
    int diff = 0;
    for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(before[at + c]) - int(after[at + c])));
    rows += diff > 24;
  }
  return rows;
}

}  // namespace tstest
