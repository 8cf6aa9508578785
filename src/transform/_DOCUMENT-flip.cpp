// Mirroring the current layer or the layer bundle about the content box of its layers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "document/_DOCUMENT.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "windows/_wnd.h"

namespace {

// A mask pixel counts when it differs from the mask's unpainted colour, any other when it is not
// transparent.
bool painted(const _layer& l, const uint8_t* px) {
  if (!l.mask) return px[3] != 0;
  uint8_t bg = l.maskDefault ? 0 : 255;
  return px[0] != bg || px[1] != bg || px[2] != bg;
}

// Lowest and highest canvas coordinate (x when horizontal, else y) of a painted pixel of the
// layer; false when it has none.
bool paintedExtent(const _layer& l, bool horizontal, int64_t& lo, int64_t& hi) {
  int c1 = horizontal ? l.minTileX : l.minTileY, c2 = horizontal ? l.maxTileX : l.maxTileY;
  int r1 = horizontal ? l.minTileY : l.minTileX, r2 = horizontal ? l.maxTileY : l.maxTileX;
  int64_t off = horizontal ? l.xoffset : l.yoffset;
  // the smallest (or largest) offset inside one column of tiles, -1 when it holds no paint
  auto scan = [&](int c, bool lowest) {
    int best = -1;
    for (int r = r1; r <= r2; r++) {
      int idx = horizontal ? r * TILES_PER_SIDE + c : c * TILES_PER_SIDE + r;
      const uint8_t* t = l.tiles.dataAt(idx);
      if (!t) continue;
      for (int a = 0; a < TILE_SIZE; a++)
        for (int k = 0; k < TILE_SIZE; k++) {
          const uint8_t* px = horizontal ? t + (size_t(a) * TILE_SIZE + size_t(k)) * 4
                                         : t + (size_t(k) * TILE_SIZE + size_t(a)) * 4;
          if (painted(l, px) && (best < 0 || (lowest ? k < best : k > best))) best = k;
        }
    }
    return best;
  };
  bool found = false;
  for (int c = c1; c <= c2 && !found; c++) {
    int k = scan(c, true);
    if (k >= 0) lo = int64_t(c) * TILE_SIZE + k - off, found = true;
  }
  if (!found) return false;
  for (int c = c2; c >= c1; c--) {
    int k = scan(c, false);
    if (k >= 0) {
      hi = int64_t(c) * TILE_SIZE + k - off;
      break;
    }
  }
  return true;
}

void reverseColumns(uint8_t* t) {
  for (int y = 0; y < TILE_SIZE; y++) {
    uint32_t* row = reinterpret_cast<uint32_t*>(t + size_t(y) * TILE_SIZE * 4);
    std::reverse(row, row + TILE_SIZE);
  }
}

void reverseRows(uint8_t* t) {
  uint8_t tmp[TILE_SIZE * 4];
  for (int y = 0; y < TILE_SIZE / 2; y++) {
    uint8_t* a = t + size_t(y) * TILE_SIZE * 4;
    uint8_t* b = t + size_t(TILE_SIZE - 1 - y) * TILE_SIZE * 4;
    std::memcpy(tmp, a, sizeof tmp);
    std::memcpy(a, b, sizeof tmp);
    std::memcpy(b, tmp, sizeof tmp);
  }
}

void mirrorBundle(_DOCUMENT& d, bool horizontal) {
  mthr.savepsd.waitForFileSaving();
  d.lbundle.cnum();
  std::vector<int> slots;
  int64_t lo = std::numeric_limits<int64_t>::max(), hi = std::numeric_limits<int64_t>::min();
  for (int32_t s : d.lbundle.arr) {
    if (s < 0 || s >= LAYER_SLOTS || d.layers[s].arrange < 0 || d.layers[s].folder) continue;
    _layer& l = d.layers[s];
    if (!l.tiles) continue;
    l.calculateMinmaxtileAll();
    if (l.boundsEmpty()) continue;
    int64_t a = 0, b = 0;
    if (!paintedExtent(l, horizontal, a, b)) continue;
    lo = std::min(lo, a), hi = std::max(hi, b);
    slots.push_back(s);
  }
  for (int s : slots) {
    _layer& l = d.layers[s];
    int c1 = horizontal ? l.minTileX : l.minTileY, c2 = horizontal ? l.maxTileX : l.maxTileY;
    int r1 = horizontal ? l.minTileY : l.minTileX, r2 = horizontal ? l.maxTileY : l.maxTileX;
    // columns (rows) of tiles trade places in pairs, each tile mirrored inside
    for (int r = r1; r <= r2; r++)
      for (int k = 0; c1 + k <= c2 - k; k++) {
        int a = c1 + k, b = c2 - k;
        int ia = horizontal ? r * TILES_PER_SIDE + a : a * TILES_PER_SIDE + r;
        int ib = horizontal ? r * TILES_PER_SIDE + b : b * TILES_PER_SIDE + r;
        if (!l.tiles.dataAt(ia) && !l.tiles.dataAt(ib)) continue;
        _tile& ta = l.tiles[ia];
        _tile& tb = l.tiles[ib];
        auto mirror = [horizontal](_tile& t) {
          if (!t.data) return;
          if (horizontal)
            reverseColumns(t.data);
          else
            reverseRows(t.data);
        };
        mirror(ta);
        if (a != b) mirror(tb);
        if (a != b) {
          std::swap(ta.data, tb.data);
          std::swap(ta.full, tb.full);
        }
      }
    int64_t& off = horizontal ? l.xoffset : l.yoffset;
    off = (int64_t(c1) + c2 + 1) * TILE_SIZE - (lo + hi + 1) - off;
    l.calculateMinmaxtileAll();
    l.pixRectValid = 0;
    l.calculateOpt();
    l.makePreviewTexture();
  }
  d.refresh();
  if (wnd) wnd[WND_LAYERS].redraw = wnd[WND_NAVIGATOR].redraw = 1;
}

}  // namespace

