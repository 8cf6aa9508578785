// Window 52, the pick list of the layers under the pointer (filled by selectLayer): each entry
// names a layer, indented under the listed folders that hold it, and the entry under the pointer
// shows its layer's thumbnail at the right. A click makes that layer current, opening its closed
// folders, and scrolls the layers panel to its row.
#include "document/_DOCUMENT.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd-rclicklayer.h"
#include "windows/_wnd-selectlayer.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

// The listed layer of entry i, or -1 when the entry no longer stands for a live layer.
int entrySlot(const _DOCUMENT& d, size_t i) {
  if (i >= layerslist.size()) return -1;
  const int s = layerslist[i];
  return validSlot(d, s) && d.layers[s].arrange >= 0 ? s : -1;
}

void closePickList() {
  if (!wnd) return;
  wnd[WND_SELECT_LAYER].visible = 0;
  if (irf && irf->activeWnd == WND_SELECT_LAYER) irf->modalFl = false;
}

void choose(_DOCUMENT& d, int slot) {
  // pending: the layer highlight is cancelled (_shinelayers::Cancel)
  d.pickLayer(slot);
  showLayerRow(slot);
  closePickList();
  d.lbundle.reset();
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

// The layer's thumbnail in the 80 x 80 square at (x, y), with the canvas's proportions.
void drawThumbnail(const _DOCUMENT& d, const _layer& l, float x, float y) {
  const float W = float(d.canvas.width), H = float(d.canvas.height);
  float w = kPickThumb, h = kPickThumb;
  if (W > 0 && H > 0) (W > H ? h : w) = kPickThumb * std::min(W, H) / std::max(W, H);
  x += (kPickThumb - w) / 2, y += (kPickThumb - h) / 2;
  drawRectTexturedOpacity(x, y, w, h);
  if (l.previewTex) drawRectTexturedGlint(x, y, w, h, themeColour(RWHITE), l.previewTex);
  drawRectSimple(x, y, w, h, themeColour(DARKWHITE), 1, 0);
}

}  // namespace

void _wnd::createObj_SelectLayer() {
  x = 10, y = 20;
  width = kPickListW, height = pickListHeight(0);
  popup = 1;
  captionHeight = 0;
  visible = 0;
  resizable = 0;
  cheacks.assign(kPickListEntries, _cheack());
  for (_cheack& c : cheacks) {
    c.owner = WND_SELECT_LAYER;
    c.toggle = false;
  }
}

void _wnd::drawObjects_SelectLayer() {
  _DOCUMENT* d = currentDoc();
  const int n = d ? int(std::min(layerslist.size(), cheacks.size())) : 0;
  width = kPickListW, height = pickListHeight(n);
  int hovered = -1;
  for (int i = 0; i < int(cheacks.size()); i++) {
    _cheack& c = cheacks[size_t(i)];
    const int s = i < n ? entrySlot(*d, size_t(i)) : -1;
    if (s < 0) {
      c.y = -10000, c.enabled = false;
      continue;
    }
    int depth = 0;
    for (int j = 0; j < n; j++) {
      const int f = entrySlot(*d, size_t(j));
      if (f >= 0 && d->layers[f].folder && d->layerInFolder(s, f)) depth++;
    }
    const _layer& l = d->layers[s];
    c.x = kPickIndent * float(depth) + 5, c.y = pickRowY(i), c.h = kPickRowH;
    c.w = kPickListW - c.x - 5 - kPickThumb - 5;
    c.enabled = true;
    c.caption = l.name;
    c.icon = l.folder ? 13 : -1;
    c.textColor = l.folder ? darken(themeColour(BLACK), 0.7f) : themeColour(BLACK);
    if (irf && irf->mouseInRect(c.x, c.y, c.w, c.h, WND_SELECT_LAYER)) hovered = s;
  }
  // pending: the hovered layer's striped highlight is built on a worker thread
  // (_shinelayers::startMakeBuf_forThread) when the highlight is enabled
  if (measuring || notRealDrawFl) return;
  drawRectSimple(0, 0, width, height, colors[0], 0, 0);
  for (int i = 0; i < n; i++) cheacks[size_t(i)].draw();
  if (hovered >= 0) drawThumbnail(*d, d->layers[hovered], width - kPickThumb - 5, 5);
}

void _wnd::getMessage_SelectLayer(unsigned msg) {
  if (msg == MSG_PRESSED_OUTSIDE) {
    // pending: the layer highlight is cancelled (_shinelayers::Cancel)
    closePickList();
    return;
  }
  _DOCUMENT* d = currentDoc();
  if (!d) return;
  if (msg == MSG_MOUSE_MOVE) redraw = 1;  // the thumbnail follows the pointer
  const size_t n = std::min(layerslist.size(), cheacks.size());
  for (size_t i = 0; i < n; i++) {
    const int s = entrySlot(*d, i);
    if (s >= 0 && cheacks[i].getMessage(msg)) return choose(*d, s);
  }
}
