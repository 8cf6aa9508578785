// Fill with a texture (declared in _filltex.h).
#include "tools/_filltex.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "document/_DOCUMENT.h"
#include "library/_texture.h"
#include "platform/maincode.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"

namespace {

// Position inside a repeat of side n, for any sign of p; odd repeats run backwards when mirrored.
inline int wrap(int p, int n, bool mirror) {
  int q = p / n, r = p % n;
  if (r < 0) r += n, q--;
  return mirror && (q & 1) ? n - 1 - r : r;
}

// One texel of a prepared copy with C channels, under colour handling H (0 the texture's colours,
// 2 tint, 3 mask), to RGBA in out; returns the alpha. main is the main colour, lab the document's
// colour mode.
template <int C, int H>
inline int shade(const uint8_t* p, const _rgbaf& main, bool lab, uint8_t* out) {
  constexpr bool grey = C < 3;
  int r, g, b, a = 255;
  if (grey) {
    r = p[0], g = b = lab ? 128 : p[0];
    if (C == 2) a = p[1];
  } else {
    r = p[0], g = p[1], b = p[2];
    if (C == 4) a = p[3];
  }
  if (H == 3) {
    const int l = grey || lab ? r : int(0.299 * r + 0.587 * g + 0.114 * b);
    if (grey) r = int(main.r), g = int(main.g), b = int(main.b);
    a = int(a * (1 - l / 255.0));
  } else if (H == 2) {
    const double t = (grey || lab ? r : int(0.299 * r + 0.587 * g + 0.114 * b)) / 255.0, other = lab ? 128 : 255;
    r = int(main.r * (1 - t) + 255 * t);
    g = int(main.g * (1 - t) + other * t);
    b = int(main.b * (1 - t) + other * t);
  }
  out[0] = uint8_t(r), out[1] = uint8_t(g), out[2] = uint8_t(b), out[3] = uint8_t(a);
  return a;
}

// The texture's own colours for an RGB texel that is not the last of its row: one load of four
// bytes (the fourth is the next texel's) and one store, the bytes shade<3, 0> stores.
inline void copyRgbTexel(const uint8_t* p, uint8_t* out) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  v |= 0xff000000u;
  std::memcpy(out, &v, 4);
}

// n pixels of one texture row into out, starting at step s of a repeat of `period` steps (the
// texture's width w, or 2w mirrored, where step s >= w reads column 2w - 1 - s). The run goes in
// stretches of neighbouring columns, forward or backward, so the inner loops have no wrap.
template <int C, int H>
void shadeRun(const uint8_t* row, int w, int period, int s, int n, const _rgbaf& main, bool lab, uint8_t* out) {
  constexpr bool words = C == 3 && H == 0 && std::endian::native == std::endian::little;
  const uint8_t* const lastTexel = row + size_t(w - 1) * C;
  while (n > 0) {
    const int len = std::min(n, (s < w ? w : period) - s);
    if (s < w) {
      const uint8_t *p = row + size_t(s) * C, *e = p + size_t(len) * C;
      if constexpr (words)
        for (const uint8_t* ew = std::min(e, lastTexel); p < ew; p += C, out += 4) copyRgbTexel(p, out);
      for (; p < e; p += C, out += 4) shade<C, H>(p, main, lab, out);
    } else {
      const uint8_t *p = row + size_t(2 * w - 1 - s) * C, *e = p - size_t(len) * C;
      if constexpr (words)
        if (p == lastTexel) shade<C, H>(p, main, lab, out), p -= C, out += 4;
      for (; p > e; p -= C, out += 4)
        if constexpr (words)
          copyRgbTexel(p, out);
        else
          shade<C, H>(p, main, lab, out);
    }
    n -= len;
    s = s + len == period ? 0 : s + len;
  }
}

template <int C>
void shadeRunAs(int handling, const uint8_t* row, int w, int period, int s, int n, const _rgbaf& main, bool lab,
                uint8_t* out) {
  if (handling == 3) return shadeRun<C, 3>(row, w, period, s, n, main, lab, out);
  if (handling == 2) return shadeRun<C, 2>(row, w, period, s, n, main, lab, out);
  shadeRun<C, 0>(row, w, period, s, n, main, lab, out);
}

}  // namespace

void _filltex::prepareSize() {
  if (texture < 0 || texture >= int(texturef.size())) texture = 0;
  const int s = int(scale);
  width = height = 0;
  if (texture < int(texturef.size())) texturef[texture].getTextureWidthHeightByScale(s, width, height);
  fillSize = s;
  pixelOffsetX = int(width * offsetX);
  pixelOffsetY = int(height * offsetY);
}

