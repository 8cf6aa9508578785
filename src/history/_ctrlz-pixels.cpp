// Undo records that hold pixels: the current-layer kinds, the layer-bundle kinds and the
// selection spans, with their restores.
#include <algorithm>
#include <cstring>

#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

namespace {

_layer* slotOf(_DOCUMENT* d, int s) {
  if (!d || !d->layers || s < 0 || s >= LAYER_SLOTS) return nullptr;
  return &d->layers[s];
}

// A text layer's tiles count too: Delete, Clear and the drop into the layer below change them.
bool holdsPixels(const _layer& l) { return !l.folder; }

void markWindow(int id) {
  if (wnd) wnd[id].redraw = 1;
}

// Thumbnail of a layer without handing the layer to the GPU engine on the way.
void thumbnail(_layer& l) {
  bool was = shad.layerUploadsOn;
  shad.layerUploadsOn = false;
  l.makePreviewTexture();
  shad.layerUploadsOn = was;
}

// Tile range of a layer for a bundle record, appended to ints as a count and the indices.
void listTiles(const _layer& l, const _ctrlzbuf& b, std::vector<int32_t>& out) {
  int c1, c2, r1, r2;
  if (b.x1 == CTRLZ_WHOLE_LAYERS) {
    if (l.boundsEmpty()) {
      out.push_back(0);
      return;
    }
    c1 = l.minTileX, c2 = l.maxTileX, r1 = l.minTileY, r2 = l.maxTileY;
  } else {
    auto tile = [](int64_t v) { return int(std::clamp<int64_t>(v >> TILE_SHIFT, -1, TILES_PER_SIDE)); };
    c1 = tile(l.xoffset + b.x1), c2 = tile(l.xoffset + b.x2);
    r1 = tile(l.yoffset + b.y1), r2 = tile(l.yoffset + b.y2);
  }
  c1 = std::max(c1, 0), r1 = std::max(r1, 0);
  c2 = std::min(c2, TILES_PER_SIDE - 1), r2 = std::min(r2, TILES_PER_SIDE - 1);
  if (c1 > c2 || r1 > r2) {
    out.push_back(0);
    return;
  }
  out.push_back((c2 - c1 + 1) * (r2 - r1 + 1));
  for (int ty = r1; ty <= r2; ty++)
    for (int tx = c1; tx <= c2; tx++) out.push_back(ty * TILES_PER_SIDE + tx);
}

// Appends tile t's before-state c to a pixel record; its after-state is the layer's own tile.
void appendBefore(_ctrlzbuf& b, int t, const _tile& c) {
  b.tilesA.push_back(c);
  b.tilesB.push_back(_tile{});
  b.tileList.push_back(t);
  b.noteTile(t, b.count);
  b.count++;
}

}  // namespace

_tile _ctrlz::copyTile(const _layer& l, int t) {
  _tile c;
  const _tile* src = l.tiles.peek(t);
  if (src && src->data) {
    c.data = tileBufferNew(false);
    std::memcpy(c.data, src->data, TILE_BYTES);
    c.full = src->full;
  }
  return c;
}

void _ctrlz::putTile(_layer& l, int t, const _tile& c) {
  if (t < 0 || t >= TILE_COUNT) return;
  if (c.data) {
    uint8_t* dst = l.makeTile(t);
    std::memcpy(dst, c.data, TILE_BYTES);
    l.tiles[t].full = c.full;
    l.pixRectValid = 0;
  } else {
    l.freeTile(t);
  }
}

void _ctrlz::exchangeTile(_layer& l, int t, _tile& give, _tile& keep) {
  if (t < 0 || t >= TILE_COUNT) return;
  tileBufferFree(keep.data);  // a record never holds both states of a tile; this is only a guard
  keep = _tile{};
  if (_tile* cur = l.tiles.peekMutable(t)) {
    keep = *cur;
    *cur = _tile{};
  }
  if (give.data) {
    l.tiles.allocate();
    l.tiles[t] = give;
  }
  give = _tile{};
  l.pixRectValid = 0;
}

// ---------------------------------------------------------------------------------------------
// Current-layer records (kinds 0, 7, 20, 23)

void _ctrlz::makeBuf(int x1, int y1, int x2, int y2, int kind, int slot) {
  Crumb trail("makeBuf");
  standart();
  if (num < 0 || num >= CTRLZ_RECORDS) return;
  _DOCUMENT* d = docOf(this);
  _ctrlzbuf& b = buf[num];
  b.reset();
  b.x1 = x1, b.y1 = y1, b.x2 = x2, b.y2 = y2;
  b.type = kind;
  b.count = 0;
  b.slot = slot >= 0 ? slot : (d ? d->CL : -1);
  num++;
}

