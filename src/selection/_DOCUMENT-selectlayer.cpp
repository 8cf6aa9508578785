// Selection from a layer, and what the selection holds: its rectangles, deleting and filling it.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "brush/_globtemp.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "tools/_mtexttool.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// Adds a script record of the given type with the values as its integer parameters, and does
// nothing while no script is recording.
void action(int type, std::initializer_list<int> values) {
  if (!script) return;
  script->iparams.assign(values);
  script->addRecord(type);
}

// The size is x2 - x1 and y2 - y1 with nothing clamped, so an empty rectangle such as {w, h, 1, 1}
// on a 100 by 80 canvas gives a width of -99 and a height of -79.
void rectOut(const _rectd& r, int& x1, int& y1, int& x2, int& y2, int& width, int& height) {
  x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  width = x2 - x1, height = y2 - y1;
}

}  // namespace

void _DOCUMENT::selectOnLayerCtrl(int slot, int mode) {
  Crumb crumb("selectOnLayerCtrl");
  const int w = canvas.width, h = canvas.height;
  const int64_t wh = int64_t(w) * h;
  // The early return comes before the script record, so an invalid slot or an empty canvas records
  // nothing.
  if (!validSlot(*this, slot) || wh <= 0) return;
  const _layer& l = layers[slot];
  // The two flags are packed from the mode: new gives 0,0, add gives 1,0, subtract gives 0,1 and
  // intersect gives 1,1.
  action(9, {0, l.arrange, mode == SELECT_ADD || mode == SELECT_INTERSECT, mode == SELECT_SUBTRACT || mode == SELECT_INTERSECT});
  hideSelection = 0;
  // The buffer is zero-filled, and nothrow lets a failed allocation be reported instead of thrown.
  uint8_t* fresh = new (std::nothrow) uint8_t[size_t(wh)]();
  if (!fresh) return reportNotEnoughMemory();
  const uint8_t empty = l.maskDefault ? 0 : 255;  // a mask layer where it has no paint
  bool any = false;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* px = l.pixelAt(x, y);
      // On a mask layer, painted cells give their getGammacor value and unpainted cells give
      // empty. On any other layer, the alpha byte is used and a missing pixel counts as 0.
      uint8_t v = l.mask ? (px && px[3] ? getGammacor(px) : empty) : (px ? px[3] : 0);
      fresh[int64_t(y) * w + x] = v;
      any |= v != 0;
    }
  // The held selection counts only while selectEnable is set; otherwise the layer's values replace
  // it outright.
  uint8_t* old = selectEnable ? mdat : nullptr;
  // an empty layer deselects whatever keys are held
  if (any && old)
    for (int64_t i = 0; i < wh; i++) fresh[i] = combineSelection(mode, old[i], fresh[i]);
  // mdat must point at the new mask before the undo step sees the old one; commitSelection takes
  // the old mask only when ctrlzSelectionStandart returns false.
  mdat = fresh;
  if (!ctrlzSelectionStandart(old)) commitSelection(old);
}

void _DOCUMENT::getSelectedRect(int& x1, int& y1, int& x2, int& y2, int& width, int& height) {
  rectOut(getSelectRect(), x1, y1, x2, y2, width, height);
}

// Finds the box of cells that are both selected and painted on the current layer, so unpainted
// parts of the selection are cut away.
void _DOCUMENT::getSelectedRect_cutAlpha(int& x1, int& y1, int& x2, int& y2, int& width, int& height) {
  const int w = canvas.width, h = canvas.height;
  _rectd r{w, h, 1, 1};
  if (mdat && validSlot(*this, CL)) {
    const _layer& l = layers[CL];
    int bx1 = w, by1 = h, bx2 = -1, by2 = -1;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        if (!mdat[int64_t(y) * w + x]) continue;
        const uint8_t* px = l.pixelAt(x, y);
        if (!px || !px[3]) continue;
        // Rows are scanned in increasing order, so the last hit row is always the largest and by2
        // needs no max.
        bx1 = std::min(bx1, x), bx2 = std::max(bx2, x), by1 = std::min(by1, y), by2 = y;
      }
    // The +1 makes the corner exclusive: one hit at (5, 7) gives {5, 7, 6, 8}, a 1 by 1 rectangle.
    if (bx2 >= 0) r = _rectd{bx1, by1, bx2 + 1, by2 + 1};
  }
  rectOut(r, x1, y1, x2, y2, width, height);
}

