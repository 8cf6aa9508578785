// Copy and paste of pixels (declared in document/_clipboard.h).
#include "document/_clipboard.h"

#include <algorithm>
#include <cstdint>

#include "document/_DOCUMENT.h"
#include "document/_layer.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "windows/_wnd.h"
#include "windows/_wndids.h"

void _clipboard::drop() {
  delete[] data;
  data = nullptr;
  hasData = 0;
  width = height = 0;
}

void pastePosition(const _DOCUMENT& d, int w, int h, int& x, int& y) {
  const _canvas& c = d.canvas;
  const int64_t cw = c.docWidth, ch = c.docHeight;
  if (w > cw && h > ch) {
    x = y = 0;
    return;
  }
  const int left = dockedWidth(0), right = dockedWidth(1);
  const double freeW = double(WindowWidth) - left - right;
  const bool overflows = cw * c.zoom > freeW || ch * c.zoom > WindowHeight;
  if (!overflows) {
    x = int(cw / 2 - w / 2);
    y = int(ch / 2 - h / 2);
    return;
  }
  const _vec2d centre = viewWindowToDoc(c.view(d.viewMirrored != 0), {left + freeW / 2, WindowHeight / 2.0});
  // Kept inside the canvas; where the image is larger than the canvas on that axis, at 0.
  const auto inside = [](double p, int64_t size, int64_t canvas) {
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
  const bool intoMask = d.quickMaskOn() || (d.layers[d.CL].mask && d.lbundle.cnum() == 1);
  if (!intoMask) {
    if (!d.canAddLayers(1)) return false;
    mthr.savepsd.waitForFileSaving();
    d.lbundle.reset();
    _ctrlz& h0 = d.undoHistory;
    h0.newLayer_before();
    const bool chained = d.newLayer(0, 1);
    h0.newLayer_after(chained);
    const int before = h0.num;
    d.selectDisable();
    // The dropped selection comes back with the undo of the paste.
    if (h0.num == before + 1 && h0.inUse(h0.num - 1) && h0.buf[size_t(h0.num - 1)].type == CTRLZ_SELECTION)
      h0.buf[size_t(h0.num - 1)].par5 = 33;
    d.lbundle.reset();
  }
  _layer& l = d.layers[d.CL];
  {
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

void setClipBoard(bool, bool) {
  // pending: copies the selected pixels into clip and onto the system clipboard, cutting them
  // with one undo step
}

void getClipBoard() {
  Crumb crumb("getClipBoard");
  if (!doc || !doc[cd].layers || doc[cd].splitPending) return;
  if (script) {
    script->iparams.assign({9});
    script->addRecord(9);
  }
  // pending: the program's own copy is pasted once copying fills it
  getClipBoard_os();
}
