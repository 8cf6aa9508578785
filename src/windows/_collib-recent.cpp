// The recent-colours and recent-brushes strips (declared in _collib.h).
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_itembrush.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

void markDirty(int w) {
  if (wnd && irf && w >= 0 && w < irf->wndCount) wnd[w].redraw = 1;
}

bool labDocumentShown() { return doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].isColorModeLAB(); }

uint8_t roundedByte(float v) { return uint8_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

// A recent colour as the screen shows it: Lab entries go through the current Lab table.
_rgbaf shownColour(const _rgbaf& c) {
  if (!labDocumentShown()) return c;
  const auto byte = [](float v) { return uint8_t(std::clamp(v * 255.0f, 0.0f, 255.0f)); };  // truncated
  uint8_t px[3] = {byte(c.r), byte(c.g), byte(c.b)};
  mlab.LAB2RGB_table(px);
  return _rgbaf{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, c.a};
}

bool brushExists(int i) {
  return i >= 0 && i < numberOfBrushes && brushf.validIndex(i) && brushf[size_t(i)].category >= 0;
}

}  // namespace

// ---- Recent colours ----

void _recentcolors::addColor() {
  if (!pending) return;
  pending = 0;
  colors.insert(colors.begin(), _rgbaf{maincolor.r / 255.0f, maincolor.g / 255.0f, maincolor.b / 255.0f, 1.0f});
  if (colors.size() > MAX_COLORS) colors.resize(MAX_COLORS);
  markDirty(WND_COLORLIB);
  // The quick picker choosing the main colour redraws the panel picker itself when it closes.
  const bool quickPickerOnMain = wnd && irf && irf->wndCount > WND_FAST_COLORPICKER &&
                                 wnd[WND_FAST_COLORPICKER].visible &&
                                 wnd[WND_FAST_COLORPICKER].wndParam != WND_GRADIENT;
  if (!quickPickerOnMain) markDirty(WND_COLOR_PICKER);
}

void _recentcolors::draw(float x, float y, float width) const {
  const float pitch = cellSize + 1;
  const int n = std::min(int(std::lround((width - 2 * x) / pitch)), getSize());
  const bool heldKeyPopup = fastwnd.isEnableIdw(WND_COLOR_PICKER);
  for (int i = 0; i < n; i++) {
    const _rgbaf c = shownColour(colors[size_t(i)]);
    const float cx = x + float(i) * pitch;
    // The pop-up over the canvas has no gaps between its cells.
    if (heldKeyPopup) drawRectSimple(cx, y, pitch, pitch, c, 0, 0);
    drawRectSimple(cx, y, cellSize, cellSize, c, 0, 0);
  }
}

bool _recentcolors::getMessage(float x, float y, int window, unsigned msg) {
  if (msg != MSG_LBUTTON_DOWN || !irf) return false;
  for (size_t i = 0; i < colors.size(); i++) {
    if (!irf->mouseInRect(x + float(i) * (cellSize + 1), y, cellSize, cellSize, window)) continue;
    const _rgbaf& c = colors[i];
    uint8_t rgb[3] = {roundedByte(c.r), roundedByte(c.g), roundedByte(c.b)};
    colorDop(rgb);
    pending = 0;  // a colour taken from the strip is in it already
    return true;
  }
  return false;
}

// ---- Recent brushes ----

void _recentbrushes::matchButtons() {
  if (buttons.size() == brushes.size()) return;
  buttons.resize(brushes.size());
  for (_button& b : buttons) b.owner = WND_BRUSHES, b.controlIndex = -1;
}

void _recentbrushes::addBrush() {
  matchButtons();
  // The whole strip is searched, so a brush never stands in it twice: before the strip was first
  // drawn, or beyond its visible buttons, a repeated brush would push the others out.
  const auto at = std::find(brushes.begin(), brushes.end(), int32_t(currentBrush));
  if (at == brushes.begin() && at != brushes.end()) return;
  if (at != brushes.end()) {
    buttons.erase(buttons.begin() + (at - brushes.begin()));
    brushes.erase(at);
  }
  _button b;
  b.owner = WND_BRUSHES, b.controlIndex = -1;
  buttons.insert(buttons.begin(), b);
  brushes.insert(brushes.begin(), int32_t(currentBrush));
  if (brushes.size() > MAX_BRUSHES) brushes.resize(MAX_BRUSHES), buttons.resize(MAX_BRUSHES);
  markDirty(WND_BRUSHES);
}

void _recentbrushes::draw() {
  if (!irf || !wnd || !shown) return;
  matchButtons();
  for (size_t i = brushes.size(); i-- > 0;)
    if (!brushExists(brushes[i])) {
      brushes.erase(brushes.begin() + long(i));
      buttons.erase(buttons.begin() + long(i));
    }
  const _wnd& W = wnd[WND_BRUSHES];
  const float pitch = buttonSize + 5, width = W.width - 20;
  count = std::max(0, int(std::floor(width / pitch)));
  for (_button& b : buttons) b.y = -10000;  // only the shown buttons take presses
  if (brushes.empty() || count == 0) return;
  const float left = (width - pitch * float(count)) / 2 + 2.5f + 10;
  const float top = W.sheets.empty() ? W.captionHeight : W.sheets[0].y + W.sheets[0].h + 7;
  const size_t placed = std::min(size_t(count), brushes.size());
  for (size_t i = 0; i < placed; i++) {
    _button& b = buttons[i];
    b.x = left + float(i) * pitch, b.y = top, b.w = b.h = buttonSize;
    b.icon = -1;
    b.pressed = brushes[i] == currentBrush;
    b.draw();
    // pending: the brush's preview, its tip image or its form as the icon once brush icons load
    drawRectTextured(b.x + 2, b.y + 2, buttonSize - 4, buttonSize - 4, themeColour(RBLACK), BRUSH_ICON_FRAME);
  }
}

bool _recentbrushes::getMessage(unsigned msg) {
  if (!irf || !wnd || !shown || irf->customFillWnd > 0) return false;
  matchButtons();
  for (size_t i = 0; i < buttons.size(); i++) {
    if (!buttons[i].getMessage(msg)) continue;
    const int chosen = brushes[i];
    if (!brushExists(chosen)) return false;
    if (chosen == currentBrush) {
      irf->curGroup = brushf[size_t(chosen)].category;
      brtool.brbundle_reset();
      brtool.selFolder = brtool.selSeparator = -1;
    } else {
      irf->brushChange(chosen);
    }
    // pending: window 11's list scrolls to the current brush (centerSheetOnCur)
    markDirty(WND_BRUSHES);
    return true;
  }
  return false;
}

void _recentbrushes::reset() {
  brushes.clear();
  buttons.clear();
}
