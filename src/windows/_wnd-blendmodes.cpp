// Window 10, the blend-mode list. From the layers panel the selected layers show the mode under
// the pointer live; a choice puts the kept modes back first and then makes the one undo step, so
// the preview never outlives the list without its undo step.
#include <algorithm>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd-blendmodes.h"
#include "windows/_wnd.h"

extern int cd;

namespace {

// Rows of 16 every 18, the groups of modes 2 apart, each gap with a separator line at its top.
constexpr float kRowH = 16, kRowStep = 18, kTop = 4, kGroupGap = 2;

bool labDoc() {
  const _DOCUMENT* d = currentDoc();
  return d && d->isColorModeLAB();
}

// Shows the selected layers in mode m (the live preview, no undo step).
void previewMode(_DOCUMENT& d, int m) {
  d.lbundle.cnum();
  if (d.lbundle.arr.size() > 1) {
    std::vector<int> slots;
    for (int32_t s : d.lbundle.arr)
      if (validSlot(d, s)) d.layers[s].blendMode = m, slots.push_back(s);
    d.refreshMinMaxTilesForBundle(slots);
    return;
  }
  if (!validSlot(d, d.CL)) return;
  d.layers[d.CL].blendMode = m;
  d.refreshMinMaxTiles(d.CL);
}

// Puts back the modes kept when the list opened; true when there were any.
bool restoreSavedModes() {
  if (!irf || irf->savedBlendModes.empty()) return false;
  const int k = irf->savedBlendDoc;
  irf->savedBlendDoc = -1;
  std::vector<std::pair<int32_t, int32_t>> saved;
  saved.swap(irf->savedBlendModes);
  if (!doc || k < 0 || k >= DOC_SLOTS) return true;
  _DOCUMENT& d = doc[k];
  std::vector<int> slots;
  for (auto [s, m] : saved)
    if (validSlot(d, s) && d.layers[s].blendMode != m) d.layers[s].blendMode = m, slots.push_back(s);
  if (!slots.empty()) {
    d.refreshMinMaxTilesForBundle(slots);
    if (k == cd) d.canvas.drawSubImage();
  }
  return true;
}

// A choice from the layers panel: the preview goes, then the change with its undo step.
void chooseForLayers(int i) {
  restoreSavedModes();
  _DOCUMENT* d = currentDoc();
  if (!d || !validSlot(d, d->CL)) return;
  d->lbundle.cnum();
  if (d->lbundle.arr.size() > 1) {
    d->changeBundle_Params(1, float(i));
  } else if (d->layers[d->CL].blendMode != i) {
    d->undoHistory.changeBlmode(i);
    d->layers[d->CL].blendMode = i;
    d->refreshMinMaxTiles(d->CL);
  }
  if (wnd && !wnd[WND_LAYERS].cheacks.empty() && loc) wnd[WND_LAYERS].cheacks[0].caption = loc[51 + i];
  if (wnd) wnd[WND_LAYERS].redraw = 1;
}

void closeList(_wnd& w) {
  w.visible = 0;
  if (irf && irf->activeWnd == WND_BLEND_MODES) irf->modalFl = false;
}

}  // namespace

bool blendModeOffered(int mode, bool lab) {
  if (mode < 0 || mode >= kBlendModeCount) return false;
  if (!lab) return true;
  return !(mode == 2 || mode == 4 || mode == 7 || mode == 9 || mode >= 19);
}

void _wnd::createObj_BlendModes() {
  x = 500, y = 0;
  width = kBlendListW, height = kBlendListH;
  popup = 1;
  captionHeight = 0;
  visible = 0;
  resizable = 0;
  buttons.assign(kBlendModeCount, _button());
  for (int i = 0; i < kBlendModeCount; i++) {
    _button& b = buttons[size_t(i)];
    b.owner = WND_BLEND_MODES;
    b.icon = -1;
    b.showCaption = true;
    b.centredCaption = false;
    b.frameOnlyHover = true;
    b.toggle = false;
    b.caption = loc ? std::wstring(loc[51 + i]) : std::wstring();
  }
}

