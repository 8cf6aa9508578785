// Brush forms, the tips, and resource ids (declared in _brform.h).
#include "library/_brform.h"

#include <algorithm>
#include <cmath>

#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"

namespace {

// A numeric stem of six or more characters from 1001 up is the id itself.
bool numericStemWri(const std::wstring& path, int32_t& wri) {
  // A stem of six or more characters whose leading digits read as 1001 or more gives that value,
  // e.g. "forms/001234.png" gives 1234. A four-character stem such as "5000" is refused and its
  // path is summed instead.
  const std::wstring stem = deleteExtensionFromPath(getFilenameFromPath(path));
  const int n = _wtoi(stem);
  if (n < 1001 || stem.size() < 6) return false;
  wri = n;
  return true;
}

}  // namespace

int32_t formWriFromPath(const std::wstring& path) {
  int32_t wri = 0;
  if (numericStemWri(path, wri)) return wri;
  // Unsigned sum, so overflow wraps. Each unit counts as its low byte read as signed, and a slash
  // counts as 92. Each is weighted by its position plus 10, e.g. "a/b" adds 97*10 + 92*11 + 98*12
  // = 3158 to the start.
  uint32_t sum = 4724;  // wraps like the stored ids expect
  for (size_t i = 0; i < path.size(); i++) {
    const int32_t c = path[i] == L'/' ? 92 : int32_t(int8_t(uint8_t(path[i] & 0xff)));
    sum += uint32_t(c) * uint32_t(i + 10);
  }
  return int32_t(sum);
}

int32_t imageWriFromPath(const std::wstring& path) {
  int32_t wri = 0;
  if (numericStemWri(path, wri)) return wri;
  uint32_t sum = 0;
  // Unlike the form sum, this uses the whole wide character and the weight 30 + 3i, e.g. "ab"
  // gives 97*30 + 98*33 = 6144.
  for (size_t i = 0; i < path.size(); i++) sum += uint32_t(path[i]) * uint32_t(30 + 3 * i);
  return int32_t(sum);
}

// Returns the first form with that id, scanning only the forms present in both the count and the
// vector. Returns 0 when none matches, the same as a match at index 0.
int findIdbyWri(int wri) {
  const int n = std::min(numberOfBrforms, int(brformf.size()));
  for (int i = 0; i < n; i++)
    if (brformf[size_t(i)].wri == wri) return i;
  return 0;
}

// ---- colour fill of transparent pixels ----

namespace {
// Neighbour order of the fill: right, left, below, above, then the diagonals.
constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
// Entries 0 to 3 are the four edge neighbours used by isSeed and settle. All eight are used by
// zapoln_have and the walk.
constexpr int kDy[8] = {0, 0, 1, -1, -1, 1, 1, -1};
}  // namespace

bool _colorzapoln::isSeed(int x, int y) const {
  const int s = side;
  // A seed is an unmarked pixel with an edge neighbour of mark 1, the settled colour source.
  if (mark_[size_t(y) * s + x] != 0) return false;
  for (int d = 0; d < 4; d++) {
    const int nx = x + kDx[d], ny = y + kDy[d];
    if (nx < 0 || ny < 0 || nx >= s || ny >= s) continue;
    if (mark_[size_t(ny) * s + nx] == 1) return true;
  }
  return false;
}

void _colorzapoln::settle(int x, int y) {
  const int s = side;
  mark_[size_t(y) * s + x] = 1;
  for (int d = 0; d < 4; d++) {
    const int nx = x + kDx[d], ny = y + kDy[d];
    if (nx < 0 || ny < 0 || nx >= s || ny >= s) continue;
    const size_t q = size_t(ny) * s + nx;
    // Flags the four neighbours in the bitset, one bit per pixel at row*side+column, so
    // zapoln_find only visits pixels that may have just become seeds.
    maybeSeed_[q >> 6] |= uint64_t(1) << (q & 63);
  }
}

