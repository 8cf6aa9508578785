// Document life cycle: documents made, replaced, switched and closed in the slots 1..9, images
// placed as layers, and the view fitted to the window.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "brush/_globtemp.h"
#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "files/_rastor.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "windows/_mydialogbox.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "ui/_canvaspresets.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "windows/_wnd-up.h"

namespace {

constexpr int W_COLORPICKER = 4, W_TOPMENU = 6, W_NAVIGATOR = 8, W_LAYERS = 9, W_UP = 18, W_REF = 37;

void markWnd(int id) {
  if (wnd) wnd[id].redraw = 1;
}

bool recorderRefuses() { return script && script->deny(); }

// ---- Seams to parts that are not built yet ----

// The document the reference panel shows (-1 none); a scratch value without an interface.
int& referenceDoc() {
  static int none = -1;
  if (irf) return irf->ref.document;
  none = -1;
  return none;
}

// Switching and placing work on plain layers: quick mask is left first.
void confirmQuickMask() {
  if (doc) doc[cd].qmask.Confirm(false);
}

// pending: stops the document's time-lapse recorder (_timelapsevideo::Stop).
void stopTimelapse(_DOCUMENT&) {}

// pending: copies the zoom into the interface's zoom value and stops its zoom animation.
void syncInterfaceZoom(float) {}

// A new layer above the current one, with its undo record; false at the layer limit.
bool newLayerAbove(_DOCUMENT& d) {
  if (!d.layers || !d.canAddLayers(1)) return false;
  const int before = d.numOflayers;
  d.newLayer(0, 0);
  return d.numOflayers == before + 1;
}

// The layer-structure snapshot that makes an image placement one undo step.
void structureSnapshot(_DOCUMENT& d, bool before) { d.undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, before); }

// Decoded pictures are B, G, R, A; the layer takes them in that order.
void rgbToLabBgra(unsigned char* p, size_t pixels) {
  for (size_t i = 0; i < pixels; i++, p += 4) {
    uint8_t c[3] = {p[2], p[1], p[0]};
    mlab.RGB2LAB_table(c);
    p[2] = c[0], p[1] = c[1], p[0] = c[2];
  }
}

// Resets a document's undo history to an empty one keeping 60 steps.
void resetHistory(_DOCUMENT& d) {
  _ctrlz& h = d.undoHistory;
  h.clearAllCtrlzMemory();
  h.num = 0;
  h.top = 0;
  h.first = 0;
  h.size = 60;
  for (auto& q : h.slowQueue) q.row = -1, q.resume = 0;
}

// Makes slot s the current document, empty, width x height. False when memory ran out; the
// previous current document is then shown again.
bool openDocInSlot(int s, int width, int height, const std::wstring& name) {
  const int old = cd;
  if (doc[cd].layers) doc[cd].deleteDocSwap();
  cd = s;
  if (!doc[s].init(width, height, 1)) {
    cd = old;
    if (doc[cd].layers) changeDocMem();
    return false;
  }
  resetHistory(doc[s]);
  doc[s].name = name;
  doc[s].refresh();
  markWnd(W_NAVIGATOR), markWnd(W_COLORPICKER), markWnd(W_TOPMENU), markWnd(W_LAYERS), markWnd(W_UP);
  shad.docInit();
  doc[s].mirrors[0].changeMaxMirrorsNumber();
  return true;
}

