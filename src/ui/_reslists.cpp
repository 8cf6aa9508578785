// Texture and brush-tip lists: layout and drop places (declared in _reslists.h).
#include "ui/_reslists.h"

#include <algorithm>
#include <cmath>

namespace {

// Thickness of the drop-place line: rows and folder headers get a line this high, grid cells one
// this wide.
constexpr float kLine = 3;

// At least one column even when the list is narrower than a cell, e.g. width 300 and cell 128 give
// 2 columns.
int columnsFor(float width, float cell) { return std::max(1, int(width / cell)); }

// Position of resource n in its folder's order, or -1.
int placeIn(const _resfolder& f, int n) {
  const auto it = std::find(f.files.begin(), f.files.end(), n);
  return it == f.files.end() ? -1 : int(it - f.files.begin());
}
// The first folder in display order that lists n; null when n is in none of the shown folders.
const _resfolder* folderHolding(const std::vector<_resfolder>& order, int n) {
  for (const _resfolder& f : order)
    if (placeIn(f, n) >= 0) return &f;
  return nullptr;
}

}  // namespace

// Rows view: a listWidth of 400 gives rows 100 high and headers about 33. Grid view: the cells
// stretch to fill the width, so 300 wide gives 2 columns of 150 and headers 25.
_resshape textureShape(int view, float listWidth, float barWidth) {
  _resshape s;
  s.width = std::max(1.0f, listWidth - barWidth);
  s.rowWidth = listWidth;
  if (view == kTextureRowsView) {
    s.rows = true;
    s.cell = listWidth * 0.25f;
    s.header = s.cell / 3;
    return s;
  }
  s.columns = columnsFor(s.width, kTextureCell);
  s.cell = s.width / float(s.columns);
  s.header = s.cell / 6;
  return s;
}

// Always a grid: a width of 100 gives 2 columns of 50 and headers 25.
_resshape brformShape(float listWidth, float barWidth) {
  _resshape s;
  s.width = std::max(1.0f, listWidth - barWidth);
  s.rowWidth = listWidth;
  s.columns = columnsFor(s.width, kBrformCell);
  s.cell = s.width / float(s.columns);
  s.header = s.cell / 2;
  return s;
}

_reslayout layoutResources(const _resshape& s, const std::vector<_resfolder>& order, int resources, int folders,
                           float offset) {
  _reslayout l;
  // Every entry and folder starts hidden, so any that the order does not place stays off screen.
  l.entries.assign(size_t(std::max(0, resources)), _resrect());
  l.folders.assign(size_t(std::max(0, folders)), _resrect());
  // f is the height used so far below `offset`, advanced by each header, each row, and each
  // finished grid block.
  float f = 0;
  for (const _resfolder& folder : order) {
    if (folder.folder < 0 || folder.folder >= folders) continue;
    l.folders[size_t(folder.folder)] = {0, offset + f, s.width, s.header};
    f += s.header;
    if (!folder.open) continue;
    int k = 0;
    for (int n : folder.files) {
      // Out-of-range indices are skipped without taking a cell, so the next entry fills the gap.
      if (n < 0 || n >= resources) continue;
      if (s.rows) {
        l.entries[size_t(n)] = {0, offset + f, s.rowWidth, s.cell - 2};
        f += s.cell;
      } else {
        // Cell k sits at column k % columns and row k / columns; the 1 and 2 units taken off leave
        // gaps between cells.
        l.entries[size_t(n)] = {float(k % s.columns) * s.cell, float(k / s.columns) * s.cell + offset + f, s.cell - 1,
                                s.cell - 2};
      }
      k++;
    }
    // (k - 1) / n truncates toward zero: an empty folder keeps one row when n >= 2
    if (!s.rows) f += float((k - 1) / s.columns + 1) * s.cell;
  }
  // The height of the content alone; `offset` is not counted.
  l.contentHeight = f;
  return l;
}

