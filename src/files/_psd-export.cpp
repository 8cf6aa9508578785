// PSD export: a document becomes a psdlib::Psd and an RLE-coded PSD file.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_autosave.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "windows/_collib.h"

namespace {

// ---- Seams to parts that are not built yet ----

// pending: the paper texture's on, under-the-layers and over-the-layers settings and its pixels
// (_doctex); no document has a paper texture yet, so no "Canvas Texture" record is written.
bool paperTextureApplies(const _DOCUMENT&, bool /*bottom*/) { return false; }

// Through the set of the document's own mode: the export may run on the save thread.
inline void labToRgb(const _DOCUMENT& d, uint8_t* c) { mlab.labToRgbOfMode(d.colorMode, c); }

void resetAutosaveTimer() { autosave.resetTimer(); }

constexpr int T = TILE_SIZE;

bool isLab(const _DOCUMENT& d) { return d.colorMode == 1 || d.colorMode == 2; }

void progress(double v, double max) {
  if (SDL_GL_GetCurrentContext()) drawProgressBar(v, max, 300, 100, L"");
}

// Pascal names hold ASCII only; the full name travels in the Unicode block beside it.
void setNames(psdlib::Layer& r, const std::wstring& name) {
  std::string ascii;
  std::u16string u;
  for (wchar_t c : name) {
    if (ascii.size() < 255) ascii.push_back(c > 0 && c < 128 ? char(c) : '?');
    char32_t cp = char32_t(c);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      u.push_back(char16_t(0xD800 + (cp >> 10)));
      u.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      u.push_back(char16_t(cp));
    }
  }
  r.setName(ascii);
  r.unicodeName = u;
}

psdlib::Layer divider() {
  psdlib::Layer r;
  r.setName("</Layer group>");
  r.unicodeName = u"</Layer group>";
  r.setFolderType(3);
  r.setOpacity(255);
  r.setBlendModeKey("norm");
  r.setVisible(true);
  return r;
}

// The layer's tile bounds as a record rectangle; false when it has no tile.
bool tileRect(const _layer& l, int64_t& left, int64_t& top, int64_t& w, int64_t& h) {
  if (l.boundsEmpty() || l.maxTileX < 0) return false;
  left = int64_t(l.minTileX) * T - l.xoffset;
  top = int64_t(l.minTileY) * T - l.yoffset;
  w = int64_t(l.maxTileX - l.minTileX + 1) * T;
  h = int64_t(l.maxTileY - l.minTileY + 1) * T;
  return true;
}

// The layer's pixels over its tile bounds as A, R, G, B; a layer without tiles is one
// transparent pixel at (0, 0).
void layerPixels(const _DOCUMENT& d, const _layer& l, psdlib::Layer& r) {
  int64_t left, top, w, h;
  if (!tileRect(l, left, top, w, h)) {
    r.top = 0, r.left = 0, r.bottom = 1, r.right = 1;
    r.imageData.assign(4, 0);
    return;
  }
  r.left = int32_t(left), r.top = int32_t(top), r.right = int32_t(left + w), r.bottom = int32_t(top + h);
  r.imageData.assign(size_t(w) * size_t(h) * 4, 0);
  const bool lab = isLab(d);
  for (int ty = l.minTileY; ty <= l.maxTileY; ty++)
    for (int tx = l.minTileX; tx <= l.maxTileX; tx++) {
      const uint8_t* t = l.tiles.dataAt(ty * TILES_PER_SIDE + tx);
      if (!t) continue;
      const size_t ox = size_t(tx - l.minTileX) * T, oy = size_t(ty - l.minTileY) * T;
      for (int y = 0; y < T; y++) {
        const uint8_t* s = t + size_t(y) * T * 4;
        uint8_t* o = r.imageData.data() + ((oy + y) * size_t(w) + ox) * 4;
        for (int x = 0; x < T; x++, s += 4, o += 4) {
          o[0] = s[3], o[1] = s[0], o[2] = s[1], o[3] = s[2];
          if (lab) labToRgb(d, o + 1);
        }
      }
    }
}

struct Export {
  int di;
  bool background;
  std::vector<uint8_t> dividerWritten = std::vector<uint8_t>(LAYER_SLOTS, 0);
};

