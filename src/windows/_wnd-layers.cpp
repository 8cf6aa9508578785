// The layers panel (window 9): the blend-mode item and opacity slider of the current layer, the
// layer buttons, the layer list with its hidden rename field, and the list's requests completed
// over the frames.
#include <algorithm>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_wnd-blendmodes.h"
#include "windows/_wnd-layers.h"
#include "windows/_wnd-rclicklayer.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

// Look of each layer button: tooltip (-1 none), icon, and whether it shows a state.
struct LayerButtonLook {
  int button, tooltip, icon;
  bool toggle;
};
constexpr LayerButtonLook kLooks[] = {
    {LBTN_NEW_LAYER, 51, 32, false},     {LBTN_NEW_FOLDER, -1, 12, false},  {LBTN_NEW_MASK, -1, 31, false},
    {LBTN_DELETE, 52, 4, false},         {LBTN_LOCK_ALPHA, 70, 45, true},   {LBTN_MERGE, 16, 43, false},
    {LBTN_DUPLICATE, 50, 44, false},     {LBTN_CLIPPING, 71, 81, true},     {LBTN_LOCK_POSITION, -1, 89, true},
    {LBTN_MENU, -1, 14, false},          {LBTN_MOVE_UP, 86, 102, false},    {LBTN_MOVE_DOWN, 87, 103, false},
    {LBTN_CLEAR, 85, 127, false},        {LBTN_DROP_DOWN, 116, 130, false}, {LBTN_LEAVE_SOLO, -1, 59, false},
    {LBTN_LEAVE_ISOLATE, -1, 177, false},
};

// Solo view of a layer.
// pending: solo view (_sololayer::enterToSolo) once it is built
bool soloView(const _DOCUMENT&) { return false; }
bool isolateView(const _DOCUMENT& d) { return d.sololayer.isolate != 0; }

// Buttons whose command is not built yet: drawn greyed, never clicked.
bool buttonBuilt(int b) {
  switch (b) {
    case LBTN_LEAVE_SOLO:     // pending: _sololayer::exitFromSolo
    case LBTN_LEAVE_ISOLATE:  // pending: _sololayer::exitFromIsolate
      return false;
    default:
      return true;
  }
}

// The state a toggle button shows: for a lone selected mask its transparency lock is the masked
// layer's.
bool buttonShowsOn(const _DOCUMENT& d, int b) {
  if (!validSlot(d, d.CL)) return false;
  const _layer& l = d.layers[d.CL];
  switch (b) {
    case LBTN_LOCK_ALPHA: {
      if (l.mask && d.lbundle.arr.size() == 1) {
        const int owner = l.arrange > 0 ? d.findId(l.arrange - 1) : -3;
        return owner >= 0 && d.layers[owner].preserveOpacity;
      }
      return l.preserveOpacity != 0;
    }
    case LBTN_CLIPPING: return l.clipping != 0;
    case LBTN_LOCK_POSITION: return l.locked != 0;
    default: return false;
  }
}

}  // namespace

void _wnd::createObj_Layers() {
  x = float(std::max(0, int(WindowWidth) - 268)), y = 80, width = 260, height = 360;
  minWidth = 195, minHeight = 180;
  caption = loc ? std::wstring(loc[114]) : std::wstring();
  visible = 1;
  redraw = 1;
  if (irf) irf->layerOpacityValue = _property(1.0f, 0.1f, 0.0f, 1.0f);
  polzuns.assign(1, _polzun());
  _polzun& p = polzuns[0];
  p.window = 9;
  p.typeId = 130;
  p.power = 1;
  p.label = loc ? std::wstring(loc[116]) : std::wstring();
  p.noRangeHandle = 1;  // a layer's opacity has no lower value to set
  edits.assign(1, _edit());
  _edit& e = edits[0];
  e.window = 9;
  e.fieldIndex = 0;
  e.text = L"Untitled";
  e.x = -2000;
  sheets.assign(1, _sheet());
  _sheet& list = sheets[0];
  list.owner = WND_LAYERS;
  list.listIndex = 0;
  list.init();
  list.initForLayers();
  createStandart(LBTN_COUNT);
  for (const LayerButtonLook& k : kLooks) {
    _button& b = buttons[size_t(k.button)];
    b.w = b.h = kLayersButtonSize;
    b.icon = k.icon;
    b.tooltipKey = k.tooltip;
    b.toggle = k.toggle;
  }
  // The blend-mode item: the caption of the current layer's mode once a frame lays it out.
  cheacks.assign(1, _cheack());
  _cheack& item = cheacks[0];
  item.owner = WND_LAYERS;
  item.w = 100, item.h = 18;
  item.toggle = false;
  item.raisedFrame = true;
  item.caption = loc ? std::wstring(loc[115]) : std::wstring();
}

