// Recent files with their previews, kept in "Data/recfiles.dat" (declared in _recentfilesN.h).
#include "files/_recentfilesN.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"

namespace {
// Goes only into the file's header; kEntryTag must open every entry, and load drops the whole list
// when it does not.
constexpr int32_t kVersion = 232;
constexpr int32_t kEntryTag = 10232;
constexpr size_t kMaxEntries = 10;
// Load refuses the list when a preview side falls outside 1..256, so one entry's pixel buffer
// stays within 256 x 256 x 4 bytes.
constexpr int32_t kMaxPreviewSide = 256;
const wchar_t* kListFile = L"Data/recfiles.dat";
}  // namespace

// Example: 3000 x 1000 gives a = 3, so 64 x 21; 1000 x 3000 gives 21 x 64. A 100000 x 1 document
// gives a height of 0, which is then raised to 1.
void recentPreviewSize(int w, int h, int& pw, int& ph) {
  if (w <= 0 || h <= 0) {
    pw = ph = 1;
    return;
  }
  const double a = double(w) / double(h);
  if (a > 1) {
    pw = 64;
    ph = int(64 / a);
  } else {
    ph = 64;
    pw = int(a * 64);
  }
  pw = std::max(pw, 1);
  ph = std::max(ph, 1);
}

// ---- one entry -------------------------------------------------------------------------------

void _recfile::makeIcon() {
  pixels.clear();
  tex = 0;
  // The preview is averaged from the composite in renderData; without it the entry keeps no pixels
  // and no texture.
  if (!doc || !doc[cd].layers || !doc[cd].renderData) return;
  const _DOCUMENT& d = doc[cd];
  const int W = d.canvas.docWidth, H = d.canvas.docHeight;
  recentPreviewSize(W, H, width, height);
  side = 64;
  // Each preview pixel is the mean of the composite pixels it covers.
  pixels.assign(size_t(width) * height * 4, 255);
  for (int py = 0; py < height; py++) {
    // Rows y1..y2 of the document fall under preview row py. The max keeps at least one row when
    // the document is smaller than the preview (H = 10, height = 64: py = 6 gives y1 = 0, y2 = 1),
    // so n below is never 0.
    const int y1 = int(int64_t(py) * H / height), y2 = std::max(y1 + 1, int(int64_t(py + 1) * H / height));
    for (int px = 0; px < width; px++) {
      const int x1 = int(int64_t(px) * W / width), x2 = std::max(x1 + 1, int(int64_t(px + 1) * W / width));
      uint64_t sum[3] = {0, 0, 0};
      for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
          const uint8_t* s = d.renderData + (size_t(y) * W + x) * 4;
          sum[0] += s[0], sum[1] += s[1], sum[2] += s[2];
        }
      const uint64_t n = uint64_t(y2 - y1) * uint64_t(x2 - x1);
      uint8_t* o = &pixels[(size_t(py) * width + px) * 4];
      // Adding n / 2 rounds the mean to the nearest value; alpha keeps the 255 set by assign.
      for (int c = 0; c < 3; c++) o[c] = uint8_t((sum[c] + n / 2) / n);
    }
  }
  // pending: the sharpening pass of the filters (amount 15) once they exist
  makeTexture();
}

void _recfile::makeTexture() {
  // Without a current context tex stays 0 and the pixels are kept, so the texture can be made on a
  // later call.
  if (pixels.empty() || !SDL_GL_GetCurrentContext()) return;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, 0x8191 /* GL_GENERATE_MIPMAP */, GL_TRUE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  tex = t;
}

void _recfile::destroy() {
  pixels.clear();
  pixels.shrink_to_fit();
  // The texture is deleted only while a GL context is current; either way tex is cleared.
  if (tex && SDL_GL_GetCurrentContext()) {
    GLuint t = tex;
    if (glIsTexture(t)) glDeleteTextures(1, &t);
  }
  tex = 0;
}

// ---- the list --------------------------------------------------------------------------------

void _recentfilesN::init() {
  clearMemoryOnExit();
  load();
}

