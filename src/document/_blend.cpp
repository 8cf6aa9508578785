// The 27 blend modes. The arithmetic (single vs double precision, the constant k slightly below
// 1/255, truncation instead of rounding) is part of what a blend mode means here: stored documents
// were composited with it, so it is reproduced exactly rather than "improved".
#include "document/_blend.h"

#include "document/_DOCUMENT.h"
#include "platform/_planar.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Multiplying by K replaces dividing by 255 throughout. Because K is a little low, a full product
// falls just short: multiply with s = d = 255 and a = 1 gives 65025 * K ≈ 254.999998, which
// truncates to 254.
constexpr double K = 0.0039215686;    // the program's 1/255, slightly below it
// Scales a 16-bit stroke word to the 0..255 float range the byte code uses. The largest word,
// 65535, becomes about 254.99996, so truncating it gives 254, never 256.
constexpr float W16 = 0.00389105f;    // stroke-buffer word to 0..255, slightly below 1/257

// Selects the pixel form. V_BLEND writes the mode result as it is. V_F8 and V_F16 mix the mode
// result with the normal result by a coverage value. V_F16 also reads 16-bit source words instead
// of bytes.
enum Variant { V_BLEND, V_F8, V_F16 };

// T: truncate toward zero, keep the low 8 bits.
inline int T(float x) { return (uint8_t)(int32_t)x; }
// Double-precision form of T. Neither form clamps: 256.4 becomes 0 and 300 becomes 44, so code
// that needs a result in 0..255 has to keep it there itself.
inline int Td(double x) { return (uint8_t)(int32_t)x; }

// ---- dissolve noise: one generator per thread, so pool workers never share state ----

std::atomic<uint64_t> seedCounter{0x9E3779B97F4A7C15ull};

// Per-thread xorshift generator for dissolve. The constructor takes a distinct value from the
// shared atomic counter and mixes in a hash of the thread id, so threads start from different
// states. Zero is replaced by 1 because an all-zero xorshift state stays zero.
struct DissolveRng {
  uint64_t s;
  DissolveRng() {
    s = seedCounter.fetch_add(0x9E3779B97F4A7C15ull) ^ (uint64_t)std::hash<std::thread::id>()(std::this_thread::get_id());
    if (!s) s = 1;
  }
  // 0..254
  int next() {
    // Three shift-xor steps update the 64-bit state. The upper 53 bits, reduced modulo 255, give a
    // value in 0..254.
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return (int)((s >> 11) % 255);
  }
};
// thread_local gives each thread its own generator, so dissolve needs no locking.
// blendDissolveSeed changes only the calling thread's copy.
thread_local DissolveRng dissolveRng;

// ---- separable modes, one channel: s source 0..255 (fractional for 16-bit), d destination byte ----

