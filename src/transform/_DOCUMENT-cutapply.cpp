// The apply of a free transform (Enter): every bundle layer's floating pixels are put down
// through the frame, bicubic-sampled or, when the frame only shrinks, area-averaged, with soft
// slanted edges, as one undo step; the selection becomes the coverage of what was put down.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <SDL2/SDL.h>

#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_language.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mouseFlags.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "windows/_wndids.h"

// Seamless applies stay on this thread: wrapped rows of different workers would meet.
bool cutApplyOnPool(int boxRows) { return opt.multiThreading && !seaml.on && boxRows >= CUT_POOL_ROWS; }
bool cutApplyShowsProgress(int boxRows, int layers) { return int64_t(boxRows) * layers > CUT_PROGRESS_ROWS; }

namespace {

// The quad the frame maps from: the buffer's rectangle, or in frame-first mode the frame as it
// was when the pixels were lifted.
void sourceQuad(const _cut& c, _vec2d* src) {
  if (c.gizmoMode) {
    std::copy(c.gizmoCorners, c.gizmoCorners + 4, src);
    return;
  }
  src[0] = {0, 0};
  src[1] = {double(c.bufWidth), 0};
  src[2] = {double(c.bufWidth), double(c.bufHeight)};
  src[3] = {0, double(c.bufHeight)};
}

// What the workers of one layer's bicubic apply read; set on the main thread before the job starts
// and unchanged while it runs.
struct _applyjob {
  _DOCUMENT* d = nullptr;
  _layer* layer = nullptr;
  _cutmap T;  // canvas pixel to floating-buffer position
  const _cutedges* edges = nullptr;
  int32_t box[4] = {0, 0, 0, 0};
  bool carry = false;  // the selection follows the pixels
};
_applyjob applyJob;

// A floating value of alpha a (0..1) over a layer pixel; colour truncated or rounded.
inline void compositeOver(uint8_t* p, const double* rgb, double a, bool roundColour) {
  const double b = p[3] / 255.0;
  const double out = a + b - a * b;
  if (out == 0) return;
  const double ks = a / out, kd = (1 - a) * b / out;
  const double half = roundColour ? 0.5 : 0;
  for (int c = 0; c < 3; c++) p[c] = uint8_t(int(rgb[c] * ks + p[c] * kd + half));
  p[3] = uint8_t(int(out * 255 + 0.5));
}

// The selection byte under a written pixel takes its coverage, saturating.
inline void carrySelection(_DOCUMENT& d, int64_t x, int64_t y, double a) {
  if (x < 0 || y < 0 || x >= d.canvas.width || y >= d.canvas.height || !d.mdat) return;
  uint8_t& m = d.mdat[y * d.canvas.width + x];
  m = uint8_t(std::min(255, int(a * 255 + m)));
}

// Rows y1 <= y < y2 of the bicubic apply of one layer.
void bicubicRows(const _applyjob& j, int y1, int y2) {
  const _cut& c = j.d->cut;
  const _layer& l = *j.layer;
  const int bw = c.bufWidth, bh = c.bufHeight;
  for (int y = y1; y < y2; y++) {
    mthr.progress.fetch_add(1, std::memory_order_relaxed);
    for (int x = j.box[0]; x < j.box[2]; x++) {
      const double px = x + 0.5, py = y + 0.5;
      if (!j.edges->inside(px, py)) continue;
      double u = x, v = y;
      j.T.transform(&u, &v);
      const int cu = int(u), cv = int(v);
      uint8_t s[4];
      getInterpolatedPixel(l.cutd, cu, cv, u - cu, v - cv, bw, bh, 0, s);
      double a = s[3] / 255.0;
      if (a == 0) continue;
      a *= j.edges->weight(px, py);
      if (a > 0.99) a = 1;
      uint8_t* p = l.pixelAt(x, y);  // tiles were made beforehand; off the grid: skipped
      if (!p) continue;
      const double rgb[3] = {double(s[0]), double(s[1]), double(s[2])};
      compositeOver(p, rgb, a, false);
      if (j.carry) carrySelection(*j.d, x, y, a);
    }
  }
}

// Every tile of the layer under the box exists before pixels go in: mask layers' new tiles hold
// the mask's empty value first. Tiles off the 512 x 512 grid are left out.
void makeTilesUnder(_DOCUMENT& d, _layer& l, const int32_t* box) {
  if (box[2] <= box[0] || box[3] <= box[1]) return;
  const bool maskLike = cutMaskLike(d, l);
  const int64_t gx1 = std::max<int64_t>(0, box[0] + l.xoffset), gx2 = std::min<int64_t>(GRID_PIXELS - 1, box[2] - 1 + l.xoffset);
  const int64_t gy1 = std::max<int64_t>(0, box[1] + l.yoffset), gy2 = std::min<int64_t>(GRID_PIXELS - 1, box[3] - 1 + l.yoffset);
  for (int64_t ty = gy1 >> TILE_SHIFT; gy1 <= gy2 && ty <= gy2 >> TILE_SHIFT; ty++)
    for (int64_t tx = gx1 >> TILE_SHIFT; gx1 <= gx2 && tx <= gx2 >> TILE_SHIFT; tx++) {
      const int idx = _layer::tileIndexOfGrid(tx << TILE_SHIFT, ty << TILE_SHIFT);
      if (idx < 0) continue;
      const bool fresh = !l.tiles.dataAt(idx);
      l.makeTile(idx);
      if (fresh) {
        if (maskLike) l.fillEmptyNULLMaskTile(idx);
        l.calculateMinmaxtile(int(tx), int(ty));
      }
    }
}

// The area path's accumulators: channel sums and weight sums, four floats a pixel each.
struct _areaacc {
  std::vector<float> sum, wsum;
  int w = 0, h = 0;
  bool alloc(int bw, int bh) {
    try {
      sum.assign(size_t(bw) * bh * 4, 0.f);
      wsum.assign(size_t(bw) * bh * 4, 0.f);
    } catch (const std::bad_alloc&) {
      sum.clear(), wsum.clear();
      return false;
    }
    w = bw, h = bh;
    return true;
  }
  void clear() {
    std::fill(sum.begin(), sum.end(), 0.f);
    std::fill(wsum.begin(), wsum.end(), 0.f);
  }
  // Adds share s of pixel p at (x, y); a transparent pixel adds only to the alpha.
  void add(int x, int y, const uint8_t* p, float s) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const size_t o = (size_t(y) * w + x) * 4;
    sum[o + 3] += p[3] * s, wsum[o + 3] += s;
    if (p[3] == 0) return;
    for (int c = 0; c < 3; c++) sum[o + c] += p[c] * s, wsum[o + c] += s;
  }
  void average() {
    for (size_t k = 0; k < sum.size(); k++)
      if (wsum[k] != 0) sum[k] /= wsum[k];
  }
  const float* at(int x, int y) const { return &sum[(size_t(y) * w + x) * 4]; }
};

