// The colour picker panel (window 4): the hue-ring picker with its shape, zoom and slider-row
// switches, and the RGB and HSV slider rows stacked from its bottom edge.
#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

constexpr float kIndent = PANEL_INDENT, kSideInset = PANEL_SIDE_INSET, kBottomInset = PANEL_BOTTOM_INSET;

enum : int { BTN_SWAP = 3, BTN_SHAPE, BTN_RGB, BTN_HSV, BTN_LIMITS, BTN_MORE, BTN_COUNT };

// Slider rows top to bottom: RGB (0..2), HSV (3..5), Lab (6..8).
const wchar_t* const kSliderLabels[9] = {L"R", L"G", L"B", L"H", L"S", L"V", L"L", L"A", L"B"};
constexpr int kSliderTypes[9] = {166, 167, 168, 169, 170, 171, 226, 227, 228};

// The Lab row is there while the current document is a Lab document.
void followDocumentMode(_colorpicker& p) { p.showLab = doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].isColorModeLAB(); }

bool rowShown(const _colorpicker& p, int row) {
  return row == 0 ? p.showRgb != 0 : row == 1 ? p.showHsv != 0 : p.showLab != 0;
}

}  // namespace

void _wnd::createObj_ColorPicker() {
  // Text 83 of the interface texts is "Texture": the panel carries the View menu's name instead.
  caption = viewMenuName(4);
  x = 600, y = 200, width = 250, height = 200;
  minWidth = 180, minHeight = 180;
  createStandart(BTN_COUNT);
  for (int i = BTN_SWAP; i < BTN_COUNT; i++) buttons[size_t(i)].w = buttons[size_t(i)].h = 20;
  _button& swap = buttons[BTN_SWAP];
  swap.icon = 79, swap.tooltipKey = 63;
  buttons[BTN_SHAPE].icon = 96;
  buttons[BTN_LIMITS].icon = 97;
  for (int i : {BTN_RGB, BTN_HSV}) buttons[size_t(i)].icon = -1;
  buttons[BTN_MORE].enabled = false;  // no action in this panel
  pickers.assign(1, _colorpicker());
  _colorpicker& p = pickers[0];
  p.window = 4;
  p.swatchX = p.swatchY = 10;
  p.hue = 20, p.sat = 1, p.val = 1;
  polzuns.assign(9, _polzun());
  for (int i = 0; i < 9; i++) {
    _polzun& s = polzuns[size_t(i)];
    s.window = 4;
    s.typeId = kSliderTypes[i];
    s.label = kSliderLabels[i];
    s.noRangeHandle = 1;
    s.integerText = i < 4 || i == 6;
    if (i == 7 || i == 8) s.valueOffset = 128;
  }
}

void _wnd::getMessage_ColorPicker(unsigned msg) {
  getMessageStandart(msg);
  if (pickers.empty()) return;
  _colorpicker& p = pickers[0];
  followDocumentMode(p);
  p.getMessage(msg);
  if (reccol.shownInPicker) reccol.getMessage(kIndent + kSideInset, p.cy + p.outerRadius + 8, id, msg);
  if (buttons.size() < BTN_COUNT) return;
  if (buttons[BTN_SWAP].getMessage(msg)) swapMainSecondColor(4);
  uint8_t* flips[3] = {&p.triangle, &p.showRgb, &p.showHsv};
  for (int i = 0; i < 3; i++)
    if (buttons[size_t(BTN_SHAPE + i)].getMessage(msg)) {
      *flips[i] = !*flips[i];
      redraw = 1;
    }
  if (buttons[BTN_LIMITS].getMessage(msg)) {
    p.limitsOn = !p.limitsOn;
    p.zoomed = p.limitsOn;
    // pending: switching the zoom on re-centres it on the colour (sdvigLims) while the
    // interface's option for it is set
    if (wnd && !wnd[23].pickers.empty()) {
      _colorpicker& q = wnd[23].pickers[0];
      q.xMin = p.xMin, q.xMax = p.xMax, q.yMin = p.yMin, q.yMax = p.yMax, q.limitsOn = p.limitsOn;
    }
    redraw = 1;
  }
  for (int row = 0; row < 3; row++)
    if (rowShown(p, row))
      for (int i = 3 * row; i < 3 * row + 3 && i < int(polzuns.size()); i++) polzuns[size_t(i)].getMessage(msg);
}

