// Brush-tip dab: the current form scaled and turned into the stroke object's bitmap, then stamped
// into the document's 16-bit stroke buffer, tinted by the form's own colours.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brush/_brush.h"
#include "brush/_clone.h"
#include "brush/_mazok-dab-pixel.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "document/_seamless.h"
#include "library/_brform.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "render/_shaders.h"
#include "windows/_collib.h"

using namespace dabpx;

namespace {

// The brush's form: its form index in the loaded forms, else the current form.
const _brform* formOf(const _brush& B) {
  // An index outside the loaded forms falls back to the global `brform`, which hasPixels also
  // checks for null.
  if (B.formIndex >= 0 && size_t(B.formIndex) < brformf.size())
    return &brformf[size_t(B.formIndex)];
  return brform;
}

// The scalers index `square` without bounds checks, so it must hold side² · channels bytes, with
// channels 1 or 4.
bool hasPixels(const _brform* F) {
  return F && F->side > 0 && (F->channels == 1 || F->channels == 4) &&
         F->square.size() >= size_t(F->side) * size_t(F->side) * size_t(F->channels);
}

// A squeeze divides positions in the enlarging scaler: never below 0.01 in size, its sign kept.
float squeezeFloor(float q) {
  // A non-finite squeeze counts as 1. For example 0.004 becomes 0.01 and −0.0 becomes −0.01.
  if (!std::isfinite(q)) return 1;
  if (std::fabs(q) >= 0.01f) return q;
  return std::signbit(q) ? -0.01f : 0.01f;
}

// The enlarging scaler: every output pixel inside the dab's circle samples the source level L at
// the turned, squeezed position. Rows are n apart; row i's extra column is row i + 1's first.
void enlarge(std::vector<uint8_t>& out, int n, float h, const uint8_t* src, int L, int c, float k, float theta,
             float qx, float qy) {
  // Dividing by k maps output pixels to source scale. Since h/k = L/2, the output centre samples
  // source (L/2, L/2). The loops run to n inclusive, so the extra row and column land in the
  // 30-pixel padding the callers allocate. Pixels farther than √(h²+1) from the centre become 0.
  const float ct = std::cos(theta) / k, st = std::sin(theta) / k;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      uint8_t* o = out.data() + (size_t(i) * size_t(n) + size_t(j)) * size_t(c);
      if ((j - h) * (j - h) + (i - h) * (i - h) > h * h + 1) {
        std::fill(o, o + c, 0);
        continue;
      }
      const float u = h - j, v = h - i;
      const float sx = std::clamp((u * ct - v * st) / qx + h / k, 0.0f, float(L - 1));
      const float sy = std::clamp((u * st + v * ct) / qy + h / k, 0.0f, float(L - 1));
      for (int ch = 0; ch < c; ch++) o[ch] = _mazok::bilinear(src, c, sx, sy, ch, L);
    }
}

// The reducing scaler: every source pixel inside the form's circle is spread over the four output
// pixels around its turned, squeezed place; a colour pixel of alpha 0 adds to the alpha only, so
// it does not darken the colours. Spreads that fall outside the n x n output are dropped.
void reduce(std::vector<uint8_t>& out, int n, const uint8_t* src, int L, int c, float k, float theta, float qx,
            float qy) {
  // The accumulators are padded to n + 10. With L 256, S 64 (k 0.25) and angle 0, a source pixel 4
  // columns right of centre lands at X = −1 + 32 = 31, one output pixel left of the centre because
  // dx is measured from the centre.
  const size_t cells = size_t(n + 10) * size_t(n + 10) * size_t(c);
  std::vector<float> value(cells, 0.0f), weight(cells, 0.0f);
  const float half = L / 2.0f, ct = std::cos(theta) * k, st = std::sin(theta) * k, mid = k * L / 2;
  for (int row = 0; row <= L - 2; row++)
    for (int col = 0; col <= L - 2; col++) {
      if ((col - half) * (col - half) + (row - half) * (row - half) >= half * half) continue;
      const float dx = (half - col) * qx, dy = (half - row) * qy;
      const float X = dx * ct + mid - dy * st, Y = dx * st + mid + dy * ct;
      if (!(X >= 0 && Y >= 0 && X < float(n) && Y < float(n))) continue;
      const int x0 = int(X), y0 = int(Y);
      const float fx = X - x0, fy = Y - y0;
      const int xs[4] = {x0, x0 + 1, x0, x0 + 1}, ys[4] = {y0, y0, y0 + 1, y0 + 1};
      const float ws[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      const uint8_t* s = src + (size_t(row) * size_t(L) + size_t(col)) * size_t(c);
      // An alpha-0 colour pixel feeds only channel 3, so it thins alpha without pulling colours
      // toward black.
      const bool hidden = c == 4 && s[3] == 0;
      for (int t = 0; t < 4; t++) {
        if (xs[t] >= n || ys[t] >= n) continue;
        const size_t at = (size_t(ys[t]) * size_t(n) + size_t(xs[t])) * size_t(c);
        for (int ch = c - 1; ch >= 0; ch--) {
          if (hidden && ch != 3) continue;
          value[at + size_t(ch)] += s[ch] * ws[t];
          weight[at + size_t(ch)] += ws[t];
        }
      }
    }
  // Output pixels that got no weight keep their earlier value, which is 0 after the assign.
  const size_t used = size_t(n) * size_t(n) * size_t(c);
  for (size_t q = 0; q < used; q++)
    if (weight[q] != 0) out[q] = uint8_t(std::clamp(int(value[q] / weight[q]), 0, 255));
}

}  // namespace

