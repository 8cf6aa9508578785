// Stroke-buffer pixels (four 16-bit words) and layer pixels (four bytes) as float planes, eight
// (AVX2) or sixteen (AVX-512) at a time, for the round dab's rows (_mazok-dab-round.cpp) and the
// stroke's merge (_mazok-merge.cpp). A kernel is written once against a width and forced inline
// into an entry point compiled for it; planar::vectorLevel picks the entry point at run time.
// No FMA: the products must round as the scalar ones do, so the AVX-512 width (which brings FMA
// with it) multiplies and adds in the rounding-mode forms the compiler does not fuse. The one
// fused use is `quotient`, whose correction step needs the exact remainder.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/_planar.h"

#if defined(TS_PLANAR)
// The kernels take and return vectors in functions without a vector target of their own; they
// are only ever inlined, so no call passes a vector.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace wide {

// Within each 128-bit half the pixels are transposed to planes, so lane order is pixels
// 0 1 4 5 | 2 3 6 7; the alphas are permuted to match. A mask is a vector of all-ones lanes.
struct Avx2 {
  using F = __m256;
  using K = __m256;
  static constexpr int N = 8;
  static constexpr bool wholeTails = true;  // a row may write its last group whole (DabRows::row)
  TS_AVX2 static F set(float x) { return _mm256_set1_ps(x); }
  TS_AVX2 static F loadf(const float* p) { return _mm256_loadu_ps(p); }
  TS_AVX2 static F add(F x, F y) { return _mm256_add_ps(x, y); }
  TS_AVX2 static F sub(F x, F y) { return _mm256_sub_ps(x, y); }
  TS_AVX2 static F mul(F x, F y) { return _mm256_mul_ps(x, y); }
  TS_AVX2 static F div(F x, F y) { return _mm256_div_ps(x, y); }
  // x / d for whole x in 0..65535 and d 255 or 65535
  TS_AVX2 static F quotient(F x, float d) { return _mm256_div_ps(x, _mm256_set1_ps(d)); }
  TS_AVX2 static F min(F x, F y) { return _mm256_min_ps(x, y); }
  TS_AVX2 static F max(F x, F y) { return _mm256_max_ps(x, y); }
  TS_AVX2 static F whole(F x) { return _mm256_cvtepi32_ps(_mm256_cvttps_epi32(x)); }
  TS_AVX2 static K gt(F x, F y) { return _mm256_cmp_ps(x, y, _CMP_GT_OQ); }
  TS_AVX2 static K ge(F x, F y) { return _mm256_cmp_ps(x, y, _CMP_GE_OQ); }
  TS_AVX2 static K ne(F x, F y) { return _mm256_cmp_ps(x, y, _CMP_NEQ_UQ); }
  TS_AVX2 static K both(K x, K y) { return _mm256_and_ps(x, y); }
  TS_AVX2 static K either(K x, K y) { return _mm256_or_ps(x, y); }
  TS_AVX2 static K no(K x) { return _mm256_andnot_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(-1))); }
  TS_AVX2 static K everyLane() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
  TS_AVX2 static K noLane() { return _mm256_setzero_ps(); }
  TS_AVX2 static bool any(K k) { return _mm256_movemask_ps(k) != 0; }
  TS_AVX2 static bool every(K k) { return _mm256_movemask_ps(k) == 255; }
  // k ? y : x
  TS_AVX2 static F pick(K k, F x, F y) { return _mm256_blendv_ps(x, y, k); }
  TS_AVX2 static F inPlaneOrder(F alpha) {
    return _mm256_permutevar8x32_ps(alpha, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
  }

  // each pixel is two 32-bit words of the masked loads and stores
  TS_AVX2 static __m256i words(int m) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  }
  // The first m pixels from p as planes; the others are not read.
  TS_AVX2 static void load(const uint16_t* p, int m, F& r, F& g, F& b, F& a) {
    const auto* v0 = reinterpret_cast<const int*>(p);
    const auto* v1 = reinterpret_cast<const int*>(p + 16);
    const __m256i p0 = m == N ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)) : _mm256_maskload_epi32(v0, words(m));
    const __m256i p1 =
        m == N ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16)) : _mm256_maskload_epi32(v1, words(m - 4));
    const __m256i zero = _mm256_setzero_si256();
    const __m256 A = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(p0, zero));
    const __m256 Bv = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(p0, zero));
    const __m256 C = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(p1, zero));
    const __m256 Dv = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(p1, zero));
    const __m256 t0 = _mm256_unpacklo_ps(A, Bv), t1 = _mm256_unpacklo_ps(C, Dv);
    const __m256 t2 = _mm256_unpackhi_ps(A, Bv), t3 = _mm256_unpackhi_ps(C, Dv);
    r = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    g = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    b = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    a = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
  }
  // Planes of whole values 0..65535 back to the first m pixels at p.
  TS_AVX2 static void store(uint16_t* p, int m, F r, F g, F b, F a) {
    const __m256 u0 = _mm256_unpacklo_ps(r, g), u1 = _mm256_unpacklo_ps(b, a);
    const __m256 u2 = _mm256_unpackhi_ps(r, g), u3 = _mm256_unpackhi_ps(b, a);
    const __m256i q0 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(1, 0, 1, 0)));
    const __m256i q1 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u0, u1, _MM_SHUFFLE(3, 2, 3, 2)));
    const __m256i q2 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(1, 0, 1, 0)));
    const __m256i q3 = _mm256_cvttps_epi32(_mm256_shuffle_ps(u2, u3, _MM_SHUFFLE(3, 2, 3, 2)));
    if (m == N) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi32(q0, q1));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_packus_epi32(q2, q3));
    } else {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p), words(m), _mm256_packus_epi32(q0, q1));
      _mm256_maskstore_epi32(reinterpret_cast<int*>(p + 16), words(m - 4), _mm256_packus_epi32(q2, q3));
    }
  }
  TS_AVX2 static __m256i pixelWord(const uint16_t* px) {
    return _mm256_set1_epi64x(
        int64_t(uint64_t(px[0]) | uint64_t(px[1]) << 16 | uint64_t(px[2]) << 32 | uint64_t(px[3]) << 48));
  }
  // N copies of one pixel, stored whole
  TS_AVX2 static void fill(uint16_t* p, const uint16_t* px) {
    const __m256i v = pixelWord(px);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), v);
  }
  // the first m pixels from p set to px
  TS_AVX2 static void fill(uint16_t* p, int m, const uint16_t* px) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), words(m), pixelWord(px));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p + 16), words(m - 4), pixelWord(px));
  }

  // Layer pixels (four bytes): the first m from p as planes, in the planes' lane order.
  TS_AVX2 static __m256i pixelLanes(int m) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  TS_AVX2 static __m256i planeOrder(__m256i v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)); }
  TS_AVX2 static void loadBytes(const uint8_t* p, int m, F& r, F& g, F& b, F& a) {
    const __m256i v = planeOrder(_mm256_maskload_epi32(reinterpret_cast<const int*>(p), pixelLanes(m)));
    const __m256i byte = _mm256_set1_epi32(255);
    r = _mm256_cvtepi32_ps(_mm256_and_si256(v, byte));
    g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8), byte));
    b = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 16), byte));
    a = _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24));
  }
  // Planes of whole values back to the first m layer pixels at p, each value's low 8 bits as a
  // cast to a byte keeps them. The lane order is its own inverse.
  TS_AVX2 static void storeBytes(uint8_t* p, int m, F r, F g, F b, F a) {
    const __m256i byte = _mm256_set1_epi32(255);
    auto lowByte = [&byte](F x, int shift) TS_AVX2 { return _mm256_slli_epi32(_mm256_and_si256(_mm256_cvttps_epi32(x), byte), shift); };
    const __m256i v = _mm256_or_si256(_mm256_or_si256(lowByte(r, 0), lowByte(g, 8)), _mm256_or_si256(lowByte(b, 16), lowByte(a, 24)));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), pixelLanes(m), planeOrder(v));
  }
};