// The first pixel, row by row from the resume row, that is unmarked beside a settled one. A pixel
// only becomes a seed when a neighbour settles (marks 2 and 3 never hold a seed: a pixel beside a
// settled one is filled at once, and the settled set does not change during a pass's walks), so
// the bits hold every seed; a bit whose pixel is no longer one is dropped on the way.
bool _colorzapoln::zapoln_find(int& x, int& y) {
  const int s = side;
  // With lo 0 and hi side-1, this is side*side, the whole image.
  const size_t end = size_t(hi) * s + size_t(hi) + 1;
  size_t p = size_t(resumeRow) * s + size_t(lo);
  while (p < end) {
    const size_t w = p >> 6;
    // Clears the bits below p in its word, e.g. p=70 leaves bits 6 and up of word 1, so the lowest
    // set bit is the next candidate.
    const uint64_t bits = maybeSeed_[w] & (~uint64_t(0) << (p & 63));
    if (!bits) {
      p = (w + 1) << 6;
      continue;
    }
    p = (w << 6) + size_t(__builtin_ctzll(bits));
    if (p >= end) break;
    const int c = int(p % size_t(s)), r = int(p / size_t(s));
    if (isSeed(c, r)) {
      // Later searches in the same pass start from this row, because rows above it hold no seed.
      resumeRow = r;
      x = c, y = r;
      return true;
    }
    maybeSeed_[w] &= ~(uint64_t(1) << (p & 63));
    p++;
  }
  // Nothing left: the next pass starts again from row 0.
  resumeRow = 0;
  return false;
}

bool _colorzapoln::zapoln_have(uint8_t* pixels, int x, int y) {
  const int s = side;
  for (int d = 0; d < 8; d++) {
    const int nx = x + kDx[d], ny = y + kDy[d];
    if (nx < 0 || ny < 0 || nx >= s || ny >= s) continue;
    const size_t q = size_t(ny) * s + nx;
    if (mark_[q] != 1) continue;
    uint8_t* to = pixels + (size_t(y) * s + x) * channels;
    const uint8_t* from = pixels + q * channels;
    // Copies only RGB from the first settled neighbour in kDx order; alpha stays 0. Mark 2 means
    // filled in this pass, not yet a source.
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
    mark_[size_t(y) * s + x] = 2;
    return true;
  }
  return false;
}

void _colorzapoln::zapolnAlpha(uint8_t* pixels, int sideIn, int channelsIn) {
  if (!pixels || sideIn <= 0 || channelsIn != 4) return;
  // Only four-channel square images are filled; other input returns without change.
  side = sideIn, channels = channelsIn, lo = 0, hi = sideIn - 1, resumeRow = 0;
  const int s = side;
  const size_t count = size_t(s) * s;
  mark_.assign(count, 0);
  maybeSeed_.assign((count + 63) / 64, 0);
  // Marks: 0 open, 1 settled (opaque or filled in an earlier pass), 2 filled in this pass, 3
  // passed over in this pass.
  for (size_t p = 0; p < count; p++)
    if (pixels[p * 4 + 3] != 0) settle(int(p % size_t(s)), int(p / size_t(s)));
  // Edge band for the smear, e.g. side 100 gives k = 12.
  const int k = int(s * 0.12);
  std::vector<int32_t> filled, deferred, stack;
  auto colourOf = [&](size_t p) { return pixels + p * 4; };
  for (int pass = 0; pass < s; pass++) {
    filled.clear(), deferred.clear();
    bool seeded = false;
    for (int seeds = 0; seeds < s; seeds++) {
      int x = 0, y = 0;
      if (!zapoln_find(x, y)) break;
      seeded = true;
      zapoln_have(pixels, x, y);
      filled.push_back(y * s + x);
      // Depth-first walk from the seed: each step fills the first open neighbour that touches a
      // settled pixel and moves onto it, or backs up when there is none.
      stack.assign(1, y * s + x);
      do {
        const int top = stack.back(), tx = top % s, ty = top / s;
        bool moved = false;
        for (int d = 0; d < 8 && !moved; d++) {
          const int nx = tx + kDx[d], ny = ty + kDy[d];
          if (nx < 0 || ny < 0 || nx >= s || ny >= s) continue;
          const int q = ny * s + nx;
          if (mark_[size_t(q)] != 0) continue;
          if (zapoln_have(pixels, nx, ny)) {
            filled.push_back(q);
            stack.push_back(q);
            moved = true;
          } else {
            // Neighbours with no settled pixel beside them are parked as 3 so the walk does not
            // try them again. They reopen after the pass.
            mark_[size_t(q)] = 3;
            deferred.push_back(q);
          }
        }
        if (!moved) stack.pop_back();
      } while (stack.size() > 1);
    }
    // Stops when a pass finds no seed, or after side passes.
    if (!seeded) break;
    // Settling the filled pixels only after the walks keeps colours one ring away from settled
    // pixels per pass.
    for (int q : deferred) mark_[size_t(q)] = 0;
    for (int p : filled) {
      const int x = p % s, y = p / s;
      settle(x, y);
      const uint8_t* c = colourOf(size_t(p));
      auto smear = [&](int sx, int sy) {
        const size_t q = size_t(sy) * s + sx;
        if (mark_[q] == 1) return false;
        uint8_t* t = colourOf(q);
        t[0] = c[0], t[1] = c[1], t[2] = c[2];
        settle(sx, sy);
        return true;
      };
      // Filled pixels in the outer 12% band copy their colour straight towards the edge until a
      // settled pixel stops them. To the right and below the copy reaches index s-1; to the left
      // and above it stops at 1.
      if (x > s - k && x <= s - 2)
        for (int i = x + 1; i <= s - 1 && smear(i, y); i++) {}
      if (x < k && x >= 2)
        for (int i = x - 1; i >= 1 && smear(i, y); i--) {}
      if (y > s - k && y <= s - 2)
        for (int j = y + 1; j <= s - 1 && smear(x, j); j++) {}
      if (y < k && y >= 2)
        for (int j = y - 1; j >= 1 && smear(x, j); j--) {}
    }
  }
  mark_.clear();
  mark_.shrink_to_fit();
  maybeSeed_.clear();
  maybeSeed_.shrink_to_fit();
}