// The area path's progress bar over the whole bundle: layer g of the bundle at source row i
// shows g x rows + i of layers x rows. Frame-first applies show none.
struct _areaprogress {
  bool on = false;
  int layer = 0, layers = 1, rows = 0;
  void show(int i) const {
    if (!SDL_GL_GetCurrentContext()) return;  // no window to draw in (tests, tools)
    drawProgressBar(double(layer) * rows + i, double(layers) * rows, 300, 100, loc ? loc[594] : L"");
  }
};

// The area path of one layer: every floating pixel spread over the four destination pixels it
// falls between, then averaged and composited over the box.
void areaLayer(_DOCUMENT& d, _layer& l, _areaacc& acc, const _cutmap& F, const _cutedges& edges,
               const int32_t* box, bool carry, const _areaprogress& progress) {
  const _cut& c = d.cut;
  const int bw = c.bufWidth, bh = c.bufHeight;
  const bool gizmo = c.gizmoMode != 0;
  acc.clear();
  // frame-first buffers spread every pixel but the last row and column whole
  const int rows = gizmo ? std::max(0, bh - 1) : bh, cols = gizmo ? std::max(0, bw - 1) : bw;
  if (gizmo && (bw < 2 || bh < 2)) return;
  int shown = 0;
  for (int i = 0; i < rows; i++) {
    if (progress.on && i - shown >= CUT_AREA_PROGRESS_STEP) {
      shown = i;
      progress.show(i);
    }
    for (int j = 0; j < cols; j++) {
      double X = j, Y = i;
      F.transform(&X, &Y);
      X -= box[0], Y -= box[1];
      const int dx = int(X), dy = int(Y);
      if (dx < 0 || dy < 0 || dx >= acc.w || dy >= acc.h) continue;
      const float fx = float(X - dx), fy = float(Y - dy);
      const uint8_t* p = l.cutd + (size_t(i) * bw + j) * 4;
      const float s00 = (1 - fx) * (1 - fy);
      const bool lastRow = !gizmo && i == bh - 1, lastCol = !gizmo && j == bw - 1;
      acc.add(dx, dy, p, s00);
      if (lastRow) acc.add(dx, dy, p, s00);
      else acc.add(dx, dy + 1, p, (1 - fx) * fy);
      if (lastCol) {
        acc.add(dx, dy, p, s00);
        acc.add(dx, dy, p, s00);
        continue;
      }
      acc.add(dx + 1, dy, p, fx * (1 - fy));
      if (lastRow) acc.add(dx, dy, p, s00);
      else acc.add(dx + 1, dy + 1, p, fx * fy);
    }
  }
  acc.average();
  for (int y = box[1]; y < box[3]; y++)
    for (int x = box[0]; x < box[2]; x++) {
      const double px = x + 0.5, py = y + 0.5;
      if (!edges.inside(px, py) || x - box[0] >= acc.w || y - box[1] >= acc.h) continue;
      const float* v = acc.at(x - box[0], y - box[1]);
      double a = v[3] / 255.0;
      if (a > 0.99) a = 1;
      a *= edges.weight(px, py);
      if (a == 0) continue;
      uint8_t* p = l.pixelAt(x, y);
      if (!p) continue;
      const double rgb[3] = {v[0], v[1], v[2]};
      compositeOver(p, rgb, a, !gizmo);
      if (carry) carrySelection(d, x, y, a);
    }
}

