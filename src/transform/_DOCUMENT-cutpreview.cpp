// The live preview of a free transform: every composite draws the merged floating pixels through
// the frame into the render data, nearest-sampled, and on a large frame only one pixel in S x S.
// On a mask layer alone the pixels go to cutMaskPreview, which the mask's blend shows.
#include <agg2/agg_trans_perspective.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "platform/_try.h"

bool _cutmap::set(const _vec2d* from, const _vec2d* to) {
  double a[8], b[8];
  for (int k = 0; k < 4; k++) {
    a[2 * k] = from[k].x, a[2 * k + 1] = from[k].y;
    b[2 * k] = to[k].x, b[2 * k + 1] = to[k].y;
  }
  agg::trans_perspective T;
  if (!T.quad_to_quad(a, b)) return false;
  sx = T.sx, shy = T.shy, w0 = T.w0, shx = T.shx, sy = T.sy, w1 = T.w1, tx = T.tx, ty = T.ty, w2 = T.w2;
  return true;
}

int cutPreviewStep(float diagonal) {
  const int n = int(diagonal / 700);
  const int s = std::min(n, 20);
  return n >= 1 && s >= 3 ? s : 1;
}

namespace {

constexpr double kMapSlack = 1e-6;

// The target of the preview: the render data's colour, or in mask mode cutMaskPreview, which is
// made once per transform and cleared over the box drawn last. Null when there is nothing to draw
// into.
uint8_t* previewTarget(_DOCUMENT& d, bool maskMode, const int32_t* box) {
  if (!maskMode) return d.renderData;
  const size_t W = size_t(d.canvas.width), H = size_t(d.canvas.height);
  int32_t* last = d.cut.previewBox;
  if (!d.cutMaskPreview) {
    d.cutMaskPreview = new (std::nothrow) uint8_t[W * H * 4]();
    if (!d.cutMaskPreview) {
      mtry.myCatch("cutdFast");
      return nullptr;
    }
  } else {
    for (int y = last[1]; y < last[3]; y++)
      std::memset(d.cutMaskPreview + (size_t(y) * W + size_t(last[0])) * 4, 0, size_t(last[2] - last[0]) * 4);
  }
  std::copy(box, box + 4, last);
  return d.cutMaskPreview;
}

// One floating pixel onto the canvas pixel at target byte o.
inline void putSample(uint8_t* t, size_t o, const uint8_t* s, bool maskMode) {
  if (maskMode) {
    std::memcpy(t + o, s, 4);
    return;
  }
  if (s[3] == 255) {  // what the blend below gives for an opaque sample
    std::memcpy(t + o, s, 3);
    return;
  }
  const float a = s[3] / 255.0f;
  for (int c = 0; c < 3; c++) t[o + c] = uint8_t(int(s[c] * a + t[o + c] * (1 - a)));
}

// The box of the frame inside the canvas.
void clippedBox(_DOCUMENT& d, int32_t* b) {
  // pending: in seamless mode the box is not clipped and every write wraps into the canvas
  const _cut& c = d.cut;
  b[0] = std::clamp(c.frameBox[0], 0, d.canvas.width);
  b[2] = std::clamp(c.frameBox[2], 0, d.canvas.width);
  b[1] = std::clamp(c.frameBox[1], 0, d.canvas.height);
  b[3] = std::clamp(c.frameBox[3], 0, d.canvas.height);
}

// Copies n pixels from `from` to `to`: all four bytes in mask mode, else colour only, the alpha
// bytes staying what the compositing put there.
inline void copyPixels(uint8_t* to, const uint8_t* from, int n, bool maskMode) {
  if (maskMode) {
    std::memmove(to, from, size_t(n) * 4);
    return;
  }
  for (int k = 0; k < n; k++) {
    uint32_t a, b;
    std::memcpy(&a, from + size_t(k) * 4, 4);
    std::memcpy(&b, to + size_t(k) * 4, 4);
    b = (a & 0x00FFFFFFu) | (b & 0xFF000000u);  // little-endian: byte 3 is alpha
    std::memcpy(to + size_t(k) * 4, &b, 4);
  }
}

// The canvas pixels x1 <= x < x2 of row y whose centres lie inside the frame, by the same
// even-odd crossing rule (in single precision) as pnpolyf. The frame is convex once its diagonals
// cross, so a row meets it in one run.
bool rowSpan(const float* fx, const float* fy, int y, float& c1, float& c2) {
  const float py = y + 0.5f;
  int n = 0;
  float c[4];
  for (int i = 0, j = 3; i < 4; j = i++)
    if ((fy[i] > py) != (fy[j] > py)) c[n++] = (py - fy[i]) * (fx[j] - fx[i]) / (fy[j] - fy[i]) + fx[i];
  if (n != 2) return false;
  c1 = std::min(c[0], c[1]), c2 = std::max(c[0], c[1]);
  return true;
}

// The perspective preview: each visited canvas pixel inside the frame takes the floating pixel
// the frame maps it onto in the source quad. Sparse, the pixel is repeated over its S x S block:
// along its row at once, and down the block's rows by whole runs of drawn blocks.
void drawPerspective(_DOCUMENT& d, const _vec2d* src) {
  const _cut& c = d.cut;
  if (!d.cutMerged || !cutDiagonalsCross(c.corners)) return;
  double qs[8], qd[8];
  float fx[4], fy[4];
  for (int k = 0; k < 4; k++) {
    qs[2 * k] = c.corners[k].x, qs[2 * k + 1] = c.corners[k].y;
    qd[2 * k] = src[k].x, qd[2 * k + 1] = src[k].y;
    fx[k] = float(c.corners[k].x), fy[k] = float(c.corners[k].y);
  }
  agg::trans_perspective T;
  if (!T.quad_to_quad(qs, qd)) return;
  int32_t b[4];
  clippedBox(d, b);
  const bool maskMode = d.cutMaskMode();
  uint8_t* t = previewTarget(d, maskMode, b);
  if (!t) return;
  const int W = d.canvas.width, bw = c.bufWidth, bh = c.bufHeight;
  const int S = cutPreviewStep(std::hypot(float(b[2] - b[0]), float(b[3] - b[1])));
  const uint8_t* src8 = d.cutMerged;
  // A sample row: the canvas pixels first + k S (k < n) of row y inside the frame, each with the
  // byte offset of the floating pixel it takes (or none). On a turned frame every sample lies in
  // another row of the floating image, far from the last one in memory: the next sample row's
  // pixels are prefetched one by one while this row is drawn.
  struct SampleRow {
    int first = -1, n = 0;
    std::vector<int64_t> at;
  };
  constexpr int64_t kNone = -1;
  auto mapRow = [&](int y, SampleRow& r) {
    r.first = -1, r.n = 0;
    float c1, c2;
    if (!rowSpan(fx, fy, y, c1, c2)) return;
    for (int x = b[0] + S - 1; x < b[2]; x += S) {
      const float px = x + 0.5f;
      if (px < c1) continue;
      if (px >= c2) break;
      if (r.first < 0) r.first = x;
      double u = x, v = y;
      T.transform(&u, &v);
      int64_t o = kNone;
      // the mapping's rounding leaves a frame's own corner a hair below 0; a real step outside
      // the source (u = -0.3) is still left out
      if (u >= -kMapSlack && v >= -kMapSlack) {
        const int col = int(u + 0.5), row8 = int(v + 0.5);
        if (col < bw && row8 < bh) o = (int64_t(row8) * bw + col) * 4;
      }
      r.at[size_t(r.n++)] = o;
    }
  };
  SampleRow cur, next;
  cur.at.resize(size_t((b[2] - b[0]) / S + 1));
  next.at.resize(cur.at.size());
  const int yFirst = b[1] + S - 1;
  if (yFirst < b[3]) mapRow(yFirst, next);
  for (int y = yFirst; y < b[3]; y += S) {
    std::swap(cur, next);
    if (y + S < b[3]) mapRow(y + S, next);
    const int first = cur.first, n = cur.n;
    const int rows = std::min(S, b[3] - y);
    uint8_t* row = t + size_t(y) * W * 4;
    int runFrom = -1, runTo = -1;  // drawn blocks [runFrom, runTo) of this row
    auto flushRun = [&] {
      if (runFrom < 0) return;
      for (int r = 1; r < rows; r++)
        copyPixels(row + (size_t(r) * W + size_t(runFrom)) * 4, row + size_t(runFrom) * 4, runTo - runFrom, maskMode);
      runFrom = -1;
    };
    auto prefetchNext = [&](int k) {
      if (k < next.n && next.at[size_t(k)] != kNone) __builtin_prefetch(src8 + next.at[size_t(k)]);
    };
    if (y + S >= b[3]) next.n = 0;
    // the block's lower rows, which the run copies fill once the row is drawn: fetched a cache
    // line at a time as the row reaches it
    int64_t lastLine = -1;
    auto prefetchBelow = [&](int x) {
      const int64_t line = (int64_t(x) * 4) >> 6;
      if (line == lastLine) return;
      lastLine = line;
      for (int r = 1; r < rows; r++) __builtin_prefetch(row + (size_t(r) * W + size_t(x)) * 4, 1);
    };
    for (int k = 0; k < n; k++) {
      prefetchNext(k);
      if (S > 1) prefetchBelow(first + k * S);
      if (cur.at[size_t(k)] == kNone) continue;
      const uint8_t* s = src8 + cur.at[size_t(k)];
      if (s[3] == 0) continue;
      const int x = first + k * S;
      putSample(row, size_t(x) * 4, s, maskMode);
      if (S == 1) continue;
      const int to = std::min(x + S, b[2]);
      for (int bx = x + 1; bx < to; bx++) copyPixels(row + size_t(bx) * 4, row + size_t(x) * 4, 1, maskMode);
      if (runFrom >= 0 && runTo != x) flushRun();
      if (runFrom < 0) runFrom = x;
      runTo = to;
    }
    for (int k = n; k < next.n; k++) prefetchNext(k);
    flushRun();
  }
}

}  // namespace

