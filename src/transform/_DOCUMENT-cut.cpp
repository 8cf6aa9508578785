// The start of a free transform: the selected pixels of the bundle's layers (all their pixels
// without a selection) are lifted into floating buffers under a rectangular frame. Also the
// lifters that delete-selection and cut share, and cancel, which puts everything back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include <unistd.h>

#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mouseFlags.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "transform/_lsnap.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

uint64_t cutLimit() {
  if (cutMemoryLimit) return cutMemoryLimit;
  return uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
}

constexpr int kMoveCursor = 8;

void optionsBarDirty() {
  if (wnd) wnd[WND_UP].redraw = 1;
}

// The bundle's layers that hold pixels (folders lift nothing).
std::vector<int> pixelMembers(_DOCUMENT& d) {
  std::vector<int> out;
  for (int s : d.lbundle.arr)
    if (validSlot(d, s) && !d.layers[s].folder) out.push_back(s);
  return out;
}

// Pixels from canvas column x on that lie in the same tile column of a layer, at most n.
int tileRun(const _layer& l, int64_t x, int n) {
  const int64_t gx = x + l.xoffset;
  return int(std::min<int64_t>(n, TILE_SIZE - (gx & (TILE_SIZE - 1))));
}


// An empty pixel of a mask layer shows the mask's default as an opaque colour.
void maskDefaultPixel(const _layer& l, uint8_t* p) {
  const uint8_t v = l.maskDefault == 0 ? 255 : 0;
  p[0] = p[1] = p[2] = v;
  p[3] = 255;
}

// The merged image of the floating pixels over rect: the flattened bundle, or the current layer
// (mask defaults filled in, scaled by its opacity when withOpacity).
void fillCutMerged(_DOCUMENT& d, _rectd r, bool withOpacity) {
  const int w = r.x2 - r.x1, h = r.y2 - r.y1;
  if (d.lbundle.arr.size() >= 2) {
    d.createBufferForPngFromTo(-1, 0, r, d.cutMerged);
    return;
  }
  _layer& l = d.layers[d.CL];
  const bool maskLike = cutMaskLike(d, l);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w;) {
      // the layer's pixels a tile run at a time (a missing tile reads as transparent)
      const int n = tileRun(l, r.x1 + x, w - x);
      uint8_t* p = d.cutMerged + (size_t(y) * w + x) * 4;
      if (const uint8_t* q = l.pixelAt(r.x1 + x, r.y1 + y)) std::memcpy(p, q, size_t(n) * 4);
      else std::memset(p, 0, size_t(n) * 4);
      for (int k = 0; k < n; k++, p += 4) {
        if (maskLike && p[3] == 0) maskDefaultPixel(l, p);
        if (withOpacity) p[3] = uint8_t(int(p[3] * l.opacity));
      }
      x += n;
    }
}

// The tiles of a layer that the rectangle touches get their full flags again.
void refreshFullFlags(_layer& l, _rectd r) {
  for (int64_t gy = (r.y1 + l.yoffset) >> TILE_SHIFT; gy <= (r.y2 - 1 + l.yoffset) >> TILE_SHIFT; gy++)
    for (int64_t gx = (r.x1 + l.xoffset) >> TILE_SHIFT; gx <= (r.x2 - 1 + l.xoffset) >> TILE_SHIFT; gx++) {
      const int idx = _layer::tileIndexOfGrid(gx << TILE_SHIFT, gy << TILE_SHIFT);
      if (idx >= 0) l.optSetFull(idx);
    }
  l.calculateOpt();
}

bool anyClipping(_DOCUMENT& d, const std::vector<int>& slots) {
  for (int s : slots)
    if (d.layers[s].clipping) return true;
  return false;
}

// The history record just made at index `before`, or -1 when the history refused it.
int madeRecord(_ctrlz& h, int before) { return h.num == before + 1 ? h.num - 1 : -1; }

}  // namespace

bool cutMaskLike(_DOCUMENT& d, const _layer& l) { return l.mask || d.quickMaskOn(); }

_cutedges::_cutedges(const _vec2d* corners) {
  for (int k = 0; k < 4; k++) {
    q[k] = corners[k];
    fx[k] = float(q[k].x), fy[k] = float(q[k].y);
  }
  for (int k = 0; k < 4; k++) {
    const _vec2d& o = q[(k + 2) % 4];
    const double len = getgipd(q[k], o);
    const _vec2d in = len > 0 ? q[k] + (o - q[k]) * (4 / len) : q[k];
    ix[k] = float(in.x), iy[k] = float(in.y);
  }
}