void _DOCUMENT::deleteAllFromSelection() {
  Crumb crumb("deleteAllFromSelection");
  if (!selectEnable || !mdat || !validSlot(*this, CL) || mttool.deny()) return;
  // With one layer or none in the bundle, a folder or hidden current layer has nothing to delete.
  if (lbundle.cnum() <= 1 && (layers[CL].folder || !layers[CL].visible)) return;
  // the lasso's automatic action knows the rectangle it selected
  const int* lr = gtemp.lassoRect;
  // lassoRect[0] == -1 means no lasso rectangle has been published, and the selection's own
  // rectangle is used.
  const _rectd r = lr[0] != -1 ? _rectd{lr[0], lr[1], lr[2], lr[3]} : getSelectRect();
  // An empty rectangle returns before any undo bundle is opened.
  if (r.x1 >= r.x2 || r.y1 >= r.y2) return;
  lbundle.addMasksToBundle();
  std::vector<int> slots = lbundle.arr;
  if (slots.empty()) slots.push_back(CL);
  // The pixels are captured before they change; addBufBundle(true) here and addBufBundle(false)
  // after the edit bracket the change for undo.
  undoHistory.makeBufBundle(r.x1, r.y1, r.x2, r.y2, CTRLZ_BUNDLE_PIXELS, slots);
  undoHistory.addBufBundle(true);
  {
    // one layer is held against the writer; several wait for the save to end
    std::unique_ptr<_savepsdthread::LayerEdit> hold;
    if (slots.size() == 1) hold = std::make_unique<_savepsdthread::LayerEdit>(mthr.savepsd, docIndex, slots[0]);
    else mthr.savepsd.waitForFileSaving();
    const int w = canvas.width;
    const bool qmask = quickMaskOn();
    for (int s : slots) {
      if (!validSlot(*this, s) || layers[s].folder) continue;
      _layer& l = layers[s];
      // Mask layers and quick-mask mode cut toward a value instead of clearing; under quick mask
      // that value is 255, otherwise 0.
      const bool toward = l.mask || qmask;
      const int target = qmask ? 255 : 0;
      for (int y = r.y1; y < r.y2; y++)
        for (int x = r.x1; x < r.x2; x++) {
          const int64_t i = int64_t(y) * w + x;
          if (!mdat[i]) continue;
          if (toward) CutPixelsBezCutMask(i, l, target);
          else CutPixelsBezCut(i, l);
        }
      // The steps run one tile past the end and clamp to the last pixel, so the tile holding x2 -
      // 1 or y2 - 1 is visited even when the width is not a whole number of tiles.
      for (int ty = r.y1; ty < r.y2 + TILE_SIZE; ty += TILE_SIZE)
        for (int tx = r.x1; tx < r.x2 + TILE_SIZE; tx += TILE_SIZE) {
          const int idx = l.tileIndexOfCanvas(std::min(tx, r.x2 - 1), std::min(ty, r.y2 - 1));
          if (idx < 0) continue;
          l.optSetFull(idx);
          // Only ordinary layers drop tiles that became empty; mask layers and quick mask keep
          // them.
          if (!l.mask && !qmask) l.deleteTileIfEmpty(idx);
        }
      l.calculateOpt();
      l.makePreviewTexture();
    }
  }
  refreshRect(r.x1, r.y1, r.x2, r.y2);
  undoHistory.addBufBundle(false);
  refreshMinMaxTilesForBundle(slots);
  if (wnd) wnd[WND_LAYERS].redraw = 1;
  action(9, {7});
  timelapse.needToMakeNow();
}

void _DOCUMENT::fillAll(bool withFillSettings) {
  Crumb crumb("fillAll");
  if (!validSlot(*this, CL) || !ldataf || !mazok) return;
  _layer& l = layers[CL];
  // Filling works on exactly one layer in the bundle.
  if (l.folder || !l.visible || l.textLayer || lbundle.cnum() != 1) return;
  const int w = canvas.width, h = canvas.height;
  _rectd r{0, 0, w, h};
  // pending: with the fill options' texture-fill switch on, irf->filltex.makeTexdata() once and the
  // pixels from getTexRow, a row at a time
  if (l.preserveOpacity && !l.boundsEmpty()) {
    const _rectd t = getMinMaxTilesRect(CL);
    r = _rectd{std::clamp(t.x1, 0, w), std::clamp(t.y1, 0, h), std::clamp(t.x2, 0, w), std::clamp(t.y2, 0, h)};
  }
  const bool sel = selectEnable && mdat;
  // An active selection replaces either rectangle outright.
  if (sel) r = getSelectRect();
  if (r.x1 >= r.x2 || r.y1 >= r.y2) return;
  const float opacity = std::clamp(irf ? irf->fillOpacity : 1.0f, 0.0f, 1.0f);
  // The merge weighs every pixel by its mask byte, so the stroke buffer carries the fill's own
  // alpha; weighing here as well would square a partial selection.
  const uint16_t px[4] = {uint16_t(int(maincolor.r * 257)), uint16_t(int(maincolor.g * 257)),
                          uint16_t(int(maincolor.b * 257)), uint16_t(int(opacity * 65535))};
  for (int y = r.y1; y < r.y2; y++) {
    // Each pixel is four uint16 values, and only the rows and columns of r are written.
    uint16_t* s = ldataf + 4 * (int64_t(y) * w + r.x1);
    for (int x = r.x1; x < r.x2; x++, s += 4) std::memcpy(s, px, sizeof px);
  }
  // The global blend mode is swapped only for the merge and then put back; without the fill
  // settings, mode 0 is used.
  const int32_t savedMode = blendmode.load();
  blendmode.store(withFillSettings && irf ? irf->fillBlendMode : 0);
  mazok[cm].mlayerToClayerForFill(r.x1, r.y1, r.x2, r.y2);
  blendmode.store(savedMode);
  action(10, {withFillSettings ? 1 : 0, 0, 0, withFillSettings ? 1 : 0});
}
