// Quick mask (declared in _qmask.h) and the selection from a layer's grey.
#include "selection/_qmask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

void qmaskAction(int sub) {
  // Script record 16: sub 0 on entering, 1 on leaving; nothing when no script is recording.
  if (!script) return;
  script->iparams.assign({sub});
  script->addRecord(16);
}

void markWindows(std::initializer_list<int> ids) {
  if (!wnd) return;
  for (int id : ids) wnd[id].redraw = 1;
}

}  // namespace

_DOCUMENT* _qmask::owner() const {
  // Finds the document by the address of its qmask member; null when this object belongs to none.
  for (int i = 0; doc && i < DOC_SLOTS; i++)
    if (&doc[i].qmask == this) return &doc[i];
  return nullptr;
}

std::vector<int> savedStack(const _DOCUMENT& d) {
  std::vector<int> stack = d.stackOrder();
  // Slot 299 is removed from the stack only while the quick mask is on.
  if (d.quickMaskOn()) stack.erase(std::remove(stack.begin(), stack.end(), QMASK_SLOT), stack.end());
  return stack;
}

int savedCurrentLayer(const _DOCUMENT& d) { return d.quickMaskOn() ? d.qmask.previousLayer : d.CL; }

void _qmask::clearQLayer(int slot) {
  _DOCUMENT* d = owner();
  if (!d || !validSlot(*d, slot)) return;
  d->layers[slot].freeAllTiles();
  // Recomputes the tile bounds after the tiles are freed, so the slot reads as empty.
  d->layers[slot].calculateMinmaxtileAll();
  d->layers[slot].deleted = 0;
}

void _qmask::changeColorsToBW() {
  // Saved so returnColors can restore them; the second colour keeps its alpha.
  savedMain = maincolor, savedSecond = secondcolor;
  unsigned char black[3] = {0, 0, 0};
  colorDop(black);
  secondcolor = _rgbaf{255, 255, 255, secondcolor.a};
  markWindows({WND_COLOR_PICKER});
}

void _qmask::returnColors() {
  // Only the main colour's channels go through colorDop, truncated to whole values.
  unsigned char rgb[3] = {uint8_t(int(savedMain.r)), uint8_t(int(savedMain.g)), uint8_t(int(savedMain.b))};
  colorDop(rgb);
  secondcolor = savedSecond;
  markWindows({WND_COLOR_PICKER});
}

void _qmask::Start() {
  Crumb crumb("_qmask::Start");
  _DOCUMENT* d = owner();
  if (!d || !d->layers || active || d->splitPending) return;
  d->lbundle.reset();
  // Refused at 299 layers or more; lbundle has already been reset.
  if (d->numOflayers >= QMASK_SLOT) return;
  // The layer table changes below, so any save in progress is waited for first.
  mthr.savepsd.waitForFileSaving();
  previousLayer = d->CL;
  // Before and after calls bracket the new layer in the undo history, and its record is marked
  // 333.
  d->undoHistory.newLayer_before();
  clearQLayer(QMASK_SLOT);
  _layer& l = d->layers[QMASK_SLOT];
  l.init(d->canvas.width, d->canvas.height, QMASK_SLOT);
  // Placed at the top of the stack, outside any folder.
  l.arrange = d->numOflayers++;
  l.parent = -1;
  d->CL = layer = QMASK_SLOT;
  d->undoHistory.newLayer_after(false);
  if (d->undoHistory.num > 0) d->undoHistory.buf[size_t(d->undoHistory.num - 1)].par7 = 333;
  // Runs after CL becomes slot 299, because it writes into the current layer.
  fillByMdat();
  d->rebuildRenderData_split0();
  d->refresh();
  markWindows({WND_LAYERS, WND_UP});
  d->lbundle.reset();
  active = 1;
  changeColorsToBW();
  d->undoHistory.enterToQmask();
  qmaskAction(0);
}

