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
#include "document/_seamless.h"
#include "platform/_try.h"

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

// The alphas of a plain dab's rows, unclipped, each row's run followed by eight zeros. Dabs of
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

#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#define TS_DAB_AVX2 1
// The same as QuadWriter, eight pixels at a time. Within each 128-bit half the pixels are
// transposed to planes, so lane order is pixels 0 1 4 5 | 2 3 6 7; the alphas are permuted to
// match. No FMA: the products must round as the scalar ones do.
#define TS_AVX2 __attribute__((target("avx2")))
struct Avx2Row {
  __m256 one, fzero, half, top, alphaTop, U, tiny, opaque, colR, colG, colB, solR, solG, solB, allOnes;
  __m256i solid4, order, zero;
  bool scaleA, solidOK, zeroU;

  TS_AVX2 Avx2Row(const float* col, const uint16_t* solid, float u) {
    one = _mm256_set1_ps(1.0f), fzero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
    top = _mm256_set1_ps(65535.0f), alphaTop = _mm256_set1_ps(float(int(u * 65535)));
    U = _mm256_set1_ps(u), tiny = _mm256_set1_ps(0.0001f), opaque = _mm256_set1_ps(0.999f);
    colR = _mm256_set1_ps(col[0]), colG = _mm256_set1_ps(col[1]), colB = _mm256_set1_ps(col[2]);
    solR = _mm256_set1_ps(float(solid[0])), solG = _mm256_set1_ps(float(solid[1]));
    solB = _mm256_set1_ps(float(solid[2]));
    allOnes = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    solid4 = _mm256_set1_epi64x(
        int64_t(uint64_t(solid[0]) | uint64_t(solid[1]) << 16 | uint64_t(solid[2]) << 32 | uint64_t(solid[3]) << 48));
    order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    zero = _mm256_setzero_si256();
    scaleA = u < 0.999f, solidOK = u >= 1, zeroU = u == 0;
  }

