// The quick colour picker (window 60): a hue-ring picker with a swap button and OK, opened by a
// window for one of its own colours. The user picks on the ring or presses and drags over the
// canvas; OK, Enter or a press outside hands the colour to the opener (the owners table below)
// and, unless the opener asked to keep it, puts the main colour back.
#include "windows/_fastpicker.h"

#include <algorithm>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

int32_t fastColorEntry = -1;

namespace {

enum : int { BTN_SWAP = 0, BTN_OK = 1, BTN_UNUSED = 2, BTN_COUNT };

// A canvas pick started by a press over no window; a press outside does not end the pop-up then.
bool canvasPicking = false;

uint8_t toByte(float v01) { return uint8_t(std::clamp(int(v01 * 255 + 0.5f), 0, 255)); }

// ---- The owners ----

void layerTags(const _rgbaf& main255, const _rgbaf&) {
  _DOCUMENT* d = currentDoc();
  if (!d || !d->layers) return;
  const uint32_t tag = packColorTag(rgbaf2rgba(main255));
  d->lbundle.cnum();
  for (int32_t s : d->lbundle.arr)
    if (s >= 0 && s < LAYER_SLOTS) d->layers[s].colorTag = tag;
  wnd[WND_LAYERS].redraw = 1;
}

void brushLabels(const _rgbaf& main255, const _rgbaf&) {
  const _rgbaf c{main255.r / 255, main255.g / 255, main255.b / 255, main255.a / 255};
  auto label = [&](int n) {
    if (n < 0 || size_t(n) >= brushf.size()) return;
    brushf[size_t(n)].tagColor = c;
    brushf[size_t(n)].changed = true;
  };
  if (!brtool.brbundle.empty())
    for (int32_t n : brtool.brbundle) label(n);
  else
    label(brtool.getCbfs());
  wnd[WND_BRUSHES].redraw = 1;
}

void quickMaskColour(const _rgbaf&, const _rgbaf& picked) {
  wnd[WND_UP].redraw = 1;
  irf->qmaskColor[0] = toByte(picked.r), irf->qmaskColor[1] = toByte(picked.g), irf->qmaskColor[2] = toByte(picked.b);
  if (_DOCUMENT* d = currentDoc(); d && d->layers) d->refresh();
  // pending: a text layer being edited takes the colour (_mtexttool::onChangeColor)
}

void libraryEntry(const _rgbaf&, const _rgbaf&) { collib.takePickedColor(); }

void textColour(const _rgbaf&, const _rgbaf&) {
  wnd[WND_UP].redraw = 1;
  // pending: the text tool takes the colour (_mtexttool::onChangeColor)
}

// Who opened the picker, and how it takes the colour: from the main colour itself (0..255, Lab
// left as it is) or from the picked colour (0..1, converted from Lab). `live` owners follow the
// colour while the user picks. Owners whose windows are not built yet (document properties 67,
// settings 20, new document 5, colour correction 58, gradient library 13,
// ruler states 61) are not in the table: nothing opens the picker for them.
struct Owner {
  int window;
  bool live;
  void (*take)(const _rgbaf& main255, const _rgbaf& picked01);
};
const Owner kOwners[] = {
    {WND_RCLICK_LAYER, true, layerTags},   // the selected layers' colour tags
    {WND_BRUSHES, true, brushLabels},      // the selected brushes' label colour
    {WND_COLORLIB, false, libraryEntry},   // the colour library entry fastColorEntry
    {WND_FONTSLIST, false, textColour},    // the text colour
    {WND_UP, false, quickMaskColour},      // the quick mask's colour
};

const Owner* ownerOf(int window) {
  for (const Owner& o : kOwners)
    if (o.window == window) return &o;
  return nullptr;
}

// The main colour as 0..1 RGB with alpha 1: converted from Lab in a Lab document.
_rgbaf pickedColour(const _rgbaf& main255, bool lab) {
  if (!lab) return _rgbaf{main255.r / 255, main255.g / 255, main255.b / 255, main255.a / 255};
  _rgbaf out;
  mlab.LAB2RGB_table(_rgbaf{main255.r, main255.g, main255.b, 1}, &out);
  out.a = 1;
  return out;
}

bool overAnyWindow() {
  for (int i = 0; i < 80 && i < irf->wndCount; i++)
    if (wnd[i].visible && irf->mouseInRect(0, 0, wnd[i].width, wnd[i].height, i)) return true;
  return false;
}

}  // namespace