void _wnd::drawObjects_ColorPicker() {
  if (measuring || !irf || pickers.empty()) return;
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  drawCaption();
  const bool heldUp = fastwnd.isEnableIdw(id);  // shown under the pointer by its hold key
  if (rolled && !heldUp) return;
  _colorpicker& p = pickers[0];
  followDocumentMode(p);
  const float W = width, H = height, y0 = captionHeight, t = kIndent + kSideInset;
  // The picker lays itself out above the rows it reserves (their heights from the last pass).
  if (heldUp)
    fastwnd.drawPodlojkaColorpicker(id);
  else
    drawRect(kSideInset, y0, W - 2 * kSideInset, H - y0 - kBottomInset, colors[0], 0, 0);
  p.draw();
  if (reccol.shownInPicker) reccol.draw(kIndent + kSideInset, p.cy + p.outerRadius + 8, W);

  // Row height: taller rows in a tall window, never above 25.
  const int n = (p.showRgb ? 1 : 0) + (p.showHsv ? 1 : 0) + (p.showLab ? 1 : 0);
  const float B = H - y0 - kBottomInset - (n == 1 ? 12 : n == 2 ? 18 : n == 3 ? 24 : 0);
  float e = 12;
  if (n > 0 && (B - 36 * n) / W > 1) e = std::min(std::trunc((B - W) / (n == 1 ? 3 : 6)), 25.0f);
  // Stacked upwards from the bottom edge: Lab, then HSV, then RGB, 5 units between groups.
  float bottom = std::trunc(H - kBottomInset);
  for (int row = 2; row >= 0; row--) {
    for (int i = 3 * row; i < 3 * row + 3 && i < int(polzuns.size()); i++) {
      _polzun& s = polzuns[size_t(i)];
      s.h = e;  // the picker's reserve reads the height of hidden rows too
      if (!rowShown(p, row)) s.y = -10000;
    }
    if (!rowShown(p, row)) continue;
    for (int i = 3 * row + 2; i >= 3 * row; i--) {
      _polzun& s = polzuns[size_t(i)];
      s.x = t - 5;
      s.w = W - 2 * (t - 5) + 3;
      s.y = std::trunc(bottom) - e;
      bottom = s.y;
    }
    bottom = std::trunc(bottom) - 5;
  }
  for (int row = 0; row < 3; row++)
    if (rowShown(p, row))
      for (int i = 3 * row; i < 3 * row + 3; i++) {
        const _polzun& s = polzuns[size_t(i)];
        fastwnd.drawPodlojka(id, s.x, s.y, s.w, s.h, colors[0]);
        polzuns[size_t(i)].draw();
      }

  if (buttons.size() < BTN_COUNT) return;
  const float R = p.outerRadius;
  auto place = [&](int i, float bx, float by, float bw, float bh, bool pressed) {
    _button& b = buttons[size_t(i)];
    b.x = bx, b.y = by, b.w = bw, b.h = bh, b.pressed = pressed;
    fastwnd.drawPodlojka(id, bx, by, bw, bh, colors[0]);
    b.draw();
  };
  place(BTN_SWAP, W / 6, y0 + 5, 16, 16, false);
  place(BTN_SHAPE, W - 20 - t + 2, y0 + 6, 20, 20, p.triangle != 0);
  place(BTN_RGB, W - 22 - t + 2, p.cy + R - 24, 22, 10, p.showRgb != 0);
  drawText(buttons[BTN_RGB].x + 2, buttons[BTN_RGB].y + 9, 0.8f, themeColour(BLACK), L"RGB");
  place(BTN_HSV, W - 22 - t + 2, p.cy + R - 12, 22, 10, p.showHsv != 0);
  drawText(buttons[BTN_HSV].x + 2, buttons[BTN_HSV].y + 9, 0.8f, themeColour(BLACK), L"HSV");
  place(BTN_LIMITS, t, p.cy + R - 20, 20, 20, p.limitsOn != 0);
}