template <int M, int V, bool LAB>
inline int chan(float s, int d, float a, float b, int ch) {
  // Returns the new destination byte for one channel. a weights the source and b the destination
  // (b is 1 - a in the row paths). ch matters only in the LAB cases. Each mode is its own
  // constexpr branch, so each instantiation compiles to a single formula.
  const float df = (float)d;
  // LAB changes only multiply, screen, linear burn and linear dodge, and not linear burn in V_F8.
  // Every other mode, and channel 0 of multiply and screen, uses the RGB formulas below.
  if constexpr (LAB && (M == BM_MULTIPLY || M == BM_LINEARBURN || M == BM_SCREEN || M == BM_LINEARDODGE) && !(M == BM_LINEARBURN && V == V_F8)) {
    if (M == BM_MULTIPLY || M == BM_SCREEN) {
      // Channel 1 of multiply and screen: the product centred on 128, J / 128 saturating at 255.
      // For example s = d = 128 gives J = 16384 and then 128, so 128 stays neutral.
      if (ch == 1) {
        if constexpr (V == V_F16) return T(std::min(255.f, s * df / 128) * a + df * b);
        int J = (int)s * d;
        return T((float)(J >= 32768 ? 255 : J / 128) * a + df * b);
      }
      // Channel 2 of multiply and screen takes the inverted form, 255 - (255 - s)(255 - d) / 128.
      // Screen sends a product of 32768 or more straight to 0. Multiply clamps the quotient at 255
      // first, which ends at 0 the same way.
      if (ch == 2) {
        if constexpr (V == V_F16) return T((255 - std::min(255.f, (255 - s) * (255 - df) / 128)) * a + df * b);
        int H = (255 - (int)s) * (255 - d);
        if constexpr (M == BM_SCREEN) return T((float)(H >= 32768 ? 0 : 255 - H / 128) * a + df * b);
        return T((float)(255 - std::min(255, H / 128)) * a + df * b);
      }
      // L falls through to the table
    } else {
      // Linear burn and linear dodge in LAB. On channel 0, burn takes the lower of s and d and
      // dodge adds s. Channels 1 and 2 add both values around 128 and clamp to 0..255; for example
      // s = 150, d = 100 gives 122 before mixing.
      if (ch == 0) {
        if constexpr (M == BM_LINEARBURN) return T(df * b + std::min(s, df) * a);
        return T(std::min(255.f, df * b + s * a));
      }
      float v = std::min(255.f, std::max(0.f, s + df - 128));
      return T(df * b + v * a);
    }
  }
  // Darken mixes towards the source only where the source is lower. Otherwise the destination byte
  // comes back untouched.
  if constexpr (M == BM_DARKEN) return s < df ? T(df * b + s * a) : d;
  // Multiply is d*b + s*d/255*a. The float products are widened to double before K and a are
  // applied, and the vector forms repeat exactly this order.
  if constexpr (M == BM_MULTIPLY) return Td(double(df * b) + double(s * df) * K * double(a));
  // Color burn: t is the source mixed with white by the weights, so a weak source burns less. For
  // example t = 128 and d = 200 give 255 - 55 * 255 / 128 = 146 in integer division. With t = 0
  // only a white destination stays at 255; every other value goes to 0.
  if constexpr (M == BM_COLORBURN) {
    int t = T(s * a + 255 * b);
    if (t != 0) return std::max(0, 255 - (255 - d) * 255 / t);
    return d == 255 ? 255 : 0;
  }
  // Linear burn adds the white-mixed source to d, subtracts 255 and floors at 0. For example d =
  // 100 and t = 200 give 45.
  if constexpr (M == BM_LINEARBURN) {
    int e = d + T(s * a + 255 * b);
    return e < 255 ? 0 : e - 255;
  }
  if constexpr (M == BM_LIGHTEN) return s > df ? T(df * b + s * a) : d;
  // Screen takes 255 - (255 - s)(255 - d)/255 as the mode value and mixes it in by a, computed in
  // double with -K.
  if constexpr (M == BM_SCREEN) return Td(double(df * b) + double(a) * ((255.0 - s) * (255.0 - d) * (-K) + 255));
  // Color dodge divides d*255 by 255 - s*a as unsigned integers and caps the result at 255. For
  // example s*a = 128 gives w = 127, so d = 100 becomes 200. A weighted source of 255, or a
  // divisor below 1, gives 255. b is not used.
  if constexpr (M == BM_COLORDODGE) {
    float f = s * a;
    if (f == 255) return 255;
    int w = (int)(255 - f);
    if (w < 1) return 255;
    return (int)std::min(255u, (unsigned)(d * 255) / (unsigned)w);
  }
  if constexpr (M == BM_LINEARDODGE) return T(std::min(255.f, df + s * a));
  // Overlay picks between two doubled formulas by the destination. Below 128 it uses 2*s*d/255;
  // otherwise it uses 255 - (255 - s)(510 - 2d)/255.
  if constexpr (M == BM_OVERLAY) {
    double v = d < 128 ? 2.0 * s * d * K : (255.0 - s) * (510.0 - 2 * d) * (-K) + 255;
    return Td(double(df * b) + v * double(a));
  }
  // Soft light works on 0..1 values. A dark source darkens Cb by (1 - 2Cs)*Cb*(1 - Cb). A light
  // source moves Cb towards D, which is a cubic up to 0.25 and the square root above it.
  if constexpr (M == BM_SOFTLIGHT) {
    float Cs = (float)(s * K), Cb = (float)(d * K), B;
    if (Cs < 0.5f) {
      B = Cb - (1 - 2 * Cs) * Cb * (1 - Cb);
    } else {
      float D = Cb <= 0.25f ? ((16 * Cb - 12) * Cb + 4) * Cb : std::sqrt(Cb);
      B = Cb + (2 * Cs - 1) * (D - Cb);
    }
    return T(df * b + B * 255 * a);
  }
  // Hard light is overlay with the roles swapped: the test against 128 and the doubled factor both
  // use the source.
  if constexpr (M == BM_HARDLIGHT) {
    double v = s < 128 ? 2.0 * s * d * K : (255.0 - d) * (510.0 - 2.0 * s) * (-K) + 255;
    return Td(double(df * b) + v * double(a));
  }
  // Vivid light: a source under 128 colour-burns with 2s, mixed with white by b. Otherwise it
  // colour-dodges with 2s - 256, so s = 255 gives w = 254a.
  if constexpr (M == BM_VIVIDLIGHT) {
    if (s < 128) {
      float w = 2 * s * a + 255 * b;
      if (w == 0) return d == 255 ? 255 : 0;
      return T(std::min(255.f, std::max(0.f, 255 - (255 - df) * 255 / w)));
    }
    float w = (2 * s - 256) * a;
    if (w == 255) return 255;
    return T(std::min(255.f, df * 255 / (255 - w)));
  }
  // Linear light is linear burn with 2s below 128 and linear dodge with 2s - 256 from 128 on. For
  // example s = 200, d = 100 and a = 1 add 144, giving 244.
  if constexpr (M == BM_LINEARLIGHT) {
    if (s < 128) {
      int e = d + T(2 * s * a + 255 * b);
      return e < 255 ? 0 : e - 255;
    }
    return T(std::min(255.f, df + (2 * s - 256) * a));
  }
  // Pin light darkens against 2s below 128 and lightens against 2s - 256 from 128 on, so a
  // mid-range source leaves most destinations unchanged.
  if constexpr (M == BM_PINLIGHT) {
    if (s < 128) {
      float o = 2 * s;
      return o < df ? T(df * b + o * a) : d;
    }
    float o = 2 * s - 256;
    return o > df ? T(df * b + o * a) : d;
  }
  // Hard mix sets each channel to 255*a + d*b when s + d reaches 256, and to d*b alone otherwise.
  // 16-bit sources are fractional, which is why V_F16 uses the strict test against 255.
  if constexpr (M == BM_HARDMIX) {
    bool hit = V == V_F16 ? s + df > 255 : s + df >= 256;
    return hit ? T(df * b + 255 * a) : T(df * b);
  }
  // Difference takes the absolute value of the weighted source minus the destination. b is unused.
  if constexpr (M == BM_DIFFERENCE) return T(std::fabs(s * a - df));
  // Exclusion is s*a + d - 2(s*a)d/255, with the float products widened to double.
  if constexpr (M == BM_EXCLUSION) return Td(double(s * a + df) + 2 * double(s * a * df) * (-K));
  // Subtract computes d - s*a, truncates toward zero and floors at 0.
  if constexpr (M == BM_SUBTRACT) {
    int q = (int)(df - s * a);
    return q >= 1 ? q : 0;
  }
  // Divide computes d/s*255, caps it at 255 and mixes it in. A zero source leaves d as the mode
  // value. V_F16 also floors the quotient at 0.
  if constexpr (M == BM_DIVIDE) {
    float v = s != 0 ? df / s * 255 : df;
    if constexpr (V == V_F16) v = std::max(0.f, v);
    return T(df * b + std::min(255.f, v) * a);
  }
  // Any mode with no formula above leaves the destination byte unchanged.
  return d;
}

// Double-precision luma with weights 0.3, 0.59 and 0.11, used by darker and lighter colour in RGB.
inline double lumaD(double p0, double p1, double p2) { return 0.3 * p0 + 0.59 * p1 + 0.11 * p2; }

// Mode result M of a whole pixel into m[3].
template <int M, int V, bool LAB>
inline void modePixel(const float* s, const uint8_t* d, float a, float b, int* m) {
  // Dissolve (mode 1) decides per pixel whether to take the unweighted source or keep the
  // destination. With a = 0.5 the pixel is taken when the draw r is below 127.5, which is 128 of
  // the 255 values. a = 0 never takes the source and a = 1 always does.
  if constexpr (M == 1) {
    int r = dissolveRng.next();
    bool take = a * 255 > (float)r;
    for (int c = 0; c < 3; c++) m[c] = take ? T(s[c]) : d[c];
  } else if constexpr (M == 6 || M == 11) {
    bool take;
    if constexpr (LAB) take = M == 6 ? s[0] < d[0] : s[0] > d[0];
    else {
      double ys = lumaD(s[0], s[1], s[2]), yd = lumaD(d[0], d[1], d[2]);
      take = M == 6 ? yd > ys : ys > yd;
    }
    for (int c = 0; c < 3; c++) m[c] = take ? T(s[c] * a + (float)d[c] * b) : d[c];
  } else if constexpr (M >= 23) {
    float Cs[3], Cb[3], P[3];
    for (int c = 0; c < 3; c++) Cs[c] = (float)(s[c] * K), Cb[c] = (float)(d[c] * K);
    // The four cases: 23 takes source colour with destination saturation and luminosity. 24 takes
    // destination colour with source saturation and destination luminosity. 25 takes source colour
    // with destination luminosity. 26 takes destination colour with source luminosity.
    if constexpr (M == 23) {
      std::memcpy(P, Cs, sizeof P);
      // SetSat runs first because it puts the minimum channel at 0, which would undo the
      // luminosity that SetLum sets.
      SetSat(P, Sat(Cb));
      SetLum(P, Lum(Cb));
    } else if constexpr (M == 24) {
      std::memcpy(P, Cb, sizeof P);
      SetSat(P, Sat(Cs));
      SetLum(P, Lum(Cb));
    } else if constexpr (M == 25) {
      std::memcpy(P, Cs, sizeof P);
      SetLum(P, Lum(Cb));
    } else {
      std::memcpy(P, Cb, sizeof P);
      SetLum(P, Lum(Cs));
    }
    for (int c = 0; c < 3; c++) m[c] = T((float)d[c] * b + P[c] * a * 255);
  } else {
    // All remaining modes are per channel. ch is passed so the LAB cases can tell the channels
    // apart.
    for (int c = 0; c < 3; c++) m[c] = chan<M, V, LAB>(s[c], d[c], a, b, c);
  }
}

