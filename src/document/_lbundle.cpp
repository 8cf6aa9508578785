// The layer bundle: toggle and range clicks with mask and folder completion.
#include "document/_lbundle.h"

#include <algorithm>

#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

_DOCUMENT* _lbundle::owner() const { return docOf(this); }

// Seeds an empty bundle with the document's current layer, or 0 without a document, so a counted
// bundle always has at least one member.
int _lbundle::cnum() {
  if (arr.empty()) {
    _DOCUMENT* d = owner();
    arr.assign(1, d ? d->CL : 0);
  }
  return int(arr.size());
}

// lockReset is set by changeToBottomLayer around its change of current layer. While it is set, the
// bundle is kept as it is.
void _lbundle::reset() {
  if (lockReset) return;
  _DOCUMENT* d = owner();
  arr.assign(1, d ? d->CL : 0);
}

bool _lbundle::layerInBundle(int slot) {
  cnum();
  return findNomerInArr(slot) >= 0;
}

int _lbundle::findNomerInArr(int slot) const {
  for (size_t k = 0; k < arr.size(); k++)
    if (arr[k] == slot) return int(k);
  return -1;
}

// A click toggles, so a slot already in the bundle is removed instead. Slots with a negative
// arrange are ignored. Adding a mask also adds the layer one position below it, and adding a
// folder adds every layer inside it.
void _lbundle::addToBundle(int slot) {
  Crumb crumb("addToBundle");
  _DOCUMENT* d = owner();
  if (!validSlot(d, slot) || d->layers[slot].arrange < 0) return;
  if (layerInBundle(slot)) {
    removeFromBundle(slot);
    return;
  }
  arr.push_back(slot);
  const _layer& l = d->layers[slot];
  if (l.mask && l.arrange > 0) {
    int ownerSlot = d->findId(l.arrange - 1);
    if (ownerSlot >= 0 && !layerInBundle(ownerSlot)) addToBundle(ownerSlot);
  }
  if (l.folder) {
    for (int i = 0; i < d->numOflayers; i++) {
      int s = d->findId(i);
      if (s >= 0 && d->layerInFolder(s, slot) && findNomerInArr(s) < 0) arr.push_back(s);
    }
  }
  // also completes folders that joined earlier
  if (cnum() >= 2) {
    // Position j - 1 holds a bundled folder, and only the positions below it are checked for its
    // content.
    for (int j = d->numOflayers; j >= 1; j--) {
      int f = d->findId(j - 1);
      if (f < 0 || !d->layers[f].folder || findNomerInArr(f) < 0 || j <= 1) continue;
      for (int k = j - 2; k >= 0; k--) {
        int s = d->findId(k);
        if (s >= 0 && d->layerInFolder(s, f) && findNomerInArr(s) < 0) arr.push_back(s);
      }
    }
  }
  changeToBottomLayer();
}

// A bundle of one is never emptied. Removing a folder also removes its content, and removing any
// layer drops each bundled folder that contains it.
void _lbundle::removeFromBundle(int slot) {
  Crumb crumb("removeFromBundle");
  _DOCUMENT* d = owner();
  if (!d || !d->layers) return;
  int k = findNomerInArr(slot);
  if (k < 0 || cnum() == 1) return;
  arr.erase(arr.begin() + k);
  if (validSlot(d, slot) && d->layers[slot].folder) {
    for (int i = 0; i < d->numOflayers; i++) {
      int s = d->findId(i);
      int m = findNomerInArr(s);
      if (s >= 0 && m >= 0 && d->layerInFolder(s, slot)) arr.erase(arr.begin() + m);
    }
  }
  // a folder is selected only with all of its content
  for (int i = 0; i < d->numOflayers; i++) {
    int s = d->findId(i);
    int m = findNomerInArr(s);
    if (s >= 0 && m >= 0 && d->layers[s].folder && d->layerInFolder(slot, s)) arr.erase(arr.begin() + m);
  }
  changeToBottomLayer();
}

// Drops the first mask whose owner, the layer one position below it, is not bundled, and reports
// whether it dropped one. The caller repeats until it returns false.
bool _lbundle::removeSingleMask() {
  _DOCUMENT* d = owner();
  if (!d || !d->layers) return false;
  for (size_t k = 0; k < arr.size(); k++) {
    int s = arr[k];
    if (!validSlot(d, s)) continue;
    const _layer& l = d->layers[s];
    if (!l.mask || l.arrange <= 0) continue;
    int o = d->findId(l.arrange - 1);
    if (o >= 0 && findNomerInArr(o) < 0) {
      arr.erase(arr.begin() + ptrdiff_t(k));
      return true;
    }
  }
  return false;
}

