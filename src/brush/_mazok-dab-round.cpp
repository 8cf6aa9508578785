// Round dab: one disc of the current brush into the document's 16-bit stroke buffer.
#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "brush/_brush.h"
#include "brush/_clone.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "platform/_planar.h"
#include "document/_seamless.h"
#include "platform/_try.h"
#include "windows/_collib.h"

#include "brush/_mazok-dab-pixel.h"
#include "brush/_strokewide.h"

using namespace dabpx;

namespace {

// Edge fall-off of the soft round dab at relative distance q (antialiasing on, no curve).
inline float edgeFalloff(float q, float rr, float w0, float boost) {
  if (q < w0) return 1.0f;
  const float e = (q - w0) / (1 - w0);
  float f = std::exp(-(e * e) / 0.181202f);
  if (rr < 2.89f) {
    if (q < 0.3f) f *= 1 - 0.5f * (0.4f - q) / 0.4f;
    f *= boost;
    f = std::min(f, 1.0f);
  }
  return f;
}

// Fall-off by whole squared distance for dabs on whole pixels, kept while the size stays.
struct FalloffCache {
  float rr = -1, w0 = 2, boost = -1;
  std::vector<float> table;
  const float* get(float rr_, float w0_, float boost_, int64_t maxD2) {
    if (rr_ != rr || w0_ != w0 || boost_ != boost || int64_t(table.size()) <= maxD2) {
      rr = rr_, w0 = w0_, boost = boost_;
      table.resize(size_t(maxD2 + 1));
      for (int64_t i = 0; i <= maxD2; i++) table[size_t(i)] = edgeFalloff(std::sqrt(float(i)) / rr, rr, w0, boost);
    }
    return table.data();
  }
};
FalloffCache falloffCache;

// The alphas of a plain dab's rows, unclipped, each row's run followed by sixteen zeros. Dabs of
// one size, hardness and opacity repeat it, so a steady stroke computes it once.
struct DabMask {
  struct Row {
    int64_t jlo = 0, jhi = 0;  // the run of columns inside the disc
    size_t at = 0;             // its first alpha
  };
  float size = -1, W0 = 0, A = 0;
  bool aa = false, valid = false;
  int64_t rs = 0;
  std::vector<Row> rows;
  std::vector<float> alpha;
  bool same(float size_, float W0_, float A_, bool aa_) const {
    return valid && size == size_ && W0 == W0_ && A == A_ && aa == aa_;
  }
};
DabMask dabMask;

// The plain stroke-buffer write: opaque under full transparency stores the colour; otherwise
// the dab is laid over what the stroke holds, its alpha capped by the transparency U.
inline void paintPixel(uint16_t* s, float alpha, const float* col, float U, const uint16_t* solid) {
  if (alpha >= 0.999f && U >= 1) {
    std::copy(solid, solid + 4, s);
    return;
  }
  float a0 = s[3] / 65535.0f;
  bool writeAlpha = true;
  if (U < 0.999f) {
    if (a0 > U) writeAlpha = false;
    else if (U == 0) return;
    else a0 /= U;
  }
  const float Ap = alpha + a0 - alpha * a0;
  if (Ap == 0) return;
  const float inv = 1 / Ap, wOld = (1 - alpha) * a0 * inv, wNew = 257 * alpha * inv;
  for (int c = 0; c < 3; c++) s[c] = uint16_t(std::clamp(int(s[c] * wOld + col[c] * wNew + 0.5f), 0, 65535));
  const float N = std::min(std::max(a0, Ap), 1.0f);
  if (writeAlpha) s[3] = uint16_t(std::clamp(int(N * U * 65535 + 0.5f), 0, int(U * 65535)));
}

#if defined(__SSE2__)
// paintPixel for four neighbouring pixels at once: the same single-precision operations in the
// same order, lane by lane, so every stored value equals the scalar one. Lanes whose alpha is
// at or below 0.0001 keep their pixel.
class QuadWriter {
 public:
  QuadWriter(const float* col, const uint16_t* solid, float U)
      : U_(U), scaleA_(U < 0.999f), solidOK_(U >= 1), zeroU_(U == 0) {
    for (int c = 0; c < 3; c++) col_[c] = _mm_set1_ps(col[c]), solidF_[c] = _mm_set1_ps(float(solid[c]));
    solid_ = _mm_set_epi16(short(solid[3]), short(solid[2]), short(solid[1]), short(solid[0]), short(solid[3]),
                           short(solid[2]), short(solid[1]), short(solid[0]));
    alphaTop_ = _mm_set1_ps(float(int(U * 65535)));
  }

