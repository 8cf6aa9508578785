// Layer commands that leave the stack order alone: visibility, mask off and on, the locks,
// clearing, the effective opacity and picking a layer by click.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/_DOCUMENT.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "render/_shaders.h"
#include "tools/_mtexttool.h"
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

// ---------------------------------------------------------------------------------------------
// Clearing

void clearCurrentLayerContent() {
  Crumb crumb("clearCurrentLayerContent");
  _DOCUMENT* d = current();
  if (!d || d->splitPending || !validSlot(d, d->CL)) return;
  if (d->lbundle.cnum() > 1 || d->layers[d->CL].folder) {
    clearCurrentLayerContent_bundle();
    return;
  }
  const int slot = d->CL;
  _layer& l = d->layers[slot];
  if (l.boundsEmpty() || !l.tiles) return;
  d->undoHistory.makeBuf(0, 0, d->canvas.docWidth, d->canvas.docHeight, CTRLZ_PIXELS);
  {
    _savepsdthread::LayerEdit hold(mthr.savepsd, cd, slot);
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!l.tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
        const int t = ty * TILES_PER_SIDE + tx;
        if (!l.tiles.dataAt(t)) continue;
        d->undoHistory.addBuf(t, true);
        l.freeTile(t);
        d->undoHistory.addBuf(t, false);
      }
    }
  }
  l.calculateMinmaxtileAll();
  l.calculateOpt();
  markLayersPanel();
  l.makePreviewTexture();
  d->refresh();
  addLayerRecord({20});
  d->timelapse.needToMakeNow();
}

void clearCurrentLayerContent_bundle() {
  Crumb crumb("clearCurrentLayerContent_bundle");
  _DOCUMENT* d = current();
  if (!d || !validSlot(d, d->CL) || mttool.deny()) return;
  if (d->layers[d->CL].folder && d->lbundle.cnum() == 1) d->autoAddSingleFolderToBundle();
  const _rectd r = d->getLbundleRect();
  d->lbundle.addMasksToBundle();
  const std::vector<int> members(d->lbundle.arr.begin(), d->lbundle.arr.end());
  d->undoHistory.makeBufBundle(r.x1, r.y1, r.x2, r.y2, CTRLZ_BUNDLE_PIXELS, members);
  d->undoHistory.addBufBundle(true);
  mthr.savepsd.waitForFileSaving();
  for (int s : members) {
    if (!validSlot(d, s) || d->layers[s].folder) continue;
    _layer& l = d->layers[s];
    l.freeAllTiles();
    l.calculateOpt();
    // only the current layer goes to the GPU engine with its thumbnail
    const bool was = shad.layerUploadsOn;
    shad.layerUploadsOn = s == d->CL;
    l.makePreviewTexture();
    shad.layerUploadsOn = was;
  }
  d->refreshRect(r.x1, r.y1, r.x2, r.y2);
  d->undoHistory.addBufBundle(false);
  for (int s : members)
    if (validSlot(d, s)) d->layers[s].calculateMinmaxtileAll();
  markLayersPanel();
  addLayerRecord({28});
  d->timelapse.needToMakeNow();
}

// ---------------------------------------------------------------------------------------------
// Picking by click

namespace {

// Grey of a mask at canvas (x, y); an unpainted pixel, or one beside the canvas, shows the
// mask's default.
int maskGrey(const _DOCUMENT& d, const _layer& m, int64_t x, int64_t y) {
  const bool onCanvas = x >= 0 && y >= 0 && x < d.canvas.docWidth && y < d.canvas.docHeight;
  const uint8_t* px = onCanvas ? m.pixelAt(x, y) : nullptr;
  if (!px || px[3] == 0) return m.maskDefault ? 0 : 255;
  return getGammacor(px);
}

// Alpha of a layer at canvas (x, y); nothing lies beside the canvas.
int alphaAt(const _DOCUMENT& d, const _layer& l, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= d.canvas.docWidth || y >= d.canvas.docHeight) return 0;
  const uint8_t* px = l.pixelAt(x, y);
  return px ? px[3] : 0;
}