// The layer's tiles under the record's box: full flags again, emptied tiles freed when asked.
void tidyTiles(_DOCUMENT& d, _layer& l, const int32_t* box, bool freeEmptied) {
  const int64_t gx1 = std::max<int64_t>(0, box[0] + l.xoffset), gx2 = std::min<int64_t>(GRID_PIXELS - 1, box[2] - 1 + l.xoffset);
  const int64_t gy1 = std::max<int64_t>(0, box[1] + l.yoffset), gy2 = std::min<int64_t>(GRID_PIXELS - 1, box[3] - 1 + l.yoffset);
  const bool maskLike = cutMaskLike(d, l);
  for (int64_t ty = gy1 >> TILE_SHIFT; gy1 <= gy2 && ty <= gy2 >> TILE_SHIFT; ty++)
    for (int64_t tx = gx1 >> TILE_SHIFT; gx1 <= gx2 && tx <= gx2 >> TILE_SHIFT; tx++) {
      const int idx = _layer::tileIndexOfGrid(tx << TILE_SHIFT, ty << TILE_SHIFT);
      if (idx < 0) continue;
      l.optSetFull(idx);
      if (freeEmptied && !maskLike) l.deleteTileIfEmpty(idx);
    }
  l.calculateMinmaxtileAll();
  l.calculateOpt();
}

