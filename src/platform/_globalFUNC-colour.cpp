// Colour conversions, RGBA buffer sampling and resizing, and wide-string tests.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <memory>

#include "document/_blend.h"
#include "platform/_planar.h"
#include "platform/_globalMATH.h"
#include "filters/_fblur.h"

// Used for the alpha scaling in collapseTwoBuffers, where 255 * k255 comes out just under 1.
static constexpr double k255 = 0.0039215686;  // the program's 1/255, slightly below it

// Scales each channel from 0..255 to 0..1, so 128 becomes about 0.502. The _rgbaf overload expects
// its channels on the 0..255 scale, as convert255toRGBAF produces them.
_rgbaf rgba2rgbaf(_rgba c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
_rgbaf rgba2rgbaf(_rgbaf c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

// Truncates toward zero rather than rounding, so 254.9 is stored as 254.
_rgba rgbaf2rgba(_rgbaf c) {
  return {(uint8_t)(int)c.r, (uint8_t)(int)c.g, (uint8_t)(int)c.b, (uint8_t)(int)c.a};
}

_rgba convert255toRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }
_rgbaf convert255toRGBAF(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {(float)r, (float)g, (float)b, (float)a}; }

// Sector-based HSV to RGB. hsb.s and hsb.b run 0..1 and hsb.h is in degrees. p is the lowest
// channel of the sector, q the falling one and t the rising one. Example: h = 120, s = 1, b = 1
// gives S = V = 255, H = 2, i = 2, f = 0, p = 0 and t = 0, so r = 0, g = 255, b = 0. The alpha of
// out is left as it was.
void HSV2RGB(_rgba& out, _hsb hsb) {
  float S = hsb.s * 255, V = hsb.b * 255;
  // Zero saturation is grey: all three channels take the brightness, and hue plays no part.
  if (S == 0) {
    out.r = out.g = out.b = (uint8_t)(int)V;
    return;
  }
  float H = hsb.h;
  if (H >= 360) H = std::fmod(H, 360.f);  // the same as subtracting 360 until below
  H /= 60;
  int i = (int)H;
  float f = H - i;
  float p = (255 - S) * V / 255, q = (255 - f * S) * V / 255, t = (255 - (1 - f) * S) * V / 255;
  float r, g, b;
  // i is the 60-degree sector. Sector 5, and any value outside 0..4, takes the default branch.
  switch (i) {
    case 0: r = V, g = t, b = p; break;
    case 1: r = q, g = V, b = p; break;
    case 2: r = p, g = V, b = t; break;
    case 3: r = p, g = q, b = V; break;
    case 4: r = t, g = p, b = V; break;
    default: r = V, g = p, b = q; break;
  }
  out.r = (uint8_t)(int)r, out.g = (uint8_t)(int)g, out.b = (uint8_t)(int)b;
}

// Hue comes out in degrees 0..360, with 360 folded to 0; saturation and brightness come out in
// 0..1. Example: (0, 255, 0) gives mx = 255 and delta = 255. Green is the maximum, so h = 2 + 0 =
// 2, and 2 * 60 = 120, giving {120, 1, 1}.
void RGB2HSV(_hsb& out, _rgba c) {
  int r = c.r, g = c.g, b = c.b;
  int mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  float delta = (float)(mx - mn);
  // For black, hue and saturation are set to 0, which also keeps the division by mx below from
  // dividing by zero.
  if (mx == 0) {
    out = {0, 0, 0};
    return;
  }
  float sat = 255 * delta / mx;
  // Greys (r = g = b) keep only their brightness, which also keeps the division by delta below
  // from dividing by zero.
  if (sat == 0) {
    out = {0, 0, mx / 255.f};
    return;
  }
  float h;
  // The offsets 0, 2 and 4 pick the sector around red, green or blue. Ties go to red first, then
  // to green.
  if (r == mx) h = (g - b) / delta;
  else if (g == mx) h = 2 + (b - r) / delta;
  else h = 4 + (r - g) / delta;
  h *= 60;
  // A negative value occurs when red is the maximum and blue exceeds green. For example, (255, 0,
  // 128) gives about -30, which becomes about 330.
  if (h < 0) h += 360;
  if (h == 360) h = 0;
  out = {h, sat / 255, mx / 255.f};
}

// BT.601 luma weights. They sum to 1, so a grey input keeps its level.
static inline float grey(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

_rgba getGammacor(_rgba c) {
  uint8_t v = (uint8_t)(int)(grey(c.r, c.g, c.b) + 0.5f);
  return {v, v, v, c.a};
}

_rgbaf getGammacor(_rgbaf c) {
  float v = grey(c.r, c.g, c.b);
  return {v, v, v, c.a};
}

// px needs at least three bytes. For example, (255, 0, 0) gives 76.245; adding 0.5 and truncating
// stores 76.
uint8_t getGammacor(const uint8_t* px) { return (uint8_t)(int)(grey(px[0], px[1], px[2]) + 0.5f); }
uint8_t getBufGammacor(const uint8_t* px) { return getGammacor(px); }

// Source-over alpha. e = s + d - s*d is the combined coverage, written back to dstAlpha. srcAlpha
// becomes the source's share of the colour and weight the destination's share; the two shares sum
// to 1. Example: s = 0.5 with *dstAlpha = 255 gives e = 1, so 255 is stored and both shares are
// 0.5.
void xayata(float& srcAlpha, float& weight, uint8_t* dstAlpha) {
  float s = srcAlpha, d = *dstAlpha / 255.f;
  float e = s + d - s * d;
  *dstAlpha = (uint8_t)(int)(e * 255);
  if (e == 0) {  // nothing on either side: no colour to weigh
    srcAlpha = 0;
    weight = 0;
    return;
  }
  srcAlpha = s / e;
  weight = (1 - s) * d / e;
}

// Samples one channel with bilinear weights. p points at that channel of the top-left pixel, the
// right neighbour is 4 bytes on, and stride is the row length in bytes, so all four pixels must
// lie inside the buffer. The result is truncated: 100 and 200 at fx = 0.5, fy = 0 give 150.
uint8_t bilinear4(const uint8_t* p, int stride, float fx, float fy) {
  float v = p[0] * (1 - fx) * (1 - fy) + p[4] * fx * (1 - fy) + p[stride] * (1 - fx) * fy + p[stride + 4] * fx * fy;
  return (uint8_t)(int)v;
}

#ifdef TS_PLANAR
namespace {

// cubicInterpolate on four channels at once, in its order of operations (so the same doubles).
TS_AVX2 TS_INLINE __m256d cubicAvx2(__m256d p0, __m256d p1, __m256d p2, __m256d p3, __m256d t, __m256d halfT) {
  // Catmull-Rom in nested form: p1 + t/2 * (p2 - p0 + t * (2p0 - 5p1 + 4p2 - p3 + t * (3(p1 - p2)
  // + p3 - p0))). inner is the innermost bracket and halfT is t/2.
  const __m256d inner = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(3), _mm256_sub_pd(p1, p2)), p3), p0);
  __m256d mid = _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(2), p0), _mm256_mul_pd(_mm256_set1_pd(5), p1));
  mid = _mm256_sub_pd(_mm256_add_pd(mid, _mm256_mul_pd(_mm256_set1_pd(4), p2)), p3);
  mid = _mm256_add_pd(mid, _mm256_mul_pd(t, inner));
  const __m256d outer = _mm256_add_pd(_mm256_sub_pd(p2, p0), _mm256_mul_pd(t, mid));
  return _mm256_add_pd(p1, _mm256_mul_pd(halfT, outer));
}