  void write(uint16_t* s, __m128 alpha) const {
    const __m128 live = _mm_cmpgt_ps(alpha, _mm_set1_ps(0.0001f));
    const int liveBits = _mm_movemask_ps(live);
    if (!liveBits) return;
    const __m128 solidLanes = solidOK_ ? _mm_and_ps(live, _mm_cmpge_ps(alpha, _mm_set1_ps(0.999f))) : _mm_setzero_ps();
    if (_mm_movemask_ps(solidLanes) == 15) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s), solid_);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(s + 8), solid_);
      return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i p01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i p23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    __m128 r = _mm_cvtepi32_ps(_mm_unpacklo_epi16(p01, zero));
    __m128 g = _mm_cvtepi32_ps(_mm_unpackhi_epi16(p01, zero));
    __m128 b = _mm_cvtepi32_ps(_mm_unpacklo_epi16(p23, zero));
    __m128 a = _mm_cvtepi32_ps(_mm_unpackhi_epi16(p23, zero));
    _MM_TRANSPOSE4_PS(r, g, b, a);

    const __m128 one = _mm_set1_ps(1.0f), fzero = _mm_setzero_ps();
    const __m128 U = _mm_set1_ps(U_);
    __m128 a0 = _mm_div_ps(a, _mm_set1_ps(65535.0f));
    __m128 writeAlpha = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128 ok = live;
    if (scaleA_) {
      const __m128 above = _mm_cmpgt_ps(a0, U);
      writeAlpha = _mm_andnot_ps(above, writeAlpha);
      if (zeroU_) ok = _mm_and_ps(ok, above);
      else a0 = select(above, a0, _mm_div_ps(a0, U));
    }
    const __m128 Ap = _mm_sub_ps(_mm_add_ps(alpha, a0), _mm_mul_ps(alpha, a0));
    ok = _mm_or_ps(_mm_and_ps(ok, _mm_cmpneq_ps(Ap, fzero)), solidLanes);
    const __m128 inv = _mm_div_ps(one, Ap);
    const __m128 wOld = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, alpha), a0), inv);
    const __m128 wNew = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(257.0f), alpha), inv);
    const __m128 half = _mm_set1_ps(0.5f), top = _mm_set1_ps(65535.0f);
    auto mix = [&](__m128 old, __m128 col) {
      __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(old, wOld), _mm_mul_ps(col, wNew)), half);
      return whole(_mm_min_ps(_mm_max_ps(v, fzero), top));
    };
    const __m128 N = _mm_min_ps(_mm_max_ps(a0, Ap), one);
    __m128 na = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(N, U), top), half);
    na = select(writeAlpha, whole(_mm_min_ps(_mm_max_ps(na, fzero), alphaTop_)), a);
    r = select(ok, select(solidLanes, solidF_[0], mix(r, col_[0])), r);
    g = select(ok, select(solidLanes, solidF_[1], mix(g, col_[1])), g);
    b = select(ok, select(solidLanes, solidF_[2], mix(b, col_[2])), b);
    a = select(ok, select(solidLanes, top, na), a);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), pack(r, g));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s + 8), pack(b, a));
  }

 private:
  static __m128 select(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
  static __m128 whole(__m128 v) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(v)); }
  // two pixels of whole values 0..65535 to eight unsigned 16-bit channels (SSE2 packs signed)
  static __m128i pack(__m128 p, __m128 q) {
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i v =
        _mm_packs_epi32(_mm_sub_epi32(_mm_cvttps_epi32(p), bias), _mm_sub_epi32(_mm_cvttps_epi32(q), bias));
    return _mm_xor_si128(v, _mm_set1_epi16(short(0x8000)));
  }
  __m128 col_[3], solidF_[3];
  __m128i solid_;
  __m128 alphaTop_;
  float U_;
  bool scaleA_, solidOK_, zeroU_;
};

// One row run of n pixels with their alphas in al (readable for four more).
void writeRowSse2(uint16_t* s, const float* al, int64_t n, const float* col, const uint16_t* solid, float U) {
  const QuadWriter quad(col, solid, U);
  int64_t t = 0;
  for (; t + 4 <= n; t += 4, s += 16) quad.write(s, _mm_loadu_ps(al + t));
  if (t < n) {
    // the run's last pixels go through a copy so that nothing past the run is touched
    const int64_t m = n - t;
    alignas(16) uint16_t tmp[16] = {};
    std::copy(s, s + 4 * m, tmp);
    quad.write(tmp, _mm_loadu_ps(al + t));
    std::copy(tmp, tmp + 4 * m, s);
  }
}
#endif