// Reads three source channels as floats. V_F16 scales 16-bit words by W16, and the byte forms take
// the bytes as they are. The fourth channel is not read.
template <int V>
inline void loadSrc(const void* src, float* s) {
  if constexpr (V == V_F16) {
    const uint16_t* w = (const uint16_t*)src;
    for (int c = 0; c < 3; c++) s[c] = w[c] * W16;
  } else {
    const uint8_t* p = (const uint8_t*)src;
    for (int c = 0; c < 3; c++) s[c] = p[c];
  }
}

// Normal mix rounded to nearest: the weighted sum in float, then +0.5 in double and truncation.
// For example s = 201, d = 100 and a = b = 0.5 give 150.5, which becomes 151.
inline int normalChan(float s, int d, float a, float b) { return Td(double(s * a + (float)d * b) + 0.5); }

// One pixel in mode M. Normal writes the rounded mix, and V_BLEND writes the mode result. The
// cover variants interpolate between the normal result n and the mode result m by cover and round
// again, so cover = 1 gives m and 0 gives n. The destination's fourth byte is never written.
template <int M, int V, bool LAB>
inline void pixel(const void* src, uint8_t* dst, float a, float b, float cover) {
  float s[3];
  loadSrc<V>(src, s);
  if constexpr (M == 0) {
    for (int c = 0; c < 3; c++) dst[c] = (uint8_t)normalChan(s[c], dst[c], a, b);
  } else if constexpr (V == V_BLEND) {
    int m[3];
    modePixel<M, V, LAB>(s, dst, a, b, m);
    for (int c = 0; c < 3; c++) dst[c] = (uint8_t)m[c];
  } else {
    int n[3], m[3];
    for (int c = 0; c < 3; c++) n[c] = normalChan(s[c], dst[c], a, b);
    modePixel<M, V, LAB>(s, dst, a, b, m);
    const float uc = 1 - cover;
    for (int c = 0; c < 3; c++) dst[c] = (uint8_t)Td(double((float)m[c] * cover + (float)n[c] * uc) + 0.5);
  }
}

// ---- dispatch tables, built once: [variant][lab][mode] ----

using PixelFn = void (*)(const void*, uint8_t*, float, float, float);

// Instantiates pixel once for each index of the sequence, so each table position equals its mode
// number.
template <int V, bool LAB, int... Ms>
constexpr std::array<PixelFn, BM_COUNT> pixelTable(std::integer_sequence<int, Ms...>) {
  return {&pixel<Ms, V, LAB>...};
}

constexpr auto modes = std::make_integer_sequence<int, BM_COUNT>{};
// Indexed as [variant][colorMode != 0][mode] and filled with the addresses of those
// instantiations.
const std::array<PixelFn, BM_COUNT> pixelFns[3][2] = {
    {pixelTable<V_BLEND, false>(modes), pixelTable<V_BLEND, true>(modes)},
    {pixelTable<V_F8, false>(modes), pixelTable<V_F8, true>(modes)},
    {pixelTable<V_F16, false>(modes), pixelTable<V_F16, true>(modes)},
};

// Maps a variant, mode and colour mode to a pixel function. Any nonzero colour mode selects the
// LAB table.
inline PixelFn pick(int variant, int mode, int colorMode) {
  if ((unsigned)mode >= BM_COUNT) mode = 0;  // unknown modes from files blend as normal
  return pixelFns[variant][colorMode != 0][mode];
}

// ---- rows ----

template <int M, bool LAB>
void rowScalar(const uint8_t* src, uint8_t* dst, int n, float h) {
  // A source alpha of 0 skips the pixel. Otherwise a = alpha byte * h, so h = 1/255 gives a = 1
  // for an opaque source. Pixels are four bytes, with alpha as the fourth.
  for (int i = 0; i < n; i++, src += 4, dst += 4) {
    if (src[3] == 0) continue;
    float a = src[3] * h;
    pixel<M, V_BLEND, LAB>(src, dst, a, 1 - a, 0);
  }
}

// Uses the caller's weights w[i] instead. The source alpha is not consulted and no pixel is
// skipped.
template <int M, bool LAB>
void rowScalarW(const uint8_t* src, uint8_t* dst, int n, const float* w) {
  for (int i = 0; i < n; i++, src += 4, dst += 4) pixel<M, V_BLEND, LAB>(src, dst, w[i], 1 - w[i], 0);
}

#if defined(__SSE2__)
// Four pixels at a time, one pixel's R, G, B, A per vector, with the very same single and double
// precision operations in the same order as the scalar code, so the bytes do not change. Each mode
// is branch-free: both sides of a test are computed and selected. A zero alpha gives a weight of 0,
// which leaves the destination as it is in these modes, so no pixel needs skipping.

inline __m128 sel(__m128 m, __m128 x, __m128 y) { return _mm_or_ps(_mm_and_ps(m, x), _mm_andnot_ps(m, y)); }
// Bitwise select: lanes where the mask is all ones take x, the rest take y. sel does the same for
// floats.
inline __m128i seli(__m128i m, __m128i x, __m128i y) {
  return _mm_or_si128(_mm_and_si128(m, x), _mm_andnot_si128(m, y));
}
// lo and hi widen the low and high two float lanes to doubles. truncD truncates both halves back
// to int32 and rejoins them in lane order.
inline __m128d lo(__m128 x) { return _mm_cvtps_pd(x); }
inline __m128d hi(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
inline __m128i truncD(__m128d l, __m128d h) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(l), _mm_cvttpd_epi32(h)); }

// Modes without a vector form keep has = false and stay on the scalar path.
template <int M>
struct Simd {
  static constexpr bool has = false;
};

template <>
struct Simd<BM_NORMAL> {
  static constexpr bool has = true;
  // T(double(f) + 0.5) for f >= -0.5 is trunc(f) plus one when the fraction reaches one half.
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128 b) {
    // The same float sum as normalChan. i is its truncation, and up is all ones (-1) where the
    // fraction is at least 0.5, so subtracting up adds one: 150.5 becomes 151.
    __m128 f = _mm_add_ps(_mm_mul_ps(s, a), _mm_mul_ps(d, b));
    __m128i i = _mm_cvttps_epi32(f);
    __m128 up = _mm_cmpge_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(i)), _mm_set1_ps(0.5f));
    return _mm_sub_epi32(i, _mm_castps_si128(up));
  }
};

template <>
struct Simd<BM_DARKEN> {
  static constexpr bool has = true;
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128 b) {
    // t is computed for every lane, and the destination is used where s >= d. d holds whole
    // numbers, so truncating it gives back the original byte.
    __m128i t = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(d, b), _mm_mul_ps(s, a)));
    return seli(_mm_castps_si128(_mm_cmplt_ps(s, d)), t, _mm_cvttps_epi32(d));
  }
};

template <>
struct Simd<BM_LIGHTEN> {
  static constexpr bool has = true;
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128 b) {
    __m128i t = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(d, b), _mm_mul_ps(s, a)));
    return seli(_mm_castps_si128(_mm_cmpgt_ps(s, d)), t, _mm_cvttps_epi32(d));
  }
};

