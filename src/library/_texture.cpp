// Paper textures, library image files and CPU image scaling (declared in _texture.h).
#include "library/_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "files/_options.h"
#include "files/_rastor.h"
#include "library/_brform.h"
#include "platform/_globalFUNC.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"
#include "ui/_graph.h"

_brushtexturebufs brushTextureBufs[2];

// ---- image files ----

uint8_t* decodeLibraryImage(const uint8_t* bytes, size_t n, int maxSide, int& w, int& h, int& channels) {
  // Outputs are zeroed first, so every failed return leaves w, h and channels at 0 for the caller.
  w = h = channels = 0;
  if (!bytes || n == 0) return nullptr;
  // The raster reader's checks come first: a damaged PNG chunk length or an oversized header is
  // refused before anything is allocated for it, and JPEG content goes to the JPEG codec.
  int iw = 0, ih = 0, ic = 0;
  uint8_t* px = rastorDecodeMemory(bytes, n, maxSide, 0, iw, ih, ic);
  if (!px) return nullptr;
  // The decoder's result is checked again against maxSide and a channel count of 1 to 4; anything
  // outside these limits is freed and treated like an unreadable file.
  if (iw <= 0 || ih <= 0 || iw > maxSide || ih > maxSide || ic < 1 || ic > 4) {
    std::free(px);
    return nullptr;
  }
  w = iw, h = ih, channels = ic;
  return px;
}

void freeLibraryImage(uint8_t* pixels) { std::free(pixels); }

// Reads in 64 KiB chunks appended to out. An empty file counts as failure, like a read error, so
// callers never get a zero-length buffer with true.
bool readLibraryFile(const std::wstring& path, std::vector<uint8_t>& out) {
  out.clear();
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok && !out.empty();
}

// ---- textures ----

void _texture::getWri() { wri = imageWriFromPath(relativePath); }

void _texture::loadData(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  // On failure the buffer is emptied, so loadDataFromMemory gets n == 0, decoding returns null and
  // the blank fallback texture is used.
  if (!readLibraryFile(path, bytes)) bytes.clear();
  loadDataFromMemory(bytes.data(), bytes.size());
}

void _texture::loadDataFromMemory(const uint8_t* bytes, size_t n) {
  int w = 0, h = 0, c = 0;
  uint8_t* pixels = decodeLibraryImage(bytes, n, maxFileSide, w, h, c);
  // Failure still leaves a usable 32 x 32 single-channel all-zero texture, so width, height, grey
  // and loaded are always set after a load.
  if (!pixels) {
    MessageBoxW(0, L"cannot load texture", L"Application", 0);
    const std::vector<uint8_t> blank(32 * 32, 0);
    loadDecoded(blank.data(), 32, 32, 1);
    return;
  }
  loadDecoded(pixels, w, h, c);
  freeLibraryImage(pixels);
}

// Builds one grey byte per pixel from any channel count, sums it for mean, and keeps the raw
// interleaved pixels in colour only when there is more than one channel.
void _texture::loadDecoded(const uint8_t* pixels, int w, int h, int n) {
  width = w, height = h, channels = n;
  const size_t count = size_t(w) * size_t(h);
  grey.assign(count, 0);
  double sum = 0;
  for (size_t i = 0; i < count; i++) {
    const uint8_t* p = pixels + i * size_t(n);
    uint8_t g = p[0];
    // With two channels the grey value is scaled by the second channel, e.g. (200, 128) gives 200
    // * 128 / 255, which truncates to 100.
    if (n == 2) {
      g = uint8_t(p[1] * (1.0f / 255) * p[0]);
    } else if (n >= 3) {
      // Luma weights 0.299, 0.587 and 0.114; with four channels the luma is blended toward 255 by
      // transparency, so a fully transparent pixel reads as 255.
      const float L = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
      const float a = n == 4 ? p[3] / 255.0f : 1.0f;
      const float v = n == 4 ? L * a + (1 - a) * 255 : L;
      // Adding 0.5 before truncating rounds to nearest, and the min keeps the result within a
      // byte.
      g = uint8_t(std::min(255.0f, v) + 0.5f);
    }
    grey[i] = g;
    sum += g;
  }
  // An empty image, or one whose mean comes out exactly 0 or 1 (all black or all white), gets 0.5,
  // which keeps mean strictly inside 0..1.
  mean = count ? float(sum / double(count) / 255.0) : 0.5f;
  if (mean <= 0 || mean >= 1) mean = 0.5f;
  if (n > 1)
    colour.assign(pixels, pixels + count * size_t(n));
  else
    colour.clear();
  loaded = 1;
}