void layerThumbnail(_layer& l, bool upload) {
  const bool was = shad.layerUploadsOn;
  shad.layerUploadsOn = upload;
  l.makePreviewTexture();
  shad.layerUploadsOn = was;
}

// The first and one past the last non-zero byte of a mask, or false when it has none.
bool maskSpan(const uint8_t* m, int64_t n, int64_t& first, int64_t& end) {
  if (!m) return false;
  first = 0;
  while (first < n && !m[first]) first++;
  if (first == n) return false;
  end = n;
  while (end > first && !m[end - 1]) end--;
  return true;
}

void markApplyWindows() {
  if (!wnd) return;
  for (int w : {WND_NAVIGATOR, WND_LAYERS, WND_UP, WND_REF}) wnd[w].redraw = 1;
}

// What an apply carries from its start to its finish.
struct _applyrun {
  std::vector<int> bundle;
  int record = -1;  // the kind-13 record, -1 when the history did not take it
  bool carry = false;  // the selection follows the pixels
  uint8_t* oldMask = nullptr;  // the selection before, set aside while the new one fills
};

// Opens an apply over box: the kind-13 record with its before-state and, when the selection is
// carried, a new empty selection mask (allocated first: without memory nothing changes).
bool openApply(_DOCUMENT& d, bool carry, const int32_t* box, _applyrun& run) {
  const int64_t n = int64_t(d.canvas.width) * d.canvas.height;
  uint8_t* newMask = nullptr;
  if (carry) {
    newMask = new (std::nothrow) uint8_t[size_t(n)]();
    if (!newMask) {
      MessageBoxW(0, L"Not enough memory", L"Tessaro Studio", 0);
      return false;
    }
  }
  _ctrlz& h = d.undoHistory;
  run.bundle.assign(d.lbundle.arr.begin(), d.lbundle.arr.end());
  run.carry = carry;
  const int before = h.num;
  h.makeBufBundle(box[0], box[1], box[2], box[3], CTRLZ_TRANSFORM_APPLY, run.bundle);
  run.record = h.num == before + 1 ? h.num - 1 : -1;
  if (run.record >= 0) h.addBufBundle(true);
  if (carry) {
    run.oldMask = d.mdat;
    d.mdat = newMask;
    d.selectLines.clear();
    d.selectLinesCount = 0;
  }
  return true;
}

// Finishes an apply once every layer is written: the record's after-state, the redraw, the
// underlayer of clipping layers, the bundle when masks were added to it, the carried selection
// chained to the record, and the tool of before the transform back.
void closeApply(_DOCUMENT& d, _applyrun& run) {
  _ctrlz& h = d.undoHistory;
  _cut& c = d.cut;
  if (validSlot(d, d.CL)) layerThumbnail(d.layers[d.CL], true);
  if (run.record >= 0) h.addBufBundle(false);
  d.canvas.docPutx1 = d.canvas.docPuty1 = 0;
  d.canvas.docPutx2 = d.canvas.width, d.canvas.docPuty2 = d.canvas.height;
  d.needRedraw.store(1);
  bool clipping = false;
  for (int s : run.bundle)
    if (validSlot(d, s) && d.layers[s].clipping) clipping = true;
  if (clipping) d.remakeUnderlayerInstant();
  if (c.masksAdded) {
    d.lbundle.reset();
    if (run.record >= 0) h.buf[run.record].par3 = 1;
  }
  if (run.carry) {
    // the selection record made here, chained to the apply so one undo takes back both
    const int64_t n = int64_t(d.canvas.width) * d.canvas.height;
    const int selBefore = h.num;
    int64_t first = 0, end = 0;
    if (maskSpan(d.mdat, n, first, end)) {
      h.selection(int(first), int(end), d.mdat, -1, -1, nullptr);
      d.selectEnable = 1;
      d.prepareSelectRect(_rectd{0, 0, d.canvas.width, d.canvas.height});
    } else {
      if (maskSpan(run.oldMask, n, first, end)) h.selection(int(first), int(end), run.oldMask, 0, 0, run.oldMask);
      d.dropSelection();
    }
    if (run.record >= 0 && h.num == selBefore + 1 && h.buf[h.num - 1].type == CTRLZ_SELECTION) h.buf[h.num - 1].par5 = 3;
    delete[] run.oldMask;
    run.oldMask = nullptr;
  }
  c.wholeLayer = 0;
  c.startRecord = -1, c.startChained = 0;
  d.freeCutBuffers();
  c.active = 0;
  if (c.gizmoMode) c.gizmoMode = 0;
  c.lifted = 0;
  maintool = prevtool;
  tool.store(prevtool);
  toolcursor = prevtoolcursor;
  markApplyWindows();
  d.timelapse.needToMakeNow();
}

}  // namespace