template <>
struct Simd<BM_LINEARDODGE> {
  static constexpr bool has = true;
  // Linear dodge: d + s*a, capped at 255 and truncated, as in chan.
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(255.f), _mm_add_ps(d, _mm_mul_ps(s, a))));
  }
};

template <>
struct Simd<BM_MULTIPLY> {
  static constexpr bool has = true;
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128 b) {
    // db and sd stay single-precision products, as in the scalar line, and are widened to double
    // only afterwards, so rounding matches bit for bit.
    __m128 db = _mm_mul_ps(d, b), sd = _mm_mul_ps(s, d);
    const __m128d k = _mm_set1_pd(K);
    auto half = [&](__m128d db2, __m128d sd2, __m128d a2) { return _mm_add_pd(db2, _mm_mul_pd(_mm_mul_pd(sd2, k), a2)); };
    return truncD(half(lo(db), lo(sd), lo(a)), half(hi(db), hi(sd), hi(a)));
  }
};

template <>
struct Simd<BM_SCREEN> {
  static constexpr bool has = true;
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128 b) {
    __m128 db = _mm_mul_ps(d, b);
    const __m128d c255 = _mm_set1_pd(255), nk = _mm_set1_pd(-K);
    auto half = [&](__m128d s2, __m128d d2, __m128d a2, __m128d db2) {
      __m128d br = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(c255, s2), _mm_sub_pd(c255, d2)), nk), c255);
      return _mm_add_pd(db2, _mm_mul_pd(a2, br));
    };
    return truncD(half(lo(s), lo(d), lo(a), lo(db)), half(hi(s), hi(d), hi(a), hi(db)));
  }
};

// Overlay and hard light: the same two branches with source and destination swapped in the test.
template <bool HARD>
struct SimdLight {
  static constexpr bool has = true;
  // Both branches are computed in every lane. The compare against 128, on d for overlay and on s
  // for hard light, picks one branch per lane.
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128 b) {
    __m128 db = _mm_mul_ps(d, b);
    const __m128d c255 = _mm_set1_pd(255), c510 = _mm_set1_pd(510), two = _mm_set1_pd(2), k = _mm_set1_pd(K),
                  nk = _mm_set1_pd(-K), c128 = _mm_set1_pd(128);
    auto half = [&](__m128d s2, __m128d d2, __m128d a2, __m128d db2) {
      __m128d low = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(two, s2), d2), k);
      __m128d up = HARD ? _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(c255, d2), _mm_sub_pd(c510, _mm_mul_pd(two, s2))), nk), c255)
                        : _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(c255, s2), _mm_sub_pd(c510, _mm_mul_pd(two, d2))), nk), c255);
      __m128d m = _mm_cmplt_pd(HARD ? s2 : d2, c128);
      __m128d v = _mm_or_pd(_mm_and_pd(m, low), _mm_andnot_pd(m, up));
      return _mm_add_pd(db2, _mm_mul_pd(v, a2));
    };
    return truncD(half(lo(s), lo(d), lo(a), lo(db)), half(hi(s), hi(d), hi(a), hi(db)));
  }
};
template <>
struct Simd<BM_OVERLAY> : SimdLight<false> {};
template <>
struct Simd<BM_HARDLIGHT> : SimdLight<true> {};

template <>
struct Simd<BM_DIFFERENCE> {
  static constexpr bool has = true;
  static __m128i op(__m128 s, __m128 d, __m128 a, __m128) {
    __m128 x = _mm_sub_ps(_mm_mul_ps(s, a), d);
    // Using -0.f as the mask clears only the sign bit, which gives the absolute value.
    return _mm_cvttps_epi32(_mm_andnot_ps(_mm_set1_ps(-0.f), x));
  }
};

// With weights w the source alpha is ignored and pixel i is laid with weight w[i].
template <int M, bool WEIGHTS = false>
void rowSimd(const uint8_t* src, uint8_t* dst, int n, float h, const float* w = nullptr) {
  // alphaMask covers the fourth byte of each four-byte pixel, which is restored from the
  // destination after packing.
  const __m128i z = _mm_setzero_si128(), alphaMask = _mm_set1_epi32((int)0xff000000);
  const __m128 hv = _mm_set1_ps(h), one = _mm_set1_ps(1);
  int i = 0;
  // Four pixels (16 bytes) per pass. The zero unpacks widen each pixel's bytes into one float
  // vector holding its four channels.
  for (; i + 4 <= n; i += 4, src += 16, dst += 16) {
    __m128i sp = _mm_loadu_si128((const __m128i*)src), dp = _mm_loadu_si128((const __m128i*)dst);
    __m128i sl = _mm_unpacklo_epi8(sp, z), sh = _mm_unpackhi_epi8(sp, z);
    __m128i dl = _mm_unpacklo_epi8(dp, z), dh = _mm_unpackhi_epi8(dp, z);
    __m128 s[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(sl, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(sl, z)),
                   _mm_cvtepi32_ps(_mm_unpacklo_epi16(sh, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(sh, z))};
    __m128 d[4] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(dl, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(dl, z)),
                   _mm_cvtepi32_ps(_mm_unpacklo_epi16(dh, z)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(dh, z))};
    __m128i r[4];
    for (int p = 0; p < 4; p++) {
      // Shuffle 0xff broadcasts lane 3, the source alpha, so a = alpha * h in every channel. The
      // operation also runs on the alpha lane, but that result is discarded.
      __m128 a = WEIGHTS ? _mm_set1_ps(w[i + p]) : _mm_mul_ps(_mm_shuffle_ps(s[p], s[p], 0xff), hv);
      r[p] = Simd<M>::op(s[p], d[p], a, _mm_sub_ps(one, a));
    }
    // The signed and then unsigned saturating packs clamp each lane to 0..255, unlike scalar T,
    // which keeps the low bits. The two agree only while results stay in range, which is why rowT
    // and rowTW check the weights.
    __m128i out = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
    out = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, dp));
    _mm_storeu_si128((__m128i*)dst, out);
  }
  // The remaining 0 to 3 pixels go to the scalar row with LAB false. Callers reach this only for
  // RGB, or for modes whose LAB results equal their RGB results.
  if constexpr (WEIGHTS)
    rowScalarW<M, false>(src, dst, n - i, w + i);
  else
    rowScalar<M, false>(src, dst, n - i, h);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The float-only modes again, two pixels per 256-bit vector, on processors with AVX2.
using planar::useAvx2;

// AVX2 counterparts. Only modes with has = true run here.
template <int M>
struct Simd8 {
  static constexpr bool has = false;
};

template <>
struct Simd8<BM_DARKEN> {
  static constexpr bool has = true;
  TS_AVX2 static __m256i op(__m256 s, __m256 d, __m256 a, __m256 b) {
    // t is truncated and converted back to float, so the blend chooses between whole numbers and
    // the final conversion keeps either choice exact.
    __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(d, b), _mm256_mul_ps(s, a))));
    return _mm256_cvttps_epi32(_mm256_blendv_ps(d, t, _mm256_cmp_ps(s, d, _CMP_LT_OQ)));
  }
};