void _wnd::getMessage_Layers(unsigned msg) {
  _DOCUMENT* d = currentDoc();
  if (d && (d->canvas.strokeActive.load() || d->splitPending)) return;
  if (tool == TOOL_TEXT_INPUT && !edits.empty()) {
    edits[0].getMessage(msg);
    if (edits[0].x != -2000) return;
  }
  if (buttons.size() < size_t(LBTN_COUNT)) {
    getMessageStandart(msg);
    return;
  }
  auto clicked = [&](int b) { return buttons[size_t(b)].getMessage(msg); };
  if (d && soloView(*d) && clicked(LBTN_LEAVE_SOLO)) {
    // pending: _sololayer::exitFromSolo
  }
  if (d && isolateView(*d) && clicked(LBTN_LEAVE_ISOLATE)) {
    // pending: _sololayer::exitFromIsolate
  }
  if (clicked(LBTN_DROP_DOWN) && d) d->dropToDownLayer();
  if (clicked(LBTN_CLEAR)) clearCurrentLayerContent();
  if (clicked(LBTN_MOVE_UP)) {
    moveLayerAbove();
    return;
  }
  if (clicked(LBTN_MOVE_DOWN)) {
    moveLayerBelow();
    return;
  }
  if (!polzuns.empty() && !(d && d->quickMaskOn())) polzuns[0].getMessage(msg);
  // A button reports its click on the release, so both locks act on the left-up.
  if (clicked(LBTN_LOCK_ALPHA)) preserveLayerOpacityOnOff();
  if (clicked(LBTN_LOCK_POSITION)) layersLockOnOff();
  if (clicked(LBTN_MERGE)) mergeCommand();
  if (clicked(LBTN_DUPLICATE)) duplicateCommand(true);  // the shortcut's rule: a mask goes along
  if (clicked(LBTN_CLIPPING)) clippingLayerOnOff();
  if (clicked(LBTN_NEW_LAYER)) {
    newLayer();
    redraw = 1;
    return;
  }
  // Nothing under the new-layer button, a list drag released there included, reaches the list.
  const _button& nb = buttons[LBTN_NEW_LAYER];
  if (irf && irf->mouseInRect(nb.x, nb.y, nb.w, nb.h, WND_LAYERS)) return;
  if (clicked(LBTN_NEW_FOLDER)) {
    if (d && d->lbundle.cnum() == 1)
      newFolder();
    else if (d)
      d->groupLayersToFolder();
    redraw = 1;
    return;
  }
  if (clicked(LBTN_NEW_MASK)) {
    newMaskLayer();  // refuses a mask over a mask
    return;
  }
  if (clicked(LBTN_DELETE)) {
    deleteLayer();
    return;
  }
  if (clicked(LBTN_MENU) && d && !d->splitPending) {
    openLayerMenu(int(mouseoldx), int(mouseoldy), true);
    wnd[WND_RCLICK_LAYER].redraw = 1;
  }
  if (!cheacks.empty() && cheacks[0].getMessage(msg)) {
    // pending: placed at the user panel the press came through (customPanelSource)
    const _cheack& c = cheacks[0];
    const float s = Scale(WND_LAYERS);
    openLayerBlendModes(int(x + s * c.x), int(y + s * (c.y + c.h)));
  }
  getMessageStandart(msg);
  if (!sheets.empty()) sheets[0].getMessage(msg);
  if (irf) irf->offsetX = irf->offsetY = 0;
}