void _DOCUMENT::cutAddcutdFast() {
  Crumb crumb("cutAddcutdFast");
  if (!cut.active || !renderData) return;
  // pending: with the warp on, the warp draws the preview (_warptool::addcutdFast)
  if (cut.gizmoMode) {
    cutAddcutdFastGizmo();
    return;
  }
  if (cut.overSelection) {
    cutAddcutdFastForSel();
    return;
  }
  const _vec2d src[4] = {{0, 0}, {double(cut.bufWidth), 0}, {double(cut.bufWidth), double(cut.bufHeight)},
                         {0, double(cut.bufHeight)}};
  drawPerspective(*this, src);
}

void _DOCUMENT::cutAddcutdFastGizmo() {
  Crumb crumb("cutAddcutdFastGizmo");
  if (!cut.lifted) return;
  if (cut.overSelection) cutAddcutdFastForSel();
  else drawPerspective(*this, cut.gizmoCorners);
}

void _DOCUMENT::cutAddcutdFastForSel() {
  Crumb crumb("cutAddcutdFastForSel");
  if (!cutMerged || !cutDiagonalsCross(cut.corners)) return;
  int32_t b[4];
  clippedBox(*this, b);
  const bool maskMode = cutMaskMode();
  uint8_t* t = previewTarget(*this, maskMode, b);
  if (!t) return;
  const int W = canvas.width, bw = cut.bufWidth;
  const int ox = cut.frameBox[0], oy = cut.frameBox[1];
  for (int y = b[1]; y < b[3]; y++) {
    const int j = y - oy;
    if (j < 0 || j >= cut.bufHeight) continue;
    for (int x = b[0]; x < b[2]; x++) {
      const int i = x - ox;
      if (i < 0 || i >= bw) continue;
      const uint8_t* s = cutMerged + (size_t(j) * bw + i) * 4;
      if (s[3]) putSample(t, (size_t(y) * W + x) * 4, s, maskMode);
    }
  }
}