#if defined(TS_PLANAR)
// The same as QuadWriter, eight (AVX2) or sixteen (AVX-512) pixels at a time (_strokewide.h).
// The warning about vectors passed without a vector target comes where the templates are made,
// at the end of this file, so it stays off to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

// One dab's row writer at width V: the dab's constants made once, groups of V::N pixels.
template <class V>
struct DabRows {
  using F = typename V::F;
  using K = typename V::K;
  F one, fzero, half, top, alphaTop, U, tiny, opaque, col[3], sol[3];
  uint16_t solid[4];
  bool scaleA, solidOK, zeroU;

  TS_INLINE DabRows(const float* c, const uint16_t* s, float u) {
    one = V::set(1.0f), fzero = V::set(0.0f), half = V::set(0.5f);
    top = V::set(65535.0f), alphaTop = V::set(float(int(u * 65535)));
    U = V::set(u), tiny = V::set(0.0001f), opaque = V::set(0.999f);
    for (int k = 0; k < 3; k++) col[k] = V::set(c[k]), sol[k] = V::set(float(s[k]));
    std::copy(s, s + 4, solid);
    scaleA = u < 0.999f, solidOK = u >= 1, zeroU = u == 0;
  }

  TS_INLINE F mix(F old, F c, F wOld, F wNew) const {
    const F v = V::add(V::add(V::mul(old, wOld), V::mul(c, wNew)), half);
    return V::whole(V::min(V::max(v, fzero), top));
  }

  // V::N pixels from p, or with m < V::N only the first m: the others are neither read nor written.
  TS_INLINE void write(uint16_t* p, const float* al, int m) const {
    const F alphaIn = V::loadf(al);
    if (!V::any(V::gt(alphaIn, tiny))) return;
    if (m == V::N && solidOK && V::every(V::ge(alphaIn, opaque))) {
      V::fill(p, solid);
      return;
    }
    const F alpha = V::inPlaneOrder(alphaIn);
    const K live = V::gt(alpha, tiny);
    const K solidLanes = solidOK ? V::both(live, V::ge(alpha, opaque)) : V::noLane();
    F r, g, b, a;
    V::load(p, m, r, g, b, a);

    F a0 = V::quotient(a, 65535.0f);
    K writeAlpha = V::everyLane(), ok = live;
    if (scaleA) {
      const K above = V::gt(a0, U);
      writeAlpha = V::no(above);
      if (zeroU) ok = V::both(ok, above);
      else a0 = V::pick(above, V::div(a0, U), a0);
    }
    const F Ap = V::sub(V::add(alpha, a0), V::mul(alpha, a0));
    ok = V::either(V::both(ok, V::ne(Ap, fzero)), solidLanes);
    const F inv = V::div(one, Ap);
    const F wOld = V::mul(V::mul(V::sub(one, alpha), a0), inv);
    const F wNew = V::mul(V::mul(V::set(257.0f), alpha), inv);
    const F N = V::min(V::max(a0, Ap), one);
    const F na = V::add(V::mul(V::mul(N, U), top), half);
    const F naWhole = V::whole(V::min(V::max(na, fzero), alphaTop));
    r = V::pick(ok, r, V::pick(solidLanes, mix(r, col[0], wOld, wNew), sol[0]));
    g = V::pick(ok, g, V::pick(solidLanes, mix(g, col[1], wOld, wNew), sol[1]));
    b = V::pick(ok, b, V::pick(solidLanes, mix(b, col[2], wOld, wNew), sol[2]));
    a = V::pick(ok, a, V::pick(solidLanes, V::pick(writeAlpha, a, naWhole), top));
    V::store(p, m, r, g, b, a);
  }

  // One row run of n pixels, its alphas readable for V::N more. With wholeTail (the alphas after
  // the run are zeros, the mask row's padding, and the buffer row has room for eight pixels from
  // the last group on) AVX2 writes the last partial group as a whole one: those pixels are read
  // and written back unchanged, without the masked tail's loads and stores.
  TS_INLINE void row(uint16_t* s, const float* al, int64_t n, bool wholeTail) const {
    int64_t t = 0;
    for (; t + V::N <= n; t += V::N, s += 4 * V::N) write(s, al + t, V::N);
    if (t < n) write(s, al + t, V::wholeTails && wholeTail ? V::N : int(n - t));
  }
};

#endif



// ---- The plain dab: a mask of row runs, kept while size, hardness and opacity stay, written a
// row run at a time ----