void _recentfilesN::load() {
  // The list in memory is emptied first, so a missing or damaged file leaves no entries at all.
  clearMemoryOnExit();
  const std::wstring p = appPath(kListFile);
  FILE* f = _wfopen(p, L"rb");
  if (!f) return;
  const int64_t size = int64_t(myGetFileSize(p));
  auto rd = [&](void* v, size_t n) { return std::fread(v, 1, n, f) == n; };
  int32_t version = 0, count = 0;
  bool ok = rd(&version, 4) && rd(&count, 4) && count >= 0;
  std::vector<_recfile> list;
  // The menu shows ten entries; anything beyond is dropped.
  for (int32_t i = 0; ok && i < count && list.size() < kMaxEntries; i++) {
    int32_t tag = 0, entrySize = 0;
    if (!rd(&tag, 4) || tag != kEntryTag || !rd(&entrySize, 4) || entrySize < 0) {
      ok = false;
      break;
    }
    // next is where this entry ends. Checking it against the file size stops a bad size from
    // reaching past the file's end, and the seek to next skips any extra bytes the entry holds.
    const int64_t next = int64_t(ftello(f)) + entrySize;
    if (next > size) {
      ok = false;
      break;
    }
    _recfile e;
    int32_t bpp = 0;
    if (!rd(&e.side, 4) || !rd(&e.width, 4) || !rd(&e.height, 4) || freadWstringFromFile(e.path, f) == 0 ||
        !rd(&bpp, 4) || bpp != 4 || e.width < 1 || e.height < 1 || e.width > kMaxPreviewSide ||
        e.height > kMaxPreviewSide) {
      ok = false;
      break;
    }
    e.pixels.resize(size_t(e.width) * e.height * 4);
    // The pixels must fit inside the entry's declared size.
    if (int64_t(ftello(f)) + int64_t(e.pixels.size()) > next || !rd(e.pixels.data(), e.pixels.size())) {
      ok = false;
      break;
    }
    list.push_back(std::move(e));
    if (fseeko(f, next, SEEK_SET) != 0) ok = false;
  }
  std::fclose(f);
  // When any entry fails, files stays empty.
  if (!ok) return;  // a damaged list is dropped whole
  // Files that no longer exist leave the list.
  for (auto& e : list)
    if (FileExistsWchar(e.path)) {
      e.makeTexture();
      files.push_back(std::move(e));
    }
}

void _recentfilesN::save() {
  _atomicfile af(appPath(kListFile));
  if (!af.ok()) return;
  auto w32 = [&](int32_t v) { af.write(&v, 4); };
  w32(kVersion);
  w32(int32_t(files.size()));
  for (const _recfile& e : files) {
    w32(kEntryTag);
    // at marks the size field. A 0 is written there and, once the entry is written, replaced by
    // the count of bytes after that field (end - at - 4). The stream then goes back to end.
    const long at = std::ftell(af.f());
    w32(0);
    w32(e.side);
    w32(e.width);
    w32(e.height);
    if (fwriteWstringToFile(e.path, af.f()) < 0) af.fail();
    w32(4);
    af.write(e.pixels.data(), e.pixels.size());
    const long end = std::ftell(af.f());
    const int32_t size = int32_t(end - at - 4);
    if (std::fseek(af.f(), at, SEEK_SET) != 0) af.fail();
    w32(size);
    if (std::fseek(af.f(), end, SEEK_SET) != 0) af.fail();
  }
  af.commit();  // a list that cannot be written is not worth a message
}

// With refresh the composite is rebuilt first; without it the existing renderData is used, and
// when there is none nothing is added.
void _recentfilesN::addNewFromDcd(bool refresh) {
  if (!doc || !doc[cd].layers) return;
  _DOCUMENT& d = doc[cd];
  if (refresh) {
    d.refresh();
    if (d.layers[d.CL].arrange != 0) d.remakeUnderlayerInstant();
    d.canvas.drawSubImage();  // the preview is taken from the composite, which must be current
  } else if (!d.renderData) {
    return;
  }
  // A path already listed is moved to the head with a new preview instead of appearing twice.
  for (size_t i = 0; i < files.size(); i++)
    if (files[i].path == d.path) {
      refreshIcon(int(i));
      save();
      return;
    }
  _recfile e;
  e.path = d.path;
  files.insert(files.begin(), std::move(e));
  // An eleventh entry drops the oldest one and frees its texture.
  if (files.size() > kMaxEntries) {
    files.back().destroy();
    files.pop_back();
  }
  files.front().makeIcon();
  save();
}

// The entry is rebuilt from doc[cd].path, so the caller must have made that document current. The
// list is not saved here.
void _recentfilesN::refreshIcon(int index) {
  if (index < 0 || size_t(index) >= files.size() || !doc) return;
  files[size_t(index)].destroy();
  files.erase(files.begin() + index);
  _recfile e;
  e.path = doc[cd].path;
  files.insert(files.begin(), std::move(e));
  files.front().makeIcon();
}

void _recentfilesN::clearMemoryOnExit() {
  for (auto& e : files) e.destroy();
  files.clear();
}
