// Row kernels of the compositor. The vector forms do the scalar form's float operations in the same
// order (no reciprocals, no fused multiply-add), so every byte comes out the same; they are
// branch-free, since layer alphas vary from pixel to pixel and a mispredicted branch per pixel cost
// more than the arithmetic.
#include "document/_composite.h"
#include "document/_blend.h"
#include "platform/_planar.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

void simpleRowScalar(const uint8_t* s, uint8_t* d, int n, float h) {
  for (int i = 0; i < n; i++, s += 4, d += 4) {
    if (!s[3]) continue;
    float a = s[3] * h;
    if (a < 0.999f) {
      float b = 1 - a;
      d[0] = uint8_t(int(s[0] * a + d[0] * b + 0.5f));
      d[1] = uint8_t(int(s[1] * a + d[1] * b + 0.5f));
      d[2] = uint8_t(int(s[2] * a + d[2] * b + 0.5f));
    } else {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    }
  }
}

#if defined(__SSE2__)
// One pixel's channels as floats: blended where a < 0.999, the source where it is above, the
// destination where the source alpha byte is 0.
inline __m128i simplePixel(__m128 s, __m128 d, __m128 hv) {
  const __m128 one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f), top = _mm_set1_ps(0.999f);
  __m128 sa = _mm_shuffle_ps(s, s, 0xff);
  __m128 a = _mm_mul_ps(sa, hv);
  __m128 f = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s, a), _mm_mul_ps(d, _mm_sub_ps(one, a))), half);
  __m128 blended = _mm_cmplt_ps(a, top), empty = _mm_cmpeq_ps(sa, _mm_setzero_ps());
  __m128 r = _mm_or_ps(_mm_and_ps(blended, _mm_cvtepi32_ps(_mm_cvttps_epi32(f))), _mm_andnot_ps(blended, s));
  r = _mm_or_ps(_mm_and_ps(empty, d), _mm_andnot_ps(empty, r));
  return _mm_cvttps_epi32(r);
}

void simpleRowSse2(const uint8_t* src, uint8_t* dst, int n, float h) {
  const __m128i z = _mm_setzero_si128(), alphaMask = _mm_set1_epi32(int(0xff000000));
  const __m128 hv = _mm_set1_ps(h);
  int i = 0;
  for (; i + 4 <= n; i += 4, src += 16, dst += 16) {
    __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alphaMask), z)) == 0xffff) continue;
    __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i sl = _mm_unpacklo_epi8(sp, z), sh = _mm_unpackhi_epi8(sp, z);
    __m128i dl = _mm_unpacklo_epi8(dp, z), dh = _mm_unpackhi_epi8(dp, z);
    __m128i r0 = simplePixel(_mm_cvtepi32_ps(_mm_unpacklo_epi16(sl, z)), _mm_cvtepi32_ps(_mm_unpacklo_epi16(dl, z)), hv);
    __m128i r1 = simplePixel(_mm_cvtepi32_ps(_mm_unpackhi_epi16(sl, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(dl, z)), hv);
    __m128i r2 = simplePixel(_mm_cvtepi32_ps(_mm_unpacklo_epi16(sh, z)), _mm_cvtepi32_ps(_mm_unpacklo_epi16(dh, z)), hv);
    __m128i r3 = simplePixel(_mm_cvtepi32_ps(_mm_unpackhi_epi16(sh, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(dh, z)), hv);
    __m128i out = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    out = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
  }
  simpleRowScalar(src, dst, n - i, h);
}
#endif

#ifdef TS_PLANAR
// Eight or sixteen pixels per vector as channel planes (see _planar.h).
TS_AVX2 void simpleRowAvx2(const uint8_t* src, uint8_t* dst, int n, float h) {
  const int i = planar::simpleRows<planar::Avx2>(src, dst, n, h);
  simpleRowSse2(src + 4 * i, dst + 4 * i, n - i, h);
}

TS_AVX512 void simpleRowAvx512(const uint8_t* src, uint8_t* dst, int n, float h) {
  // The destination from a cache-line boundary on, so no vector store splits a line.
  const int head = std::min(n, int((64 - reinterpret_cast<uintptr_t>(dst) % 64) % 64 / 4));
  if (head) {
    simpleRowAvx2(src, dst, head, h);
    src += 4 * head, dst += 4 * head, n -= head;
  }
  const int i = planar::simpleRows<planar::Avx512>(src, dst, n, h);
  simpleRowAvx2(src + 4 * i, dst + 4 * i, n - i, h);
}
#endif

}  // namespace

void compositeSimpleRow(const uint8_t* s, uint8_t* d, int n, float h) {
  // The vector forms give the scalar bytes for weights up to 1/255, which opacity never exceeds.
#if defined(__SSE2__)
  if (h >= 0 && h * 255 <= 1.0000002f) {
#ifdef TS_PLANAR
    if (planar::useAvx512()) return simpleRowAvx512(s, d, n, h);
    if (planar::useAvx2()) return simpleRowAvx2(s, d, n, h);
#endif
    return simpleRowSse2(s, d, n, h);
  }
#endif
  simpleRowScalar(s, d, n, h);
}

void compositeClipBaseRow(const uint8_t* s, uint8_t* d, uint8_t* ca, int n, float h, int mode, int colorMode) {
  for (int i = 0; i < n; i++, s += 4, d += 4, ca += 4) {
    if (!s[3]) continue;
    float a = s[3] * h;
    *ca = uint8_t(int(255 - 255 * a));
    blend(s, d, 1, 0, mode, colorMode);
  }
}

void compositeCloseRows(uint8_t* dst, const uint8_t* entry, int W, int x1, int x2, int y1, int y2) {
  for (int y = y1; y < y2; y++) {
    uint8_t* d = dst + (size_t(y) * W + x1) * 4;
    const uint8_t* e = entry + (size_t(y) * W + x1) * 4;
    for (int x = x1; x < x2; x++, d += 4, e += 4) {
      double a = e[3] * 0.0039215686, b = 1 - a;
      d[0] = uint8_t(int(e[0] * a + d[0] * b));
      d[1] = uint8_t(int(e[1] * a + d[1] * b));
      d[2] = uint8_t(int(e[2] * a + d[2] * b));
    }
  }
}