// Builds the whole file in memory but for the merged image, which the caller adds.
void buildRecords(psdlib::Psd& psd, Export& e) {
  _DOCUMENT& d = doc[e.di];
  _savepsdthread& saver = mthr.savepsd;
  addBackgroundLayer(&psd, e.di);
  addCanvasTextureLayer_forPSD(&psd, e.di, true);
  const std::vector<int> stack = savedStack(d);
  const int count = int(stack.size());
  for (int p = 0; p < count; p++) {
    const int s = stack[size_t(p)];
    if (s < 0) {
      if (!e.background) MessageBoxW(0, L"Error save layer", L"Error", 0);
      continue;
    }
    _layer& l = d.layers[s];
    if (l.mask) continue;
    if (e.background) {
      saver.enterLayer(e.di, s);
    } else {
      progress(p, count);
    }
    // dividers of the folders around s, outermost first
    std::vector<int> chain;
    for (int f = l.parent, guard = 0; f >= 0 && f < LAYER_SLOTS && guard < LAYER_SLOTS; f = d.layers[f].parent, guard++)
      chain.push_back(f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if (!e.dividerWritten[*it]) {
        psd.layers.push_back(divider());
        e.dividerWritten[*it] = 1;
      }
    if (l.folder && !e.dividerWritten[s]) {
      psd.layers.push_back(divider());
      e.dividerWritten[s] = 1;
    }
    psdlib::Layer r;
    setNames(r, l.name);
    // nearest byte: the reader divides by 255, so a truncated value would drop a step per save
    r.setOpacity(uint8_t(std::lround(std::clamp(l.opacity, 0.0f, 1.0f) * 255)));
    if (l.folder) {
      r.setFolderType(l.folderOpen ? 1 : 2);
      // pass-through whichever way the file is saved, unless the folder came from a file that
      // said otherwise
      const std::string key = l.folderBlendKey.size() == 4 ? l.folderBlendKey : "pass";
      r.setBlendModeKey(key);
      r.sectionBlendKey = key;
      r.clipping = l.folderClipping ? 1 : 0;
    } else {
      r.setLoocking(l.preserveOpacity != 0);
      r.setBlendModeKey(blendModePsdKey(l.blendMode));
      r.clipping = l.clipping ? 1 : 0;
      if (!e.background) l.calculateMinmaxtileAll();
      layerPixels(d, l, r);
    }
    r.setVisible(l.visible != 0);
    if (e.background) {
      saver.leaveLayer(s);
      // the mask is a layer of its own, which the main thread may be painting
      const int ms = p + 1 < count ? stack[size_t(p + 1)] : -1;
      if (ms >= 0) saver.enterLayer(e.di, ms);
      addMask(e.di, p, r);
      if (ms >= 0) saver.leaveLayer(ms);
    } else {
      addMask(e.di, p, r);
    }
    r.packRleImageData();
    std::vector<unsigned char>().swap(r.imageData);  // the packed planes are what is written
    psd.layers.push_back(std::move(r));
    if (e.background) saver.saveProgress.fetch_add(1);
  }
  addCanvasTextureLayer_forPSD(&psd, e.di, false);
}

// The display composite as the merged image: only where a paper texture lies under the layers,
// which the flattening leaves out.
bool copyComposite(psdlib::Psd& psd, const _DOCUMENT& d) {
  const int w = d.canvas.width, h = d.canvas.height;
  psd.width = w, psd.height = h;
  if (!d.renderData) return false;
  const size_t n = size_t(w) * size_t(h);
  psd.imageData.resize(n * 4);
  const uint8_t* s = d.renderData;
  uint8_t* o = psd.imageData.data();
  const bool lab = isLab(d);
  for (size_t i = 0; i < n; i++, s += 4, o += 4) {
    o[0] = 255, o[1] = s[0], o[2] = s[1], o[3] = s[2];
    if (lab) labToRgb(d, o + 1);
  }
  return true;
}

// The colour of the "Background" record, white when the file has none.
void backgroundRgb(const _DOCUMENT& d, uint8_t c[3]) {
  c[0] = c[1] = c[2] = 255;
  if (d.bgPreset == 0) return;
  c[0] = c[1] = c[2] = 0;
  if (d.bgPreset != 1) c[0] = d.bgColor[0], c[1] = d.bgColor[1], c[2] = d.bgColor[2];
  if (isLab(d)) labToRgb(d, c);
}

// The merged image as A, R, G, B: the picture the PNG export writes, laid over the colour of the
// file's "Background" record, or over white when there is none, since the merged image has no
// transparency. The display composite cannot stand in: its own steps round otherwise and it does
// not follow the file's layers exactly. Main thread; false after a message when memory runs out.
bool mergedImage(_DOCUMENT& d, std::vector<uint8_t>& out) {
  const int w = d.canvas.width, h = d.canvas.height;
  if (paperTextureApplies(d, true)) {
    psdlib::Psd p;
    if (!copyComposite(p, d)) return false;
    out.swap(p.imageData);
    return true;
  }
  const size_t n = size_t(w) * size_t(h);
  out.assign(n * 4, 0);
  if (!flattenOntoTransparency(d, out.data())) return false;
  uint8_t bg[3];
  backgroundRgb(d, bg);
  const bool lab = isLab(d);
  uint8_t* p = out.data();
  for (size_t i = 0; i < n; i++, p += 4) {
    uint8_t c[4] = {p[0], p[1], p[2], p[3]};
    if (lab) labToRgb(d, c);
    const int a = c[3];
    p[0] = 255;
    for (int k = 0; k < 3; k++) p[k + 1] = uint8_t((c[k] * a + bg[k] * (255 - a) + 127) / 255);
  }
  return true;
}

// The merged image of the background save, made on the main thread before the writer starts.
std::vector<uint8_t> backgroundMerged;

void copyResources(psdlib::Psd& psd, int di) {
  createImageResources(di);
  const _DOCUMENT& d = doc[di];
  psd.setResources(d.psdResources, int32_t(d.psdResourcesSize));
  // an RGB file carries no colour-mode data, whatever an imported file brought
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------------

void addBackgroundLayer(psdlib::Psd* psd, int di) {
  const _DOCUMENT& d = doc[di];
  if (d.bgPreset == 0) return;
  psdlib::Layer r;
  setNames(r, L"Background");
  const int w = d.canvas.width, h = d.canvas.height;
  r.top = 0, r.left = 0, r.bottom = h, r.right = w;
  uint8_t c[3] = {0, 0, 0};
  if (d.bgPreset != 1) c[0] = d.bgColor[0], c[1] = d.bgColor[1], c[2] = d.bgColor[2];
  if (isLab(d)) labToRgb(d, c);
  r.imageData.resize(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < r.imageData.size(); i += 4)
    r.imageData[i] = 255, r.imageData[i + 1] = c[0], r.imageData[i + 2] = c[1], r.imageData[i + 3] = c[2];
  r.packRleImageData();
  std::vector<unsigned char>().swap(r.imageData);
  psd->layers.push_back(std::move(r));
}

void addCanvasTextureLayer_forPSD(psdlib::Psd* psd, int di, bool bottom) {
  if (!paperTextureApplies(doc[di], bottom)) return;
}

void addMask(int di, int arrange, psdlib::Layer& r) {
  r.hasMask = false;
  _DOCUMENT& d = doc[di];
  if (arrange >= d.numOflayers - 1) return;
  const int ms = d.findId(arrange + 1);
  if (ms < 0 || !d.layers[ms].mask) return;
  const _layer& m = d.layers[ms];
  r.hasMask = true;
  r.maskDefaultColor = m.maskDefault == 0 ? 255 : 0;
  r.maskFlags = uint8_t((m.chained ? 0 : 1) | (m.visible ? 0 : 2));
  int64_t left, top, w, h;
  if (!tileRect(m, left, top, w, h)) {
    r.maskTop = r.maskLeft = r.maskBottom = r.maskRight = 0;
    r.maskData.clear();
    return;
  }
  r.maskLeft = int32_t(left), r.maskTop = int32_t(top);
  r.maskRight = int32_t(left + w), r.maskBottom = int32_t(top + h);
  r.maskData.assign(size_t(w) * size_t(h), m.maskDefault ? 0 : 255);
  for (int ty = m.minTileY; ty <= m.maxTileY; ty++)
    for (int tx = m.minTileX; tx <= m.maxTileX; tx++) {
      const uint8_t* t = m.tiles.dataAt(ty * TILES_PER_SIDE + tx);
      if (!t) continue;
      const size_t ox = size_t(tx - m.minTileX) * T, oy = size_t(ty - m.minTileY) * T;
      for (int y = 0; y < T; y++) {
        const uint8_t* s = t + size_t(y) * T * 4;
        uint8_t* o = r.maskData.data() + (oy + y) * size_t(w) + ox;
        for (int x = 0; x < T; x++, s += 4) o[x] = getBufGammacor(s);
      }
    }
}

int getSubFoldsNum(int di) {
  _DOCUMENT& d = doc[di];
  if (!d.layers) return 0;
  int L = savedCurrentLayer(d);
  if (L < 0 || L >= LAYER_SLOTS) return 0;
  if (d.layers[L].mask) {
    L = d.findId(d.layers[L].arrange - 1);
    if (L < 0) return 0;
  }
  const int a = d.layers[L].arrange;
  int index = a;
  for (int p = 0; p < a; p++) {
    const int s = d.findId(p);
    if (s < 0) continue;
    if (d.layers[s].folder) index++;
    if (d.layers[s].mask) index--;
  }
  for (int f = d.layers[L].parent, guard = 0; f >= 0 && f < LAYER_SLOTS && guard < LAYER_SLOTS;
       f = d.layers[f].parent, guard++)
    index++;
  if (d.layers[L].folder) index++;
  // the records written below the document's own layers count as well
  if (d.bgPreset != 0) index++;
  if (paperTextureApplies(d, true)) index++;
  return index;
}

void createImageResources(int di) {
  _DOCUMENT& d = doc[di];
  const int target = getSubFoldsNum(di);
  if (d.psdResourcesSize == 1) return;
  if (d.psdResourcesSize == 0 || !d.psdResources) {
    static const uint8_t tmpl[42] = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 1, 0, 2,
                                     0,   0,   0,   0,   0,    1,    0, 2, '8', 'B', 'I', 'M', 0x04, 0x00, 0, 0,
                                     0,   0,   0,   2,   0,    0};
    delete[] d.psdResources;
    d.psdResources = new uint8_t[42];
    std::memcpy(d.psdResources, tmpl, 42);
    d.psdResourcesSize = 42;
  }
  uint8_t* b = d.psdResources;
  const int64_t size = d.psdResourcesSize;
  int64_t p = 0;
  while (p + 6 < size - 1) {
    if (std::memcmp(b + p, "8BIM", 4) != 0) break;
    const int id = b[p + 4] << 8 | b[p + 5];
    int64_t q = p + 6;
    q += (1 + int64_t(b[q]) + 1) & ~int64_t(1);
    if (q + 4 > size) break;
    const int64_t ds = int64_t(uint32_t(b[q] << 24 | b[q + 1] << 16 | b[q + 2] << 8 | b[q + 3]));
    q += 4;
    if (q + ds > size) break;
    if (id == 1005 && ds == 16) {
      b[q] = uint8_t(d.dpi >> 8), b[q + 1] = uint8_t(d.dpi);
      b[q + 2] = b[q + 3] = 0;
      b[q + 8] = uint8_t(d.dpi >> 8), b[q + 9] = uint8_t(d.dpi);
      b[q + 10] = b[q + 11] = 0;
    } else if (id == 1024 && ds == 2) {
      b[q] = uint8_t(target >> 8), b[q + 1] = uint8_t(target);
    }
    p = q + ds + (ds & 1);
  }
}

// ---- Entry points -----------------------------------------------------------------------------

bool savePsdFormat(const wchar_t* path) {
  Crumb crumb("savePsdFormat");
  mthr.savepsd.waitForFileSaving_withHDD();
  resetAutosaveTimer();
  progress(0, 1);
  _DOCUMENT* current = currentDoc();
  if (!current) return false;
  _DOCUMENT& d = *current;
  int result = psdlib::PSD_OK;
  try {
    psdlib::Psd psd;
    copyResources(psd, cd);
    mtry.addToStrLabel("1");
    if (!d.renderData) {
      if (!changeDocMem()) return false;
      d.refresh();
      d.makeRenderData();
    }
    psd.width = d.canvas.width, psd.height = d.canvas.height;
    if (!mergedImage(d, psd.imageData)) return false;
    mtry.addToStrLabel("2");
    Export e{cd, false};
    const int current = d.CL;
    buildRecords(psd, e);
    d.CL = current;
    mtry.addToStrLabel("3");
    result = psd.savePsd(path, 1);
    mtry.addToStrLabel("4");
  } catch (const std::bad_alloc&) {
    reportNotEnoughMemory();
    return false;
  }
  if (result != psdlib::PSD_OK) {
    MessageBoxW(0, std::wstring(L"Can not save the file ") + path + L". The file on disk was not changed.", L"Error", 0);
    return false;
  }
  d.modifiedState = 0;
  return true;
}

std::vector<uint8_t> psdDocumentBlocks(int di) {
  createImageResources(di);
  _DOCUMENT& d = doc[di];
  try {
    if (!mergedImage(d, backgroundMerged)) backgroundMerged.clear();
  } catch (const std::bad_alloc&) {
    backgroundMerged.clear();
  }
  if (!d.psdResources || d.psdResourcesSize <= 0) return {};
  return std::vector<uint8_t>(d.psdResources, d.psdResources + d.psdResourcesSize);
}

bool savePsdFormat_THREAD(const wchar_t* path) {
  _savepsdthread& saver = mthr.savepsd;
  const int di = saver.docSaving.load();
  resetAutosaveTimer();
  bool ok = false;
  if (doc && di >= 0 && di < DOC_SLOTS && doc[di].layers) {
    _DOCUMENT& d = doc[di];
    try {
      psdlib::Psd psd;
      const std::vector<uint8_t>& resources = saver.documentBlocks;  // taken before the writer started
      psd.setResources(resources.data(), int32_t(resources.size()));
      psd.width = d.canvas.width, psd.height = d.canvas.height;
      // without the picture the main thread made, the display composite is better than none
      if (backgroundMerged.size() == size_t(psd.width) * size_t(psd.height) * 4) psd.imageData.swap(backgroundMerged);
      else copyComposite(psd, d);
      saver.renderDataInUse.exchange(0);
      Export e{di, true};
      buildRecords(psd, e);
      ok = psd.savePsd(path, 1) == psdlib::PSD_OK;
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  std::vector<uint8_t>().swap(backgroundMerged);
  saver.renderDataInUse.exchange(0);
  return ok;
}