void _qmask::fillByMdat() {
  _DOCUMENT* d = owner();
  if (!d || !validSlot(*d, d->CL)) return;
  _layer& l = d->layers[d->CL];
  if (!d->selectEnable || !d->mdat) {
    l.maskDefault = 0;  // nothing selected: white everywhere
    return;
  }
  // maskDefault sets what empty tiles read as. Inverted, a pixel of 200 is stored as 55, and
  // selectOnQmask's inversion reads it back as 200.
  const bool invert = irf && irf->qmaskInvert;
  l.maskDefault = invert ? 0 : 1;
  const int w = d->canvas.width, h = d->canvas.height;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t v = d->mdat[int64_t(y) * w + x];
      if (!v) continue;
      const int t = l.tileIndexOfCanvas(x, y);
      if (t < 0) continue;
      // A tile that had no data is filled by fillEmptyNULLMaskTile after pixelForWrite returns its
      // pixel.
      const bool fresh = !l.tiles.dataAt(t);
      uint8_t* p = l.pixelForWrite(x, y);
      if (fresh) l.fillEmptyNULLMaskTile(t);
      const uint8_t g = invert ? uint8_t(255 - v) : v;
      p[0] = p[1] = p[2] = g, p[3] = 255;
    }
  l.makePreviewTexture();
  const int before = d->undoHistory.num;
  d->selectDisable();
  // The deselect's record, if any, is marked 333 like the entering records.
  if (d->undoHistory.num > before) d->undoHistory.buf[size_t(d->undoHistory.num - 1)].par7 = 333;
}

void _qmask::Confirm(bool fullRefresh) {
  Crumb crumb("_qmask::Confirm");
  _DOCUMENT* d = owner();
  if (!d || !active) return;
  // the layer table changes under a save that may be writing it
  mthr.savepsd.waitForFileSaving();
  // Cleared first, so a second Confirm does nothing.
  active = 0;
  d->selectDisable();
  // The grey becomes the selection before exitFromQmask, so the new selection falls inside the
  // leaving step.
  d->selectOnQmask(d->CL);
  d->undoHistory.exitFromQmask();
  // The slot is hidden rather than freed; clearQLayer reuses it on the next Start.
  if (validSlot(*d, QMASK_SLOT)) d->layers[QMASK_SLOT].arrange = -1, d->layers[QMASK_SLOT].deleted = 1;
  d->CL = previousLayer;
  d->numOflayers--;
  // Clears any pending split and redraws everything.
  if (fullRefresh) {
    d->splitPending = 0, d->splitRedrawAll = 0;
    d->refresh();
    d->remakeUnderlayerInstant();
    d->canvas.drawSubImage();
  } else {
    d->rebuildRenderData_split0();
    d->refresh();
  }
  if (validSlot(*d, d->CL)) shad.copyLayerToTextures(&d->layers[d->CL], -1, 0, 0, 0);
  qmaskAction(1);
  returnColors();
  d->lbundle.reset();
  markWindows({WND_LAYERS, WND_UP});
}

void _DOCUMENT::selectOnQmask(int slot) {
  Crumb crumb("selectOnQmask");
  const int w = canvas.width, h = canvas.height;
  const int64_t wh = int64_t(w) * h;
  hideSelection = 0;
  if (!validSlot(*this, slot) || wh <= 0) return;
  const _layer& l = layers[slot];
  // The buffer is zeroed; if allocation fails, the old selection stays and the memory report is
  // shown.
  uint8_t* fresh = new (std::nothrow) uint8_t[size_t(wh)]();
  if (!fresh) return reportNotEnoughMemory();
  const uint8_t empty = l.maskDefault ? 0 : 255;
  const bool invert = irf && irf->qmaskInvert;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* px = l.pixelAt(x, y);
      // A missing pixel or one with zero alpha reads as the empty value; any other goes through
      // getGammacor.
      const uint8_t v = px && px[3] ? getGammacor(px) : empty;
      fresh[int64_t(y) * w + x] = invert ? uint8_t(255 - v) : v;
    }
  // The old mask is handed on only while a selection is enabled.
  uint8_t* old = selectEnable ? mdat : nullptr;
  mdat = fresh;
  if (ctrlzSelectionStandart(old)) return;
  if (undoHistory.num > 0) undoHistory.buf[size_t(undoHistory.num - 1)].par7 = 444;
  commitSelection(old);
}