void _DOCUMENT::FlipHorz() { mirrorBundle(*this, true); }
void _DOCUMENT::FlipVert() { mirrorBundle(*this, false); }

void _DOCUMENT::Flip(bool horizontal, bool record) {
  Crumb crumb("Flip");
  if (!layers || CL < 0 || CL >= LAYER_SLOTS) return;
  // the command waits for the underlayer; a replay of the history must not be dropped for it
  if (record && splitPending) return;
  mthr.savepsd.waitForFileSaving();
  if (record && selectEnable) {
    // pending: lifts the selected pixels into the free transform, mirrors its frame and applies
    // it at once.
    return;
  }
  lbundle.cnum();
  // a text layer is drawn again from its text, which would undo the mirror: it must be
  // rasterised first
  for (int32_t s : lbundle.arr)
    if (s >= 0 && s < LAYER_SLOTS && layers[s].textLayer) return;
  int savedCL = CL;
  std::vector<int32_t> savedArr = lbundle.arr;
  int32_t savedDrag = lbundle.dragId;
  bool single = lbundle.cnum() == 1;
  int above = findId(layers[CL].arrange + 1);
  bool chainedMask = above >= 0 && layers[above].mask && layers[above].chained;
  lbundle.addMasksToBundle_chainsOnly();
  bool masksAdded = false;
  if (single && !layers[CL].folder && chainedMask) {
    lbundle.addMasksToBundle();
    masksAdded = true;
  }
  bool folderCase = lbundle.cnum() == 1 && layers[CL].folder;
  if (folderCase) {
    int p = layers[CL].arrange;
    int below = p > 0 ? findId(p - 1) : -3;
    if (below < 0 || !layerInFolder(below, CL)) {
      lbundle.arr = savedArr;
      return;
    }
    int folder = CL;
    std::vector<int32_t> content;
    for (int q = 0; q < numOflayers; q++) {
      int s = findId(q);
      if (s >= 0 && layerInFolder(s, folder)) content.push_back(s);
    }
    // the text layers inside are refused as a selected one is
    for (int32_t s : content)
      if (layers[s].textLayer) {
        lbundle.arr = savedArr;
        return;
      }
    if (record) undoHistory.flip(horizontal);
    if (!content.empty()) CL = content.front();
    if (chainedMask) content.push_back(above);
    lbundle.arr = content;
  } else if (record) {
    undoHistory.flip(horizontal);
  }
  if (record) {
    _ctrlz& h = undoHistory;
    if (masksAdded && h.buf && h.num > 0 && h.buf[h.num - 1].type == CTRLZ_FLIP_BUNDLE)
      h.buf[h.num - 1].par1 = 1;
    if (script) {
      script->iparams.assign({17, horizontal ? 1 : 0});
      script->addRecord(8);
    }
  }
  if (horizontal)
    FlipHorz();
  else
    FlipVert();
  lbundle.arr = savedArr;
  lbundle.dragId = savedDrag;
  CL = savedCL;
  if (folderCase) {
    splitPending = 0;
    remakeUnderlayerInstant();
  } else {
    rebuildRenderData_split0();
  }
}
