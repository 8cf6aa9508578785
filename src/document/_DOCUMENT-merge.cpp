// Merging layers into one and dropping a layer's paint into the layer below.
//
// Merge down and the drops blend pixel by pixel with one rule (mergePixel; unmasked normal rows go
// through mergeRow, the same operations on four or eight pixels at once); the folder, the visible
// image and bundles with folders or clipping groups are flattened instead.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "platform/_planar.h"
#include "platform/_globalMATH.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_shaders.h"
#include "tools/_mtexttool.h"
#include "windows/_wnd.h"

namespace {

constexpr double k255 = 0.0039215686;

void markLayersPanel() {
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

// How one layer's pixels go into another.
struct MergeRule {
  float opacity = 1;       // the source layer's
  int mode = 0;            // its blend mode
  bool clip = false;       // the source is clipped and the target is not
  bool viaBlend = false;   // a masked source: always through the blend modes
  double threshold = 0.999;
  bool round = true;       // +0.5 before truncating
  int colorMode = 0;
  // the weights over an opaque destination by source alpha (simple rules on vector rows), or null
  const struct OpaqueWeights* opaque = nullptr;
  // the same in integers (simple rules on AVX-512 rows), or null
  const struct OpaqueIntegers* integers = nullptr;
  // the same in word products (AVX-512 rows with byte permutes and word dot products), or null
  const struct OpaqueWords* words = nullptr;
};

// What mergePixel's arithmetic gives, by source alpha 0..255, over a destination of alpha 255:
// the two weights, the alpha bits of the result and what the pixel becomes (made lane by lane with
// the row code's own operations, so a row may look them up instead of dividing).
struct OpaqueWeights {
  static constexpr int32_t kBlend = 0, kSource = 1, kKeep = 2;
  alignas(64) double a[256], b[256];
  alignas(64) int32_t alphaBits[256], what[256];
};

// mergePixel of a simple rule over a destination of alpha 255 in integers. There the two weights
// add up to 1 (a = (1 - O) U / V, b = O / V and V = (1 - O) U + O), so a channel d under source s
// becomes d + floor(e b + add), e = s - d. e b is taken in fixed point with 44 fraction bits, b in
// two 22-bit halves so that each product fits 32 bits; its error on e b is at most 255 * 2^-45
// (7.3e-12), half of kMargin (2^-36). The doubles stay within 3.8e-12 of d + e b + add when
// |a + b - 1| is at most 2^-46 (255 of that, and their three roundings under 256), so where
// e b + add lies no nearer a whole number than kMargin both fall in the same unit and the bytes
// agree. Nearer (e = 0 without rounding, and rare ties), the answer is looked up: it was made by
// the doubles themselves for each destination byte. Alphas whose weights do not add up that
// closely, or that take the source as it is, have no integer form and keep the doubles.
struct OpaqueIntegers {
  static constexpr int kShift = 22;
  static constexpr int32_t kOne = 1 << kShift;  // 1 in the high half's units
  static constexpr int32_t kLow = kOne - 1;
  static constexpr int32_t kMargin = 1 << 8;    // in the low half's units (2^-44)
  static constexpr int32_t kSlow = 1 << 23;     // this alpha has no integer form
  static constexpr int kMaxLookups = 16384;     // more (alpha, e) pairs to look up: no integer form
  // by source alpha: the high half of the source's weight b (units of 2^-22, bits 0..22), kSlow,
  // and the result's alpha in the top byte; and the low half (units of 2^-44)
  alignas(64) int32_t entry[256];
  alignas(64) int32_t low[256];
  int32_t add = 0;                // add in units of 2^-22
  std::vector<int32_t> lookupAt;  // by alpha * 512 + e + 255: where the pair's answers start, or -1
  std::vector<uint8_t> answers;   // 256 for each pair, by destination byte

  static constexpr int32_t kNearBits = kLow & ~(2 * kMargin - 1);  // the low half's bits from 2 kMargin up

  // e b + add for weight halves (high, low): its whole part, and whether it lies within kMargin
  // of a whole number (the row code does the same in its lanes). Raised by kMargin first, it is
  // near when its fraction is below 2 kMargin: the high half's fraction bits and the low half's
  // kNearBits all 0. Where it is not near, the raise did not reach the next whole number.
  static int32_t whole(int32_t e, int32_t high, int32_t low, int32_t add, bool& near) {
    const int32_t lo = e * low + kMargin, t = e * high + add + (lo >> kShift);
    near = (t & kLow) == 0 && (lo & kNearBits) == 0;
    return t >> kShift;
  }
};

#ifdef TS_PLANAR
// The integer form again, cheaper per channel: a channel is floor((s B + d (2^30 - B) + C) / 2^30)
// = d + floor((e B + C) / 2^30), B a 30-bit weight and C = add 2^30, taken exactly in 32-bit lanes
// as two word dot products (each channel's (s, d) as a pair of words, against B's and 2^30 - B's
// high 15 bits, then their low 15). B need not be the weight rounded: it is chosen, alpha by alpha,
// so that every e the integer form settles gets the very unit that form gives, checked for all
// 511 e's, so the rows need no near test. Where A times one step does that for every alpha the
// rows multiply instead of looking B up. Where the integer form looks up its answer, only e = 0
// without rounding is taken here: the doubles give d or d - 1 there, by a bit for each (alpha, d).
// An alpha with any other lookup, no such weight, or a result alpha other than 255 sends its
// groups back to the integer form.
struct OpaqueWords {
  static constexpr int kHalf = 15;
  static constexpr int64_t kOne = int64_t(1) << (2 * kHalf);
  static constexpr uint32_t kOther = 1u << 31;  // this alpha's groups take the integer form
  alignas(64) uint32_t weight[256];              // by source alpha: B (1 .. 2^30 - 1), or kOther
  alignas(64) uint32_t lower[256 * 8];           // by alpha * 256 + d: e = 0 gives d - 1
  int32_t add = 0;                               // C in units of 2^-30
  int32_t step = 0;                              // when not 0, A step serves every alpha as B (no lookup)
};
#endif

MergeRule ruleFor(const _DOCUMENT& d, const _layer& src, const _layer& dst, bool mergeDown) {
  MergeRule r;
  r.opacity = src.opacity;
  r.mode = src.blendMode;
  r.clip = src.clipping && !dst.clipping;
  r.threshold = mergeDown ? 0.99 : 0.999;
  r.round = !mergeDown;
  r.colorMode = d.colorMode;
  return r;
}

// Source pixel s of alpha A (0..255, already weighted) over destination d; factor scales its
// cover (a mask above the source).
inline void mergePixel(const MergeRule& r, const uint8_t* s, double A, double factor, uint8_t* d) {
  if (A <= 0) return;
  const double O = A * r.opacity * k255 * factor;
  const double U = d[3] * k255;
  const double Up = r.clip ? 1.0 : U;
  const double V = O + Up - O * Up;
  if (V <= 0) return;
  if (r.mode <= 0 && !r.viaBlend) {
    if (O == 1.0) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    } else {
      const double a = (1 - O) * Up / V, b = O / V, add = r.round ? 0.5 : 0.0;
      for (int c = 0; c < 3; c++) d[c] = uint8_t(int(d[c] * a + s[c] * b + add));
      d[3] = V > r.threshold ? 255 : uint8_t(int(V * 255 + add));
    }
  } else {
    blendf(s, d, float(O / V), float((1 - O) * Up / V), float(Up), r.mode, r.colorMode);
    d[3] = uint8_t(int(V * 255));
  }
  if (r.clip) d[3] = uint8_t(int(d[3] * U));
}

// What a tile's alpha bytes are, learnt while its rows are written: all 255, all 0, or neither.
// The pixels are ANDed and ORed in sixteen lanes (the AVX-512 rows keep them in a register).
struct AlphaSummary {
  static constexpr int kLanes = 16;
  static constexpr uint32_t kAlpha = 0xFF000000u;
  alignas(64) uint32_t all[kLanes];
  alignas(64) uint32_t any[kLanes];

