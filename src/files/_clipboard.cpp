// Copy and paste of pixels (declared in files/_clipboard.h).
#include "files/_clipboard.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_layer.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// Drops the selection; its record joins the change just recorded (chain code 33 after a new
// layer, 22 after a cut), so the one undo brings both back.
void deselectWithTheChange(_DOCUMENT& d, int chain) {
  _ctrlz& h = d.undoHistory;
  // The record count is taken first so that the chain code goes only to a selection record that
  // selectDisable itself adds; with no selection to drop, nothing is added and no earlier record
  // is touched.
  const int before = h.num;
  d.selectDisable();
  if (h.num == before + 1 && h.inUse(h.num - 1) && h.buf[size_t(h.num - 1)].type == CTRLZ_SELECTION)
    h.buf[size_t(h.num - 1)].par5 = chain;
}

}  // namespace

void _clipboard::drop() {
  // Once hasData is 0, getClipBoard no longer pastes from here and falls back to the system
  // clipboard.
  delete[] data;
  data = nullptr;
  hasData = 0;
  width = height = 0;
}

void pastePosition(const _DOCUMENT& d, int w, int h, int& x, int& y) {
  const _canvas& c = d.canvas;
  const int64_t cw = c.docWidth, ch = c.docHeight;
  // The image is at the origin only when it is larger than the canvas on both axes; larger on one
  // axis alone, it goes on to the cases below.
  if (w > cw && h > ch) {
    x = y = 0;
    return;
  }
  const int left = dockedWidth(0), right = dockedWidth(1);
  const double freeW = double(WindowWidth) - left - right;
  const bool overflows = cw * c.zoom > freeW || ch * c.zoom > WindowHeight;
  // While the whole canvas fits in the space left by the docked panels, the image is centred on
  // the canvas: a 200x100 image on a 1000x800 canvas lands at (400, 350).
  if (!overflows) {
    x = int(cw / 2 - w / 2);
    y = int(ch / 2 - h / 2);
    return;
  }
  // When the canvas overflows the view, the centre of the visible area is mapped into document
  // coordinates and the image is centred there.
  const _vec2d centre = viewWindowToDoc(c.view(d.viewMirrored != 0), {left + freeW / 2, WindowHeight / 2.0});
  // Kept inside the canvas; where the image is larger than the canvas on that axis, at 0.
  const auto inside = [](double p, int64_t size, int64_t canvas) {
    // Example: a centre at 900 with size 200 on a 1000-wide canvas gives v = 800, which stays at
    // 800; a centre at 950 would give 850 and be pulled back to 800.
    const int64_t v = int64_t(p) - size / 2;
    return int(std::max<int64_t>(0, std::min(v, canvas - size)));
  };
  x = inside(centre.x, w, cw);
  y = inside(centre.y, h, ch);
}

bool pasteIntoCurrentDocument(const uint8_t* bgra, int w, int h, int x, int y) {
  Crumb crumb("pasteIntoCurrentDocument");
  if (!doc || !bgra || w <= 0 || h <= 0) return false;
  _DOCUMENT& d = doc[cd];
  if (!d.layers || d.splitPending || d.CL < 0 || d.CL >= LAYER_SLOTS) return false;
  // Pixels go into the mask when quick mask is on or the current layer is a mask and the bundle
  // holds it alone; any other paste gets a new layer.
  const bool intoMask = d.quickMaskOn() || (d.layers[d.CL].mask && d.lbundle.cnum() == 1);
  if (!intoMask) {
    if (!d.canAddLayers(1)) return false;
    mthr.savepsd.waitForFileSaving();
    // The bundle is reset before the new layer, so the layer is added for the current layer alone,
    // and again after, so it becomes the new layer alone.
    d.lbundle.reset();
    _ctrlz& h0 = d.undoHistory;
    h0.newLayer_before();
    const bool chained = d.newLayer(0, 1);
    h0.newLayer_after(chained);
    deselectWithTheChange(d, 33);
    d.lbundle.reset();
  }
  _layer& l = d.layers[d.CL];
  {
    // The save thread's hold on this layer lasts only while its pixels are written.
    _savepsdthread::LayerEdit hold(mthr.savepsd, cd, d.CL);
    if (intoMask) l.insertBufToMaskXY(x, y, w, h, bgra);
    else l.loadFonXY(x, y, w, h, bgra);
  }
  d.markModified();
  d.rebuildRenderData_split0();
  d.refresh();
  l.makePreviewTexture();
  if (wnd) wnd[WND_LAYERS].redraw = 1;
  return true;
}