// The member with the lowest arrange becomes the current layer, recorded in the undo history
// first. low starts at 300, so only an arrange below 300 can win. Sorting afterwards leaves arr
// ordered bottom to top, which addToBundleShift relies on.
void _lbundle::changeToBottomLayer() {
  _DOCUMENT* d = owner();
  if (!d || !d->layers) return;
  while (removeSingleMask()) {
  }
  int low = 300, lowSlot = -1;
  for (int s : arr)
    if (validSlot(d, s) && d->layers[s].arrange < low) {
      low = d->layers[s].arrange;
      lowSlot = s;
    }
  if (lowSlot >= 0 && lowSlot != d->CL) {
    lockReset = true;
    d->undoHistory.changeLayer(lowSlot);
    d->changeLayer(lowSlot);
    lockReset = false;
  }
  sortByArrange();
}

void _lbundle::sortByArrange() {
  _DOCUMENT* d = owner();
  if (!d || !d->layers || arr.size() < 2) return;
  // The sort is stable, so equal positions keep their order; invalid slots count as -1 and come
  // first.
  std::stable_sort(arr.begin(), arr.end(), [d](int a, int b) {
    int pa = validSlot(d, a) ? d->layers[a].arrange : -1;
    int pb = validSlot(d, b) ? d->layers[b].arrange : -1;
    return pa < pb;
  });
}

// A position inside the bundle's span resets the bundle, and one outside extends the span to it.
// With the bundle at arrange 3..5, clicking 8 gives e = 6 and adds 6..8, while clicking 1 gives e
// = 2 and adds 1..2.
void _lbundle::addToBundleShift(int slot) {
  Crumb crumb("addToBundleShift");
  _DOCUMENT* d = owner();
  if (!validSlot(d, slot)) return;
  cnum();
  int a = d->layers[slot].arrange;
  if (a < 0 || a >= d->numOflayers) return;
  auto pos = [d](int s) { return validSlot(d, s) ? d->layers[s].arrange : -1; };
  int bottom = pos(arr.front()), top = pos(arr.back());
  if (bottom <= a && a <= top) {
    reset();
    return;
  }
  int e = a < bottom ? bottom - 1 : top + 1;
  int lo = std::min(a, e), hi = std::max(a, e);
  for (int p = lo; p <= hi; p++) {
    int s = d->findId(p);
    if (s >= 0 && !layerInBundle(s)) addToBundle(s);
  }
  // the current layer stayed below the new range: what lies between is composited afresh
  if (validSlot(d, d->CL) && d->layers[d->CL].arrange < lo) d->rebuildRenderData_split0();
}

bool _lbundle::isBundleHaveFolder() const {
  _DOCUMENT* d = owner();
  for (int s : arr)
    if (validSlot(d, s) && d->layers[s].folder) return true;
  return false;
}

// The caller's maxSlot and minSlot are starting values; an invalid one is replaced by the first
// valid member.
void _lbundle::getMaxMinLayerArrangeInBundle(int& maxSlot, int& minSlot) const {
  _DOCUMENT* d = owner();
  if (!d || !d->layers) return;
  for (int s : arr) {
    if (!validSlot(d, s)) continue;
    if (!validSlot(d, maxSlot) || d->layers[s].arrange > d->layers[maxSlot].arrange) maxSlot = s;
    if (!validSlot(d, minSlot) || d->layers[s].arrange < d->layers[minSlot].arrange) minSlot = s;
  }
}

// Adds each mask whose layer one position below is bundled; chainsOnly skips masks with chained 0.
void _lbundle::addMasks(bool chainsOnly) {
  _DOCUMENT* d = owner();
  if (!d || !d->layers) return;
  cnum();
  for (int p = 1; p < d->numOflayers; p++) {
    int s = d->findId(p);
    if (s < 0 || !d->layers[s].mask || (chainsOnly && !d->layers[s].chained)) continue;
    int o = d->findId(p - 1);
    if (o >= 0 && findNomerInArr(o) >= 0 && findNomerInArr(s) < 0) addToBundle(s);
  }
}

void _lbundle::addMasksToBundle() { addMasks(true); }
void _lbundle::addMasksToBundle_chainsOnly() { addMasks(true); }
void _lbundle::completeWithMasks() { addMasks(false); }

// ---------------------------------------------------------------------------------------------
// Document queries built on the bundle

