// The user panels (windows 23, 27, 28): copies of controls dragged in from other windows while the
// panel's customising switch is on. Copied sliders and the picker act on their settings directly,
// brush buttons choose their brush, and a press on another copy is recorded for its source.
#include <algorithm>

#include "brush/_brush.h"
#include "files/_language.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

constexpr int kSwitch = 3;  // the customising switch

void dirty(int w) {
  if (wnd && w >= 0 && w < WND_COUNT) wnd[w].redraw = 1;
}

}  // namespace

void _wnd::createObj_Custom1(int n) {
  caption = locText(98 + n);
  x = 600, y = 200, width = 250, height = 200;
  createStandart(CUSTOM_BUTTONS);
  _button& sw = buttons[kSwitch];
  sw.icon = 56, sw.toggle = true, sw.controlIndex = -1;
  sw.w = sw.h = 16;
  for (int i = CUSTOM_FIRST_BUTTON; i < CUSTOM_BUTTONS; i++) buttons[size_t(i)].enabled = false;
  polzuns.assign(CUSTOM_SLOTS, _polzun());
  cheacks.assign(CUSTOM_SLOTS, _cheack());
  cheackbtns.assign(CUSTOM_SLOTS, _cheackbtn());
  for (_polzun& p : polzuns) p.enabled = 0, p.window = int16_t(id);
  for (_cheack& c : cheacks) c.enabled = false, c.owner = id;
  for (_cheackbtn& c : cheackbtns) c.enabled = false, c.owner = id;
  pickers.assign(1, _colorpicker());
  pickers[0].window = id;
  pickers[0].cx = 125, pickers[0].cy = 100;
  pickers[0].enabled = n == 0 ? 1 : 0;
  customIndex.assign(CUSTOM_TABLE, 0);
  customWnd.assign(CUSTOM_TABLE, -1);
}

void _wnd::getMessage_Custom1(unsigned msg) {
  Crumb trail("getMessage_Custom1");
  getMessageStandart(msg);
  if (rolled || buttons.size() < CUSTOM_BUTTONS || !irf) return;
  if (buttons[kSwitch].getMessage(msg)) {
    irf->customFillWnd = irf->customFillWnd > 0 ? -1 : id;
    for (int p : {WND_CUSTOM1, WND_CUSTOM2, WND_CUSTOM3}) {
      dirty(p);
      if (wnd[p].buttons.size() > kSwitch) wnd[p].buttons[kSwitch].pressed = irf->customFillWnd == p;
    }
  }
  // pending: while customising, copies are moved, resized and dragged off the edge to remove them
  if (irf->customFillWnd > 0) return;
  if (!pickers.empty() && pickers[0].enabled) pickers[0].getMessage(msg);
  for (_polzun& p : polzuns)
    if (p.enabled) p.getMessage(msg);
  // A press on a copy is recorded for its source window's handler (isPressed).
  // pending: the press is replayed on the source control in its own window
  const auto record = [&](int kind, int table) {
    irf->trans.pressKind = kind;
    irf->trans.pressIndex = customIndex[size_t(table)];
    dirty(customWnd[size_t(table)]);
  };
  for (int s = CUSTOM_FIRST_BUTTON; s < CUSTOM_FIRST_BRUSH; s++)
    if (buttons[size_t(s)].enabled && buttons[size_t(s)].getMessage(msg)) record(CUSTOM_PRESS_BUTTON, s);
  for (int s = 0; s < CUSTOM_SLOTS; s++)
    if (cheacks[size_t(s)].enabled && cheacks[size_t(s)].getMessage(msg)) record(CUSTOM_PRESS_CHECK, 100 + s);
  for (int s = 0; s < CUSTOM_SLOTS; s++)
    if (cheackbtns[size_t(s)].enabled && cheackbtns[size_t(s)].getMessage(msg)) record(CUSTOM_PRESS_TOGGLE, 150 + s);
  for (int s = CUSTOM_FIRST_BRUSH; s < CUSTOM_BUTTONS; s++) {
    _button& b = buttons[size_t(s)];
    if (!b.enabled || !b.getMessage(msg)) continue;
    b.pressed = false;  // a brush button shows the current brush, not its own toggle
    const int brushIndex = customIndex[size_t(s)];
    if (!brushf.validIndex(brushIndex)) continue;
    if (keyb && (keyb->keyDown(KEY_CMD) || keyb->keyDown(KEY_ALT) || keyb->keyDown(KEY_SHIFT)))
      brushf[size_t(brushIndex)].tipAsIcon = !brushf[size_t(brushIndex)].tipAsIcon;
    irf->brushChange(brushIndex);
    dirty(WND_BRUSHES);
  }
}

void _wnd::drawObjects_Custom1() {
  if (!measuring && captionHeight > 0) {
    drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
    drawCaption();
  }
  if (rolled || buttons.size() < CUSTOM_BUTTONS || measuring || !irf) return;
  _button& sw = buttons[kSwitch];
  sw.x = 6, sw.y = captionHeight / 2 - sw.h / 2;
  sw.pressed = irf->customFillWnd == id;
  sw.draw();
  // Popped up by its hold key the panel has no background: each control gets its own ground.
  auto show = [&](auto& c) {
    if (!c.enabled) return;
    fastwnd.drawPodlojka(id, c.x, c.y, c.w, c.h, colors[0]);
    c.draw();
  };
  if (!pickers.empty() && pickers[0].enabled) {
    fastwnd.drawPodlojkaColorpicker(id);
    pickers[0].draw();
  }
  for (_polzun& p : polzuns) show(p);
  for (_cheack& c : cheacks) show(c);
  for (_cheackbtn& c : cheackbtns) show(c);
  for (int s = CUSTOM_FIRST_BUTTON; s < CUSTOM_FIRST_BRUSH; s++) show(buttons[size_t(s)]);
  // A brush button: the brush's initial on its tag colour; the current brush is framed.
  for (int s = CUSTOM_FIRST_BRUSH; s < CUSTOM_BUTTONS; s++) {
    const _button& b = buttons[size_t(s)];
    const int bi = customIndex[size_t(s)];
    if (!b.enabled || !brushf.validIndex(bi)) continue;
    const _brush& B = brushf[size_t(bi)];
    drawRectSimple(b.x, b.y, b.w, b.h, B.tagColor, 0, 0);
    if (!B.displayName.empty()) drawText(b.x + 7, b.y + b.h / 2 + 5, 1, themeColour(BLACK), B.displayName.substr(0, 1));
    drawRectSimple(b.x, b.y, b.w, b.h, bi == currentBrush ? themeColour(RED) : themeColour(LIGHTBLACK), 1, 0);
  }
}