namespace {

void action(std::initializer_list<int> values) {
  if (!script) return;
  script->iparams.assign(values);
  script->addRecord(9);
}

uint8_t* allocate(uint64_t bytes) {
  // A hook that refuses, or a size the machine cannot hold, gives null, as does a failed nothrow
  // new; callers treat null as out of memory.
  if (clipAllocationRefused && clipAllocationRefused(bytes)) return nullptr;
  return machineCanHold(bytes) ? new (std::nothrow) uint8_t[bytes] : nullptr;
}

// Rounds to the nearest value and clamps: 254.6 gives 255, -3 gives 0.
uint8_t toByte(double v) { return uint8_t(std::clamp(int(v + 0.5), 0, 255)); }

bool labMode(int mode) { return mode == 1 || mode == 2; }

// Removes the selected pixels of the current layer inside r, one undo record of its tiles.
void cutSelected(_DOCUMENT& d, const _rectd& r) {
  _layer& l = d.layers[d.CL];
  _ctrlz& h = d.undoHistory;
  std::vector<int> tiles;
  // Stepping one tile past x2 and y2, with each point clamped to the last pixel, takes in the tile
  // of the right and bottom edge even when r is not tile-aligned; tiles met twice are kept once.
  for (int ty = r.y1; ty < r.y2 + TILE_SIZE; ty += TILE_SIZE)
    for (int tx = r.x1; tx < r.x2 + TILE_SIZE; tx += TILE_SIZE) {
      const int idx = l.tileIndexOfCanvas(std::min(tx, r.x2 - 1), std::min(ty, r.y2 - 1));
      if (idx >= 0 && std::find(tiles.begin(), tiles.end(), idx) == tiles.end()) tiles.push_back(idx);
    }
  // Each tile's state is added before the cut (true) and again after it (false), so one record can
  // restore or repeat the cut.
  h.makeBuf(r.x1, r.y1, r.x2, r.y2, CTRLZ_PIXELS);
  for (int idx : tiles) h.addBuf(idx, true);
  const bool qmask = d.quickMaskOn(), toward = l.mask || qmask;
  {
    // Held until the emptied tiles are freed and the bounds recounted: the writer sees the
    // layer before the cut or after all of it.
    _savepsdthread::LayerEdit hold(mthr.savepsd, d.docIndex, d.CL);
    const int w = d.canvas.width;
    for (int y = r.y1; y < r.y2; y++)
      for (int x = r.x1; x < r.x2; x++) {
        const int64_t i = int64_t(y) * w + x;
        if (!d.mdat[i]) continue;
        // On a mask or under quick mask, selected pixels are set to a mask value (255 under quick
        // mask, else 0) instead of cleared, and their tiles are never deleted as empty.
        if (toward) d.CutPixelsBezCutMask(i, l, qmask ? 255 : 0);
        else d.CutPixelsBezCut(i, l);
      }
    for (int idx : tiles) {
      l.optSetFull(idx);
      if (!toward) l.deleteTileIfEmpty(idx);
    }
    for (int idx : tiles) h.addBuf(idx, false);
    l.calculateOpt();
    l.calculateMinmaxtileAll();
  }
  d.refreshRect(r.x1, r.y1, r.x2, r.y2);
  deselectWithTheChange(d, 22);
  d.markModified();
  l.makePreviewTexture();
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

}  // namespace

// Null unless set; when it returns true, allocate refuses that size.
bool (*clipAllocationRefused)(uint64_t bytes) = nullptr;

void pasteboardPixel(const uint8_t* bgra, bool lab, uint8_t* out) {
  uint8_t rgb[3] = {bgra[2], bgra[1], bgra[0]};
  if (lab) mlab.LAB2RGB_table(rgb);
  const double a = bgra[3] / 255.0;
  // The pixel is laid over white and made opaque: half-transparent red (a = 0.5) gives R 255, G
  // and B 128, written blue first.
  out[0] = toByte(rgb[2] * a + (1 - a) * 255);
  out[1] = toByte(rgb[1] * a + (1 - a) * 255);
  out[2] = toByte(rgb[0] * a + (1 - a) * 255);
  out[3] = 255;
}

void setClipBoard(bool cut, bool merged) {
  Crumb crumb("setClipBoard");
  if (!doc || !doc[cd].layers) return;
  _DOCUMENT& d = doc[cd];
  const bool selection = d.selectEnable && d.mdat;
  if (!selection && !merged) return;
  if (!validSlot(d, d.CL) || d.splitPending) return;
  const _layer& l = d.layers[d.CL];
  const bool maskLike = l.mask || d.quickMaskOn();
  // A folder is copied only in the merged copy.
  if (!merged && l.folder) return;
  action({8, cut ? 1 : 0, merged ? 1 : 0});

  int x1 = 0, y1 = 0, x2 = d.canvas.width, y2 = d.canvas.height, w = 0, h = 0;
  // Without a selection the rectangle stays the whole canvas, which only a merged copy reaches.
  if (selection && (merged || maskLike)) d.getSelectedRect(x1, y1, x2, y2, w, h);
  else if (selection) d.getSelectedRect_cutAlpha(x1, y1, x2, y2, w, h);
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, d.canvas.width), y2 = std::min(y2, d.canvas.height);
  if (x1 >= x2 || y1 >= y2) return;  // nothing selected where there are pixels
  w = x2 - x1, h = y2 - y1;
  const uint64_t bytes = uint64_t(w) * uint64_t(h) * 4;
  // The previous copy stays until the new one has all its memory.
  uint8_t* data = allocate(bytes);
  uint8_t* outside = data ? allocate(bytes) : nullptr;
  // Both buffers must exist before anything changes; if either fails, the earlier copy in clip is
  // kept.
  if (!outside) {
    delete[] data;
    reportNotEnoughMemory();
    return;
  }
  const _rectd r{x1, y1, x2, y2};
  if (merged) {
    std::fill(data, data + bytes, uint8_t(0));
    if (!d.createBufferForPngFromTo_withMaskFolds(0, d.numOflayers - 1, r, data, 0)) {
      delete[] data;
      delete[] outside;
      return;
    }
  }
  // Mask pixels become grey by the weights below: (200, 100, 50) gives 124, converted to LAB in a
  // LAB document.
  const uint8_t empty = uint8_t(l.maskDefault - 1);  // a mask's value where it has no paint
  const bool lab = d.isColorModeLAB();
  const int cw = d.canvas.width;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = data + (int64_t(y) * w + x) * 4;  // R, G, B, A while it is filled
      if (!merged) {
        const uint8_t* px = l.pixelAt(x1 + x, y1 + y);
        if (maskLike) {
          uint8_t g[3] = {empty, empty, empty};
          if (px && px[3]) g[0] = px[0], g[1] = px[1], g[2] = px[2];
          uint8_t rgb[3];
          rgb[0] = rgb[1] = rgb[2] = toByte(0.299 * g[0] + 0.587 * g[1] + 0.114 * g[2]);
          if (lab) mlab.RGB2LAB_table(rgb);
          p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
        } else if (px) {
          std::copy(px, px + 4, p);
        } else {
          std::fill(p, p + 4, uint8_t(0));
        }
      }
      // The selection scales alpha: alpha 200 where the selection is 128 becomes 100.
      if (selection) p[3] = uint8_t(p[3] * d.mdat[int64_t(y1 + y) * cw + x1 + x] / 255);
      // After the swap the pixel is in B, G, R, A order, which clip.data keeps and pasteboardPixel
      // expects.
      std::swap(p[0], p[2]);
      pasteboardPixel(p, lab, outside + (int64_t(y) * w + x) * 4);
    }

  clip.drop();
  clip.data = data;
  clip.width = w, clip.height = h;
  clip.x = x1, clip.y = y1;
  clip.sourceDoc = cd;
  clip.colourMode = d.colorMode;
  clip.hasData = 1;
  // The cut runs only after clip holds the new copy, and only with a selection.
  if (cut && selection) cutSelected(d, r);
  setClipBoard_os(w, h, outside);
  delete[] outside;
}