bool cutUsesAreaPath(const _vec2d* corners, const _vec2d* src, int bw, int bh, const int32_t* box) {
  if (box[2] - box[0] > bw || box[3] - box[1] > bh) return false;
  _cutmap F;
  if (!F.set(src, corners)) return false;
  const double pairs[4][4] = {{0, 0, 1, 1},
                              {double(bw - 1), 0, double(bw - 2), 1},
                              {double(bw - 1), double(bh - 1), double(bw - 2), double(bh - 2)},
                              {0, double(bh - 1), 1, double(bh - 2)}};
  for (const auto& p : pairs) {
    double ax = p[0], ay = p[1], bx = p[2], by = p[3];
    F.transform(&ax, &ay);
    F.transform(&bx, &by);
    if (std::hypot(ax - bx, ay - by) > CUT_AREA_SPREAD) return false;
  }
  return true;
}

void _DOCUMENT::cutAddcutdFinal_coreTHREAD(int worker) {
  const _applyjob& j = applyJob;
  if (!j.d || !j.layer) return;
  int from = 0, to = j.box[3] - j.box[1];
  mthr.getSlice(worker, to, &from, &to);
  bicubicRows(j, j.box[1] + from, j.box[1] + to);
}

// Frame-first applies differ only in the source quad, which the job's map already holds.
void _DOCUMENT::cutAddcutdFinalGizmo_coreTHREAD(int worker) { cutAddcutdFinal_coreTHREAD(worker); }

void _DOCUMENT::cutAddcutdFinal() {
  Crumb crumb("cutAddcutdFinal");
  if (!layers || !cut.active) return;
  for (_vec2d& p : cut.corners) p = _vec2d(std::round(p.x), std::round(p.y));
  cut.calculateMinMax();
  // pending: with the warp on, its own apply (cutAddcutdFinalWarp) takes over
  if (cut.gizmoMode) {
    cutAddcutdFinalGizmo();
    return;
  }
  cutApply();
}

void _DOCUMENT::cutAddcutdFinalGizmo() {
  Crumb crumb("cutAddcutdFinalGizmo");
  if (!layers || !cut.active || !cut.lifted) return;
  cutApply();
}