bool fastPickerOwnerBuilt(int owner) { return ownerOf(owner) != nullptr; }

void giveFastPickedColour(int owner, const _rgbaf& main255, bool lab, bool live) {
  const Owner* o = ownerOf(owner);
  if (!o || !wnd || !irf || (live && !o->live)) return;
  o->take(main255, pickedColour(main255, lab));
}

void _wnd::createObj_FastColorpicker() {
  caption = viewMenuName(WND_COLOR_PICKER);
  x = 600, y = 200, width = 250, height = 300;
  captionHeight = 5;
  popup = 1;
  visible = 0;
  resizable = 0;
  buttons.assign(BTN_COUNT, _button());
  for (_button& b : buttons) b.owner = WND_FAST_COLORPICKER, b.toggle = false;
  buttons[BTN_SWAP].icon = 79;
  buttons[BTN_SWAP].tooltipKey = 63;
  _button& ok = buttons[BTN_OK];
  ok.icon = -1, ok.caption = L"OK", ok.showCaption = true, ok.centredCaption = true;
  buttons[BTN_UNUSED].enabled = false;
  pickers.assign(1, _colorpicker());
  _colorpicker& p = pickers[0];
  p.window = WND_FAST_COLORPICKER;
  p.swatchX = p.swatchY = 10;
  p.hue = 20, p.sat = 1, p.val = 1;
}

void _wnd::getMessage_FastColorpicker(unsigned msg) {
  if (!irf || pickers.empty() || buttons.size() < BTN_COUNT) return;
  Crumb trail("getMessage_FastColorpicker");
  pickers[0].getMessage(msg);
  if (buttons[BTN_SWAP].getMessage(msg)) swapMainSecondColor(WND_FAST_COLORPICKER);

  // Pressing and dragging over the canvas picks its colour into the main colour.
  const bool held = wacom && (wacom->buttonDown.load() & 1);
  if (msg == MSG_LBUTTON_UP || !held) canvasPicking = false;
  if (held && (msg == MSG_LBUTTON_DOWN || msg == MSG_MOUSE_MOVE) && !overAnyWindow()) {
    if (msg == MSG_LBUTTON_DOWN) canvasPicking = true;
    if (canvasPicking) {
      if (_DOCUMENT* d = currentDoc(); d && d->layers) d->canvas.pickColor();
      wnd[WND_COLOR_PICKER].redraw = 1;
      // The canvas colour is kept as picked: the pickers already follow it (colorDop).
      setColorForColorPicker(WND_FAST_COLORPICKER, false);
      redraw = 1;
    }
  }

  const bool ok = buttons[BTN_OK].getMessage(msg);
  if (!(ok || msg == MSG_CONFIRM || (msg == MSG_PRESSED_OUTSIDE && !canvasPicking))) return;

  visible = 0;
  if (irf->activeWnd == id) irf->modalFl = false;
  canvasPicking = false;
  const _DOCUMENT* d = currentDoc();
  giveFastPickedColour(wndParam, maincolor, d && d->layers && d->isColorModeLAB(), false);
  if (irf->oldColor.a != kKeepPickedColour) {
    unsigned char rgb[3] = {uint8_t(int(irf->oldColor.r) & 255), uint8_t(int(irf->oldColor.g) & 255),
                            uint8_t(int(irf->oldColor.b) & 255)};
    colorDop(rgb);
  }
  irf->oldColor.a = 255;
}

void _wnd::drawObjects_FastColorpicker() {
  if (measuring || pickers.empty() || buttons.size() < BTN_COUNT) return;
  // Square or triangle as the colour panel shows it.
  if (wnd && !wnd[WND_COLOR_PICKER].pickers.empty()) pickers[0].triangle = wnd[WND_COLOR_PICKER].pickers[0].triangle;
  pickers[0].draw();
  const float W = width, H = height, y0 = captionHeight;
  _button& swap = buttons[BTN_SWAP];
  swap.x = W / 6, swap.y = y0 + 5, swap.w = swap.h = 16;
  _button& ok = buttons[BTN_OK];
  ok.x = W / 2 - 40, ok.y = H - 30, ok.w = 80, ok.h = 20;
  if (notRealDrawFl) return;
  swap.draw();
  ok.draw();
}