void _ctrlz::addBuf(int t, bool before) { addBufAt(num - 1, t, before); }

void _ctrlz::addBufAt(int r, int t, bool before) {
  if (!buf || r < 0 || r >= num || r >= CTRLZ_RECORDS || t < 0 || t >= TILE_COUNT) return;
  _ctrlzbuf& b = buf[r];
  if (b.empty()) return;
  _layer* l = slotOf(docOf(this), b.slot);
  if (!l) return;
  // makers that keep their own before-copies fill tilesA and tileList themselves
  b.count = int32_t(b.tileList.size());
  if (b.tilesA.size() < b.tileList.size()) b.tilesA.resize(b.tileList.size());
  if (b.tilesB.size() < b.tileList.size()) b.tilesB.resize(b.tileList.size());
  if (before) {
    if (b.findTile(t) >= 0) return;  // the first copy is the state before the change
    appendBefore(b, t, copyTile(*l, t));
    return;
  }
  // Nothing is copied for the after-state: until this record is undone it is the layer's own
  // tile, and the undo takes that tile over instead of copying it (see removeBuf).
}

const uint8_t* _ctrlz::takeBufAt(int r, int t) {
  if (!buf || r < 0 || r >= num || r >= CTRLZ_RECORDS || t < 0 || t >= TILE_COUNT) return nullptr;
  _ctrlzbuf& b = buf[r];
  _layer* l = b.empty() ? nullptr : slotOf(docOf(this), b.slot);
  _tile* cur = l ? l->tiles.peekMutable(t) : nullptr;
  if (!cur || !cur->data || b.findTile(t) >= 0) {
    addBufAt(r, t, true);
    return nullptr;
  }
  uint8_t* fresh = tileBufferNew(false);  // before the hand-over: a failed allocation changes nothing
  b.count = int32_t(b.tileList.size());
  if (b.tilesA.size() < b.tileList.size()) b.tilesA.resize(b.tileList.size());
  if (b.tilesB.size() < b.tileList.size()) b.tilesB.resize(b.tileList.size());
  const _tile old = *cur;
  appendBefore(b, t, old);
  cur->data = fresh;
  cur->full = 0;
  return old.data;
}