void _DOCUMENT::cutApply() {
  _cut& c = cut;
  if (!cutDiagonalsCross(c.corners)) return;
  // pending: action record 9 / 10 for playback
  const int32_t box[4] = {c.frameBox[0], c.frameBox[1], c.frameBox[2], c.frameBox[3]};
  // pending: in seamless mode the box wraps into the canvas
  _vec2d src[4];
  sourceQuad(c, src);
  _cutmap F, T;
  if (!F.set(src, c.corners) || !T.set(c.corners, src)) return;
  const bool area = cutUsesAreaPath(c.corners, src, c.bufWidth, c.bufHeight, box);
  _areaacc acc;
  if (area && !acc.alloc(c.bufWidth, c.bufHeight)) {
    MessageBoxW(0, L"Not enough memory", L"Tessaro Studio", 0);
    return;
  }
  // a frame-first transform carries the selection only when there is one
  const bool carry = c.gizmoMode ? selectEnable && mdat : !c.wholeLayer;
  _applyrun run;
  if (!openApply(*this, carry, box, run)) return;
  if (inputTraceOn()) {
    char note[160];
    std::snprintf(note, sizeof note, "transform applied %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f", c.corners[0].x,
                  c.corners[0].y, c.corners[1].x, c.corners[1].y, c.corners[2].x, c.corners[2].y, c.corners[3].x,
                  c.corners[3].y);
    inputTraceNote(note);
  }

  const _cutedges edges(c.corners);
  mthr.progress.store(0);
  const int layersN = int(run.bundle.size());
  _areaprogress progress;
  progress.on = !c.gizmoMode && cutApplyShowsProgress(c.bufHeight, layersN);
  progress.layers = layersN, progress.rows = c.bufHeight;
  for (int g = 0; g < layersN; g++) {
    const int s = run.bundle[g];
    if (!validSlot(*this, s)) continue;
    _layer& l = layers[s];
    if (l.folder || !l.cutd) continue;
    // pending: text layers are re-rendered at their new place (_mtext::confirmTransform)
    makeTilesUnder(*this, l, box);
    if (area) {
      progress.layer = g;
      areaLayer(*this, l, acc, F, edges, box, carry, progress);
    } else {
      applyJob.d = this, applyJob.layer = &l, applyJob.T = T, applyJob.edges = &edges, applyJob.carry = carry;
      std::copy(box, box + 4, applyJob.box);
      const int rows = box[3] - box[1];
      const int job = c.gizmoMode ? JOB_CUTADDCUTDFINALGIZMO : JOB_CUTADDCUTDFINAL;
      if (!cutApplyOnPool(rows)) mthr.runJob(job, -1);
      else if (cutApplyShowsProgress(rows, layersN)) mthr.makeWithProgressBar(double(rows) * layersN, 0, 0, L"", job);
      else mthr.make(job);
      applyJob = _applyjob{};
    }
    delete[] l.cutd;
    l.cutd = nullptr;
    tidyTiles(*this, l, box, true);
    layerThumbnail(l, false);
  }
  closeApply(*this, run);
}

void _DOCUMENT::cutAddcutdFastFinal() {
  Crumb crumb("cutAddcutdFastFinal");
  _cut& c = cut;
  if (!layers || !c.active || !cutDiagonalsCross(c.corners)) return;
  // pending: action record 9 / 10 (second parameter 333) for playback
  const int32_t box[4] = {c.frameBox[0], c.frameBox[1], c.frameBox[2], c.frameBox[3]};
  // pending: in seamless mode the box wraps into the canvas and the copy wraps with it
  _applyrun run;
  if (!openApply(*this, !c.wholeLayer, box, run)) return;
  const int bw = c.bufWidth, bh = c.bufHeight;
  // the part of the buffer that lands on the canvas
  const int i1 = std::max(0, -box[0]), i2 = int(std::min<int64_t>(bw, int64_t(canvas.width) - box[0]));
  const int j1 = std::max(0, -box[1]), j2 = int(std::min<int64_t>(bh, int64_t(canvas.height) - box[1]));
  for (int s : run.bundle) {
    if (!validSlot(*this, s)) continue;
    _layer& l = layers[s];
    if (l.folder || !l.cutd) continue;  // text layers' floating pixels go down as pixels
    makeTilesUnder(*this, l, box);
    for (int j = j1; j < j2; j++)
      for (int i = i1; i < i2; i++) {
        const uint8_t* p = l.cutd + (size_t(j) * bw + i) * 4;
        double a = p[3] / 255.0;
        if (a == 0) continue;
        if (a > 0.99) a = 1;
        const int x = box[0] + i, y = box[1] + j;
        uint8_t* q = l.pixelAt(x, y);
        if (!q) continue;
        const double rgb[3] = {double(p[0]), double(p[1]), double(p[2])};
        compositeOver(q, rgb, a, false);
        if (run.carry) carrySelection(*this, x, y, a);
      }
    delete[] l.cutd;
    l.cutd = nullptr;
    tidyTiles(*this, l, box, false);
    layerThumbnail(l, false);
  }
  closeApply(*this, run);
}