  TS_AVX2 __m256 mix(__m256 old, __m256 c, __m256 wOld, __m256 wNew) const {
    const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(old, wOld), _mm256_mul_ps(c, wNew)), half);
    return _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, fzero), top)));
  }

  // Eight pixels from p, or with m < 8 only the first m: the others are neither read nor written.
  TS_AVX2 void write8(uint16_t* p, const float* a8, int m = 8) const {
    const __m256 alphaIn = _mm256_loadu_ps(a8);
    if (!_mm256_movemask_ps(_mm256_cmp_ps(alphaIn, tiny, _CMP_GT_OQ))) return;
    // each pixel is two 32-bit words of the masked loads and stores
    const __m256i words = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i m0 = _mm256_cmpgt_epi32(_mm256_set1_epi32(m), words);
    const __m256i m1 = _mm256_cmpgt_epi32(_mm256_set1_epi32(m - 4), words);
    auto* v0 = reinterpret_cast<int*>(p);
    auto* v1 = reinterpret_cast<int*>(p + 16);
    if (m == 8 && solidOK && _mm256_movemask_ps(_mm256_cmp_ps(alphaIn, opaque, _CMP_GE_OQ)) == 255) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), solid4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), solid4);
      return;
    }
    const __m256 alpha = _mm256_permutevar8x32_ps(alphaIn, order);
    const __m256 live = _mm256_cmp_ps(alpha, tiny, _CMP_GT_OQ);
    const __m256 solidLanes = solidOK ? _mm256_and_ps(live, _mm256_cmp_ps(alpha, opaque, _CMP_GE_OQ)) : fzero;
    const __m256i p0 = m == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)) : _mm256_maskload_epi32(v0, m0);
    const __m256i p1 =
        m == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)) : _mm256_maskload_epi32(v1, m1);
    const __m256 A = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(p0, zero));
    const __m256 Bv = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(p0, zero));
    const __m256 C = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(p1, zero));
    const __m256 Dv = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(p1, zero));
    const __m256 t0 = _mm256_unpacklo_ps(A, Bv), t1 = _mm256_unpacklo_ps(C, Dv);
    const __m256 t2 = _mm256_unpackhi_ps(A, Bv), t3 = _mm256_unpackhi_ps(C, Dv);
    __m256 r = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 g = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 b = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 a = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));

    __m256 a0 = _mm256_div_ps(a, top);
    __m256 writeAlpha = allOnes, ok = live;
    if (scaleA) {
      const __m256 above = _mm256_cmp_ps(a0, U, _CMP_GT_OQ);
      writeAlpha = _mm256_andnot_ps(above, allOnes);
      if (zeroU) ok = _mm256_and_ps(ok, above);
      else a0 = _mm256_blendv_ps(_mm256_div_ps(a0, U), a0, above);
    }
    const __m256 Ap = _mm256_sub_ps(_mm256_add_ps(alpha, a0), _mm256_mul_ps(alpha, a0));
    ok = _mm256_or_ps(_mm256_and_ps(ok, _mm256_cmp_ps(Ap, fzero, _CMP_NEQ_UQ)), solidLanes);
    const __m256 inv = _mm256_div_ps(one, Ap);
    const __m256 wOld = _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, alpha), a0), inv);
    const __m256 wNew = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(257.0f), alpha), inv);
    const __m256 N = _mm256_min_ps(_mm256_max_ps(a0, Ap), one);
    const __m256 na = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(N, U), top), half);
    const __m256 naWhole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(na, fzero), alphaTop)));
    r = _mm256_blendv_ps(r, _mm256_blendv_ps(mix(r, colR, wOld, wNew), solR, solidLanes), ok);
    g = _mm256_blendv_ps(g, _mm256_blendv_ps(mix(g, colG, wOld, wNew), solG, solidLanes), ok);
    b = _mm256_blendv_ps(b, _mm256_blendv_ps(mix(b, colB, wOld, wNew), solB, solidLanes), ok);
    a = _mm256_blendv_ps(a, _mm256_blendv_ps(_mm256_blendv_ps(a, naWhole, writeAlpha), top, solidLanes), ok);

    const __m256 u0 = _mm256_unpacklo_ps(r, g), u1 = _mm256_unpacklo_ps(b, a);
    const __m256 u2 = _mm256_unpackhi_ps(r, g), u3 = _mm256_unpackhi_ps(b, a);
    const __m256i q0 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(1, 0, 1, 0)));
    const __m256i q1 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m256i q2 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(1, 0, 1, 0)));
    const __m256i q3 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(3, 2, 3, 2)));
    if (m == 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi32(q0, q1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_packus_epi32(q2, q3));
    } else {
      _mm256_maskstore_epi32(v0, m0, _mm256_packus_epi32(q0, q1));
      _mm256_maskstore_epi32(v1, m1, _mm256_packus_epi32(q2, q3));
    }
  }
};

TS_AVX2 void writeRowAvx2(uint16_t* s, const float* al, int64_t n, const float* col, const uint16_t* solid, float U) {
  const Avx2Row row(col, solid, U);
  int64_t t = 0;
  for (; t + 8 <= n; t += 8, s += 32) row.write8(s, al + t);
  if (t < n) row.write8(s, al + t, int(n - t));
}

bool haveAvx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

inline int64_t wrap(int64_t v, int64_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}

}  // namespace