template <>
struct Simd8<BM_LIGHTEN> {
  static constexpr bool has = true;
  TS_AVX2 static __m256i op(__m256 s, __m256 d, __m256 a, __m256 b) {
    __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(d, b), _mm256_mul_ps(s, a))));
    return _mm256_cvttps_epi32(_mm256_blendv_ps(d, t, _mm256_cmp_ps(s, d, _CMP_GT_OQ)));
  }
};

template <>
struct Simd8<BM_DIFFERENCE> {
  static constexpr bool has = true;
  TS_AVX2 static __m256i op(__m256 s, __m256 d, __m256 a, __m256) {
    __m256 x = _mm256_sub_ps(_mm256_mul_ps(s, a), d);
    return _mm256_cvttps_epi32(_mm256_andnot_ps(_mm256_set1_ps(-0.f), x));
  }
};

// The double-precision modes: each pixel's four channels widened to one vector of doubles.
TS_AVX2 inline __m256d lo4(__m256 x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); }
// lo4 and hi4 widen the first and second pixel of a 256-bit vector to four doubles each. trunc4
// converts both back and puts the first pixel in the low half.
TS_AVX2 inline __m256d hi4(__m256 x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); }
TS_AVX2 inline __m256i trunc4(__m256d l, __m256d h) {
  return _mm256_set_m128i(_mm256_cvttpd_epi32(h), _mm256_cvttpd_epi32(l));
}

TS_AVX2 inline __m256d multiply4(__m256d db, __m256d sd, __m256d a) {
  return _mm256_add_pd(db, _mm256_mul_pd(_mm256_mul_pd(sd, _mm256_set1_pd(K)), a));
}
template <>
struct Simd8<BM_MULTIPLY> {
  static constexpr bool has = true;
  TS_AVX2 static __m256i op(__m256 s, __m256 d, __m256 a, __m256 b) {
    __m256 db = _mm256_mul_ps(d, b), sd = _mm256_mul_ps(s, d);
    return trunc4(multiply4(lo4(db), lo4(sd), lo4(a)), multiply4(hi4(db), hi4(sd), hi4(a)));
  }
};

TS_AVX2 inline __m256d screen4(__m256d s, __m256d d, __m256d a, __m256d db) {
  const __m256d c255 = _mm256_set1_pd(255), nk = _mm256_set1_pd(-K);
  __m256d br = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(c255, s), _mm256_sub_pd(c255, d)), nk), c255);
  return _mm256_add_pd(db, _mm256_mul_pd(a, br));
}
template <>
struct Simd8<BM_SCREEN> {
  static constexpr bool has = true;
  TS_AVX2 static __m256i op(__m256 s, __m256 d, __m256 a, __m256 b) {
    __m256 db = _mm256_mul_ps(d, b);
    return trunc4(screen4(lo4(s), lo4(d), lo4(a), lo4(db)), screen4(hi4(s), hi4(d), hi4(a), hi4(db)));
  }
};

template <bool HARD>
TS_AVX2 inline __m256d light4(__m256d s, __m256d d, __m256d a, __m256d db) {
  const __m256d c255 = _mm256_set1_pd(255), c510 = _mm256_set1_pd(510), two = _mm256_set1_pd(2),
                k = _mm256_set1_pd(K), nk = _mm256_set1_pd(-K), c128 = _mm256_set1_pd(128);
  __m256d low = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(two, s), d), k);
  __m256d up = HARD ? _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(c255, d),
                                                               _mm256_sub_pd(c510, _mm256_mul_pd(two, s))), nk), c255)
                    : _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(c255, s),
                                                               _mm256_sub_pd(c510, _mm256_mul_pd(two, d))), nk), c255);
  __m256d v = _mm256_blendv_pd(up, low, _mm256_cmp_pd(HARD ? s : d, c128, _CMP_LT_OQ));
  return _mm256_add_pd(db, _mm256_mul_pd(v, a));
}
template <bool HARD>
struct Simd8Light {
  static constexpr bool has = true;
  TS_AVX2 static __m256i op(__m256 s, __m256 d, __m256 a, __m256 b) {
    __m256 db = _mm256_mul_ps(d, b);
    return trunc4(light4<HARD>(lo4(s), lo4(d), lo4(a), lo4(db)), light4<HARD>(hi4(s), hi4(d), hi4(a), hi4(db)));
  }
};
template <>
struct Simd8<BM_OVERLAY> : Simd8Light<false> {};
template <>
struct Simd8<BM_HARDLIGHT> : Simd8Light<true> {};

template <int M, bool WEIGHTS = false>
TS_AVX2 void rowAvx2(const uint8_t* src, uint8_t* dst, int n, float h, const float* w = nullptr) {
  // order lists the dword indices that put the eight pixels back in sequence after the per-half
  // packs.
  const __m256i alphaMask = _mm256_set1_epi32((int)0xff000000), order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256 hv = _mm256_set1_ps(h), one = _mm256_set1_ps(1);
  int i = 0;
  // Eight pixels (32 bytes) per pass, handled as four pairs. Each pair's eight bytes widen to
  // eight floats, with pixel 2p in the low half.
  for (; i + 8 <= n; i += 8, src += 32, dst += 32) {
    __m256i dp = _mm256_loadu_si256((const __m256i*)dst);
    __m256i r[4];
    __m256 wv = WEIGHTS ? _mm256_loadu_ps(w + i) : hv;
    for (int p = 0; p < 4; p++) {  // pixels 2p and 2p + 1
      __m256 s = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)(src + 8 * p))));
      __m256 d = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)(dst + 8 * p))));
      // With weights, lanes 0 to 3 get w[2p] and lanes 4 to 7 get w[2p+1]. Without them, the
      // in-half shuffle 0xff broadcasts each pixel's own alpha.
      __m256 a = WEIGHTS ? _mm256_permutevar8x32_ps(wv, _mm256_setr_epi32(2 * p, 2 * p, 2 * p, 2 * p, 2 * p + 1,
                                                                          2 * p + 1, 2 * p + 1, 2 * p + 1))
                         : _mm256_mul_ps(_mm256_shuffle_ps(s, s, 0xff), hv);
      r[p] = Simd8<M>::op(s, d, a, _mm256_sub_ps(one, a));
    }
    // The packs work per 128-bit half: pixels come out as 0 2 4 6 | 1 3 5 7.
    __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3]));
    out = _mm256_permutevar8x32_epi32(out, order);
    out = _mm256_or_si256(_mm256_andnot_si256(alphaMask, out), _mm256_and_si256(alphaMask, dp));
    _mm256_storeu_si256((__m256i*)dst, out);
  }
  // Up to seven leftover pixels go to the SSE2 row, which in turn passes up to three to the scalar
  // row.
  rowSimd<M, WEIGHTS>(src, dst, n - i, h, WEIGHTS ? w + i : nullptr);
}

#ifdef TS_PLANAR
// Normal and linear dodge, the modes a painter uses most, as channel planes (see _planar.h).
template <int M, bool WEIGHTS>
TS_AVX2 void planarRowAvx2(const uint8_t* src, uint8_t* dst, int n, float h, const float* w) {
  // This local K names the planar kernel and hides the file's 1/255 constant inside the function.
  constexpr int K = M == BM_NORMAL ? planar::NORMAL : planar::LINEAR_DODGE;
  // blendRows returns the number of pixels it handled; the rest go through rowSimd.
  const int i = planar::blendRows<planar::Avx2, K, WEIGHTS>(src, dst, n, h, w);
  rowSimd<M, WEIGHTS>(src + 4 * i, dst + 4 * i, n - i, h, WEIGHTS ? w + i : nullptr);
}

