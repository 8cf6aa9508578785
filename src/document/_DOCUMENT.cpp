#include "document/_DOCUMENT.h"

#include <cstring>
#include <new>

#include <sys/sysinfo.h>

#include "brush/_globtemp.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"

namespace {

template <typename T>
void freeArray(T*& p) {
  delete[] p;
  p = nullptr;
}

// A buffer of `bytes` bytes as T[], or null when memory ran out.
template <typename T>
T* tryAlloc(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX) return nullptr;
  return new (std::nothrow) T[size_t(bytes / sizeof(T))];
}

// The function's name on the error trap's breadcrumb while it runs.
class Crumb {
 public:
  explicit Crumb(const char* name) { mtry.addToStr(name); }
  ~Crumb() { mtry.popBack(); }
  Crumb(const Crumb&) = delete;
  Crumb& operator=(const Crumb&) = delete;
};

}  // namespace

_DOCUMENT::~_DOCUMENT() {
  freeBuffers();
  freeArray(psdResources);
  freeArray(psdExtra);
}

uint64_t _DOCUMENT::canvasBytes(int bytesPerPixel) const {
  if (canvas.width <= 0 || canvas.height <= 0) return 0;
  return uint64_t(canvas.width) * uint64_t(canvas.height) * uint64_t(bytesPerPixel);
}

void _DOCUMENT::freeBuffers() {
  // while the layers still exist, so that slots kept for undo are released with the records
  undoHistory.clearAllCtrlzMemory();
  freeArray(underlayer);
  freeArray(ldataf);
  freeArray(dabBuffer16);
  freeArray(renderData);
  freeArray(selectMask);
  // pending: the selection outline is emptied.
  freeArray(cutData);
  freeArray(cutMask);
  canvas.deleteTiles();
  canvas.freeStaging();
  if (layers) {
    delete[] layers;
    layers = nullptr;
  }
  for (auto& e : compositeCache) freeArray(e.buffer);
  // pending: the symmetry array, ruler set-ups, paper texture and tab thumbnail are released.
}