void _wnd::getMessage_BlendModes(unsigned msg) {
  if (!irf || buttons.size() < size_t(kBlendModeCount)) return;
  const int mode = irf->blendPopupMode;
  const bool lab = labDoc();
  _DOCUMENT* d = currentDoc();
  for (int i = 0; i < kBlendModeCount; i++) {
    if (!blendModeOffered(i, lab)) continue;
    _button& b = buttons[size_t(i)];
    const bool chosen = b.getMessage(msg);
    if (mode == BLEND_FOR_LAYERS && d && validSlot(d, d->CL) && irf->mouseInRect(b.x, b.y, b.w, b.h, WND_BLEND_MODES) &&
        d->layers[d->CL].blendMode != i && !chosen)
      previewMode(*d, i);
    if (!chosen) continue;
    switch (mode) {
      case BLEND_FOR_LAYERS: chooseForLayers(i); break;
      case BLEND_FOR_BRUSH:
        if (currentBrush >= 0 && size_t(currentBrush) < brushf.size()) brushf[size_t(currentBrush)].blendMode = i;
        // pending: the brush panel's blend item caption, its preview and dilution off (window 0)
        break;
      case BLEND_FOR_FILL: irf->fillBlendMode = i; break;
      default: break;  // the other owners are not built yet
    }
    closeList(*this);
    return;
  }
  if (msg == MSG_PRESSED_OUTSIDE) {
    restoreSavedModes();
    closeList(*this);
  }
}

void _wnd::drawObjects_BlendModes() {
  height = kBlendListH;
  if (!irf) return;
  const bool lab = labDoc();
  for (int i = 0; i < int(buttons.size()); i++) {
    _button& b = buttons[size_t(i)];
    b.x = 6, b.y = blendButtonY(i), b.w = width - 12, b.h = kRowH;
    // The modes a Lab document does not offer look switched off there.
    if (!blendModeOffered(i, false) || blendModeOffered(i, true)) continue;
    b.captionColor = lab ? themeColour(WHITE) : themeColour(BLACK);
  }
  if (measuring || notRealDrawFl) return;
  drawRectSimple(0, 0, width, height, colors[0], 0, 0);
  for (int g = 1; g < kBlendGroupCount; g++) {
    const float y = blendButtonY(kBlendGroupStart[g] - 1) + kRowStep;
    drawRazdelitel(0, y, width, y, colors[0], 1);
  }
  for (_button& b : buttons) b.draw();
}

float blendButtonY(int mode) {
  int group = 0;
  while (group + 1 < kBlendGroupCount && mode >= kBlendGroupStart[group + 1]) group++;
  return kTop + kRowStep * float(mode) + kGroupGap * float(group);
}

void openLayerBlendModes(int x, int y) {
  _DOCUMENT* d = currentDoc();
  if (!wnd || !irf || !d || !validSlot(d, d->CL)) return;
  restoreSavedModes();  // a list still open from before leaves nothing behind
  _wnd& w = wnd[WND_BLEND_MODES];
  for (size_t i = 0; i < w.buttons.size(); i++) w.buttons[i].pressed = int(i) == d->layers[d->CL].blendMode;
  irf->blendPopupMode = BLEND_FOR_LAYERS;
  irf->savedBlendDoc = cd;
  d->lbundle.cnum();
  for (int32_t s : d->lbundle.arr)
    if (validSlot(d, s)) irf->savedBlendModes.emplace_back(s, d->layers[s].blendMode);
  showMenuWnd(WND_BLEND_MODES, x, y);
}

void endBlendPreviewIfClosed() {
  if (!wnd || !irf || irf->savedBlendModes.empty()) return;
  if (!wnd[WND_BLEND_MODES].visible) restoreSavedModes();
}
