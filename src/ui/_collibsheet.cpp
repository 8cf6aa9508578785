// The colour-library list: layout and entry rules (declared in _collibsheet.h).
#include "ui/_collibsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "windows/_collib.h"
#include "windows/_keyboard.h"

namespace {

// Content height counts this gap once for each row, so the list scrolls past the last row.
constexpr float kRowGap = 5;        // the list scrolls this far beyond each row
// Rows this wide or narrower show no shortcut text.
constexpr float kShortcutRoom = 130;
// Width of the strip at a row's right end where a release writes the main colour.
constexpr float kWriteStrip = 25;

// Inside a closed folder, at any depth.
bool hiddenIn(const _collib& lib, int i) {
  int p = lib.colors[size_t(i)].parent;
  // The walk stops after size + 1 steps, so a parent chain that loops ends the search as not
  // hidden.
  for (int steps = 0; p >= 0 && p < int(lib.colors.size()) && steps <= int(lib.colors.size()); steps++) {
    if (!lib.colors[size_t(p)].open) return true;
    p = lib.colors[size_t(p)].parent;
  }
  return false;
}

}  // namespace

// s = 0 gives 15 and s = 1 gives 55; the int cast truncates any fraction.
int collibRowHeight(float s) { return int(15 + 40 * s); }

_collibframe layoutCollib(const _collib& lib, bool grid, float listWidth, float barWidth, int r, float offset) {
  _collibframe fr;
  const int size = int(lib.colors.size());
  fr.entries.assign(size_t(size), _collibplace());
  // Kept at least 1 so that the column count never comes from a zero width.
  const float w = std::max(1.0f, listWidth - barWidth);
  r = std::max(1, r);
  if (!grid) {
    fr.cell = r;
    int k = 0;
    // Walks arrangement positions from the highest down, with findId turning a position into an
    // entry index. Only shown entries advance k, so hidden ones leave no gap and keep their
    // default place.
    for (int a = size - 1; a >= 0; a--) {
      const int i = lib.findId(a);
      if (i < 0 || hiddenIn(lib, i)) continue;
      _collibplace& p = fr.entries[size_t(i)];
      // Integer division: r = 25 gives an indent of 8 per folder level.
      p.indent = (r / 3) * lib.layerInNumFolder(i, 0);
      p.r = {0, offset + float(r * k) + 1, w, float(r)};
      k++;
    }
    // Four shown rows of height 25 give 4 * (25 + 5) = 120.
    fr.contentHeight = float(k) * (float(r) + kRowGap);
    return fr;
  }
  // w = 200 and r = 45 give 4 columns of 50-unit cells, so cells fill the width.
  fr.columns = std::max(1, int(w / float(r)));
  fr.cell = std::max(1, int(w / float(fr.columns)));
  const float side = float(fr.cell);
  int row = -1;         // the row in use; -1 before the first entry
  float running = 0;    // how far the row in use is filled
  bool rowClosed = true;  // the next entry starts a new row
  for (int a = size - 1; a >= 0; a--) {
    const int i = lib.findId(a);
    if (i < 0 || hiddenIn(lib, i)) continue;
    const _colorlib_color& e = lib.colors[size_t(i)];
    _collibplace& p = fr.entries[size_t(i)];
    p.indent = fr.cell * lib.layerInNumFolder(i, 0);
    if (rowClosed) row++, running = 0, rowClosed = false;
    if (e.folder) {
      p.r = {0, offset + float(row) * side + 1, w, side};
    } else {
      // A colour wraps to the next row when it would pass w. This only happens once the row
      // already holds a cell, so a deep indent still places one cell.
      if (running > 0 && float(p.indent) + running + side > w) row++, running = 0;
      p.r = {float(p.indent) + running, offset + float(row) * side + 1, side, side};
      running += side;
    }
    const int next = lib.findId(a - 1);
    // Decides whether the next entry in position order opens a fresh row: after a folder, before a
    // folder, or where the parent changes.
    rowClosed = e.folder || (next >= 0 && (lib.colors[size_t(next)].folder || lib.colors[size_t(next)].parent != e.parent));
  }
  // With no shown entries row stays -1 and the height is 0.
  fr.contentHeight = float(row + 1) * (side + kRowGap);
  return fr;
}

bool collibShowsLabMarker(const _colorlib_color& e) { return !e.folder && (e.colorMode == 1 || e.colorMode == 2); }

std::wstring collibShortcutText(const _colorlib_color& e, float rowWidth) {
  if (rowWidth <= kShortcutRoom) return L"";
  std::wstring text = L" ";
  for (uint8_t k : e.keys.key) {
    if (k == KEY_NONE) continue;
    const wchar_t* name = nullptr;
    _keyboard::intToWchart(k, name);
    if (!name || std::wstring(name) == L"11") continue;  // a number without a name
    text += (text == L" " ? L"[" : L"+") + std::wstring(name);
  }
  if (text != L" ") text += L"]";
  return text;
}

