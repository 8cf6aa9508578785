// Window 47, the layer context menu: opened by the layers panel's menu button (centred on the
// pointer) and by a right press on a layer row (at the pointer). Its items run the layer commands
// on the current document; the ones whose command is not built yet are greyed.
#include <algorithm>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "history/_selection.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_wnd-rclicklayer.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

constexpr float kItemH = 20, kMenuW = 230, kTop = 4;

// Caption text and icon of each item, in menu order.
constexpr struct {
  int text, icon;
} kItems[LMENU_COUNT] = {
    {149, 32}, {150, 12}, {153, 44}, {322, 43}, {349, 45}, {151, 31}, {350, 81}, {357, 89}, {152, 4},
    {217, 50}, {217, 50}, {217, 50}, {424, 151}, {426, 44}, {434, 31}, {468, 29}, {469, 98}, {530, 127},
    {624, 130}, {202, 58}, {500, -1}, {746, 150}, {754, 59}, {757, 63}, {217, 50},
};

_DOCUMENT* currentDoc() { return (doc && cd >= 0 && cd < DOC_SLOTS) ? &doc[cd] : nullptr; }

bool singleFolder(_DOCUMENT& d) { return d.lbundle.cnum() == 1 && validSlot(d, d.CL) && d.layers[d.CL].folder; }

bool anyTagSet(_DOCUMENT& d) {
  d.lbundle.cnum();
  for (int32_t s : d.lbundle.arr)
    if (validSlot(d, s) && d.layers[s].colorTag != kDefaultColorTag) return true;
  return false;
}

}  // namespace

bool layerMenuItemBuilt(int item) {
  switch (item) {
    case LMENU_FLIP_H:    // pending: Flip waits for its guard against flipping folders
    case LMENU_FLIP_V:
    case LMENU_TAG_COLOUR:  // pending: the quick colour picker
    case LMENU_EXPORT:      // pending: quick export of a layer
    case LMENU_SOLO:        // pending: solo view
    case LMENU_ISOLATE:     // pending: isolate view
      return false;
    default:
      return true;
  }
}

void _wnd::createObj_rclickLayer() {
  x = 10, y = 20;
  width = kMenuW, height = kTop * 2 + kItemH * LMENU_COUNT;
  popup = 1;
  captionHeight = 0;
  visible = 0;
  resizable = 0;
  cheacks.assign(LMENU_COUNT, _cheack());
  for (int i = 0; i < LMENU_COUNT; i++) {
    _cheack& c = cheacks[size_t(i)];
    c.owner = WND_RCLICK_LAYER;
    c.toggle = false;
    c.icon = kItems[i].icon;
    c.caption = loc ? std::wstring(loc[kItems[i].text]) : std::wstring();
  }
}

void _wnd::drawObjects_rclickLayer() {
  _DOCUMENT* d = currentDoc();
  for (int i = 0; i < int(cheacks.size()); i++) {
    _cheack& c = cheacks[size_t(i)];
    c.x = 4, c.y = kTop + kItemH * float(i), c.w = width - 8, c.h = kItemH;
    bool on = layerMenuItemBuilt(i) && d && validSlot(d, d->CL);
    if (on && i == LMENU_RESET_TAGS) on = anyTagSet(*d);
    if (on && (i == LMENU_SELECT_SUBTRACT || i == LMENU_SELECT_INTERSECT)) on = !singleFolder(*d);
    c.enabled = on;
    c.textColor = on ? themeColour(BLACK) : darken(themeColour(DARKWHITE), 0.85f);
  }
  if (measuring || notRealDrawFl) return;
  drawRectSimple(0, 0, width, height, colors[0], 0, 0);
  for (_cheack& c : cheacks) c.draw();
}