void _layer::putCircle(float x, float y, float r, float g, float b, float a) {
  _DOCUMENT* D = docOfLayer(this);
  if (!D && doc) D = &doc[cd];
  if (!D || !brush) return;
  Crumb crumb("putCircle");
  _brush& B = *brush;
  const int64_t W = D->canvas.docWidth, H = D->canvas.docHeight;
  uint16_t* buf = D->ldataf;
  const float size = B.size.cur;
  // Nothing reaches the pixels from a position or size that is not a finite number on the canvas's scale.
  if (!buf || W <= 0 || H <= 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) || size <= 0 ||
      std::fabs(x) > 1e8f || std::fabs(y) > 1e8f || size > 1e6f)
    return;

  // Roles in a double brush whose second brush paints no colour.
  const _brush* mainB = brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : &B;
  const bool shaped = mainB->doubleBrushOn && !mainB->partnerPaintsColor;
  const bool maskWriter = shaped && cm == 1;
  const bool maskReader = shaped && cm == 0;
  uint16_t* mask = D->dabBuffer16;
  if ((maskWriter || maskReader) && !mask) return;

  ifm(r, 0, 255), ifm(g, 0, 255), ifm(b, 0, 255);
  const float M = a;
  ifm(a, 0, 255);
  const float opacity = B.opacity.cur;
  const float A = a * opacity / 255;
  const bool pickMode = mazok && B.blur.cur < 0.99f && B.colorAmount.cur != 1 && (cm == 0 || mainB->partnerPaintsColor);

  const _dabtexture& tex = _mazok::dabTexture[cm == 1 ? 1 : 0];
  const bool texOn = B.textureOn && tex.grey && tex.width > 0 && tex.height > 0;
  const int64_t tw = texOn ? tex.width : 1, th = texOn ? tex.height : 1;

  if (B.hardnessCurveOn && B.fadeTable.size() < 40000) B.makeCircleFade();
  const float* fade = B.fadeTable.data();
  const double theta = B.angle.cur * M_PI / 180;
  const float cosT = float(std::cos(theta)), sinT = float(std::sin(theta));

  const bool aa = _mazok::antialiasing != 0;
  const bool wet = dilurfl;
  const bool seamless = seaml.on != 0;
  const bool selOn = D->selectOn && D->selectMask;
  const bool cloneOn = B.cloneOn;
  const bool dither = B.dither;
  const bool paper = D->doctex.on && B.paperOn;
  const int gradMode = B.gradMode;
  const float gradAmount = B.grad.cur;
  const bool texColour = texOn && B.texAffectColor;
  const float U0 = B.transparency.cur;
  const float texEffect = B.texEffect.cur;
  const int texMode = B.textureMode;

  // The box of pixels the dab may touch, clipped to the canvas.
  const float R = size / 2;
  const int64_t ix = int64_t(x), iy = int64_t(y);
  int64_t cs = int64_t(-3 - R), ce = int64_t(3 + R), rs = cs, re = ce;
  if (!seamless) {
    cs = std::max(cs, -ix), rs = std::max(rs, -iy);
    ce = std::min(ce, W - ix), re = std::min(re, H - iy);
    if (cs >= ce || rs >= re) return;
  }

  const float Rp = R + 0.6f;
  const float W0 = std::min((Rp - 2.89f) / Rp, B.hardness.max);
  const float boost = (2.89f / Rp) * (2.89f / Rp);
  const float limit2 = aa ? (R + 2) * (R + 2) : R * R;
  const float inner2 = (R - R / 20 - 2) * (R - R / 20 - 2);
  const float k = 1 / ((size / 400) * (size / 400));
  const float fx0 = float(ix) - x + 1, fy0 = float(iy) - y + 1;  // sub-pixel part of the offsets
  const bool wholePixel = fx0 == 1 && fy0 == 1;
  const float* falloff = nullptr;
  if (aa && !B.hardnessCurveOn && wholePixel) falloff = falloffCache.get(Rp, W0, boost, int64_t(limit2) + 1);
  const bool edgeAA = aa && B.hardnessCurveOn && (size < 100);
  const int64_t total = W * H * 4;

  // Plain dabs on whole pixels (the usual case) take a loop with nothing per pixel but the
  // fall-off and the write; it gives the same values as the general loop below.
  const bool plain = !pickMode && !cloneOn && gradMode == -1 && !texOn && !paper && !maskReader && !maskWriter &&
                     !wet && !dither && !seamless && wholePixel && !edgeAA && size <= 4000 &&
                     (B.hardnessCurveOn || !aa || falloff);
  if (plain) {
    const float col[3] = {r, g, b};
    const uint16_t solid[4] = {uint16_t(int(r * 257 + 0.5f)), uint16_t(int(g * 257 + 0.5f)),
                               uint16_t(int(b * 257 + 0.5f)), 65535};
    const bool curve = B.hardnessCurveOn;
#if defined(TS_DAB_AVX2)
    const bool avx2 = _mazok::dabAvx2 && haveAvx2();
#endif
    auto alphaAt = [&](int64_t d2i) {
      float alpha = A;
      if (curve) alpha *= fade[std::min<int64_t>(int64_t(k * float(d2i)), 39999)];
      else if (aa) alpha *= falloff[d2i];
      return alpha;
    };
    // The curve's table may change in place, so a curve dab always rebuilds the mask.
    if (curve || !dabMask.same(size, W0, A, aa)) {
      DabMask& m = dabMask;
      m.valid = false;
      const int64_t rs0 = int64_t(-3 - R), re0 = int64_t(3 + R);
      m.rs = rs0;
      m.rows.assign(size_t(re0 - rs0), {});
      m.alpha.clear();
      for (int64_t i = rs0; i < re0; i++) {
        const int64_t dy2 = (i + 1) * (i + 1);
        if (float(dy2) >= limit2) continue;
        // the row's pixels inside the disc form one run; find its exact ends once
        const float half = std::sqrt(std::max(0.0f, limit2 - float(dy2))) + 1;
        int64_t jlo = std::max(rs0, int64_t(std::floor(-half - 1)));
        int64_t jhi = std::min(re0, int64_t(std::ceil(half - 1)) + 1);
        auto inside = [&](int64_t j) { return float((j + 1) * (j + 1) + dy2) < limit2; };
        while (jlo < jhi && !inside(jlo)) jlo++;
        while (jhi > jlo && !inside(jhi - 1)) jhi--;
        DabMask::Row& row = m.rows[size_t(i - rs0)];
        row.jlo = jlo, row.jhi = jhi, row.at = m.alpha.size();
        for (int64_t j = jlo; j < jhi; j++) m.alpha.push_back(alphaAt((j + 1) * (j + 1) + dy2));
        m.alpha.insert(m.alpha.end(), 8, 0.0f);
      }
      m.size = size, m.W0 = W0, m.A = A, m.aa = aa, m.valid = true;
    }
    const DabMask& m = dabMask;
    for (int64_t i = std::max(rs, m.rs); i < re && i - m.rs < int64_t(m.rows.size()); i++) {
      const DabMask::Row& row = m.rows[size_t(i - m.rs)];
      const int64_t jlo = std::max(row.jlo, cs), jhi = std::min(row.jhi, ce);
      if (jlo >= jhi) continue;
      uint16_t* s = buf + 4 * ((iy + i) * W + ix + jlo);
      const float* al = m.alpha.data() + row.at + (jlo - row.jlo);
      const int64_t n = jhi - jlo;
#if defined(TS_DAB_AVX2)
      if (avx2) {
        writeRowAvx2(s, al, n, col, solid, U0);
        continue;
      }
#endif
#if defined(__SSE2__)
      writeRowSse2(s, al, n, col, solid, U0);
#else
      for (int64_t t = 0; t < n; t++, s += 4)
        if (al[t] > 0.0001f) paintPixel(s, al[t], col, U0, solid);
#endif
    }
    D->needRedraw.exchange(1);
    return;
  }

  for (int64_t i = rs; i < re; i++) {
    const float dy = float(i) + fy0;
    const float dy2 = dy * dy;
    if (dy2 >= limit2) continue;
    // columns inside the disc (one pixel of slack; the exact test follows)
    const float half = std::sqrt(std::max(0.0f, limit2 - dy2)) + 1;
    const int64_t jlo = std::max(cs, int64_t(std::floor(-half - fx0)));
    const int64_t jhi = std::min(ce, int64_t(std::ceil(half - fx0)) + 1);
    const int64_t py = iy + i;
    for (int64_t j = jlo; j < jhi; j++) {
      const float dx = float(j) + fx0;
      const float d2 = dx * dx + dy2;
      if (d2 >= limit2) continue;
      const int64_t px = ix + j;
      int64_t index;
      if (seamless) index = 4 * (wrap(px, W) + wrap(py, H) * W);
      else index = 4 * (px + py * W);
      if (index < 0 || index >= total - 3) continue;
      const int64_t pixel = index / 4;

      const int64_t idx = std::min<int64_t>(int64_t(k * d2), 39999);
      float alpha = A;
      float col[3] = {r, g, b};
      float Mp = M;
      if (pickMode) {
        mazok[cm].pickup.calculateCurquadPut(dx + 3 + R, dy + 3 + R, 2 * (3 + R));
        float cr, cg, cb, ca;
        mazok[cm].pickup.calculateColor(cr, cg, cb, ca);
        col[0] = cr, col[1] = cg, col[2] = cb;
        Mp = ca;
        alpha = opacity / 255 * ca;
      }
      if (wet && texMode != 50) alpha = opacity / 255;
      if (B.hardnessCurveOn) alpha *= fade[idx];
      float cloneAlpha = 1;
      if (cloneOn) {
        myclone.calculate(index, col, cloneAlpha);
        alpha *= cloneAlpha;
      }
      if (gradMode != -1) {
        float p;
        if (gradMode == 0) {
          p = d2 / limit2;
        } else {
          const float u = float(j - cs) + fx0, v = float(i - rs) + fy0;
          p = std::fabs(R - ((R - u) * cosT - (R - v) * sinT)) / size;
        }
        // pending: Lab documents convert the gradient colour first
        _rgbaf gc = B.gradient.getRgbaf(p);
        col[0] = (1 - gradAmount) * col[0] + 255 * gc.r * gradAmount;
        col[1] = (1 - gradAmount) * col[1] + 255 * gc.g * gradAmount;
        col[2] = (1 - gradAmount) * col[2] + 255 * gc.b * gradAmount;
        alpha *= gc.a;
      }
      if (aa && !B.hardnessCurveOn) {
        alpha *= falloff ? falloff[int64_t(d2)] : edgeFalloff(std::sqrt(d2) / Rp, Rp, W0, boost);
      }
      if (edgeAA && (d2 > inner2 || size < 20)) {
        const float e = std::min(3.0f, 1 + 0.0075f * d2);
        if (d2 > (R - e) * (R - e)) alpha = std::max(0.0f, alpha * (1 - (std::sqrt(d2) - (R - e)) / e));
      }
      float X = 1;
      if (maskReader) {
        const float m = mask[pixel] / 65535.0f;
        X = 1 - (B.invertMask ? m : 1 - m) * B.dblEffect.cur;
        alpha *= X;
      }
      float U = U0;
      if (texOn) {
        int64_t tx = px, ty = py;
        if (seamless) {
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
        if (texColour) {
          if (Q > 2 && tex.colour) {
            const uint8_t* tc = tex.colour + l * Q;
            float t3[3] = {float(tc[0]), float(tc[1]), float(tc[2])};
            if (Q == 4) {
              ta = tc[3] / 255.0f;
              for (int c = 0; c < 3; c++) t3[c] = float(int(t3[c] * ta + (1 - ta) * col[c]));
            }
            if (D->colorMode == 0) {
              for (int c = 0; c < 3; c++) col[c] = col[c] * (1 - texEffect) + (t3[c] / 255) * col[c] * texEffect;
            } else {
              col[0] = col[0] * (1 - texEffect) + (t3[0] / 255) * col[0] * texEffect;
              col[1] = col[1] * (1 - texEffect) + std::min(255.0f, t3[1] * col[1] / 128) * texEffect;
              col[2] = col[2] * (1 - texEffect) +
                       (255 - std::min(255.0f, (255 - col[2]) * (255 - t3[2]) / 128)) * texEffect;
            }
          } else {
            const int n = D->colorMode == 0 ? 3 : 1;
            for (int c = 0; c < n; c++) col[c] = col[c] * (1 - texEffect) + col[c] * gr * texEffect;
          }
        }
        if (texMode == 50) {
          if (B.texAffectOpacity) alpha = std::max(0.0f, (1 - texEffect) * alpha + (alpha - (1 - alpha) * gr) * texEffect);
          if (B.texAffectTransparency) U = std::max(0.0f, (1 - texEffect) * U + (U - (1 - alpha) * gr) * texEffect);
        } else if (texMode == 21) {
          if (B.texAffectOpacity) alpha = std::max(0.0f, alpha - gr * texEffect);
          if (B.texAffectTransparency) U = std::max(0.0f, U - gr * texEffect);
        } else if (texMode == 3) {
          if (B.texAffectOpacity) alpha *= 1 - gr * texEffect;
          if (B.texAffectTransparency) U *= 1 - gr * texEffect;
        }
        if (texColour && Q == 4) U = U * (1 - texEffect) + ta * U * texEffect;
      }
      if (paper) D->doctex.calculate(px, py, alpha);

      // write
      if (alpha <= 0.0001f && !maskReader) continue;
      uint16_t* s = buf + index;
      if (maskWriter) {
        const float m = mask[pixel] / 65535.0f;
        const float v = std::min(U0, (1 - alpha) * m + alpha);
        mask[pixel] = uint16_t(int(std::max(m, v) * 65535 + 0.5f));
        continue;
      }
      // an opaque dab under full transparency writes without reading; below 1 the blend keeps
      // the stroke under its transparency
      if (alpha >= 0.999f && U >= 1 && gradMode == -1 && !maskReader && !texColour) {
        s[0] = uint16_t(int(col[0] * 257 + 0.5f));
        s[1] = uint16_t(int(col[1] * 257 + 0.5f));
        s[2] = uint16_t(int(col[2] * 257 + 0.5f));
        if (!wet) {
          s[3] = 65535;
        } else {
          float na = texMode == 50 ? 65535.0f : float(int(std::clamp(Mp, 0.0f, 1.0f) * 65535 + 0.5f));
          if (selOn) {
            const float sv = D->selectMask[pixel] / 255.0f;
            na = float(int((1 - sv) * s[3] + sv * na + 0.5f));
          }
          s[3] = uint16_t(na);
        }
        continue;
      }
      float a0 = s[3] / 65535.0f;
      bool writeAlpha = true;
      if (!wet && U < 0.999f) {
        if (a0 > U) writeAlpha = false;
        else if (U == 0) continue;
        else a0 /= U;
      }
      const float Ap = alpha + a0 - alpha * a0;
      if (Ap == 0) continue;
      float Dv = Ap;
      if (dither) {
        const double rho = double(xorshf96()) * 0x1p-63;
        if (a0 / 1.8 > rho) Dv = 0.99f * Ap;
      }
      const float inv = 1 / Ap, wOld = (1 - alpha) * a0 * inv, wNew = 257 * alpha * inv;
      for (int c = 0; c < 3; c++) s[c] = uint16_t(std::clamp(int(s[c] * wOld + col[c] * wNew + 0.5f), 0, 65535));
      if (cloneOn) Dv = std::min(Dv, cloneAlpha);
      float N, Ustore = U;
      if (wet) {
        N = alpha * Mp + (1 - alpha) * a0;
        if (B.invertMask) N = std::min(N, X);
        if (selOn) {
          const float sv = D->selectMask[pixel] / 255.0f;
          N = N * sv + a0 * (1 - sv);
        }
        Ustore = 1;
      } else {
        N = std::min(std::max(a0, Dv), X);
      }
      // rounding never lifts the stroke above its transparency
      if (writeAlpha) s[3] = uint16_t(std::clamp(int(N * Ustore * 65535 + 0.5f), 0, int(Ustore * 65535)));
    }
  }
  D->needRedraw.exchange(1);
}
