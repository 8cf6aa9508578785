// Layer commands that leave the stack order alone: visibility, mask off and on, the locks,
// clearing, the effective opacity and picking a layer by click.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/_DOCUMENT.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "windows/_wnd.h"

namespace {

void markLayersPanel() {
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

_DOCUMENT* current() { return doc && doc[cd].layers ? &doc[cd] : nullptr; }

// Widens [x1, x2) x [y1, y2) by a layer's tile rectangle (nothing for an empty layer).
void uniteTileRect(const _layer& l, int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) {
  if (l.boundsEmpty()) return;
  x1 = std::min<int64_t>(x1, int64_t(l.minTileX) * TILE_SIZE - l.xoffset);
  y1 = std::min<int64_t>(y1, int64_t(l.minTileY) * TILE_SIZE - l.yoffset);
  x2 = std::max<int64_t>(x2, int64_t(l.maxTileX) * TILE_SIZE + TILE_SIZE - l.xoffset);
  y2 = std::max<int64_t>(y2, int64_t(l.maxTileY) * TILE_SIZE + TILE_SIZE - l.yoffset);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Visibility

void _DOCUMENT::layerVisible(int slot, bool visible) {
  Crumb crumb("layerVisible");
  if (!validSlot(*this, slot)) return;
  const _layer& l = layers[slot];
  int pos = l.arrange;
  if (pos < 0 || pos >= numOflayers) return;
  addLayerRecord({12, pos, visible ? 1 : 0});
  markModified();
  markLayersPanel();
  if (wnd) wnd[WND_NAVIGATOR].redraw = wnd[WND_REF].redraw = 1;

  // The layers whose pixels appear or vanish: the layer itself, or a folder's members. A hidden
  // layer must not hide what lies below it through its opaque rectangles.
  int64_t x1 = 1000000, y1 = 1000000, x2 = -1000000, y2 = -1000000;
  auto touch = [&](int s) {
    _layer& m = layers[s];
    uniteTileRect(m, x1, y1, x2, y2);
    if (visible)
      m.calculateOpt();
    else
      m.numOpaqueRects = 0;
  };
  if (l.folder) {
    for (int p = pos - 1; p >= 0; p--) {
      int s = findId(p);
      if (s < 0 || !layerInFolder(s, slot)) break;
      touch(s);
    }
  } else {
    touch(slot);
  }
  canvas.docPutx1 = int(std::clamp<int64_t>(x1, 0, canvas.width));
  canvas.docPuty1 = int(std::clamp<int64_t>(y1, 0, canvas.height));
  canvas.docPutx2 = int(std::clamp<int64_t>(x2, 0, canvas.width));
  canvas.docPuty2 = int(std::clamp<int64_t>(y2, 0, canvas.height));

  // Layers above the current one are drawn live; so is the current layer itself.
  bool live = false;
  if (validSlot(*this, CL) && layers[CL].arrange >= 0) {
    if (pos > layers[CL].arrange && !layerInFolder(CL, slot)) live = true;
    if (slot == CL && !l.folder) live = true;
  }
  if (!live && canvas.docPutx1 < canvas.docPutx2 && canvas.docPuty1 < canvas.docPuty2) {
    rebuildRenderData_split0_puts();
    splitRedrawAll = 1;
  }
  needRedraw.exchange(1);
}

void _DOCUMENT::disableEnableMask(int slot) {
  Crumb crumb("disableEnableMask");
  if (!validSlot(*this, slot) || !layers[slot].mask || layers[slot].arrange < 0) return;
  layers[slot].visible = layers[slot].visible ? 0 : 1;
  markModified();
  markLayersPanel();
  calculateClips();
  refreshRect(0, 0, canvas.width, canvas.height);
  // a mask can change any pixel below it
  remakeUnderlayerInstant();
}

// ---------------------------------------------------------------------------------------------
// Locks

void layersLockOnOff() {
  Crumb crumb("layersLockOnOff");
  _DOCUMENT* d = current();
  if (!d || d->splitPending) return;
  d->lbundle.cnum();
  for (int32_t s : d->lbundle.arr)
    if (validSlot(d, s)) d->layers[s].locked = d->layers[s].locked ? 0 : 1;
  markLayersPanel();
}

void preserveLayerOpacityOnOff() {
  Crumb crumb("preserveLayerOpacityOnOff");
  _DOCUMENT* d = current();
  if (!d || d->splitPending || !validSlot(d, d->CL)) return;
  std::vector<int32_t>& arr = d->lbundle.arr;
  d->lbundle.cnum();
  if (arr.size() == 1 && validSlot(d, arr[0]) && d->layers[arr[0]].mask) {
    // a mask has no transparency of its own: the lock belongs to the layer it masks
    _layer& m = d->layers[arr[0]];
    int owner = m.arrange > 0 ? d->findId(m.arrange - 1) : -3;
    if (owner >= 0) d->layers[owner].preserveOpacity = d->layers[owner].preserveOpacity ? 0 : 1;
    m.preserveOpacity = 0;
  } else {
    uint8_t v = d->layers[d->CL].preserveOpacity ? 0 : 1;
    for (int32_t s : arr)
      if (validSlot(d, s)) d->layers[s].preserveOpacity = d->layers[s].mask ? 0 : v;
  }
  markLayersPanel();
  std::vector<int> params{11};
  for (int32_t s : arr)
    if (validSlot(d, s)) params.push_back(d->layers[s].arrange);
  if (script) {
    script->iparams = params;
    script->fparams.clear();
    script->addRecord(8);
  }
}

// ---------------------------------------------------------------------------------------------
// Effective opacity

float getLayerOpacity(int slot) {
  _DOCUMENT* d = current();
  if (!d || !validSlot(d, slot)) return 1.0f;
  float o = d->layers[slot].opacity;
  for (int p = 0; p < d->numOflayers; p++) {
    int f = d->findId(p);
    if (f >= 0 && d->layers[f].folder && d->layerInFolder(slot, f)) o *= d->layers[f].opacity;
  }
  return o;
}
