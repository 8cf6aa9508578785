// PSD import: a psdlib::Psd becomes a document, record by record.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_docstage.h"
#include "files/_psd.h"
#include "files/_savefile.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "windows/_collib.h"

namespace {

void progress(double v, double max) {
  // the bar draws with GL; a load without a context (tests, tools) has nothing to draw on
  if (SDL_GL_GetCurrentContext()) drawProgressBar(v, max, 300, 100, L"");
}

constexpr int T = TILE_SIZE;

// Grid placement of a rectangle starting at canvas (left, top): the first tile column and row
// and the layer offsets that put the rectangle's corner at that tile's corner.
struct Placement {
  int col, row;
  int64_t xoff, yoff;
};
Placement place(int left, int top) {
  Placement p;
  int xr, yr;
  if (left > 0) p.col = left / T + 80, xr = left % T;
  else p.col = 80, xr = left;
  if (top > 0) p.row = top / T + 80, yr = top % T;
  else p.row = 80, yr = top;
  p.xoff = GRID_ORIGIN - xr;
  p.yoff = GRID_ORIGIN - yr;
  return p;
}

// Record pixels (A, R, G, B) into the layer's tiles; transparent pixels are skipped, tiles off
// the grid are left out.
void placePixels(_layer& l, const psdlib::Layer& r) {
  const int w = int(r.width()), h = int(r.height());
  if (w <= 0 || h <= 0 || r.imageData.size() < size_t(w) * size_t(h) * 4) return;
  Placement p = place(r.left, r.top);
  l.xoffset = p.xoff, l.yoffset = p.yoff;
  const uint8_t* src = r.imageData.data();
  for (int ty = 0; ty * T < h; ty++) {
    const int gty = p.row + ty;
    if (gty >= TILES_PER_SIDE) break;
    const int y0 = ty * T, y1 = std::min(h, y0 + T);
    for (int tx = 0; tx * T < w; tx++) {
      const int gtx = p.col + tx;
      if (gtx >= TILES_PER_SIDE) break;
      const int x0 = tx * T, x1 = std::min(w, x0 + T);
      bool any = false, opaque = (x1 - x0) == T && (y1 - y0) == T;
      for (int y = y0; y < y1 && (!any || opaque); y++) {
        const uint8_t* s = src + (size_t(y) * w + x0) * 4;
        for (int x = x0; x < x1; x++, s += 4) {
          if (s[0]) any = true;
          if (s[0] != 255) opaque = false;
        }
      }
      if (!any) continue;
      const int idx = gty * TILES_PER_SIDE + gtx;
      uint8_t* d = l.makeTile(idx);
      for (int y = y0; y < y1; y++) {
        const uint8_t* s = src + (size_t(y) * w + x0) * 4;
        uint8_t* o = d + ((size_t(y - y0) * T) * 4);
        for (int x = x0; x < x1; x++, s += 4, o += 4)
          if (s[0]) o[0] = s[1], o[1] = s[2], o[2] = s[3], o[3] = s[0];
      }
      l.calculateMinmaxtile(gtx, gty);
      if (opaque) l.optSetFull(idx);
    }
  }
}

// Records read as planes go into their tiles on the worker pool, one band of tile rows per work
// item: the band's rows are decoded once into a scratch buffer, then interleaved straight into
// the tiles that hold any pixel. Bands whose alpha is 0 throughout skip the colour planes.
struct PlaneJob {
  _layer* l;
  const psdlib::Layer* r;
  int col, row;  // grid tile of the record's corner
};
struct Band {
  int job, ty;
  int minTx = TILES_PER_SIDE, maxTx = -1;  // grid columns of the tiles it made
};
struct PlaneWork {
  std::vector<PlaneJob> jobs;
  std::vector<Band> bands;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
};

void placeBand(const PlaneJob& j, Band& b, std::vector<uint8_t>& buf) {
  const psdlib::Layer& r = *j.r;
  const int w = int(r.width()), h = int(r.height());
  const int y0 = b.ty * T, y1 = std::min(h, y0 + T), rows = y1 - y0;
  const int gty = j.row + b.ty;
  const size_t plane = size_t(T) * size_t(w);
  buf.resize(plane * 4);
  uint8_t *A = buf.data(), *R = A + plane, *G = R + plane, *B = G + plane;
  if (r.hasAlphaPlane)
    r.planes[0].rows(y0, y1, A, size_t(w));
  else
    std::memset(A, 255, size_t(rows) * w);
  const int ntx = std::min((w + T - 1) / T, TILES_PER_SIDE - j.col);
  uint8_t any[TILES_PER_SIDE], opaque[TILES_PER_SIDE];
  bool anyBand = false;
  for (int tx = 0; tx < ntx; tx++) {
    const int x0 = tx * T, x1 = std::min(w, x0 + T);
    uint8_t lo = 255, hi = 0;
    for (int y = 0; y < rows; y++) {
      const uint8_t* s = A + size_t(y) * w;
      for (int x = x0; x < x1; x++) lo &= s[x], hi |= s[x];
    }
    any[tx] = hi != 0;
    opaque[tx] = lo == 255 && x1 - x0 == T && rows == T;
    anyBand = anyBand || any[tx];
  }
  if (!anyBand) return;
  r.planes[1].rows(y0, y1, R, size_t(w));
  r.planes[2].rows(y0, y1, G, size_t(w));
  r.planes[3].rows(y0, y1, B, size_t(w));
  for (int tx = 0; tx < ntx; tx++) {
    if (!any[tx]) continue;
    const int x0 = tx * T, x1 = std::min(w, x0 + T), gtx = j.col + tx;
    _tile& t = j.l->tiles[gty * TILES_PER_SIDE + gtx];
    if (!t.data) t.data = tileBufferNew(false);
    // a tile the record covers only in part keeps transparent black around it
    if (x1 - x0 < T || rows < T) std::memset(t.data, 0, TILE_BYTES);
    for (int y = 0; y < rows; y++) {
      const size_t s = size_t(y) * w;
      uint8_t* o = t.data + size_t(y) * T * 4;
      for (int x = x0; x < x1; x++, o += 4) {
        const uint8_t a = A[s + x], m = a ? 255 : 0;  // a transparent pixel is stored as 0
        o[0] = R[s + x] & m, o[1] = G[s + x] & m, o[2] = B[s + x] & m, o[3] = a;
      }
    }
    t.full = opaque[tx];
    b.minTx = std::min(b.minTx, gtx), b.maxTx = std::max(b.maxTx, gtx);
  }
}

void placeWorker(void* ctx, int) {
  PlaneWork& w = *static_cast<PlaneWork*>(ctx);
  std::vector<uint8_t> buf;
  try {
    for (size_t k; !w.failed.load(std::memory_order_relaxed) && (k = w.next.fetch_add(1)) < w.bands.size();) {
      Band& b = w.bands[k];
      placeBand(w.jobs[size_t(b.job)], b, buf);
    }
  } catch (...) {
    w.failed = true;  // reported by the caller; a worker must not throw
  }
}

// Places every job's planes; throws std::bad_alloc when a tile could not be made.
void placeAllPlanes(PlaneWork& w) {
  for (int k = 0; k < int(w.jobs.size()); k++) {
    const PlaneJob& j = w.jobs[size_t(k)];
    const int64_t h = j.r->height();
    for (int ty = 0; int64_t(ty) * T < h && j.row + ty < TILES_PER_SIDE; ty++) w.bands.push_back({k, ty});
  }
  if (w.bands.empty()) return;
  mthr.makeFunc(placeWorker, &w);
  if (w.failed) throw std::bad_alloc();
  for (const Band& b : w.bands) {
    if (b.maxTx < 0) continue;
    _layer& l = *w.jobs[size_t(b.job)].l;
    const int gty = w.jobs[size_t(b.job)].row + b.ty;
    l.calculateMinmaxtile(b.minTx, gty);
    l.calculateMinmaxtile(b.maxTx, gty);
  }
}

// The user mask of a record into a mask layer: grey values, tiles first met take the default.
void placeMask(_layer& m, const psdlib::Layer& r) {
  const int w = int(r.maskWidth()), h = int(r.maskHeight());
  if (w <= 0 || h <= 0 || r.maskData.size() < size_t(w) * size_t(h)) return;
  Placement p = place(r.maskLeft, r.maskTop);
  m.xoffset = p.xoff, m.yoffset = p.yoff;
  const uint8_t* src = r.maskData.data();
  for (int ty = 0; ty * T < h; ty++) {
    const int gty = p.row + ty;
    if (gty >= TILES_PER_SIDE) break;
    const int y0 = ty * T, y1 = std::min(h, y0 + T);
    for (int tx = 0; tx * T < w; tx++) {
      const int gtx = p.col + tx;
      if (gtx >= TILES_PER_SIDE) break;
      const int x0 = tx * T, x1 = std::min(w, x0 + T);
      const int idx = gty * TILES_PER_SIDE + gtx;
      uint8_t* d = m.makeTile(idx);  // a new mask tile is filled with the default
      for (int y = y0; y < y1; y++) {
        const uint8_t* s = src + size_t(y) * w + x0;
        uint8_t* o = d + ((size_t(y - y0) * T) * 4);
        for (int x = x0; x < x1; x++, s++, o += 4) o[0] = o[1] = o[2] = *s, o[3] = 255;
      }
      m.calculateMinmaxtile(gtx, gty);
      m.optSetFull(idx);
    }
  }
}

bool containsDividerText(const std::string& n) {
  return n.find("</Layer group>") != std::string::npos || n.find("</Layer set>") != std::string::npos;
}

}  // namespace

