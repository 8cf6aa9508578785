// The document record's buffers, its slot table look-ups and memory release (the rest in
// _DOCUMENT-*.cpp; see the map in _DOCUMENT.h).
#include "document/_DOCUMENT.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include "brush/_globtemp.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"

namespace {

template <typename T>
void freeArray(T*& p) {
  delete[] p;
  p = nullptr;
}

// Allocations that tests make fail: the n-th next canvas buffer (0 none).
std::atomic<int> failCanvasAllocAt{0};

constexpr uint64_t HUGE_PAGE = 2u << 20;

// The four canvas buffers (underlayer, renderData, ldataf, dabBuffer16) come from malloc and go
// back with free; null when memory ran out. A buffer that must start zeroed comes from calloc:
// the kernel hands out zero pages on first touch, so only what a stroke writes is ever paid for.
// A large buffer that is filled or composited whole is asked for in huge pages: the time to make
// a canvas is its first touch, and 4 KB page faults made that several times slower.
template <typename T>
T* allocCanvas(uint64_t bytes, bool zeroed) {
  if (bytes == 0 || bytes > SIZE_MAX - HUGE_PAGE) return nullptr;
  if (failCanvasAllocAt.load() > 0 && failCanvasAllocAt.fetch_sub(1) == 1) return nullptr;
  if (zeroed) return static_cast<T*>(std::calloc(size_t(bytes), 1));
#ifdef MADV_HUGEPAGE
  if (bytes >= HUGE_PAGE) {
    const size_t n = size_t((bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE);
    void* p = std::aligned_alloc(size_t(HUGE_PAGE), n);
    if (p) madvise(p, n, MADV_HUGEPAGE);  // only advice: a refusal leaves ordinary pages
    return static_cast<T*>(p);
  }
#endif
  return static_cast<T*>(std::malloc(size_t(bytes)));
}

template <typename T>
void freeCanvas(T*& p) {
  std::free(p);
  p = nullptr;
}

// Canvases from this many pixels on are filled in row slices on the worker pool: first touch of
// fresh pages is what fills cost, and it spreads over cores.
constexpr uint64_t POOL_FILL_PIXELS = 1u << 18;

// Runs fn(y0, y1) over the document's canvas rows, in slices on the pool when the canvas is large
// and the pool is on, else in one piece on this thread. fn must only touch its own rows.
template <typename F>
void forCanvasRows(const _DOCUMENT& d, F fn) {
  const int rows = d.canvas.height;
  if (rows <= 0) return;
  if (!opt.multiThreading || mthr.liveWorkers() < 2 || d.canvasBytes(1) < POOL_FILL_PIXELS) {
    fn(0, rows);
    return;
  }
  struct Ctx {
    F* fn;
    int rows;
  } ctx{&fn, rows};
  mthr.makeFunc(
      [](void* c, int worker) {
        auto* x = static_cast<Ctx*>(c);
        int from, to;
        mthr.getSlice(worker, x->rows, &from, &to);
        if (from < to) (*x->fn)(from, to);
      },
      &ctx);
}

// fillBufferByBgc of a whole canvas buffer, with the rows filled on the pool.
void fillCanvasByBgc(_DOCUMENT& d, uint8_t* buffer) {
  if (!buffer) return;
  const int w = d.canvas.width;
  forCanvasRows(d, [&d, buffer, w](int y0, int y1) {
    for (int y = y0; y < y1; y++) d.fillBufferByBgc_putw(buffer + size_t(y) * size_t(w) * 4, w);
  });
  d.doctex.addOverlayLayer(buffer, 0, 0, d.canvas.width, d.canvas.height, true);
}

}  // namespace

void failCanvasAllocationForTest(int n) { failCanvasAllocAt.store(n > 0 ? n : 0); }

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
  freeCanvas(underlayer);
  freeCanvas(ldataf);
  freeCanvas(dabBuffer16);
  freeCanvas(renderData);
  dropSelection();
  freeArray(cutMerged);
  freeArray(cutMaskPreview);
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
  changeCount++;  // new content: a save still finishing in this slot is not about it
  selectEnable = 0;
  numOflayers = count;
  guideMode = -1;
  ruler = _ruler();
  guides = _guides();
  rulerPlacePending = 1;
  rulersFirstUse = 1;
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
    underlayer = allocCanvas<uint8_t>(canvasBytes(4), false);
    ldataf = allocCanvas<uint16_t>(canvasBytes(8), false);
    dabBuffer16 = allocCanvas<uint16_t>(canvasBytes(2), true);  // zero as it comes
    renderData = allocCanvas<uint8_t>(canvasBytes(4), false);   // content undefined until composited
    ok = underlayer && ldataf && dabBuffer16 && renderData;
  }
  if (!ok) {
    freeBuffers();
    numOflayers = 0;
    reportNotEnoughMemory();
    return false;
  }
  fillCanvasByBgc(*this, underlayer);
  // pending: mirrors := a new array of one symmetry record.
  clearLdataf();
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
  kalei.init();
  kalei.resetPosition(docIndex);
  rulerStates.clearAllStates();
  qmask = _qmask();
  // pending: time-lapse document index, solo state reinit.
  return true;
}

