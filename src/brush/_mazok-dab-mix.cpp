// Paint-mixing dabs: the paint under a round or brush-tip dab is read from the layer, the stroke
// and (picking under) the layers below, and mixed with the paint the brush carries. The colour
// samplers return the dab's colour; the blur samplers fill the stroke object's pick-up grid,
// which the dab writers then read per pixel.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok-dab-pixel.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "platform/_try.h"
#include "platform/maincode.h"

namespace {

// What one pixel adds to the sums: its colour with the colour's weight, the alpha it adds, the
// weight it adds and whether it counts as a sample (picking under counts weights instead).
struct Sample {
  float r = 0, g = 0, b = 0;
  float w = 0;      // weight of the colour
  float alpha = 0;  // added to the alpha sum
  float n = 0;      // added to the sample count
};

struct Sums {
  float r = 0, g = 0, b = 0, a = 0, W = 0, n = 0;
  void add(const Sample& s) { r += s.w * s.r, g += s.w * s.g, b += s.w * s.b, a += s.alpha, W += s.w, n += s.n; }
};

// Reads the paint under a dab, pixel by pixel.
struct Reader {
  _layer* L = nullptr;
  _DOCUMENT* D = nullptr;
  uint16_t* buf = nullptr;
  int64_t W = 0, H = 0;
  bool wet = false, pickUnder = false, seamless = false, selOn = false;

  bool init(_layer* layer) {
    L = layer;
    D = docOfLayer(layer);
    if (!D && doc) D = &doc[cd];
    if (!D || !brush || !D->ldataf) return false;
    buf = D->ldataf;
    W = D->canvas.docWidth, H = D->canvas.docHeight;
    wet = dilurfl;
    pickUnder = brush->pickUnder && !wet;
    seamless = seaml.on != 0;
    selOn = D->selectEnable && D->mdat;
    return W > 0 && H > 0;
  }

  // The layer's colour at canvas (px, py): a missing tile is transparent black, on a mask layer
  // its unpainted value, opaque.
  void layerColour(const uint8_t* p, float* lc, float& la) const {
    if (p) {
      lc[0] = p[0], lc[1] = p[1], lc[2] = p[2], la = p[3] / 255.0f;
    } else if (L->mask) {
      const float v = L->maskDefault ? 0 : 255;
      lc[0] = lc[1] = lc[2] = v, la = 1;
    } else {
      lc[0] = lc[1] = lc[2] = 0, la = 0;
    }
  }

