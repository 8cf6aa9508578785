// Flattening: a range of the layer stack composited onto transparency, without background or paper
// texture, into a rectangle buffer. Export, merging, the clipboard and the transform tool take
// their pictures from here; the display composite is opaque and cannot serve them.
//
// Clipping and mask groups are built in buffers of their own. The groups are listed by the same
// rules as the display's composite cache but kept apart from it, so a flattening never disturbs
// the backdrops the underlayer build left there.
#include <algorithm>
#include <cstring>
#include <new>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"

namespace {

constexpr int T = TILE_SIZE;

// Largest flattening buffer: the largest canvas, 30000 x 30000 RGBA. A rectangle need not lie on
// the canvas (merges follow the layers' contents), so its size is checked here, in 64 bits.
constexpr uint64_t kMaxFlattenBytes = uint64_t(30000) * 30000 * 4;

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void flattenJob(void* ctx, int worker) { static_cast<_DOCUMENT*>(ctx)->makeUnderLayerFlPng_coreTHREAD(worker); }

// Slot at each stack position, built once per call.
struct Positions {
  int slot[LAYER_SLOTS];
  explicit Positions(const _DOCUMENT& d) {
    std::fill(slot, slot + LAYER_SLOTS, -3);
    if (!d.layers) return;
    for (int s = LAYER_SLOTS - 1; s >= 0; s--) {
      int a = d.layers[s].arrange;
      if (a >= 0 && a < LAYER_SLOTS) slot[a] = s;
    }
  }
  int at(int p) const { return p >= 0 && p < LAYER_SLOTS ? slot[p] : -3; }
};

uint8_t* newBuffer(uint64_t bytes, int fill) {
  uint8_t* b = new (std::nothrow) uint8_t[size_t(bytes)];
  if (b) std::memset(b, fill, size_t(bytes));
  return b;
}

// A clipped layer with a mask of its own (members p..mask − 1, then the mask): blended into
// scratch, then pulled back towards what scratch held before it by the mask, as the display's
// mask step does. False when out of memory.
bool maskedClipMember(_DOCUMENT& d, const Positions& pt, int p, int maskPos, _DOCUMENT::_flattengroup& g,
                      uint8_t* scratch, uint64_t bytes, _rectd rect) {
  uint8_t* before = newBuffer(bytes, 0);
  uint8_t* k = newBuffer(bytes, 255);
  bool ok = before && k;
  if (ok) {
    std::memcpy(before, scratch, size_t(bytes));
    for (int q = p; q < maskPos; q++) d.makeUnderLayerFlPng(pt.at(q), scratch, rect);
    g.buffer = k;  // the mask writes its weight into this buffer's alpha
    d.makeUnderLayerFlPng(pt.at(maskPos), k, rect);
    g.buffer = nullptr;
    for (uint64_t i = 0; i < bytes; i += 4) {
      const float w = k[i + 3] / 255.0f;
      for (int c = 0; c < 3; c++) scratch[i + c] = uint8_t(int(before[i + c] + (scratch[i + c] - before[i + c]) * w + 0.5f));
    }
  }
  delete[] before;
  delete[] k;
  return ok;
}

// Flattens stack positions from..to into scratch, gives it the coverage of the clipping base
// (whose pixels are in base) and blends it onto buffer in the given mode. False when out of memory.
bool flattenClipGroup(_DOCUMENT& d, const Positions& pt, int from, int to, const uint8_t* base, uint8_t* scratch,
                      uint8_t* buffer, uint64_t bytes, _rectd rect, int mode) {
  std::memset(scratch, 255, size_t(bytes));
  for (int p = from; p <= to; p++) {
    const int s = pt.at(p);
    int maskPos = -1;
    _DOCUMENT::_flattengroup* masked = nullptr;
    for (auto& g : d.flattenGroups)
      if (g.isMaskGroup && g.baseSlot == s && p > from && d.layers[g.topSlot].arrange <= to) {
        masked = &g, maskPos = d.layers[g.topSlot].arrange;
        break;
      }
    if (!masked) {
      d.makeUnderLayerFlPng(s, scratch, rect);
      continue;
    }
    if (!maskedClipMember(d, pt, p, maskPos, *masked, scratch, bytes, rect)) return false;
    p = maskPos;
  }
  const uint8_t* ea = base + 3;
  uint8_t* sa = scratch + 3;
  for (uint64_t q = 0; q < bytes / 4; q++, ea += 4, sa += 4) *sa = uint8_t(255 - *ea);
  blendmode.exchange(mode);
  collapseTwoBuffers(buffer, scratch, int64_t(bytes), mode, d.colorMode);
  return true;
}

}  // namespace

