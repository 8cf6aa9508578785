// Raster files and documents: an image becomes a document or fills a layer, and a document's
// picture becomes a BMP, JPEG or PNG file.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_docstage.h"
#include "files/_fastexport.h"
#include "files/_rastor.h"
#include "files/_savefile.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "windows/_collib.h"

namespace {

// ---- Seams to parts that are not built yet ----

int jpgQualityNow() { return int(fastexport.jpgQuality); }

// Decoded pictures are B, G, R, A.
void rgbToLabInPlace(unsigned char* p, size_t pixels) {
  for (size_t i = 0; i < pixels; i++, p += 4) {
    uint8_t c[3] = {p[2], p[1], p[0]};
    mlab.RGB2LAB_table(c);
    p[2] = c[0], p[1] = c[1], p[0] = c[2];
  }
}

// Through the set of the document's own mode: the JPEG copy is encoded on the save thread.
void labToRgbInPlace(unsigned char* p, int w, int h, int colorMode) { mlab.convertLABbufferToRGB(w, h, p, p, colorMode); }

void switchPaintColours(int from, int to) { mlab.changeMaincolor(from, to); }

// pending: the paper texture's on, background and over-the-layers flags (_doctex) and its
// overlay (refresh, addOverlayLayer over the whole canvas, refresh); no document has one yet.
bool paperTextureOn(const _DOCUMENT&) { return false; }
bool paperTextureBackground(const _DOCUMENT&) { return false; }
bool paperTextureOver(const _DOCUMENT&) { return false; }
void paperTextureOverlay(_DOCUMENT&, unsigned char*) {}

void rebuildRenderData(_DOCUMENT& d) {
  d.refresh();
  d.rebuildRenderData_split0();
}

bool isLab(const _DOCUMENT& d) { return d.colorMode == 1 || d.colorMode == 2; }

void showError(const wchar_t* text, const wchar_t* caption) { MessageBoxW(0, text, caption, 0); }

}  // namespace

// Every saved layer flattened onto transparency over the whole canvas, masks and folders included.
bool flattenOntoTransparency(_DOCUMENT& d, unsigned char* buffer) {
  _rectd all{0, 0, d.canvas.docWidth, d.canvas.docHeight};
  return d.createBufferForPngFromTo_withMaskFolds(0, int(savedStack(d).size()) - 1, all, buffer, 0);
}

namespace {

// The decoded file as B, G, R, A; null after `why` was set (or the user was told, `why` empty).
unsigned char* decodeToBgra(const wchar_t* path, int kind, int& w, int& h, std::wstring& why) {
  why.clear();
  int n = 0;
  unsigned char* pixels = rastorDecodeKind(path, kind, w, h, n);
  if (!pixels) {
    const std::string failure = rastorFailure();
    if (failure == "out of memory" || failure.find("outofmem") != std::string::npos)
      why = L"the picture is too large for the memory.";
    else if (failure.find("too large") != std::string::npos)
      why = L"the picture is larger than a canvas can be.";
    else
      why = L"it is not a picture the program can read, or it is damaged.";
    return nullptr;
  }
  // PNG keeps its alpha; BMP, JPEG and three-channel pictures are opaque.
  unsigned char* bgra = rastorToBgra(pixels, w, h, n, kind == RASTOR_PNG);
  std::free(pixels);
  if (!bgra) why = L"the picture is too large for the memory.";
  return bgra;
}

}  // namespace

bool loadRasterIntoLayer(const wchar_t* path, int kind, _layer& layer, std::wstring& why) {
  mthr.savepsd.waitForFileSaving_withHDD();
  int w = 0, h = 0;
  unsigned char* bgra = decodeToBgra(path, kind, w, h, why);
  if (!bgra) return false;
  if (doc && isLab(doc[cd])) rgbToLabInPlace(bgra, size_t(w) * size_t(h));
  layer.loadFon(w, h, bgra);
  std::free(bgra);
  return true;
}

bool loadBmpJpg(const wchar_t* path, _layer* layer, bool asNewDoc, int kind) {
  if (asNewDoc) return loadPicture(_openRequest{path ? path : L""}) == OPEN_LOADED;
  if (!layer) return false;
  std::wstring why;
  if (loadRasterIntoLayer(path, kind, *layer, why)) return true;
  showError(openRefusalText(path, why).c_str(), L"Error");
  return false;
}

