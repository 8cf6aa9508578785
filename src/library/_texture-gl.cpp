// The GPU side of paper textures: the resampler every texture user goes through, the brush
// texture and the library previews (declared in _texture.h).
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "library/_texture.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"

namespace {

// Resampler targets larger than this on either side are refused.
constexpr int kMaxSide = 4096;
// A single framebuffer is reused by every resample; it is created on the first call.
GLuint gFbo = 0;
// Target of reads without a texture of the caller's; grown to the largest request, so a request
// is never drawn into a smaller texture.
GLuint gWork = 0;
int gWorkW = 0, gWorkH = 0;

// The channel count is clamped to 1..4 before it indexes the format table, as it is in internalOf.
GLenum formatOf(int channels) {
  static const GLenum f[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
  return f[std::clamp(channels, 1, 4) - 1];
}
GLint internalOf(int channels) {
  static const GLint f[4] = {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8};
  return f[std::clamp(channels, 1, 4) - 1];
}

// This allocates storage only, with no pixels and no mipmaps, using linear filters until a caller
// sets others.
void allocateRgba(GLuint tex, int w, int h) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// Each side grows on its own. A 512x128 request followed by a 128x512 one leaves a 512x512
// texture, and any reallocation discards the old contents, which each resample clears anyway.
GLuint workTexture(int w, int h) {
  if (gWork && gWorkW >= w && gWorkH >= h) return gWork;
  if (!gWork) glGenTextures(1, &gWork);
  gWorkW = std::max(gWorkW, w), gWorkH = std::max(gWorkH, h);
  allocateRgba(gWork, gWorkW, gWorkH);
  return gWork;
}

// Texture n's pixels as the resampler uploads them: inverted, adjusted and in the document's
// colour space as asked.
std::vector<uint8_t> sourcePixels(const _texture& t, int channels, float brightness, float contrast, bool invert) {
  // The grey plane is used when one channel is asked for or the texture has no colour plane.
  const std::vector<uint8_t>& from = channels == 1 || t.colour.empty() ? t.grey : t.colour;
  // A copy is made, so inversion and adjustment never touch the stored texture.
  std::vector<uint8_t> px(from);
  const size_t count = size_t(t.width) * size_t(t.height);
  const int ch = channels == 1 || t.colour.empty() ? 1 : t.channels;
  if (invert) {
    // Inversion skips the alpha byte, which is index 1 of two channels or index 3 of four.
    const int alpha = ch == 2 ? 1 : ch == 4 ? 3 : -1;
    for (size_t i = 0; i < count; i++)
      for (int c = 0; c < ch; c++)
        if (c != alpha) px[i * ch + c] = uint8_t(255 - px[i * ch + c]);
  }
  if (brightness != 0 || contrast != 0)
    makeBrightnessAndContrastForBuffer(px.data(), px.data(), count, ch, brightness, contrast,
                                       invert ? 1 - t.mean : t.mean);
  // In a document whose colour mode is not 0, colour pixels are converted to Lab before upload.
  if (ch >= 3 && doc && doc[cd].colorMode != 0)
    for (size_t i = 0; i < count; i++) mlab.RGB2LAB_table(&px[i * ch]);
  return px;
}

}  // namespace

// This draws texture n, or the given source texture, scaled to w x h into target or the shared
// work texture, then reads the result back into out when out is given. It returns false for a bad
// size, no context, a bad index or an unloaded texture.
bool scaleTextureGL(int n, int w, int h, uint8_t* out, float brightness, float contrast, bool invert,
                    uint32_t source, bool mirror, int channels, uint32_t target) {
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || !haveCurrentGLContext()) return false;
  const _texture* t = nullptr;
  if (!source) {
    if (n < 0 || size_t(n) >= texturef.size()) return false;
    t = &texturef[size_t(n)];
    if (!t->loaded || t->grey.size() < size_t(t->width) * size_t(t->height) || t->width <= 0) return false;
    // A request for colour from a texture without a colour plane falls back to grey.
    if (channels > 1 && t->colour.empty()) channels = 1;
  }
  channels = std::clamp(channels, 1, 4);
  shad.useStandartRender();
  // All attributes are pushed here and popped at the end, so the caller's GL state comes back
  // unchanged.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  if (!gFbo) glGenFramebuffers(1, &gFbo);
  GLuint dst = target;
  // The target is reallocated at w x h, so its previous contents and size are replaced.
  if (target)
    allocateRgba(target, w, h);
  else
    dst = workTexture(w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, gFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dst, 0);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The projection puts y downwards with the origin at the top left of the w x h view.
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 0);
  // The target is cleared to transparent, so the part a read sees is only what this call drew.
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);

  GLuint src = source, temp = 0;
  if (!source) {
    const int ch = channels == 1 ? 1 : t->channels;
    const std::vector<uint8_t> px = sourcePixels(*t, channels, brightness, contrast, invert);
    glGenTextures(1, &temp);
    src = temp;
    glBindTexture(GL_TEXTURE_2D, temp);
    const GLint wrap = mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // Rows are uploaded byte-packed. A grey texture 3 pixels wide has 3-byte rows, which the
    // default alignment of 4 would misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalOf(ch), t->width, t->height, 0, formatOf(ch), GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Mipmaps are built because the minifying filter set just above needs them.
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  // Source row 0 lands in the target's row 0: with y downwards that is the bottom of the view.
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, src);
  // Modulating by the white colour set earlier leaves the texels unchanged.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0), glVertex2f(0, float(h));
  glTexCoord2f(1, 0), glVertex2f(float(w), float(h));
  glTexCoord2f(1, 1), glVertex2f(float(w), 0);
  glTexCoord2f(0, 1), glVertex2f(0, 0);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  if (out) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The read is tightly packed in the format for `channels`, so out must hold w*h*channels
    // bytes.
    glReadPixels(0, 0, w, h, formatOf(channels), GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
  }
  // The target is detached before it is bound as a texture for its mipmaps.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  if (target) {
    glBindTexture(GL_TEXTURE_2D, target);
    // The filled target gets the mipmap filter and its mipmap chain; the work texture keeps linear
    // filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  if (temp) glDeleteTextures(1, &temp);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  // The standard render is set again after the attributes have been popped.
  shad.useStandartRender();
  return true;
}