// Pixel i of a row of four as four doubles.
template <int I>
TS_AVX2 TS_INLINE __m256d pixelAvx2(__m128i row) {
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(row, 4 * I)));
}

template <int I>
TS_AVX2 TS_INLINE __m256d columnAvx2(const __m128i* r, __m256d t, __m256d halfT) {
  return cubicAvx2(pixelAvx2<I>(r[0]), pixelAvx2<I>(r[1]), pixelAvx2<I>(r[2]), pixelAvx2<I>(r[3]), t, halfT);
}

// The sample of a 4 x 4 neighbourhood inside the buffer, channels side by side in one vector.
// False when a neighbour is nearly transparent but not every one is transparent: then the colour
// pull of the general form applies. Without that pull both forms compute the same doubles.
TS_AVX2 bool interiorPixelAvx2(const uint8_t* src, int x, int y, double fx, double fy, int width, uint8_t* out) {
  const size_t stride = size_t(width) * 4;
  // Starts at pixel (x - 1, y - 1). Each 16-byte load covers columns x - 1 to x + 2 of one row,
  // which the caller's bounds check keeps inside the buffer.
  const uint8_t* p = src + ((int64_t)(y - 1) * width + (x - 1)) * 4;
  __m128i r[4];
  for (int j = 0; j < 4; j++) r[j] = _mm_loadu_si128((const __m128i*)(p + j * stride));
  const __m128i lo = _mm_min_epu8(_mm_min_epu8(r[0], r[1]), _mm_min_epu8(r[2], r[3]));
  const int alphas = 0x8888;  // the alpha bytes of four pixels
  // lo is the per-byte minimum over the four rows, and max(lo, 10) == lo tests lo >= 10. The
  // branch is entered when any of the 16 alphas is below 10.
  if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(lo, _mm_set1_epi8(10)), lo)) & alphas) != alphas) {
    const __m128i any = _mm_or_si128(_mm_or_si128(r[0], r[1]), _mm_or_si128(r[2], r[3]));
    // An alpha byte of any is zero only when all four alphas in that column are 0. When all 16
    // alphas are 0, the scalar form's wsum is 0 and no pull applies, so the fast path continues
    // only then.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) & alphas) != alphas) return false;
  }
  const __m256d ty = _mm256_set1_pd(fy), halfTy = _mm256_set1_pd(0.5 * fy);
  const __m256d c0 = columnAvx2<0>(r, ty, halfTy), c1 = columnAvx2<1>(r, ty, halfTy);
  const __m256d c2 = columnAvx2<2>(r, ty, halfTy), c3 = columnAvx2<3>(r, ty, halfTy);
  __m256d v = cubicAvx2(c0, c1, c2, c3, _mm256_set1_pd(fx), _mm256_set1_pd(0.5 * fx));
  // Clamps to 0..255, then adds 0.5 and truncates. The two unsigned-saturating packs narrow the
  // int32 values to bytes in r, g, b, a order.
  v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255));
  const __m128i i32 = _mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_set1_pd(0.5)));
  const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(i32, i32), _mm_setzero_si128()));
  std::memcpy(out, &packed, 4);
  return true;
}

}  // namespace
#endif