  // The sample at canvas pixel (px, py); false when the pixel adds nothing.
  bool read(int64_t px, int64_t py, Sample& out) const {
    if (seamless) px = dabpx::wrap(px, W), py = dabpx::wrap(py, H);
    if (px < 0 || py < 0 || px >= W || py >= H) return false;
    const int64_t pixel = px + py * W;
    uint16_t* s = buf + 4 * pixel;
    const uint8_t sel = selOn ? D->mdat[pixel] : 255;
    const uint8_t* lp = L->pixelAt(px, py);
    if (wet) {
      if (sel == 0) return false;
      if (strokePixelUntouched(s)) {
        // wet paint starts from the layer's own pixel
        if (!lp) {
          out = {0, 0, 0, 0, 0, 1};
          return true;
        }
        for (int c = 0; c < 4; c++) s[c] = uint16_t(lp[c] * 257);
      }
      const float sa = s[3] / 65535.0f;
      out = {s[0] / 257.0f, s[1] / 257.0f, s[2] / 257.0f, sa, sa, 1};
      return true;
    }
    if (sel < 255) lp = nullptr;  // outside the selection the layer is not picked up
    float lc[3], la;
    layerColour(lp, lc, la);
    const float sa = s[3] / 65535.0f;
    const float sc[3] = {s[0] / 257.0f, s[1] / 257.0f, s[2] / 257.0f};
    if (pickUnder) {
      if (sel < 255) return false;
      static const uint8_t white[4] = {255, 255, 255, 255};
      const uint8_t* u = D->underlayer ? D->underlayer + 4 * pixel : white;
      float c[3];
      for (int k = 0; k < 3; k++) c[k] = (1 - sa) * ((1 - la) * u[k] + la * lc[k]) + sa * sc[k];
      out = {c[0], c[1], c[2], 1, 1, 0};
      return true;
    }
    const float u = la + sa - la * sa;
    float c[3];
    for (int k = 0; k < 3; k++) c[k] = u != 0 ? lc[k] * la * (1 - sa) / u + sc[k] * sa / u : lc[k];
    const float w = u < 0.001f ? 0 : u;
    out = {c[0], c[1], c[2], w, w, 1};
    return true;
  }
};

// The round sampler's disc: offsets (dx, dy) from the centre strictly inside R + 2, the box
// clipped to the canvas unless painting seamlessly.
template <class F>
void roundFootprint(const Reader& rd, float x, float y, float R, F&& visit) {
  const int64_t ix = int64_t(x), iy = int64_t(y);
  int64_t cs = int64_t(-3 - R), ce = int64_t(3 + R), rs = cs, re = ce;
  if (!rd.seamless) {
    cs = std::max(cs, -ix), rs = std::max(rs, -iy);
    ce = std::min(ce, rd.W - ix), re = std::min(re, rd.H - iy);
  }
  const float lim = (R + 2) * (R + 2);
  for (int64_t i = rs; i < re; i++)
    for (int64_t j = cs; j < ce; j++) {
      const float dx = float(j) + float(ix) - x + 1, dy = float(i) + float(iy) - y + 1;
      if (dx * dx + dy * dy >= lim) continue;
      visit(ix + j, iy + i, dx, dy);
    }
}

// The brush-tip sampler's box: the pixels the tip dab covers, as putbrForm places its bitmap.
struct FormBox {
  int64_t x0 = 0, y0 = 0, side = 0;
  float fracX = 0, fracY = 0, S = 10;
  const uint8_t* bitmap = nullptr;  // the bitmap the dab stamps, or null when it has none
  int64_t c = 1;
};

bool formBox(float x, float y, int size, FormBox& f) {
  const _brush& B = *brush;
  _mazok& Z = mazok[cm];
  B.formShift.calculate(&x, &y, Z.env.viewMirrored);
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8f || std::fabs(y) > 1e8f) return false;
  f.S = float(std::max(10, size));
  const bool shifted = B.jitter.cur < 2;
  const int64_t n = std::max(10, size);
  f.side = shifted ? n + 2 : n;
  f.x0 = int64_t(std::trunc(x)) - int64_t(f.S / 2) - (shifted ? 1 : 0);
  f.y0 = int64_t(std::trunc(y)) - int64_t(f.S / 2) - (shifted ? 1 : 0);
  f.fracX = x - std::trunc(x), f.fracY = y - std::trunc(y);
  const std::vector<uint8_t>& bm = shifted ? Z.formShifted : Z.formBitmap;
  const int64_t side = shifted ? n + 2 : Z.formSide;
  f.c = Z.formChannels;
  if (side == f.side && (f.c == 1 || f.c == 4) && bm.size() >= size_t(side * side * f.c)) f.bitmap = bm.data();
  return true;
}

template <class F>
void formFootprint(const Reader& rd, const FormBox& f, F&& visit) {
  int64_t rs = 0, re = f.side, cs = 0, ce = f.side;
  if (!rd.seamless) {
    rs = std::max<int64_t>(0, -f.y0), re = std::min(re, rd.H - f.y0);
    cs = std::max<int64_t>(0, -f.x0), ce = std::min(ce, rd.W - f.x0);
  }
  for (int64_t row = rs; row < re; row++)
    for (int64_t col = cs; col < ce; col++) visit(f.x0 + col, f.y0 + row, row, col);
}

