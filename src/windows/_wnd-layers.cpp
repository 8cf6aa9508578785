// The layers panel (window 9) as far as it is built: the opacity slider of the current layer and
// the hidden rename field.
#include <algorithm>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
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
  // pending: the layer list, the blend-mode item and the layer buttons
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
  // pending: the layer list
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
  if (notRealDrawFl) {
    for (_polzun& p : polzuns) p.draw();
    return;
  }
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  for (_polzun& p : polzuns) p.draw();
  for (_edit& e : edits) e.draw();
}