void _texture::getTextureWidthHeightByScale(int s, int& w, int& h) const {
  // Sides below 1 are treated as 1 so the division never sees zero, and 64-bit products avoid
  // overflow. Example: 1000 x 500 at s = 256 gives w = 256, h = 128; a square image takes the else
  // branch and gets s x s.
  const int64_t W = std::max(width, 1), H = std::max(height, 1);
  if (H < W) {
    w = s;
    h = int(std::max<int64_t>(1, int64_t(s) * H / W));
  } else {
    w = int(std::max<int64_t>(1, int64_t(s) * W / H));
    h = s;
  }
}

void _texture::makePreviewTextureData() {
  int w = 0, h = 0;
  getTextureWidthHeightByScale(256, w, h);
  // The preview carries colour channels only when a colour buffer exists; otherwise it is one grey
  // channel.
  const bool fromColour = channels > 1 && !colour.empty();
  const int ch = fromColour ? channels : 1;
  previewPixels.assign(size_t(w) * size_t(h) * size_t(ch), 0);
  const std::vector<uint8_t>& src = fromColour ? colour : grey;
  // Scaling runs only when the source buffer holds the full image at that channel count; otherwise
  // the preview stays all zero but is still marked ready.
  if (width > 0 && height > 0 && src.size() >= size_t(width) * height * ch)
    scaleBufNoGl(w, h, width, height, src.data(), previewPixels.data(), ch);
  previewReady = 1;
}