// The default canvas preset's size and name.
void defaultPreset(int& w, int& h, std::wstring& name, _canvaspreset& p) {
  p = canvpres.getDefaultList();
  canvpres.getDefaultWH(w, h);
  name = p.docName;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slots

int firstOpenDocument() {
  if (!doc) return -1;
  for (int s = 1; s <= 9; s++)
    if (doc[s].layers) return s;
  return -1;
}

int firstFreeDocument() {
  if (!doc) return -1;
  for (int s = 1; s <= 9; s++)
    if (!doc[s].layers) return s;
  return -1;
}

bool tooManyDocuments() {
  if (!doc) return true;
  for (int s = 1; s <= 9; s++)
    if (!doc[s].layers) return false;
  MessageBoxW(0, L"Too many documents. Please close some", L"Warning", 0);
  return true;
}

bool newDoc(int width, int height, const std::wstring& name) {
  Crumb crumb("newDoc");
  if (!doc || recorderRefuses()) return false;
  const int s = firstFreeDocument();
  if (s < 0) return false;
  return openDocInSlot(s, width, height, name);
}

bool _DOCUMENT::newCanvas(int width, int height, const std::wstring& newName) {
  Crumb crumb("newCanvas");
  if (recorderRefuses()) return false;
  stopTimelapse(*this);
  const int oldW = canvas.docWidth, oldH = canvas.docHeight;
  deleteDoc();
  if (!init(width, height, 1)) {
    // The slot may not stay empty while it is current: an empty document of the old size, else
    // a small one, takes its place.
    if (!init(oldW, oldH, 1)) init(256, 256, 1);
    resetHistory(*this);
    return false;
  }
  canvas.docPutx1 = 0, canvas.docPuty1 = 0, canvas.docPutx2 = width, canvas.docPuty2 = height;
  resetHistory(*this);
  name = newName;
  if (previewlayer) previewlayer->width = width, previewlayer->height = height;
  markWnd(W_LAYERS), markWnd(W_TOPMENU), markWnd(W_COLORPICKER), markWnd(W_UP);
  needRedraw.exchange(1);
  shad.docInit();
  return true;
}

void changeDoc(int from, int to) {
  Crumb crumb("changeDoc");
  if (!doc || recorderRefuses() || from == to) return;
  if (to < 0 || to > 9 || !doc[to].layers) return;
  const int oldMode = doc[cd].colorMode;
  if (from >= 0 && from < DOC_SLOTS && doc[from].layers) doc[cd].deleteDocSwap();
  cd = to;
  _DOCUMENT& d = doc[cd];
  mlab.selectForMode(d.colorMode);
  mlab.changeMaincolor(oldMode, d.colorMode);
  changeDocMem();
  if (oldMode != d.colorMode) rescaleBrushTexture();
  markWnd(W_NAVIGATOR), markWnd(W_TOPMENU), markWnd(W_LAYERS), markWnd(W_COLORPICKER), markWnd(W_UP);
  shad.docInit();
  d.refresh();
  // A rebuild that changeDocMem just scheduled (the underlayer was freed while the document was
  // away) is kept: clearing it would show the background without the layers below.
  if (!d.splitRedrawAll) d.splitPending = 0;
  // pending: raises myclone's flag so the upload does not wait for the saver's render data.
  d.canvas.drawSubImage();
  if (d.refreshOnSwitch) {
    d.refresh();
    d.refreshOnSwitch = 0;
  }
  if (wnd) wnd[W_LAYERS].redrawAgain = 1;
}

void switchToNextDocument() {
  Crumb crumb("switchToNextDocument");
  if (!doc) return;
  confirmQuickMask();
  if (recorderRefuses()) return;
  for (int k = 1; k <= 9; k++) {
    int s = (cd + k) % 10;
    if (s == 0 || s == cd) continue;
    if (doc[s].layers) {
      changeDoc(cd, s);
      return;
    }
  }
}

void switchToPreviousDocument() {
  Crumb crumb("switchToPreviousDocument");
  if (!doc) return;
  confirmQuickMask();
  if (recorderRefuses()) return;
  for (int step = 0; step < 10; step++) {
    int k = cd - step;
    int s = std::min(k > 0 ? k : k + 10, 9);
    if (s == cd) continue;
    if (doc[s].layers) {
      changeDoc(cd, s);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Closing

int _DOCUMENT::closeDoc(int slot, bool ask) {
  Crumb crumb("closeDoc");
  if (!doc || slot < 0 || slot > 9) return 0;
  _DOCUMENT& d = doc[slot];
  if (!d.layers) return 0;
  if (d.modifiedState == 2 && ask) {
    std::wstring text = (loc ? std::wstring(loc[272]) : std::wstring()) + d.name + L" ?";
    mydialogbox.Set(text.c_str(), 0, 2);
    mydialogbox.docIndex = slot;
    return 0;
  }
  const int oldMode = doc[cd].colorMode;
  stopTimelapse(d);
  d.deleteDoc();
  markWnd(W_TOPMENU), markWnd(W_REF);
  if (int& ref = referenceDoc(); ref == cd) {
    ref = -1;
  } else if (ref >= 0 && ref <= 9 && !doc[ref].canvas.tiles) {
    ref = -1;
    markWnd(W_REF);
  }
  if (slot != cd) return 0;
  int next = firstOpenDocument();
  if (next > 0) {
    changeDoc(slot, next);
    return 0;
  }

  // The last document went: a default one takes its place, so one is always open. It is made
  // whatever the recorder says, since no document at all is not a state the program can be in.
  referenceDoc() = -1;
  markWnd(W_REF);
  int w = 0, h = 0;
  std::wstring name;
  _canvaspreset preset;
  defaultPreset(w, h, name, preset);
  cd = 1;
  if (!openDocInSlot(1, w, h, name) && !openDocInSlot(1, 256, 256, name)) return 0;
  // pending: lets the time-lapse recorder start automatic recording for the new document.
  doc[cd].centerCanvas();
  // pending: the preset's paper texture (texture index by name, equateDocsets_cd_texonly,
  // doctex.doEnable, the New window's texture chooser).
  _docset set = canvpres.getDocSet(canvpres.defaultIdx);
  doc[cd].confirmDocSet(set, true);
  mlab.changeMaincolor(oldMode, doc[cd].colorMode);
  doc[cd].dpi = preset.dpi > 0 ? int(preset.dpi) : 72;
  // pending: the interface's unit for document sizes := the preset's unit.
  doc[cd].modifiedState = 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Placing images

int _DOCUMENT::placeImage(const std::vector<std::wstring>& files) {
  Crumb crumb("placeImage");
  if (!layers) return 0;
  confirmQuickMask();
  mthr.savepsd.waitForFileSaving();
  placingImages = 1;
  structureSnapshot(*this, true);
  std::vector<std::wstring> failed;
  int made = 0;
  for (const std::wstring& path : files) {
    std::wstring shortName = path;
    otrezatPath(shortName);
    // Decoded before any layer is made, so a file that cannot be read leaves nothing behind.
    // Documents (own format, PSD) are not images to place: they are named with the failures.
    const int kind = rastorKindForLoad(path);
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = kind >= 0 ? rastorDecodeKind(path.c_str(), kind, w, h, n) : nullptr;
    unsigned char* bgra = pixels ? rastorToBgra(pixels, w, h, n, kind == RASTOR_PNG) : nullptr;
    std::free(pixels);
    if (!bgra || !newLayerAbove(*this)) {
      std::free(bgra);
      failed.push_back(shortName);
      continue;
    }
    if (isColorModeLAB()) rgbToLabBgra(bgra, size_t(w) * size_t(h));
    _layer& l = layers[CL];
    l.loadFon(w, h, bgra);
    std::free(bgra);
    l.makePreviewTexture();
    l.name = deleteExtensionFromPath(shortName);
    made++;
  }
  structureSnapshot(*this, false);
  placingImages = 0;
  if (made > 0) {
    markModified();
    rebuildRenderData_split0();
    refresh();
    markWnd(W_LAYERS);
  }
  if (!failed.empty()) {
    std::wstring text = L"Error opening file";
    for (const std::wstring& f : failed) text += L"\n" + f;
    MessageBoxW(0, text, L"Error", 0);
  }
  return made;
}

void placeImageDialog() {
  Crumb crumb("placeImageDialog");
  if (!doc || cd < 0 || cd >= DOC_SLOTS || !doc[cd].layers || recorderRefuses()) return;
  const std::vector<std::wstring> files = myOpenDialogMulti();
  if (!files.empty()) doc[cd].placeImage(files);
}

// ---------------------------------------------------------------------------------------------
// Fitting the view

namespace {

// Zoom that fits w x h into fw x fh (ties take the height ratio), inside the view's zoom range.
float fitZoom(float fw, float fh, int w, int h) {
  if (w <= 0 || h <= 0) return 1.0f;
  float zw = fw / float(w), zh = fh / float(h);
  return std::clamp(zw < zh ? zw : zh, 0.01f, 30.0f);
}

}  // namespace

void _DOCUMENT::centerCanvas() {
  canvas.offsetX = 0, canvas.offsetY = 0, canvas.rotation = 0;
  const int left = dockedWidth(0), right = dockedWidth(1);
  const float top = topBarsHeight() + 10;
  const float fw = float(WindowWidth - left - right - 20), fh = float(WindowHeight) - top;
  const float z = fitZoom(fw, fh, canvas.docWidth, canvas.docHeight);
  canvas.zoom = z;
  canvas.offsetX = left + 10 + (fw / 2 - z * canvas.docWidth / 2);
  canvas.offsetY = top - 5 + (fh / 2 - z * canvas.docHeight / 2);
  syncInterfaceZoom(z);
  markWnd(W_NAVIGATOR);
}

void _DOCUMENT::centerCanvasWindow() {
  canvas.rotation = 0;
  const float z = fitZoom(float(WindowWidth), float(WindowHeight), canvas.docWidth, canvas.docHeight);
  canvas.zoom = z;
  canvas.offsetX = WindowWidth / 2.0f - z * canvas.docWidth / 2;
  canvas.offsetY = WindowHeight / 2.0f - z * canvas.docHeight / 2;
  syncInterfaceZoom(z);
  markWnd(W_NAVIGATOR);
}

void _DOCUMENT::fastPreview(bool click) {
  static int posx_ = 0, posy_ = 0;
  static float scale_ = 1, angle_ = 0;
  static float temp_mousex = -1, temp_mousey = -1;
  auto fit = [this] {
    canvas.offsetX = 0, canvas.offsetY = 0, canvas.rotation = 0;
    const float z = fitZoom(float(WindowWidth), float(WindowHeight), canvas.docWidth, canvas.docHeight);
    canvas.zoom = z;
    canvas.offsetX = WindowWidth / 2.0f - z * canvas.docWidth / 2;
    canvas.offsetY = WindowHeight / 2.0f - z * canvas.docHeight / 2;
  };
  if (click) {
    temp_mousex = mousex, temp_mousey = mousey;
    if (tool == TOOL_FIT_PREVIEW) {
      fit();
      return;
    }
  } else if (tool == TOOL_FIT_PREVIEW) {
    posx_ = int(canvas.offsetX), posy_ = int(canvas.offsetY);
    scale_ = canvas.zoom, angle_ = canvas.rotation;
    temp_mousex = -1;
    fit();
    return;
  }
  if (temp_mousex != -1 && canvas.zoom > 0) {
    canvas.offsetX = WindowWidth / 2.0f + (canvas.offsetX - temp_mousex) / canvas.zoom * scale_;
    canvas.offsetY = WindowHeight / 2.0f + (canvas.offsetY - temp_mousey) / canvas.zoom * scale_;
    canvas.zoom = scale_;
    canvas.rotation = 0;
  } else {
    canvas.offsetX = float(posx_), canvas.offsetY = float(posy_);
    canvas.zoom = scale_, canvas.rotation = angle_;
  }
}