// The switched-on mask lying directly above a slot, or -3.
int maskAbove(const _DOCUMENT& d, int slot) {
  const int m = d.findId(d.layers[slot].arrange + 1);
  return m >= 0 && d.layers[m].mask && d.layers[m].visible ? m : -3;
}

// Whether what covers a layer at (x, y) lets a click through to it: its folders, their masks,
// its clipping base and its own mask.
bool pickable(const _DOCUMENT& d, int slot, int64_t x, int64_t y) {
  constexpr int kThreshold = 10;
  for (int f = d.layers[slot].parent, guard = 0; f >= 0 && guard < LAYER_SLOTS; f = d.layers[f].parent, guard++) {
    if (!d.layers[f].visible) return false;
    const int m = maskAbove(d, f);
    if (m >= 0 && maskGrey(d, d.layers[m], x, y) < kThreshold) return false;
  }
  if (d.layers[slot].clipping) {
    const int base = d.clipFind(slot);
    if (base >= 0 && (!d.layers[base].visible || alphaAt(d, d.layers[base], x, y) < kThreshold)) return false;
  }
  const int m = maskAbove(d, slot);
  return m < 0 || maskGrey(d, d.layers[m], x, y) >= kThreshold;
}

// A click hits a layer on its paint at the point or on two rings around it, 3 and 10 screen
// pixels wide at any zoom.
bool hitAt(const _DOCUMENT& d, const _layer& l, double px, double py, double zoom) {
  constexpr int kThreshold = 10;
  if (alphaAt(d, l, int64_t(px), int64_t(py)) > kThreshold) return true;
  const double z = zoom > 0 ? zoom : 1;
  const struct {
    int n;
    double r;
  } rings[] = {{8, std::max(2.0, 3 / z)}, {20, std::max(2.0, 10 / z)}};
  for (const auto& ring : rings)
    for (int i = 0; i < ring.n; i++) {
      const double a = i * 2 * M_PI / ring.n;
      if (alphaAt(d, l, int64_t(px + ring.r * std::cos(a)), int64_t(py + ring.r * std::sin(a))) > kThreshold)
        return true;
    }
  return false;
}

}  // namespace

int _DOCUMENT::layerFastSelect(bool apply) {
  Crumb crumb("layerFastSelect");
  if (!layers) return -1;
  const _point pt = calPoint(mousex, mousey);
  const double px = pt.posX, py = pt.posY;
  int j = -1;
  for (int p = numOflayers - 1; p >= 0 && j < 0; p--) {
    const int s = findId(p);
    if (s < 0) continue;
    const _layer& l = layers[s];
    if (l.folder || l.mask || !l.visible || l.locked) continue;
    if (!pickable(*this, s, int64_t(px), int64_t(py))) continue;
    if (hitAt(*this, l, px, py, canvas.zoom)) j = s;
  }
  // pending: the layer highlight is cancelled (_shinelayers::Cancel) when nothing is hit, and
  // before a pick changes the current layer
  if (!apply || j < 0) return j;
  if (j != CL) pickLayer(j);
  lbundle.reset();
  markLayersPanel();
  // pending: the layer list scrolls the picked row into view when it lies outside
  return j;
}

void _DOCUMENT::pickLayer(int slot) {
  if (!validSlot(*this, slot) || slot == CL) return;
  std::vector<int> closed;  // closed folders holding the slot, the outermost first
  for (int f = layers[slot].parent, guard = 0; f >= 0 && guard < LAYER_SLOTS; f = layers[f].parent, guard++)
    if (!layers[f].folderOpen) closed.insert(closed.begin(), f);
  for (int f : closed) {
    mthr.savepsd.waitForFileSaving();
    undoHistory.changeLayer(f);
    changeLayer(f);
    undoHistory.foldClose();
    layers[f].folderOpen = 1;
  }
  undoHistory.changeLayer(slot);
  changeLayer(slot);
}