template <int M, bool WEIGHTS>
TS_AVX512 void planarRowAvx512(const uint8_t* src, uint8_t* dst, int n, float h, const float* w) {
  constexpr int K = M == BM_NORMAL ? planar::NORMAL : planar::LINEAR_DODGE;
  // The destination from a cache-line boundary on, so no vector store splits a line.
  const int head = std::min(n, int((64 - reinterpret_cast<uintptr_t>(dst) % 64) % 64 / 4));
  // head counts the pixels before dst reaches a 64-byte boundary. For example dst % 64 = 40 leaves
  // 24 bytes, which is 6 pixels, and an aligned dst gives 0. Those pixels take the AVX2 path, and
  // the pointers and weights move past them.
  if (head) {
    planarRowAvx2<M, WEIGHTS>(src, dst, head, h, w);
    src += 4 * head, dst += 4 * head, n -= head;
    if (WEIGHTS) w += head;
  }
  const int i = planar::blendRows<planar::Avx512, K, WEIGHTS>(src, dst, n, h, w);
  // Pixels the AVX-512 kernel leaves over go to the AVX2 planar row, then to SSE2, then to scalar.
  planarRowAvx2<M, WEIGHTS>(src + 4 * i, dst + 4 * i, n - i, h, WEIGHTS ? w + i : nullptr);
}

// The planar row for the processor, or false when it has no AVX2.
template <int M, bool WEIGHTS>
bool planarRow(const uint8_t* src, uint8_t* dst, int n, float h, const float* w) {
  // AVX-512 is tried first. Without AVX2 the function returns false and the caller uses its own
  // vector or scalar rows.
  if (planar::useAvx512()) planarRowAvx512<M, WEIGHTS>(src, dst, n, h, w);
  else if (useAvx2()) planarRowAvx2<M, WEIGHTS>(src, dst, n, h, w);
  else return false;
  return true;
}
#endif

#endif

template <int M, bool LAB>
void rowT(const uint8_t* src, uint8_t* dst, int n, float h) {
#if defined(__SSE2__)
  // Modes 3, 5, 6, 8, 10 and 11 behave differently under LAB in chan or modePixel, so their LAB
  // rows stay scalar. All other modes share the vector forms.
  constexpr bool labSame = !(M == 3 || M == 5 || M == 6 || M == 8 || M == 10 || M == 11);
  // The vector forms keep results in 0..255 only for weights up to 1, which opacity never exceeds.
  if (h >= 0 && h * 255 <= 1.0000002f) {
#if defined(__x86_64__) && defined(__GNUC__)
#ifdef TS_PLANAR
    // Normal can use the planar row under LAB too, because pixel's normal branch ignores LAB.
    // Linear dodge uses it only in RGB.
    if constexpr (M == BM_NORMAL || (M == BM_LINEARDODGE && !LAB))
      if (planarRow<M, false>(src, dst, n, h, nullptr)) return;
#endif
    if constexpr (Simd8<M>::has && (!LAB || labSame))
      if (useAvx2()) return rowAvx2<M>(src, dst, n, h);
#endif
    if constexpr (Simd<M>::has && (!LAB || labSame)) return rowSimd<M>(src, dst, n, h);
  }
#endif
  // Reached for out-of-range weights, for modes without a vector form, for LAB-specific modes, and
  // in builds without SSE2.
  rowScalar<M, LAB>(src, dst, n, h);
}

template <int M, bool LAB>
void rowTW(const uint8_t* src, uint8_t* dst, int n, const float* w) {
#if defined(__SSE2__)
  constexpr bool labSame = !(M == 3 || M == 5 || M == 6 || M == 8 || M == 10 || M == 11);
  // Only modes with an SSE2 form scan the weights. A single weight outside 0..1 sends the whole
  // row to the scalar loop.
  if constexpr ((Simd<M>::has) && (!LAB || labSame)) {
    bool inRange = true;  // as in rowT: the vector forms need weights in 0..1
    for (int i = 0; i < n; i++) inRange &= w[i] >= 0 && w[i] <= 1.0000002f;
    if (inRange) {
#if defined(__x86_64__) && defined(__GNUC__)
#ifdef TS_PLANAR
      if constexpr (M == BM_NORMAL || M == BM_LINEARDODGE)
        if (planarRow<M, true>(src, dst, n, 0, w)) return;
#endif
      if constexpr (Simd8<M>::has)
        if (useAvx2()) return rowAvx2<M, true>(src, dst, n, 0, w);
#endif
      return rowSimd<M, true>(src, dst, n, 0, w);
    }
  }
#endif
  // Scalar fallback for the same cases as in rowT.
  rowScalarW<M, LAB>(src, dst, n, w);
}

using RowFn = void (*)(const uint8_t*, uint8_t*, int, float);
using RowWFn = void (*)(const uint8_t*, uint8_t*, int, const float*);

// The row tables mirror pixelFns: one rowT or rowTW instantiation per mode, for RGB and for LAB.
template <bool LAB, int... Ms>
constexpr std::array<RowFn, BM_COUNT> rowTable(std::integer_sequence<int, Ms...>) {
  return {&rowT<Ms, LAB>...};
}
template <bool LAB, int... Ms>
constexpr std::array<RowWFn, BM_COUNT> rowWTable(std::integer_sequence<int, Ms...>) {
  return {&rowTW<Ms, LAB>...};
}

const std::array<RowFn, BM_COUNT> rowFns[2] = {rowTable<false>(modes), rowTable<true>(modes)};
const std::array<RowWFn, BM_COUNT> rowWFns[2] = {rowWTable<false>(modes), rowWTable<true>(modes)};

// ---- the live stroke over the layer's pixels ----

// One pixel: the stroke word s over the layer pixel (col in, col out), as the view shows it.
template <bool NORMAL>
inline float strokePixel(const uint16_t* s, uint8_t* col, double sel, float W, bool preserve, int brushMode,
                         int colorMode) {
  // sa is the stroke alpha word scaled to 0..1, and w is its product with the selection. uu is the
  // union of w and the layer alpha, w + alpha - w*alpha. For example w = 0.5 and alpha = 0.5 give
  // uu = 0.75, a = 0.667 and b = 0.333.
  double sa = s[3] / 65535.0;
  float alpha = col[3] / 255.f;
  float w = float(sa * sel);
  // An unpainted pixel leaves col as it is and reports the layer alpha times W.
  if (w == 0) return alpha * W;
  float uu = w + alpha - w * alpha;
  // cover = alpha, so over an empty layer pixel the mode path returns the normal result, and over
  // an opaque one the full mode result.
  if constexpr (NORMAL)
    pixel<0, V_F16, false>(s, col, w / uu, (1 - w) * alpha / uu, alpha);
  else
    pick(V_F16, brushMode, colorMode)(s, col, w / uu, (1 - w) * alpha / uu, alpha);
  // The return value is the new coverage scaled by W, and preserve caps it at the old layer alpha.
  // The alpha byte of col is not changed here.
  return preserve ? std::min(alpha, uu) * W : uu * W;
}