bool loadRasterDocument(const wchar_t* path, int kind, int target, std::wstring& why) {
  int w = 0, h = 0;
  unsigned char* bgra = decodeToBgra(path, kind, w, h, why);
  if (!bgra) return false;
  _docStage st;
  if (!st.makeLayers(w, h)) {
    std::free(bgra);
    why = L"the picture is too large for the memory.";
    return false;
  }
  st.count = 1;
  st.layers[0].init(w, h, 999);  // no thumbnail texture for a staged layer
  st.layers[0].id = 0;
  st.layers[0].arrange = 0;
  st.layers[0].name = L"Layer 0";
  st.layers[0].loadFon(w, h, bgra);
  std::free(bgra);
  const int oldMode = doc ? doc[cd].colorMode : 0;
  if (!applyDocumentStage(st, target)) return false;  // told by the document life cycle
  cd = target;
  _DOCUMENT& d = doc[target];
  switchPaintColours(oldMode, d.colorMode);
  // The composite is built from the layer once the open command has given it to the display.
  d.layers[0].makePreviewTexture();
  d.refresh();
  return true;
}

int saveBmpJpg(const wchar_t* path, int kind) {
  if (kind != RASTOR_BMP && kind != RASTOR_JPG && kind != RASTOR_PNG) return 1;
  if (!doc || !doc[cd].layers) return 0;
  _DOCUMENT& d = doc[cd];
  const int w = d.canvas.width, h = d.canvas.height;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (w <= 0 || h <= 0) return 0;

  if (paperTextureOn(d) && paperTextureOver(d) && d.renderData) paperTextureOverlay(d, d.renderData);

  std::vector<unsigned char> copy;
  const unsigned char* pixels = d.renderData;
  bool fromComposite = kind != RASTOR_PNG || (paperTextureOn(d) && paperTextureBackground(d));
  try {
    if (!fromComposite) {
      copy.resize(bytes);
      if (!flattenOntoTransparency(d, copy.data())) return 0;
      if (paperTextureOn(d) && paperTextureOver(d)) paperTextureOverlay(d, copy.data());
      pixels = copy.data();
    } else if (isLab(d) && pixels) {
      copy.assign(pixels, pixels + bytes);
      pixels = copy.data();
    }
  } catch (const std::bad_alloc&) {
    reportNotEnoughMemory();
    return 0;
  }
  if (!pixels) return 0;
  if (isLab(d)) labToRgbInPlace(copy.data(), w, h, d.colorMode);

  const int result = rastorWriteKind(path, kind, w, h, pixels, jpgQualityNow());
  if (kind == RASTOR_PNG) rebuildRenderData(d);
  return result;
}

bool saveJpgFormat_THREAD(const wchar_t* path) {
  _savepsdthread& saver = mthr.savepsd;
  const int index = saver.docSaving.load();
  std::vector<unsigned char> copy;
  int w = 0, h = 0;
  bool lab = false;
  int mode = 0;
  if (doc && index >= 0 && index < DOC_SLOTS && doc[index].renderData) {
    _DOCUMENT& d = doc[index];
    w = d.canvas.width;
    h = d.canvas.height;
    lab = isLab(d);
    mode = d.colorMode;
    try {
      copy.assign(d.renderData, d.renderData + size_t(w) * size_t(h) * 4);
    } catch (const std::bad_alloc&) {
      copy.clear();
    }
  }
  // The main thread may paint again while the copy is encoded.
  saver.renderDataInUse.store(0);
  saver.docSaving.store(-1);
  saver.layerSaving.store(-1);
  if (copy.empty()) return false;
  if (lab) labToRgbInPlace(copy.data(), w, h, mode);
  return jpgEncodeFile(path, w, h, copy.data(), 100);
}

int saveLayer(const wchar_t* path, int layer) {
  if (!doc || !doc[cd].layers || layer < 0 || layer >= LAYER_SLOTS) return 0;
  _DOCUMENT& d = doc[cd];
  const int w = d.canvas.width, h = d.canvas.height;
  std::vector<unsigned char> buf;
  try {
    buf.resize(size_t(w) * size_t(h) * 4);
  } catch (const std::bad_alloc&) {
    reportNotEnoughMemory();
    return 0;
  }
  // Pixel by pixel as getPixelsFromLayer reads them (empty tiles give 0), by coordinates: a
  // byte index of a large canvas does not fit in an int.
  const _layer& l = d.layers[layer];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* out = &buf[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (const uint8_t* p = l.pixelAt(x, y)) std::memcpy(out, p, 4);
      if (out[3] == 254) out[3] = 255;
    }
  return rastorWritePng(path, w, h, buf.data()) ? 1 : 0;
}

bool loadLayer(const wchar_t* path, int layer) {
  if (!doc || !doc[cd].layers || layer < 0 || layer >= LAYER_SLOTS) return false;
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = rastorDecodeKind(path, RASTOR_PNG, w, h, n);
  if (!pixels || n != 4) {
    std::free(pixels);
    showError(L"Can not load mixer.png", L"Error");
    return false;
  }
  unsigned char* bgra = rastorToBgra(pixels, w, h, n, true);
  std::free(pixels);
  if (!bgra) return false;
  doc[cd].layers[layer].loadFon(w, h, bgra);
  std::free(bgra);
  return true;
}