bool collibClickWritesMainColour(const _colorlib_color& e, const _resrect& r, bool grid, float mx, bool ctrlOrShift) {
  if (e.folder) return false;
  // With r.x = 0 and r.w = 200, a release in rows counts at mx of 175 or more. Folders are never
  // written.
  return ctrlOrShift || (!grid && mx >= r.x + r.w - kWriteStrip);
}

// ---- Drop place ----

namespace {

bool emptyFolder(const _collib& lib, int i) { return lib.colors[size_t(i)].folder && lib.numLayersInFolder(i) == 0; }
// The folder an entry is filed under, or its parent when that folder is closed.
int openGroupOf(const _collib& lib, int i) {
  const int p = lib.colors[size_t(i)].parent;
  if (p < 0 || p >= int(lib.colors.size())) return -1;
  return lib.colors[size_t(p)].open ? p : lib.colors[size_t(p)].parent;
}
// An empty folder takes the drop itself when open, else its parent does.
int emptyFolderGroup(const _collib& lib, int i) {
  return lib.colors[size_t(i)].open ? i : lib.colors[size_t(i)].parent;
}
bool parentOpen(const _collib& lib, int i) {
  const int p = lib.colors[size_t(i)].parent;
  return p >= 0 && p < int(lib.colors.size()) && lib.colors[size_t(p)].open;
}

}  // namespace

_collibdrop collibDropPlace(const _collib& lib, const _collibframe& f, int g, float top, int r) {
  _collibdrop d;
  const int size = int(lib.colors.size());
  // A dragged index out of range, or a frame built for a different entry count, gives the default
  // drop.
  if (g < 0 || g >= size || f.entries.size() != size_t(size)) return d;
  // An entry can take the drop only when its top lies within J (half a row) of the dragged copy's
  // top.
  const int J = r / 2, gPos = lib.colors[size_t(g)].arrange;
  const auto lineAt = [&](int e, bool emptyShift) {
    return float(f.entries[size_t(e)].indent + 2) + (emptyShift && emptyFolder(lib, e) ? float(r / 4) : 0.0f);
  };
  for (int a = size - 1; a >= 0; a--) {
    const int L = lib.findId(a), U = lib.findId(a + 1), D = lib.findId(a - 1);
    if (L < 0) continue;
    const _resrect& Lr = f.entries[size_t(L)].r;
    if (!Lr.shown() || std::abs(Lr.y - top) >= float(J)) continue;
    const _colorlib_color& Le = lib.colors[size_t(L)];
    // Positions at or above the dragged entry's own position mean the drag moves upward, so the
    // line is drawn at the entry's top.
    if (a >= gPos) {
      // upward
      if (U >= 0 && a + 1 < size && top < Lr.y) {
        const _colorlib_color& Ue = lib.colors[size_t(U)];
        const bool uEmpty = emptyFolder(lib, U);
        if ((!Ue.folder && Ue.parent >= 0 && !lib.layerInFolder(L, Ue.parent)) || uEmpty) {
          const bool indented = parentOpen(lib, U) || (uEmpty && Ue.open);
          // The line sits 4 above the entry when the entry above it belongs to a different group
          // or is an empty folder.
          d = {a, uEmpty ? emptyFolderGroup(lib, U) : openGroupOf(lib, U), indented ? lineAt(U, true) : 0, Lr.y - 4};
          return d;
        }
      }
      if (L == g) continue;
      d = {a, Le.parent, Le.parent < 0 ? 0 : lineAt(L, false), Lr.y};
      return d;
    }
    if (L == g) continue;
    // downward
    const bool lEmpty = emptyFolder(lib, L);
    if (D >= 0 && a >= 1 && top < Lr.y && ((Le.parent >= 0 && !lib.layerInFolder(D, Le.parent)) || lEmpty)) {
      const bool indented = Le.parent >= 0 || (lEmpty && Le.open);
      d = {a, lEmpty ? emptyFolderGroup(lib, L) : openGroupOf(lib, L), indented ? lineAt(L, true) : 0, Lr.y + Lr.h - 4};
      return d;
    }
    int group = -1;
    if (a > 0 && D >= 0) {
      if (!Le.folder || Le.open) {
        group = lib.colors[size_t(D)].parent;
      } else {
        // A closed folder's layers are skipped: the entry below them decides the group.
        const int below = lib.findId(a - 1 - lib.numLayersInFolder(L));
        group = below >= 0 ? lib.colors[size_t(below)].parent : -1;
      }
    }
    d = {a, group, D >= 0 && parentOpen(lib, D) ? lineAt(D, false) : 0, Lr.y + Lr.h};
    return d;
  }
  return d;
}