void _wnd::getMessage_rclickLayer(unsigned msg) {
  _DOCUMENT* d = currentDoc();
  if (msg == MSG_PRESSED_OUTSIDE || !d || !validSlot(d, d->CL) || cheacks.size() < size_t(LMENU_COUNT)) {
    if (msg == MSG_PRESSED_OUTSIDE) closeLayerMenu();
    return;
  }
  const bool rebuilding = d->splitPending != 0;
  auto hit = [&](int i) { return cheacks[size_t(i)].getMessage(msg); };
  _layer& cur = d->layers[d->CL];
  // Exclusive items first, each on its own.
  if (hit(LMENU_LOCK_ALPHA)) {  // the current layer only, not the selection
    cur.preserveOpacity = cur.preserveOpacity ? 0 : 1;
    return closeLayerMenu();
  }
  if (hit(LMENU_LOCK_POSITION)) {
    cur.locked = cur.locked ? 0 : 1;
    return closeLayerMenu();
  }
  if (hit(LMENU_MERGE)) {
    if (!rebuilding) d->collapseLayer();
    return closeLayerMenu();
  }
  if (hit(LMENU_DUPLICATE)) {
    if (!rebuilding) {
      if (cur.mask)
        d->disableEnableMask(d->CL);
      else
        duplicateCommand(true);
    }
    return closeLayerMenu();
  }
  if (hit(LMENU_CLIPPING)) {
    if (!rebuilding) clippingLayerOnOff();
    return closeLayerMenu();
  }
  if (hit(LMENU_DROP_DOWN)) {
    if (!rebuilding) d->dropToDownLayer();
    return closeLayerMenu();
  }
  // Then the chain.
  if (hit(LMENU_NEW_LAYER)) {
    if (!rebuilding) newLayer();
    return closeLayerMenu();
  }
  if (hit(LMENU_NEW_FOLDER)) {
    if (!rebuilding) newFolder();
    return closeLayerMenu();
  }
  if (hit(LMENU_NEW_MASK)) {
    if (!rebuilding && !cur.mask) newMaskLayer();
    return closeLayerMenu();
  }
  if (hit(LMENU_DELETE)) {
    if (!rebuilding) deleteLayer();
    return closeLayerMenu();
  }
  if (singleFolder(*d)) {
    if (hit(LMENU_SELECT)) {
      if (!rebuilding) d->ungroupFolder();
      return closeLayerMenu();
    }
    if (hit(LMENU_SELECT_ADD)) {
      if (!rebuilding) d->mergeGroup();
      return closeLayerMenu();
    }
  } else {
    const int modes[][2] = {{LMENU_SELECT, SELECT_NEW},
                            {LMENU_SELECT_ADD, SELECT_ADD},
                            {LMENU_SELECT_SUBTRACT, SELECT_SUBTRACT},
                            {LMENU_SELECT_INTERSECT, SELECT_INTERSECT}};
    for (const auto& m : modes)
      if (hit(m[0])) {
        if (!rebuilding) d->selectOnLayerCtrl(d->CL, m[1]);
        return closeLayerMenu();
      }
  }
  if (hit(LMENU_RENAME)) {
    if (!rebuilding) {
      closeLayerMenu();
      startLayerRename();
    }
    return;
  }
  if (hit(LMENU_MERGE_VISIBLE)) {
    if (!rebuilding) d->ctrlAltShiftE();
    return closeLayerMenu();
  }
  if (hit(LMENU_MASK_OR_GROUP)) {
    if (!rebuilding) {
      if (d->lbundle.cnum() == 1 && cur.mask)
        d->collapseLayer();
      else
        d->groupLayersToFolder();
    }
    return closeLayerMenu();
  }
  if (hit(LMENU_CLEAR)) {
    // pending: text layers in the selection are rasterized instead once text layers exist
    if (!rebuilding) clearCurrentLayerContent();
    return closeLayerMenu();
  }
  if (hit(LMENU_RESET_TAGS)) {
    for (int32_t s : d->lbundle.arr)
      if (validSlot(d, s)) d->layers[s].colorTag = kDefaultColorTag;
    return closeLayerMenu();
  }
}

void closeLayerMenu() {
  if (!wnd) return;
  wnd[WND_RCLICK_LAYER].visible = 0;
  if (irf && irf->activeWnd == WND_RCLICK_LAYER) irf->modalFl = false;
  wnd[WND_LAYERS].redraw = 1;
}

void openLayerMenu(int x, int y, bool centred) {
  if (!wnd || !irf) return;
  _wnd& m = wnd[WND_RCLICK_LAYER];
  m.measuring = 1;
  m.drawObjects();
  m.measuring = 0;
  if (centred) x -= int(m.width / 2), y -= int(m.height / 2);
  showMenuWnd(WND_RCLICK_LAYER, x, y);
}

void startLayerRename() {
  _DOCUMENT* d = currentDoc();
  if (!wnd || !irf || !d || !validSlot(d, d->CL)) return;
  _wnd& p = wnd[WND_LAYERS];
  if (p.sheets.empty() || p.edits.empty()) return;
  showLayerRow(d->CL);
  _sheet& list = p.sheets[0];
  if (size_t(d->CL) >= list.layerItems.size()) return;
  const _itemlayer& row = list.layerItems[size_t(d->CL)];
  const float R = float(irf->layerRowHeight);
  _edit& e = p.edits[0];
  e.x = list.x + row.x + 2 * R + 1;
  e.y = R / 2 + list.y + row.y - 10;
  e.w = row.w - 2 * R - 5;
  e.h = irf->uiFontSize * 1.6f;
  e.text = e.committed = d->layers[d->CL].name;
  irf->activeWnd = WND_LAYERS;
  irf->startInputText(WND_LAYERS, 0);
}
