// The underlayer: background, paper texture and every layer below the split position, baked once
// so that a frame only composites the layers from the current one upward. Also the cache of group
// backdrops that clipping and mask groups need.
#include <algorithm>
#include <cstring>
#include <new>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "document/_composite.h"
#include "files/_options.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"

namespace {

// Tile side used by every tile-to-pixel conversion below; tile c starts at pixel c * T before the
// layer offset is applied.
constexpr int T = TILE_SIZE;

// Slots by stack position, so that one pass does not scan 300 slots per position.
struct PosTable {
  // slot[p] is the slot at stack position p, or -3 where no slot claims p; -3 is the same "none"
  // value findId returns.
  int slot[LAYER_SLOTS];
  int n = 0;
  explicit PosTable(const _DOCUMENT& d) {
    // Number of positions a pass visits, clamped to 0..LAYER_SLOTS so a bad count cannot index
    // past the table.
    n = std::clamp(d.numOflayers, 0, LAYER_SLOTS);
    std::fill(slot, slot + LAYER_SLOTS, -3);
    if (!d.layers) return;
    // The lowest slot holding a position wins, as findId does.
    for (int s = LAYER_SLOTS - 1; s >= 0; s--) {
      int a = d.layers[s].arrange;
      if (a >= 0 && a < LAYER_SLOTS) slot[a] = s;
    }
  }
  // Out-of-range positions give -3, so callers can probe p + 1 above the top without checking
  // first.
  int at(int p) const { return p >= 0 && p < LAYER_SLOTS ? slot[p] : -3; }
};

// Adapter for mthr.makeFunc: each worker runs its slice of the job stored in cjob.
void underlayerJob(void* ctx, int worker) { static_cast<_DOCUMENT*>(ctx)->makeUnderLayer_coreTHREAD(worker); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Background

void _DOCUMENT::fillBufferByBgc(uint8_t* buffer) {
  // A null buffer is ignored.
  if (!buffer) return;
  uint64_t n = canvasBytes(4);
  // The default white background sets every byte, alpha included, to 255. Any other background
  // packs R, G, B and alpha 255 into one word; memcpy keeps the byte order, so fill_n writes the
  // same four bytes per pixel on any endianness.
  if (colorMode == 0 && bgPreset == 0) {
    std::memset(buffer, 255, n);
  } else {
    uint8_t px[4] = {bgColor[0], bgColor[1], bgColor[2], 255};
    uint32_t v;
    std::memcpy(&v, px, 4);
    // canvasBytes(4) is width * height * 4, so n / 4 is exactly one word per pixel.
    std::fill_n(reinterpret_cast<uint32_t*>(buffer), n / 4, v);
  }
  // The doctex overlay is then applied over the whole canvas.
  doctex.addOverlayLayer(buffer, 0, 0, canvas.width, canvas.height, true);
}

// Row form of fillBufferByBgc for n pixels, with no overlay; the caller applies the overlay once
// for its whole rectangle.
void _DOCUMENT::fillBufferByBgc_putw(uint8_t* pixels, int n) {
  if (!pixels || n <= 0) return;
  if (colorMode == 0 && bgPreset == 0) {
    std::memset(pixels, 255, size_t(n) * 4);
    return;
  }
  for (int i = 0; i < n; i++) {
    uint8_t* p = pixels + size_t(i) * 4;
    p[0] = bgColor[0], p[1] = bgColor[1], p[2] = bgColor[2], p[3] = 255;
  }
}

// ---------------------------------------------------------------------------------------------
// Stack helpers

int _DOCUMENT::folderMemberCount(int folder) const {
  // An invalid folder or a missing table counts 0 members.
  if (!layers || folder < 0 || folder >= LAYER_SLOTS) return 0;
  int n = 0;
  // Counts live, placed slots whose parent chain reaches the folder, so members of nested folders
  // count too; the folder itself is excluded.
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (s != folder && layers[s].deleted == 0 && layers[s].arrange >= 0 && layerInFolder(s, folder)) n++;
  return n;
}

// First stack position that is not baked: positions below it go into the underlayer. For a folder
// as the current layer, its members are subtracted too, e.g. a folder at 7 with 3 members gives 7
// - 3 - 1 = 3, so positions 0 to 2 are baked.
int _DOCUMENT::splitPosition() const {
  if (!layers || CL < 0 || CL >= LAYER_SLOTS) return 0;
  const _layer& c = layers[CL];
  if (c.folder) return c.arrange - folderMemberCount(CL) - 1;
  return c.arrange;
}

// Slot at the split position, or 0 when the position is negative, holds no slot, or the slot lies
// beyond numOflayers.
int _DOCUMENT::findSplitUnderFnlayerId() {
  int b = splitPosition();
  int s = findId(b);
  if (b < 0 || s < 0 || s > numOflayers) return 0;
  return s;
}

// Walks down from the position below the slot and returns the first non-clipping slot, the base a
// clipping layer draws onto; a gap in the positions or no such slot gives -3.
int _DOCUMENT::clipFind(int slot) const {
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return -3;
  for (int p = layers[slot].arrange - 1; p >= 0; p--) {
    int s = findId(p);
    if (s < 0) return -3;
    if (!layers[s].clipping) return s;
  }
  return -3;
}

// True when any ancestor is hidden; the guard caps the walk at LAYER_SLOTS steps, so a looping
// parent chain still ends.
bool _DOCUMENT::insideHiddenFolder(int slot) const {
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return false;
  int p = layers[slot].parent;
  for (int guard = 0; p >= 0 && p < LAYER_SLOTS && guard < LAYER_SLOTS; guard++) {
    if (!layers[p].visible) return true;
    p = layers[p].parent;
  }
  return false;
}

// The weight is opacity / 255, and the core multiplies it back by 255. Opacity 1 takes the exact 1
// / 255 branch, while 0.5 gives about 0.00196. Under solo isolation non-folders are scaled by
// their solo opacity, and except for masks each ancestor's opacity multiplies in.
float _DOCUMENT::layerWeight(int slot) {
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return 0;
  const _layer& l = layers[slot];
  float h = l.opacity == 1.0f ? 1.0f / 255 : float(l.opacity * 0.0039215686);
  if (sololayer.isolate && !l.folder) h *= sololayer.calcOpacForLayer(slot);
  if (!l.mask) {
    int p = l.parent;
    for (int guard = 0; p >= 0 && p < LAYER_SLOTS && guard < LAYER_SLOTS; guard++) {
      h *= layers[p].opacity;
      p = layers[p].parent;
    }
  }
  return h;
}

// ---------------------------------------------------------------------------------------------
// Composite cache

void _DOCUMENT::calculateClips() {
  // The list is rebuilt from scratch on every call, but entry buffers persist by index, so a
  // buffer from an earlier call is reused, content and all.
  compositeCacheCount = 0;
  if (!layers) return;
  PosTable pt(*this);
  // More groups than entries: the extra groups are left out. Their clipped layers then draw
  // unclipped and their masks are not applied, which is wrong on screen but never unsafe.
  auto append = [&](int base, int top, uint8_t isMask) {
    // Once the cache is full, later groups are dropped.
    if (compositeCacheCount >= COMPOSITE_CACHE) return;
    _compositeentry& e = compositeCache[compositeCacheCount];
    e.baseSlot = base;
    e.topSlot = top;
    e.isMaskGroup = isMask;
    e.entryIndex = compositeCacheCount;
    // A newly allocated buffer starts as the background. On failure the count is not advanced, so
    // the next group retries the same entry.
    if (!e.buffer) {
      e.buffer = new (std::nothrow) uint8_t[canvasBytes(4)];
      if (!e.buffer) return;  // no memory: the group composites without its cache
      fillBufferByBgc(e.buffer);
    }
    compositeCacheCount++;
  };
  // Mask groups, scanned from the top down: a mask at position n masks the layer directly below
  // it. When that layer is a folder, the group starts below it by its member count, e.g. a mask at
  // 9 over a folder with 2 members starts at position 9 - 1 - 2 = 6. That start can be -3 if the
  // position is empty.
  for (int n = pt.n - 1; n >= 1; n--) {
    int m = pt.at(n);
    if (m < 0 || !layers[m].mask) continue;
    int l = pt.at(n - 1);
    int first = l;
    if (l >= 0 && layers[l].folder) first = pt.at(n - 1 - folderMemberCount(l));
    append(first, m, 1);
  }
  // Clip groups: a visible base that is neither mask nor clipping, with a clipping layer directly
  // above it.
  for (int i = 0; i <= pt.n - 2; i++) {
    int b = pt.at(i);
    if (b < 0) continue;
    const _layer& B = layers[b];
    if (B.mask || B.clipping || !B.visible) continue;
    int up = pt.at(i + 1);
    if (up < 0 || !layers[up].clipping) continue;
    bool hiddenFolder = false;
    int p = B.parent;
    // Only hidden folders among the first 20 ancestors exclude the base; hidden non-folder
    // ancestors do not.
    for (int lvl = 0; p >= 0 && p < LAYER_SLOTS && lvl < 20; lvl++) {
      if (layers[p].folder && !layers[p].visible) {
        hiddenFolder = true;
        break;
      }
      p = layers[p].parent;
    }
    if (hiddenFolder) continue;
    int top = up;
    // The group's top extends over the run of consecutive clipping layers. With a base at 3,
    // clipping layers at 4 and 5, and none at 6, the top is the slot at 5; the run stops at the
    // first gap.
    for (int j = i + 2; j < pt.n; j++) {
      int s = pt.at(j);
      if (s < 0 || !layers[s].clipping) break;
      top = s;
    }
    append(b, top, 0);
  }
  // Buffers of entries past the used count are freed, so memory held follows the current number of
  // groups.
  for (int i = compositeCacheCount; i < COMPOSITE_CACHE; i++) {
    delete[] compositeCache[i].buffer;
    compositeCache[i].buffer = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Covered tiles

void _DOCUMENT::disableOpt() {
  // Marks the layers that may not hide what lies below them in findOpt: hidden layers, masks,
  // clipping layers, translucent non-folders, non-normal blends, layers with a mask directly
  // above, and layers with any ancestor that is translucent, hidden or masked. It only sets marks;
  // clearNoCover resets them after each build.
  if (!layers) return;
  PosTable pt(*this);
  for (int p = 0; p < pt.n; p++) {
    int s = pt.at(p);
    if (s < 0) continue;
    _layer& l = layers[s];
    bool no = !l.visible || l.mask || l.clipping || (l.opacity < 1 && !l.folder) || l.blendMode != 0;
    int up = pt.at(p + 1);
    if (up >= 0 && layers[up].mask) no = true;
    int f = l.parent;
    // The ancestor walk stops as soon as one reason is found.
    for (int guard = 0; !no && f >= 0 && f < LAYER_SLOTS && guard < LAYER_SLOTS; guard++) {
      const _layer& F = layers[f];
      int above = pt.at(F.arrange + 1);
      if (F.opacity < 1 || !F.visible || (above >= 0 && layers[above].mask)) no = true;
      f = F.parent;
    }
    if (no) l.noCover = 1;
  }
}

void _DOCUMENT::clearNoCover() {
  if (!layers) return;
  for (int s = 0; s < LAYER_SLOTS; s++) layers[s].noCover = 0;
}

// True when the layer's tile (c, r) is hidden behind an opaque rectangle of some layer strictly
// between this slot and position top, so the tile need not be composited. Only the tile's top-left
// point, in canvas coordinates, is tested. Solo isolation turns this off.
bool _DOCUMENT::findOpt(int slot, int c, int r, int top) {
  if (sololayer.isolate || !layers || slot < 0 || slot >= LAYER_SLOTS) return false;
  const _layer& L = layers[slot];
  int64_t x = int64_t(c) * T - L.xoffset, y = int64_t(r) * T - L.yoffset;
  // Gaps in the positions are skipped here rather than ending the scan.
  for (int p = top - 1; p > L.arrange; p--) {
    int s = findId(p);
    if (s < 0) continue;
    const _layer& o = layers[s];
    if (o.noCover || !o.opaqueRects) continue;
    for (int i = 0; i < o.numOpaqueRects; i++) {
      const _rectd& q = o.opaqueRects[i];
      if (x >= q.x1 && x < q.x2 && y >= q.y1 && y < q.y2) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// One layer into the underlayer

void _DOCUMENT::makeUnderLayerFl(int slot, uint8_t* buffer, bool full) {
  // Without a valid slot, layer table or underlayer, nothing is drawn and no group step runs.
  if (slot < 0 || slot >= LAYER_SLOTS || !layers || !underlayer) return;
  Crumb crumb("makeUnderLayerFl");
  try {
    _layer& l = layers[slot];
    // A group at the very bottom has no layer below it to capture its backdrop, and its buffer
    // may hold an earlier build's: take it now, before the base is drawn.
    if (l.arrange == 0) {
      calculateClips();
      for (int i = 0; i < compositeCacheCount; i++)
        if (compositeCache[i].baseSlot == slot) captureBackdrop(compositeCache[i].buffer, buffer, full);
    }
    // A layer that is not drawn still closes the groups it tops and captures the backdrop for the
    // layer above.
    if (!l.visible || l.folder || insideHiddenFolder(slot)) {
      makeUnderLayerAfter(slot, buffer, full);
      return;
    }
    // A clipping layer over a hidden base is not drawn and closes no group; only the backdrop for
    // the next layer is captured.
    if (l.clipping) {
      int base = clipFind(slot);
      if (base >= 0 && !layers[base].visible) {
        makeUnderLayerAfterOnlySt(slot, buffer, full);
        return;
      }
    }
    // Stores the layer's blend mode in the shared blendmode before compositing.
    blendmode.exchange(l.blendMode);
    float h = layerWeight(slot);
    // Weights under 0.00001 count as invisible.
    if (h == 0 || h < 0.00001f) {
      makeUnderLayerAfter(slot, buffer, full);
      return;
    }
    // The first entry naming this slot wins: a clip group it bases or a mask group it tops. Mask
    // entries are appended first, so they are found first.
    calculateClips();
    int clipE = -1, maskE = -1;
    for (int i = 0; i < compositeCacheCount; i++) {
      const _compositeentry& e = compositeCache[i];
      if (!e.isMaskGroup && e.baseSlot == slot) {
        clipE = i;
        break;
      }
      if (e.isMaskGroup && e.topSlot == slot) {
        maskE = i;
        break;
      }
    }
    // A mask whose group did not fit the cache is not applied rather than drawn as a picture.
    if (l.mask && maskE < 0) {
      makeUnderLayerAfter(slot, buffer, full);
      return;
    }
    // The plain path: no group and normal blending.
    bool simple = clipE < 0 && maskE < 0 && l.blendMode == 0;
    if (l.boundsEmpty()) {
      makeUnderLayerAfter(slot, buffer, full);
      return;
    }
    // A full build widens the put rectangle to the whole canvas, so the tile selection below
    // covers everything.
    if (full) {
      canvas.docPutx1 = 0, canvas.docPuty1 = 0;
      canvas.docPutx2 = canvas.width, canvas.docPuty2 = canvas.height;
    }
    _compositejob& j = cjob;
    // The offset splits into whole tiles and a remainder, with division truncating toward zero.
    // For a tile side of 256, xoffset 300 gives C 1 and xrem 44, and -300 gives C -1 and xrem -44.
    j.C = int32_t(l.xoffset / T);
    j.R = int32_t(l.yoffset / T);
    // Two extra rows and columns cover the partial tiles at both edges.
    j.rows = canvas.height / T + 2;
    j.cols = canvas.width / T + 2;
    j.xrem = int32_t(l.xoffset - int64_t(j.C) * T);
    j.yrem = int32_t(l.yoffset - int64_t(j.R) * T);
    j.full = full;
    j.slot = slot;
    j.maskEntry = maskE;
    j.clipEntry = clipE;
    j.simple = simple;
    j.h = h;
    j.mode = l.blendMode;
    j.colorMode = colorMode;
    // Occluders are searched only up to the position of the split slot.
    j.coverTop = layers[findSplitUnderFnlayerId()].arrange;
    j.x1 = full ? 0 : std::max(0, canvas.docPutx1);
    j.y1 = full ? 0 : std::max(0, canvas.docPuty1);
    j.x2 = full ? canvas.width : std::min(canvas.width, canvas.docPutx2);
    j.y2 = full ? canvas.height : std::min(canvas.height, canvas.docPuty2);
    // Each tile is packed as u | v << 16 and unpacked by the core with a mask and a shift, so u
    // must stay below 65536.
    j.tiles.clear();
    // Keeps tiles whose origin lies within one tile of the put rectangle.
    for (int v = 0; v < j.rows; v++)
      for (int u = 0; u < j.cols; u++)
        if (u * T >= canvas.docPutx1 - T && u * T <= canvas.docPutx2 + T && v * T >= canvas.docPuty1 - T &&
            v * T <= canvas.docPuty2 + T)
          j.tiles.push_back(u | v << 16);
    int count = int(j.tiles.size());
    // The same job values also go to mthr as integer and float parameters.
    mthr.iparams.assign({j.C, j.R, j.rows, j.cols, j.xrem, j.yrem, j.full, slot, maskE, clipE, j.simple, count});
    mthr.fparams.assign({h});
    // Above 199 tiles, with multithreading on, the pool runs the job: the current document through
    // the registered job id, other documents through underlayerJob. Otherwise this thread runs
    // every tile as worker -1.
    if (count > 199 && opt.multiThreading) {
      if (doc && this == &doc[cd])
        mthr.make(JOB_MAKEUNDERLAYER);
      else
        mthr.makeFunc(underlayerJob, this);
    } else {
      makeUnderLayer_coreTHREAD(-1);
    }
    // Runs after drawing so that groups topped by this slot close over its pixels.
    makeUnderLayerAfter(slot, buffer, full);
  } catch (...) {
    // Any exception is reported here; the underlayer may then be partly composited.
    mtry.myCatch("makeUnderLayer");
  }
}

void _DOCUMENT::makeUnderLayer_coreTHREAD(int worker) {
  const _compositejob& j = cjob;
  if (j.slot < 0 || !layers || !underlayer) return;
  const _layer& l = layers[j.slot];
  int from, to;
  // Narrows the work to this worker's [from, to) share of the tile list.
  mthr.getSlice(worker, int(j.tiles.size()), &from, &to);
  const int W = canvas.width;
  const _compositeentry* me = j.maskEntry >= 0 ? &compositeCache[j.maskEntry] : nullptr;
  uint8_t* clipBuf = j.clipEntry >= 0 ? compositeCache[j.clipEntry].buffer : nullptr;
  const float h = j.h;
  // 255 * h gives the layer's opacity back as a 0..1 factor.
  const double w = float(255 * h);
  // Mask pixels with no tile data take the default: maskDefault set means 0 (hide), otherwise 1
  // (show).
  const double defaultV = l.maskDefault ? 0.0 : 1.0;
  for (int t = from; t < to; t++) {
    int u = j.tiles[t] & 0xffff, v = j.tiles[t] >> 16;
    int c = j.C + u, r = j.R + v;
    // Tiles outside the layer's tile grid are skipped.
    if (c < 0 || r < 0 || c >= TILES_PER_SIDE || r >= TILES_PER_SIDE) continue;
    const uint8_t* td = l.tiles.dataAt(r * TILES_PER_SIDE + c);
    // An empty tile is skipped unless this is a mask, because an empty mask tile still applies its
    // default.
    if (!td && !me) continue;
    if (findOpt(j.slot, c, r, j.coverTop)) continue;
    // The tile's canvas origin, clipped to the job rectangle.
    int tx0 = u * T - j.xrem, ty0 = v * T - j.yrem;
    int xa = std::max(tx0, j.x1), xb = std::min(tx0 + T, j.x2);
    int ya = std::max(ty0, j.y1), yb = std::min(ty0 + T, j.y2);
    if (xa >= xb || ya >= yb) continue;
    int n = xb - xa;
    for (int y = ya; y < yb; y++) {
      uint8_t* d = underlayer + (size_t(y) * W + xa) * 4;
      const uint8_t* s = td ? td + (size_t(y - ty0) * T + (xa - tx0)) * 4 : nullptr;
      if (me) {
        const uint8_t* e = me->buffer + (size_t(y) * W + xa) * 4;
        for (int i = 0; i < n; i++, d += 4, e += 4) {
          // Mask luminance mv in 0..1 sets k = 1 - w + mv * w, which mixes the group backdrop e
          // with the current pixel. With w 1, mv 0 gives k 0 (the backdrop) and mv 1 gives k 1
          // (kept); w 0.5 with mv 0 gives half of each. Only RGB changes, rounded by + 0.5.
          double mv = s ? (0.299 * s[4 * i] + 0.587 * s[4 * i + 1] + 0.114 * s[4 * i + 2]) / 255 : defaultV;
          double k = 1 - w + mv * w;
          for (int ch = 0; ch < 3; ch++) d[ch] = uint8_t(int(e[ch] * (1 - k) + d[ch] * k + 0.5));
        }
      } else if (j.simple) {
        compositeSimpleRow(s, d, n, h);
      } else if (clipBuf) {
        // The clip base row reads the alpha bytes of the group buffer (offset 3).
        compositeClipBaseRow(s, d, clipBuf + (size_t(y) * W + xa) * 4 + 3, n, h, j.mode, j.colorMode);
      } else {
        blendRow(s, d, n, h, j.mode, j.colorMode);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Group steps

void _DOCUMENT::captureBackdrop(uint8_t* entry, const uint8_t* buffer, bool full) {
  // A full build copies the whole canvas. Otherwise only the put rectangle's rows are copied,
  // clamped to the canvas; an empty rectangle copies nothing.
  if (!entry || !buffer) return;
  if (full) {
    std::memcpy(entry, buffer, canvasBytes(4));
    return;
  }
  int x1 = std::max(0, canvas.docPutx1), y1 = std::max(0, canvas.docPuty1);
  int x2 = std::min(canvas.width, canvas.docPutx2), y2 = std::min(canvas.height, canvas.docPuty2);
  if (x1 >= x2) return;
  for (int y = y1; y < y2; y++) {
    size_t o = (size_t(y) * canvas.width + x1) * 4;
    std::memcpy(entry + o, buffer + o, size_t(x2 - x1) * 4);
  }
}

// Closes every clip group whose top is this slot by compositing its rows over the put rectangle,
// then captures the backdrop for the next layer.
void _DOCUMENT::makeUnderLayerAfter(int slot, uint8_t* buffer, bool full) {
  Crumb crumb("makeUnderLayerAfter");
  calculateClips();
  if (buffer && layers) {
    int x1 = 0, y1 = 0, x2 = canvas.width, y2 = canvas.height;
    if (!full) {
      x1 = std::max(x1, canvas.docPutx1), y1 = std::max(y1, canvas.docPuty1);
      x2 = std::min(x2, canvas.docPutx2), y2 = std::min(y2, canvas.docPuty2);
    }
    if (x1 < x2 && y1 < y2)
      for (int i = 0; i < compositeCacheCount; i++) {
        const _compositeentry& e = compositeCache[i];
        if (!e.isMaskGroup && e.topSlot == slot) compositeCloseRows(buffer, e.buffer, canvas.width, x1, x2, y1, y2);
      }
  }
  makeUnderLayerAfterOnlySt(slot, buffer, full);
}

void _DOCUMENT::makeUnderLayerAfterOnlySt(int slot, uint8_t* buffer, bool full) {
  Crumb crumb("makeUnderLayerAfterOnlySt");
  calculateClips();
  if (buffer && layers && slot >= 0 && slot < LAYER_SLOTS) {
    // The backdrop goes into groups based on the layer directly above, except when that layer is
    // CL.
    int next = findId(layers[slot].arrange + 1);
    if (next >= 0 && next != CL) {
      for (int i = 0; i < compositeCacheCount; i++)
        if (compositeCache[i].baseSlot == next) captureBackdrop(compositeCache[i].buffer, buffer, full);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Rebuilds

void _DOCUMENT::remakeUnderlayerInstant() {
  // Dropping every group buffer makes calculateClips allocate fresh ones filled with the
  // background. Marks are set before baking so findOpt sees them; then every position below the
  // split is baked whole, the marks are cleared and the whole underlayer is uploaded.
  if (!layers || !underlayer) return;
  for (auto& e : compositeCache) {
    delete[] e.buffer;
    e.buffer = nullptr;
  }
  disableOpt();
  fillBufferByBgc(underlayer);
  int b = splitPosition();
  for (int p = 0; p < b; p++) makeUnderLayerFl(findId(p), underlayer, true);
  clearNoCover();
  shad.copyUnderlayerToTextures(-1, 0, 0, 0);
}

// Refills the background and schedules a whole-canvas incremental rebuild from position 0, with a
// full redraw when it ends.
void _DOCUMENT::rebuildRenderData_split0() {
  fillBufferByBgc(underlayer);
  splitPending = 1;
  splitNext = 0;
  splitPutsOnly = 0;
  splitRedrawAll = 1;
}

// Schedules a rebuild of the put rectangle only: that rectangle, clamped to the canvas, is
// refilled row by row, and the overlay is applied to it alone.
void _DOCUMENT::rebuildRenderData_split0_puts() {
  splitPutsOnly = 1;
  splitPending = 1;
  splitNext = 0;
  if (!underlayer) return;
  int x1 = std::clamp(canvas.docPutx1, 0, canvas.width), x2 = std::clamp(canvas.docPutx2, 0, canvas.width);
  int y1 = std::clamp(canvas.docPuty1, 0, canvas.height), y2 = std::clamp(canvas.docPuty2, 0, canvas.height);
  if (x1 < x2)
    for (int y = y1; y < y2; y++) fillBufferByBgc_putw(underlayer + (size_t(y) * canvas.width + x1) * 4, x2 - x1);
  doctex.addOverlayLayer(underlayer, x1, y1, x2, y2, true);
}

// Bakes a few positions per call, resuming at splitNext, until the split position is reached.
void _DOCUMENT::splitUnderLayer() {
  if (!layers || !underlayer) {
    splitPending = 0;
    return;
  }
  Crumb crumb("splitUnderLayer");
  int b = splitPosition();
  disableOpt();
  // 20 positions per call when 11 or more remain, else 1; e.g. split 15 from 0 finishes in one
  // call unless a large layer stops it.
  int budget = b - splitNext >= 11 ? 20 : 1;
  for (;;) {
    if (splitNext < 0) splitNext = 0;
    bool large = false;
    if (splitNext < b) {
      int s = findId(splitNext);
      // A gap slot (-3) is rejected at the top of makeUnderLayerFl.
      makeUnderLayerFl(s, underlayer, !splitPutsOnly);
      if (s >= 0) {
        const _layer& l = layers[s];
        // A layer spanning more than 300 tiles ends this call after it is drawn.
        large = (l.maxTileX - l.minTileX) >= 0 &&
                int64_t(l.maxTileX - l.minTileX) * int64_t(l.maxTileY - l.minTileY) > 300;
      }
    }
    int old = splitNext++;
    // The build ends past position 299 or at the split: it uploads the put rectangle or the whole
    // underlayer, requests a redraw if one was asked for, and resets the schedule.
    if (old > 299 || splitNext >= b) {
      if (splitPutsOnly)
        shad.copyUnderlayerToTextures(canvas.docPutx1, canvas.docPuty1, canvas.docPutx2, canvas.docPuty2);
      else
        shad.copyUnderlayerToTextures(-1, 0, 0, 0);
      if (splitRedrawAll) {
        if (!splitPutsOnly) {
          canvas.docPutx1 = 0, canvas.docPuty1 = 0;
          canvas.docPutx2 = canvas.width, canvas.docPuty2 = canvas.height;
        }
        needRedraw.exchange(1);
      }
      splitPending = 0;
      splitNext = 0;
      splitPutsOnly = 0;
      splitRedrawAll = 0;
      break;
    }
    if (large || --budget <= 0) break;
  }
  // The panels that show the document's picture or its layers show the new state.
  if (wnd)
    for (int w : {WND_NAVIGATOR, WND_LAYERS, WND_REF}) wnd[w].redraw = 1;
  // Marks set by disableOpt at the top are cleared on every call.
  clearNoCover();
}

// Sets the put rectangle to the union of the tile bounds of the layers from just below fromSlot
// down to toSlot inclusive.
void _DOCUMENT::setChangeLayerRect(int fromSlot, int toSlot) {
  if (!layers || fromSlot < 0 || toSlot < 0 || fromSlot >= LAYER_SLOTS || toSlot >= LAYER_SLOTS) return;
  int64_t x1 = 1000000, y1 = 1000000, x2 = -1000000, y2 = -1000000;
  for (int p = layers[fromSlot].arrange - 1; p >= layers[toSlot].arrange; p--) {
    int s = findId(p);
    if (s < 0) continue;
    const _layer& l = layers[s];
    // A mask with maskDefault set hides everything outside its tiles, so the whole canvas changes.
    if (l.mask && l.maskDefault) {
      canvas.docPutx1 = 0, canvas.docPuty1 = 0;
      canvas.docPutx2 = canvas.width, canvas.docPuty2 = canvas.height;
      return;
    }
    if (l.boundsEmpty()) continue;
    // Tile bounds become canvas pixels by subtracting the offset; the max side gains one tile
    // below because it holds the last tile's origin.
    x1 = std::min<int64_t>(x1, int64_t(l.minTileX) * T - l.xoffset);
    y1 = std::min<int64_t>(y1, int64_t(l.minTileY) * T - l.yoffset);
    x2 = std::max<int64_t>(x2, int64_t(l.maxTileX) * T - l.xoffset);
    y2 = std::max<int64_t>(y2, int64_t(l.maxTileY) * T - l.yoffset);
  }
  // With no layer found, the ±1000000 starting values clamp to an empty rectangle (x1 = width, x2
  // = 0).
  x2 += T, y2 += T;
  canvas.docPutx1 = int32_t(std::clamp<int64_t>(x1, 0, canvas.width));
  canvas.docPutx2 = int32_t(std::clamp<int64_t>(x2, 0, canvas.width));
  canvas.docPuty1 = int32_t(std::clamp<int64_t>(y1, 0, canvas.height));
  canvas.docPuty2 = int32_t(std::clamp<int64_t>(y2, 0, canvas.height));
}
