// Row kernels on RGBA pixels as channel planes, for normal and linear dodge
// (document/_blend.cpp) and the compositor's simple normal row (document/_composite.cpp).
//
// Each pixel keeps its own 32-bit lane, so one vector holds eight (AVX2) or sixteen (AVX-512)
// pixels' red, green, blue or alpha as floats and no lane is spent on an alpha that is only carried
// along. The kernels do the per-pixel functions' float operations in the same order, lane by lane,
// so the bytes match. Runs of transparent source pixels are skipped and runs of opaque ones, where
// the weight of alpha 255 is exactly 1, take their known result without the arithmetic.
//
// A kernel is written once, against a width (`Avx2`, `Avx512`), and forced inline into an entry
// point compiled for that instruction set; the caller picks the entry point at run time.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdint>

#define TS_AVX2 __attribute__((target("avx2")))
#define TS_AVX512 __attribute__((target("avx512f,avx512bw")))
#define TS_INLINE __attribute__((always_inline)) inline
// clang checks the vectors passed to and from the kernels' helpers before it inlines them, and
// refuses them; its builds (the fuzz targets) go without the planar kernels.
#if !defined(__clang__)
#define TS_PLANAR 1
#endif

// The kernels take and return vectors in functions without a vector target of their own; they are
// only ever inlined, so no call passes a vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace planar {

// The widest form the rows of _blend.cpp and _composite.cpp use: 2 AVX-512 (F and BW), 1 AVX2,
// 0 neither (SSE2). Found once from the processor; tests lower it to check the narrower forms too.
inline int vectorLevel = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 2
                         : __builtin_cpu_supports("avx2")                                        ? 1
                                                                                                 : 0;
inline bool useAvx512() { return vectorLevel >= 2; }
inline bool useAvx2() { return vectorLevel >= 1; }

#ifdef TS_PLANAR
struct Avx2 {
  using I = __m256i;
  using F = __m256;
  static constexpr int N = 8;
  TS_AVX2 static I load(const uint8_t* p) { return _mm256_loadu_si256((const __m256i*)p); }
  TS_AVX2 static void store(uint8_t* p, I v) { _mm256_storeu_si256((__m256i*)p, v); }
  TS_AVX2 static F loadf(const float* p) { return _mm256_loadu_ps(p); }
  TS_AVX2 static F set(float x) { return _mm256_set1_ps(x); }
  TS_AVX2 static F mul(F x, F y) { return _mm256_mul_ps(x, y); }
  TS_AVX2 static F add(F x, F y) { return _mm256_add_ps(x, y); }
  TS_AVX2 static F sub(F x, F y) { return _mm256_sub_ps(x, y); }
  TS_AVX2 static I trunc(F x) { return _mm256_cvttps_epi32(x); }
  // channel C (0 red .. 3 alpha) of each pixel as a float 0..255
  template <int C>
  TS_AVX2 static F channel(I px) {
    if constexpr (C == 0) return _mm256_cvtepi32_ps(_mm256_and_si256(px, _mm256_set1_epi32(255)));
    if constexpr (C == 3) return _mm256_cvtepi32_ps(_mm256_srli_epi32(px, 24));
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(px, 8 * C), _mm256_set1_epi32(255)));
  }
  TS_AVX2 static I pack(I x, I y) { return _mm256_packs_epi32(x, y); }
  TS_AVX2 static I halveUp(I x) { return _mm256_avg_epu16(x, _mm256_setzero_si256()); }
  // rg = pack(red, green), bb = pack(blue, blue), 16-bit values saturated to bytes; alpha from keep
  TS_AVX2 static I join(I rg, I bb, I keep) {
    const __m256i order = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1));
    return colourOf(_mm256_shuffle_epi8(_mm256_packus_epi16(rg, bb), order), keep);
  }
  // x's colour with keep's alpha
  TS_AVX2 static I colourOf(I x, I keep) { return _mm256_blendv_epi8(x, keep, _mm256_set1_epi32((int)0xff000000)); }
  TS_AVX2 static I addColour(I d, I s) { return _mm256_adds_epu8(d, _mm256_and_si256(s, _mm256_set1_epi32(0xffffff))); }
  // yes where x >= y, else no
  TS_AVX2 static I whereAtLeast(F x, F y, I yes, I no) {
    return _mm256_blendv_epi8(no, yes, _mm256_castps_si256(_mm256_cmp_ps(x, y, _CMP_GE_OQ)));
  }
  TS_AVX2 static bool allClear(I px) {
    __m256i a = _mm256_and_si256(px, _mm256_set1_epi32((int)0xff000000));
    return _mm256_testz_si256(a, a);
  }
  TS_AVX2 static bool allOpaque(I px) { return _mm256_testc_si256(px, _mm256_set1_epi32((int)0xff000000)); }
};