bool _DOCUMENT::init(int width, int height, int count) {
  Crumb crumb("init");
  if (layers) freeBuffers();  // an occupied slot is emptied first rather than leaked
  path.clear();
  name = L"Untitled";
  colorMode = 0;
  bgColor[0] = bgColor[1] = bgColor[2] = bgColor[3] = 255;
  bgPreset = 0;
  // pending: paper texture init (doctex.init(docIndex)) and the thumbnail's document index.
  undoHistory.docIndex = docIndex;
  undoHistory.clearAllCtrlzMemory();
  modifiedState = 0;
  selectOn = 0;
  numOflayers = count;
  guideMode = -1;
  refLayer = 0;
  needRedraw.exchange(0);
  viewMirrored = 0;
  splitPending = 0;
  splitRedrawAll = 0;
  moveState = 0;
  fastExportFirst = 1;
  CL = 0;

  if (width <= 0 || height <= 0 || count < 0 || count > LAYER_SLOTS) return false;
  // underlayer 4, renderData 4, ldataf 8 and dabBuffer16 2 bytes per pixel
  if (!machineCanHold(uint64_t(width) * uint64_t(height) * 18u)) {
    numOflayers = 0;
    reportNotEnoughMemory();
    return false;
  }

  // Every large allocation is checked: a canvas the machine cannot hold leaves the slot free and
  // tells the user, instead of failing in the middle of the main loop.
  bool ok = true;
  try {
    canvas.init(width, height);
    layers = new _layer[LAYER_SLOTS];
    for (int i = 0; i < count; i++) {
      layers[i].arrange = i;
      layers[i].init(width, height, i);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (ok) {
    underlayer = tryAlloc<uint8_t>(canvasBytes(4));
    ldataf = tryAlloc<uint16_t>(canvasBytes(8));
    dabBuffer16 = tryAlloc<uint16_t>(canvasBytes(2));
    renderData = tryAlloc<uint8_t>(canvasBytes(4));
    ok = underlayer && ldataf && dabBuffer16 && renderData;
  }
  if (!ok) {
    freeBuffers();
    numOflayers = 0;
    reportNotEnoughMemory();
    return false;
  }
  fillBufferByBgc(underlayer);
  // pending: mirrors := a new array of one symmetry record.
  clearLdataf();
  std::memset(dabBuffer16, 0, canvasBytes(2));
  rowBytes = canvas.width * 4;
  for (auto& e : compositeCache) e.buffer = nullptr;
  // pending: the preview texture of slot 0 is made with the shader engine's current-layer flag
  // cleared, then the flag set again.
  if (count > 0) layers[0].makePreviewTexture();
  freeArray(psdResources);
  freeArray(psdExtra);
  psdResourcesSize = psdExtraSize = 0;
  dpi = 72;
  lbundle.arr.assign(1, CL);
  docstat = _docstat();
  docstat.start();
  kalei = _kalei();
  rulerStates.clearAllStates();
  // pending: kaleidoscope position, time-lapse document index, quick mask off, solo state reinit.
  return true;
}

void _DOCUMENT::deleteDoc() {
  Crumb crumb("deleteDoc");
  if (mthr.savepsd.docSaving.load() == docIndex) mthr.savepsd.waitForFileSaving_withHDD();
  freeBuffers();
}

void _DOCUMENT::clearLdataf() {
  if (!ldataf) return;
  uint64_t n = canvasBytes(1);
  for (uint64_t i = 0; i < n; i++) {
    uint16_t* p = ldataf + i * 4;
    p[0] = 0;
    p[1] = 1;
    p[2] = 0;
    p[3] = 0;
  }
}

void _DOCUMENT::fillUnderlayerByBgc() { fillBufferByBgc(underlayer); }

bool _DOCUMENT::temporaryFreeMemory(bool release, bool releaseView, bool releaseRenderData) {
  Crumb crumb("temporaryFreeMemory");
  if (gtemp.placing) return true;  // images are being placed into the document
  if (release) {
    if (releaseRenderData) {
      mthr.savepsd.waitForRenderdataRelease();
      freeArray(renderData);
    }
    freeArray(ldataf);
    freeArray(dabBuffer16);
    if (releaseView) {
      // pending: the view tiles of the document shown in the reference panel are kept.
      canvas.deleteTiles();
      canvas.freeStaging();
    }
    return true;
  }
  if (!renderData) renderData = tryAlloc<uint8_t>(canvasBytes(4));
  if (!ldataf) ldataf = tryAlloc<uint16_t>(canvasBytes(8));
  if (!dabBuffer16) dabBuffer16 = tryAlloc<uint16_t>(canvasBytes(2));
  if (!renderData || !ldataf || !dabBuffer16) {
    freeArray(ldataf);
    freeArray(dabBuffer16);
    reportNotEnoughMemory();
    return false;
  }
  clearLdataf();
  std::memset(dabBuffer16, 0, canvasBytes(2));
  try {
    if (!canvas.tiles)
      canvas.init(canvas.width, canvas.height);
    else if (!canvas.staging) {
      size_t n = size_t(canvas.tileSize) * canvas.tileSize * 4;
      canvas.staging = new uint8_t[n];
      std::memset(canvas.staging, 255, n);
    }
  } catch (const std::bad_alloc&) {
    reportNotEnoughMemory();
    return false;
  }
  refresh();
  return true;
}

bool changeDocMem() {
  Crumb crumb("changeDocMem");
  if (!doc) return false;
  _DOCUMENT& d = doc[cd];
  try {
    d.canvas.init(d.canvas.width, d.canvas.height);
  } catch (const std::bad_alloc&) {
    reportNotEnoughMemory();
    return false;
  }
  // pending: the paper texture is rebuilt when enabled and the symmetry count adjusted.
  if (!d.ldataf) {
    d.ldataf = tryAlloc<uint16_t>(d.canvasBytes(8));
    d.dabBuffer16 = d.dabBuffer16 ? d.dabBuffer16 : tryAlloc<uint16_t>(d.canvasBytes(2));
    if (!d.ldataf || !d.dabBuffer16) {
      freeArray(d.ldataf);
      freeArray(d.dabBuffer16);
      reportNotEnoughMemory();
      return false;
    }
    d.clearLdataf();
    std::memset(d.dabBuffer16, 0, d.canvasBytes(2));
  }
  if (!d.renderData || !d.underlayer) {
    d.refresh();
    d.splitNext = 0;
    d.splitRedrawAll = 1;
    d.splitPending = 1;
    freeArray(d.underlayer);
    freeArray(d.renderData);
    d.underlayer = tryAlloc<uint8_t>(d.canvasBytes(4));
    d.renderData = tryAlloc<uint8_t>(d.canvasBytes(4));
    if (!d.underlayer || !d.renderData) {
      freeArray(d.underlayer);
      freeArray(d.renderData);
      d.splitPending = 0;
      reportNotEnoughMemory();
      return false;
    }
    d.fillBufferByBgc(d.underlayer);
  }
  return true;
}

void _DOCUMENT::deleteDocSwap() {
  Crumb crumb("deleteDocSwap");
  mthr.savepsd.waitForRenderdataRelease();
  // pending: the tab thumbnail is rendered (docmenuprev.makeTexture) and, unless this document
  // is the reference panel's, the view tiles are deleted; the paper texture's pixels go too.
  canvas.deleteTiles();
  canvas.freeStaging();
}

// ---------------------------------------------------------------------------------------------
// Stack queries

int _DOCUMENT::findId(int pos) const {
  if (pos < 0 || !layers) return -3;
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange == pos) return s;
  return -3;
}

bool _DOCUMENT::layerInFolder(int slot, int folder) const {
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return false;
  // The parent chain is at most LAYER_SLOTS long; a damaged chain cannot loop forever.
  int p = layers[slot].parent;
  for (int guard = 0; p >= 0 && p < LAYER_SLOTS && guard < LAYER_SLOTS; guard++) {
    if (p == folder) return true;
    p = layers[p].parent;
  }
  return false;
}

_DOCUMENT* docOfLayer(const _layer* l) {
  if (!doc || !l) return nullptr;
  for (int i = 0; i < DOC_SLOTS; i++) {
    const _layer* base = doc[i].layers;
    if (base && l >= base && l < base + LAYER_SLOTS) return &doc[i];
  }
  return nullptr;
}

bool _DOCUMENT::quickMaskOn() const {
  // pending: the first byte of the quick-mask record.
  return false;
}

void reportNotEnoughMemory() {
  MessageBoxW(0, L"Not enough memory", L"Tessaro Studio", 0);
}

// Linux hands out address space freely and kills the process when it is touched, so a size that
// can never fit is refused before anything is allocated.
bool machineCanHold(uint64_t bytes) {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return true;
  uint64_t total = (uint64_t(si.totalram) + uint64_t(si.totalswap)) * si.mem_unit;
  return bytes < total;
}