// The plain dab's mask; a curve's table may change in place, so a curve dab always rebuilds it.
const DabMask& plainMask(const Dab& d) {
  if (!d.curve && dabMask.same(d.size, d.W0, d.A, d.aa)) return dabMask;
  auto alphaAt = [&](int64_t d2i) {
    float alpha = d.A;
    if (d.curve) alpha *= d.fade[std::min<int64_t>(int64_t(d.k * float(d2i)), 39999)];
    else if (d.aa) alpha *= d.falloff[d2i];
    return alpha;
  };
  DabMask& m = dabMask;
  m.valid = false;
  const int64_t rs0 = int64_t(-3 - d.R), re0 = int64_t(3 + d.R);
  m.rs = rs0;
  m.rows.assign(size_t(re0 - rs0), {});
  m.alpha.clear();
  for (int64_t i = rs0; i < re0; i++) {
    const int64_t dy2 = (i + 1) * (i + 1);
    if (float(dy2) >= d.limit2) continue;
    // the row's pixels inside the disc form one run; find its exact ends once
    const float half = std::sqrt(std::max(0.0f, d.limit2 - float(dy2))) + 1;
    int64_t jlo = std::max(rs0, int64_t(std::floor(-half - 1)));
    int64_t jhi = std::min(re0, int64_t(std::ceil(half - 1)) + 1);
    auto inside = [&](int64_t j) { return float((j + 1) * (j + 1) + dy2) < d.limit2; };
    while (jlo < jhi && !inside(jlo)) jlo++;
    while (jhi > jlo && !inside(jhi - 1)) jhi--;
    DabMask::Row& row = m.rows[size_t(i - rs0)];
    row.jlo = jlo, row.jhi = jhi, row.at = m.alpha.size();
    for (int64_t j = jlo; j < jhi; j++) m.alpha.push_back(alphaAt((j + 1) * (j + 1) + dy2));
    m.alpha.insert(m.alpha.end(), 16, 0.0f);
  }
  m.size = d.size, m.W0 = d.W0, m.A = d.A, m.aa = d.aa, m.valid = true;
  return m;
}

// Each of the mask's row runs clipped to the box, as put(buffer pixel, alphas, count, wholeTail):
// wholeTail when the run ends where the mask row does (zero alphas follow) and the buffer row has
// room for a whole last group of eight.
template <class Put>
__attribute__((always_inline)) inline void forPlainRows(const Dab& d, const DabMask& m, Put put) {
  for (int64_t i = std::max(d.rs, m.rs); i < d.re && i - m.rs < int64_t(m.rows.size()); i++) {
    const DabMask::Row& row = m.rows[size_t(i - m.rs)];
    const int64_t jlo = std::max(row.jlo, d.cs), jhi = std::min(row.jhi, d.ce);
    if (jlo >= jhi) continue;
    const int64_t n = jhi - jlo;
    put(d.buf + 4 * ((d.iy + i) * d.W + d.ix + jlo), m.alpha.data() + row.at + (jlo - row.jlo), n,
        jhi == row.jhi && d.ix + jlo + (n + 7) / 8 * 8 <= d.W);
  }
}

#if defined(TS_PLANAR)
// The wide rows of one dab share one set of its constants; the rows are written inline, without
// a call for each row.
TS_AVX2 void writePlainRowsAvx2(const Dab& d, const DabMask& m, const uint16_t* solid) {
  const DabRows<wide::Avx2> rows(d.col, solid, d.U0);
  forPlainRows(d, m, [&rows](uint16_t* s, const float* al, int64_t n, bool wholeTail)
                         __attribute__((always_inline)) { rows.row(s, al, n, wholeTail); });
}
TS_AVX512 void writePlainRowsAvx512(const Dab& d, const DabMask& m, const uint16_t* solid) {
  const DabRows<wide::Avx512> rows(d.col, solid, d.U0);
  forPlainRows(d, m, [&rows](uint16_t* s, const float* al, int64_t n, bool wholeTail)
                         __attribute__((always_inline)) { rows.row(s, al, n, wholeTail); });
}
#endif

// The mask's rows clipped to the box, into the stroke buffer.
void writePlainRows(const Dab& d, const DabMask& m) {
  const uint16_t solid[4] = {uint16_t(int(d.col[0] * 257 + 0.5f)), uint16_t(int(d.col[1] * 257 + 0.5f)),
                             uint16_t(int(d.col[2] * 257 + 0.5f)), 65535};
#if defined(TS_PLANAR)
  if (planar::useAvx512()) return writePlainRowsAvx512(d, m, solid);
  if (planar::useAvx2()) return writePlainRowsAvx2(d, m, solid);
#endif
  forPlainRows(d, m, [&](uint16_t* s, const float* al, int64_t n, bool) {
#if defined(__SSE2__)
    writeRowSse2(s, al, n, d.col, solid, d.U0);
#else
    for (int64_t t = 0; t < n; t++, s += 4)
      if (al[t] > 0.0001f) paintPixel(s, al[t], d.col, d.U0, solid);
#endif
  });
}