  AlphaSummary() {
    std::fill_n(all, kLanes, ~0u);
    std::fill_n(any, kLanes, 0u);
  }
  // Takes in n pixels just written (still in the cache).
  void add(const uint8_t* p, int n);
  bool full() const {
    uint32_t a = ~0u;
    for (uint32_t w : all) a &= w;
    return (a & kAlpha) == kAlpha;
  }
  bool empty() const {
    uint32_t o = 0;
    for (uint32_t w : any) o |= w;
    return (o & kAlpha) == 0;
  }
};

// A rule a row of pixels can follow lane by lane: normal, unmasked, unclipped.
bool simpleRule(const MergeRule& r) { return r.mode <= 0 && !r.viaBlend && !r.clip; }

#ifdef TS_PLANAR
// The lane helpers are only ever inlined into the entry points below, so no call passes a vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Pixels in double lanes, one pixel per lane, four (AVX2) or eight (AVX-512) at a time: P holds the
// pixels as 32-bit lanes, V one double per pixel, M a lane mask.
struct Dbl4 {
  using P = __m128i;
  using V = __m256d;
  using M = __m128i;
  static constexpr int N = 4;
  TS_AVX2 static P load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  TS_AVX2 static void store(uint8_t* p, P v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  TS_AVX2 static P opaque() { return _mm_set1_epi32(int(0xFF000000u)); }
  TS_AVX2 static P splat(int x) { return _mm_set1_epi32(x); }
  TS_AVX2 static bool allClear(P px) { return _mm_testz_si128(px, opaque()); }
  // byte c of each pixel
  TS_AVX2 static V channel(P px, int c) {
    const __m128i pick = _mm_setr_epi8(char(c), -1, -1, -1, char(c + 4), -1, -1, -1, char(c + 8), -1, -1, -1,
                                       char(c + 12), -1, -1, -1);
    return _mm256_cvtepi32_pd(_mm_shuffle_epi8(px, pick));
  }
  TS_AVX2 static V set(double x) { return _mm256_set1_pd(x); }
  TS_AVX2 static V mul(V x, V y) { return _mm256_mul_pd(x, y); }
  TS_AVX2 static V add(V x, V y) { return _mm256_add_pd(x, y); }
  TS_AVX2 static V sub(V x, V y) { return _mm256_sub_pd(x, y); }
  TS_AVX2 static V div(V x, V y) { return _mm256_div_pd(x, y); }
  TS_AVX2 static P trunc(V x) { return _mm256_cvttpd_epi32(x); }
  TS_AVX2 static P shl(P x, int bits) { return _mm_slli_epi32(x, bits); }
  TS_AVX2 static P join(P x, P y) { return _mm_or_si128(x, y); }
  // a double-lane mask as 32-bit lanes
  TS_AVX2 static M lanes(V m) {
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(m), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
  }
  TS_AVX2 static M gt(V x, V y) { return lanes(_mm256_cmp_pd(x, y, _CMP_GT_OQ)); }
  TS_AVX2 static M eq(V x, V y) { return lanes(_mm256_cmp_pd(x, y, _CMP_EQ_OQ)); }
  TS_AVX2 static M le(V x, V y) { return lanes(_mm256_cmp_pd(x, y, _CMP_LE_OQ)); }
  TS_AVX2 static M either(M x, M y) { return _mm_or_si128(x, y); }
  // lanes of b where m is set, else of a
  TS_AVX2 static P select(M m, P a, P b) { return _mm_blendv_epi8(a, b, m); }
  TS_AVX2 static bool allOpaque(P px) { return _mm_testc_si128(px, opaque()); }
  TS_AVX2 static P alphaOf(P px) { return _mm_srli_epi32(px, 24); }
  // (the masked gathers: GCC 12 warns about the plain forms' undefined start)
  TS_AVX2 static V gather(const double* t, P i) {
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), t, i, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
  }
  TS_AVX2 static P gather(const int32_t* t, P i) { return _mm_i32gather_epi32(t, i, 4); }
  TS_AVX2 static P same(P x, P y) { return _mm_cmpeq_epi32(x, y); }
  TS_AVX2 static P pick(P m, P a, P b) { return _mm_blendv_epi8(a, b, m); }
  TS_AVX2 static void put(double* p, V v) { _mm256_storeu_pd(p, v); }
  TS_AVX2 static P loadInts(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  TS_AVX2 static void put(int32_t* p, P v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

// This target has fused multiply-adds, which round once where mergePixel rounds twice, so the
// arithmetic goes through the rounding-mode forms the compiler leaves alone (zero-masking with
// every lane on: GCC 12's plain forms warn about their undefined start).
struct Dbl8 {
  using P = __m256i;
  using V = __m512d;
  using M = __mmask8;
  static constexpr int N = 8;
  static constexpr __mmask8 all = 0xFF;
  TS_AVX512 static P load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  TS_AVX512 static void store(uint8_t* p, P v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  TS_AVX512 static P opaque() { return _mm256_set1_epi32(int(0xFF000000u)); }
  TS_AVX512 static P splat(int x) { return _mm256_set1_epi32(x); }
  TS_AVX512 static bool allClear(P px) { return _mm256_testz_si256(px, opaque()); }
  TS_AVX512 static V channel(P px, int c) {
    const __m256i pick = _mm256_setr_epi8(char(c), -1, -1, -1, char(c + 4), -1, -1, -1, char(c + 8), -1, -1, -1,
                                          char(c + 12), -1, -1, -1, char(c), -1, -1, -1, char(c + 4), -1, -1, -1,
                                          char(c + 8), -1, -1, -1, char(c + 12), -1, -1, -1);
    return _mm512_maskz_cvtepi32_pd(all, _mm256_shuffle_epi8(px, pick));
  }
  TS_AVX512 static V set(double x) { return _mm512_set1_pd(x); }
  TS_AVX512 static V mul(V x, V y) { return _mm512_maskz_mul_round_pd(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static V add(V x, V y) { return _mm512_maskz_add_round_pd(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static V sub(V x, V y) { return _mm512_maskz_sub_round_pd(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static V div(V x, V y) { return _mm512_maskz_div_round_pd(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static P trunc(V x) { return _mm512_maskz_cvttpd_epi32(all, x); }
  TS_AVX512 static P shl(P x, int bits) { return _mm256_slli_epi32(x, bits); }
  TS_AVX512 static P join(P x, P y) { return _mm256_or_si256(x, y); }
  TS_AVX512 static M gt(V x, V y) { return _mm512_cmp_pd_mask(x, y, _CMP_GT_OQ); }
  TS_AVX512 static M eq(V x, V y) { return _mm512_cmp_pd_mask(x, y, _CMP_EQ_OQ); }
  TS_AVX512 static M le(V x, V y) { return _mm512_cmp_pd_mask(x, y, _CMP_LE_OQ); }
  TS_AVX512 static M either(M x, M y) { return M(x | y); }
  // a 256-bit blend by a lane mask without the VL set
  TS_AVX512 static P select(M m, P a, P b) {
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_blendv_epi8(a, b, _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(m), bits), bits));
  }
  TS_AVX512 static bool allOpaque(P px) { return _mm256_testc_si256(px, opaque()); }
  TS_AVX512 static P alphaOf(P px) { return _mm256_srli_epi32(px, 24); }
  TS_AVX512 static V gather(const double* t, P i) { return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), all, i, t, 8); }
  TS_AVX512 static P gather(const int32_t* t, P i) { return _mm256_i32gather_epi32(t, i, 4); }
  TS_AVX512 static P same(P x, P y) { return _mm256_cmpeq_epi32(x, y); }
  TS_AVX512 static P pick(P m, P a, P b) { return _mm256_blendv_epi8(a, b, m); }
  TS_AVX512 static void put(double* p, V v) { _mm512_storeu_pd(p, v); }
  TS_AVX512 static P loadInts(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  TS_AVX512 static void put(int32_t* p, P v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
};

// A simple rule's constants in W's lanes.
template <class W>
struct LaneRule {
  typename W::V k, op, one, zero, thr, c255, add;
};
// (The lane helpers below hand their vectors back through references: they are always inlined,
// but a vector returned by a function built without the vector target would change the ABI.)
template <class W>
TS_INLINE void laneRule(const MergeRule& r, LaneRule<W>& q) {
  q.k = W::set(k255), q.op = W::set(double(r.opacity)), q.one = W::set(1.0), q.zero = W::set(0.0);
  q.thr = W::set(r.threshold), q.c255 = W::set(255.0), q.add = W::set(r.round ? 0.5 : 0.0);
}

// mergePixel's weights for W::N pixels: a and b weigh the destination's and the source's colours,
// alphaBits is the result's alpha in place, `source` marks lanes that take the source as it is
// (O exactly 1) and `keep` lanes that stay as they are (nothing to lay).
template <class W>
struct LaneWeights {
  typename W::V a, b;
  typename W::P alphaBits;
  typename W::M source, keep;
};
template <class W>
TS_INLINE void laneWeights(const LaneRule<W>& q, const typename W::P& sp, const typename W::P& dp, LaneWeights<W>& w) {
  using V = typename W::V;
  const V A = W::channel(sp, 3);
  const V O = W::mul(W::mul(A, q.op), q.k);
  const V U = W::mul(W::channel(dp, 3), q.k);
  const V cover = W::sub(W::add(O, U), W::mul(O, U));
  w.a = W::div(W::mul(W::sub(q.one, O), U), cover);
  w.b = W::div(O, cover);
  const typename W::P alpha = W::trunc(W::add(W::mul(cover, q.c255), q.add));
  w.alphaBits = W::shl(W::select(W::gt(cover, q.thr), alpha, W::splat(255)), 24);
  w.source = W::eq(O, q.one);
  w.keep = W::either(W::le(A, q.zero), W::le(cover, q.zero));
}

// The result's colour bytes, d a + s b per channel, joined to its alpha bits.
template <class W>
TS_INLINE void laneColours(const LaneRule<W>& q, const typename W::P& sp, const typename W::P& dp,
                           const typename W::V& a, const typename W::V& b, typename W::P& out) {
  for (int c = 0; c < 3; c++) {
    const typename W::V v = W::add(W::add(W::mul(W::channel(dp, c), a), W::mul(W::channel(sp, c), b)), q.add);
    out = W::join(out, W::shl(W::trunc(v), 8 * c));
  }
}

// mergePixel of a simple rule over pixels [0, return value) of the row, a multiple of W::N: the
// same operations in the same order, lane by lane, so the same bytes. Over a group of opaque
// destination pixels the weights come from the rule's OpaqueWeights (made by the same code).
// The destination is read from din and written to d (din may be d).
template <class W>
TS_INLINE int mergeRows(const MergeRule& r, const uint8_t* s, const uint8_t* din, uint8_t* d, int n) {
  using P = typename W::P;
  LaneRule<W> q;
  laneRule<W>(r, q);
  const OpaqueWeights* ow = r.opaque;
  int i = 0;
  for (; i + W::N <= n; i += W::N) {
    const P sp = W::load(s + 4 * i);
    if (W::allClear(sp)) {
      if (din != d) std::memcpy(d + 4 * i, din + 4 * i, size_t(W::N) * 4);
      continue;
    }
    const P dp = W::load(din + 4 * i);
    P out;
    if (ow && W::allOpaque(dp)) {
      const P Ai = W::alphaOf(sp);
      out = W::gather(ow->alphaBits, Ai);
      laneColours<W>(q, sp, dp, W::gather(ow->a, Ai), W::gather(ow->b, Ai), out);
      const P what = W::gather(ow->what, Ai);
      out = W::pick(W::same(what, W::splat(OpaqueWeights::kSource)), out, W::join(sp, W::opaque()));
      out = W::pick(W::same(what, W::splat(OpaqueWeights::kKeep)), out, dp);
    } else {
      LaneWeights<W> w;
      laneWeights<W>(q, sp, dp, w);
      out = w.alphaBits;
      laneColours<W>(q, sp, dp, w.a, w.b, out);
      out = W::select(w.source, out, W::join(sp, W::opaque()));  // O exactly 1: the source, opaque
      out = W::select(w.keep, out, dp);                           // nothing to lay: it stays
    }
    W::store(d + 4 * i, out);
  }
  return i;
}

// OpaqueWeights of a simple rule: laneWeights of the 256 source alphas over alpha 255.
template <class W>
TS_INLINE void opaqueWeights(const MergeRule& r, OpaqueWeights& ow) {
  using P = typename W::P;
  LaneRule<W> q;
  laneRule<W>(r, q);
  for (int i = 0; i < 256; i += W::N) {
    int32_t alphas[8], opaque[8];
    for (int l = 0; l < W::N; l++) alphas[l] = int32_t(uint32_t(i + l) << 24), opaque[l] = int32_t(0xFF000000u);
    LaneWeights<W> w;
    laneWeights<W>(q, W::loadInts(alphas), W::loadInts(opaque), w);
    W::put(ow.a + i, w.a);
    W::put(ow.b + i, w.b);
    W::put(ow.alphaBits + i, w.alphaBits);
    P what = W::select(w.source, W::splat(OpaqueWeights::kBlend), W::splat(OpaqueWeights::kSource));
    W::put(ow.what + i, W::select(w.keep, what, W::splat(OpaqueWeights::kKeep)));
  }
}

TS_AVX2 int mergeRowAvx2(const MergeRule& r, const uint8_t* s, const uint8_t* din, uint8_t* d, int n) {
  return mergeRows<Dbl4>(r, s, din, d, n);
}
TS_AVX2 void opaqueWeightsAvx2(const MergeRule& r, OpaqueWeights& w) { opaqueWeights<Dbl4>(r, w); }
TS_AVX512 void opaqueWeightsAvx512(const MergeRule& r, OpaqueWeights& w) { opaqueWeights<Dbl8>(r, w); }
constexpr __mmask16 all = 0xFFFF;  // every lane (GCC 12 warns about the unmasked shifts' undefined start)

// Byte c of each pixel in its 32-bit lane.
TS_AVX512 TS_INLINE __m512i byteOf(__m512i px, int c) {
  const __m128i pick = _mm_setr_epi8(char(c), -1, -1, -1, char(c + 4), -1, -1, -1, char(c + 8), -1, -1, -1,
                                     char(c + 12), -1, -1, -1);
  return _mm512_shuffle_epi8(px, _mm512_maskz_broadcast_i32x4(0xFFFF, pick));
}

// Channel C of sixteen pixels by the integer form (OpaqueIntegers::whole lane by lane, and
// the lookups where it is near), placed in its byte of out; `keep` lanes are left to the caller.
template <int C, bool Round>
TS_AVX512 TS_INLINE void integerChannel(const OpaqueIntegers& t, __m512i sp, __m512i dp, __m512i A, __m512i high,
                                        __m512i low, __mmask16 keep, __m512i& out) {
  using I = OpaqueIntegers;
  const __m512i dc = byteOf(dp, C);
  const __m512i e = _mm512_sub_epi32(byteOf(sp, C), dc);
  const __m512i lo = _mm512_add_epi32(_mm512_mullo_epi32(e, low), _mm512_set1_epi32(I::kMargin));
  __m512i tt = _mm512_add_epi32(_mm512_mullo_epi32(e, high), _mm512_maskz_srai_epi32(all, lo, I::kShift));
  if (Round) tt = _mm512_add_epi32(tt, _mm512_set1_epi32(t.add));
  __m512i res = _mm512_add_epi32(dc, _mm512_maskz_srai_epi32(all, tt, I::kShift));
  const __mmask16 near = _mm512_mask_testn_epi32_mask(
      _mm512_mask_testn_epi32_mask(__mmask16(~keep), tt, _mm512_set1_epi32(I::kLow)), lo, _mm512_set1_epi32(I::kNearBits));
  if (near) {
    const __m512i byte = _mm512_set1_epi32(255);
    const __m512i pair = _mm512_add_epi32(_mm512_maskz_slli_epi32(all, A, 9), _mm512_add_epi32(e, byte));
    const __m512i at = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), near, pair, t.lookupAt.data(), 4);
    res = _mm512_mask_i32gather_epi32(res, near, _mm512_add_epi32(at, dc), t.answers.data(), 1);
    res = _mm512_mask_and_epi32(res, near, res, byte);  // a lookup reads four bytes
  }
  // where not looked up, res is the channel's byte already
  out = _mm512_or_si512(out, C ? _mm512_maskz_slli_epi32(all, res, 8 * C) : res);
}

// Sixteen pixels by the integer form, into out; false unless every destination pixel is opaque
// and every source alpha has the form. Round: the rule adds 0.5 (t.add is not 0).
template <bool Round>
TS_AVX512 TS_INLINE bool mergeIntegers16(const OpaqueIntegers& t, const uint8_t* s, const uint8_t* din, __m512i& res) {
  const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
  const __m512i sp = _mm512_loadu_si512(s), dp = _mm512_loadu_si512(din);
  if (_mm512_cmplt_epu32_mask(dp, opaque)) return false;  // a destination alpha below 255
  const __m512i A = _mm512_maskz_srli_epi32(all, sp, 24);
  const __mmask16 keep = _mm512_cmplt_epu32_mask(sp, _mm512_set1_epi32(1 << 24));  // alpha 0: nothing to lay
  const __mmask16 lay = __mmask16(~keep);
  // both lookups in flight at once before the first is waited for
  const __m512i entry = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lay, A, t.entry, 4);
  const __m512i low = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lay, A, t.low, 4);
  if (_mm512_test_epi32_mask(entry, _mm512_set1_epi32(OpaqueIntegers::kSlow))) return false;
  const __m512i high = _mm512_and_si512(entry, _mm512_set1_epi32(OpaqueIntegers::kSlow - 1));
  __m512i out = _mm512_and_si512(entry, opaque);
  integerChannel<0, Round>(t, sp, dp, A, high, low, keep, out);
  integerChannel<1, Round>(t, sp, dp, A, high, low, keep, out);
  integerChannel<2, Round>(t, sp, dp, A, high, low, keep, out);
  res = _mm512_mask_mov_epi32(out, keep, dp);
  return true;
}

// AVX-512 with byte permutes (VBMI), word dot products (VNNI) and bit extraction (BMI2).
#define TS_AVX512_WORDS __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni,bmi2")))

bool useWords() {
  static const bool has = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni") &&
                          __builtin_cpu_supports("bmi2");
  return has && planar::useAvx512();
}

// The constants of the word-product rows, made once per run of pixels: kept in registers rather than
// built again for every group of sixteen.
struct WordLanes {
  __m512i opaque, alpha1, one, highHalf, low15, add, step, other, byte1, byte2;
};

// Hides v's value from the compiler, so that it keeps v in a register instead of building the
// constant again inside the loop (which it prefers for constants, at two instructions each).
TS_AVX512_WORDS TS_INLINE void kept(__m512i& v) { asm("" : "+v"(v)); }

TS_AVX512_WORDS TS_INLINE void makeWordLanes(const OpaqueWords& t, WordLanes& k) {
  using W = OpaqueWords;
  k.opaque = _mm512_set1_epi32(int(0xFF000000u)), k.alpha1 = _mm512_set1_epi32(1 << 24);
  k.one = _mm512_set1_epi32(int32_t(W::kOne)), k.highHalf = _mm512_set1_epi32(int(0xFFFF0000u));
  k.low15 = _mm512_set1_epi32(0x7FFF'7FFF), k.add = _mm512_set1_epi32(t.add >> W::kHalf);
  k.step = _mm512_set1_epi32(t.step), k.other = _mm512_set1_epi32(int(W::kOther));
  k.byte1 = _mm512_set1_epi32(0xFF00), k.byte2 = _mm512_set1_epi32(0xFF0000);
  kept(k.opaque), kept(k.alpha1), kept(k.one), kept(k.highHalf), kept(k.low15);
  kept(k.add), kept(k.step), kept(k.other), kept(k.byte1), kept(k.byte2);
}

// Channel C of sixteen pixels by OpaqueWords, put into its byte of out (out's other bytes zero
// before channel 0). x: the channel's (s, d) as the two words of each lane.
template <int C>
TS_AVX512_WORDS TS_INLINE void wordChannel(const WordLanes& k, __m512i sp, __m512i dp, __m512i high, __m512i low,
                                           __m512i& out) {
  const __m512i pick = _mm512_set_epi32(
      0x0040'0000 | (64 + 60 + C) << 16 | (60 + C), 0x0040'0000 | (64 + 56 + C) << 16 | (56 + C),
      0x0040'0000 | (64 + 52 + C) << 16 | (52 + C), 0x0040'0000 | (64 + 48 + C) << 16 | (48 + C),
      0x0040'0000 | (64 + 44 + C) << 16 | (44 + C), 0x0040'0000 | (64 + 40 + C) << 16 | (40 + C),
      0x0040'0000 | (64 + 36 + C) << 16 | (36 + C), 0x0040'0000 | (64 + 32 + C) << 16 | (32 + C),
      0x0040'0000 | (64 + 28 + C) << 16 | (28 + C), 0x0040'0000 | (64 + 24 + C) << 16 | (24 + C),
      0x0040'0000 | (64 + 20 + C) << 16 | (20 + C), 0x0040'0000 | (64 + 16 + C) << 16 | (16 + C),
      0x0040'0000 | (64 + 12 + C) << 16 | (12 + C), 0x0040'0000 | (64 + 8 + C) << 16 | (8 + C),
      0x0040'0000 | (64 + 4 + C) << 16 | (4 + C), 0x0040'0000 | (64 + C) << 16 | C);
  const __m512i x = _mm512_maskz_permutex2var_epi8(0x5555'5555'5555'5555ull, sp, pick, dp);
  const __m512i hi = _mm512_dpwssd_epi32(k.add, x, high);
  const __m512i lo = _mm512_dpwssd_epi32(_mm512_setzero_si512(), x, low);
  // (hi 2^15 + lo) / 2^30, the channel's byte in bits 15..22
  const __m512i v = _mm512_add_epi32(hi, _mm512_maskz_srli_epi32(all, lo, OpaqueWords::kHalf));
  if constexpr (C == 0) out = _mm512_maskz_srli_epi32(all, v, 15);
  if constexpr (C == 1) out = _mm512_ternarylogic_epi32(out, _mm512_maskz_srli_epi32(all, v, 7), k.byte1, 0xF8);
  if constexpr (C == 2) out = _mm512_ternarylogic_epi32(out, _mm512_maskz_slli_epi32(all, v, 1), k.byte2, 0xF8);
}

// Sixteen pixels by OpaqueWords, into res; false unless every destination pixel is opaque and
// every source alpha has the form. Round: the rule adds 0.5.
template <bool Round>
TS_AVX512_WORDS TS_INLINE bool mergeWords16(const OpaqueWords& t, const WordLanes& k, __m512i sp, __m512i dp,
                                            __m512i& res) {
  if (_mm512_cmplt_epu32_mask(dp, k.opaque)) return false;  // a destination alpha below 255
  const __m512i A = _mm512_maskz_srli_epi32(all, sp, 24);
  const __mmask16 keep = _mm512_cmplt_epu32_mask(sp, k.alpha1);  // alpha 0: nothing to lay
  __m512i B;
  if (t.step) {
    B = _mm512_mullo_epi32(A, k.step);
  } else {
    B = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), __mmask16(~keep), A, t.weight, 4);
    if (_mm512_test_epi32_mask(B, k.other)) return false;
  }
  // (B, 2^30 - B) as word pairs: their high 15 bits, and their low 15
  const __m512i Bd = _mm512_sub_epi32(k.one, B);
  const __m512i high = _mm512_ternarylogic_epi32(_mm512_maskz_srli_epi32(all, B, OpaqueWords::kHalf),
                                                 _mm512_maskz_slli_epi32(all, Bd, 16 - OpaqueWords::kHalf), k.highHalf,
                                                 0xF8);
  const __m512i low =
      _mm512_and_si512(_mm512_mask_blend_epi16(0xAAAA'AAAAu, B, _mm512_maskz_slli_epi32(all, Bd, 16)), k.low15);
  __m512i out;
  wordChannel<0>(k, sp, dp, high, low, out);
  wordChannel<1>(k, sp, dp, high, low, out);
  wordChannel<2>(k, sp, dp, high, low, out);
  out = _mm512_or_si512(out, k.opaque);
  if constexpr (!Round) {
    // e = 0: d, or d - 1 where the doubles fall just short of d
    const uint64_t same = _mm512_cmpeq_epi8_mask(sp, dp) & 0x7777'7777'7777'7777ull;
    if (same) {
      const __m512i row = _mm512_maskz_slli_epi32(all, A, 3);
      for (int c = 0; c < 3; c++) {
        const __mmask16 m = __mmask16(_pext_u64(same, 0x1111'1111'1111'1111ull << c) & ~uint32_t(keep));
        if (!m) continue;
        const __m512i dc = _mm512_maskz_srli_epi32(all, _mm512_maskz_slli_epi32(all, dp, 24 - 8 * c), 24);
        const __m512i at = _mm512_add_epi32(row, _mm512_maskz_srli_epi32(all, dc, 5));
        const __m512i bits = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, at, t.lower, 4);
        const __m512i one = _mm512_and_si512(_mm512_maskz_srlv_epi32(all, bits, _mm512_and_si512(dc, _mm512_set1_epi32(31))),
                                             _mm512_set1_epi32(1));
        out = _mm512_mask_sub_epi32(out, m, out, _mm512_maskz_slli_epi32(all, one, 8 * c));
      }
    }
  }
  res = _mm512_mask_mov_epi32(out, keep, dp);
  return true;
}

TS_AVX512 void alphaSummaryAvx512(AlphaSummary& sum, const uint8_t* p, int n) {
  __m512i all = _mm512_load_si512(sum.all), any = _mm512_load_si512(sum.any);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_loadu_si512(p + 4 * i);
    all = _mm512_and_si512(all, v), any = _mm512_or_si512(any, v);
  }
  _mm512_store_si512(sum.all, all);
  _mm512_store_si512(sum.any, any);
  for (; i < n; i++) {
    uint32_t w;
    std::memcpy(&w, p + 4 * size_t(i), 4);
    sum.all[0] &= w, sum.any[0] |= w;
  }
}

// A fresh tile's row is written past the cache (it is not read again during the merge, and the
// line need not be fetched before it is overwritten) where it starts on a cache line.
TS_AVX512 bool streams(const uint8_t* d) { return (reinterpret_cast<uintptr_t>(d) & 63) == 0; }

TS_AVX512 void copyRowAvx512(const uint8_t* from, uint8_t* to, int n, AlphaSummary& sum) {
  if (!streams(to)) {
    std::memcpy(to, from, size_t(n) * 4);
    return alphaSummaryAvx512(sum, to, n);
  }
  __m512i all = _mm512_load_si512(sum.all), any = _mm512_load_si512(sum.any);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i v = _mm512_loadu_si512(from + 4 * i);
    all = _mm512_and_si512(all, v), any = _mm512_or_si512(any, v);
    _mm512_stream_si512(reinterpret_cast<__m512i*>(to + 4 * i), v);
  }
  _mm512_store_si512(sum.all, all);
  _mm512_store_si512(sum.any, any);
  std::memcpy(to + 4 * i, from + 4 * i, size_t(n - i) * 4);
  alphaSummaryAvx512(sum, to + 4 * i, n - i);
}

// The AVX-512 rows; with a summary (d a fresh row, din another) they sum up every pixel they
// write and stream the integer groups.
TS_AVX512 int mergeRowAvx512(const MergeRule& r, const uint8_t* s, const uint8_t* din, uint8_t* d, int n,
                             AlphaSummary* sum) {
  constexpr int kAhead = 2048;  // bytes
  int i = 0;
  if (r.integers) {
    const bool stream = sum && streams(d);
    __m512i all = _mm512_set1_epi32(-1), any = _mm512_setzero_si512();
    for (; i + 16 <= n; i += 16) {
      // a few rows ahead: the hardware fetches ahead within a 4 KiB page only
      _mm_prefetch(reinterpret_cast<const char*>(s + 4 * i + kAhead), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(din + 4 * i + kAhead), _MM_HINT_T0);
      __m512i out;
      if (r.round ? mergeIntegers16<true>(*r.integers, s + 4 * i, din + 4 * i, out)
                  : mergeIntegers16<false>(*r.integers, s + 4 * i, din + 4 * i, out)) {
        if (stream)
          _mm512_stream_si512(reinterpret_cast<__m512i*>(d + 4 * i), out);
        else
          _mm512_storeu_si512(d + 4 * i, out);
      } else {
        mergeRows<Dbl8>(r, s + 4 * i, din + 4 * i, d + 4 * i, 16);
        out = _mm512_loadu_si512(d + 4 * i);
      }
      all = _mm512_and_si512(all, out), any = _mm512_or_si512(any, out);
    }
    if (sum) {
      _mm512_store_si512(sum->all, _mm512_and_si512(all, _mm512_load_si512(sum->all)));
      _mm512_store_si512(sum->any, _mm512_or_si512(any, _mm512_load_si512(sum->any)));
    }
  }
  const int summed = i;
  i += mergeRows<Dbl8>(r, s + 4 * i, din + 4 * i, d + 4 * i, n - i);
  i += mergeRowAvx2(r, s + 4 * i, din + 4 * i, d + 4 * i, n - i);
  if (sum) alphaSummaryAvx512(*sum, d + 4 * summed, i - summed);
  return i;
}

// mergeRowAvx512 with OpaqueWords tried first on each group of sixteen (r.words and r.integers
// set), then the integer form, then the doubles; a last group of fewer than sixteen takes
// OpaqueWords too where it can (rows cut at tile borders).
TS_AVX512_WORDS int mergeRowAvx512Words(const MergeRule& r, const uint8_t* s, const uint8_t* din, uint8_t* d, int n,
                                        AlphaSummary* sum) {
  constexpr int kAhead = 2048;  // bytes
  const bool stream = sum && streams(d);
  WordLanes k;
  makeWordLanes(*r.words, k);
  __m512i all = _mm512_set1_epi32(-1), any = _mm512_setzero_si512();
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(s + 4 * i + kAhead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(din + 4 * i + kAhead), _MM_HINT_T0);
    const __m512i sp = _mm512_loadu_si512(s + 4 * i), dp = _mm512_loadu_si512(din + 4 * i);
    __m512i out;
    if (r.round ? mergeWords16<true>(*r.words, k, sp, dp, out) || mergeIntegers16<true>(*r.integers, s + 4 * i, din + 4 * i, out)
                : mergeWords16<false>(*r.words, k, sp, dp, out) || mergeIntegers16<false>(*r.integers, s + 4 * i, din + 4 * i, out)) {
      if (stream)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(d + 4 * i), out);
      else
        _mm512_storeu_si512(d + 4 * i, out);
    } else {
      mergeRows<Dbl8>(r, s + 4 * i, din + 4 * i, d + 4 * i, 16);
      out = _mm512_loadu_si512(d + 4 * i);
    }
    all = _mm512_and_si512(all, out), any = _mm512_or_si512(any, out);
  }
  if (i < n) {
    // the last few pixels in masked lanes; those past the row lay nothing over an opaque pixel
    const __mmask16 in = __mmask16((1u << (n - i)) - 1);
    const __m512i sp = _mm512_maskz_loadu_epi32(in, s + 4 * i);
    const __m512i dp = _mm512_mask_loadu_epi32(_mm512_set1_epi32(int(0xFF000000u)), in, din + 4 * i);
    __m512i out;
    if (r.round ? mergeWords16<true>(*r.words, k, sp, dp, out) : mergeWords16<false>(*r.words, k, sp, dp, out)) {
      _mm512_mask_storeu_epi32(d + 4 * i, in, out);
      all = _mm512_mask_and_epi32(all, in, all, out), any = _mm512_mask_or_epi32(any, in, any, out);
      i = n;
    }
  }
  if (sum) {
    _mm512_store_si512(sum->all, _mm512_and_si512(all, _mm512_load_si512(sum->all)));
    _mm512_store_si512(sum->any, _mm512_or_si512(any, _mm512_load_si512(sum->any)));
  }
  const int summed = i;
  i += mergeRows<Dbl8>(r, s + 4 * i, din + 4 * i, d + 4 * i, n - i);
  i += mergeRowAvx2(r, s + 4 * i, din + 4 * i, d + 4 * i, n - i);
  if (sum) alphaSummaryAvx512(*sum, d + 4 * summed, i - summed);
  return i;
}
#pragma GCC diagnostic pop
#endif

// The opaque-destination weights of a simple rule at the vector level the rows run at; false
// when the rows have no vector level.
bool makeOpaqueWeights(const MergeRule& r, OpaqueWeights& w) {
#ifdef TS_PLANAR
  if (planar::useAvx512()) return opaqueWeightsAvx512(r, w), true;
  if (planar::useAvx2()) return opaqueWeightsAvx2(r, w), true;
#endif
  (void)r, (void)w;
  return false;
}

// The integer form of a simple rule from its opaque-destination weights; false when too many of
// its (alpha, e) pairs would have to be looked up (an opacity near 0 without rounding).
bool makeOpaqueIntegers(const MergeRule& r, const OpaqueWeights& w, OpaqueIntegers& t) {
  using I = OpaqueIntegers;
  const double add = r.round ? 0.5 : 0.0;
  t.add = r.round ? I::kOne / 2 : 0;
  t.lookupAt.assign(256 * 512, -1);
  t.answers.clear();
  int lookups = 0;
  for (int A = 0; A < 256; A++) {
    const double a = w.a[A], b = w.b[A];
    t.entry[A] = I::kSlow, t.low[A] = 0;
    if (A == 0 || w.what[A] != OpaqueWeights::kBlend || !(b >= 0 && b <= 1) || !(std::fabs(a + b - 1) <= 0x1p-46))
      continue;
    const int64_t B = std::llround(std::ldexp(b, 2 * I::kShift));
    const int32_t high = int32_t(B >> I::kShift);
    t.entry[A] = high | w.alphaBits[A], t.low[A] = int32_t(B & I::kLow);
    for (int e = -255; e <= 255; e++) {
      bool near;
      I::whole(e, high, t.low[A], t.add, near);
      if (!near) continue;
      if (++lookups > I::kMaxLookups) return false;
      t.lookupAt[size_t(A * 512 + e + 255)] = int32_t(t.answers.size());
      for (int d = 0; d < 256; d++) {
        const int s = d + e;
        t.answers.push_back(s < 0 || s > 255 ? 0 : uint8_t(int(d * a + s * b + add)));
      }
    }
  }
  t.answers.resize(t.answers.size() + 4);  // a lookup reads four bytes
  return true;
}

#ifdef TS_PLANAR
// OpaqueWords from a rule's integer form: for each alpha, the weights B that settle every e as
// that form does (an interval, from q 2^30 <= e B + C < (q + 1) 2^30 for its unit q), and for
// e = 0 without rounding, where that form looks up, which d the doubles give as d - 1.
void makeOpaqueWords(const MergeRule& r, const OpaqueWeights& w, const OpaqueIntegers& t, OpaqueWords& ow) {
  using I = OpaqueIntegers;
  using W = OpaqueWords;
  constexpr int64_t kLooked = INT64_MIN;  // a unit the integer form looks up
  const auto floorDiv = [](int64_t x, int64_t y) { return x / y - ((x % y != 0) && ((x < 0) != (y < 0))); };
  const auto ceilDiv = [&](int64_t x, int64_t y) { return -floorDiv(-x, y); };
  const double add = r.round ? 0.5 : 0.0;
  ow.add = r.round ? int32_t(W::kOne / 2) : 0;
  ow.step = 0;
  std::fill(std::begin(ow.lower), std::end(ow.lower), 0u);
  // each e's unit by alpha A's integer form; false when A has none, or looks up more than e = 0
  // without rounding
  const auto unitsOf = [&](int A, int64_t* q) {
    if ((t.entry[A] & I::kSlow) || uint32_t(t.entry[A]) >> 24 != 255) return false;
    const int32_t high = t.entry[A] & (I::kSlow - 1), low = t.low[A];
    for (int e = -255; e <= 255; e++) {
      bool near;
      q[e + 255] = I::whole(e, high, low, t.add, near);
      if (!near) continue;
      if (e != 0 || r.round) return false;
      q[e + 255] = kLooked;
    }
    return true;
  };
  const auto settles = [&](const int64_t* q, int64_t B) {
    for (int e = -255; e <= 255; e++)
      if (q[e + 255] != kLooked && (e * B + ow.add) >> (2 * W::kHalf) != q[e + 255]) return false;
    return true;
  };
  // The weights grow with alpha nearly in proportion: where A times one step settles every alpha
  // (the near ties sit just above it, k255 being a little below 1/255), the rows multiply instead
  // of looking B up. Tried first, with the step of alpha 1 and its two neighbours.
  const int64_t first = w.b[1] >= 0 && w.b[1] <= 1 ? std::llround(std::ldexp(w.b[1], 2 * W::kHalf)) : 0;
  bool live[3];
  for (int k = 0; k < 3; k++) live[k] = first - 1 + k >= 1 && (first - 1 + k) * 255 < W::kOne;
  bool every = true;  // every alpha has the form
  int64_t q[511];
  for (int A = 0; A < 256; A++) {
    ow.weight[A] = W::kOther;
    if (A == 0) continue;
    if (!unitsOf(A, q)) {
      every = false;
      continue;
    }
    // e = 0 without rounding: d, or d - 1 where the doubles fall just short of d
    bool fits = true;
    for (int d = 0; d < 256 && fits && q[255] == kLooked; d++) {
      const int v = int(d * w.a[A] + d * w.b[A] + add);
      fits = v == d || v == d - 1;
      if (v == d - 1) ow.lower[A * 8 + d / 32] |= 1u << (d % 32);
    }
    if (!fits) {
      every = false;
      continue;
    }
    ow.weight[A] = 0;  // to be chosen
    for (int k = 0; k < 3; k++) live[k] = live[k] && settles(q, A * (first - 1 + k));
  }
  for (int k = 0; k < 3 && every; k++)
    if (live[k]) {
      ow.step = int32_t(first - 1 + k);
      for (int A = 1; A < 256; A++) ow.weight[A] = uint32_t(A * ow.step);
      return;
    }
  // Else a weight for each alpha: rounded to 30 bits it mostly settles every e; if not, one within
  // the interval all e allow (q 2^30 <= e B + C < (q + 1) 2^30).
  for (int A = 1; A < 256; A++) {
    if (ow.weight[A] != 0) continue;
    ow.weight[A] = W::kOther;
    unitsOf(A, q);
    const int64_t rounded = ((int64_t(t.entry[A] & (I::kSlow - 1)) << I::kShift | t.low[A]) + (1 << 13)) >> 14;
    if (rounded >= 1 && rounded < W::kOne && settles(q, rounded)) {
      ow.weight[A] = uint32_t(rounded);
      continue;
    }
    int64_t from = 1, to = W::kOne - 1;
    bool ok = true;
    for (int e = -255; e <= 255 && ok; e++) {
      if (q[e + 255] == kLooked) continue;
      const int64_t lo = q[e + 255] * W::kOne - ow.add, hi = lo + W::kOne - 1;  // e B within [lo, hi]
      if (e == 0) ok = lo <= 0 && hi >= 0;
      else if (e > 0) from = std::max(from, ceilDiv(lo, e)), to = std::min(to, floorDiv(hi, e));
      else from = std::max(from, ceilDiv(hi, e)), to = std::min(to, floorDiv(lo, e));
    }
    if (ok && from <= to) ow.weight[A] = uint32_t(from + (to - from) / 2);
  }
}
#endif

void AlphaSummary::add(const uint8_t* p, int n) {
#ifdef TS_PLANAR
  if (planar::useAvx512()) return alphaSummaryAvx512(*this, p, n);
#endif
  for (int i = 0; i < n; i++) {
    uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    all[i % kLanes] &= w, any[i % kLanes] |= w;
  }
}

// Copies n pixels from a row into a fresh tile's row, summing up their alpha.
void copyRow(const uint8_t* from, uint8_t* to, int n, AlphaSummary& sum) {
#ifdef TS_PLANAR
  if (planar::useAvx512()) return copyRowAvx512(from, to, n, sum);
#endif
  std::memcpy(to, from, size_t(n) * 4);
  sum.add(to, n);
}

// Source row s over destination row din (n pixels) by a simple rule, written to d (din may be d).
// With a summary d is a fresh tile's row (din another), and the row's alpha is summed up.
void mergeRow(const MergeRule& r, const uint8_t* s, const uint8_t* din, uint8_t* d, int n, AlphaSummary* sum) {
  int i = 0, summed = 0;
#ifdef TS_PLANAR
  if (r.words && useWords()) summed = i = mergeRowAvx512Words(r, s, din, d, n, sum);
  else if (planar::useAvx512()) summed = i = mergeRowAvx512(r, s, din, d, n, sum);
  else if (planar::useAvx2()) i = mergeRowAvx2(r, s, din, d, n);
#endif
  if (din != d) std::memcpy(d + 4 * i, din + 4 * i, size_t(n - i) * 4);
  for (; i < n; i++) mergePixel(r, s + 4 * i, s[4 * i + 3], 1.0, d + 4 * i);
  if (sum) sum->add(d + 4 * summed, n - summed);
}

// A rule with the tables its vector rows use (made only for a simple rule whose rows run).
struct RowRule {
  MergeRule rule;
  OpaqueWeights weights;
  OpaqueIntegers integers;
#ifdef TS_PLANAR
  OpaqueWords words;
#endif
  RowRule(const MergeRule& r, bool rows) : rule(r) {
    if (!rows || !makeOpaqueWeights(rule, weights)) return;
    rule.opaque = &weights;
    if (!planar::useAvx512() || !makeOpaqueIntegers(rule, weights, integers)) return;
    rule.integers = &integers;
#ifdef TS_PLANAR
    if (useWords()) makeOpaqueWords(rule, weights, integers, words), rule.words = &words;
#endif
  }
  RowRule(const RowRule&) = delete;
  RowRule& operator=(const RowRule&) = delete;
};

}  // namespace

namespace {

// Mask K's weight at canvas (x, y), 0..1: its grey where painted, 1 - k where it shows its
// black default, 1 elsewhere; k is the mask's opacity.
double maskWeight(_DOCUMENT& d, _layer& K, int64_t x, int64_t y) {
  uint8_t px[4];
  d.getPixelsFromLayer3(int(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), int(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), K, px);
  const double k = K.opacity;
  if (px[3] != 0) return (getBufGammacor(px) * k + 255 * (1 - k)) * k255;
  return K.maskDefault ? 1 - k : 1.0;
}

// The destination tiles one merge touched, each with its before-copy taken once.
class Touched {
 public:
  Touched(_ctrlz* h, int record) : h_(h), record_(record) {}
  // Records tile t of dst before its first change.
  void before(int t) {
    if (!first(t, kScan)) return;
    if (h_) h_->addBufAt(record_, t, true);
  }
  // As before(t) for a tile about to be written whole: the record keeps the tile itself and dst
  // gets a fresh one. Returns the old pixels to read from, or null when the tile is to be
  // changed in place (empty, already touched, or nothing recorded).
  const uint8_t* handOver(int t) {
    if (!first(t, kScan)) return nullptr;
    return h_ ? h_->takeBufAt(record_, t) : nullptr;
  }
  // Tile t was written whole and its alpha summed up on the way: finish() need not scan it.
  void written(int t, const AlphaSummary& a) { state_[size_t(t)] = a.empty() ? kEmpty : a.full() ? kFull : kPartial; }
  // Tidies every touched tile (an empty one is freed, an opaque one marked full) and records it
  // after the change.
  void finish(_layer& dst) {
    for (int t : tiles_) {
      const uint8_t s = state_[size_t(t)];
      if (s == kScan) {
        dst.deleteTileIfEmpty(t);
        dst.optSetFull(t);
      } else if (s == kEmpty) {
        dst.freeTile(t);
      } else if (_tile* tile = dst.tiles.peekMutable(t)) {
        tile->full = s == kFull ? 1 : 0;
      }
      if (h_) h_->addBufAt(record_, t, false);
    }
    dst.pixRectValid = 0;
  }
  const std::vector<int>& tiles() const { return tiles_; }

 private:
  enum : uint8_t { kUntouched, kScan, kEmpty, kFull, kPartial };
  // Marks t touched; false when it already was.
  bool first(int t, uint8_t s) {
    if (state_.empty()) state_.assign(TILE_COUNT, kUntouched);
    if (state_[size_t(t)] != kUntouched) return false;
    state_[size_t(t)] = s;
    tiles_.push_back(t);
    return true;
  }
  _ctrlz* h_;
  int record_;
  std::vector<int> tiles_;
  std::vector<uint8_t> state_;  // by tile index
};

// Lays source tile (i, j) onto dst where its canvas pixels fall: visitRow(sp, din, dp, n, x, y,
// sum) for every run of n source pixels whose places lie on one row of a dst tile and that holds
// some paint, (x, y) the canvas place of its first pixel, dp in a tile made on first need, din the
// destination pixels to read (dp itself, or the undo record's copy of a tile handed over).
// Destination bounds widen and tiles are recorded before anything is written. When the tiles
// line up, an existing destination tile is handed to the undo record whole and rewritten into a
// fresh tile, its rows without paint copied over, instead of being copied for the record first;
// then sum is not null, visitRow adds the pixels it wrote to it, and the tile's alpha, summed up
// as it was written, is not scanned again.
//
// With wholeTiles, a source tile lying exactly on a destination tile (its rows follow one another
// in both) is visited as one run of all its pixels, which spares each row's set-up: for visitors
// that treat every pixel alike and use the run's place for nothing but its first pixel.
template <class VisitRow>
void mapTileRows(_layer& src, _layer& dst, int i, int j, Touched& touched, VisitRow visitRow, bool wholeTiles = false) {
  uint8_t* s = src.tiles.dataAt(j * TILES_PER_SIDE + i);
  if (!s) return;
  const int64_t u = int64_t(i) * TILE_SIZE - src.xoffset + dst.xoffset;
  const int64_t v = int64_t(j) * TILE_SIZE - src.yoffset + dst.yoffset;
  const int64_t tx = u >> TILE_SHIFT, ty = v >> TILE_SHIFT;
  const int ox = int(u - tx * TILE_SIZE), oy = int(v - ty * TILE_SIZE);
  const bool whole = wholeTiles && ox == 0 && oy == 0;
  for (int b = 0; b < 2; b++)
    for (int a = 0; a < 2; a++) {
      const int64_t dx = tx + a, dy = ty + b;
      if ((a && ox == 0) || (b && oy == 0)) continue;
      if (dx < 0 || dy < 0 || dx >= TILES_PER_SIDE || dy >= TILES_PER_SIDE) continue;
      const int idx = int(dy * TILES_PER_SIDE + dx);
      dst.calculateMinmaxtile(int(dx), int(dy));
      const uint8_t* old = ox == 0 && oy == 0 ? touched.handOver(idx) : (touched.before(idx), nullptr);
      // the part of the source tile that lands in this destination tile
      const int x0 = a ? TILE_SIZE - ox : 0, x1 = a ? TILE_SIZE : TILE_SIZE - ox;
      const int y0 = b ? TILE_SIZE - oy : 0, y1 = b ? TILE_SIZE : TILE_SIZE - oy;
      const int px0 = ox + x0 - (a ? TILE_SIZE : 0);
      const int n = whole ? TILE_SIZE * TILE_SIZE : x1 - x0, yEnd = whole ? y0 + 1 : y1;
      uint8_t* t = old ? dst.tiles.dataAt(idx) : nullptr;
      AlphaSummary alpha;
      for (int y = y0; y < yEnd; y++) {
        uint8_t* sp = s + (size_t(y) * TILE_SIZE + size_t(x0)) * 4;
        const int py = oy + y - (b ? TILE_SIZE : 0);
        const size_t at = (size_t(py) * TILE_SIZE + size_t(px0)) * 4;
        bool paint = false;
        for (int x = 0; x < n && !paint; x++) paint = sp[4 * x + 3] != 0;
        if (!paint) {
          if (old) copyRow(old + at, t + at, n, alpha);
          continue;
        }
        if (!t) t = dst.makeTile(idx);
        visitRow(sp, old ? old + at : t + at, t + at, n, int64_t(i) * TILE_SIZE + x0 - src.xoffset,
                 int64_t(j) * TILE_SIZE + y - src.yoffset, old ? &alpha : nullptr);
      }
      if (old) {
#ifdef TS_PLANAR
        _mm_sfence();  // the streamed rows are in memory before anything else may read the tile
#endif
        touched.written(idx, alpha);
      }
    }
}

// As mapTileRows, one painted source pixel at a time: visit(sp, dp, x, y).
template <class Visit>
void mapTile(_layer& src, _layer& dst, int i, int j, Touched& touched, Visit visit) {
  mapTileRows(src, dst, i, j, touched,
              [&](uint8_t* sp, const uint8_t* din, uint8_t* dp, int n, int64_t x, int64_t y, AlphaSummary* sum) {
                if (din != dp) std::memcpy(dp, din, size_t(n) * 4);
                for (int k = 0; k < n; k++)
                  if (sp[4 * k + 3] != 0) visit(sp + 4 * k, dp + 4 * k, x + k, y);
                if (sum) sum->add(dp, n);
              });
}

// Every existing tile of a layer within its bounds.
template <class F>
void forEachTile(_layer& l, F f) {
  if (l.boundsEmpty() || !l.tiles) return;
  const int c0 = std::max(l.minTileX, 0), c1 = std::min(l.maxTileX, TILES_PER_SIDE - 1);
  const int r0 = std::max(l.minTileY, 0), r1 = std::min(l.maxTileY, TILES_PER_SIDE - 1);
  for (int ty = r0; ty <= r1; ty++) {
    if (!l.tiles.rowExists(ty)) continue;
    for (int tx = c0; tx <= c1; tx++)
      if (l.tiles.dataAt(ty * TILES_PER_SIDE + tx)) f(tx, ty, ty * TILES_PER_SIDE + tx);
  }
}

// Scales every alpha of a layer by its opacity (the layer then shows the same at opacity 1).
void bakeOpacity(_layer& l, Touched& touched) {
  const float o = l.opacity;
  forEachTile(l, [&](int, int, int idx) {
    touched.before(idx);
    uint8_t* p = l.tiles.dataAt(idx);
    for (int k = 0; k < TILE_SIZE * TILE_SIZE; k++) p[k * 4 + 3] = uint8_t(int(p[k * 4 + 3] * o));
  });
}

// A mask's weights applied to a layer's alpha.
void applyMask(_DOCUMENT& d, _layer& K, _layer& l, Touched& touched) {
  const double k = K.opacity;
  forEachTile(l, [&](int tx, int ty, int idx) {
    touched.before(idx);
    uint8_t* p = l.tiles.dataAt(idx);
    for (int y = 0; y < TILE_SIZE; y++)
      for (int x = 0; x < TILE_SIZE; x++) {
        uint8_t* q = p + (size_t(y) * TILE_SIZE + size_t(x)) * 4;
        if (q[3] == 0) continue;
        const int64_t cx = int64_t(tx) * TILE_SIZE + x - l.xoffset, cy = int64_t(ty) * TILE_SIZE + y - l.yoffset;
        uint8_t m[4];
        d.getPixelsFromLayer3(int(cx), int(cy), K, m);
        if (m[3] != 0)
          q[3] = uint8_t(int(q[3] * (getBufGammacor(m) * k + 255 * (1 - k)) * k255 + 0.5));
        else if (K.maskDefault)
          q[3] = uint8_t(int(q[3] * (1 - k)));
      }
  });
}

// Frees every tile of a layer, recording each first.
void clearTiles(_layer& l, Touched& touched) {
  forEachTile(l, [&](int, int, int idx) {
    touched.before(idx);
    l.freeTile(idx);
  });
}

// Merges every tile of src into dst by the rule; mask (or null) weights the source's cover.
void mergeLayer(_DOCUMENT& d, _layer& src, _layer& dst, const MergeRule& ruleIn, _layer* mask, Touched& touched) {
  blendmode.exchange(ruleIn.mode);
  const bool rows = !mask && simpleRule(ruleIn);
  const RowRule tables(ruleIn, rows);
  const MergeRule& rule = tables.rule;
  forEachTile(src, [&](int tx, int ty, int) {
    if (rows)
      return mapTileRows(src, dst, tx, ty, touched,
                         [&](uint8_t* sp, const uint8_t* din, uint8_t* dp, int n, int64_t, int64_t,
                             AlphaSummary* sum) { mergeRow(rule, sp, din, dp, n, sum); }, true);
    mapTile(src, dst, tx, ty, touched, [&](uint8_t* sp, uint8_t* dp, int64_t x, int64_t y) {
      mergePixel(rule, sp, sp[3], mask ? maskWeight(d, *mask, x, y) : 1.0, dp);
    });
  });
}

// Mask layer directly above a slot, or -3.
int maskOver(const _DOCUMENT& d, int slot) {
  const int m = d.findId(d.layers[slot].arrange + 1);
  return m >= 0 && d.layers[m].mask ? m : -3;
}

// Pixel bounds of a layer's tiles in canvas pixels.
_rectd tileRect(const _layer& l) {
  return {int32_t(int64_t(l.minTileX) * TILE_SIZE - l.xoffset), int32_t(int64_t(l.minTileY) * TILE_SIZE - l.yoffset),
          int32_t(int64_t(l.maxTileX) * TILE_SIZE + TILE_SIZE - l.xoffset),
          int32_t(int64_t(l.maxTileY) * TILE_SIZE + TILE_SIZE - l.yoffset)};
}

void thumbnail(_layer& l, bool upload) {
  const bool was = shad.layerUploadsOn;
  shad.layerUploadsOn = upload;
  l.makePreviewTexture();
  shad.layerUploadsOn = was;
}

// Every layer's visibility, kept while a flattening hides the layers it leaves out.
class Visibilities {
 public:
  explicit Visibilities(_DOCUMENT& d) : d_(d) {
    for (int s = 0; s < LAYER_SLOTS; s++) saved_[s] = d.layers[s].visible;
  }
  ~Visibilities() { restore(); }
  void restore() {
    for (int s = 0; s < LAYER_SLOTS; s++) d_.layers[s].visible = saved_[s];
  }

 private:
  _DOCUMENT& d_;
  uint8_t saved_[LAYER_SLOTS];
};

// A flattening buffer for rect, or null after telling the user that memory ran out.
uint8_t* flattenBuffer(_rectd rect) {
  const uint64_t bytes = _DOCUMENT::flattenBytes(rect);
  uint8_t* b = nullptr;
  if (bytes > 0 && _DOCUMENT::flattenSizeAllowed(rect) && machineCanHold(bytes))
    b = new (std::nothrow) uint8_t[size_t(bytes)];
  if (!b) reportNotEnoughMemory();
  return b;
}

// The union of the pixel bounds of the non-folder layers at positions from..to, in 64 bits and
// clipped to what a layer grid can hold; the whole canvas when they are all empty.
_rectd layersRect(const _DOCUMENT& d, int from, int to) {
  int64_t x1 = INT64_MAX, y1 = INT64_MAX, x2 = INT64_MIN, y2 = INT64_MIN;
  for (int p = std::max(from, 0); p <= to; p++) {
    const int s = d.findId(p);
    if (s < 0 || d.layers[s].folder || d.layers[s].boundsEmpty()) continue;
    const _layer& l = d.layers[s];
    x1 = std::min<int64_t>(x1, std::max<int64_t>(int64_t(l.minTileX) * TILE_SIZE - l.xoffset, -l.xoffset));
    y1 = std::min<int64_t>(y1, std::max<int64_t>(int64_t(l.minTileY) * TILE_SIZE - l.yoffset, -l.yoffset));
    x2 = std::max<int64_t>(x2, std::min<int64_t>(int64_t(l.maxTileX + 1) * TILE_SIZE - l.xoffset, GRID_PIXELS - l.xoffset));
    y2 = std::max<int64_t>(y2, std::min<int64_t>(int64_t(l.maxTileY + 1) * TILE_SIZE - l.yoffset, GRID_PIXELS - l.yoffset));
  }
  if (x1 >= x2 || y1 >= y2) return {0, 0, d.canvas.docWidth, d.canvas.docHeight};
  return {int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)};
}

// Loads a flattened rectangle into a layer at the rectangle's corner.
void loadAt(_layer& l, _rectd rect, const uint8_t* buffer) {
  l.xoffset += rect.x1, l.yoffset += rect.y1;
  l.loadFonNotInvert(rect.x2 - rect.x1, rect.y2 - rect.y1, buffer);
  l.xoffset -= rect.x1, l.yoffset -= rect.y1;
  l.calculateMinmaxtileAll();
  l.pixRectValid = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Merge down

void _DOCUMENT::collapseLayer() {
  Crumb crumb("collapseLayer");
  if (!layers || quickMaskOn() || !validSlot(*this, CL)) return;
  if (lbundle.cnum() >= 2) {
    collapseLayersBundle();
    return;
  }
  const int up = CL;
  const int a = layers[up].arrange;
  const int below = a > 0 ? findId(a - 1) : -3;
  if (below < 0 || layers[below].folder || layers[up].folder || maskOver(*this, up) >= 0) return;
  int target = below;
  if (layers[below].mask) {
    target = a >= 2 ? findId(a - 2) : -3;
    if (target < 0 || layers[target].folder) return;
  }
  // pending: selected text layers are rasterised first (_mtexttool::rasterize, chained with -5)
  mthr.savepsd.waitForFileSaving();
  addLayerRecord({4});
  _layer& U = layers[up];
  _layer& T = layers[target];

  undoHistory.deleteLayer();
  undoHistory.clippingAdd();
  deleteLayer(false);  // the underlayer is rebuilt once, after the merge

  const bool clip = U.clipping && !T.clipping;
  const _rectd whole{0, 0, canvas.docWidth, canvas.docHeight};
  const _rectd r = T.opacity == 1.0f ? tileRect(U) : whole;
  undoHistory.makeBuf(r.x1, r.y1, r.x2, r.y2, CTRLZ_MERGE_DOWN, target);
  const int record = undoHistory.num - 1;
  Touched touched(&undoHistory, record);
  const bool hiddenTarget = !T.visible && U.visible;
  const float oldOpacity = T.opacity;
  bool baked = false;
  if (T.opacity != 1.0f && !U.mask && !clip) {
    bakeOpacity(T, touched);
    baked = true;
  }
  if (hiddenTarget) clearTiles(T, touched);
  if (U.mask) {
    applyMask(*this, U, T, touched);
  } else if (U.visible || !T.visible) {
    mergeLayer(*this, U, T, ruleFor(*this, U, T, true), nullptr, touched);
  }
  touched.finish(T);
  if (undoHistory.inUse(record)) {
    _ctrlzbuf& b = undoHistory.buf[size_t(record)];
    b.oldOpacity = oldOpacity;
    b.par3 = up;
    b.par7 = baked ? 1 : 0;
    b.par6 = hiddenTarget ? 1 : 0;
    b.par1 = T.textLayer ? 1 : 0;
  }
  if (!U.mask && !clip) T.opacity = 1.0f;
  if (hiddenTarget) T.visible = 1;
  T.textLayer = 0;
  T.calculateMinmaxtileAll();
  T.calculateOpt();
  T.makePreviewTexture();
  CL = target;
  lbundle.reset();
  reflayCorrect();
  clippingCorrect();
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// The selected layers into the lowest

void _DOCUMENT::collapseLayersBundle() {
  Crumb crumb("collapseLayersBundle");
  if (!layers || collapseMulti()) return;
  lbundle.cnum();
  for (int32_t m : lbundle.arr)
    if (!validSlot(*this, m) || layers[m].folder) return;
  // pending: selected text layers are rasterised first (_mtexttool::rasterize, chained with -5)
  addLayerRecord({4});
  lbundle.completeWithMasks();
  lbundle.sortByArrange();
  mthr.savepsd.waitForFileSaving();
  std::vector<int> members(lbundle.arr.begin(), lbundle.arr.end());
  refreshMinMaxTilesForBundle(members);
  const int Bs = members.front();
  _layer& B = layers[Bs];
  undoHistory.makeBuf(canvas.docPutx1, canvas.docPuty1, canvas.docPutx2, canvas.docPuty2, CTRLZ_MERGE_BUNDLE, Bs);
  const int record = undoHistory.num - 1;
  Touched touched(&undoHistory, record);

  bool othersClipped = true;
  for (size_t i = 1; i < members.size(); i++)
    if (!layers[members[i]].clipping && !layers[members[i]].mask) othersClipped = false;
  const bool toOne = B.clipping || !othersClipped;
  const float oldOpacity = B.opacity;
  bool baked = false;
  if (toOne && B.opacity != 1.0f) {
    bakeOpacity(B, touched);
    baked = true;
  }
  if (!B.visible) clearTiles(B, touched);
  for (size_t i = 1; i < members.size(); i++) {
    _layer& h = layers[members[i]];
    if (!h.visible) continue;
    if (h.clipping) {
      const int base = clipFind(members[i]);
      if (base >= 0 && !layers[base].visible) continue;
    }
    if (h.mask) {
      if (i == 1) applyMask(*this, h, B, touched);
      continue;
    }
    const int K = maskOver(*this, members[i]);
    MergeRule rule = ruleFor(*this, h, B, false);
    rule.viaBlend = K >= 0;
    mergeLayer(*this, h, B, rule, K >= 0 ? &layers[K] : nullptr, touched);
  }
  touched.finish(B);
  if (undoHistory.inUse(record)) {
    _ctrlzbuf& b = undoHistory.buf[size_t(record)];
    b.oldOpacity = oldOpacity;
    b.par7 = baked ? 1 : 0;
  }
  if (toOne) B.opacity = 1.0f;
  B.calculateMinmaxtileAll();
  B.calculateOpt();
  B.makePreviewTexture();

  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  const bool refGoes = std::find(members.begin() + 1, members.end(), refLayer) != members.end();
  takeOutOfStack(std::vector<int32_t>(members.begin() + 1, members.end()));
  CL = Bs;
  if (refGoes) refLayer = Bs;
  clippingCorrect();
  B.visible = 1;
  lbundle.reset();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  if (undoHistory.inUse(undoHistory.num - 1)) undoHistory.buf[size_t(undoHistory.num - 1)].par5 = -33;
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// Flattened merges: a bundle with folders or clipping groups, a folder, the visible image

bool _DOCUMENT::collapseMulti() {
  Crumb crumb("collapseMulti");
  if (!layers) return false;
  lbundle.cnum();
  int clipped = 0;
  bool folder = false;
  for (int32_t m : lbundle.arr) {
    if (!validSlot(*this, m)) continue;
    folder |= layers[m].folder != 0;
    clipped += layers[m].clipping != 0;
  }
  if (!folder && clipped < 2) return false;
  // the flattened image needs a slot of its own: without one the folder's slot would take it
  if (!canAddLayers(1)) return true;
  mthr.savepsd.waitForFileSaving();
  lbundle.completeWithMasks();
  lbundle.sortByArrange();
  const std::vector<int32_t> members = lbundle.arr;
  const int bottom = members.front(), top = members.back();
  const _rectd rect = layersRect(*this, layers[bottom].arrange, layers[top].arrange);
  uint8_t* buffer = flattenBuffer(rect);
  if (!buffer) return true;
  addLayerRecord({4});

  Visibilities shown(*this);
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  for (int p = 0; p < numOflayers; p++) {
    const int s = findId(p);
    if (s >= 0 && !layers[s].folder && !lbundle.layerInBundle(s)) layers[s].visible = 0;
  }
  CL = top;
  const uint8_t openWas = layers[top].folderOpen;
  if (layers[top].folder) layers[top].folderOpen = 0;
  newLayer(0, 2);
  layers[top].folderOpen = openWas;
  const int N = CL;
  _layer& n = layers[N];
  n.name = layers[bottom].name;
  if (createBufferForPngFromTo_withMaskFolds(layers[bottom].arrange, n.arrange - 1, rect, buffer, 0))
    loadAt(n, rect, buffer);
  delete[] buffer;
  shown.restore();
  n.calculateOpt();
  n.makePreviewTexture();

  if (std::find(members.begin(), members.end(), refLayer) != members.end()) refLayer = N;
  takeOutOfStack(members);
  CL = N;
  clippingCorrect();
  reflayCorrect();
  lbundle.arr = members;
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  lbundle.reset();
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
  return true;
}

void _DOCUMENT::mergeGroup() {
  Crumb crumb("mergeGroup");
  if (!layers || quickMaskOn() || lbundle.cnum() != 1 || !validSlot(*this, CL) || !layers[CL].folder) return;
  if (!canAddLayers(1)) return;
  const int F = CL;
  mthr.savepsd.waitForFileSaving();
  const _rectd rect = layersRect(*this, 0, layers[F].arrange);
  uint8_t* buffer = flattenBuffer(rect);
  if (!buffer) return;

  Visibilities shown(*this);
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  for (int p = 0; p < numOflayers; p++) {
    const int s = findId(p);
    if (s >= 0 && s != F && !layerInFolder(s, F) && !layers[s].folder && !layers[s].mask) layers[s].visible = 0;
  }
  const uint8_t openWas = layers[F].folderOpen;
  layers[F].folderOpen = 0;
  newLayer(0, 2);
  layers[F].folderOpen = openWas;
  const int N = CL;
  _layer& n = layers[N];
  if (createBufferForPngFromTo_withMaskFolds(0, n.arrange - 1, rect, buffer, 0)) loadAt(n, rect, buffer);
  delete[] buffer;
  shown.restore();
  n.calculateOpt();
  n.makePreviewTexture();

  CL = F;
  deleteFolder();
  CL = N;
  lbundle.reset();
  clippingCorrect();
  reflayCorrect();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  if (undoHistory.inUse(undoHistory.num - 1)) undoHistory.buf[size_t(undoHistory.num - 1)].par5 = -44;
  addLayerRecord({24});
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
}

void _DOCUMENT::ctrlAltShiftE() {
  Crumb crumb("ctrlAltShiftE");
  if (!layers || quickMaskOn() || !validSlot(*this, CL) || layers[CL].folder || layers[CL].mask) return;
  if (!canAddLayers(1)) return;
  const _rectd rect{0, 0, canvas.docWidth, canvas.docHeight};
  mthr.savepsd.waitForFileSaving();
  uint8_t* buffer = flattenBuffer(rect);
  if (!buffer) return;
  undoHistory.newLayer_before();
  newLayer(0, 0);
  undoHistory.newLayer_after(false);
  _layer& n = layers[CL];
  if (createBufferForPngFromTo_withMaskFolds(0, n.arrange - 1, rect, buffer, 0)) loadAt(n, rect, buffer);
  delete[] buffer;
  n.calculateOpt();
  n.makePreviewTexture();
  refresh();
  addLayerRecord({7});
  lbundle.reset();
}

// ---------------------------------------------------------------------------------------------
// Dropping paint into the layer below

namespace {

// Merges a source into a target by the drop rule: with a selection only the selected share of
// each pixel on the canvas moves, and the source keeps the rest.
void dropInto(_DOCUMENT& d, _layer& src, _layer& dst, Touched& dstTouched, Touched* srcTouched) {
  const MergeRule rule = ruleFor(d, src, dst, false);
  blendmode.exchange(rule.mode);
  const bool sel = d.selectEnable && d.mdat;
  const int w = d.canvas.docWidth, h = d.canvas.docHeight;
  forEachTile(src, [&](int tx, int ty, int idx) {
    if (srcTouched) srcTouched->before(idx);
    mapTile(src, dst, tx, ty, dstTouched, [&](uint8_t* sp, uint8_t* dp, int64_t x, int64_t y) {
      if (!sel) {
        mergePixel(rule, sp, sp[3], 1.0, dp);
        return;
      }
      if (x < 0 || y < 0 || x >= w || y >= h) return;
      const uint8_t s = d.mdat[size_t(y) * size_t(w) + size_t(x)];
      // An unselected pixel stays as it was: the erase factor below, (255 - 0) x 0.0039215686,
      // is just under 1 and would take one off its alpha at every drop.
      if (s == 0) return;
      const double A = sp[3] * s * k255;
      if (A != 0) mergePixel(rule, sp, A, 1.0, dp);
      sp[3] = uint8_t(int(sp[3] * (255 - s) * k255));
    });
    if (sel)
      src.optSetFull(idx);
    else
      src.freeTile(idx);
  });
}

}  // namespace

void _DOCUMENT::dropToDownLayer() {
  Crumb crumb("dropToDownLayer");
  if (!layers || quickMaskOn() || mttool.deny() || !validSlot(*this, CL)) return;
  if (lbundle.cnum() >= 2) {
    dropToDownLayerBundle();
    return;
  }
  const int S = CL;
  const int a = layers[S].arrange;
  const int below = a > 0 ? findId(a - 1) : -3;
  if (below < 0 || layers[below].folder || layers[S].folder || layers[S].mask) return;
  int target = below;
  if (layers[below].mask) {
    target = a >= 2 ? findId(a - 2) : -3;
    if (target < 0 || layers[target].folder) return;
  }
  mthr.savepsd.waitForFileSaving();
  _layer& src = layers[S];
  _layer& dst = layers[target];
  _rectd r = tileRect(src);
  r.x1 = std::clamp(r.x1, 0, canvas.docWidth), r.x2 = std::clamp(r.x2, 0, canvas.docWidth);
  r.y1 = std::clamp(r.y1, 0, canvas.docHeight), r.y2 = std::clamp(r.y2, 0, canvas.docHeight);
  undoHistory.makeBuf(r.x1, r.y1, r.x2, r.y2, CTRLZ_MERGE_PAIR, S);
  const int first = undoHistory.num - 1;
  undoHistory.makeBuf(r.x1, r.y1, r.x2, r.y2, CTRLZ_MERGE_PAIR, target);
  const int second = undoHistory.num - 1;
  if (undoHistory.inUse(first)) undoHistory.buf[size_t(first)].par3 = 0;
  if (undoHistory.inUse(second)) undoHistory.buf[size_t(second)].par3 = 1;
  Touched srcTouched(&undoHistory, first), dstTouched(&undoHistory, second);
  dropInto(*this, src, dst, dstTouched, &srcTouched);
  srcTouched.finish(src);
  dstTouched.finish(dst);
  for (_layer* l : {&src, &dst}) {
    l->calculateMinmaxtileAll();
    l->calculateOpt();
    l->makePreviewTexture();
  }
  lbundle.reset();
  if (selectEnable && mdat) r = getSelectRect();
  refreshRect(r.x1, r.y1, r.x2, r.y2);
  rebuildRenderData_split0_puts();
  splitRedrawAll = 1;
  addLayerRecord({26});
}

void _DOCUMENT::dropToDownLayerBundle() {
  Crumb crumb("dropToDownLayerBundle");
  if (!layers) return;
  lbundle.cnum();
  lbundle.sortByArrange();
  std::vector<int> members(lbundle.arr.begin(), lbundle.arr.end());
  for (int m : members)
    if (!validSlot(*this, m) || layers[m].folder || layers[m].mask || maskOver(*this, m) >= 0) return;
  mthr.savepsd.waitForFileSaving();
  refreshMinMaxTilesForBundle(members);
  undoHistory.makeBufBundle(canvas.docPutx1, canvas.docPuty1, canvas.docPutx2, canvas.docPuty2, CTRLZ_BUNDLE_PIXELS,
                            members);
  undoHistory.addBufBundle(true);
  _layer& B = layers[members.front()];
  Touched touched(nullptr, -1);
  for (size_t i = 1; i < members.size(); i++) {
    _layer& h = layers[members[i]];
    dropInto(*this, h, B, touched, nullptr);
    h.calculateMinmaxtileAll();
    h.calculateOpt();
    thumbnail(h, false);
  }
  touched.finish(B);
  undoHistory.addBufBundle(false);
  B.calculateMinmaxtileAll();
  B.calculateOpt();
  B.makePreviewTexture();
  refresh();
  markLayersPanel();
  if (wnd) wnd[WND_NAVIGATOR].redraw = 1;
  addLayerRecord({27});
}

int mergeRowForTest(float opacity, bool mergeDown, const uint8_t* s, uint8_t* d, int n, TestRowPath path, bool words) {
  MergeRule r;
  r.opacity = opacity;
  r.threshold = mergeDown ? 0.99 : 0.999;
  r.round = !mergeDown;
  if (path == TestRowPath::Reference) {
    for (int i = 0; i < n; i++) mergePixel(r, s + 4 * i, s[4 * i + 3], 1.0, d + 4 * i);
    return 0;
  }
  const RowRule tables(r, true);
  MergeRule rule = tables.rule;
  if (!words) rule.words = nullptr;
  if (path == TestRowPath::InPlace) {
    mergeRow(rule, s, d, d, n, nullptr);
    return 0;
  }
  const size_t skew = path == TestRowPath::FreshUnaligned ? 4 : 0;
  std::vector<uint8_t> fresh(size_t(n) * 4 + 128, 0xCD);
  uint8_t* row = fresh.data() + ((64 - reinterpret_cast<uintptr_t>(fresh.data()) % 64) % 64) + skew;
  AlphaSummary sum;
  mergeRow(rule, s, d, row, n, &sum);
  std::memcpy(d, row, size_t(n) * 4);
  return (sum.full() ? 1 : 0) | (sum.empty() ? 2 : 0);
}

void mergeCommand() {
  if (!doc || !doc[cd].layers) return;
  _DOCUMENT& d = doc[cd];
  if (!validSlot(d, d.CL)) return;
  if (d.lbundle.cnum() == 1 && d.layers[d.CL].folder)
    d.mergeGroup();
  else
    d.collapseLayer();
}