// This fills brushTextureBufs[0] with the texture at the given scale, in its own channel count and
// with no adjustments. makeTexture builds its preview from this buffer.
void scaleTexture_simple(int size, int n) {
  if (n < 0 || size_t(n) >= texturef.size() || size < 1) return;
  const _texture& t = texturef[size_t(n)];
  int w = 0, h = 0;
  t.getTextureWidthHeightByScale(size, w, h);
  _brushtexturebufs& b = brushTextureBufs[0];
  b.size = size;
  // The buffer is sized for the texture's own channel count, at least one byte per pixel.
  b.grey.assign(size_t(std::max(t.channels, 1)) * size_t(w) * size_t(h), 0);
  scaleTextureGL(n, w, h, b.grey.data(), 0, 0, false, 0, false, t.channels, 0);
}

void scaleTexture(int size, int n) {
  if (n < 0 || size_t(n) >= texturef.size() || size < 1) return;
  _texture& t = texturef[size_t(n)];
  // pending: while the background loader runs it completes the texture instead; until then a
  // texture not yet read is read here.
  if (t.grey.empty() && !t.fullPath.empty()) {
    t.loadData(t.fullPath);
    t.makeTexture(n);
  }
  if (!t.loaded) return;
  int w = 0, h = 0;
  // The scale is capped at the resampler's limit, and the resulting size at 1 pixel on each side.
  t.getTextureWidthHeightByScale(std::min(size, kMaxSide), w, h);
  w = std::max(w, 1), h = std::max(h, 1);
  // Buffer 1 is used when cm is 1, and buffer 0 otherwise.
  _brushtexturebufs& b = brushTextureBufs[cm == 1 ? 1 : 0];
  const _brushsettings* s = brush;
  // Settings are centred on 100 and rounded. A brightness of 130.4 gives (130 - 100)/100 = 0.3,
  // and 100 gives 0.
  const float bright = s ? (std::trunc(s->texBrightness.max + 0.5f) - 100) / 100 : 0;
  const float contr = s ? (std::trunc(s->texContrast.max + 0.5f) - 100) / 100 : 0;
  const bool invert = s && s->texInvert, mirror = s && s->texMirror;
  b.size = size;
  b.grey.assign(size_t(w) * size_t(h), 0);
  scaleTextureGL(n, w, h, b.grey.data(), bright, contr, invert, 0, mirror, 1, 0);
  // The colour plane is cleared first, so a grey texture never keeps the colours of the previous
  // one.
  b.colour.clear();
  if (t.channels >= 3) {
    b.colour.assign(size_t(w) * size_t(h) * size_t(t.channels), 0);
    scaleTextureGL(n, w, h, b.colour.data(), bright, contr, invert, 0, mirror, t.channels, 0);
  }
  // pending: the GPU brush texture of the stroke object is made from these buffers
  // (createBrushTexture) once brush textures live on the GPU.
}

void rescaleBrushTexture() {
  if (brush && brush->textureOn) scaleTexture(int(brush->texScale.max), brush->textureIndex);
}

// This makes the library preview. It reuses brushTextureBufs[0], which scaleTexture also fills
// when cm is not 1.
void _texture::makeTexture(int n) {
  if (!loaded || !haveCurrentGLContext()) return;
  int32_t* mode = doc ? &doc[cd].colorMode : nullptr;
  const int32_t kept = mode ? *mode : 0;
  // A colour mode of 0 makes sourcePixels skip the Lab conversion; the document's mode is restored
  // after the preview is built.
  if (mode) *mode = 0;  // previews show the file's own colours
  scaleTexture_simple(256, n);
  int w = 0, h = 0;
  getTextureWidthHeightByScale(256, w, h);
  // The preview is sized by the same scale-256 calculation that filled the buffer, so the two
  // sizes match.
  putPreviewDataToTexture(w, h, brushTextureBufs[0].grey.data());
  if (mode) *mode = kept;
}
