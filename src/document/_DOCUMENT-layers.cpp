// Layer stack commands: new layers, folders and masks, deleting, the current layer, clipping
// and the reference layer.
#include <algorithm>
#include <initializer_list>

#include "document/_DOCUMENT.h"
#include "platform/_thread.h"
#include "platform/maincode.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace {

void markLayersPanel() {
  // Only flags the layers window for redraw, and only when windows exist.
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

// Layer operation for the action recorder: the code first, then its parameters.
void recordLayerOp(std::initializer_list<int> params) {
  if (!script) return;
  script->iparams.assign(params);
  script->addRecord(8);
}

// Null when no document array exists or the current document has no layers.
_DOCUMENT* current() { return doc && doc[cd].layers ? &doc[cd] : nullptr; }

bool isPixelLayer(const _layer& l) { return !l.folder && !l.mask; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Slots

int _DOCUMENT::freeLayerSlot() const {
  // Returns -3 when no slot is free.
  if (!layers) return -3;
  // a slot held by the undo history (deleted 1) is never reused; 299 is the quick mask's
  for (int s = 0; s < LAYER_SLOTS - 1; s++)
    if (layers[s].deleted == 2) return s;
  for (int s = 0; s < LAYER_SLOTS - 1; s++)
    if (layers[s].arrange == -2 && layers[s].deleted != 1) return s;
  return -3;
}

int _DOCUMENT::freeLayerSlotCount() const {
  if (!layers) return 0;
  int n = 0;
  for (int s = 0; s < LAYER_SLOTS - 1; s++)
    if (layers[s].deleted == 2 || (layers[s].arrange == -2 && layers[s].deleted != 1)) n++;
  return n;
}

std::vector<int> _DOCUMENT::freeLayerSlots(int k) const {
  std::vector<int> out;
  if (!layers) return out;
  for (int s = 0; s < LAYER_SLOTS - 1 && int(out.size()) < k; s++)
    if (layers[s].deleted == 2) out.push_back(s);
  // This second pass takes only arrange -2 slots whose deleted is 0, and a deleted-2 slot never
  // satisfies it, so no slot is listed twice; at most k slots are returned.
  for (int s = 0; s < LAYER_SLOTS - 1 && int(out.size()) < k; s++)
    if (layers[s].arrange == -2 && layers[s].deleted == 0) out.push_back(s);
  return out;
}

bool _DOCUMENT::canAddLayers(int k) const {
  // Both the stack count and the free slots must allow k more, with the stack kept one below
  // LAYER_SLOTS.
  return layers && k >= 0 && numOflayers + k <= LAYER_SLOTS - 1 && freeLayerSlotCount() >= k;
}

std::vector<int> _DOCUMENT::stackOrder() const {
  // Indexed by position and holding slots; positions no slot claims stay -3, and when two slots
  // claim one position the lower slot wins.
  std::vector<int> order(size_t(std::max(numOflayers, 0)), -3);
  if (!layers) return order;
  for (int s = 0; s < LAYER_SLOTS; s++) {
    int a = layers[s].arrange;
    if (a >= 0 && a < numOflayers && order[size_t(a)] == -3) order[size_t(a)] = s;
  }
  return order;
}

void _DOCUMENT::freeCompositeCache() {
  // Each buffer is freed and nulled, so a repeated call does no double delete.
  for (auto& e : compositeCache) {
    delete[] e.buffer;
    e.buffer = nullptr;
  }
  compositeCacheCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Creating

bool _DOCUMENT::newLayer(int kind, int mode) {
  Crumb crumb("newLayer");
  if (!layers || CL < 0 || CL >= LAYER_SLOTS) return false;
  // no slot means no layer: the caller's limit check makes this unreachable, but a slot index
  // of -3 must never be written
  int S = freeLayerSlot();
  if (S < 0 || numOflayers >= LAYER_SLOTS - 1) return false;

  bool onMask = false;
  int p = layers[CL].arrange;
  if (p >= 0) {
    int m = findId(p + 1);
    // When CL has a mask above it and CL is not an open folder, the mask becomes the reference so
    // the new layer lands above the pair; the returned flag reports this.
    if (m >= 0 && layers[m].mask && (!layers[CL].folder || !layers[CL].folderOpen)) {
      CL = m;
      onMask = true;
    }
  }

  _layer& n = layers[S];
  // A slot with deleted 2 is reused, so its old tiles are freed before init.
  if (n.deleted == 2) {
    n.freeAllTiles();
    n.calculateMinmaxtileAll();
  }
  n.init(canvas.docWidth, canvas.docHeight, S);
  if (kind == 2) n.mask = 1;

  // the new slot goes directly above C, or directly below an open folder C as its top member
  const _layer& C = layers[CL];
  int target;
  int parent;
  // For an open folder C the new slot takes C's position and everything from there shifts up,
  // which puts it directly under C as its top member; otherwise it goes at C + 1, e.g. C at 4
  // places it at 5 and the old 5 moves to 6.
  if (C.folder && C.folderOpen && kind != 2) {
    target = C.arrange;
    parent = CL;
  } else {
    target = C.arrange + 1;
    parent = C.parent;
  }
  int C0 = CL;
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (s != S && layers[s].arrange >= target) layers[s].arrange++;
  n.arrange = target;
  n.parent = parent;
  numOflayers++;
  CL = S;
  if (kind == 1) n.folder = 1;

  // Mode 1 first tries to build the underlayer from the old current layer C0; when that refuses,
  // modes 0 and 1 rebuild fully, and other modes rebuild nothing.
  if (mode == 1 && newLayer_dopForMakeUnder(0, C0)) {
    // underlayer already holds C
  } else if (mode == 0 || mode == 1) {
    rebuildRenderData_split0();
    refresh();
  }
  n.makePreviewTexture();
  markLayersPanel();
  return onMask;
}

bool _DOCUMENT::newLayer_dopForMakeUnder(int, int c) {
  if (!layers || c < 0 || c >= LAYER_SLOTS || !underlayer) return false;
  const _layer& C = layers[c];
  if (C.folder || C.mask) return false;
  // inside a folder with a mask the folder is composited as a group
  for (int n = 1; n < numOflayers; n++) {
    int m = findId(n);
    if (m < 0 || !layers[m].mask) continue;
    int f = findId(n - 1);
    if (f >= 0 && layers[f].folder && layerInFolder(c, f)) return false;
  }
  // the new layer would become the base of a clipped layer above it
  if (CL >= 0 && CL < LAYER_SLOTS) {
    // CL is the new layer here; a clipped layer above it refuses the path.
    int above = findId(layers[CL].arrange + 1);
    if (above >= 0 && layers[above].clipping) return false;
  }
  makeUnderLayerFl(c, underlayer, true);
  // A clipped c refreshes the whole document; otherwise only c's tile bounds are refreshed.
  if (C.clipping) {
    refreshRect(0, 0, canvas.docWidth, canvas.docHeight);
  } else {
    _rectd r = getMinMaxTilesRect(c);
    refreshRect(r.x1, r.y1, r.x2, r.y2);
  }
  canvas.normalizePutxPuty();
  shad.copyUnderlayerToTextures(canvas.docPutx1, canvas.docPuty1, canvas.docPutx2, canvas.docPuty2);
  return true;
}

static void newLayerOrFolder(int kind) {
  _DOCUMENT* d = current();
  // Refused while a split rebuild is pending or the quick mask is on.
  if (!d || d->splitPending || d->quickMaskOn()) return;
  d->lbundle.reset();
  if (!d->canAddLayers(1)) return;
  mthr.savepsd.waitForFileSaving();
  d->undoHistory.newLayer_before();
  // r is newLayer's on-mask flag, handed to the undo record; the undo before and after calls
  // bracket the creation.
  bool r = d->newLayer(kind, 1);
  recordLayerOp({0, kind});
  d->undoHistory.newLayer_after(r);
  d->lbundle.reset();
}

void newLayer() {
  Crumb crumb("newLayer command");
  newLayerOrFolder(0);
}

void newFolder() {
  Crumb crumb("newFolder");
  newLayerOrFolder(1);
}

void newMaskLayer() {
  Crumb crumb("newMaskLayer");
  _DOCUMENT* d = current();
  if (!d || d->splitPending || d->quickMaskOn()) return;
  mthr.savepsd.waitForFileSaving();
  d->lbundle.reset();
  // A mask cannot get a mask, and a layer that already has one at position + 1 is refused.
  if (d->CL < 0 || d->CL >= LAYER_SLOTS || d->layers[d->CL].mask || !d->canAddLayers(1)) return;
  int above = d->findId(d->layers[d->CL].arrange + 1);
  if (above >= 0 && d->layers[above].mask) return;
  d->undoHistory.newLayer_before();
  // Mode 0 skips the underlayer path and rebuilds at once; afterwards CL is the new mask.
  bool r = d->newLayer(2, 0);
  d->undoHistory.newLayer_after(r);
  _layer& m = d->layers[d->CL];
  m.maskDefault = 0;
  recordLayerOp({0, 2});
  if (d->selectEnable && d->mdat) {
    // unselected pixels hide the layer; selected ones reveal it by their selection value
    m.maskDefault = 1;
    int w = d->canvas.docWidth, h = d->canvas.docHeight;
    // mdat is read row by row with w bytes per row; a zero byte is skipped, and a selection value
    // such as 128 becomes an opaque pixel with all three colour channels at 128.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint8_t v = d->mdat[size_t(y) * size_t(w) + size_t(x)];
        if (!v) continue;
        uint8_t* px = m.pixelForWrite(x, y);
        if (!px) continue;
        px[0] = px[1] = px[2] = v;
        px[3] = 255;
      }
    // Cleared after the direct pixel writes.
    m.pixRectValid = 0;
  }
  m.makePreviewTexture();
  d->lbundle.reset();
}

// ---------------------------------------------------------------------------------------------
// Deleting

void _DOCUMENT::deleteLayer(bool rebuildUnderlayer) {
  Crumb crumb("deleteLayer");
  if (!layers || CL < 0 || CL >= LAYER_SLOTS) return;
  int a = layers[CL].arrange;
  if (a < 0 || a >= numOflayers) return;
  int n = 1;
  // An owner takes its mask with it; deleting a mask alone never removes the layer above it.
  int m = findId(a + 1);
  if (m >= 0 && layers[m].mask && !layers[CL].mask) {
    layers[m].arrange = -1;
    layers[m].deleted = 1;
    n = 2;
  }
  layers[CL].arrange = -1;
  layers[CL].deleted = 1;
  // Positions above the removed run shift down by n, e.g. a layer at 3 with a mask at 4 gives n 2,
  // so 6 becomes 4.
  for (int s = 0; s < LAYER_SLOTS; s++)
    if (layers[s].arrange > a + n - 1) layers[s].arrange -= n;
  numOflayers -= n;
  // The new current layer is the one below, or the new position 0, stepping from a mask down to
  // its owner.
  int c = findId(a > 0 ? a - 1 : 0);
  if (c >= 0 && layers[c].mask && layers[c].arrange > 0) c = findId(layers[c].arrange - 1);
  if (c >= 0) CL = c;
  if (rebuildUnderlayer) rebuildRenderData_split0();
  refresh();
  lbundle.reset();
  markLayersPanel();
  if (CL >= 0 && CL < LAYER_SLOTS) shad.copyLayerToTextures(&layers[CL], -1, 0, 0, 0);
  timelapse.needToMakeNow();
}

void _DOCUMENT::deleteLayersBundle() {
  Crumb crumb("deleteLayersBundle");
  // A selection covering every layer is refused, and checked again once completeWithMasks has
  // added masks.
  if (!layers || lbundle.cnum() >= numOflayers) return;
  lbundle.completeWithMasks();
  if (lbundle.cnum() >= numOflayers) return;
  // as with a single layer, a document keeps one layer that can hold paint
  bool paintable = false;
  for (int p = 0; p < numOflayers && !paintable; p++) {
    int s = findId(p);
    paintable = s >= 0 && isPixelLayer(layers[s]) && !lbundle.layerInBundle(s);
  }
  if (!paintable) return;
  recordLayerOp({14});
  bool refGoes = lbundle.layerInBundle(refLayer);
  // The current position is taken before removal so a neighbour can be chosen afterwards.
  int a = CL >= 0 && CL < LAYER_SLOTS ? std::max(layers[CL].arrange, 0) : 0;
  // The undo buffer is made before and after the removal.
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, true);
  std::vector<int32_t> members;
  for (int32_t m : lbundle.arr)
    if (m >= 0 && m < LAYER_SLOTS) members.push_back(m);
  takeOutOfStack(members);
  // Falls back to position 0 when the slot below is missing.
  int c = findId(a > 0 ? a - 1 : 0);
  if (c < 0) c = findId(0);
  if (c >= 0) CL = c;
  if (refGoes) refLayer = CL;
  clippingCorrect();
  undoHistory.makelayersBundleBuf(CTRLZ_STRUCTURE, false);
  lbundle.reset();
  rebuildRenderData_split0();
  refresh();
  markLayersPanel();
  timelapse.needToMakeNow();
}

void _DOCUMENT::takeOutOfStack(const std::vector<int32_t>& slots) {
  // Slots out of range or already out of the stack are dropped.
  std::vector<int32_t> order;
  for (int32_t m : slots)
    if (m >= 0 && m < LAYER_SLOTS && layers[m].arrange >= 0) order.push_back(m);
  // top-down, so each place still names the layer it named before the first one went
  std::sort(order.begin(), order.end(), [this](int32_t x, int32_t y) { return layers[x].arrange > layers[y].arrange; });
  for (int32_t m : order) {
    // E.g. removing positions 5 and 2: 5 goes first and 2 still names the same layer afterwards.
    const int p = layers[m].arrange;
    if (p < 0) continue;  // listed twice
    for (int s = 0; s < LAYER_SLOTS; s++)
      if (layers[s].arrange > p) layers[s].arrange--;
    numOflayers--;
    layers[m].arrange = -1;
    layers[m].deleted = 1;
  }
}

void deleteLayer() {
  Crumb crumb("deleteLayer command");
  _DOCUMENT* d = current();
  // A document with fewer than two layers keeps them.
  if (!d || d->quickMaskOn() || d->splitPending || d->numOflayers < 2) return;
  if (wnd) wnd[WND_LAYERS].redraw = wnd[WND_LAYERS].redrawAgain = 1;
  mthr.savepsd.waitForFileSaving();
  if (d->lbundle.cnum() > 1) {
    d->deleteLayersBundle();
    return;
  }
  int cl = d->CL;
  if (cl < 0 || cl >= LAYER_SLOTS || d->layers[cl].arrange < 0) return;
  const _layer& c = d->layers[cl];
  int pixels = 0, outside = 0;
  // pixels counts every paintable layer, outside those not inside cl, so deleting a folder can be
  // checked against what would remain.
  for (int p = 0; p < d->numOflayers; p++) {
    int s = d->findId(p);
    if (s < 0 || !isPixelLayer(d->layers[s])) continue;
    pixels++;
    if (!d->layerInFolder(s, cl)) outside++;
  }
  // a document keeps at least one layer that can hold paint
  if (isPixelLayer(c) && pixels <= 1) return;
  // A folder holding every paintable layer is kept.
  if (c.folder && outside == 0) return;
  // The slots are kept so the reference layer can follow the new current layer when the deleted
  // one was it.
  int R = d->refLayer, O = cl;
  if (c.folder) {
    d->undoHistory.deleteFolder();
    d->undoHistory.clippingAdd();
    d->deleteFolder();
  } else {
    d->undoHistory.deleteLayer();
    d->undoHistory.clippingAdd();
    d->deleteLayer();
  }
  d->clippingCorrect();
  if (R == O) d->refLayer = d->CL;
  recordLayerOp({1});
}

// ---------------------------------------------------------------------------------------------
// Current layer

void _DOCUMENT::changeLayer(int slot) {
  Crumb crumb("changeLayer");
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return;
  int p = layers[slot].arrange;
  if (p < 0 || p >= numOflayers) return;
  bool oldValid = CL >= 0 && CL < LAYER_SLOTS && layers[CL].arrange >= 0;
  // Without a valid old current layer there is nothing to resume from, so the render data is
  // rebuilt fully.
  if (!oldValid) {
    CL = slot;
    rebuildRenderData_split0();
    refresh();
    lbundle.reset();
    shad.copyLayerToTextures(&layers[CL], -1, 0, 0, 0);
    return;
  }
  const _layer& o = layers[CL];
  const _layer& n = layers[slot];
  int op = o.arrange;
  splitPending = 1;
  // Switching upward resumes from the old position, or from below the old folder's members; a
  // folder reached from inside a folder restarts from 0 on a cleared underlayer.
  if (op < p) {
    // the underlayer keeps what it has and takes the layers up to the new one
    splitNext = o.folder ? op - 1 - folderMemberCount(CL) : op;
    if (n.folder && o.parent >= 0) {
      fillBufferByBgc(underlayer);
      splitNext = 0;
    }
  } else {
    splitNext = 0;
    // Plain, unclipped layers refresh only the rectangle setChangeLayerRect sets; otherwise the
    // whole document is refreshed.
    if (!o.folder && !n.folder && !o.clipping && !n.clipping)
      setChangeLayerRect(CL, slot);
    else
      refreshRect(0, 0, canvas.docWidth, canvas.docHeight);
    // When the refresh rectangle covers the whole document, a full redraw from position 0 is
    // scheduled instead of the partial puts rebuild.
    bool whole = canvas.docPutx1 <= 0 && canvas.docPuty1 <= 0 && canvas.docPutx2 >= canvas.docWidth &&
                 canvas.docPuty2 >= canvas.docHeight;
    if (whole) {
      fillBufferByBgc(underlayer);
      splitPending = 1;
      splitNext = 0;
      splitPutsOnly = 0;
      splitRedrawAll = 1;
    } else {
      rebuildRenderData_split0_puts();
    }
  }
  // CL changes only after the split settings, which read the old layer.
  CL = slot;
  lbundle.reset();
  shad.copyLayerToTextures(&layers[CL], -1, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Clipping and the reference layer

bool _DOCUMENT::setClipping(int S) {
  if (!layers || S < 0 || S >= LAYER_SLOTS) return false;
  const _layer& l = layers[S];
  // Only checks the rules and frees the composite cache on success; the clipping flag itself is
  // set by callers.
  if (l.mask || l.folder || l.arrange < -1) return false;
  int above = findId(l.arrange + 1);
  if (above >= 0 && layers[above].mask) return false;
  if (l.arrange <= 0) return false;
  int below = findId(l.arrange - 1);
  if (below < 0) return false;
  const _layer& b = layers[below];
  // The base below must be a plain layer at the same folder level.
  if (b.parent != l.parent || b.folder || b.mask) return false;
  freeCompositeCache();
  return true;
}

void _DOCUMENT::clippingCorrect() {
  if (!layers) return;
  for (int p = 0; p < numOflayers; p++) {
    int s = findId(p);
    // Each remaining clipped layer is checked again, and any that no longer qualifies loses its
    // flag.
    if (s >= 0 && layers[s].clipping && !setClipping(s)) layers[s].clipping = 0;
  }
  freeCompositeCache();
}

void _DOCUMENT::reflayCorrect() {
  if (!layers) return;
  // a slot is checked against the slot range (a slot above the layer count is still valid)
  if (refLayer < 0 || refLayer >= LAYER_SLOTS) refLayer = 0;
  // A reference still in the stack stays; otherwise the bottom layer becomes the reference.
  int a = layers[refLayer].arrange;
  if (a >= 0 && a < numOflayers) return;
  refLayer = findId(0);
}

void clippingLayerOnOff() {
  Crumb crumb("clippingLayerOnOff");
  _DOCUMENT* d = current();
  if (!d || d->splitPending || d->quickMaskOn()) return;
  d->lbundle.reset();
  // The flag toggles only when the rules allow it, and then a full redraw from position 0 is
  // scheduled on a cleared underlayer; the recorder gets code 10 either way.
  if (d->setClipping(d->CL)) {
    _layer& c = d->layers[d->CL];
    c.clipping = c.clipping ? 0 : 1;
    d->undoHistory.clippingOnOff();
    d->fillBufferByBgc(d->underlayer);
    d->splitPending = 1;
    d->splitRedrawAll = 1;
    d->splitNext = 0;
  }
  recordLayerOp({10});
}

// ---------------------------------------------------------------------------------------------
// Pick list

void selectLayer() {
  Crumb crumb("selectLayer");
  _DOCUMENT* d = current();
  if (!d) return;
  int aw = irf ? irf->activeWnd : -1;
  // Picking runs only with the move-layer or brush tool, no stroke, no liquify, cut or selection,
  // and window 52 or no window active.
  if (d->canvas.strokeActive.load() != 0 || (maintool != TOOL_MOVE_LAYER && maintool != TOOL_BRUSH) ||
      liq.active || (aw != 52 && aw != -1) || d->cut.active || d->selectEnable || (irf && irf->infinitytool) ||
      d->splitPending || d->quickMaskOn())
    return;
  _point pt = calPoint(mousex, mousey);
  int64_t x = int64_t(pt.posX), y = int64_t(pt.posY);
  layerslist.clear();
  // a point beside the canvas lies on no layer
  bool onCanvas = x >= 0 && y >= 0 && x < d->canvas.width && y < d->canvas.height;
  // Scanned from the top so the list starts with the topmost layer; folders are listed before
  // their contents are checked.
  for (int p = d->numOflayers - 1; p >= 0 && onCanvas; p--) {
    int s = d->findId(p);
    if (s < 0) continue;
    _layer& l = d->layers[s];
    if (!l.visible || l.locked || l.mask) continue;
    if (!l.folder) {
      const uint8_t* px = l.pixelAt(x, y);
      // Alpha times opacity below 2 counts as empty, e.g. alpha 3 at opacity 0.5 gives 1 and is
      // skipped.
      if (!px || int(float(px[3]) * l.opacity) < 2) continue;
    }
    layerslist.push_back(s);
  }
  // a folder is listed only with a listed layer inside it
  for (bool removed = true; removed;) {
    removed = false;
    for (size_t i = 0; i < layerslist.size(); i++) {
      int f = layerslist[i];
      if (!d->layers[f].folder) continue;
      bool holds = false;
      for (int s : layerslist)
        if (!d->layers[s].folder && d->layerInFolder(s, f)) holds = true;
      if (!holds) {
        layerslist.erase(layerslist.begin() + ptrdiff_t(i));
        removed = true;
        break;
      }
    }
  }
  // Layers inside hidden folders are removed as well.
  for (int p = 0; p < d->numOflayers; p++) {
    int f = d->findId(p);
    if (f < 0 || !d->layers[f].folder || d->layers[f].visible) continue;
    std::erase_if(layerslist, [d, f](int s) { return s == f || d->layerInFolder(s, f); });
  }
  if (layerslist.empty()) {
    // An empty list closes the pick pop-up when it was the active window.
    if (aw == 52 && wnd) {
      wnd[WND_SELECT_LAYER].visible = 0;
      if (irf) {
        irf->somemenu = -1;
        irf->modalFl = false;  // the closed pop-up no longer holds the input
      }
    }
    return;
  }
  // The pop-up opens 5 pixels right and below the cursor.
  showMenuWnd(52, int(mousex + 5), int(mousey + 5));
  if (wnd) wnd[WND_SELECT_LAYER].redrawAgain = 1;
}