// Bicubic sample at (x + fx, y + fy) of an RGBA buffer width by height pixels in size, written to
// out[0..3]. fx and fy are expected in 0..1.
void getInterpolatedPixel(const uint8_t* src, int x, int y, double fx, double fy, int width, int height, int,
                          uint8_t* out) {
#ifdef TS_PLANAR
  // away from the border no neighbour is clamped
  if (planar::useAvx2() && x >= 1 && y >= 1 && x <= width - 3 && y <= height - 3 &&
      interiorPixelAvx2(src, x, y, fx, fy, width, out))
    return;
#endif
  double s[4][4][4];  // [channel][column][row]
  for (int i = 0; i < 4; i++) {
    // Edges repeat: a neighbour past an edge reads the nearest edge pixel. For example, x = 0
    // reads column 0 for both i = 0 and i = 1.
    int cx = std::clamp(x - 1 + i, 0, width - 1);
    for (int j = 0; j < 4; j++) {
      int cy = std::clamp(y - 1 + j, 0, height - 1);
      const uint8_t* p = src + ((int64_t)cy * width + cx) * 4;
      for (int c = 0; c < 4; c++) s[c][i][j] = p[c];
    }
  }
  // Nearly transparent samples take the colour of their visible neighbours instead of pulling the
  // result toward black.
  bool faint = false;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) faint = faint || s[3][i][j] < 10;
  // wsum is the total opacity, 0..16. It stays 0 when no sample is faint, and also when every
  // alpha is 0, so the pull is skipped in both cases.
  double wsum = 0;
  for (int i = 0; faint && i < 4; i++)
    for (int j = 0; j < 4; j++) wsum += s[3][i][j] / 255;
  if (wsum != 0) {
    // m is the opacity-weighted mean of the channel, and each faint sample moves toward it by 1 -
    // alpha/255. A sample with alpha 0 becomes m; with alpha 5, w is about 0.02, so it becomes
    // about 98 percent m.
    for (int c = 0; c < 3; c++) {
      double m = 0;
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) m += s[c][i][j] * (s[3][i][j] / 255);
      m /= wsum;
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
          if (s[3][i][j] < 10) {
            double w = s[3][i][j] / 255;
            s[c][i][j] = (1 - w) * m + w * s[c][i][j];
          }
    }
  }
  // Each channel, alpha included, is interpolated on its own. The cubic's overshoot is clamped
  // before rounding.
  for (int c = 0; c < 4; c++) {
    double v = bicubicInterpolate(s[c], fx, fy);
    v = std::clamp(v, 0.0, 255.0);
    out[c] = (uint8_t)(int)(v + 0.5);
  }
}