void _wnd::drawObjects_Layers() {
  if (!irf || measuring) return;
  _DOCUMENT* d = currentDoc();
  const float l = kLayersLeftMargin, r = kLayersInnerMargin, b = kLayersBottomMargin;
  const float lk = kLayersLeftMargin + kLayersButtonMargin;
  const float t = captionHeight, W = width, H = height;
  // Top row: the blend-mode item, the opacity slider to its right.
  _cheack* item = cheacks.empty() ? nullptr : &cheacks[0];
  if (item) {
    item->x = lk, item->y = t + 8;
    if (loc && d && validSlot(d, d->CL)) item->caption = std::wstring(loc[51 + std::clamp(int(d->layers[d->CL].blendMode), 0, 26)]);
  }
  if (!polzuns.empty()) {
    _polzun& p = polzuns[0];
    // The slider shows the layer about to become current, else the current one, unless a slider
    // is being dragged.
    const int shown = irf->pendingCurrentLayer >= 0 ? irf->pendingCurrentLayer : (d ? d->CL : -1);
    if (validSlot(d, shown) && tool != TOOL_SLIDER_DRAG && tool != TOOL_SLIDER_MINUS && tool != TOOL_SLIDER_PLUS)
      irf->layerOpacityValue.max = d->layers[shown].opacity;
    p.w = std::max(40.0f, W - (2 * lk + 100 + 6));
    p.x = W - p.w - lk + 2;
    p.y = t + 10;
    p.h = 20;
  }
  if (buttons.size() >= size_t(LBTN_COUNT)) {
    auto place = [&](int n, float x, float y) { buttons[size_t(n)].x = x, buttons[size_t(n)].y = y; };
    // Second row: the locks (and the way out of solo or isolate view) from the left, clipping,
    // duplicate, merge and merge down from the right.
    const float y2 = (item ? item->y + item->h : t + 26) + 10;
    const bool solo = d && soloView(*d), iso = d && isolateView(*d);
    place(LBTN_LOCK_ALPHA, lk, y2);
    place(LBTN_LOCK_POSITION, lk + 22, y2);
    float x = lk + 44;
    place(LBTN_LEAVE_SOLO, solo ? x : -2000, y2);
    if (solo) x += 22;
    place(LBTN_LEAVE_ISOLATE, iso ? x : -2000, y2);
    const int fromRight[] = {LBTN_CLIPPING, LBTN_DUPLICATE, LBTN_MERGE, LBTN_DROP_DOWN};
    for (int k = 0; k < 4; k++) place(fromRight[k], W - kLayersButtonSize - lk - 22 * float(k), y2);
    // Bottom row: new layer, folder, mask, delete; up, down, clear; the menu at the right end.
    const float yb = H - 24 - b;
    const int left[] = {LBTN_NEW_LAYER, LBTN_NEW_FOLDER, LBTN_NEW_MASK, LBTN_DELETE};
    for (int k = 0; k < 4; k++) place(left[k], lk + 20 * float(k), yb);
    const int moves[] = {LBTN_MOVE_UP, LBTN_MOVE_DOWN, LBTN_CLEAR};
    for (int k = 0; k < 3; k++) place(moves[k], lk + 60 + 40 + 20 * float(k), yb);
    place(LBTN_MENU, W - kLayersButtonSize - lk + 2, yb);
    for (int n = 3; n < LBTN_COUNT; n++) {
      _button& B = buttons[size_t(n)];
      B.enabled = buttonBuilt(n) && B.x > -1000;
      if (B.toggle) B.pressed = d && buttonShowsOn(*d, n);
    }
  }
  if (!sheets.empty()) {
    _sheet& list = sheets[0];
    list.x = l + r;
    list.y = t + kLayersListTop;
    list.w = std::max(1.0f, W - 2 * l - 2 * r + 1);
    list.h = std::max(0.0f, H - (t + kLayersListTop + 32 + b));
  }
  if (notRealDrawFl) {
    for (_polzun& p : polzuns) p.draw();
    for (_sheet& s : sheets) s.draw();
    return;
  }
  if (captionHeight > 0) drawRectSimple(0, 0, W, captionHeight, colors[2], 0, 0);
  drawRectSimple(l, t, W - 2 * l, H - t - b, colors[0], 0, 0);
  drawCaption();
  // A button moved out of the panel (x -2000) stays hidden rather than greyed.
  for (int n = 3; n < int(buttons.size()); n++)
    if (_button& B = buttons[size_t(n)]; B.enabled || B.x > -1000) B.drawByState();
  if (item) {
    item->textColor = item->enabled ? themeColour(BLACK) : darken(themeColour(DARKWHITE), 0.85f);
    item->draw();
  }
  for (_polzun& p : polzuns) p.draw();
  for (_sheet& s : sheets) s.draw();
  for (_edit& e : edits) e.draw();
}

