// The colour-library list (window 62) (_collibsheet.cpp): where its entries lie as rows or as a
// grid of colour cells, what a row shows beside the colour, and which clicks write the main
// colour into an entry. Computed apart from drawing, so the rules run without a GL context.
#pragma once
#include <string>
#include <vector>

#include "ui/_itemcollib.h"  // _collibdrop
#include "ui/_reslists.h"  // _resrect

// The library and its entries (windows/_collib.h).
class _collib;
struct _colorlib_color;

// Row height from the row-size slider s (0..1): 25 at the default 0.25.
int collibRowHeight(float s);
// pending: the row-size slider of the settings window; until it exists the rows keep its default
inline constexpr float COLLIB_ROW_SLIDER = 0.25f;

struct _collibplace {
  _resrect r;      // list units; hidden entries stay off screen
  int indent = 0;  // pixels
};
struct _collibframe {
  std::vector<_collibplace> entries;  // by entry index
  float contentHeight = 0;
  int columns = 1;  // grid only
  int cell = 0;     // grid cell side; the row height in rows
};

// Entries from the highest arrangement position down, those inside a closed folder hidden. Rows:
// one row of height r each, indented by (r / 3) per folder level. Grid: at least one column of
// trunc(w' / r), cells of trunc(w' / columns), indented by a cell per level; a folder takes a row
// of its own, and a folder, a change of parent or an entry after a folder starts a new row.
_collibframe layoutCollib(const _collib& lib, bool grid, float listWidth, float barWidth, int r, float offset);

// The keys of an entry's shortcut as a row shows them (" [Ctrl+K]"), only in rows wider than
// 130; " " when it has none.
std::wstring collibShortcutText(const _colorlib_color& e, float rowWidth);
// A colour kept in Lab shows "*".
bool collibShowsLabMarker(const _colorlib_color& e);
// A release on a colour entry at list x `mx` writes the main colour into it, without choosing it:
// with Ctrl or Shift held, or in rows on the strip of the last 25 units.
bool collibClickWritesMainColour(const _colorlib_color& e, const _resrect& r, bool grid, float mx, bool ctrlOrShift);

// Where a dragged entry would land in rows: _collibdrop (_itemcollib.h).
// The entries are scanned from the top; `top` is the dragged copy's top, r the row height.
_collibdrop collibDropPlace(const _collib& lib, const _collibframe& f, int dragged, float top, int r);

// Renaming an entry (_sheet-collib.cpp): the text field lies over the row's name, from the row's
// indent plus its height + 5 to the row's height + 5 before its end, 1.6 font sizes high.
_resrect collibRenameField(const _resrect& list, const _resrect& row, int indent, float fontSize);
// Places window 62's field over the entry's row and starts typing its name; false when the entry
// is not shown.
bool collibStartRename(int entry);