_rectd _DOCUMENT::getLbundleRect() {
  // Scans each pixel of every non-folder member's filled tiles for alpha not 0 and returns the
  // canvas rectangle, right and bottom exclusive. With no such pixel the result is {100000,
  // 100000, 1, 1}. x2 and y2 start at 0, so the right and bottom edges are never below 1.
  int64_t x1 = 100000, y1 = 100000, x2 = 0, y2 = 0;
  if (!layers) return _rectd{int32_t(x1), int32_t(y1), 1, 1};
  lbundle.cnum();
  for (int s : lbundle.arr) {
    if (s < 0 || s >= LAYER_SLOTS || layers[s].folder) continue;
    const _layer& l = layers[s];
    int c1 = TILES_PER_SIDE, c2 = -1, r1 = TILES_PER_SIDE, r2 = -1;
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!l.tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
        if (!l.tiles.dataAt(ty * TILES_PER_SIDE + tx)) continue;
        c1 = std::min(c1, tx), c2 = std::max(c2, tx);
        r1 = std::min(r1, ty), r2 = std::max(r2, ty);
      }
    }
    if (c2 < 0) continue;
    for (int ty = r1; ty <= r2; ty++)
      for (int tx = c1; tx <= c2; tx++) {
        const uint8_t* px = l.tiles.dataAt(ty * TILES_PER_SIDE + tx);
        if (!px) continue;
        for (int y = 0; y < TILE_SIZE; y++)
          for (int x = 0; x < TILE_SIZE; x++) {
            if (px[(y * TILE_SIZE + x) * 4 + 3] == 0) continue;
            int64_t cx = int64_t(tx) * TILE_SIZE + x - l.xoffset;
            int64_t cy = int64_t(ty) * TILE_SIZE + y - l.yoffset;
            x1 = std::min(x1, cx), x2 = std::max(x2, cx);
            y1 = std::min(y1, cy), y2 = std::max(y2, cy);
          }
      }
  }
  return _rectd{int32_t(x1), int32_t(y1), int32_t(x2 + 1), int32_t(y2 + 1)};
}

// Acts only when the bundle holds just the current layer. A folder with content gets the chained
// mask just above it, or else the layer just below. A non-folder gets the chained mask above, and
// the layers window is marked for redraw.
void _DOCUMENT::autoAddSingleFolderToBundle() {
  if (!layers || CL < 0 || CL >= LAYER_SLOTS) return;
  if (lbundle.cnum() == 1 && layers[CL].folder && numLayersInFolder(CL) > 0) {
    int p = layers[CL].arrange;
    int above = findId(p + 1);
    int pick = (above >= 0 && layers[above].mask && layers[above].chained) ? above : findId(p - 1);
    if (pick >= 0) lbundle.addToBundle(pick);
  }
  if (lbundle.cnum() == 1 && CL >= 0 && CL < LAYER_SLOTS && !layers[CL].folder) {
    int above = findId(layers[CL].arrange + 1);
    if (above >= 0 && layers[above].mask && layers[above].chained) {
      lbundle.addToBundle(above);
      if (wnd) wnd[WND_LAYERS].redraw = 1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Moving the bundle to recorded offsets

void _lbundle::undoLayersMove(int tx, int ty) {
  Crumb crumb("undoLayersMove");
  _DOCUMENT* d = owner();
  if (!d || !validSlot(d, d->CL)) return;
  cnum();
  _layer& cur = d->layers[d->CL];
  // Every member moves by the current layer's step to (tx, ty). For example, xoffset 10240 and tx
  // 10300 give dx = 60 for all members.
  int64_t dx = int64_t(tx) - cur.xoffset, dy = int64_t(ty) - cur.yoffset;
  if (dx == 0 && dy == 0) return;
  // a member whose offset has left the movable range stays where it is
  auto movable = [d](const _layer& l) {
    // Movable means each offset is at least 100 and at most GRID_PIXELS minus the canvas size on
    // that axis.
    return l.xoffset >= 100 && l.xoffset <= GRID_PIXELS - d->canvas.width && l.yoffset >= 100 &&
           l.yoffset <= GRID_PIXELS - d->canvas.height;
  };
  // Layer uploads stay off while members move and rebuild their previews. They are then restored
  // to their prior state before a single render-data rebuild and refresh.
  bool was = shad.layerUploadsOn;
  shad.layerUploadsOn = false;
  for (int32_t s : arr) {
    if (!validSlot(d, s) || d->layers[s].arrange < 0) continue;
    _layer& l = d->layers[s];
    if (!movable(l)) continue;
    l.xoffset += dx;
    l.yoffset += dy;
    if (!l.folder) l.calculateOpt();
    l.makePreviewTexture();
  }
  shad.layerUploadsOn = was;
  d->rebuildRenderData_split0();
  d->refresh();
}