// ---- loading and copies ----

void _brform::loadData(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  // An unreadable file or image falls back to the blank form of loadFailed.
  if (!readLibraryFile(path, bytes)) return loadFailed();
  loadDataFromMemory(bytes.data(), bytes.size());
}

void _brform::loadDataFromMemory(const uint8_t* bytes, size_t n) {
  int w = 0, h = 0, c = 0;
  uint8_t* pixels = decodeLibraryImage(bytes, n, maxFileSide, w, h, c);
  if (!pixels) return loadFailed();
  loadDecoded(pixels, w, h, c);
  freeLibraryImage(pixels);
}

void _brform::loadFailed() {
  MessageBoxW(0, L"cannot load form", L"Application", 0);
  // A 16-pixel zero square in the current channel count, with no scaled copies, still counts as
  // loaded.
  largestSide = side = 16;
  square.assign(size_t(16) * 16 * size_t(channels), 0);
  copy32.clear(), copy64.clear(), copy128.clear();
  loaded = 1;
}

void _brform::loadDecoded(const uint8_t* pixels, int w, int h, int n) {
  channels = n;
  largestSide = std::max(w, h);
  // The diagonal of a largestSide square plus one, e.g. 100 gives int(141.42)+1 = 142. The image
  // is centred in it.
  side = int(std::sqrt(2.0 * double(largestSide) * double(largestSide))) + 1;
  const size_t s = size_t(side);
  square.assign(s * s * size_t(n), 0);
  const int ox = (side - w) / 2, oy = (side - h) / 2;
  if (n == 1) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) square[size_t(y + oy) * s + size_t(x + ox)] = 255 - pixels[size_t(y) * w + x];
  } else if (n == 4) {
    for (int y = 0; y < h; y++)
      std::copy_n(pixels + size_t(y) * w * 4, size_t(w) * 4, square.data() + (size_t(y + oy) * s + size_t(ox)) * 4);
    // Transparent pixels take neighbouring colours, so scaling does not blend in black.
    fill.zapolnAlpha(square.data(), side, 4);
  }
  copy32.clear(), copy64.clear(), copy128.clear();
  for (int size : {32, 64, 128})
    if (side >= size) scaleForm(size);
  loaded = 1;
}