// The sample added to the located cell of the pick-up grid.
void addToCell(_blur& g, const Sample& s) {
  if (g.curCell < 0 || g.curCell >= g.cellCount) return;
  _blurquad& q = g.cells[size_t(g.curCell)];
  q.r += s.w * s.r, q.g += s.w * s.g, q.b += s.w * s.b;
  q.a += s.alpha;
  q.weightSum += s.w;
  q.sampleCount += s.n;
}

_rgbaf brushColour() {
  return {brush->curColor[0], brush->curColor[1], brush->curColor[2], brush->curColor[3]};
}

// The round samplers' radius: half the size, two more for wet paint from size 100.
float roundRadius(float size) { return dilurfl && size >= 100 ? size / 2 + 2 : size / 2; }

}  // namespace

_rgbaf _layer::blendPickCircle(float x, float y) {
  Crumb crumb("blendPickCircle");
  Reader rd;
  if (!rd.init(this) || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8f || std::fabs(y) > 1e8f)
    return brush ? brushColour() : _rgbaf{};
  // pending: the GPU engine mixes the paint (drawShader_blendCircle) when it takes dabs
  const float size = std::clamp(brush->size.cur, 0.0f, 1e6f);
  Sums sum;
  roundFootprint(rd, x, y, roundRadius(size), [&](int64_t px, int64_t py, float, float) {
    Sample s;
    if (rd.read(px, py, s)) sum.add(s);
  });
  return afterBlend(sum.r, sum.g, sum.b, sum.a, sum.W, sum.n);
}

void _layer::blendPickCircleBlur(float x, float y) {
  Crumb crumb("blendPickCircleBlur");
  Reader rd;
  if (!mazok || !rd.init(this) || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e8f ||
      std::fabs(y) > 1e8f)
    return;
  // pending: the GPU engine mixes the paint (drawShader_blendCircle) when it takes dabs
  const float size = std::max(2.0f, std::clamp(brush->size.cur, 0.0f, 1e6f));
  _blur& g = mazok[cm].pickup;
  g.resetQuadsToZero(size);
  const float Rg = size / 2, extent = 2 * (3 + Rg);
  Sums sum;
  roundFootprint(rd, x, y, roundRadius(size), [&](int64_t px, int64_t py, float dx, float dy) {
    Sample s;
    if (!rd.read(px, py, s)) return;
    sum.add(s);
    g.calculateCurquadBlend(dx + 3 + Rg, dy + 3 + Rg, extent);
    addToCell(g, s);
  });
  g.calculateAfter(afterBlend(sum.r, sum.g, sum.b, sum.a, sum.W, sum.n));
}

_rgbaf _layer::blendPick(float x, float y, int size) {
  Crumb crumb("blendPick");
  Reader rd;
  FormBox f;
  if (!mazok || !rd.init(this) || !formBox(x, y, std::clamp(size, 0, 1000000), f))
    return brush ? brushColour() : _rgbaf{};
  // pending: the GPU engine mixes the paint (drawShader_blendCircle) when it takes dabs
  Sums sum;
  if (f.bitmap)
    formFootprint(rd, f, [&](int64_t px, int64_t py, int64_t row, int64_t col) {
      // only where the tip covers more than a trace
      if (f.bitmap[(row * f.side + col) * f.c + f.c - 1] <= 2) return;
      Sample s;
      if (rd.read(px, py, s)) sum.add(s);
    });
  return afterBlend(sum.r, sum.g, sum.b, sum.a, sum.W, sum.n);
}

void _layer::blendPickBlur(float x, float y, int size) {
  Crumb crumb("blendPickBlur");
  Reader rd;
  FormBox f;
  if (!mazok || !rd.init(this) || !formBox(x, y, std::clamp(size, 0, 1000000), f)) return;
  // pending: the GPU engine mixes the paint (drawShader_blendCircle) when it takes dabs
  _blur& g = mazok[cm].pickup;
  g.resetQuadsToZero(f.S);
  const float ox = 0.4f * f.fracX, oy = 0.4f * f.fracY, extent = f.S + 3;
  Sums sum;
  formFootprint(rd, f, [&](int64_t px, int64_t py, int64_t row, int64_t col) {
    Sample s;
    if (!rd.read(px, py, s)) return;
    sum.add(s);
    g.calculateCurquadBlend(float(col) + ox, float(row) + oy, extent);
    addToCell(g, s);
  });
  g.calculateAfter(afterBlend(sum.r, sum.g, sum.b, sum.a, sum.W, sum.n));
}