// Truncates instead of rounding. On the last column or row every missing neighbour becomes p00.
// Example: x 1.5, y 0, p00 100, p10 200 gives 150. Callers keep x and y within [0, side−1].
uint8_t _mazok::bilinear(const uint8_t* data, int c, float x, float y, int channel, int side) {
  const int x0 = int(x), y0 = int(y);
  const float fx = x - x0, fy = y - y0;
  const size_t at = size_t(channel) + size_t(c) * (size_t(x0) + size_t(side) * size_t(y0));
  const bool right = x0 >= side - 1, bottom = y0 >= side - 1;
  const float p00 = data[at];
  const float p10 = right ? p00 : data[at + size_t(c)];
  const float p01 = bottom ? p00 : data[at + size_t(c) * size_t(side)];
  const float p11 = right || bottom ? p00 : data[at + size_t(c) * size_t(side + 1)];
  return uint8_t(int(p11 * fx * fy + p01 * (1 - fx) * fy + p10 * fx * (1 - fy) + p00 * (1 - fx) * (1 - fy)));
}

// Each level call takes a smaller stored copy when the size is still below it, so size 40 uses the
// 64 copy. The build is reused when the key matches, but never while the first mirror is on.
// formBuilds counts real builds.
void _mazok::scalebrForm2() {
  Crumb crumb("scalebrForm2");
  if (!brush) return;
  const _brush& B = *brush;
  const _brform* F = formOf(B);
  if (!hasPixels(F) || !std::isfinite(B.size.cur) || B.size.cur <= 0 || B.size.cur > 1e5f) {
    formBitmap.clear(), formShifted.clear(), formSide = 0, formKey.valid = false;
    return;
  }
  const int c = F->channels;
  const float size = B.size.cur;
  const uint8_t* src = F->square.data();
  int L = F->side;
  const size_t perSide = size_t(c);
  auto level = [&](const std::vector<uint8_t>& copy, int side) {
    if (size < float(side) && F->side > side && copy.size() >= size_t(side) * side * perSide) src = copy.data(), L = side;
  };
  level(F->copy128, 128);
  level(F->copy64, 64);
  level(F->copy32, 32);

  const bool sym = doc && doc[cd].mirrors[0].on;
  const bool reflected = sym && copyIsReflected;
  FormKey key;
  key.valid = true, key.size = size, key.angle = B.angle.cur, key.squeeze = B.squeezeX.cur + B.squeezeY.cur;
  key.index = int32_t(F - brformf.data()), key.reflected = copyIsReflected;
  key.flipX = B.formShift.flipX, key.flipY = B.formShift.flipY;
  if (!sym && formKey.valid && key.size == formKey.size && key.angle == formKey.angle && key.index == formKey.index &&
      key.squeeze == formKey.squeeze && key.reflected == formKey.reflected && key.flipX == formKey.flipX &&
      key.flipY == formKey.flipY && formChannels == c && !formBitmap.empty())
    return;
  formKey = key;
  formBuilds++;

  // Below size 10 the squeeze shrinks with size while the bitmap stays at least 10 wide. For
  // example, size 5 gives f 0.5 and S 10.
  const float f = size < 10 ? size / 10 : 1;
  const float S = std::max(size, 10.0f), k = S / float(L);
  float rho = B.formShift.shiftAngle;
  // A mirrored view negates the shift angle and the x squeeze. Each flip negates its axis, and a
  // reflected copy negates y.
  if (env.viewMirrored) rho = -rho;
  float qx = B.squeezeX.cur * f, qy = B.squeezeY.cur * f;
  if (env.viewMirrored) qx = -qx;
  if (B.formShift.flipX) qx = -qx;
  if (reflected) qy = -qy;
  if (B.formShift.flipY) qy = -qy;
  qx = squeezeFloor(qx), qy = squeezeFloor(qy);

  // The 30-pixel padding takes enlarge's extra row and Antialiasing's one-pixel offsets.
  const int n = int(S);
  const size_t alloc = size_t(n + 30) * size_t(n + 30) * size_t(c);
  formBitmap.assign(alloc, 0);
  formShifted.assign(alloc, 0);
  formChannels = c;
  formSize = size;
  formSide = n;
  // enlarge maps output to source and reduce maps source to output, so their angles and
  // shift-angle signs are opposite; a reflected copy swaps the sign of rho.
  if (float(L) <= S) {
    const float theta = float((B.angle.cur + 180) * M_PI / 180) + (reflected ? rho : -rho);
    enlarge(formBitmap, n, S / 2, src, L, c, k, theta, qx, qy);
  } else {
    const float theta = float((180 - B.angle.cur) * M_PI / 180) + (reflected ? -rho : rho);
    reduce(formBitmap, n, src, L, c, k, theta, qx, qy);
  }
}