// ---- The general dab, pixel by pixel: the disc, one modifier per option, then the write. The
// modifiers run in the order paintPixelOfDab calls them: each rounds its product, so the order
// is part of the stored values ----

// Pick-up: the colour and alpha come from the stroke object's pick-up grid.
inline void pickUp(const Dab& d, DabPixel& p, float dx, float dy) {
  mazok[cm].pickup.calculateCurquadPut(dx + 3 + d.R, dy + 3 + d.R, 2 * (3 + d.R));
  float cr, cg, cb, ca;
  mazok[cm].pickup.calculateColor(cr, cg, cb, ca);
  p.col[0] = cr, p.col[1] = cg, p.col[2] = cb;
  p.Mp = ca;
  p.alpha = d.opacity / 255 * ca;
}


// The brush gradient: radial (mode 0) by squared distance, else linear along the dab's angle.
inline void gradient(const Dab& d, DabPixel& p, int64_t i, int64_t j, float d2) {
  float q;
  if (d.gradMode == 0) {
    q = d2 / d.limit2;
  } else {
    const float u = float(j - d.cs) + d.fx0, v = float(i - d.rs) + d.fy0;
    q = std::fabs(d.R - ((d.R - u) * d.cosT - (d.R - v) * d.sinT)) / d.size;
  }
  _rgbaf gc = d.B->gradient.getRgbaf(q);
  if (d.lab) mlab.convertGrad(&gc);
  const float k = d.gradAmount;
  p.col[0] = (1 - k) * p.col[0] + 255 * gc.r * k;
  p.col[1] = (1 - k) * p.col[1] + 255 * gc.g * k;
  p.col[2] = (1 - k) * p.col[2] + 255 * gc.b * k;
  p.alpha *= gc.a;
}

// The disc's edge: the soft fall-off without a hardness curve, the curve's edge softening with one.
inline void discEdge(const Dab& d, DabPixel& p, float d2) {
  if (d.aa && !d.curve)
    p.alpha *= d.falloff ? d.falloff[int64_t(d2)] : edgeFalloff(std::sqrt(d2) / d.Rp, d.Rp, d.W0, d.boost);
  if (d.edgeAA && (d2 > d.inner2 || d.size < 20)) {
    const float e = std::min(3.0f, 1 + 0.0075f * d2);
    if (d2 > (d.R - e) * (d.R - e)) p.alpha = std::max(0.0f, p.alpha * (1 - (std::sqrt(d2) - (d.R - e)) / e));
  }
}



// Double brush, partner object: the dab raises the mask instead of painting, capped by the
// transparency.
inline void writeMask(const Dab& d, const DabPixel& p, int64_t pixel) {
  const float m = d.mask[pixel] / 65535.0f;
  const float v = std::min(d.U0, (1 - p.alpha) * m + p.alpha);
  d.mask[pixel] = uint16_t(int(std::max(m, v) * 65535 + 0.5f));
}

// One pixel of the general dab at offset (i, j), inside the disc at squared distance d2.
void paintPixelOfDab(const Dab& d, int64_t i, int64_t j, float dx, float dy, float d2) {
  const int64_t px = d.ix + j, py = d.iy + i;
  const int64_t index = d.seamless ? 4 * (wrap(px, d.W) + wrap(py, d.H) * d.W) : 4 * (px + py * d.W);
  if (index < 0 || index >= d.total - 3) return;
  const int64_t pixel = index / 4;

  DabPixel p;
  p.alpha = d.A;
  p.col[0] = d.col[0], p.col[1] = d.col[1], p.col[2] = d.col[2];
  p.Mp = d.M;
  p.U = d.U0;
  if (d.pickMode) pickUp(d, p, dx, dy);
  if (d.wet && d.texMode != 50) p.alpha = d.opacity / 255;
  if (d.curve) p.alpha *= d.fade[std::min<int64_t>(int64_t(d.k * d2), 39999)];
  if (d.cloneOn) cloneSource(p, index);
  if (d.gradMode != -1) gradient(d, p, i, j, d2);
  discEdge(d, p, d2);
  if (d.maskReader) doubleBrushMask(d, p, pixel);
  if (d.texOn) texture(d, p, px, py);
  if (d.paper) d.D->doctex.calculate(px, py, p.alpha);

  if (p.alpha <= 0.0001f && !d.maskReader) return;
  if (d.maskWriter) writeMask(d, p, pixel);
  else writeStroke(d, p, d.buf + index, pixel);
}