void getClipBoard() {
  Crumb crumb("getClipBoard");
  if (!doc || !doc[cd].layers || doc[cd].splitPending) return;
  _DOCUMENT& d = doc[cd];
  action({9});
  if (!clip.hasData || !clip.data) {
    getClipBoard_os();
    return;
  }
  int x = clip.x, y = clip.y;
  // Pasted into the document it came from, the copy returns to its place; into another document it
  // is placed by pastePosition.
  if (clip.sourceDoc != cd) pastePosition(d, clip.width, clip.height, x, y);
  const bool toLab = d.isColorModeLAB() && !labMode(clip.colourMode);
  const bool toRgb = !d.isColorModeLAB() && labMode(clip.colourMode);
  if (!toLab && !toRgb) {
    pasteIntoCurrentDocument(clip.data, clip.width, clip.height, x, y);
    return;
  }
  const uint64_t bytes = uint64_t(clip.width) * uint64_t(clip.height) * 4;
  uint8_t* converted = allocate(bytes);
  if (!converted) return reportNotEnoughMemory();
  // The copy is converted pixel by pixel between RGB and LAB when exactly one of its mode and the
  // document's is LAB; alpha is kept as it was.
  for (uint64_t i = 0; i < bytes; i += 4) {
    uint8_t c[3] = {clip.data[i + 2], clip.data[i + 1], clip.data[i]};
    if (toLab) mlab.RGB2LAB_table(c);
    else mlab.LAB2RGB_table(c);
    converted[i] = c[2], converted[i + 1] = c[1], converted[i + 2] = c[0], converted[i + 3] = clip.data[i + 3];
  }
  pasteIntoCurrentDocument(converted, clip.width, clip.height, x, y);
  delete[] converted;
}