void _wnd::completeLayerRequests() {
  _DOCUMENT* d = currentDoc();
  if (!irf || !d || !d->layers) return;
  // The eye: the flag shows at once, the composite follows on the next frame.
  if (const int s = irf->pendingVisibility; s >= 0 && s < LAYER_SLOTS) {
    _layer& l = d->layers[s];
    if (irf->pendingVisibilityStep == 0) {
      l.visible = l.visible ? 0 : 1;
      irf->pendingVisibilityStep = 1;
      redraw = 1;
    } else {
      if (l.arrange >= 0) d->layerVisible(s, l.visible != 0);
      irf->pendingVisibility = -1;
      irf->pendingVisibilityStep = 0;
    }
    d->timelapse.needToMakeNow();
  }
  // A selected row: shown as current for one frame, made current on the next.
  if (const int s = irf->pendingCurrentLayer; s >= 0) {
    if (!pendingCurrentShown) {
      pendingCurrentShown = true;
      return;
    }
    pendingCurrentShown = false;
    irf->pendingCurrentLayer = -1;
    if (s >= LAYER_SLOTS || d->layers[s].arrange < 0) return;
    d->undoHistory.changeLayer(s);
    d->changeLayer(s);
    // pending: restarts the moved-layer highlight (_shinelayers::startMakeBuf) when enabled
    _layer& l = d->layers[s];
    if (l.folder && !sheets.empty()) {
      const _sheet& list = sheets[0];
      const _itemlayer& e = list.layerItems.size() > size_t(s) ? list.layerItems[size_t(s)] : _itemlayer();
      const float R = float(irf->layerRowHeight);
      if (irf->mouseInRect(list.x + e.x + float(e.indent) + 35, list.y + e.y + 2, R, R, WND_LAYERS)) {
        d->undoHistory.foldClose(s);
        l.folderOpen = !l.folderOpen;
      }
    }
    redraw = 1;
  }
}

void showLayerRow(int slot) {
  if (!wnd || !irf) return;
  _wnd& p = wnd[WND_LAYERS];
  if (p.sheets.empty()) return;
  const bool wasNotReal = notRealDrawFl;
  notRealDrawFl = true;  // the layout alone
  p.drawObjects();
  _sheet& list = p.sheets[0];
  if (slot >= 0 && size_t(slot) < list.layerItems.size()) {
    const _itemlayer& row = list.layerItems[size_t(slot)];
    if (!(row.y > 0 && row.y < list.h)) {
      const float R = float(irf->layerRowHeight);
      list.offset = std::clamp(list.offset - (row.y - (list.h - R) / 2), std::min(0.0f, list.h - list.contentHeight), 0.0f);
      p.drawObjects();
    }
  }
  notRealDrawFl = wasNotReal;
  p.redraw = 1;
}