// The general dab: every pixel of the box inside the disc.
void paintGeneralDab(const Dab& d) {
  for (int64_t i = d.rs; i < d.re; i++) {
    const float dy = float(i) + d.fy0;
    const float dy2 = dy * dy;
    if (dy2 >= d.limit2) continue;
    // columns inside the disc (one pixel of slack; the exact test follows)
    const float half = std::sqrt(std::max(0.0f, d.limit2 - dy2)) + 1;
    const int64_t jlo = std::max(d.cs, int64_t(std::floor(-half - d.fx0)));
    const int64_t jhi = std::min(d.ce, int64_t(std::ceil(half - d.fx0)) + 1);
    for (int64_t j = jlo; j < jhi; j++) {
      const float dx = float(j) + d.fx0;
      const float d2 = dx * dx + dy2;
      if (d2 >= d.limit2) continue;
      paintPixelOfDab(d, i, j, dx, dy, d2);
    }
  }
}

}  // namespace


namespace dabpx {

int64_t wrap(int64_t v, int64_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}

// Clone stamp: the source's colour, and its alpha on top of the dab's.
void cloneSource(DabPixel& p, int64_t index) {
  myclone.calculate(index, p.col, p.cloneAlpha);
  p.alpha *= p.cloneAlpha;
}

// Double brush, main object: the partner's mask shapes the dab.
void doubleBrushMask(const Dab& d, DabPixel& p, int64_t pixel) {
  const float m = d.mask[pixel] / 65535.0f;
  p.X = 1 - (d.B->invertMask ? m : 1 - m) * d.B->dblEffect.cur;
  p.alpha *= p.X;
}

// Brush texture at canvas pixel (px, py): its grey changes alpha and transparency by the
// texture mode, its colour (or grey) tints the colour.
void texture(const Dab& d, DabPixel& p, int64_t px, int64_t py) {
  const _brush& B = *d.B;
  const _dabtexture& tex = *d.tex;
  const int64_t tw = d.tw, th = d.th;
  const float texEffect = d.texEffect;
  float* col = p.col;
  int64_t tx = px, ty = py;
  if (d.seamless) {
    if (tx < 0) tx += ((-tx) / tw + 1) * tw;
    if (ty < 0) ty += ((-ty) / th + 1) * th;
  }
  tx += std::clamp(B.texOffsetX, 0, 999999);
  ty += std::clamp(B.texOffsetY, 0, 999999);
  tx = wrap(tx, tw * 2), ty = wrap(ty, th * 2);
  int64_t tx2, ty2;
  if (B.texMirror) {
    tx2 = (tx / tw) & 1 ? tw - 1 - tx % tw : tx % tw;
    ty2 = (ty / th) & 1 ? th - 1 - ty % th : ty % th;
  } else {
    tx2 = tx % tw, ty2 = ty % th;
  }
  const int64_t l = tx2 + tw * ty2;
  const float gr = tex.grey[l] / 255.0f;
  const int Q = tex.channels;
  float ta = 1;
  if (d.texColour) {
    if (Q > 2 && tex.colour) {
      const uint8_t* tc = tex.colour + l * Q;
      float t3[3] = {float(tc[0]), float(tc[1]), float(tc[2])};
      if (Q == 4) {
        ta = tc[3] / 255.0f;
        for (int c = 0; c < 3; c++) t3[c] = float(int(t3[c] * ta + (1 - ta) * col[c]));
      }
      if (d.D->colorMode == 0) {
        for (int c = 0; c < 3; c++) col[c] = col[c] * (1 - texEffect) + (t3[c] / 255) * col[c] * texEffect;
      } else {
        col[0] = col[0] * (1 - texEffect) + (t3[0] / 255) * col[0] * texEffect;
        col[1] = col[1] * (1 - texEffect) + std::min(255.0f, t3[1] * col[1] / 128) * texEffect;
        col[2] = col[2] * (1 - texEffect) + (255 - std::min(255.0f, (255 - col[2]) * (255 - t3[2]) / 128)) * texEffect;
      }
    } else {
      const int n = d.D->colorMode == 0 ? 3 : 1;
      for (int c = 0; c < n; c++) col[c] = col[c] * (1 - texEffect) + col[c] * gr * texEffect;
    }
  }
  float& alpha = p.alpha;
  float& U = p.U;
  if (d.texMode == 50) {
    if (B.texAffectOpacity) alpha = std::max(0.0f, (1 - texEffect) * alpha + (alpha - (1 - alpha) * gr) * texEffect);
    if (B.texAffectTransparency) U = std::max(0.0f, (1 - texEffect) * U + (U - (1 - alpha) * gr) * texEffect);
  } else if (d.texMode == 21) {
    if (B.texAffectOpacity) alpha = std::max(0.0f, alpha - gr * texEffect);
    if (B.texAffectTransparency) U = std::max(0.0f, U - gr * texEffect);
  } else if (d.texMode == 3) {
    if (B.texAffectOpacity) alpha *= 1 - gr * texEffect;
    if (B.texAffectTransparency) U *= 1 - gr * texEffect;
  }
  if (d.texColour && Q == 4) U = U * (1 - texEffect) + ta * U * texEffect;
}

// The stroke-buffer write of a shaped pixel: an opaque dab under full transparency writes
// without reading; below 1 the blend keeps the stroke under its transparency, and wet paint
// stores its own alpha.
void writeStroke(const Dab& d, const DabPixel& p, uint16_t* s, int64_t pixel) {
  const float alpha = p.alpha, U = p.U;
  if (alpha >= d.solidAlpha && U >= d.solidU && d.gradMode == -1 && !d.maskReader && !d.texColour) {
    s[0] = uint16_t(int(p.col[0] * 257 + 0.5f));
    s[1] = uint16_t(int(p.col[1] * 257 + 0.5f));
    s[2] = uint16_t(int(p.col[2] * 257 + 0.5f));
    if (!d.wet) {
      s[3] = 65535;
    } else {
      float na = d.texMode == 50 ? 65535.0f : float(int(std::clamp(p.Mp, 0.0f, 1.0f) * 65535 + 0.5f));
      if (d.selOn) {
        const float sv = d.D->mdat[pixel] / 255.0f;
        na = float(int((1 - sv) * s[3] + sv * na + 0.5f));
      }
      s[3] = uint16_t(na);
    }
    return;
  }
  float a0 = s[3] / 65535.0f;
  bool writeAlpha = true;
  if (!d.wet && U < d.capU) {
    if (a0 > U) writeAlpha = false;
    else if (U == 0) return;
    else a0 /= U;
  }
  const float Ap = alpha + a0 - alpha * a0;
  if (Ap == 0) return;
  float Dv = Ap;
  if (d.dither) {
    const double rho = double(xorshf96()) * 0x1p-63;
    if (a0 / 1.8 > rho) Dv = 0.99f * Ap;
  }
  const float inv = 1 / Ap, wOld = (1 - alpha) * a0 * inv, wNew = 257 * alpha * inv;
  for (int c = 0; c < 3; c++) s[c] = uint16_t(std::clamp(int(s[c] * wOld + p.col[c] * wNew + d.colourRound), 0, 65535));
  if (d.cloneOn) Dv = std::min(Dv, p.cloneAlpha);
  float N, Ustore = U;
  if (d.wet) {
    N = alpha * p.Mp + (1 - alpha) * a0;
    if (d.B->invertMask) N = std::min(N, p.X);
    if (d.selOn) {
      const float sv = d.D->mdat[pixel] / 255.0f;
      N = N * sv + a0 * (1 - sv);
    }
    Ustore = 1;
  } else {
    N = std::min(std::max(a0, Dv), p.X);
  }
  // rounding never lifts the stroke above its transparency
  if (writeAlpha) s[3] = uint16_t(std::clamp(int(N * Ustore * 65535 + 0.5f), 0, int(Ustore * 65535)));
}

// The options every dab writer reads from the brush and the document (d.D, d.B set).
void brushOptions(Dab& d) {
  const _brush& B = *d.B;
  const _DOCUMENT* D = d.D;
  d.tex = &_mazok::dabTexture[cm == 1 ? 1 : 0];
  d.texOn = B.textureOn && d.tex->grey && d.tex->width > 0 && d.tex->height > 0;
  d.tw = d.texOn ? d.tex->width : 1, d.th = d.texOn ? d.tex->height : 1;
  // the angle mostly stays from dab to dab
  thread_local float angle = 0, cosT = 1, sinT = 0;
  if (B.angle.cur != angle || std::signbit(B.angle.cur) != std::signbit(angle)) {
    const double theta = B.angle.cur * M_PI / 180;
    angle = B.angle.cur, cosT = float(std::cos(theta)), sinT = float(std::sin(theta));
  }
  d.cosT = cosT, d.sinT = sinT;
  d.aa = _mazok::antialiasing != 0;
  d.wet = dilurfl;
  d.seamless = seaml.on != 0;
  d.selOn = D->selectEnable && D->mdat;
  d.cloneOn = B.cloneOn;
  d.paper = D->doctex.on && B.paperOn;
  d.lab = D->isColorModeLAB();
  d.gradMode = B.gradMode;
  d.gradAmount = B.grad.cur;
  d.texColour = d.texOn && B.texAffectColor;
  d.U0 = B.transparency.cur;
  d.texEffect = B.texEffect.cur;
  d.texMode = B.textureMode;
}

}  // namespace dabpx