// *out receives a zeroed dw*dh*4 buffer from new[], so it must be released with delete[]. It stays
// nullptr when src is null or any size is not positive. Shrinking on both sides splats areas;
// every other case samples bicubically.
void imageBufResize(int sw, int sh, int dw, int dh, const uint8_t* src, uint8_t** out) {
  if (!out) return;
  *out = nullptr;
  if (!src || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const size_t n = (size_t)dw * dh * 4;
  uint8_t* dst = new uint8_t[n]();
  *out = dst;
  if (dw < sw && dh < sh) {
    // Area splatting. Every source pixel lands on its own target pixel; a neighbour that lies
    // outside the target gives its share to the own pixel, so 1-pixel targets keep every pixel.
    std::unique_ptr<float[]> sum(new float[n]()), wt(new float[n]());
    // Example: sw = 4 and dw = 2 give sx = 0.5. Pixel j = 3 lies at X = 1.5, so x0 = 1 and fx =
    // 0.5. right is false because 1.5 is not below 1, so that side's put adds to x0 instead.
    const float sx = (float)dw / sw, sy = (float)dh / sh;
    for (int i = 0; i < sh; i++) {
      float Y = i * sy;
      if (Y >= dh) continue;
      int y0 = (int)Y;
      float fy = Y - y0;
      bool below = Y < dh - 1;
      for (int j = 0; j < sw; j++) {
        float X = j * sx;
        if (X >= dw) continue;
        int x0 = (int)X;
        float fx = X - x0;
        bool right = X < dw - 1;
        // Bilinear splat weights onto (x0, y0), (x0, y0+1), (x0+1, y0) and (x0+1, y0+1). They sum
        // to 1.
        float w00 = (1 - fx) * (1 - fy), w01 = (1 - fx) * fy, w10 = fx * (1 - fy), w11 = fx * fy;
        const uint8_t* p = src + ((size_t)i * sw + j) * 4;
        size_t o = ((size_t)y0 * dw + x0) * 4;
        size_t ob = o + (size_t)dw * 4, orr = o + 4, obr = ob + 4;
        // Alpha is done first, so a fully transparent pixel still adds its zero alpha and its
        // weight before breaking. Colour is therefore averaged over visible pixels only, while
        // alpha is diluted by transparent ones.
        for (int c = 3; c >= 0; c--) {  // a, b, g, r
          if (p[3] == 0 && c != 3) break;
          float v = p[c];
          sum[o + c] += w00 * v, wt[o + c] += w00;
          auto put = [&](bool exists, size_t at, float w) {
            if (exists) sum[at + c] += w * v, wt[at + c] += w;
            else sum[o + c] += w00 * v, wt[o + c] += w00;
          };
          put(below, ob, w01);
          put(right, orr, w10);
          put(below && right, obr, w11);
        }
      }
    }
    for (size_t q = 0; q < n; q++) {
      // wt is 0 only where nothing landed, and there sum is 0 as well.
      float v = wt[q] != 0 ? sum[q] / wt[q] : sum[q];
      v = std::min(v, 255.f);
      dst[q] = (uint8_t)(int)(v + 0.5f);
    }
    // The sharpen reads from a copy of the result and writes into dst. It runs only when both
    // sides shrink below 0.7 of the source.
    if (sx < 0.7f && sy < 0.7f) {
      std::unique_ptr<uint8_t[]> copy(new uint8_t[n]);
      std::memcpy(copy.get(), dst, n);
      _fblur::makeSharpen(copy.get(), dst, dw, dh, 15);
    }
    return;
  }
  // Each target pixel maps to the source point (x * rx, y * ry). Example: sw = 2 and dw = 4 give
  // rx = 0.5, so x = 3 maps to X = 1.5, xi = 1, fx = 0.5.
  const double rx = (double)sw / dw, ry = (double)sh / dh;
  for (int y = 0; y < dh; y++) {
    double Y = y * ry;
    int yi = (int)std::floor(Y);
    for (int x = 0; x < dw; x++) {
      double X = x * rx;
      int xi = (int)std::floor(X);
      uint8_t px[4];
      getInterpolatedPixel(src, xi, yi, X - xi, Y - yi, sw, sh, 0, px);
      // A sample with alpha 0 leaves the zeroed bytes in place, so fully transparent pixels carry
      // colour 0.
      if (px[3] != 0) std::memcpy(dst + ((size_t)y * dw + x) * 4, px, 4);
    }
  }
}

// Composites src over dst over len bytes; a trailing group shorter than 4 bytes is left alone.
// blendf gets the same shares as xayata computes, plus the destination alpha. Where both alphas
// are 0, e = 0, nothing is blended and alpha stays 0.
void collapseTwoBuffers(uint8_t* dst, const uint8_t* src, int64_t len, int mode, int colorMode) {
  for (int64_t i = 0; i + 3 < len; i += 4) {
    float ad = (float)(dst[i + 3] * k255), as = (float)(src[i + 3] * k255);
    float e = ad + as - ad * as;
    if (e != 0) blendf(src + i, dst + i, as / e, (1 - as) * ad / e, ad, mode, colorMode);
    int na = (int)(e * 255);
    // A combined alpha that truncates to 254 is stored as 255, which also turns a true 254 into
    // 255.
    dst[i + 3] = (uint8_t)(na == 254 ? 255 : na);
  }
}

void collapseTwoBuffers(uint8_t* dst, const uint8_t* src, int64_t len) {
  collapseTwoBuffers(dst, src, len, blendmode.load(std::memory_order_relaxed), blendColorMode());
}

// Case-sensitive; an empty t is found in any s.
bool soderjit(const std::wstring& s, const std::wstring& t) { return s.find(t) != std::wstring::npos; }

// Case-insensitive character test by upper-case forms in the default locale.
template <class C>
struct my_equal {
  // Holds a reference, so the locale must outlive the functor, as loc does in
  // isWstringContainSubstr.
  explicit my_equal(const std::locale& loc) : loc_(loc) {}
  bool operator()(C a, C b) const { return std::toupper(a, loc_) == std::toupper(b, loc_); }
  const std::locale& loc_;
};

// Compares characters through toupper in a copy of the global locale. An empty t matches, even in
// an empty s.
bool isWstringContainSubstr(const std::wstring& s, const std::wstring& t) {
  if (t.empty()) return true;
  std::locale loc;
  return std::search(s.begin(), s.end(), t.begin(), t.end(), my_equal<wchar_t>(loc)) != s.end();
}

// Returns s unchanged unless word is non-empty and occurs in s. Otherwise s is cut after the last
// character, at index 1 or later, that equals word's last character, or after the first character
// when there is none. Example: s = L"xaybz" with word = L"ay" finds 'y' at index 2 and returns
// L"xay".
std::wstring otrezatAfterWord(const std::wstring& s, const std::wstring& word) {
  if (word.empty() || s.find(word) == std::wstring::npos) return s;
  wchar_t last = word.back();
  for (size_t i = s.size() - 1; i >= 1; i--)
    if (s[i] == last) return s.substr(0, i + 1);
  return s.substr(0, 1);
}