_rgbaf _layer::afterBlend(float Sr, float Sg, float Sb, float Sa, float W, float n) {
  _brush& B = *brush;
  float* brushC = B.curColor;
  float* picked = B.pickedColor;
  const bool wet = dilurfl;
  // 1. picking under weighs every pixel fully: the mean alpha is 1
  if (B.pickUnder && !wet) n = W;
  // 2. the mean under the dab
  float m[3] = {Sr, Sg, Sb};
  if (W != 0) m[0] = Sr / W, m[1] = Sg / W, m[2] = Sb / W;
  float ma = Sa;
  if (n != 0) ma = Sa / n;
  else B.pickedColorValid = false;
  if (wet) ma *= B.transparency.cur * 0.5f + 0.5f;
  // 3. the first dab of a stroke takes what lies under it
  if (!B.pickedColorValid && !B.dirty) picked[0] = m[0], picked[1] = m[1], picked[2] = m[2], picked[3] = ma;
  // 4. a dirty brush starts its stroke with the paint it carried from the last one
  const _brush& mainB = brushf.validIndex(currentBrush) ? brushf[size_t(currentBrush)] : B;
  const int64_t cursor = mazok ? mazok[mainB.syncFollowStroke ? 0 : cm].cursor : 0;
  if (B.dirty && cursor < 2) {
    const float ds = B.dirtyStrength.cur;
    float P[3] = {picked[0], picked[1], picked[2]};
    if (picked[3] < 0.001f) {
      std::copy(m, m + 3, P);
      std::copy(m, m + 3, picked);
    }
    for (int c = 0; c < 3; c++) brushC[c] = brushC[c] * ds + (1 - ds) * P[c];
    brushC[3] = brushC[3] * ds + (1 - ds) * picked[3];
    std::copy(brushC, brushC + 4, B.dirtyColor);
    if (brushC[3] <= 0.001f) std::copy(P, P + 3, brushC);
    for (int c = 0; c < 3; c++) picked[c] = brushC[c] * ds + (1 - ds) * P[c];
    picked[3] = (1 - ds) * picked[3] + ds * brushC[3];
  }
  // 5. the hale: how much of this dab's paint the picked colour takes
  const float h = B.hale.cur;
  if (ma >= 0.001f) {
    const float* Q = picked[3] >= 0.001f ? picked : m;
    float mixed[3];
    for (int c = 0; c < 3; c++) mixed[c] = (1 - h) * Q[c] + h * m[c];
    std::copy(mixed, mixed + 3, picked);
  }
  picked[3] = h * ma + (1 - h) * picked[3];
  B.pickedColorValid = true;
  // 6.
  if (B.dirty && B.preserveDirty) {
    brushC[0] = maincolor.r, brushC[1] = maincolor.g, brushC[2] = maincolor.b;
    brushC[3] = maincolor.a / 255;
  }
  // 7. the colour amount: how much of the brush's own colour the dab keeps
  const float k = B.colorAmount.cur;
  _rgbaf out;
  if (picked[3] >= 0.001f) {
    const bool own = brushC[3] > 0.001f;
    out.r = own ? picked[0] * (1 - k) + brushC[0] * k : picked[0];
    out.g = own ? picked[1] * (1 - k) + brushC[1] * k : picked[1];
    out.b = own ? picked[2] * (1 - k) + brushC[2] * k : picked[2];
    out.a = picked[3] * (1 - k) + k * brushC[3];
  } else {
    out = {brushC[0], brushC[1], brushC[2], k * brushC[3]};
  }
  return out;
}