// Lanes in pixel order; masks are mask registers. Whole-vector operations are written in their
// zero-masking form with every lane on: GCC 12's plain forms start from an undefined vector.
struct Avx512 {
  using F = __m512;
  using K = __mmask16;
  static constexpr int N = 16;
  static constexpr bool wholeTails = false;  // its masked loads and stores cost no more
  static constexpr __mmask16 all = 0xffff;
  TS_AVX512 static F set(float x) { return _mm512_set1_ps(x); }
  TS_AVX512 static F loadf(const float* p) { return _mm512_loadu_ps(p); }
  TS_AVX512 static F add(F x, F y) { return _mm512_maskz_add_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static F sub(F x, F y) { return _mm512_maskz_sub_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static F mul(F x, F y) { return _mm512_maskz_mul_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  TS_AVX512 static F div(F x, F y) { return _mm512_maskz_div_round_ps(all, x, y, _MM_FROUND_CUR_DIRECTION); }
  // x / d for whole x in 0..65535 and d 255 or 65535, without the slow division: the product by
  // the rounded reciprocal, corrected once by its exact remainder, rounds as the division does
  // for every such x (test_brush checks all of them).
  TS_AVX512 static F quotient(F x, float d) {
    const F c = set(1.0f / d), q = mul(x, c);
    const F rest = _mm512_maskz_fnmadd_round_ps(all, q, set(d), x, _MM_FROUND_CUR_DIRECTION);
    return _mm512_maskz_fmadd_round_ps(all, rest, c, q, _MM_FROUND_CUR_DIRECTION);
  }
  TS_AVX512 static F min(F x, F y) { return _mm512_maskz_min_ps(all, x, y); }
  TS_AVX512 static F max(F x, F y) { return _mm512_maskz_max_ps(all, x, y); }
  TS_AVX512 static F whole(F x) { return _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_cvttps_epi32(all, x)); }
  TS_AVX512 static K gt(F x, F y) { return _mm512_cmp_ps_mask(x, y, _CMP_GT_OQ); }
  TS_AVX512 static K ge(F x, F y) { return _mm512_cmp_ps_mask(x, y, _CMP_GE_OQ); }
  TS_AVX512 static K ne(F x, F y) { return _mm512_cmp_ps_mask(x, y, _CMP_NEQ_UQ); }
  static K both(K x, K y) { return K(x & y); }
  static K either(K x, K y) { return K(x | y); }
  static K no(K x) { return K(~x); }
  static K everyLane() { return all; }
  static K noLane() { return 0; }
  static bool any(K k) { return k != 0; }
  static bool every(K k) { return k == all; }
  TS_AVX512 static F pick(K k, F x, F y) { return _mm512_mask_blend_ps(k, x, y); }
  TS_AVX512 static F inPlaneOrder(F alpha) { return alpha; }

  // 16-bit words of the first m pixels of the eight from pixel `first` on
  static __mmask32 words(int m, int first) {
    const int n = std::clamp(m - first, 0, 8);
    return __mmask32((uint64_t(1) << (4 * n)) - 1);
  }
  // The first m pixels from p as planes; the others are not read.
  TS_AVX512 static void load(const uint16_t* p, int m, F& r, F& g, F& b, F& a) {
    const __m512i p0 = _mm512_maskz_loadu_epi16(words(m, 0), p);
    const __m512i p1 = _mm512_maskz_loadu_epi16(words(m, 8), p + 32);
    // red in the low half and green in the high half of one vector, blue and alpha of the other
    const __m512i rg = _mm512_permutex2var_epi16(p0, planes(0), p1);
    const __m512i ba = _mm512_permutex2var_epi16(p0, planes(2), p1);
    auto plane = [](__m512i w, int half) TS_AVX512 {
      const __m256i words = half ? _mm512_maskz_extracti64x4_epi64(0xff, w, 1) : _mm512_maskz_extracti64x4_epi64(0xff, w, 0);
      return _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_cvtepu16_epi32(all, words));
    };
    r = plane(rg, 0), g = plane(rg, 1), b = plane(ba, 0), a = plane(ba, 1);
  }
  // Planes of whole values 0..65535 (saturated as AVX2's packs do) back to the first m pixels at p.
  TS_AVX512 static void store(uint16_t* p, int m, F r, F g, F b, F a) {
    auto words16 = [](F x) TS_AVX512 { return _mm512_maskz_cvtusepi32_epi16(all, _mm512_maskz_cvttps_epi32(all, x)); };
    // the first plane in the low half, the second broadcast into the high half
    auto join = [](__m256i lo, __m256i hi) TS_AVX512 { return _mm512_mask_broadcast_i64x4(_mm512_maskz_broadcast_i64x4(0x0f, lo), 0xf0, hi); };
    const __m512i rg = join(words16(r), words16(g)), ba = join(words16(b), words16(a));
    _mm512_mask_storeu_epi16(p, words(m, 0), _mm512_permutex2var_epi16(rg, pixels(0), ba));
    _mm512_mask_storeu_epi16(p + 32, words(m, 8), _mm512_permutex2var_epi16(rg, pixels(8), ba));
  }
  TS_AVX512 static __m512i pixelWord(const uint16_t* px) {
    return _mm512_set1_epi64(
        int64_t(uint64_t(px[0]) | uint64_t(px[1]) << 16 | uint64_t(px[2]) << 32 | uint64_t(px[3]) << 48));
  }
  TS_AVX512 static void fill(uint16_t* p, const uint16_t* px) {
    _mm512_storeu_si512(p, pixelWord(px));
    _mm512_storeu_si512(p + 32, pixelWord(px));
  }
  TS_AVX512 static void fill(uint16_t* p, int m, const uint16_t* px) {
    _mm512_mask_storeu_epi16(p, words(m, 0), pixelWord(px));
    _mm512_mask_storeu_epi16(p + 32, words(m, 8), pixelWord(px));
  }

  static __mmask16 pixelLanes(int m) { return __mmask16((1u << m) - 1); }
  TS_AVX512 static void loadBytes(const uint8_t* p, int m, F& r, F& g, F& b, F& a) {
    const __m512i v = _mm512_maskz_loadu_epi32(pixelLanes(m), p);
    auto channel = [&v](int shift) TS_AVX512 {
      return _mm512_maskz_cvtepi32_ps(all, _mm512_maskz_and_epi32(all, _mm512_maskz_srli_epi32(all, v, shift), _mm512_set1_epi32(255)));
    };
    r = channel(0), g = channel(8), b = channel(16), a = channel(24);
  }
  TS_AVX512 static void storeBytes(uint8_t* p, int m, F r, F g, F b, F a) {
    auto lowByte = [](F x, int shift) TS_AVX512 {
      return _mm512_maskz_slli_epi32(all, _mm512_maskz_and_epi32(all, _mm512_maskz_cvttps_epi32(all, x), _mm512_set1_epi32(255)), shift);
    };
    const __m512i v = _mm512_maskz_or_epi32(all, _mm512_maskz_or_epi32(all, lowByte(r, 0), lowByte(g, 8)),
                                            _mm512_maskz_or_epi32(all, lowByte(b, 16), lowByte(a, 24)));
    _mm512_mask_storeu_epi32(p, pixelLanes(m), v);
  }

  // word indexes (bit 5: the second source) of channel c in the low half and c + 1 in the high half
  TS_AVX512 static __m512i planes(int c) {
    alignas(64) int16_t idx[32];
    for (int i = 0; i < 16; i++) idx[i] = int16_t(4 * i + c), idx[16 + i] = int16_t(4 * i + c + 1);
    return _mm512_load_si512(idx);
  }
  // word indexes of pixels first .. first + 7 from the planes rg (first source) and ba (second)
  TS_AVX512 static __m512i pixels(int first) {
    alignas(64) int16_t idx[32];
    for (int i = 0; i < 8; i++)
      for (int c = 0; c < 4; c++) idx[4 * i + c] = int16_t((c >= 2 ? 32 : 0) + (c & 1) * 16 + first + i);
    return _mm512_load_si512(idx);
  }
};


}  // namespace wide

#pragma GCC diagnostic pop
#endif
