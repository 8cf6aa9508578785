// Category and brush icon images (declared in _iconimage.h).
#include "library/_iconimage.h"

#include "library/_texture.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"

// Every file is widened to four channels. For example, a grey-and-alpha pixel (80, 200) becomes
// (80, 80, 80, 200), and a plain grey pixel gets alpha 255.
bool _iconimage::decode(const uint8_t* bytes, size_t n) {
  int w = 0, h = 0, c = 0;
  uint8_t* px = decodeLibraryImage(bytes, n, maxSide, w, h, c);
  if (!px) return false;
  width = w, height = h, channels = c;
  const size_t count = size_t(w) * size_t(h);
  rgba.resize(count * 4);
  for (size_t i = 0; i < count; i++) {
    const uint8_t* s = px + i * size_t(c);
    uint8_t* d = &rgba[i * 4];
    const bool grey = c < 3;
    d[0] = s[0];
    d[1] = grey ? s[0] : s[1];
    d[2] = grey ? s[0] : s[2];
    d[3] = c == 2 ? s[1] : c == 4 ? s[3] : 255;
  }
  // The decoder's buffer is freed only after every pixel has been copied into rgba.
  freeLibraryImage(px);
  return true;
}

bool _iconimage::load(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  // Decoding is only tried once the whole file has been read.
  return readLibraryFile(path, bytes) && decode(bytes.data(), bytes.size());
}

std::vector<uint8_t> _iconimage::filePixels() const {
  // For each channel count, this lists the RGBA bytes to keep. Grey keeps only R, because widening
  // made R, G and B equal, and grey-and-alpha keeps R and A. Any other count writes all four.
  static constexpr int kKeep[5][4] = {{}, {0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
  const int c = channels >= 1 && channels <= 4 ? channels : 4;
  std::vector<uint8_t> out;
  out.reserve(rgba.size() / 4 * size_t(c));
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    for (int k = 0; k < c; k++) out.push_back(rgba[i + size_t(kKeep[c][k])]);
  return out;
}

int32_t _iconimage::frameFlag() const {
  if (channels == 1 || channels == 3 || rgba.empty()) return 1;
  // This reads the alpha byte of the first pixel of the middle row. For a 64x64 icon that is row
  // 32, at byte 32*64*4+3 = 8195.
  return rgba[size_t(height / 2) * size_t(width) * 4 + 3] <= 5 ? 1 : 0;
}

uint32_t _iconimage::upload() const {
  if (rgba.empty() || !haveCurrentGLContext()) return 0;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
  setBias();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The mipmap minifying filter needs a full mipmap chain. Without one, the texture would be
  // incomplete and would sample as black.
  glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

const wchar_t* brushIconSizeError(int width, int height) {
  if (width != height) return L"Error: icon must be foursquare";
  // Squareness is checked first, so a 256x128 image gets the square error.
  if (width != 256 && width != 128 && width != 64) return L"Error: Image size must be 256x256 or 128x128 or 64x64";
  return nullptr;
}

void deleteIconTexture(uint32_t& texture) {
  // Without a context the GL name is not deleted, but the field is still zeroed.
  if (texture && haveCurrentGLContext()) glDeleteTextures(1, &texture);
  texture = 0;
}