// This variant uses full-size pixels only, with no squeeze and no view mirror. Mode 33 drops the
// shift angle, and two flips cancel. Its key index of −1 keeps scalebrForm2 from reusing this
// bitmap, while its own check compares cachedFormIndex, size and angle only.
void _mazok::scalebrForm(float mode, float) {
  Crumb crumb("scalebrForm");
  if (!brush) return;
  const _brush& B = *brush;
  const _brform* F = formOf(B);
  // pending: a form without pixels yet waits for the background form loader
  if (!hasPixels(F) || !std::isfinite(B.size.cur) || B.size.cur < 1 || B.size.cur > 1e5f) {
    formBitmap.clear(), formShifted.clear(), formSide = 0;
    return;
  }
  const int index = int32_t(F - brformf.data());
  if (formKey.valid && formKey.size == B.size.cur && formKey.angle == B.angle.cur && cachedFormIndex == index &&
      !formBitmap.empty())
    return;
  formKey = FormKey{};
  formKey.valid = true, formKey.size = B.size.cur, formKey.angle = B.angle.cur;
  formKey.index = -1;  // a build that scalebrForm2 never reuses
  cachedFormIndex = index;
  const int c = F->channels, L = F->side;
  const float S = B.size.cur, k = S / float(L);
  float rho = mode == 33 ? 0 : B.formShift.shiftAngle;
  if (B.formShift.flipX) rho = -rho;
  if (B.formShift.flipY) rho = -rho;
  // For a reducing build, round(k·L) is round(S).
  const int n = float(L) <= S ? int(S) : myround(k * float(L));
  formBitmap.assign(size_t(n + 30) * size_t(n + 30) * size_t(c), 0);
  formShifted.assign(formBitmap.size(), 0);
  formChannels = c, formSize = S, formSide = n;
  if (float(L) <= S) enlarge(formBitmap, n, S / 2, F->square.data(), L, c, k, float((B.angle.cur + 180) * M_PI / 180) - rho, 1, 1);
  else reduce(formBitmap, n, F->square.data(), L, c, k, float((180 - B.angle.cur) * M_PI / 180) + rho, 1, 1);
}