void _DOCUMENT::deleteDoc() {
  Crumb crumb("deleteDoc");
  if (mthr.savepsd.docSaving.load() == docIndex) mthr.savepsd.waitForFileSaving_withHDD();
  freeBuffers();
}

void _DOCUMENT::clearLdataf() {
  if (!ldataf || canvasBytes(1) == 0) return;
  uint16_t* const buf = ldataf;
  const uint64_t w = uint64_t(canvas.width);
  forCanvasRows(*this, [buf, w](int y0, int y1) {
    uint16_t* p = buf + uint64_t(y0) * w * 4;
    for (uint64_t i = 0, n = uint64_t(y1 - y0) * w; i < n; i++, p += 4) emptyStrokePixel(p);
  });
}

void _DOCUMENT::fillUnderlayerByBgc() { fillBufferByBgc(underlayer); }

bool _DOCUMENT::temporaryFreeMemory(bool release, bool releaseView, bool releaseRenderData) {
  Crumb crumb("temporaryFreeMemory");
  if (placingImages) return true;
  if (release) {
    if (releaseRenderData) {
      mthr.savepsd.waitForRenderdataRelease();
      freeCanvas(renderData);
    }
    freeCanvas(ldataf);
    freeCanvas(dabBuffer16);
    if (releaseView) {
      // pending: the view tiles of the document shown in the reference panel are kept.
      canvas.deleteTiles();
      canvas.freeStaging();
    }
    return true;
  }
  if (!renderData) renderData = allocCanvas<uint8_t>(canvasBytes(4), false);
  if (!ldataf) ldataf = allocCanvas<uint16_t>(canvasBytes(8), false);
  if (dabBuffer16)
    std::memset(dabBuffer16, 0, canvasBytes(2));
  else
    dabBuffer16 = allocCanvas<uint16_t>(canvasBytes(2), true);
  if (!renderData || !ldataf || !dabBuffer16) {
    freeCanvas(ldataf);
    freeCanvas(dabBuffer16);
    reportNotEnoughMemory();
    return false;
  }
  clearLdataf();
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
    d.ldataf = allocCanvas<uint16_t>(d.canvasBytes(8), false);
    if (d.dabBuffer16)
      std::memset(d.dabBuffer16, 0, d.canvasBytes(2));
    else
      d.dabBuffer16 = allocCanvas<uint16_t>(d.canvasBytes(2), true);
    if (!d.ldataf || !d.dabBuffer16) {
      freeCanvas(d.ldataf);
      freeCanvas(d.dabBuffer16);
      reportNotEnoughMemory();
      return false;
    }
    d.clearLdataf();
  }
  if (!d.renderData || !d.underlayer) {
    d.refresh();
    d.splitNext = 0;
    d.splitRedrawAll = 1;
    d.splitPending = 1;
    freeCanvas(d.underlayer);
    freeCanvas(d.renderData);
    d.underlayer = allocCanvas<uint8_t>(d.canvasBytes(4), false);
    d.renderData = allocCanvas<uint8_t>(d.canvasBytes(4), false);
    if (!d.underlayer || !d.renderData) {
      freeCanvas(d.underlayer);
      freeCanvas(d.renderData);
      d.splitPending = 0;
      reportNotEnoughMemory();
      return false;
    }
    fillCanvasByBgc(d, d.underlayer);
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

_DOCUMENT* docOf(const _canvas* v) {
  for (int i = 0; doc && v && i < DOC_SLOTS; i++)
    if (&doc[i].canvas == v) return &doc[i];
  return nullptr;
}

_DOCUMENT* docOf(const _ctrlz* h) {
  if (!doc || !h || h->docIndex < 0 || h->docIndex >= DOC_SLOTS) return nullptr;
  _DOCUMENT& d = doc[h->docIndex];
  return &d.undoHistory == h ? &d : nullptr;
}

_DOCUMENT* docOf(const _lbundle* b) {
  for (int i = 0; doc && b && i < DOC_SLOTS; i++)
    if (&doc[i].lbundle == b) return &doc[i];
  return nullptr;
}

bool _DOCUMENT::quickMaskOn() const { return qmask.active != 0; }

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
