// The apply of a free transform (Enter): every bundle layer's floating pixels are put down
// through the frame, bicubic-sampled or, when the frame only shrinks, area-averaged, with soft
// slanted edges, as one undo step; the selection becomes the coverage of what was put down.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <SDL2/SDL.h>
#include <emmintrin.h>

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
#include "platform/_wndids.h"

// Seamless applies stay on this thread: wrapped rows of different workers would meet.
bool cutApplyOnPool(int boxRows) { return opt.multiThreading && !seaml.on && boxRows >= CUT_POOL_ROWS; }
bool cutApplyShowsProgress(int boxRows, int layers) { return int64_t(boxRows) * layers > CUT_PROGRESS_ROWS; }
bool cutAreaBanded = true;

void cutCompositeOver(uint8_t* p, const double* rgb, double a, bool roundColour, bool shortcut) {
  const double half = roundColour ? 0.5 : 0;
  if (shortcut && p[3] == 0) {
    if (a == 0) return;
    // over nothing the weights below are exactly 1 and 0
    for (int c = 0; c < 3; c++) p[c] = uint8_t(int(rgb[c] + half));
    p[3] = uint8_t(int(a * 255 + 0.5));
    return;
  }
  const double b = p[3] / 255.0;
  const double out = a + b - a * b;
  if (out == 0) return;
  const double ks = a / out, kd = (1 - a) * b / out;
  for (int c = 0; c < 3; c++) p[c] = uint8_t(int(rgb[c] * ks + p[c] * kd + half));
  p[3] = uint8_t(int(out * 255 + 0.5));
}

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

// The selection byte under a written pixel takes its coverage, saturating.
inline void carrySelection(_DOCUMENT& d, int64_t x, int64_t y, double a) {
  if (x < 0 || y < 0 || x >= d.canvas.width || y >= d.canvas.height || !d.mdat) return;
  uint8_t& m = d.mdat[y * d.canvas.width + x];
  m = uint8_t(std::min(255, int(a * 255 + m)));
}

// One canvas row of the box as the edges see it: the runs whose pixel centres lie inside the
// frame, and the runs inside its inner quad, where the soft-edge factor is exactly 1.
struct _edgerow {
  int outer[2][2], inner[2][2];
  int outers = 0, inners = 0;
  _edgerow(const _cutedges& e, int y, const int32_t* box) {
    const float py = float(y + 0.5);
    outers = pnpolyfRowRuns(e.fx, e.fy, py, box[0], box[2], outer);
    inners = pnpolyfRowRuns(e.ix, e.iy, py, box[0], box[2], inner);
  }
  bool hard(int x) const {
    for (int k = 0; k < inners; k++)
      if (x >= inner[k][0] && x < inner[k][1]) return true;
    return false;
  }
};

// A layer's pixels along one canvas row, the tile looked up once per tile instead of per pixel.
class _rowpixels {
 public:
  _rowpixels(const _layer& l, int64_t y) : l_(l), y_(y) {}
  // Null off the grid or where the layer has no tile.
  uint8_t* at(int64_t x) {
    const int64_t gx = x + l_.xoffset;
    if ((gx >> TILE_SHIFT) != tile_) {
      tile_ = gx >> TILE_SHIFT;
      uint8_t* p = l_.pixelAt(x, y_);
      rowStart_ = p ? p - (gx & (TILE_SIZE - 1)) * 4 : nullptr;
    }
    return rowStart_ ? rowStart_ + (gx & (TILE_SIZE - 1)) * 4 : nullptr;
  }

 private:
  const _layer& l_;
  int64_t y_, tile_ = INT64_MIN;
  uint8_t* rowStart_ = nullptr;
};