// Rebuilds formShifted as the scaled tip moved by the sub-pixel part of the shifted centre, one
// pixel wider on each side (side n+2). offset gives v − floor(v), corrected by int(r) − r + 1 for
// odd sizes, and carries a whole pixel above 1. With size 25: x 10.3 gives 0.8 with no step, and x
// 10.8 gives 0.3 with step 1.
void _mazok::Antialiasing(float x, float y) {
  if (!brush || formBitmap.empty() || formSide <= 0) return;
  const _brush& B = *brush;
  B.formShift.calculate(&x, &y, env.viewMirrored);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const int n = std::max(10, int(B.size.cur));
  const float r = std::max(10.0f, B.size.cur) * 0.5f;
  auto offset = [&](float v, int& step) {
    const float a = std::fabs(v);
    float fr = a - std::trunc(a);
    if (v < 0 && fr != 0) fr = 1 - fr;
    fr += float(int(r)) - r + 1;
    step = 0;
    if (fr > 1) fr -= 1, step = 1;
    return fr;
  };
  int ox, oy;
  const float fx = offset(x, ox), fy = offset(y, oy);
  const int c = formChannels, side = n + 2;
  const size_t cells = size_t(n + 12) * size_t(n + 12) * size_t(c);
  if (formShifted.size() < cells) formShifted.resize(cells);
  std::fill(formShifted.begin(), formShifted.begin() + ptrdiff_t(cells), 0);
  const float ws[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const int dx[4] = {0, 1, 0, 1}, dy[4] = {0, 0, 1, 1};
  const int m = std::min(n, formSide);
  std::vector<float> value, weight;
  // Colour tips average as in reduce, with alpha-0 pixels touching alpha only; one-channel tips
  // add with saturation at 255.
  if (c == 4) value.assign(cells, 0), weight.assign(cells, 0);
  for (int i = 0; i < m; i++)
    for (int j = 0; j < m; j++) {
      if ((i - r) * (i - r) + (j - r) * (j - r) > r * r - 1) continue;
      const uint8_t* s = formBitmap.data() + (size_t(i) * size_t(formSide) + size_t(j)) * size_t(c);
      for (int t = 0; t < 4; t++) {
        const size_t at = (size_t(i + oy + dy[t]) * size_t(side) + size_t(j + ox + dx[t])) * size_t(c);
        if (c == 1) {
          formShifted[at] = uint8_t(std::min(255, formShifted[at] + int(s[0] * ws[t])));
          continue;
        }
        for (int ch = 3; ch >= 0; ch--) {
          value[at + size_t(ch)] += s[ch] * ws[t];
          weight[at + size_t(ch)] += ws[t];
          if (ch == 3 && s[3] == 0) break;
        }
      }
    }
  if (c == 4)
    for (size_t q = 0; q < cells; q++)
      if (weight[q] != 0) formShifted[q] = uint8_t(std::clamp(int(value[q] / weight[q]), 0, 255));
}

// ---- form colours ----

void _brformaddcolor::precalc() {
  // Must run before each dab's addColor calls. A variation counts only when hue, sat or bri lies
  // more than 0.001 from 0.5. The plain case is the normal blend mode, colour mode 0, no variation
  // and an RGB document or none.
  const _brush& B = *brush;
  hueVar = std::fabs(B.hue.cur - 0.5f) > 0.001f;
  satVar = std::fabs(B.sat.cur - 0.5f) > 0.001f;
  briVar = std::fabs(B.bri.cur - 0.5f) > 0.001f;
  anyVariation = hueVar || satVar || briVar;
  w = B.brformColor.cur;
  const bool rgb = !doc || doc[cd].colorMode == 0;
  plain = B.brformColorBlendMode == 0 && B.brformColorMode == 0 && !anyVariation && rgb;
}

// The plain case is a straight mix: w 0.25, P 200, r 100 gives 125. Otherwise d is 1 minus the
// form pixel's luma, so dark form pixels weigh the second colour (mode 1) or pick the gradient
// (mode 2, weighted by its alpha) more.
void _brformaddcolor::addColor(const uint8_t* P, float* r, float* g, float* b) {
  if (plain) {
    *r = P[0] * w + (1 - w) * *r;
    *g = P[1] * w + (1 - w) * *g;
    *b = P[2] * w + (1 - w) * *b;
    return;
  }
  const _brush& B = *brush;
  dst[0] = uint8_t(std::clamp(int(*r), 0, 255));
  dst[1] = uint8_t(std::clamp(int(*g), 0, 255));
  dst[2] = uint8_t(std::clamp(int(*b), 0, 255));
  const float d = 1 - (0.299f * P[0] + 0.587f * P[1] + 0.114f * P[2]) / 255;
  const bool lab = doc && doc[cd].isColorModeLAB();
  float weight = w;
  auto toBytes = [&](float cr, float cg, float cb) {
    src[0] = uint8_t(std::clamp(int(cr), 0, 255));
    src[1] = uint8_t(std::clamp(int(cg), 0, 255));
    src[2] = uint8_t(std::clamp(int(cb), 0, 255));
  };
  if (B.brformColorMode == 1) {
    toBytes(secondcolor.r, secondcolor.g, secondcolor.b);
    weight = w * d;
  } else if (B.brformColorMode == 2) {
    _rgbaf gc = B.gradient.getRgbaf(d);
    weight = w * gc.a;
    if (lab) mlab.convertGrad(&gc);
    toBytes(gc.r * 255, gc.g * 255, gc.b * 255);
  } else if (anyVariation) {
    _rgba rgb{P[0], P[1], P[2], 255};
    RGB2HSV(hsb, rgb);
    if (hueVar) {
      // Hue 0.75 turns the hue by +180°.
      hsb.h = std::fmod(hsb.h + (B.hue.cur - 0.5f) * 720, 360.0f);
      if (hsb.h < 0) hsb.h += 360;
    }
    // t runs from −1 to 1; negative moves toward 0 and positive toward 1. Value 0.4 at s 0.75
    // gives 0.4 + 0.6·0.5 = 0.7.
    auto shift = [](float v, float s) {
      const float t = (s - 0.5f) * 2;
      return std::clamp(v + (t < 0 ? v : 1 - v) * t, 0.0f, 1.0f);
    };
    if (satVar) hsb.s = shift(hsb.s, B.sat.cur);
    if (briVar) hsb.b = shift(hsb.b, B.bri.cur);
    HSV2RGB(rgb, hsb);
    toBytes(rgb.r, rgb.g, rgb.b);
    // pending: the form's colours become the document's Lab in a Lab document
  } else {
    toBytes(P[0], P[1], P[2]);
    // pending: the form's colours become the document's Lab in a Lab document
  }
  blend(src, dst, weight, 1 - weight, B.brformColorBlendMode, doc ? doc[cd].colorMode : 0);
  *r = dst[0], *g = dst[1], *b = dst[2];
}

// ---- the dab ----

namespace {

// What a form dab adds to a round dab's fixed values: its bitmap and the tip's shape.
struct FormDab {
  // The fixed per-dab values shared with round dabs, filled by brushOptions.
  Dab d;
  const uint8_t* bitmap = nullptr;
  int64_t side = 0, c = 1;
  int64_t x0 = 0, y0 = 0;       // canvas pixel of the bitmap's corner
  int64_t gsx = 0, gsy = 0;     // the tip shift the radial gradient follows
  // S is the dab size, at least 10. rg2 is the squared radial-gradient radius, and fracX and fracY
  // are the centre's sub-pixel parts.
  float S = 10, half = 0, rg2 = 1, fracX = 0, fracY = 0;
  bool colourForm = false;
  _brformaddcolor colours;
};

// The brush gradient across the tip: radial (mode 0) from the tip's centre, else along its angle.
void formGradient(const FormDab& f, DabPixel& p, int64_t row, int64_t col) {
  // In radial mode q reaches 1 at the gradient radius: with size 100, at 35 pixels from the
  // centre. The other modes project along the dab angle, offset by 0.75·half and divided by
  // 1.4·half. gradAmount mixes colour, and the gradient's alpha scales coverage.
  const Dab& d = f.d;
  float q;
  if (d.gradMode == 0) {
    const float gx = float(col + f.gsx), gy = float(row + f.gsy);
    q = ((f.half - gx) * (f.half - gx) + (f.half - gy) * (f.half - gy)) / f.rg2;
  } else {
    const float u = float(col), v = float(row);
    q = std::fabs(0.75f * f.half - ((f.half - u) * d.cosT - (f.half - v) * d.sinT)) / (1.4f * f.half);
  }
  _rgbaf gc = d.B->gradient.getRgbaf(q);
  if (d.lab) mlab.convertGrad(&gc);
  const float k = d.gradAmount;
  for (int c = 0; c < 3; c++) p.col[c] = (1 - k) * p.col[c] + 255 * (&gc.r)[c] * k;
  p.alpha *= gc.a;
}

// The coverage is the bitmap's last channel: alpha for colour tips and the value for one-channel
// tips. Without antialiasing it snaps at 99, and coverage below 3 paints nothing.
void paintFormPixel(FormDab& f, int64_t row, int64_t col) {
  const Dab& d = f.d;
  const int64_t px = f.x0 + col, py = f.y0 + row;
  const int64_t index = d.seamless ? 4 * (wrap(px, d.W) + wrap(py, d.H) * d.W) : 4 * (px + py * d.W);
  if (index < 0 || index > d.total - 4) return;
  const int64_t pixel = index / 4;
  const uint8_t* fp = f.bitmap + (row * f.side + col) * f.c;
  const int m = fp[f.c - 1];
  const float v = d.aa ? float(m) : (m > 99 ? 255.0f : 0.0f);
  if (v < 3) return;

  DabPixel p;
  p.col[0] = d.col[0], p.col[1] = d.col[1], p.col[2] = d.col[2];
  p.Mp = d.M;
  p.U = d.U0;
  float A = d.A;
  // Smudge mode takes colour and alpha from the pick-up grid, over a box 3 wider than the dab.
  if (d.pickMode) {
    mazok[cm].pickup.calculateCurquadPut(float(col) + f.fracX, float(row) + f.fracY, f.S + 3);
    float cr, cg, cb, ca;
    mazok[cm].pickup.calculateColor(cr, cg, cb, ca);
    p.col[0] = cr, p.col[1] = cg, p.col[2] = cb;
    p.Mp = ca;
    A = d.opacity / 255 * ca;
  }
  p.alpha = A * v / 255;
  // A wet brush outside texture mode 50 ignores the colour's alpha and uses only opacity.
  if (d.wet && d.texMode != 50) p.alpha = v / 255 * d.opacity / 255;
  if (f.colourForm) f.colours.addColor(fp, &p.col[0], &p.col[1], &p.col[2]);
  if (d.cloneOn) cloneSource(p, index);
  if (d.gradMode != -1) formGradient(f, p, row, col);
  if (d.maskReader) doubleBrushMask(d, p, pixel);
  if (d.texOn) texture(d, p, px, py);
  if (d.paper) d.D->doctex.calculate(px, py, p.alpha);

  // The partner adds its coverage into the mask without painting. The mask only grows and is
  // capped by U0 and the clone alpha: mask 0.5 with alpha 0.5 gives 0.75.
  if (d.maskWriter) {
    const float mv = d.mask[pixel] / 65535.0f;
    float nv = std::min(d.U0, (1 - p.alpha) * mv + p.alpha);
    if (d.cloneOn) nv = std::min(nv, p.cloneAlpha);
    d.mask[pixel] = uint16_t(int(std::max(mv, nv) * 65535 + 0.5f));
    return;
  }
  // With a mask reader, even near-transparent pixels reach writeStroke.
  if (p.alpha <= 0.0001f && !d.maskReader) return;
  writeStroke(d, p, d.buf + index, pixel);
}

}  // namespace

// The layer's own document is used, else the current one. Non-finite or huge positions and sizes
// draw nothing.
void _layer::putbrForm(float x, float y, float size, float r, float g, float b, float a) {
  _DOCUMENT* D = docOfLayer(this);
  if (!D && doc) D = &doc[cd];
  if (!D || !brush || !mazok) return;
  // pending: the GPU engine draws the tip dab with its circle program when it takes dabs
  Crumb crumb("putbrForm");
  _brush& B = *brush;
  _mazok& Z = mazok[cm];
  FormDab f;
  Dab& d = f.d;
  d.D = D, d.B = &B;
  d.W = D->canvas.docWidth, d.H = D->canvas.docHeight;
  d.buf = D->ldataf;
  if (!d.buf || d.W <= 0 || d.H <= 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size) ||
      std::fabs(x) > 1e8f || std::fabs(y) > 1e8f || size > 1e6f)
    return;

  // The double-brush switches are read from the chosen brush, not from the brush being computed.
  // The partner (cm 1) writes the mask and the main stroke (cm 0) reads it, unless the partner
  // paints colour.
  const _brush* mainB = brushf.validIndex(currentBrush) ? &brushf[size_t(currentBrush)] : &B;
  const bool shaped = mainB->doubleBrushOn && !mainB->partnerPaintsColor;
  d.maskWriter = shaped && cm == 1;
  d.maskReader = shaped && cm == 0;
  d.mask = D->dabBuffer16;
  if ((d.maskWriter || d.maskReader) && !d.mask) return;

  ifm(r, 0, 255), ifm(g, 0, 255), ifm(b, 0, 255), ifm(a, 0, 255);
  d.col[0] = r, d.col[1] = g, d.col[2] = b;
  d.M = a;
  d.opacity = B.opacity.cur;
  d.A = a * d.opacity / 255;
  f.S = std::max(10.0f, size);
  // Smudging applies when blur is below 0.99 and colour amount is not 1, on the main stroke or a
  // colour-painting partner.
  d.pickMode = B.blur.cur < 0.99f && B.colorAmount.cur != 1 && (cm == 0 || mainB->partnerPaintsColor);

  brushOptions(d);
  // The bound for every buffer index paintFormPixel computes.
  d.total = d.W * d.H * 4;
  // a tip pixel is written without reading from alpha 0.99 under a transparency above 0.999,
  // kept under a transparency below 0.99, its colour truncated
  d.solidAlpha = 0.99f, d.solidU = std::nextafter(0.999f, 1.0f), d.capU = 0.99f, d.colourRound = 0;

  // The tip's shift; the radial gradient follows it when the brush says so.
  float xs = x, ys = y;
  B.formShift.calculate(&xs, &ys, Z.env.viewMirrored);
  if (!std::isfinite(xs) || !std::isfinite(ys)) return;
  f.half = size / 2;
  float rg = 0.35f * size;
  // The gradient centre follows the tip shift in whole pixels, and its radius grows by (shift +
  // 40) / 40, so a shift of 40 doubles it.
  if (B.formShift.affectGrads) {
    f.gsx = int64_t(xs - std::trunc(x)), f.gsy = int64_t(ys - std::trunc(y));
    rg *= (B.formShift.shift + 40) / 40;
  }
  // The floor keeps size 0 from dividing by zero.
  f.rg2 = std::max(rg * rg, 1e-6f);
  f.fracX = x - std::trunc(x), f.fracY = y - std::trunc(y);

  // The bitmap: the sub-pixel copy, a pixel wider on each side, or the scaled tip itself.
  f.c = Z.formChannels;
  const int64_t n = std::max<int64_t>(10, int64_t(size));
  // Below jitter 2 the sub-pixel copy from Antialiasing is used; its extra border moves the corner
  // out one pixel.
  const bool shifted = B.jitter.cur < 2;
  f.side = shifted ? n + 2 : Z.formSide;
  const std::vector<uint8_t>& bm = shifted ? Z.formShifted : Z.formBitmap;
  if (f.side <= 0 || (f.c != 1 && f.c != 4) || bm.size() < size_t(f.side * f.side * f.c)) return;
  f.bitmap = bm.data();
  f.x0 = int64_t(std::trunc(xs)) - int64_t(f.S / 2) - (shifted ? 1 : 0);
  f.y0 = int64_t(std::trunc(ys)) - int64_t(f.S / 2) - (shifted ? 1 : 0);
  // Without seamless wrapping, rows and columns are clipped to the canvas: y0 −5 with side 30
  // paints rows 5 to 29.
  int64_t rs = 0, re = f.side, cs = 0, ce = f.side;
  if (!d.seamless) {
    rs = std::max<int64_t>(0, -f.y0), re = std::min(re, d.H - f.y0);
    cs = std::max<int64_t>(0, -f.x0), ce = std::min(ce, d.W - f.x0);
    if (rs >= re || cs >= ce) return;
  }
  f.colourForm = f.c == 4;
  // The blend mode and precalc must be set before any pixel calls addColor.
  blendmode.store(B.brformColorBlendMode);
  f.colours.precalc();
  for (int64_t row = rs; row < re; row++)
    for (int64_t col = cs; col < ce; col++) paintFormPixel(f, row, col);
  D->needRedraw.exchange(1);
}