#if defined(__SSE2__)
// Four pixels at a time with a normal brush: the per-pixel weights in lanes, then one pixel's
// channels per vector through the normal-mode operation, with the scalar code's exact operations
// (double stroke alpha, float divisions, no reciprocals).
void strokeRowNormalSimd(const uint16_t* st, const uint8_t* mask, int n, float W, bool preserve, uint8_t* col,
                         float* g) {
  // Matches strokePixel<true> for four pixels per pass. Each stroke pixel is four 16-bit words, so
  // each pass advances 16 words and 16 layer bytes.
  const __m128i z = _mm_setzero_si128();
  const __m128d k16 = _mm_set1_pd(65535.0), k8 = _mm_set1_pd(255.0);
  const __m128 one = _mm_set1_ps(1), c255 = _mm_set1_ps(255.f), wv = _mm_set1_ps(W), w16 = _mm_set1_ps(W16);
  int i = 0;
  for (; i + 4 <= n; i += 4, st += 16, col += 16) {
    __m128i q0 = _mm_loadu_si128((const __m128i*)st), q1 = _mm_loadu_si128((const __m128i*)(st + 8));
    __m128i cp = _mm_loadu_si128((const __m128i*)col);
    // stroke alphas (words 3, 7, 11, 15) and layer alphas as 32-bit lanes
    __m128i sa32 = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(q0, 48)),
                                                   _mm_castsi128_ps(_mm_srli_epi64(q1, 48)), 0x88));
    // The layer alpha is the top byte of each 32-bit pixel.
    __m128i la32 = _mm_srli_epi32(cp, 24);
    // The stroke alpha over 65535, and the mask over 255, are divided in double just as the scalar
    // path does, before narrowing to the float w.
    __m128d saL = _mm_div_pd(_mm_cvtepi32_pd(sa32), k16), saH = _mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(sa32, 8)), k16);
    // A null mask means full selection, like sel = 1.0 in the scalar path. Four mask bytes are
    // read per pass.
    if (mask) {
      int32_t m4;
      std::memcpy(&m4, mask + i, 4);
      __m128i s32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), z), z);
      saL = _mm_mul_pd(saL, _mm_div_pd(_mm_cvtepi32_pd(s32), k8));
      saH = _mm_mul_pd(saH, _mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(s32, 8)), k8));
    }
    __m128 w = _mm_movelh_ps(_mm_cvtpd_ps(saL), _mm_cvtpd_ps(saH));
    __m128 alpha = _mm_div_ps(_mm_cvtepi32_ps(la32), c255);
    // Where w and alpha are both 0, uu is 0 and a and b become NaN. Those lanes are dropped by the
    // painted select, just as strokePixel returns before dividing.
    __m128 uu = _mm_sub_ps(_mm_add_ps(w, alpha), _mm_mul_ps(w, alpha));
    __m128 a = _mm_div_ps(w, uu), b = _mm_div_ps(_mm_mul_ps(_mm_sub_ps(one, w), alpha), uu);
    __m128 painted = _mm_cmpneq_ps(w, _mm_setzero_ps());
    __m128 gp = _mm_mul_ps(preserve ? _mm_min_ps(uu, alpha) : uu, wv);
    // g receives the scalar return value: painted lanes get the union (capped if preserve) times
    // W, unpainted lanes get alpha times W.
    _mm_storeu_ps(g + i, sel(painted, gp, _mm_mul_ps(alpha, wv)));
    __m128i cl = _mm_unpacklo_epi8(cp, z), ch = _mm_unpackhi_epi8(cp, z);
    __m128i cw[4] = {_mm_unpacklo_epi16(cl, z), _mm_unpackhi_epi16(cl, z), _mm_unpacklo_epi16(ch, z),
                     _mm_unpackhi_epi16(ch, z)};
    __m128i sw[4] = {_mm_unpacklo_epi16(q0, z), _mm_unpackhi_epi16(q0, z), _mm_unpacklo_epi16(q1, z),
                     _mm_unpackhi_epi16(q1, z)};
    __m128i r[4];
    // Each pixel's a, b and painted flag are broadcast across its four channel lanes.
    __m128 ap[4] = {_mm_shuffle_ps(a, a, 0x00), _mm_shuffle_ps(a, a, 0x55), _mm_shuffle_ps(a, a, 0xaa),
                    _mm_shuffle_ps(a, a, 0xff)};
    __m128 bp[4] = {_mm_shuffle_ps(b, b, 0x00), _mm_shuffle_ps(b, b, 0x55), _mm_shuffle_ps(b, b, 0xaa),
                    _mm_shuffle_ps(b, b, 0xff)};
    __m128 mp[4] = {_mm_shuffle_ps(painted, painted, 0x00), _mm_shuffle_ps(painted, painted, 0x55),
                    _mm_shuffle_ps(painted, painted, 0xaa), _mm_shuffle_ps(painted, painted, 0xff)};
    for (int p = 0; p < 4; p++) {
      __m128 s = _mm_mul_ps(_mm_cvtepi32_ps(sw[p]), w16);
      __m128i v = Simd<BM_NORMAL>::op(s, _mm_cvtepi32_ps(cw[p]), ap[p], bp[p]);
      // Unpainted pixels keep their original channel values.
      r[p] = seli(_mm_castps_si128(mp[p]), v, cw[p]);
    }
    // colour from the lanes, the layer's alpha byte kept
    const __m128i alphaMask = _mm_set1_epi32((int)0xff000000);
    __m128i out = _mm_packus_epi16(_mm_packs_epi32(r[0], r[1]), _mm_packs_epi32(r[2], r[3]));
    out = _mm_or_si128(_mm_andnot_si128(alphaMask, out), _mm_and_si128(alphaMask, cp));
    _mm_storeu_si128((__m128i*)col, out);
  }
  // The tail pixels take the scalar path with the same selection scaling.
  for (; i < n; i++, st += 4, col += 4)
    g[i] = strokePixel<true>(st, col, mask ? mask[i] / 255.0 : 1.0, W, preserve, 0, 0);
}
#endif

}  // namespace

// ---- PSD keys ----

static const char* const psdKeys[BM_COUNT] = {
    "norm", "diss", "dark", "mul ", "idiv", "lbrn", "dkCl", "lite", "scrn", "div ", "lddg", "lgCl", "over", "sLit",
    "hLit", "vLit", "lLit", "pLit", "hMix", "diff", "smud", "fsub", "fdiv", "hue ", "sat ", "colr", "lum "};

// Out-of-range modes map to the first key, the same fallback that pick uses.
const char* blendModePsdKey(int m) { return (unsigned)m < BM_COUNT ? psdKeys[m] : psdKeys[0]; }

// Compares exactly four bytes with no terminator, so key needs at least four readable bytes. A
// null or unmatched key returns -1.
int blendModeFromPsdKey(const char* key) {
  if (!key) return -1;
  for (int m = 0; m < BM_COUNT; m++)
    if (std::memcmp(key, psdKeys[m], 4) == 0) return m;
  return -1;
}