// Rows y1 <= y < y2 of the bicubic apply of one layer.
void bicubicRows(const _applyjob& j, int y1, int y2) {
  const _cut& c = j.d->cut;
  const _layer& l = *j.layer;
  const _cutedges& edges = *j.edges;
  const int bw = c.bufWidth, bh = c.bufHeight;
  for (int y = y1; y < y2; y++) {
    mthr.progress.fetch_add(1, std::memory_order_relaxed);
    const _edgerow row(edges, y, j.box);
    _rowpixels dst(l, y);
    const double py = y + 0.5;
    for (int r = 0; r < row.outers; r++)
      for (int x = row.outer[r][0]; x < row.outer[r][1]; x++) {
        double u = x, v = y;
        j.T.transform(&u, &v);
        const int cu = int(u), cv = int(v);
        uint8_t s[4];
        getInterpolatedPixel(l.cutd, cu, cv, u - cu, v - cv, bw, bh, 0, s);
        double a = s[3] / 255.0;
        if (a == 0) continue;
        if (!row.hard(x)) a *= edges.weight(x + 0.5, py);
        if (a > 0.99) a = 1;
        uint8_t* p = dst.at(x);  // tiles were made beforehand; off the grid: skipped
        if (!p) continue;
        const double rgb[3] = {double(s[0]), double(s[1]), double(s[2])};
        cutCompositeOver(p, rgb, a, false);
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

// The area path's accumulators, a pixel each: the four channel sums, and the weight sums of the
// colour (the same for red, green and blue) and of the alpha. Zeroed memory comes from calloc,
// which gets it ready cleared from the system.
class _areaacc {
 public:
  int w = 0, h = 0;
  // Holds w x h pixels, or with ring > 0 only that many rows at a time (rounded up to a power of
  // two), row y in slot y mod ring: the caller finishes and clears rows as it goes.
  bool alloc(int aw, int ah, int ring = 0) {
    int rows = std::max(ah, 1);
    mask_ = ~size_t(0);
    if (ring > 0 && ring < ah) {
      rows = 1;
      while (rows < ring) rows *= 2;
      if (rows < ah) mask_ = size_t(rows) - 1;
      else rows = ah;
    }
    const size_t n = size_t(std::max(aw, 1)) * size_t(rows);
    sum_.reset(static_cast<float*>(std::calloc(n * 4, sizeof(float))));
    wsum_.reset(static_cast<float*>(std::calloc(n * 2, sizeof(float))));
    if (!sum_ || !wsum_) {
      sum_.reset(), wsum_.reset();
      return false;
    }
    w = aw, h = ah, n_ = n, rows_ = rows, used_ = false;
    return true;
  }
  int rows() const { return rows_; }
  void clear() {
    if (used_) {
      std::memset(sum_.get(), 0, n_ * 4 * sizeof(float));
      std::memset(wsum_.get(), 0, n_ * 2 * sizeof(float));
    }
    used_ = true;
  }
  // Empties row y's slot for the row rows() further down.
  void clearRow(int y) {
    const size_t o = index(0, y);
    std::memset(sum_.get() + o * 4, 0, size_t(w) * 4 * sizeof(float));
    std::memset(wsum_.get() + o * 2, 0, size_t(w) * 2 * sizeof(float));
  }
  size_t index(int x, int y) const { return (size_t(y) & mask_) * w + x; }
  // A pixel's channels as floats, as add() weighs them.
  static __m128 channels(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero));
  }
  // Adds share s of pixel p (its channels pc) at (x, y); a transparent pixel adds only to the
  // alpha's weight (its alpha times s adds nothing).
  void add(int x, int y, const uint8_t* p, __m128 pc, float s) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    addAt(index(x, y), p, pc, s);
  }
  void add(int x, int y, const uint8_t* p, float s) { add(x, y, p, channels(p), s); }
  // The same at pixel index o, known to be inside.
  void addAt(size_t o, const uint8_t* p, __m128 pc, float s) {
    float* ws = wsum_.get() + o * 2;
    ws[1] += s;
    if (p[3] == 0) return;
    float* q = sum_.get() + o * 4;
    _mm_storeu_ps(q, _mm_add_ps(_mm_loadu_ps(q), _mm_mul_ps(pc, _mm_set1_ps(s))));
    ws[0] += s;
  }
  // The averaged pixel at (x, y): each sum over its weight, where that weight is not 0.
  void value(int x, int y, float* v) const {
    const size_t o = index(x, y);
    const float* q = sum_.get() + o * 4;
    const float wc = wsum_[o * 2], wa = wsum_[o * 2 + 1];
    for (int c = 0; c < 3; c++) v[c] = wc != 0 ? q[c] / wc : q[c];
    v[3] = wa != 0 ? q[3] / wa : q[3];
  }

 private:
  struct _free {
    void operator()(float* p) const { std::free(p); }
  };
  std::unique_ptr<float[], _free> sum_, wsum_;
  size_t n_ = 0, mask_ = ~size_t(0);
  int rows_ = 0;
  bool used_ = false;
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

// Where the area path's source rows land: for source row i, the first box row that row i or any
// row below it can touch (rowFrom), and how many box rows must be held at once (ring). Along one
// source row the map is a straight segment with no pole when its divisor keeps one sign, so its
// rows lie between those of the row's two ends; two rows either side absorb rounding. ring 0:
// the map is not that tame, hold the whole box.
struct _arearows {
  std::vector<int> rowFrom;
  int ring = 0;
  _arearows(const _cutmap& F, int rows, int cols, int boxTop, int boxRows) {
    if (rows <= 0 || cols <= 0) return;
    rowFrom.assign(size_t(rows) + 1, boxRows);
    int need = 0;
    std::vector<int> rowTo(static_cast<size_t>(rows));
    for (int i = 0; i < rows; i++) {
      const double w1 = i * F.w1 + F.w2, wa = w1, wb = (cols - 1) * F.w0 + w1;
      if (!(wa > 0 && wb > 0) && !(wa < 0 && wb < 0)) return;
      double xa = 0, ya = i, xb = cols - 1, yb = i;
      F.transform(&xa, &ya);
      F.transform(&xb, &yb);
      if (!std::isfinite(ya) || !std::isfinite(yb)) return;
      const double lo = std::floor(std::min(ya, yb)) - boxTop - 2, hi = std::floor(std::max(ya, yb)) - boxTop + 3;
      rowFrom[size_t(i)] = int(std::clamp(lo, 0.0, double(boxRows)));
      rowTo[size_t(i)] = int(std::clamp(hi, 0.0, double(boxRows)));
    }
    for (int i = rows - 1; i >= 0; i--) rowFrom[size_t(i)] = std::min(rowFrom[size_t(i)], rowFrom[size_t(i) + 1]);
    for (int i = 0; i < rows; i++) need = std::max(need, rowTo[size_t(i)] - rowFrom[size_t(i)] + 1);
    ring = need;
  }
};

// Averages the box rows from `done` up to `to` and composites them over the layer (then empties
// their slots for the rows that follow).
void areaFinishRows(_DOCUMENT& d, _layer& l, _areaacc& acc, const _cutedges& edges, const int32_t* box, bool carry,
                    int& done, int to) {
  const bool roundColour = !d.cut.gizmoMode;
  for (; done < to; done++) {
    const int y = box[1] + done;
    const _edgerow row(edges, y, box);
    _rowpixels dst(l, y);
    const double py = y + 0.5;
    for (int r = 0; r < row.outers; r++)
      for (int x = row.outer[r][0]; x < row.outer[r][1]; x++) {
        float v[4];
        acc.value(x - box[0], done, v);
        double a = v[3] / 255.0;
        if (a > 0.99) a = 1;
        if (!row.hard(x)) a *= edges.weight(x + 0.5, py);
        if (a == 0) continue;
        uint8_t* p = dst.at(x);
        if (!p) continue;
        const double rgb[3] = {v[0], v[1], v[2]};
        cutCompositeOver(p, rgb, a, roundColour);
        if (carry) carrySelection(d, x, y, a);
      }
    if (acc.rows() < acc.h) acc.clearRow(done);
  }
}

// The area path of one layer: every floating pixel spread over the four destination pixels it
// falls between, then averaged and composited over the box. A box row is finished as soon as no
// source row still to come reaches it, so only a band of rows is held at a time.
void areaLayer(_DOCUMENT& d, _layer& l, _areaacc& acc, const _arearows& band, const _cutmap& F,
               const _cutedges& edges, const int32_t* box, bool carry, const _areaprogress& progress) {
  const _cut& c = d.cut;
  const int bw = c.bufWidth, bh = c.bufHeight;
  const bool gizmo = c.gizmoMode != 0;
  acc.clear();
  // frame-first buffers spread every pixel but the last row and column whole
  const int rows = gizmo ? std::max(0, bh - 1) : bh, cols = gizmo ? std::max(0, bw - 1) : bw;
  if (gizmo && (bw < 2 || bh < 2)) return;
  const bool banded = acc.rows() < acc.h;
  int shown = 0, done = 0;
  for (int i = 0; i < rows; i++) {
    if (progress.on && i - shown >= CUT_AREA_PROGRESS_STEP) {
      shown = i;
      progress.show(i);
    }
    if (banded) areaFinishRows(d, l, acc, edges, box, carry, done, band.rowFrom[size_t(i)]);
    for (int j = 0; j < cols; j++) {
      double X = j, Y = i;
      F.transform(&X, &Y);
      X -= box[0], Y -= box[1];
      const int dx = int(X), dy = int(Y);
      if (dx < 0 || dy < 0 || dx >= acc.w || dy >= acc.h) continue;
      const float fx = float(X - dx), fy = float(Y - dy);
      const uint8_t* p = l.cutd + (size_t(i) * bw + j) * 4;
      const __m128 pc = _areaacc::channels(p);
      const float s00 = (1 - fx) * (1 - fy);
      const bool lastRow = !gizmo && i == bh - 1, lastCol = !gizmo && j == bw - 1;
      if (!lastRow && !lastCol && dx + 1 < acc.w && dy + 1 < acc.h) {
        // all four destination pixels inside: no checks
        const size_t o = acc.index(dx, dy), o1 = acc.index(dx, dy + 1);
        acc.addAt(o, p, pc, s00);
        acc.addAt(o1, p, pc, (1 - fx) * fy);
        acc.addAt(o + 1, p, pc, fx * (1 - fy));
        acc.addAt(o1 + 1, p, pc, fx * fy);
        continue;
      }
      acc.add(dx, dy, p, pc, s00);
      if (lastRow) acc.add(dx, dy, p, pc, s00);
      else acc.add(dx, dy + 1, p, pc, (1 - fx) * fy);
      if (lastCol) {
        acc.add(dx, dy, p, pc, s00);
        acc.add(dx, dy, p, pc, s00);
        continue;
      }
      acc.add(dx + 1, dy, p, pc, fx * (1 - fy));
      if (lastRow) acc.add(dx, dy, p, pc, s00);
      else acc.add(dx + 1, dy + 1, p, pc, fx * fy);
    }
  }
  areaFinishRows(d, l, acc, edges, box, carry, done, acc.h);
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
  // the accumulators cover the box (never wider or taller than the buffer on this path), a band
  // of its rows at a time where the map allows
  const int areaRows = c.gizmoMode ? std::max(0, c.bufHeight - 1) : c.bufHeight;
  const int areaCols = c.gizmoMode ? std::max(0, c.bufWidth - 1) : c.bufWidth;
  const _arearows band = area ? _arearows(F, areaRows, areaCols, box[1], box[3] - box[1]) : _arearows(F, 0, 0, 0, 0);
  if (area && !acc.alloc(box[2] - box[0], box[3] - box[1], cutAreaBanded ? band.ring : 0)) {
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
      areaLayer(*this, l, acc, band, F, edges, box, carry, progress);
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
        cutCompositeOver(q, rgb, a, false);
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
  for (int r = 0; r < m; r++)
    for (int k = 0; k < n; k++) {
      float v[4];
      acc.value(k, r, v);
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