std::wstring psdLayerName(const psdlib::Layer& r) {
  std::wstring out;
  if (!r.unicodeName.empty()) {
    const std::u16string& u = r.unicodeName;
    for (size_t i = 0; i < u.size(); i++) {
      char32_t c = u[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
        i++;
      }
      out.push_back(wchar_t(c));
    }
  } else {
    // newer writers put UTF-8 here; what is not valid UTF-8 is read in the old 8-bit code page
    out = stringToWstring(r.name);
    if (std::any_of(out.begin(), out.end(), [](wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }))
      out = stringToWstringMy(r.name);
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

bool psdHasSectionBlocks(const psdlib::Psd& psd) {
  for (const psdlib::Layer& r : psd.layers)
    if (r.hasSectionBlock) return true;
  return false;
}

bool psdIsDivider(const psdlib::Layer& r, bool sectionBlocks) {
  // a layer may well be named like a divider; only writers without the blocks leave the name to decide
  if (sectionBlocks) return r.hasSectionBlock && r.folderType == 3;
  return containsDividerText(r.name);
}

std::string psdFolderBlendKey(const psdlib::Layer& r) {
  return r.sectionBlendKey.empty() ? r.blendModeKey : r.sectionBlendKey;
}

bool psdFoldersDrawnDifferently(const psdlib::Psd& psd, const std::vector<uint8_t>& divider) {
  const auto& ls = psd.layers;
  auto isFolder = [&](size_t i) { return ls[i].hasFolderType && !divider[i]; };
  for (size_t i = 0; i < ls.size(); i++) {
    if (divider[i]) continue;
    if (isFolder(i) && (psdFolderBlendKey(ls[i]) != "pass" || ls[i].clipping)) return true;
    if (isFolder(i) || !ls[i].clipping) continue;
    // the base of a clipped layer is the nearest record below it that is not clipped
    size_t j = i;
    while (j > 0 && !divider[j - 1] && !isFolder(j - 1) && ls[j - 1].clipping) j--;
    if (j > 0 && isFolder(j - 1)) return true;
  }
  return false;
}

void getDpiFromPsd() {
  if (!doc || cd < 0 || cd >= DOC_SLOTS) return;
  _DOCUMENT& d = doc[cd];
  const uint8_t* b = d.psdResources;
  const int64_t size = d.psdResourcesSize;
  if (!b || size <= 1) return;
  int64_t p = 0;
  while (p + 6 < size) {
    if (std::memcmp(b + p, "8BIM", 4) != 0) return;
    const int id = b[p + 4] << 8 | b[p + 5];
    int64_t q = p + 6;
    const int64_t nameLen = b[q];
    q += (1 + nameLen + 1) & ~int64_t(1);
    if (q + 4 > size) return;
    const int64_t dataSize = int64_t(uint32_t(b[q] << 24 | b[q + 1] << 16 | b[q + 2] << 8 | b[q + 3]));
    q += 4;
    if (q + dataSize > size) return;
    if (id == 1005 && dataSize == 16) {
      const int dpi = b[q] << 8 | b[q + 1];
      if (dpi > 0) d.dpi = dpi;
      return;
    }
    p = q + dataSize + (dataSize & 1);
  }
}

bool loadPsdFormatOnlyImageResource(const wchar_t* path) {
  if (!doc || !doc[cd].layers) return false;
  psdlib::Psd psd;
  if (!psd.loadPsdOnlyImagedata(path)) return false;
  const size_t n = size_t(psd.width) * size_t(psd.height);
  if (psd.imageData.size() != n * 4 || n == 0) return false;
  _DOCUMENT& d = doc[cd];
  d.layers[d.CL].loadFonNotInvert(psd.width, psd.height, psd.imageData.data());
  return true;
}

bool loadPsdFormat(const wchar_t* path) { return loadPicture(_openRequest{path}) == OPEN_LOADED; }

namespace {

// Why a file the PSD reader gave up on can not be opened, worded for the user.
std::wstring psdFailure(int result, const psdlib::Psd& psd) {
  switch (result) {
    case psdlib::PSD_DEPTH:
      return L"it has more than 8 bits per channel; only 8-bit pictures can be opened.";
    case psdlib::PSD_COLOR_MODE:
      return L"its colour mode can not be opened (RGB, greyscale and Lab can).";
    case psdlib::PSD_NO_MEMORY:
      return L"the picture is too large for the memory.";
    case psdlib::PSD_COMPRESSION:
      return psd.unsupportedCompression == 2 || psd.unsupportedCompression == 3
                 ? L"its layers are ZIP-compressed, which is not supported."
                 : L"it uses a compression that is not supported.";
    case psdlib::PSD_NOT_PSD:
      return psd.version == 2 ? L"it is a large document format (PSB) file; those are not supported yet."
                              : L"it is not a PSD file.";
    case psdlib::PSD_SHORT:
      return L"the file is damaged: it ends before the data it announces.";
    case psdlib::PSD_CANNOT_OPEN:
      return L"the file can not be read.";
    default:
      return L"the file is damaged in its layer records.";
  }
}

}  // namespace

bool loadPsdDocument(const wchar_t* path, int target, std::wstring& why) {
  Crumb crumb("loadPsdDocument");
  why.clear();
  progress(0, 1);

  psdlib::Psd psd;
  psd.deferPixels = true;  // layer planes are decoded straight into the tiles
  const int result = psd.loadPsd(path);
  const int n = int(psd.layers.size());
  if (result != psdlib::PSD_OK || n == 0) {
    why = result == psdlib::PSD_OK ? L"the file holds no layers." : psdFailure(result, psd);
    return false;
  }
  mtry.addToStrLabel("1");

  // Everything the file asks of the document is checked before a document is touched.
  std::vector<uint8_t> divider(static_cast<size_t>(n), 0);
  int slotsNeeded = 0;
  const bool sectionBlocks = psdHasSectionBlocks(psd);
  for (int i = 0; i < n; i++) {
    divider[i] = psdIsDivider(psd.layers[i], sectionBlocks);
    if (!divider[i]) slotsNeeded += psd.layers[i].hasMask ? 2 : 1;
  }
  if (slotsNeeded == 0) {
    why = L"the file holds no layers.";
    return false;
  }
  // the last slot belongs to the quick mask
  if (slotsNeeded > LAYER_SLOTS - 1) {
    why = L"it has more layers than a document can hold (299 with masks).";
    return false;
  }

  // The canvas buffers, 18 bytes a pixel as _DOCUMENT::init counts them, and at most every tile a
  // layer or mask rectangle touches.
  uint64_t need = uint64_t(psd.width) * uint64_t(psd.height) * 18u;
  auto tilesOver = [](int64_t w, int64_t h) {
    return w <= 0 || h <= 0 ? 0 : uint64_t((w + T - 1) / T + 1) * uint64_t((h + T - 1) / T + 1) * TILE_BYTES;
  };
  for (int i = 0; i < n; i++) {
    const psdlib::Layer& r = psd.layers[i];
    if (divider[i]) continue;
    if (!r.hasFolderType) need += tilesOver(r.width(), r.height());
    if (r.hasMask) need += tilesOver(r.maskWidth(), r.maskHeight());
  }
  if (!machineCanHold(need)) {
    why = L"the picture is too large for the memory.";
    return false;
  }

  // The layers are built on a stage; the document is replaced only once every layer was made.
  _docStage st;
  if (!st.makeLayers(psd.width, psd.height)) {
    why = L"the picture is too large for the memory.";
    return false;
  }
  mtry.addToStrLabel("2");
  if (psd.resourcesSize > 0) st.psdResources.assign(psd.resources, psd.resources + psd.resourcesSize);
  if (psd.colorModeDataSize > 0)
    st.psdExtra.assign(psd.colorModeData, psd.colorModeData + psd.colorModeDataSize);
  // Lab planes are the document's own Lab bytes
  if (psd.colorMode == 9) st.colorMode = 1;
  mtry.addToStrLabel("3");

  std::vector<int> slotOf(static_cast<size_t>(n), -1);
  std::vector<std::vector<int>> open;  // members of the folders whose divider was met
  std::vector<std::pair<int, int>> masks;  // mask slot, masked slot
  PlaneWork planes;
  int next = 0;
  _layer* layers = st.layers.get();
  try {
    for (int i = 0; i < n; i++) {
      progress(i, 2 * n);
      psdlib::Layer& r = psd.layers[i];
      if (divider[i]) {
        open.emplace_back();
        continue;
      }
      const int s = next++;
      slotOf[i] = s;
      _layer& l = layers[s];
      l.init(psd.width, psd.height, 999);  // no thumbnail texture for a staged layer
      l.id = s;
      l.arrange = s;
      l.name = psdLayerName(r);
      l.opacity = r.opacity / 255.0f;
      l.visible = (r.flags & 2) == 0;
      l.preserveOpacity = r.flags & 1;
      const int mode = blendModeFromPsdKey(r.blendModeKey.c_str());
      l.blendMode = mode < 0 ? 0 : mode;
      l.clipping = r.clipping != 0;
      if (r.hasFolderType) {
        l.folder = 1;
        l.folderOpen = r.folderType == 1;
        l.blendMode = 0;
        l.clipping = 0;
        l.folderBlendKey = psdFolderBlendKey(r);
        l.folderClipping = r.clipping;
        if (!open.empty()) {
          for (int m : open.back()) layers[m].parent = s;
          open.pop_back();
        }
      } else if (r.hasPlanes) {
        const Placement p = place(r.left, r.top);
        l.xoffset = p.xoff, l.yoffset = p.yoff;
        planes.jobs.push_back({&l, &r, p.col, p.row});
      } else {
        placePixels(l, r);
      }
      std::vector<unsigned char>().swap(r.imageData);
      if (!open.empty()) open.back().push_back(s);
      if (r.hasMask) {
        const int m = next++;
        _layer& ml = layers[m];
        ml.init(psd.width, psd.height, 999);
        ml.id = m;
        ml.arrange = m;
        ml.mask = 1;
        ml.name = l.name + L" mask";
        ml.chained = (r.maskFlags & 1) == 0;
        ml.visible = (r.maskFlags & 2) == 0;
        ml.maskDefault = ((r.maskFlags & 4) == 0 && r.maskDefaultColor != 0) ? 0 : 1;
        placeMask(ml, r);
        masks.emplace_back(m, s);
      }
    }
    placeAllPlanes(planes);
    progress(2 * n, 2 * n);
    for (auto [m, s] : masks) layers[m].parent = layers[s].parent;
  } catch (const std::exception&) {
    mtry.myCatch("loadPsd1");
    why = L"an error stopped the reading. See details in Documents/Tessaro Studio/Logs/";
    return false;
  }
  st.count = next;
  mtry.addToStrLabel("4");

  // the target record, or the nearest layer above (below) it when it was a divider
  int t = psd.targetLayer;
  if (t < 0 || t >= n) t = 0;
  int current = -1;
  for (int i = t; i < n && current < 0; i++) current = slotOf[i];
  for (int i = t; i >= 0 && current < 0; i--) current = slotOf[i];
  st.clPos = st.refPos = std::max(0, current);

  if (!applyDocumentStage(st, target)) return false;  // told by the document life cycle
  cd = target;
  _DOCUMENT& d = doc[target];
  getDpiFromPsd();
  if (d.CL != 0) d.remakeUnderlayerInstant();
  for (int p = 0; p < d.numOflayers; p++) {
    const int s = d.findId(p);
    if (s >= 0) d.layers[s].calculateOpt();
  }
  for (int s = 0; s < d.numOflayers; s++) d.layers[s].makePreviewTexture();
  d.refresh();
  mtry.addToStrLabel("6");
  if (psd.damaged) MessageBoxW(0, L"The file is damaged: some layers may be incomplete", L"Warning", 0);
  if (psdFoldersDrawnDifferently(psd, divider))
    MessageBoxW(0, L"Some folder blend modes are shown as pass-through", L"Warning", 0);
  return true;
}
