// Fill with a texture (declared in _filltex.h).
#include "tools/_filltex.h"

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

float _filltex::getTexPixel(uint8_t* out, int x, int y) const {
  if (width <= 0 || height <= 0 || data.size() < size_t(width) * height * channels) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return 0;
  }
  const bool lab = doc && doc[cd].isColorModeLAB();
  const int col = wrap(x + pixelOffsetX, width, mirror), row = wrap(y + pixelOffsetY, height, mirror);
  const uint8_t* p = &data[(size_t(row) * width + col) * channels];
  int r, g, b, a = 255;
  const bool grey = channels < 3;
  if (grey) {
    r = p[0], g = b = lab ? 128 : p[0];
    if (channels == 2) a = p[1];
  } else {
    r = p[0], g = p[1], b = p[2];
    if (channels == 4) a = p[3];
  }
  const int lightness = int(0.299 * r + 0.587 * g + 0.114 * b);
  if (colorHandling == 3) {
    const int l = grey || lab ? r : lightness;
    if (grey) r = int(maincolor.r), g = int(maincolor.g), b = int(maincolor.b);
    a = int(a * (1 - l / 255.0));
  } else if (colorHandling == 2) {
    const double t = (grey || lab ? r : lightness) / 255.0, other = lab ? 128 : 255;
    r = int(maincolor.r * (1 - t) + 255 * t);
    g = int(maincolor.g * (1 - t) + other * t);
    b = int(maincolor.b * (1 - t) + other * t);
  }
  out[0] = uint8_t(r), out[1] = uint8_t(g), out[2] = uint8_t(b), out[3] = uint8_t(a);
  return float(a);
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
