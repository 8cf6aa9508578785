// The layers panel (window 9) as far as it is built: the opacity slider of the current layer, the
// layer list with its hidden rename field, and the list's requests completed over the frames.
#include <algorithm>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

// pending: the interface's left and button margins once the interface keeps them
constexpr float kLeftMargin = 4, kButtonMargin = 4;

_DOCUMENT* currentDoc() { return (doc && cd >= 0 && cd < DOC_SLOTS) ? &doc[cd] : nullptr; }

}  // namespace

void _wnd::createObj_Layers() {
  x = float(std::max(0, int(WindowWidth) - 268)), y = 80, width = 260, height = 360;
  minWidth = 195, minHeight = 180;
  caption.clear();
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
  // pending: the blend-mode item and the layer buttons
}

void _wnd::getMessage_Layers(unsigned msg) {
  _DOCUMENT* d = currentDoc();
  if (d && d->canvas.strokeActive.load()) return;
  if (tool == TOOL_TEXT_INPUT && !edits.empty()) {
    edits[0].getMessage(msg);
    if (edits[0].x != -2000) return;
  }
  if (!polzuns.empty() && !(d && d->quickMaskOn())) polzuns[0].getMessage(msg);
  // pending: the layer buttons and the blend-mode item
  getMessageStandart(msg);
  if (!sheets.empty()) sheets[0].getMessage(msg);
}

void _wnd::drawObjects_Layers() {
  if (!irf || measuring) return;
  _DOCUMENT* d = currentDoc();
  const float lk = kLeftMargin + kButtonMargin;
  const float t = captionHeight;
  if (!polzuns.empty()) {
    _polzun& p = polzuns[0];
    // The slider shows the current layer's opacity unless a slider is being dragged.
    if (d && d->layers && d->CL >= 0 && d->CL < LAYER_SLOTS && tool != TOOL_SLIDER_DRAG && tool != TOOL_SLIDER_MINUS && tool != TOOL_SLIDER_PLUS)
      irf->layerOpacityValue.max = d->layers[d->CL].opacity;
    p.w = std::max(40.0f, width - (2 * lk + 100 + 6));
    p.x = width - p.w - lk + 2;
    p.y = t + 10;
    p.h = 20;
  }
  if (!sheets.empty()) {
    _sheet& list = sheets[0];
    list.x = lk;
    list.y = t + 40;
    list.w = std::max(1.0f, width - 2 * lk);
    list.h = std::max(0.0f, height - list.y - lk);
  }
  if (notRealDrawFl) {
    for (_polzun& p : polzuns) p.draw();
    for (_sheet& l : sheets) l.draw();
    return;
  }
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  for (_polzun& p : polzuns) p.draw();
  for (_sheet& l : sheets) l.draw();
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