void _brform::scaleForm(int size) {
  if (size != 32 && size != 64 && size != 128) return;
  if (side <= 0 || square.size() < size_t(side) * side * size_t(channels)) return;
  const int ch = channels;
  const size_t cells = size_t(size) * size * size_t(ch);
  std::vector<float> value(cells, 0.0f), weight(cells, 0.0f);
  const float l = side * 0.5f, k = float(size) / float(side);
  for (int i = 0; i < side; i++)
    for (int j = 0; j < side; j++) {
      // Only pixels strictly inside the inscribed circle of radius side/2 contribute.
      if ((j - l) * (j - l) + (i - l) * (i - l) >= l * l) continue;
      // Each source pixel spreads bilinearly over four target cells, e.g. side 142 to size 64:
      // j=100 gives px 45.07, so weights 0.93 and 0.07 go to columns 45 and 46.
      const float py = i * k, px = j * k;
      const int ty = int(py), tx = int(px);
      const float fy = py - ty, fx = px - tx;
      const int ys[4] = {ty, ty, ty + 1, ty + 1}, xs[4] = {tx, tx + 1, tx, tx + 1};
      const float ws[4] = {(1 - fy) * (1 - fx), (1 - fy) * fx, fy * (1 - fx), fy * fx};
      const uint8_t* src = square.data() + (size_t(i) * side + j) * ch;
      const bool hidden = ch == 4 && src[3] == 0;
      for (int t = 0; t < 4; t++) {
        if (ys[t] >= size || xs[t] >= size) continue;
        const size_t at = (size_t(ys[t]) * size + xs[t]) * ch;
        for (int c = ch - 1; c >= 0; c--) {
          // Fully transparent pixels add only to alpha, so colour averages over visible pixels
          // alone.
          if (hidden && c != 3) continue;
          value[at + c] += src[c] * ws[t];
          weight[at + c] += ws[t];
        }
      }
    }
  std::vector<uint8_t> out(cells, 0);
  for (size_t q = 0; q < cells; q++)
    if (weight[q] != 0) out[q] = uint8_t(std::clamp(value[q] / weight[q], 0.0f, 255.0f));
  (size == 32 ? copy32 : size == 64 ? copy64 : copy128) = std::move(out);
}

// ---- previews ----

void _brform::makePreviewTextureData() {
  // 64 by 64 per channel.
  previewPixels.assign(size_t(channels) * 4096, 0);
  if (side > 0 && square.size() >= size_t(side) * side * size_t(channels))
    scaleBufNoGl(64, 64, side, side, square.data(), previewPixels.data(), channels);
  previewReady = 1;
}

void _brform::makeTexture(int n) {
  // pending: the preview is the form drawn as a 64-pixel dab by the stroke engine's form scaler
  // (_mazok::scalebrForm) once the form dab lands; until then the CPU preview.
  makePreviewTextureData();
  putPreviewDataToTexture(64, 64, previewPixels.data());
  // The CPU copy is freed once the texture is uploaded.
  previewPixels.clear();
  previewPixels.shrink_to_fit();
}

void _brform::putPreviewDataToTexture(int w, int h, const uint8_t* pixels) {
  // Without a current GL context, the old texture stays as it was.
  if (!haveCurrentGLContext()) return;
  if (previewTexture) glDeleteTextures(1, &previewTexture);
  previewTexture = 0;
  glGenTextures(1, &previewTexture);
  glBindTexture(GL_TEXTURE_2D, previewTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  setBias();
  // Rows are tightly packed. The later call restores GL's default alignment of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (channels == 1)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  else if (channels == 4)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The minifying filter samples mipmaps, so they are built for the uploaded image. Other channel
  // counts get a texture with no image.
  if (channels == 1 || channels == 4) glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void _brform::destructor() {
  square.clear(), square.shrink_to_fit();
  copy32.clear(), copy64.clear(), copy128.clear();
  copy32.shrink_to_fit(), copy64.shrink_to_fit(), copy128.shrink_to_fit();
  previewPixels.clear(), previewPixels.shrink_to_fit();
  // A zero name means no texture was made.
  if (previewTexture) glDeleteTextures(1, &previewTexture);
  previewTexture = 0;
}