bool _cutedges::inside(double px, double py) const { return pnpolyf(fx, fy, float(px), float(py)); }

double _cutedges::weight(double px, double py) const {
  if (pnpolyf(ix, iy, float(px), float(py))) return 1;
  double wgt = 1;
  for (int k = 0; k < 4; k++) {
    const _vec2d& a = q[k];
    const _vec2d& b = q[(k + 1) % 4];
    if (std::fabs(a.x - b.x) <= 2 || std::fabs(a.y - b.y) <= 2) continue;
    const double d = getVisota(a.x, a.y, px, py, b.x, b.y);  // distance of the centre from the edge line
    if (d < CUT_SOFT_EDGE) wgt *= d / CUT_SOFT_EDGE;
  }
  return std::clamp(wgt, 0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Floating buffers

bool _DOCUMENT::allocCutBuffers(int w, int h, const std::vector<int>& slots) {
  const size_t bytes = size_t(w) * size_t(h) * 4;
  std::vector<uint8_t*> made;
  bool ok = w > 0 && h > 0 && uint64_t(bytes) * (slots.size() + 1) <= cutLimit();
  for (size_t k = 0; ok && k <= slots.size(); k++) {
    uint8_t* b = new (std::nothrow) uint8_t[bytes]();
    if (!b) ok = false;
    else made.push_back(b);
  }
  if (!ok) {
    for (uint8_t* b : made) delete[] b;
    MessageBoxW(0, L"Not enough memory", L"Tessaro Studio", 0);
    return false;
  }
  freeCutBuffers();
  cutMerged = made[0];
  for (size_t k = 0; k < slots.size(); k++) layers[slots[k]].cutd = made[k + 1];
  return true;
}

void _DOCUMENT::freeCutBuffers() {
  if (layers)
    for (int s = 0; s < LAYER_SLOTS; s++) {
      delete[] layers[s].cutd;
      layers[s].cutd = nullptr;
    }
  delete[] cutMerged;
  cutMerged = nullptr;
  delete[] cutMaskPreview;
  cutMaskPreview = nullptr;
}

bool _DOCUMENT::cutMaskMode() {
  return validSlot(*this, CL) && (layers[CL].mask || quickMaskOn()) && lbundle.arr.size() == 1;
}

// ---------------------------------------------------------------------------------------------
// Lifters

void _DOCUMENT::CutPixels2(int x, int y, size_t pos, _layer& l) {
  if (const uint8_t* p = l.pixelAt(x, y)) std::memcpy(l.cutd + pos, p, 4);
}

void _DOCUMENT::CutPixels(int64_t i, size_t pos, _layer& l) {
  const int w = canvas.width;
  if (i < 0 || i >= int64_t(w) * canvas.height) return;
  uint8_t* p = l.pixelAt(i % w, i / w);
  if (!p) return;
  const uint8_t m = mdat[i];
  uint8_t* o = l.cutd + pos;
  o[0] = p[0], o[1] = p[1], o[2] = p[2];
  o[3] = std::min(p[3], m);
  p[3] = p[3] > m ? uint8_t(p[3] - m) : 0;
}

namespace {
// The pixel of a mask layer for writing; a missing tile first takes the mask's empty value.
uint8_t* maskPixelForWrite(_layer& l, int64_t x, int64_t y) {
  const int idx = l.tileIndexOfCanvas(x, y);
  if (idx < 0) return nullptr;
  const bool fresh = !l.tiles.dataAt(idx);
  uint8_t* p = l.pixelForWrite(x, y);
  if (fresh) l.fillEmptyNULLMaskTile(idx);  // the quick-mask layer is no mask layer
  return p;
}

void liftMaskValue(uint8_t* p, uint8_t* o, int v) {
  o[0] = p[0], o[1] = p[1], o[2] = p[2];
  o[3] = uint8_t(v);
  for (int c = 0; c < 3; c++) p[c] = uint8_t(std::min(255, p[c] + v));
}
}  // namespace

void _DOCUMENT::CutPixelsMask(int64_t i, size_t pos, _layer& l) {
  const int w = canvas.width;
  if (i < 0 || i >= int64_t(w) * canvas.height) return;
  if (uint8_t* p = maskPixelForWrite(l, i % w, i / w)) liftMaskValue(p, l.cutd + pos, mdat[i]);
}

namespace {
// The weight v of a frame-first lift, clipped by the selection.
int gizmoWeight(_DOCUMENT& d, int x, int y, int v) {
  if (!d.selectEnable || !d.mdat) return v;
  if (x < 0 || y < 0 || x >= d.canvas.width || y >= d.canvas.height) return 0;
  return int(v * d.mdat[int64_t(y) * d.canvas.width + x] / 255.0);
}
}  // namespace

void _DOCUMENT::CutPixelsGizmo(int x, int y, size_t pos, _layer& l, int v) {
  uint8_t* p = l.pixelAt(x, y);
  if (!p) return;
  v = gizmoWeight(*this, x, y, v);
  uint8_t* o = l.cutd + pos;
  o[0] = p[0], o[1] = p[1], o[2] = p[2];
  o[3] = uint8_t(std::min<int>(p[3], v));
  p[3] = p[3] > v ? uint8_t(p[3] - v) : 0;
}

void _DOCUMENT::CutPixelsGizmoMask(int x, int y, size_t pos, _layer& l, int v) {
  if (uint8_t* p = maskPixelForWrite(l, x, y)) liftMaskValue(p, l.cutd + pos, gizmoWeight(*this, x, y, v));
}

void _DOCUMENT::CutPixelsBezCut(int64_t i, _layer& l) {
  const int w = canvas.width;
  uint8_t* p = l.pixelAt(i % w, i / w);  // missing tiles stay missing
  if (p) p[3] = uint8_t(std::max(0, p[3] - mdat[i]));
}

void _DOCUMENT::CutPixelsBezCutMask(int64_t i, _layer& l, int target) {
  const int w = canvas.width;
  uint8_t* p = maskPixelForWrite(l, i % w, i / w);
  if (!p) return;
  const double m = mdat[i] / 255.0;
  for (int c = 0; c < 3; c++) p[c] = uint8_t(int(p[c] * (1 - m) + target * m));
}

void _DOCUMENT::findNxny(int& x, int& y) {
  if (!validSlot(*this, CL)) return;
  const _layer& l = layers[CL];
  x = int((x + l.xoffset) >> TILE_SHIFT);
  y = int((y + l.yoffset) >> TILE_SHIFT);
}

// ---------------------------------------------------------------------------------------------
// Start

namespace {

// The frame around the lifted rectangle, and the transform tool takes over.
void startFrame(_DOCUMENT& d, int x1, int y1, int x2, int y2) {
  _cut& c = d.cut;
  const int w = x2 - x1, h = y2 - y1;
  c.center = c.pivot = _vec2d(x1 + w / 2, y1 + h / 2);
  c.pivotLink = PIVOT_CENTER;
  c.bufWidth = w, c.bufHeight = h;
  c.corners[0] = {double(x1), double(y1)};
  c.corners[1] = {double(x2), double(y1)};
  c.corners[2] = {double(x2), double(y2)};
  c.corners[3] = {double(x1), double(y2)};
  for (int k = 0; k < 4; k++) c.refCorners[k] = c.rotCorners[k] = c.origCorners[k] = c.corners[k];
  c.calculateMinMax();
  if (inputTraceOn()) {
    char note[80];
    std::snprintf(note, sizeof note, "transform frame %d %d %d %d", x1, y1, x2, y2);
    inputTraceNote(note);
  }
}

void enterTransformTool(_DOCUMENT& d) {
  d.cut.active = 1;
  prevtool = maintool;
  maintool = TOOL_TRANSFORM;
  tool.store(TOOL_TRANSFORM);
  prevtoolcursor = toolcursor;
  toolcursor = kMoveCursor;
  if (irf) irf->activeWnd = -1;
}

// Widens the bundle for a start: a single selected folder brings its content, every member its
// masks. Notes whether a one-layer bundle grew.
void widenBundle(_DOCUMENT& d) {
  const bool single = d.lbundle.cnum() == 1 && !d.layers[d.CL].folder;
  if (d.layers[d.CL].folder && d.lbundle.cnum() == 1) d.autoAddSingleFolderToBundle();
  d.lbundle.addMasksToBundle();
  d.cut.masksAdded = single && d.lbundle.arr.size() >= 2 ? 1 : 0;
}

bool bundleHasText(_DOCUMENT& d) {
  for (int s : d.lbundle.arr)
    if (validSlot(d, s) && d.layers[s].textLayer) return true;
  return false;
}

// The bundle record of a start over (x1, y1, x2, y2) with its before-state.
void openStartRecord(_DOCUMENT& d, int x1, int y1, int x2, int y2) {
  _ctrlz& h = d.undoHistory;
  const int before = h.num;
  h.makeBufBundle(x1, y1, x2, y2, CTRLZ_TRANSFORM_START, d.lbundle.arr);
  d.cut.startRecord = madeRecord(h, before);
  if (d.cut.startRecord < 0) return;
  if (d.cut.masksAdded) h.buf[d.cut.startRecord].par3 = 1;
  h.addBufBundle(true);
}

// The selection as it stands, chained below the start's bundle record so that one undo (or a
// cancel) restores both.
void recordSelection(_DOCUMENT& d) {
  _ctrlz& h = d.undoHistory;
  const int64_t n = int64_t(d.canvas.width) * d.canvas.height;
  int64_t first = 0, last = n - 1;
  while (first < n && !d.mdat[first]) first++;
  while (last > first && !d.mdat[last]) last--;
  const int before = h.num;
  h.selection(int(first), int(last + 1), d.mdat, -1, -1, nullptr);
  const int r = madeRecord(h, before);
  d.cut.startChained = r >= 0;
  if (r >= 0) h.buf[r].par5 = 3;
}

// Whether the start's bundle record was made. When the history refused it (it is at its record
// limit and cannot trim), a cancel could not put the lifted pixels back: the selection record
// made just before it is taken back, the buffers freed, and the start refused while no pixel has
// changed yet.
bool startRecorded(_DOCUMENT& d) {
  if (d.cut.startRecord >= 0) return true;
  _ctrlz& h = d.undoHistory;
  if (d.cut.startChained && h.buf && h.num >= 1 && h.buf[h.num - 1].type == CTRLZ_SELECTION) {
    h.deleteBufFast(h.num - 1);
    h.num--;
    h.top = h.num - 1;
  }
  d.cut.startChained = 0;
  d.cut.lifted = d.cut.wholeLayer = 0;
  d.freeCutBuffers();
  MessageBoxW(0, L"The undo history is full: the transform cannot start.", L"Tessaro Studio", 0);
  return false;
}

bool selectsSomething(_DOCUMENT& d) {
  if (!d.selectEnable || !d.mdat) return false;
  const _rectd r = d.getSelectRect();
  return r.x2 > r.x1 && r.y2 > r.y1;
}

}  // namespace

void freeTransformCommand() {
  if (!doc || cd < 1 || cd >= DOC_SLOTS) return;  // never on the mixing pad
  _DOCUMENT& d = doc[cd];
  if (!d.layers || d.cut.active || d.splitPending || d.canvas.strokeActive.load() != 0) return;
  d.cut.overSelection = 0;  // a start from the command always has a frame
  d.Cut();
}

bool _DOCUMENT::Cut() {
  Crumb crumb("Cut");
  if (!layers || cut.active || !validSlot(*this, CL)) return false;
  mthr.savepsd.waitForFileSaving();
  // pending: _mtext::isSingleDclText_forCut starts the text tool's own transform of one text layer
  const std::vector<int32_t> bundleWas = lbundle.arr;
  widenBundle(*this);
  if (bundleHasText(*this)) {
    lbundle.arr = bundleWas;
    MessageBoxW(0, L"Text layers cannot be transformed yet.", L"Tessaro Studio", 0);
    return false;
  }
  // pending: _lsnap::onCutStart gathers the snap targets of the other layers
  // an all-zero mask selects nothing: the whole layers are lifted instead
  if (!selectsSomething(*this)) {
    const bool ok = CutLayer();
    if (!ok) lbundle.arr = bundleWas;
    return ok;
  }
  const _rectd r = getSelectRect();
  const int w = r.x2 - r.x1, h = r.y2 - r.y1;
  const std::vector<int> slots = pixelMembers(*this);
  if (!allocCutBuffers(w, h, slots)) {
    lbundle.arr = bundleWas;
    return false;
  }
  optionsBarDirty();
  cut.cutundo.onStart();
  cut.gizmoMode = 0, cut.lifted = 1, cut.wholeLayer = 0;
  cut.frameBox[0] = cut.frameBox[1] = CUT_NO_BOX_MIN;
  cut.frameBox[2] = cut.frameBox[3] = CUT_NO_BOX_MAX;
  recordSelection(*this);
  openStartRecord(*this, r.x1, r.y1, r.x2, r.y2);
  if (!startRecorded(*this)) {
    lbundle.arr = bundleWas;
    return false;
  }

  fillCutMerged(*this, r, true);
  const int W = canvas.width;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = cutMerged + (size_t(y) * w + x) * 4 + 3;
      *p = std::min(*p, mdat[int64_t(r.y1 + y) * W + r.x1 + x]);
    }
  for (int s : slots) {
    _layer& l = layers[s];
    const bool maskLike = cutMaskLike(*this, l);
    for (int y = 0; y < h; y++) {
      const int64_t row = int64_t(r.y1 + y) * W + r.x1;
      if (maskLike) {
        for (int x = 0; x < w; x++) CutPixelsMask(row + x, (size_t(y) * w + x) * 4, l);
        continue;
      }
      // CutPixels over the row's runs inside one tile: one tile look-up a run
      for (int x = 0; x < w;) {
        const int n = tileRun(l, r.x1 + x, w - x);
        uint8_t* p = l.pixelAt(r.x1 + x, r.y1 + y);
        if (p) {
          uint8_t* o = l.cutd + (size_t(y) * w + x) * 4;
          const uint8_t* m = mdat + row + x;
          for (int k = 0; k < n; k++, p += 4, o += 4) {
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
            o[3] = std::min(p[3], m[k]);
            p[3] = p[3] > m[k] ? uint8_t(p[3] - m[k]) : 0;
          }
        }
        x += n;
      }
    }
    refreshFullFlags(l, r);
  }
  std::vector<int> all(lbundle.arr.begin(), lbundle.arr.end());
  refreshMinMaxTilesForBundle(all);
  undoHistory.addBufBundle(false);
  startFrame(*this, r.x1, r.y1, r.x2, r.y2);
  if (anyClipping(*this, slots)) remakeUnderlayerInstant();
  enterTransformTool(*this);
  return true;
}

bool _DOCUMENT::CutLayer() {
  Crumb crumb("CutLayer");
  if (!layers) return false;
  optionsBarDirty();
  const std::vector<int> slots = pixelMembers(*this);
  // the bounding box of what the layers hold, from their tiles
  int64_t xmin = 100000, ymin = 100000, xmax = 0, ymax = 0;
  bool any = false;
  for (int s : slots) {
    _layer& l = layers[s];
    if (l.boundsEmpty()) continue;
    const bool maskLike = cutMaskLike(*this, l);
    const int empty = l.maskDefault == 0 ? 255 : 0;
    const int tx0 = std::max(l.minTileX, 0), tx1 = std::min(l.maxTileX, TILES_PER_SIDE - 1);
    const int ty0 = std::max(l.minTileY, 0), ty1 = std::min(l.maxTileY, TILES_PER_SIDE - 1);
    for (int ty = ty0; ty <= ty1; ty++)
      for (int tx = tx0; tx <= tx1; tx++) {
        const uint8_t* t = l.tiles.dataAt(ty * TILES_PER_SIDE + tx);
        if (!t) continue;
        for (int py = 0; py < TILE_SIZE; py++)
          for (int px = 0; px < TILE_SIZE; px++) {
            const uint8_t* p = t + (py * TILE_SIZE + px) * 4;
            const bool counts = maskLike ? int(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + 0.5) != empty : p[3] != 0;
            if (!counts) continue;
            const int64_t x = int64_t(tx) * TILE_SIZE + px - l.xoffset, y = int64_t(ty) * TILE_SIZE + py - l.yoffset;
            xmin = std::min(xmin, x), xmax = std::max(xmax, x);
            ymin = std::min(ymin, y), ymax = std::max(ymax, y);
            any = true;
          }
      }
  }
  const int64_t w64 = xmax + 1 - xmin, h64 = ymax + 1 - ymin;
  if (!any || w64 <= 0 || h64 <= 0 || w64 > GRID_PIXELS || h64 > GRID_PIXELS) {
    cut.wholeLayer = 0;
    return false;
  }
  const int w = int(w64), h = int(h64);
  const _rectd r{int32_t(xmin), int32_t(ymin), int32_t(xmax + 1), int32_t(ymax + 1)};
  if (!allocCutBuffers(w, h, slots)) return false;
  cut.wholeLayer = 1;
  cut.cutundo.onStart();
  cut.gizmoMode = 0, cut.lifted = 1;
  cut.frameBox[0] = cut.frameBox[1] = CUT_NO_BOX_MIN;
  cut.frameBox[2] = cut.frameBox[3] = CUT_NO_BOX_MAX;
  cut.startChained = 0;
  openStartRecord(*this, r.x1, r.y1, r.x2, r.y2);
  if (!startRecorded(*this)) return false;
  fillCutMerged(*this, r, true);
  for (int s : slots) {
    _layer& l = layers[s];
    // CutPixels2 over the row's runs inside one tile
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w;) {
        const int n = tileRun(l, r.x1 + x, w - x);
        if (const uint8_t* p = l.pixelAt(r.x1 + x, r.y1 + y)) std::memcpy(l.cutd + (size_t(y) * w + x) * 4, p, size_t(n) * 4);
        x += n;
      }
    l.freeAllTiles();
    l.calculateOpt();
  }
  undoHistory.addBufBundle(false);
  startFrame(*this, r.x1, r.y1, r.x2, r.y2);
  enterTransformTool(*this);
  refreshRect(r.x1, r.y1, r.x2, r.y2);
  if (anyClipping(*this, slots)) remakeUnderlayerInstant();
  return true;
}


