// Texture and brush-tip lists (_reslists.cpp): where the folders and entries of the texture library
// (window 14, list 0) and the brush-tip library (window 12, list 0) lie, and where a dragged entry
// or folder would land. Computed apart from drawing, from the arrangement lists' order, so the
// rules run without a GL context.
//
// Texture views: 0 a grid of thumbnails, 1 a grid with names, 2 rows of thumbnail and name.
#pragma once
#include <vector>

#include "library/_arrlist.h"

// Cells of the texture grids and of the tip grid; every grid has at least one column.
constexpr float kTextureCell = 128, kBrformCell = 40;
constexpr int kTextureRowsView = 2;

struct _resrect {
  float x = 0, y = -10000, w = 1, h = 1;  // off screen: hidden
  bool shown() const { return y > -10000; }
};

// One folder of a library in display order: its folder index, open flag and its resources'
// indices in their order inside it (hidden ones left out).
struct _resfolder {
  int folder = 0;
  bool open = true;
  std::vector<int> files;
};

// The folders of a list in display order, from its arrangement list; `shown(n)` leaves hidden
// resources out.
template <class Shown>
std::vector<_resfolder> displayOrder(const _arrangelist& arr, const std::vector<bool>& folderOpen, Shown shown) {
  std::vector<_resfolder> out;
  for (int a = 0; a < int(arr.folders.size()); a++) {
    const int f = arr.findFoldIdByArrange(a);
    if (f < 0) continue;
    _resfolder r;
    r.folder = f;
    r.open = size_t(f) < folderOpen.size() ? bool(folderOpen[size_t(f)]) : true;
    for (int b = 0; b < int(arr.folders[size_t(f)].files.size()); b++) {
      const int id = arr.findFiles_id_ByArrange(f, b);
      if (id >= 0 && shown(id)) r.files.push_back(id);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The shape of one list's layout.
struct _resshape {
  bool rows = false;   // texture view 2
  int columns = 1;
  float cell = 1;      // cell side, or row height in rows
  float header = 1;    // folder header height
  float width = 1;     // list width less the scroll bar
  float rowWidth = 1;  // the whole list width (rows span it)
};
// Texture view 0, 1 or 2 in a list `listWidth` wide with a bar `barWidth` wide.
_resshape textureShape(int view, float listWidth, float barWidth);
_resshape brformShape(float listWidth, float barWidth);

struct _reslayout {
  std::vector<_resrect> entries;  // by resource index
  std::vector<_resrect> folders;  // by folder index
  float contentHeight = 0;
};
// Lays the folders out one under another from `offset`; an open folder's entries follow it in
// rows or in grid cells. An open folder without entries keeps one empty row when the grid has two
// columns or more.
_reslayout layoutResources(const _resshape& s, const std::vector<_resfolder>& order, int resources, int folders,
                           float offset);

// Where a drag would land. kind: 0 beside an entry (`toolArg` 0), 1 into an empty folder
// (`toolArg` 1); target -1 when nothing would change.
struct _resdrop {
  int target = -1;
  int kind = 0;
  bool after = false;               // beside the target: after it (the right half of a cell)
  float lineX = 0, lineY = 0, lineW = 0, lineH = 0;  // the 3-wide line that shows the place
};
// A dragged entry g whose copy's top left is (x, y) (the pointer less half the entry) and whose
// pointer is at (px, py); `near` is the snap distance (10 at scale 1).
_resdrop dropPlaceForEntry(const _resshape& s, const _reslayout& l, const std::vector<_resfolder>& order, int g,
                           float px, float py, float y, float near);
// A dragged folder g whose copy's top is y.
_resdrop dropPlaceForFolder(const _resshape& s, const _reslayout& l, const std::vector<_resfolder>& order, int g,
                            float y, float near);

// ---- The side lists: the brush's own textures (window 14, list 1), the current pack's forms
// (window 12, list 1) and the packs (window 12, list 2) ----

// The brush's own textures: one w' x w' square per texture of the list, one under another; a list
// has `entries` of them (50 in window 14), so a longer list shows only the first `entries`.
constexpr int kOwnTextureEntries = 50, kPackFormEntries = 60;
_reslayout layoutSquares(float width, int entries, int count, float offset);

// The packs list: entry 0 the current brush's own pack ("Current brush") on top, then every
// shown pack folder's header (16 high) with, while it is open, its present packs from 1 on in
// index order, in rows a quarter of the width high.
struct _packrow {
  int folder = 0;
  bool present = true;
};
struct _packfolderrow {
  bool open = true, shown = true;
};
constexpr float kPackHeader = 16;
_reslayout layoutPacks(float width, const std::vector<_packfolderrow>& folders, const std::vector<_packrow>& packs,
                       float offset);