uint64_t _DOCUMENT::flattenBytes(_rectd r) {
  int64_t w = int64_t(r.x2) - r.x1, h = int64_t(r.y2) - r.y1;
  if (w <= 0 || h <= 0) return 0;
  return uint64_t(w) * uint64_t(h) * 4u;
}

bool _DOCUMENT::flattenSizeAllowed(_rectd r) {
  int64_t w = int64_t(r.x2) - r.x1, h = int64_t(r.y2) - r.y1;
  return w > 0 && h > 0 && w <= GRID_PIXELS && h <= GRID_PIXELS && flattenBytes(r) <= kMaxFlattenBytes;
}

// The weight of a layer here: opacity / 255 times the opacity of every folder it lies in, mask
// layers included; isolate mode plays no part.
float _DOCUMENT::flattenWeight(int slot) const {
  const _layer& l = layers[slot];
  float e = l.opacity == 1.0f ? 1.0f / 255 : float(l.opacity * 0.0039215686);
  int p = l.parent;
  for (int guard = 0; p >= 0 && p < LAYER_SLOTS && guard < LAYER_SLOTS; guard++) {
    e *= layers[p].opacity;
    p = layers[p].parent;
  }
  return e;
}

// Groups by the composite cache's rules: mask groups from the top down (a masked folder's group
// starts at its lowest member), then clipping groups from the bottom up.
void _DOCUMENT::flattenListGroups() {
  flattenFreeGroups();
  flattenGroups.clear();
  if (!layers) return;
  Positions pt(*this);
  const int n = std::clamp(numOflayers, 0, LAYER_SLOTS);
  for (int p = n - 1; p >= 1; p--) {
    int m = pt.at(p);
    if (m < 0 || !layers[m].mask) continue;
    int l = pt.at(p - 1);
    int first = l;
    if (l >= 0 && layers[l].folder) first = pt.at(p - 1 - folderMemberCount(l));
    flattenGroups.push_back({first, m, 1, nullptr});
  }
  for (int i = 0; i <= n - 2; i++) {
    int b = pt.at(i);
    if (b < 0) continue;
    const _layer& B = layers[b];
    if (B.mask || B.clipping || !B.visible || insideHiddenFolder(b)) continue;
    int up = pt.at(i + 1);
    if (up < 0 || !layers[up].clipping) continue;
    int top = up;
    for (int j = i + 2; j < n; j++) {
      int s = pt.at(j);
      if (s < 0 || !layers[s].clipping) break;
      top = s;
    }
    // the mask of the group's top layer masks that clipped layer: it is built inside the group
    const int above = pt.at(layers[top].arrange + 1);
    if (above >= 0 && layers[above].mask) top = above;
    flattenGroups.push_back({b, top, 0, nullptr});
  }
}

void _DOCUMENT::flattenFreeGroups() {
  for (auto& g : flattenGroups) {
    delete[] g.buffer;
    g.buffer = nullptr;
  }
}