void _ctrlz::removeBuf(int r, bool undo) {
  Crumb trail("removeBuf");
  if (!buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  _layer* l = slotOf(d, b.slot);
  if (!l) return;
  // The record holds one state of each tile and the layer the other: a replay exchanges them.
  // Undo hands the before-copies to the layer and keeps the layer's tiles as the after-state;
  // redo exchanges them back. Records are replayed strictly newest-first on undo and
  // oldest-first on redo, so the layer always holds the state the record expects.
  int n = std::min<int>(b.count, int(b.tileList.size()));
  if (b.tilesA.size() < size_t(n)) b.tilesA.resize(size_t(n));
  if (b.tilesB.size() < size_t(n)) b.tilesB.resize(size_t(n));
  std::vector<_tile>& give = undo ? b.tilesA : b.tilesB;
  std::vector<_tile>& keep = undo ? b.tilesB : b.tilesA;
  for (int k = 0; k < n; k++) exchangeTile(*l, b.tileList[size_t(k)], give[size_t(k)], keep[size_t(k)]);
  l->calculateMinmaxtileAll();
  l->calculateOpt();
  d->canvas.docPutx1 = b.x1;
  d->canvas.docPuty1 = b.y1;
  d->canvas.docPutx2 = b.x2;
  d->canvas.docPuty2 = b.y2;
  d->needRedraw.store(1);
  shad.copyLayerToTextures(l, b.x1, b.y1, b.x2, b.y2);
}

void _ctrlz::restorePixels(int r, bool undo) {
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  _layer* l = slotOf(d, b.slot);
  if (!l) return;
  switch (b.type) {
    case CTRLZ_PIXELS: {
      // the background saver may be writing this very layer
      _savepsdthread::LayerEdit hold(mthr.savepsd, docIndex, b.slot);
      removeBuf(r, undo);
      if (b.par8 == CTRLZ_INVERT_MASK) l->maskDefault = l->maskDefault ? 0 : 1;
      break;
    }
    case CTRLZ_MERGE_DOWN:
      if (undo) {
        if (b.par6 == 1) l->visible = 0;
        removeBuf(r, true);
        if (b.par7 == 1) l->opacity = b.oldOpacity;
        if (b.par1 == 1) l->textLayer = 1;
      } else {
        if (b.par1 == 1) l->textLayer = 0;
        removeBuf(r, false);
        if (b.par7 == 1) l->opacity = 1.0f;
        if (b.par6 == 1) l->visible = 1;
      }
      thumbnail(*l);
      break;
    case CTRLZ_MERGE_BUNDLE:
      removeBuf(r, undo);
      if (b.par7 == 1) l->opacity = undo ? b.oldOpacity : 1.0f;
      break;
    case CTRLZ_MERGE_PAIR:
      removeBuf(r, undo);
      if (b.par3 == 1) thumbnail(*l);
      if ((b.par3 == 0) == undo) {
        d->rebuildRenderData_split0_puts();
        d->splitPending = 1;
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Layer-bundle records (kinds 12, 13, 18, 22 and the pixels of 24, 27, 28)
//
// ints: [n, slot1 .. slotn], then for every listed slot a tile count (0 for folders) and its tile
// indices. tilesB holds the copies before the
// change and tilesA those after, in the same order.

void _ctrlz::makeBufBundle(int x1, int y1, int x2, int y2, int kind, const std::vector<int>& slots) {
  Crumb trail("makeBufBundle");
  standart();
  if (num < 0 || num >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[num];
  b.reset();
  b.x1 = x1, b.y1 = y1, b.x2 = x2, b.y2 = y2;
  b.type = kind;
  b.par3 = 0;
  b.ints.reserve(slots.size() + 1);
  b.ints.push_back(int32_t(slots.size()));
  for (int s : slots) b.ints.push_back(s);
  num++;
}

void _ctrlz::addBufBundle(bool before) {
  Crumb trail("addBufBundle");
  if (!buf || num < 1 || num > CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[num - 1];
  _DOCUMENT* d = docOf(this);
  if (b.empty() || !d || b.ints.empty()) return;
  size_t n = size_t(std::max(b.ints[0], 0));
  if (b.ints.size() < n + 1) return;
  if (before) {
    if (b.ints.size() > n + 1) return;  // the tiles were listed already
    int64_t total = 0;
    for (size_t j = 0; j < n; j++) {
      _layer* l = slotOf(d, b.ints[1 + j]);
      if (!l || !holdsPixels(*l)) {
        b.ints.push_back(0);
        continue;
      }
      size_t at = b.ints.size();
      listTiles(*l, b, b.ints);
      total += b.ints[at];
    }
    b.par7 = int32_t(total);
  } else if (b.ints.size() == n + 1) {
    return;  // nothing listed before the change
  }
  std::vector<_tile>& table = before ? b.tilesB : b.tilesA;
  for (_tile& t : table) tileBufferFree(t.data);
  table.assign(size_t(std::max(b.par7, 0)), _tile{});
  size_t p = n + 1, e = 0;
  for (size_t j = 0; j < n && p < b.ints.size(); j++) {
    int k = b.ints[p++];
    _layer* l = slotOf(d, b.ints[1 + j]);
    for (int q = 0; q < k && p < b.ints.size(); q++, p++)
      if (l && e < table.size()) table[e++] = copyTile(*l, b.ints[p]);
      else e++;
  }
  copyTexts(num - 1, before);
}

void _ctrlz::removeBufBundle(int r, bool undo) {
  Crumb trail("removeBufBundle");
  if (!buf || r < 0 || r >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  if (!d || !d->layers || b.ints.empty()) return;
  size_t n = size_t(std::max(b.ints[0], 0));
  if (b.ints.size() < n + 1) return;
  d->lbundle.arr.assign(b.ints.begin() + 1, b.ints.begin() + 1 + ptrdiff_t(n));
  const std::vector<_tile>& src = undo ? b.tilesB : b.tilesA;
  static const _tile none{};
  size_t p = n + 1, e = 0;
  for (size_t j = 0; j < n && p < b.ints.size(); j++) {
    int k = b.ints[p++];
    _layer* l = slotOf(d, b.ints[1 + j]);
    for (int q = 0; q < k && p < b.ints.size(); q++, p++, e++)
      if (l) putTile(*l, b.ints[p], e < src.size() ? src[e] : none);
    if (l && k > 0) {
      l->calculateMinmaxtileAll();
      l->calculateOpt();
      thumbnail(*l);
    }
  }
  restoreTexts(r, undo);
  d->canvas.docPutx1 = 0;
  d->canvas.docPuty1 = 0;
  d->canvas.docPutx2 = d->canvas.width;
  d->canvas.docPuty2 = d->canvas.height;
  d->needRedraw.store(1);
  markWindow(9);
  if (_layer* cl = slotOf(d, d->CL)) shad.copyLayerToTextures(cl, -1, -1, -1, -1);
}

void _ctrlz::restoreBundle(int r, bool undo) {
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  if (!d) return;
  removeBufBundle(r, undo);
  switch (b.type) {
    case CTRLZ_COLOR_CORRECTION:
      if (b.par5 == 1) d->lbundle.arr.assign(1, d->CL);
      d->remakeUnderlayerInstant();
      break;
    case CTRLZ_TRANSFORM_START:
    case CTRLZ_TRANSFORM_APPLY:
      if (b.par3 == 1 && (b.type == CTRLZ_TRANSFORM_START) == undo) d->lbundle.arr.assign(1, d->CL);
      d->refresh();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Selection record (kind 11): span A of the mask after the change, span B of the mask before.
// Spans are checked against the canvas and the stored bytes before anything is copied.

void _ctrlz::selection(int aS, int aE, const uint8_t* after, int bS, int bE, const uint8_t* before) {
  Crumb trail("selection");
  if (!standart()) return;
  if (num < 0 || num >= CTRLZ_RECORDS) return;
  _DOCUMENT* d = docOf(this);
  int64_t wh = d ? int64_t(d->canvas.width) * int64_t(d->canvas.height) : 0;
  auto valid = [wh](int s, int e) { return s >= 0 && e >= s && e <= wh; };
  _ctrlzbuf& b = buf[num];
  b.reset();
  b.par3 = aS, b.par1 = aE, b.par4 = -1, b.par5 = 0, b.par2 = -1, b.par7 = 0;
  if (aS >= 0) {
    if (!after || !valid(aS, aE)) aS = aE = 0;  // nothing trustworthy to copy
    b.par3 = aS, b.par1 = aE;
    b.extra.assign(after ? after + aS : nullptr, after ? after + aE : nullptr);
    if (bS >= 0) {
      // 0..0 is the deselect marker and carries no bytes
      if (!before || !valid(bS, bE)) bS = bE = 0;
      b.extra.insert(b.extra.end(), before ? before + bS : nullptr, before ? before + bE : nullptr);
      b.par4 = bS, b.par2 = bE;
    }
  }
  b.type = CTRLZ_SELECTION;
  num++;
}

void _ctrlz::restoreSelection(int r, bool undo) {
  _ctrlzbuf& b = buf[r];
  _DOCUMENT* d = docOf(this);
  if (!d) return;
  int64_t wh = int64_t(d->canvas.width) * int64_t(d->canvas.height);
  int64_t lenA = b.par3 >= 0 && b.par1 >= b.par3 ? int64_t(b.par1) - b.par3 : 0;
  int64_t lenB = b.par4 >= 0 && b.par2 >= b.par4 ? int64_t(b.par2) - b.par4 : 0;
  bool spansOk = lenA + lenB <= int64_t(b.extra.size()) && (b.par3 < 0 || b.par3 + lenA <= wh) &&
                 (b.par4 < 0 || b.par4 + lenB <= wh);
  bool noB = b.par4 < 0;
  bool deselect = b.par4 == 0 && b.par2 == 0;
  auto off = [&] {
    d->selectEnable = 0;
    delete[] d->mdat;
    d->mdat = nullptr;
  };
  auto fresh = [&] {
    if (!d->mdat) d->mdat = new uint8_t[size_t(wh)];
    std::memset(d->mdat, 0, size_t(wh));
    d->selectEnable = 1;
  };
  auto putA = [&] {
    if (spansOk && lenA > 0) std::memcpy(d->mdat + b.par3, b.extra.data(), size_t(lenA));
  };
  auto putB = [&] {
    if (spansOk && lenB > 0) std::memcpy(d->mdat + b.par4, b.extra.data() + lenA, size_t(lenB));
  };
  if (wh <= 0) return;
  if (undo) {
    if (noB) {
      off();
      return;
    }
    fresh();
    // a deselect goes back to the mask it removed, even when a mask buffer was kept
    if (deselect) putA();
    else putB();
  } else {
    if (deselect) {
      off();
      return;
    }
    fresh();
    putA();
  }
  d->prepareSelectRect(_rectd{0, 0, d->canvas.width, d->canvas.height});
}