bool _DOCUMENT::CutGizmo() {
  Crumb crumb("CutGizmo");
  if (!layers || !cut.active || cut.lifted || !validSlot(*this, CL)) return false;
  if (layers[CL].folder && lbundle.cnum() == 1) autoAddSingleFolderToBundle();
  cut.calculateMinMax();
  const int x1 = cut.frameBox[0], y1 = cut.frameBox[1], x2 = cut.frameBox[2], y2 = cut.frameBox[3];
  const int w = x2 - x1, h = y2 - y1;
  const std::vector<int> slots = pixelMembers(*this);
  if (!allocCutBuffers(w, h, slots)) return false;
  optionsBarDirty();
  cut.lifted = 1;
  cut.startChained = 0;
  if (selectsSomething(*this)) recordSelection(*this);
  openStartRecord(*this, x1, y1, x2, y2);
  if (!startRecorded(*this)) return false;
  fillCutMerged(*this, _rectd{x1, y1, x2, y2}, false);

  // 0 outside the frame, softened along its slanted edges
  const _cutedges edges(cut.corners);
  std::vector<uint8_t> weight(size_t(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double px = x1 + x + 0.5, py = y1 + y + 0.5;
      const double wgt = edges.inside(px, py) ? edges.weight(px, py) : 0;
      weight[size_t(y) * w + x] = uint8_t(int(wgt * 255));
    }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int b = gizmoWeight(*this, x1 + x, y1 + y, weight[size_t(y) * w + x]);
      if (b == 254) continue;
      uint8_t* a = cutMerged + (size_t(y) * w + x) * 4 + 3;
      *a = uint8_t(std::min<int>(*a, b));
    }
  for (int s : slots) {
    _layer& l = layers[s];
    const bool maskLike = cutMaskLike(*this, l);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int v = weight[size_t(y) * w + x];
        if (v == 254) v = 255;
        const size_t pos = (size_t(y) * w + x) * 4;
        if (maskLike) CutPixelsGizmoMask(x1 + x, y1 + y, pos, l, v);
        else CutPixelsGizmo(x1 + x, y1 + y, pos, l, v);
      }
    refreshFullFlags(l, _rectd{x1, y1, x2, y2});
  }
  std::vector<int> all(lbundle.arr.begin(), lbundle.arr.end());
  refreshMinMaxTilesForBundle(all);
  undoHistory.addBufBundle(false);
  cut.center = _vec2d(x1 + w / 2, y1 + h / 2);
  cut.bufWidth = w, cut.bufHeight = h;
  for (int k = 0; k < 4; k++) {
    cut.refCorners[k] = cut.corners[k];
    cut.gizmoCorners[k] = cut.corners[k] - _vec2d(x1, y1);
  }
  cut.gizmoOrigin[0] = x1, cut.gizmoOrigin[1] = y1;
  cut.calculateMinMax();
  return true;
}