int _DOCUMENT::flattenGroupAt(int slot, bool mask) const {
  for (size_t i = 0; i < flattenGroups.size(); i++) {
    const _flattengroup& g = flattenGroups[i];
    if (mask && g.isMaskGroup && g.topSlot == slot) return int(i);
    if (!mask && !g.isMaskGroup && g.baseSlot == slot) return int(i);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// One layer

void _DOCUMENT::makeUnderLayerFlPng(int slot, uint8_t* buffer, _rectd rect) {
  if (slot < 0 || slot >= LAYER_SLOTS || !layers || !buffer || !flattenSizeAllowed(rect)) return;
  const _layer& l = layers[slot];
  if (!l.visible || l.folder || insideHiddenFolder(slot)) return;
  if (l.clipping) {
    int base = clipFind(slot);
    if (base >= 0 && !layers[base].visible) return;
  }
  blendmode.exchange(l.blendMode);
  const float e = flattenWeight(slot);
  int maskE = -1, clipE = -1;
  for (size_t i = 0; i < flattenGroups.size(); i++) {
    const _flattengroup& g = flattenGroups[i];
    if (g.isMaskGroup && g.topSlot == slot) {
      maskE = int(i);
      break;
    }
    if (!g.isMaskGroup && g.baseSlot == slot) {
      clipE = int(i);
      break;
    }
  }
  if (maskE >= 0 && !flattenGroups[size_t(maskE)].buffer) maskE = -1;
  if (clipE >= 0 && !flattenGroups[size_t(clipE)].buffer) clipE = -1;
  // A mask only scales the group being built; outside one it is neither applied nor drawn.
  if (l.mask && maskE < 0) return;
  // An empty layer changes nothing, except a mask, which scales its group everywhere.
  if (l.boundsEmpty() && maskE < 0) return;

  _flattenjob& j = fjob;
  const int64_t gx = l.xoffset + rect.x1, gy = l.yoffset + rect.y1;
  j.C = floorDiv(gx, T);
  j.R = floorDiv(gy, T);
  j.width = rect.x2 - rect.x1;
  j.height = rect.y2 - rect.y1;
  j.rows = j.height / T + 2;
  j.cols = j.width / T + 2;
  j.xrem = int32_t(gx - j.C * T);
  j.yrem = int32_t(gy - j.R * T);
  j.slot = slot;
  j.maskEntry = maskE;
  j.clipEntry = clipE;
  j.mode = l.blendMode;
  j.colorMode = colorMode;
  j.e = e;
  j.out = buffer;
  const int64_t count = int64_t(j.rows) * j.cols;
  if (count > 199 && opt.multiThreading)
    mthr.makeFunc(flattenJob, this);
  else
    makeUnderLayerFlPng_coreTHREAD(-1);
  j.out = nullptr;
}

void _DOCUMENT::makeUnderLayerFlPng_coreTHREAD(int worker) {
  const _flattenjob& j = fjob;
  if (!j.out || !layers || j.slot < 0 || j.slot >= LAYER_SLOTS) return;
  const _layer& l = layers[j.slot];
  const int count = j.rows * j.cols;
  int from, to;
  mthr.getSlice(worker, count, &from, &to);
  uint8_t* const out = j.out;
  const int W = j.width, H = j.height;
  const bool isMask = j.maskEntry >= 0;
  uint8_t* const clipBuf = j.clipEntry >= 0 ? flattenGroups[size_t(j.clipEntry)].buffer : nullptr;
  const bool clipped = l.clipping != 0;
  const float e = j.e;
  const float Wm = 255 * e;
  const float defaultV = l.maskDefault ? 0.0f : 1.0f;
  for (int t = from; t < to; t++) {
    const int u = t % j.cols, v = t / j.cols;
    const int64_t c = j.C + u, r = j.R + v;
    const bool onGrid = c >= 0 && r >= 0 && c < TILES_PER_SIDE && r < TILES_PER_SIDE;
    const uint8_t* td = onGrid ? l.tiles.dataAt(int(r * TILES_PER_SIDE + c)) : nullptr;
    if (!td && !isMask) continue;
    const int bx0 = u * T - j.xrem, by0 = v * T - j.yrem;
    const int xa = std::max(bx0, 0), xb = std::min(bx0 + T, W);
    const int ya = std::max(by0, 0), yb = std::min(by0 + T, H);
    if (xa >= xb || ya >= yb) continue;
    for (int y = ya; y < yb; y++) {
      uint8_t* o = out + (size_t(y) * W + xa) * 4;
      const uint8_t* s = td ? td + (size_t(y - by0) * T + (xa - bx0)) * 4 : nullptr;
      if (isMask) {
        for (int x = xa; x < xb; x++, o += 4) {
          float mv = defaultV;
          if (s) {
            mv = float((0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2]) / 255);
            s += 4;
          }
          o[3] = uint8_t(int(o[3] * (1 - Wm + mv * Wm)));
        }
        continue;
      }
      uint8_t* ca = clipBuf ? clipBuf + (size_t(y) * W + xa) * 4 + 3 : nullptr;
      for (int x = xa; x < xb; x++, o += 4, s += 4) {
        const float P = s[3] * e;
        if (P == 0) continue;
        if (ca) {
          // The base of a clipping group: its coverage goes to the group's alpha, its colour in full.
          ca[size_t(x - xa) * 4] = uint8_t(int(255 - 255 * P));
          o[0] = s[0], o[1] = s[1], o[2] = s[2];
        } else if (clipped) {
          blend(s, o, P, 1 - P, j.mode, j.colorMode);
        } else {
          const float Q = o[3] / 255.0f;
          const float U = P + Q - P * Q;
          blendf(s, o, P / U, (1 - P) * Q / U, Q, j.mode, j.colorMode);
          const int a = int(U * 255);
          o[3] = uint8_t(a == 254 ? 255 : a);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Ranges

bool _DOCUMENT::createBufferForPngFromTo_withMaskFolds(int from, int to, _rectd rect, uint8_t* buffer,
                                                       int depth) {
  if (!layers || !buffer || to >= numOflayers || rect.x1 > rect.x2 || rect.y1 > rect.y2) return false;
  Crumb crumb("createBufferForPngFromTo_withMaskFolds");
  if (!flattenSizeAllowed(rect)) {
    if (flattenBytes(rect) == 0) return false;
    MessageBoxW(0, L"The area is too large to flatten", L"Warning", 0);
    return false;
  }
  const uint64_t bytes = flattenBytes(rect);
  if (depth == 0) flattenListGroups();
  std::memset(buffer, 0, size_t(bytes));
  Positions pt(*this);
  uint8_t* scratch = nullptr;
  bool ok = true;
  for (int a = std::max(from, 0); a <= to && ok; a++) {
    const int i = pt.at(a);
    if (i < 0) continue;
    int next = -1;  // position after a group, -1 when none was taken
    for (size_t k = 0; k < flattenGroups.size(); k++) {
      _flattengroup& g = flattenGroups[k];
      if (g.baseSlot != i) continue;
      if (g.isMaskGroup) {
        const int maskPos = layers[g.topSlot].arrange;
        if (maskPos > to) continue;  // its mask is outside the range: the members go in bare
        delete[] g.buffer;
        g.buffer = newBuffer(bytes, 0);
        if (!g.buffer) {
          ok = false;
          break;
        }
        g.baseSlot = -100;  // the nested call must not take this group again
        ok = createBufferForPngFromTo_withMaskFolds(a, maskPos, rect, g.buffer, depth + 1);
        flattenGroups[k].baseSlot = i;
        if (!ok) break;
        blendmode.exchange(layers[i].blendMode);
        collapseTwoBuffers(buffer, flattenGroups[k].buffer, int64_t(bytes), layers[i].blendMode, colorMode);
        delete[] flattenGroups[k].buffer;
        flattenGroups[k].buffer = nullptr;
        next = maskPos + 1;
      } else {
        if (!scratch) scratch = new (std::nothrow) uint8_t[size_t(bytes)];
        delete[] g.buffer;
        g.buffer = newBuffer(bytes, 255);
        if (!scratch || !g.buffer) {
          ok = false;
          break;
        }
        const int topPos = layers[g.topSlot].arrange;
        ok = flattenClipGroup(*this, pt, a, topPos, g.buffer, scratch, buffer, bytes, rect, layers[i].blendMode);
        delete[] g.buffer;
        g.buffer = nullptr;
        next = topPos + 1;
      }
      break;
    }
    if (!ok) break;
    if (next >= 0) {
      a = next - 1;
      continue;
    }
    makeUnderLayerFlPng(i, buffer, rect);
  }
  delete[] scratch;
  if (depth == 0) flattenFreeGroups();
  if (!ok) {
    if (depth == 0) reportNotEnoughMemory();
    return false;
  }
  return true;
}

bool _DOCUMENT::createBufferForPng(int count, _rectd rect, uint8_t* buffer) {
  if (!layers || !buffer || rect.x1 > rect.x2 || rect.y1 > rect.y2) return false;
  Crumb crumb("createBufferForPng");
  if (!flattenSizeAllowed(rect)) {
    if (flattenBytes(rect) == 0) return false;
    MessageBoxW(0, L"The area is too large to flatten", L"Warning", 0);
    return false;
  }
  const uint64_t bytes = flattenBytes(rect);
  flattenListGroups();
  std::memset(buffer, 0, size_t(bytes));
  Positions pt(*this);
  uint8_t* scratch = nullptr;
  bool ok = true;
  count = std::min(count, LAYER_SLOTS);
  for (int a = 0; a < count && ok; a++) {
    const int i = pt.at(a);
    if (i < 0) continue;
    int next = -1;
    for (size_t k = 0; k < flattenGroups.size(); k++) {
      _flattengroup& g = flattenGroups[k];
      if (g.baseSlot != i) continue;
      const int topPos = layers[g.topSlot].arrange;
      if (g.isMaskGroup) {
        // Flat: every member straight into the group, the mask last; merged with the mode of the
        // group's last layer that is not a mask (a masked folder's own).
        delete[] g.buffer;
        g.buffer = newBuffer(bytes, 0);
        if (!g.buffer) {
          ok = false;
          break;
        }
        int mode = 0;
        for (int p = a; p <= topPos; p++) {
          int s = pt.at(p);
          if (s < 0) continue;
          if (!layers[s].mask) mode = layers[s].blendMode;
          makeUnderLayerFlPng(s, g.buffer, rect);
        }
        blendmode.exchange(mode);
        collapseTwoBuffers(buffer, g.buffer, int64_t(bytes), mode, colorMode);
      } else {
        if (!scratch) scratch = new (std::nothrow) uint8_t[size_t(bytes)];
        delete[] g.buffer;
        g.buffer = newBuffer(bytes, 255);
        if (!scratch || !g.buffer) {
          ok = false;
          break;
        }
        ok = flattenClipGroup(*this, pt, a, topPos, g.buffer, scratch, buffer, bytes, rect, layers[i].blendMode);
      }
      delete[] g.buffer;
      g.buffer = nullptr;
      next = topPos + 1;
      break;
    }
    if (!ok) break;
    if (next >= 0) {
      a = next - 1;
      continue;
    }
    makeUnderLayerFlPng(i, buffer, rect);
  }
  delete[] scratch;
  flattenFreeGroups();
  if (!ok) reportNotEnoughMemory();
  return ok;
}

bool _DOCUMENT::createBufferForPngFromTo(int from, int to, _rectd rect, uint8_t* buffer) {
  if (!layers || numOflayers <= 0) return false;
  Crumb crumb("createBufferForPngFromTo");
  Positions pt(*this);
  const int n = std::clamp(numOflayers, 0, LAYER_SLOTS);
  uint8_t saved[LAYER_SLOTS];
  for (int p = 0; p < n; p++) saved[p] = pt.at(p) >= 0 ? layers[pt.at(p)].visible : 0;
  auto inBundle = [&](int s) { return std::find(lbundle.arr.begin(), lbundle.arr.end(), s) != lbundle.arr.end(); };
  int bundleFirst = LAYER_SLOTS;
  for (int s : lbundle.arr)
    if (s >= 0 && s < LAYER_SLOTS && layers[s].arrange >= 0) bundleFirst = std::min(bundleFirst, layers[s].arrange);
  for (int p = 0; p < n; p++) {
    const int s = pt.at(p);
    if (s < 0 || !saved[p] || layers[s].folder) continue;
    bool hide;
    if (from >= 0) {
      hide = p < from || p > to;
    } else if (from == -1) {
      bool keep = inBundle(s);
      // a clipping base stays when a selected layer clips to it
      for (int q = p + 1; !keep && q < n; q++) {
        int c = pt.at(q);
        if (c >= 0 && layers[c].clipping && inBundle(c) && clipFind(c) == s) keep = true;
      }
      hide = !keep;
    } else {
      hide = inBundle(s) || p < bundleFirst;
    }
    if (hide) layers[s].visible = 0;
  }
  bool ok = createBufferForPngFromTo_withMaskFolds(0, numOflayers - 1, rect, buffer, 0);
  for (int p = 0; p < n; p++)
    if (pt.at(p) >= 0) layers[pt.at(p)].visible = saved[p];
  return ok;
}