// AVX-512 brings FMA with it, and the compiler would fuse a product with the sum it feeds; a fused
// multiply-add rounds once where the pixel functions round twice, so products go through the
// rounding-mode form, which it leaves alone.
struct Avx512 {
  using I = __m512i;
  using F = __m512;
  static constexpr int N = 16;
  static constexpr __mmask64 alphaBytes = 0x8888888888888888ull;
  // Whole-vector operations are written in their zero-masking form with every lane on: GCC 12's
  // plain forms start from an undefined vector and warn about it.
  static constexpr __mmask16 all = 0xffff;
  TS_AVX512 static I load(const uint8_t* p) { return _mm512_loadu_si512(p); }
  TS_AVX512 static void store(uint8_t* p, I v) { _mm512_storeu_si512(p, v); }
  TS_AVX512 static F loadf(const float* p) { return _mm512_loadu_ps(p); }
  TS_AVX512 static F set(float x) { return _mm512_set1_ps(x); }
  TS_AVX512 static F mul(F x, F y) { return _mm512_maskz_mul_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static F add(F x, F y) { return _mm512_maskz_add_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static F sub(F x, F y) { return _mm512_maskz_sub_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static I trunc(F x) { return _mm512_maskz_cvttps_epi32(all, x); }
  template <int C>
  TS_AVX512 static F channel(I px) {
    if constexpr (C == 0) return _mm512_maskz_cvtepi32_ps(all, _mm512_and_si512(px, _mm512_set1_epi32(255)));
    if constexpr (C == 3) return _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_srli_epi32(all, px, 24));
    return _mm512_maskz_cvtepi32_ps(all, _mm512_and_si512(_mm512_maskz_srli_epi32(all, px, 8 * C), _mm512_set1_epi32(255)));
  }
  TS_AVX512 static I pack(I x, I y) { return _mm512_packs_epi32(x, y); }
  TS_AVX512 static I halveUp(I x) { return _mm512_avg_epu16(x, _mm512_setzero_si512()); }
  TS_AVX512 static I join(I rg, I bb, I keep) {
    const __m512i order = _mm512_maskz_broadcast_i32x4(all, _mm_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1));
    return colourOf(_mm512_shuffle_epi8(_mm512_packus_epi16(rg, bb), order), keep);
  }
  TS_AVX512 static I colourOf(I x, I keep) { return _mm512_mask_blend_epi8(alphaBytes, x, keep); }
  TS_AVX512 static I addColour(I d, I s) { return _mm512_mask_adds_epu8(d, ~alphaBytes, d, s); }
  TS_AVX512 static I whereAtLeast(F x, F y, I yes, I no) {
    return _mm512_mask_blend_epi32(_mm512_cmp_ps_mask(x, y, _CMP_GE_OQ), no, yes);
  }
  TS_AVX512 static bool allClear(I px) { return _mm512_test_epi32_mask(px, _mm512_set1_epi32((int)0xff000000)) == 0; }
  TS_AVX512 static bool allOpaque(I px) { return (_mm512_cmpeq_epi8_mask(px, _mm512_set1_epi8(-1)) & alphaBytes) == alphaBytes; }
};

enum RowKind { NORMAL, LINEAR_DODGE };

// Normal (trunc(double(s a + d b) + 0.5)) or linear dodge (trunc(min(255, d + s a))) over
// pixels [0, return value) of the row, a multiple of V::N; the caller finishes the rest. Without
// weights a = alpha x h and transparent pixels are left alone; with them a = w[i] for every pixel.
// Weights up to 1 only.
template <class V, int K, bool WEIGHTS>
TS_INLINE int blendRows(const uint8_t* src, uint8_t* dst, int n, float h, const float* w) {
  using F = typename V::F;
  using I = typename V::I;
  // Normal works on doubled weights: 2 (s a + d b) is exact in floats, and trunc(x + 0.5) of the
  // double sum is (trunc(2x) + 1) / 2, which halveUp gives after the pack.
  constexpr float scale = K == NORMAL ? 2.f : 1.f;
  const F hv = V::set(h * scale), top = V::set(scale);
  const bool opaqueIsOne = !WEIGHTS && 255.f * h == 1.f;
  int i = 0;
  for (; i + V::N <= n; i += V::N) {
    const uint8_t* s = src + 4 * i;
    uint8_t* d = dst + 4 * i;
    const I sp = V::load(s);
    if (!WEIGHTS && V::allClear(sp)) continue;
    const I dp = V::load(d);
    if (opaqueIsOne && V::allOpaque(sp)) {
      V::store(d, K == NORMAL ? V::colourOf(sp, dp) : V::addColour(dp, sp));
      continue;
    }
    const F a = WEIGHTS ? V::mul(V::loadf(w + i), top) : V::mul(V::template channel<3>(sp), hv);
    I r, g, b;
    if constexpr (K == NORMAL) {
      const F bw = V::sub(top, a);
      r = V::trunc(V::add(V::mul(V::template channel<0>(sp), a), V::mul(V::template channel<0>(dp), bw)));
      g = V::trunc(V::add(V::mul(V::template channel<1>(sp), a), V::mul(V::template channel<1>(dp), bw)));
      b = V::trunc(V::add(V::mul(V::template channel<2>(sp), a), V::mul(V::template channel<2>(dp), bw)));
      V::store(d, V::join(V::halveUp(V::pack(r, g)), V::halveUp(V::pack(b, b)), dp));
    } else {  // min(255, ...) is the pack's saturation
      r = V::trunc(V::add(V::template channel<0>(dp), V::mul(V::template channel<0>(sp), a)));
      g = V::trunc(V::add(V::template channel<1>(dp), V::mul(V::template channel<1>(sp), a)));
      b = V::trunc(V::add(V::template channel<2>(dp), V::mul(V::template channel<2>(sp), a)));
      V::store(d, V::join(V::pack(r, g), V::pack(b, b), dp));
    }
  }
  return i;
}

// The compositor's simple normal row: a = alpha x h; below 0.999 trunc(s a + d (1 - a) + 0.5) in
// floats, from 0.999 on the source. Returns the pixels done, as blendRows.
template <class V>
TS_INLINE int simpleRows(const uint8_t* src, uint8_t* dst, int n, float h) {
  using F = typename V::F;
  using I = typename V::I;
  const F hv = V::set(h), one = V::set(1), half = V::set(0.5f), top = V::set(0.999f);
  const bool opaqueCopies = 255.f * h >= 0.999f;
  int i = 0;
  for (; i + V::N <= n; i += V::N) {
    const uint8_t* s = src + 4 * i;
    uint8_t* d = dst + 4 * i;
    const I sp = V::load(s);
    if (V::allClear(sp)) continue;
    const I dp = V::load(d);
    if (opaqueCopies && V::allOpaque(sp)) {
      V::store(d, V::colourOf(sp, dp));
      continue;
    }
    // A transparent pixel has a = 0 and gives trunc(d + 0.5) = d: it needs no mask.
    const F a = V::mul(V::template channel<3>(sp), hv), bw = V::sub(one, a);
    I r = V::trunc(V::add(V::add(V::mul(V::template channel<0>(sp), a), V::mul(V::template channel<0>(dp), bw)), half));
    I g = V::trunc(V::add(V::add(V::mul(V::template channel<1>(sp), a), V::mul(V::template channel<1>(dp), bw)), half));
    I b = V::trunc(V::add(V::add(V::mul(V::template channel<2>(sp), a), V::mul(V::template channel<2>(dp), bw)), half));
    const I out = V::join(V::pack(r, g), V::pack(b, b), dp);
    V::store(d, V::whereAtLeast(a, top, V::colourOf(sp, dp), out));
  }
  return i;
}

#endif

}  // namespace planar

#pragma GCC diagnostic pop

#endif

namespace planar {

// Runs f(level) once for each vector form this processor has, widest first, then restores the
// level: tests hold every form to the same bytes on one machine.
template <class Fn>
void forEachVectorLevel(Fn f) {
#if defined(__x86_64__) && defined(__GNUC__)
  const int top = vectorLevel;
  for (vectorLevel = top; vectorLevel >= 0; vectorLevel--) f(vectorLevel);
  vectorLevel = top;
#else
  f(0);
#endif
}

}  // namespace planar
