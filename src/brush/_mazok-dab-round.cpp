// Round dab: one disc of the current brush into the document's 16-bit stroke buffer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brush/_brush.h"
#include "brush/_clone.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "document/_seamless.h"
#include "platform/_try.h"

namespace {

struct Crumb {
  explicit Crumb(const char* n) { mtry.addToStr(n); }
  ~Crumb() { mtry.popBack(); }
};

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
    for (int64_t i = rs; i < re; i++) {
      const int64_t dy2 = (i + 1) * (i + 1);
      if (float(dy2) >= limit2) continue;
      const float half = std::sqrt(std::max(0.0f, limit2 - float(dy2))) + 1;
      const int64_t jlo = std::max(cs, int64_t(std::floor(-half - 1)));
      const int64_t jhi = std::min(ce, int64_t(std::ceil(half - 1)) + 1);
      uint16_t* s = buf + 4 * ((iy + i) * W + ix + jlo);
      for (int64_t j = jlo; j < jhi; j++, s += 4) {
        const int64_t d2i = (j + 1) * (j + 1) + dy2;
        const float d2 = float(d2i);
        if (d2 >= limit2) continue;
        float alpha = A;
        if (curve) alpha *= fade[std::min<int64_t>(int64_t(k * d2), 39999)];
        else if (aa) alpha *= falloff[d2i];
        if (alpha <= 0.0001f) continue;
        paintPixel(s, alpha, col, U0, solid);
      }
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