void _texture::putPreviewDataToTexture(int w, int h, const uint8_t* pixels) {
  // Without a current GL context nothing is uploaded and any existing preview texture is left as
  // it was.
  if (!haveCurrentGLContext()) return;
  // The old texture is deleted before a new name is made, so repeated uploads do not accumulate
  // textures.
  if (previewTexture) glDeleteTextures(1, &previewTexture);
  previewTexture = 0;
  glGenTextures(1, &previewTexture);
  glBindTexture(GL_TEXTURE_2D, previewTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  setBias();
  if (w != h) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  static const GLenum internal[4] = {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8};
  static const GLenum format[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
  // channels is clamped to 1..4 to index the format tables, e.g. 3 picks GL_RGB8 / GL_RGB.
  const int c = std::clamp<int>(channels, 1, 4) - 1;
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal[c]), w, h, 0, format[c], GL_UNSIGNED_BYTE, pixels);
  // Mipmaps are built after the upload because the minification filter samples mip levels; the
  // unpack alignment is then returned to 4.
  glGenerateMipmap(GL_TEXTURE_2D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void _texture::destructor() {
  grey.clear(), grey.shrink_to_fit();
  colour.clear(), colour.shrink_to_fit();
  previewPixels.clear(), previewPixels.shrink_to_fit();
  // previewTexture is reset to 0, so calling this twice deletes the texture only once.
  if (previewTexture) glDeleteTextures(1, &previewTexture);
  previewTexture = 0;
}

// ---- CPU scaling ----

uint8_t bilinearTexture(const uint8_t* pixels, float x, float y, int w, int h, int channels, int k) {
  // x and y are expected in 0..w-1 and 0..h-1; the neighbour index is clamped, e.g. x = 2.25 with
  // w = 3 gives xi = 2, x1 = 2, so the last column repeats.
  const int xi = int(x), yi = int(y);
  const float fx = x - xi, fy = y - yi;
  const int x1 = std::min(xi + 1, w - 1), y1 = std::min(yi + 1, h - 1);
  auto at = [&](int cx, int cy) { return float(pixels[(size_t(cy) * w + cx) * channels + k]); };
  const float v = at(xi, yi) * (1 - fx) * (1 - fy) + at(x1, yi) * fx * (1 - fy) + at(xi, y1) * (1 - fx) * fy +
                  at(x1, y1) * fx * fy;
  return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

void scaleBufNoGl(int dw, int dh, int sw, int sh, const uint8_t* src, uint8_t* dst, int channels) {
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || channels <= 0 || !src || !dst) return;
  const size_t ch = size_t(channels);
  // When shrinking, each source pixel spreads its value over up to four destination pixels with
  // bilinear weights. Example sw = 4, dw = 2: kx = 0.5, so source column 1 maps to 0.5 and puts
  // half its weight into destination 0 and half into destination 1.
  if (dw < sw) {
    std::vector<float> sums(size_t(dw) * dh * ch, 0.0f), weights(size_t(dw) * dh, 0.0f);
    const float ky = float(dh) / float(sh), kx = float(dw) / float(sw);
    for (int j = 0; j < sh; j++) {
      const float py = j * ky;
      const int ty = int(py);
      const float fy = py - ty;
      for (int i = 0; i < sw; i++) {
        const float px = i * kx;
        const int tx = int(px);
        const float fx = px - tx;
        const uint8_t* s = src + (size_t(j) * sw + i) * ch;
        auto add = [&](int y, int x, float w) {
          if (y >= dh || x >= dw) return;
          const size_t t = size_t(y) * dw + x;
          weights[t] += w;
          for (size_t c = 0; c < ch; c++) sums[t * ch + c] += s[c] * w;
        };
        add(ty, tx, (1 - fy) * (1 - fx));
        if (tx + 1 < dw) add(ty, tx + 1, (1 - fy) * fx);
        if (ty + 1 < dh) add(ty + 1, tx, fy * (1 - fx));
        if (tx + 1 < dw && ty + 1 < dh) add(ty + 1, tx + 1, fy * fx);
      }
    }
    // Dividing each sum by its accumulated weight normalises the average; a destination pixel that
    // received no weight keeps its zero sum.
    for (size_t t = 0; t < weights.size(); t++)
      for (size_t c = 0; c < ch; c++) {
        const float v = weights[t] != 0 ? sums[t * ch + c] / weights[t] : sums[t * ch + c];
        dst[t * ch + c] = uint8_t(std::clamp(v, 0.0f, 255.0f));
      }
    return;
  }
  for (int r = 0; r < dh; r++) {
    // Enlarging samples the source at r * sh / dh, e.g. sh = 256, dh = 512, r = 3 gives y = 1.5,
    // clamped to the last row.
    const float y = std::clamp(float(r) * sh / dh, 0.0f, float(sh - 1));
    for (int q = 0; q < dw; q++) {
      const float x = std::clamp(float(q) * sw / dw, 0.0f, float(sw - 1));
      for (int c = 0; c < channels; c++) dst[(size_t(r) * dw + q) * ch + c] = bilinearTexture(src, x, y, sw, sh, channels, c);
    }
  }
}

// ---- brightness and contrast ----

namespace {

_graphpoint cornerPoint(double x, double y, double inX, double inY, double outX, double outY) {
  _graphpoint p;
  p.x = x, p.y = y, p.inX = inX, p.inY = inY, p.outX = outX, p.outY = outY, p.kind = 3;
  return p;
}

_graphminibase curveOf(std::initializer_list<_graphpoint> pts) {
  _graphminibase g;
  g.points.assign(pts.begin(), pts.end());
  g.count = int32_t(g.points.size());
  return g;
}

}  // namespace

// Builds a 256-entry table of per-value offsets, first from the brightness curve and then from the
// contrast curve evaluated at the brightened value, and adds that offset to each colour channel.
void makeBrightnessAndContrastForBuffer(const uint8_t* src, uint8_t* dst, size_t count, int channels, float b,
                                        float k, float mean) {
  if (!src || !dst || channels <= 0) return;
  float T[256] = {};
  // The sign of b chooses the curve shape and |b| scales its effect; each entry becomes (curve
  // output - x) * |b|.
  const _graphminibase bright =
      b > 0 ? curveOf({cornerPoint(0, 1, 0, 1, 0.2, 0.4), cornerPoint(1, 0, 0.2, 0, 1, 0)})
            : curveOf({cornerPoint(0.2, 1, 0.2, 1, 0.2, 1), cornerPoint(1, 0.7, 1, 0.7, 1, 0.7)});
  for (int v = 0; v < 256; v++) {
    const double x = v / 255.0;
    T[v] += float((1 - bright.returnXY(x).y - x) * std::fabs(b));
  }
  // The contrast pivot follows the image mean shifted by half the brightness and is kept within
  // 0.1..0.9, e.g. mean 0.5 and b = 0 give m = 0.5.
  const double m = std::clamp(double(b) / 2 + mean, 0.1, 0.9);
  // tan(pi / 7) is about 0.4816; with m = 0.5 and k > 0 the outputs at 0, m and 1 are about 0.259,
  // 0.5 and 0.741, and a negative k flips the slope.
  const double t = (k > 0 ? 1 : -1) * std::tan(3.14159265358979323846 / 7);
  // Output terms 0.5 - m t, 0.5, 0.5 + (1 - m) t; the curve stores 1 - output.
  const double y0 = 1 - (0.5 - m * t), y1 = 0.5, y2 = 1 - (0.5 + (1 - m) * t);
  const _graphminibase contrast = curveOf({cornerPoint(0, y0, 0, y0, 0, y0), cornerPoint(m, y1, m, y1, m, y1),
                                           cornerPoint(1, y2, 1, y2, 1, y2)});
  for (int v = 0; v < 256; v++) {
    const double x = std::clamp(v / 255.0 + T[v], 0.0, 1.0);
    // 2 * output - 1 is 0 at the pivot, so a value at m gets no contrast offset, and values on
    // either side move apart by up to |k|.
    T[v] += float((2 * (1 - contrast.returnXY(x).y) - 1) * std::fabs(k));
  }
  for (float& e : T) e *= 255;
  const size_t ch = size_t(channels);
  // Only the first channel, or the first three, are adjusted; with 2 or 4 channels the last
  // channel (alpha) passes through the copy unchanged.
  const int colourChannels = channels >= 3 ? 3 : 1;
  for (size_t i = 0; i < count; i++) {
    const uint8_t* s = src + i * ch;
    uint8_t* d = dst + i * ch;
    // Copying the whole pixel first carries the channels that are not adjusted; when src and dst
    // are the same buffer the copy is skipped and the adjustment works in place.
    if (d != s) std::copy_n(s, ch, d);
    for (int c = 0; c < colourChannels; c++) d[c] = uint8_t(std::clamp(float(s[c]) + T[s[c]], 0.0f, 255.0f));
  }
}

// ---- level-of-detail bias ----

float libraryTextureBias() {
  constexpr float kGlobalBias = -0.5f;
  // Example: a sharpness option of 1 gives 1 - 1 - 0.5 - 0.5 = -1.
  return 1 - opt.previewSharpness.max + kGlobalBias - 0.5f;
}

// Per texture rather than per texture unit, so the bias never leaks into what is drawn next.
void setBias() { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, libraryTextureBias()); }