void _DOCUMENT::reduceBufferAndPutOnLayer(_rectd rect, float factor, int slot, unsigned char* pixels) {
  Crumb crumb("reduceBufferAndPutOnLayer");
  // pending: liquify's reduced working copy (_liquify::newDraftDoc) calls this for every layer
  if (!validSlot(*this, slot) || layers[slot].folder || !pixels) return;
  if (!std::isfinite(factor) || factor <= 0) return;
  const int sw = rect.x2 - rect.x1, sh = rect.y2 - rect.y1;
  if (sw <= 0 || sh <= 0) return;
  const float fn = float(sw) / factor, fm = float(sh) / factor;
  if (!(fn < float(GRID_PIXELS)) || !(fm < float(GRID_PIXELS))) return;
  const int n = int(fn), m = int(fm);
  _areaacc acc;
  if (!acc.alloc(std::max(n, 1), std::max(m, 1))) {
    MessageBoxW(0, L"Not enough memory", L"Tessaro Studio", 0);
    return;
  }
  _layer& l = layers[slot];
  l.freeAllTiles();
  for (int i = 0; i < sh; i++)
    for (int j = 0; j < sw; j++) {
      const float X = j / factor, Y = i / factor;
      const int dx = int(X), dy = int(Y);
      // the last result row and column take only their neighbours' shares
      if (dx < 0 || dy < 0 || dx >= n - 1 || dy >= m - 1) continue;
      const float fx = X - dx, fy = Y - dy;
      const uint8_t* p = pixels + (size_t(i) * sw + j) * 4;
      acc.add(dx, dy, p, (1 - fx) * (1 - fy));
      acc.add(dx + 1, dy, p, fx * (1 - fy));
      acc.add(dx, dy + 1, p, (1 - fx) * fy);
      acc.add(dx + 1, dy + 1, p, fx * fy);
    }
  acc.average();
  for (int r = 0; r < m; r++)
    for (int k = 0; k < n; k++) {
      const float* v = acc.at(k, r);
      const int A = int(std::min(v[3], 255.f));
      if (A == 0) continue;
      const int idx = l.tileIndexOfCanvas(k, r);
      if (idx < 0) continue;
      const bool fresh = !l.tiles.dataAt(idx);
      l.makeTile(idx);
      if (fresh) {
        std::memset(l.tiles.dataAt(idx), 0, TILE_BYTES);  // cleared, a mask layer's too
        l.calculateMinmaxtile(int((k + l.xoffset) >> TILE_SHIFT), int((r + l.yoffset) >> TILE_SHIFT));
      }
      uint8_t* p = l.pixelAt(k, r);
      for (int c = 0; c < 3; c++) p[c] = uint8_t(int(std::min(v[c], 255.f)));
      p[3] = uint8_t(A);
    }
  l.xoffset = int64_t(float(l.xoffset) - float(rect.x1) / factor);
  l.yoffset = int64_t(float(l.yoffset) - float(rect.y1) / factor);
  for (int ty = std::max(l.minTileY, 0); ty <= std::min(l.maxTileY, TILES_PER_SIDE - 1); ty++)
    for (int tx = std::max(l.minTileX, 0); tx <= std::min(l.maxTileX, TILES_PER_SIDE - 1); tx++)
      l.optSetFull(ty * TILES_PER_SIDE + tx);
  l.calculateOpt();
  layerThumbnail(l, slot == CL);
  if (wnd) wnd[WND_LAYERS].redraw = wnd[WND_NAVIGATOR].redraw = 1;
}