// Before start-up has made the document table there is no current document: blend as RGB.
int blendColorMode() {
  // doc is indexed by cd, which is accepted only in 0..10. A nonzero colorMode selects the LAB
  // tables.
  if (!doc || cd < 0 || cd > 10) return 0;
  return doc[cd].colorMode;
}

// ---- pixel functions ----

void blend(const uint8_t* src, uint8_t* dst, float a, float b, int mode, int colorMode) {
  // Takes the mode and colour mode explicitly. V_BLEND does not use cover.
  pick(V_BLEND, mode, colorMode)(src, dst, a, b, 0);
}
void blendf(const uint8_t* src, uint8_t* dst, float a, float b, float cover, int mode, int colorMode) {
  pick(V_F8, mode, colorMode)(src, dst, a, b, cover);
}
void blendf(const uint16_t* src, uint8_t* dst, float a, float b, float cover, int mode, int colorMode) {
  pick(V_F16, mode, colorMode)(src, dst, a, b, cover);
}

// Reads the global mode with relaxed ordering. Mode 0 goes straight to the normal pixel, skipping
// both the table and the document lookup.
void blend(const uint8_t* src, uint8_t* dst, float a, float b) {
  int m = blendmode.load(std::memory_order_relaxed);
  if (m == 0) return pixel<0, V_BLEND, false>(src, dst, a, b, 0);  // the common case, no table
  blend(src, dst, a, b, m, blendColorMode());
}
void blendf(const uint8_t* src, uint8_t* dst, float a, float b, float cover) {
  int m = blendmode.load(std::memory_order_relaxed);
  if (m == 0) return pixel<0, V_F8, false>(src, dst, a, b, cover);
  blendf(src, dst, a, b, cover, m, blendColorMode());
}
void blendf(const uint16_t* src, uint8_t* dst, float a, float b, float cover) {
  int m = blendmode.load(std::memory_order_relaxed);
  if (m == 0) return pixel<0, V_F16, false>(src, dst, a, b, cover);
  blendf(src, dst, a, b, cover, m, blendColorMode());
}

// Unknown modes blend as normal, as in pick. A nonzero colorMode selects the LAB rows.
void blendRow(const uint8_t* src, uint8_t* dst, int n, float h, int mode, int colorMode) {
  if ((unsigned)mode >= BM_COUNT) mode = 0;
  rowFns[colorMode != 0][mode](src, dst, n, h);
}

void blendRowWeighted(const uint8_t* src, uint8_t* dst, int n, const float* w, int mode, int colorMode) {
  if ((unsigned)mode >= BM_COUNT) mode = 0;
  rowWFns[colorMode != 0][mode](src, dst, n, w);
}

void strokeOverRow(const uint16_t* stroke, const uint8_t* sel, int n, float W, bool preserve, int brushMode,
                   int colorMode, uint8_t* col, float* g) {
  // Unknown brush modes fall back to normal, which has its own path.
  if ((unsigned)brushMode >= BM_COUNT) brushMode = 0;
  if (brushMode == BM_NORMAL) {
#if defined(__SSE2__)
    return strokeRowNormalSimd(stroke, sel, n, W, preserve, col, g);
#else
    for (int i = 0; i < n; i++)
      g[i] = strokePixel<true>(stroke + 4 * i, col + 4 * i, sel ? sel[i] / 255.0 : 1.0, W, preserve, 0, 0);
    return;
#endif
  }
  // Other modes go pixel by pixel through the V_F16 table, with the layer alpha as cover.
  for (int i = 0; i < n; i++)
    g[i] = strokePixel<false>(stroke + 4 * i, col + 4 * i, sel ? sel[i] / 255.0 : 1.0, W, preserve, brushMode,
                              colorMode);
}

// ---- non-separable colour functions ----

float Lum(const float* p) { return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2]; }
float Max(const float* p) { return std::max(p[0], std::max(p[1], p[2])); }
float Min(const float* p) { return std::min(p[0], std::min(p[1], p[2])); }
float Sat(const float* p) { return Max(p) - Min(p); }

// Pulls out-of-range colours towards their luminosity. A negative minimum is scaled so it lands on
// 0, and a maximum above 1 so it lands on 1, while L stays the same.
void ClipColor(float* p) {
  float L = Lum(p), n = Min(p), x = Max(p);
  if (n < 0)
    for (int c = 0; c < 3; c++) p[c] = L + (p[c] - L) * L / (L - n);
  if (x > 1)
    for (int c = 0; c < 3; c++) p[c] = L + (p[c] - L) * (1 - L) / (x - L);
}

// Shifts all channels by the same amount so Lum becomes l, then clips. Clipping keeps the
// luminosity, so the result still has Lum l.
void SetLum(float* p, float l) {
  float d = l - Lum(p);
  for (int c = 0; c < 3; c++) p[c] += d;
  ClipColor(p);
}

// Rescales the channels so max minus min equals s, with the minimum at 0 and the middle in
// proportion. For example {0.2, 0.8, 0.5} with s = 0.3 becomes {0, 0.3, 0.15}. A grey input
// becomes all 0. When two channels tie for the maximum, the lower index is used.
void SetSat(float* p, float s) {
  int mx = 0;
  for (int c = 1; c < 3; c++)
    if (p[c] > p[mx]) mx = c;
  int mn = -1;
  for (int c = 0; c < 3; c++)
    if (c != mx && (mn < 0 || p[c] < p[mn])) mn = c;
  // The indices 0, 1 and 2 sum to 3, so the remaining one is the middle.
  int mid = 3 - mx - mn;
  if (p[mx] > p[mn]) {
    p[mid] = (p[mid] - p[mn]) * s / (p[mx] - p[mn]);
    p[mx] = s;
  } else {
    p[mid] = p[mx] = 0;
  }
  p[mn] = 0;
}

// ---- noise and tone helpers ----

uint64_t xorshf96() {
  // Three-word xorshift. The new word is built from the old first word, the state moves down one
  // place, and the new word xored with the other two becomes the third word and the return value.
  uint64_t t = xorshf96x ^ (xorshf96x << 16);
  t ^= t >> 5;
  t ^= t << 1;
  xorshf96x = xorshf96y;
  xorshf96y = xorshf96z;
  xorshf96z = t ^ xorshf96x ^ xorshf96y;
  return xorshf96z;
}

// Reseeds only the calling thread's dissolve generator. Zero becomes 1, since a zero state would
// stay zero.
void blendDissolveSeed(uint64_t seed) { dissolveRng.s = seed ? seed : 1; }

// Adds amount and clamps to 0..1. An amount of 0 returns without clamping.
void doBrightness(float& v, float amount) {
  if (amount == 0) return;
  v = std::min(1.f, std::max(0.f, v + amount));
}

// Amounts below 0.01, negatives included, do nothing. Otherwise values move away from pivot by
// 2*amount of their relative distance and are clamped: with pivot 0.5 and amount 0.25, 0.75 goes
// to 1 and 0.25 goes to 0.
void doContrast(float& v, float pivot, float amount) {
  if ((double)amount < 0.01) return;
  float k = 2 * amount;
  if (v > pivot) v = std::min(1.f, v + k * (v - pivot) / (1 - pivot));
  else v = std::max(0.f, v - k * (pivot - v) / pivot);
}