void _filltex::makeTexdata() {
  prepareSize();
  data.clear();
  if (texturef.empty() || width <= 0 || height <= 0) return;
  const _texture& t = texturef[texture];
  channels = t.channels > 1 && !t.colour.empty() ? t.channels : 1;
  data.assign(size_t(width) * height * channels, 0);
  if (scaleTextureGL(texture, width, height, data.data(), 0, 0, invert, 0, mirror, channels, 0)) return;
  // Without the GPU: the same resample on the CPU.
  const std::vector<uint8_t>& src = channels > 1 ? t.colour : t.grey;
  if (src.size() < size_t(t.width) * t.height * channels) return;
  scaleBufNoGl(width, height, t.width, t.height, src.data(), data.data(), channels);
  if (invert)
    for (size_t i = 0; i < data.size(); i++)
      if (channels == 1 || channels == 3 || i % channels != size_t(channels - 1)) data[i] = 255 - data[i];
}

bool _filltex::ready() const {
  return width > 0 && height > 0 && channels >= 1 && channels <= 4 && data.size() >= size_t(width) * height * channels;
}

float _filltex::getTexPixel(uint8_t* out, int x, int y) const {
  if (!ready()) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return 0;
  }
  const bool lab = doc && doc[cd].isColorModeLAB();
  const int col = wrap(x + pixelOffsetX, width, mirror), row = wrap(y + pixelOffsetY, height, mirror);
  const uint8_t* p = &data[(size_t(row) * width + col) * channels];
  const int h = colorHandling == 3 || colorHandling == 2 ? colorHandling : 0;
  int a = 0;
  switch (channels * 4 + h) {
#define SHADE(C, H) \
  case C * 4 + H: a = shade<C, H>(p, maincolor, lab, out); break;
    SHADE(1, 0) SHADE(1, 2) SHADE(1, 3) SHADE(2, 0) SHADE(2, 2) SHADE(2, 3)
    SHADE(3, 0) SHADE(3, 2) SHADE(3, 3) SHADE(4, 0) SHADE(4, 2) SHADE(4, 3)
#undef SHADE
  }
  return float(a);
}

void _filltex::getTexRow(uint8_t* out, int x, int y, int n) const {
  if (n <= 0) return;
  if (!ready()) {
    std::memset(out, 0, size_t(n) * 4);
    return;
  }
  const bool lab = doc && doc[cd].isColorModeLAB();
  const _rgbaf main = maincolor;
  const uint8_t* row = &data[size_t(wrap(y + pixelOffsetY, height, mirror)) * width * channels];
  // The row repeats every `period` pixels: shade the first period, then copy it on.
  const int period = mirror ? 2 * width : width, s = wrap(x + pixelOffsetX, period, false);
  const int first = std::min(n, period);
  switch (channels) {
    case 1: shadeRunAs<1>(colorHandling, row, width, period, s, first, main, lab, out); break;
    case 2: shadeRunAs<2>(colorHandling, row, width, period, s, first, main, lab, out); break;
    case 3: shadeRunAs<3>(colorHandling, row, width, period, s, first, main, lab, out); break;
    default: shadeRunAs<4>(colorHandling, row, width, period, s, first, main, lab, out); break;
  }
  for (size_t done = size_t(first) * 4, total = size_t(n) * 4; done < total;) {
    const size_t k = std::min(done, total - done);
    std::memcpy(out + done, out, k);
    done += k;
  }
}

void _filltex::drawPreview() {
  const bool dragging = shirf.enabled && maintool == TOOL_FILL && tool == TOOL_SLIDER_DRAG && irf &&
                        irf->activeSliderType >= kFillTexSliderFirst && irf->activeSliderType <= kFillTexSliderLast;
  if (!dragging || !doc || !doc[cd].layers) {
    if (previewTex) glDeleteTextures(1, &previewTex);
    previewTex = 0;
    return;
  }
  prepareSize();
  if (texturef.empty() || width <= 0 || height <= 0) return;
  const _texture& t = texturef[size_t(texture)];
  const int bpp = t.channels > 1 && !t.colour.empty() ? t.channels : 1;
  if (!previewTex) {
    glGenTextures(1, &previewTex);
    glBindTexture(GL_TEXTURE_2D, previewTex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // The resample draws through a framebuffer and viewport of its own: the frame's come back after.
  GLint frame = 0, viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frame);
  glGetIntegerv(GL_VIEWPORT, viewport);
  const bool made = scaleTextureGL(texture, width, height, nullptr, 0, 0, invert, 0, mirror, bpp, previewTex);
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frame));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (!made) return;
  const _DOCUMENT& d = doc[cd];
  shirf.drawTexView(d.canvas, d.canvas.docWidth, d.canvas.docHeight, previewTex, mirror, width, height, pixelOffsetX,
                    pixelOffsetY, bpp, d.viewMirrored, d.colorMode);
}
