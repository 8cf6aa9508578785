// An independent check of the blend modes against a plain double-precision implementation of the
// W3C Compositing and Blending Level 1 formulas, composited over an opaque backdrop:
// result = (1 - as) Cb + as B(Cb, Cs). Dissolve, linear burn and dodge, darker and lighter colour,
// vivid, linear and pin light, hard mix, subtract and divide are not defined there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "document/_blend.h"

namespace {

double sep(int mode, double cb, double cs) {
  switch (mode) {
    case BM_NORMAL: return cs;
    case BM_MULTIPLY: return cb * cs;
    case BM_SCREEN: return cb + cs - cb * cs;
    case BM_OVERLAY: return sep(BM_HARDLIGHT, cs, cb);
    case BM_DARKEN: return std::min(cb, cs);
    case BM_LIGHTEN: return std::max(cb, cs);
    case BM_COLORDODGE:
      if (cb == 0) return 0;
      if (cs == 1) return 1;
      return std::min(1.0, cb / (1 - cs));
    case BM_COLORBURN:
      if (cb == 1) return 1;
      if (cs == 0) return 0;
      return 1 - std::min(1.0, (1 - cb) / cs);
    case BM_HARDLIGHT: return cs <= 0.5 ? cb * 2 * cs : sep(BM_SCREEN, cb, 2 * cs - 1);
    case BM_SOFTLIGHT: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
    case BM_DIFFERENCE: return std::fabs(cb - cs);
    case BM_EXCLUSION: return cb + cs - 2 * cb * cs;
  }
  return cb;
}

double lum(const double* c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
void clip(double* c) {
  double l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
  if (n < 0)
    for (int i = 0; i < 3; i++) c[i] = l + (c[i] - l) * l / (l - n);
  if (x > 1)
    for (int i = 0; i < 3; i++) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
}
void setLum(double* c, double l) {
  double d = l - lum(c);
  for (int i = 0; i < 3; i++) c[i] += d;
  clip(c);
}
double sat(const double* c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
void setSat(double* c, double s) {
  int mx = 0, mn = 0;
  for (int i = 1; i < 3; i++) {
    if (c[i] > c[mx]) mx = i;
    if (c[i] < c[mn]) mn = i;
  }
  if (mx == mn) {
    c[0] = c[1] = c[2] = 0;
    return;
  }
  int mid = 3 - mx - mn;
  c[mid] = (c[mid] - c[mn]) * s / (c[mx] - c[mn]);
  c[mx] = s;
  c[mn] = 0;
}

void w3c(int mode, const double* cb, const double* cs, double as, double* out) {
  double b[3];
  if (mode >= BM_HUE) {
    double t[3];
    if (mode == BM_HUE) {
      std::copy(cs, cs + 3, t);
      setSat(t, sat(cb));
      setLum(t, lum(cb));
    } else if (mode == BM_SATURATION) {
      std::copy(cb, cb + 3, t);
      setSat(t, sat(cs));
      setLum(t, lum(cb));
    } else if (mode == BM_COLOR) {
      std::copy(cs, cs + 3, t);
      setLum(t, lum(cb));
    } else {
      std::copy(cb, cb + 3, t);
      setLum(t, lum(cs));
    }
    std::copy(t, t + 3, b);
  } else {
    for (int i = 0; i < 3; i++) b[i] = sep(mode, cb[i], cs[i]);
  }
  for (int i = 0; i < 3; i++) out[i] = (1 - as) * cb[i] + as * b[i];
}

// Largest byte difference of blend() from the W3C result over a grid of source and backdrop colours.
int maxDiff(int mode, float a) {
  int worst = 0;
  const int step = 15;  // 0, 15, ..., 255 on each of six channels would be too many: vary pairs
  for (int s0 = 0; s0 <= 255; s0 += step)
    for (int d0 = 0; d0 <= 255; d0 += step)
      for (int k = 0; k < 6; k++) {
        int s[3] = {s0, (s0 * 7 + k * 40) % 256, (s0 * 13 + k * 90) % 256};
        int d[3] = {d0, (d0 * 5 + k * 70) % 256, (d0 * 11 + k * 20) % 256};
        uint8_t sp[4], dp[4];
        double cs[3], cb[3], want[3];
        for (int i = 0; i < 3; i++) sp[i] = s[i], dp[i] = d[i], cs[i] = s[i] / 255.0, cb[i] = d[i] / 255.0;
        blend(sp, dp, a, 1 - a, mode, 0);
        w3c(mode, cb, cs, a, want);
        for (int i = 0; i < 3; i++) worst = std::max(worst, (int)std::lround(std::fabs(dp[i] - want[i] * 255)));
      }
  return worst;
}

}  // namespace

TEST(BlendW3C, ModesTheRecommendationDefines) {
  // Within truncation (the result is cut, not rounded, and k lies below 1/255): at most 1 apart,
  // 2 for the non-separable modes whose single-precision clip can lose one more.
  const int agree[] = {BM_NORMAL,    BM_MULTIPLY,  BM_SCREEN, BM_OVERLAY, BM_DARKEN,     BM_LIGHTEN,
                       BM_HARDLIGHT, BM_SOFTLIGHT, BM_EXCLUSION, BM_HUE, BM_SATURATION, BM_COLOR,
                       BM_LUMINOSITY};
  for (int m : agree)
    for (float a : {1.f, 0.5f, 0.2f}) EXPECT_LE(maxDiff(m, a), m >= BM_HUE ? 2 : 1) << "mode " << m << " a " << a;

  // Differ by design at partial source weight: colour dodge scales the source by its weight before
  // dodging, colour burn mixes it toward white, difference applies the mode to the weighted source
  // instead of mixing the mode's result. At full weight they agree, except that
  // dodge of a white source over black gives white where the W3C formula keeps black.
  const int byDesign[] = {BM_COLORDODGE, BM_COLORBURN, BM_DIFFERENCE};
  for (int m : byDesign) {
    EXPECT_GT(maxDiff(m, 0.5f), 2) << "mode " << m;
    if (m != BM_COLORDODGE) EXPECT_LE(maxDiff(m, 1), 1) << "mode " << m;
  }
  uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255};
  blend(white, black, 1, 0, BM_COLORDODGE, 0);
  EXPECT_EQ(black[0], 255);
}