_resdrop dropPlaceForEntry(const _resshape& s, const _reslayout& l, const std::vector<_resfolder>& order, int g,
                           float px, float py, float y, float near) {
  _resdrop d;
  if (g < 0 || size_t(g) >= l.entries.size()) return d;
  const _resfolder* from = folderHolding(order, g);
  const _resrect& G = l.entries[size_t(g)];
  for (const _resfolder& folder : order) {
    if (!folder.open) continue;
    // Same folder is decided by identity, so a dragged entry in no shown folder is never treated
    // as in the same folder.
    const bool same = &folder == from;
    for (int n : folder.files) {
      if (n == g || n < 0 || size_t(n) >= l.entries.size()) continue;
      const _resrect& e = l.entries[size_t(n)];
      if (!e.shown()) continue;
      // In rows the first listed entry whose top is within `near` of the copy's top wins; its own
      // place is not checked here.
      if (s.rows) {
        if (std::fabs(e.y - y) >= near) continue;
        const bool bottom = e.y > G.y && same;  // below g in its own folder: the place under it
        d.target = n;
        d.lineX = 0, d.lineY = bottom ? e.y + e.h - kLine : e.y, d.lineW = s.rowWidth, d.lineH = kLine;
        return d;
      }
      if (px < e.x || px >= e.x + e.w || py < e.y || py >= e.y + e.h) continue;
      // a and b are the positions of g and n in their folders. With [A,B,C,D] and g = A, the left
      // half of C gives B, the left half of B gives -1; with g = D, the right half of A gives B
      // and the right half of C gives -1.
      const int a = from ? placeIn(*from, g) : -1, b = placeIn(folder, n);
      const bool left = px < e.x + e.w / 2;
      int target = -1;
      if (!same) {
        target = n;
        d.after = !left;
      } else if (left) {
        target = b < a ? n : (a + 1 < b ? folder.files[size_t(b - 1)] : -1);
      } else {
        target = b < a - 1 ? folder.files[size_t(b + 1)] : (a < b ? n : -1);
      }
      if (target < 0) return d;  // its own place or the neighbour it came from
      d.target = target;
      // A left line sits 4 units left of the cell, except in the first column, where it stays at
      // the cell's edge.
      d.lineX = left ? (e.x <= 0 ? e.x : e.x - 4) : e.x + e.w - kLine;
      d.lineY = e.y, d.lineW = kLine, d.lineH = e.h;
      return d;
    }
  }
  // an open folder without entries takes a drop on its header
  for (const _resfolder& folder : order) {
    if (!folder.open || !folder.files.empty()) continue;
    const _resrect& h = l.folders[size_t(folder.folder)];
    if (!h.shown() || std::fabs(h.y - y) >= near) continue;
    d.target = folder.folder;
    d.kind = 1;
    d.lineX = 0, d.lineY = h.y + h.h - kLine, d.lineW = s.rowWidth, d.lineH = kLine;
    return d;
  }
  return d;
}

// Headers are tested whether their folders are open or not; the first one other than g within
// `near` of y is taken, and the line goes on its bottom edge when it lies below g's header.
_resdrop dropPlaceForFolder(const _resshape& s, const _reslayout& l, const std::vector<_resfolder>& order, int g,
                            float y, float near) {
  _resdrop d;
  if (g < 0 || size_t(g) >= l.folders.size()) return d;
  const _resrect& G = l.folders[size_t(g)];
  for (const _resfolder& folder : order) {
    if (folder.folder == g || folder.folder < 0 || size_t(folder.folder) >= l.folders.size()) continue;
    const _resrect& h = l.folders[size_t(folder.folder)];
    if (!h.shown() || std::fabs(h.y - y) >= near) continue;
    d.target = folder.folder;
    d.lineX = 0, d.lineY = h.y > G.y ? h.y + h.h - kLine : h.y, d.lineW = s.rowWidth, d.lineH = kLine;
    return d;
  }
  return d;
}

_reslayout layoutSquares(float width, int entries, int count, float offset) {
  _reslayout l;
  l.entries.assign(size_t(std::max(0, entries)), _resrect());
  // A longer list is cut to the first `entries`: count 70 with 50 entries places 50 squares.
  const int k = std::clamp(count, 0, int(l.entries.size()));
  for (int i = 0; i < k; i++) l.entries[size_t(i)] = {0, offset + float(i) * width, width, width};
  l.contentHeight = float(k) * width;
  return l;
}

_reslayout layoutPacks(float width, const std::vector<_packfolderrow>& folders, const std::vector<_packrow>& packs,
                       float offset) {
  _reslayout l;
  l.entries.assign(packs.size(), _resrect());
  l.folders.assign(folders.size(), _resrect());
  const float row = width / 4;
  float f = 0;
  // Pack 0 always takes the top row; the folder loop starts at pack 1, so pack 0 is never placed
  // under a folder.
  if (!packs.empty()) {
    l.entries[0] = {0, offset, width, row};
    f = row;
  }
  for (size_t g = 0; g < folders.size(); g++) {
    // A folder that is not shown places neither its header nor its packs, which then stay hidden.
    if (!folders[g].shown) continue;
    l.folders[g] = {0, offset + f, width, kPackHeader};
    f += kPackHeader;
    if (!folders[g].open) continue;
    for (size_t j = 1; j < packs.size(); j++) {
      if (packs[j].folder != int(g) || !packs[j].present) continue;
      l.entries[j] = {0, offset + f, width, row};
      f += row;
    }
  }
  l.contentHeight = f;
  return l;
}
