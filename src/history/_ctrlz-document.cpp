// Replay of the undo records of document-wide changes and of text layers.
#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "render/_shaders.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

void _ctrlz::restoreCanvasResize(int, bool) {
  // pending: resizes the canvas back to the record's old or new size and shift
}

void _ctrlz::restoreImageResize(int, bool) {
  // pending: puts every layer's tiles, offsets and text back at the old or new image size
}

void _ctrlz::textDo(int, bool) {
  // pending: puts the current text layer's content and style back before or after
}

void _ctrlz::removeBufBundle_text(int, bool) {
  // pending: puts the text properties of the bundle's text layers back before or after
}

void _ctrlz::removeBufBundle_text_rasterize(int, bool) {
  // pending: turns the rasterized layers back into text layers, or rasterizes them again
}

void _ctrlz::removeImageRotate(int, bool) {
  // pending: puts every layer's tiles, offsets and text back before or after the rotation
}

void _ctrlz::removeCropWithDel(int, bool) {
  // pending: puts the cropped layers' tiles and the canvas size back before or after the crop
}

// ---- Quick mask (kinds 31 and 32) ----

void _ctrlz::qmaskRecord(int kind) {
  _DOCUMENT* d = docOf(this);
  if (!d || !validSlot(*d, d->CL) || !standart()) return;
  if (num < 0 || num >= CTRLZ_RECORDS) return;
  _ctrlzbuf& b = buf[num];
  b.reset();
  const _layer& l = d->layers[d->CL];
  b.par3 = d->CL, b.par1 = d->qmask.previousLayer, b.par4 = l.maskDefault, b.count = 0;
  std::vector<_tile>& copies = kind == CTRLZ_QMASK_ENTER ? b.tilesA : b.tilesB;
  for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
    if (!l.tiles.rowExists(ty)) continue;
    for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
      const int t = ty * TILES_PER_SIDE + tx;
      if (!l.tiles.dataAt(t)) continue;
      b.tileList.push_back(t);
      copies.push_back(copyTile(l, t));
    }
  }
  b.type = kind;
  num++;
}

void _ctrlz::enterToQmask() { qmaskRecord(CTRLZ_QMASK_ENTER); }
void _ctrlz::exitFromQmask() { qmaskRecord(CTRLZ_QMASK_EXIT); }

void _ctrlz::qmaskTiles(int r, _layer& l, bool after) {
  const _ctrlzbuf& b = buf[r];
  const std::vector<_tile>& copies = after ? b.tilesB : b.tilesA;
  l.freeAllTiles();
  for (size_t k = 0; k < b.tileList.size() && k < copies.size(); k++) putTile(l, b.tileList[k], copies[k]);
  l.maskDefault = uint8_t(b.par4);
  l.calculateMinmaxtileAll();
  l.calculateOpt();
}

void _ctrlz::enterToQmask_und(int r, bool undo) {
  _DOCUMENT* d = docOf(this);
  if (!d || !validSlot(*d, d->CL)) return;
  if (undo) {
    d->qmask.active = 0;
    d->qmask.returnColors();
  } else {
    qmaskTiles(r, d->layers[d->CL], false);
    d->qmask.active = 1;
    d->qmask.layer = d->CL;
    d->qmask.previousLayer = buf[r].par1;
    d->qmask.changeColorsToBW();
    shad.copyLayerToTextures(&d->layers[d->CL], -1, 0, 0, 0);
  }
  d->lbundle.reset();
  d->refresh();
}

void _ctrlz::exitFromQmask_und(int r, bool undo) {
  _DOCUMENT* d = docOf(this);
  const _ctrlzbuf& b = buf[r];
  if (!d || !validSlot(*d, b.par3) || !validSlot(*d, b.par1)) return;
  if (undo) {
    d->qmask.active = 1;
    d->qmask.layer = b.par3;
    d->qmask.previousLayer = b.par1;
    d->qmask.changeColorsToBW();
    d->CL = b.par3;
    _layer& l = d->layers[b.par3];
    l.deleted = 0;
    l.arrange = d->numOflayers++;
    qmaskTiles(r, l, true);
  } else {
    d->qmask.active = 0;
    d->qmask.returnColors();
    _layer& l = d->layers[d->CL];
    l.arrange = -1;
    l.deleted = 1;
    d->CL = b.par1;
    d->numOflayers--;
  }
  d->rebuildRenderData_split0();
  d->refresh();
  shad.copyLayerToTextures(&d->layers[d->CL], -1, 0, 0, 0);
  d->lbundle.reset();
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

void _ctrlz::copyTexts(int, bool) {
  // pending: copies the lines and parameters of the record's text layers, before or after
}

void _ctrlz::restoreTexts(int, bool) {
  // pending: puts the record's text layers back and renders them into their layers
}