void _layer::putCircle(float x, float y, float r, float g, float b, float a) {
  _DOCUMENT* D = docOfLayer(this);
  if (!D && doc) D = &doc[cd];
  if (!D || !brush) return;
  Crumb crumb("putCircle");
  _brush& B = *brush;
  Dab d;
  d.D = D, d.B = &B;
  d.W = D->canvas.docWidth, d.H = D->canvas.docHeight;
  d.buf = D->ldataf;
  d.size = B.size.cur;
  // Nothing reaches the pixels from a position or size that is not a finite number on the canvas's scale.
  if (!d.buf || d.W <= 0 || d.H <= 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(d.size) ||
      d.size <= 0 || std::fabs(x) > 1e8f || std::fabs(y) > 1e8f || d.size > 1e6f)
    return;

  // Roles in a double brush whose second brush paints no colour.
  const _brush* mainB = brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : &B;
  const bool shaped = mainB->doubleBrushOn && !mainB->partnerPaintsColor;
  d.maskWriter = shaped && cm == 1;
  d.maskReader = shaped && cm == 0;
  d.mask = D->dabBuffer16;
  if ((d.maskWriter || d.maskReader) && !d.mask) return;

  ifm(r, 0, 255), ifm(g, 0, 255), ifm(b, 0, 255);
  d.col[0] = r, d.col[1] = g, d.col[2] = b;
  d.M = a;
  ifm(a, 0, 255);
  d.opacity = B.opacity.cur;
  d.A = a * d.opacity / 255;
  d.pickMode = mazok && B.blur.cur < 0.99f && B.colorAmount.cur != 1 && (cm == 0 || mainB->partnerPaintsColor);

  brushOptions(d);
  d.curve = B.hardnessCurveOn;
  if (d.curve && B.fadeTable.size() < 40000) B.makeCircleFade();
  d.fade = B.fadeTable.data();
  d.dither = B.dither;

  // The box of pixels the dab may touch, clipped to the canvas.
  d.R = d.size / 2;
  d.ix = int64_t(x), d.iy = int64_t(y);
  d.cs = int64_t(-3 - d.R), d.ce = int64_t(3 + d.R), d.rs = d.cs, d.re = d.ce;
  if (!d.seamless) {
    d.cs = std::max(d.cs, -d.ix), d.rs = std::max(d.rs, -d.iy);
    d.ce = std::min(d.ce, d.W - d.ix), d.re = std::min(d.re, d.H - d.iy);
    if (d.cs >= d.ce || d.rs >= d.re) return;
  }

  // The disc: its soft edge, its reach and the hardness curve's scale.
  d.Rp = d.R + 0.6f;
  d.W0 = std::min((d.Rp - 2.89f) / d.Rp, B.hardness.max);
  d.boost = (2.89f / d.Rp) * (2.89f / d.Rp);
  d.limit2 = d.aa ? (d.R + 2) * (d.R + 2) : d.R * d.R;
  d.inner2 = (d.R - d.R / 20 - 2) * (d.R - d.R / 20 - 2);
  d.k = 1 / ((d.size / 400) * (d.size / 400));
  d.fx0 = float(d.ix) - x + 1, d.fy0 = float(d.iy) - y + 1;
  d.wholePixel = d.fx0 == 1 && d.fy0 == 1;
  if (d.aa && !d.curve && d.wholePixel)
    d.falloff = falloffCache.get(d.Rp, d.W0, d.boost, int64_t(d.limit2) + 1);
  d.edgeAA = d.aa && d.curve && (d.size < 100);
  d.total = d.W * d.H * 4;

  // Plain dabs on whole pixels (the usual case) take the mask and row writes, with nothing per
  // pixel but the write; they give the same values as the general dab.
  const bool plain = !d.pickMode && !d.cloneOn && d.gradMode == -1 && !d.texOn && !d.paper && !d.maskReader &&
                     !d.maskWriter && !d.wet && !d.dither && !d.seamless && d.wholePixel && !d.edgeAA &&
                     d.size <= 4000 && (d.curve || !d.aa || d.falloff);
  if (plain) writePlainRows(d, plainMask(d));
  else paintGeneralDab(d);
  // A plain store: a locked exchange would wait for every store of the dab to drain before the
  // next dab's loads could start. The frame that reads the flag sees the dab's pixels with it.
  D->needRedraw.store(1, std::memory_order_release);
}
