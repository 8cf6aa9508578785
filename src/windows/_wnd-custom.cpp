// The user panels (windows 23, 27, 28): copies of controls dragged in from other windows while the
// panel's customising switch is on. Copied sliders and the picker act on their settings directly,
// brush buttons choose their brush, and a press on another copy is replayed on its source control.
#include <algorithm>
#include <vector>

#include "brush/_brush.h"
#include "files/_language.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

constexpr int kSwitch = 3;  // the customising switch
constexpr int kPanels[3] = {WND_CUSTOM1, WND_CUSTOM2, WND_CUSTOM3};

void dirty(int w) {
  if (wnd && w >= 0 && w < WND_COUNT) wnd[w].redraw = 1;
}

int panelNumber(int id) { return id == WND_CUSTOM2 ? 1 : id == WND_CUSTOM3 ? 2 : 0; }

// The source-table entry of the copy each panel's press began on, -1 none: its release goes to
// the same source, wherever the pointer is then.
int pressedCopy[3] = {-1, -1, -1};

// A control's kind (as the replay record names it) and rectangle in its window's units: a copy in
// its panel, or its source in the source's window.
struct Copy {
  int kind = 0;
  float x = 0, y = 0, w = 0, h = 0;
};

template <class C>
bool rectOf(const std::vector<C>& v, int i, Copy& r) {
  if (i < 0 || size_t(i) >= v.size()) return false;
  const C& c = v[size_t(i)];
  r.x = c.x, r.y = c.y, r.w = c.w, r.h = c.h;
  return c.w > 0 && c.h > 0;
}

// The kind of control a source-table entry holds a copy of, and the copy's place in the panel's
// list of that kind: buttons below CUSTOM_FIRST_BRUSH, check items from 100, check buttons from 150.
int kindOf(int table) {
  return table < CUSTOM_FIRST_BRUSH ? CUSTOM_PRESS_BUTTON : table < 150 ? CUSTOM_PRESS_CHECK : CUSTOM_PRESS_TOGGLE;
}
int listIndex(int table) { return table < CUSTOM_FIRST_BRUSH ? table : table < 150 ? table - 100 : table - 150; }

bool sourceAt(const _wnd& S, int kind, int index, Copy& r) {
  r.kind = kind;
  if (kind == CUSTOM_PRESS_BUTTON) return rectOf(S.buttons, index, r);
  if (kind == CUSTOM_PRESS_CHECK) return rectOf(S.cheacks, index, r);
  return rectOf(S.cheackbtns, index, r);
}

bool copyAt(const _wnd& W, int table, Copy& r) { return sourceAt(W, kindOf(table), listIndex(table), r); }

// The source-table entries of the copied buttons, check items and check buttons, in that order.
const std::vector<int> kCopyTables = [] {
  std::vector<int> v;
  for (int s = CUSTOM_FIRST_BUTTON; s < CUSTOM_FIRST_BRUSH; s++) v.push_back(s);
  for (int s = 0; s < 2 * CUSTOM_SLOTS; s++) v.push_back(100 + s);
  return v;
}();

bool copyEnabled(const _wnd& P, int table) {
  const size_t i = size_t(listIndex(table));
  switch (kindOf(table)) {
    case CUSTOM_PRESS_BUTTON: return P.buttons[i].enabled;
    case CUSTOM_PRESS_CHECK: return P.cheacks[i].enabled;
    default: return P.cheackbtns[i].enabled;
  }
}

// The copy's own handling (its look, its tip); true when the message clicked it.
bool copyMessage(_wnd& P, int table, unsigned msg) {
  const size_t i = size_t(listIndex(table));
  switch (kindOf(table)) {
    case CUSTOM_PRESS_BUTTON: return P.buttons[i].getMessage(msg);
    case CUSTOM_PRESS_CHECK: return P.cheacks[i].getMessage(msg);
    default: return P.cheackbtns[i].getMessage(msg);
  }
}

// A copy shows its source's state: a toggle pressed, an item ticked, a check button on.
void followSource(_wnd& P, int table) {
  const int src = P.customWnd[size_t(table)];
  const size_t index = size_t(P.customIndex[size_t(table)]), i = size_t(listIndex(table));
  if (src < 0 || src >= WND_COUNT || P.customIndex[size_t(table)] < 0) return;
  const _wnd& S = wnd[src];
  switch (kindOf(table)) {
    case CUSTOM_PRESS_BUTTON:
      if (index < S.buttons.size() && S.buttons[index].toggle) P.buttons[i].pressed = S.buttons[index].pressed;
      break;
    case CUSTOM_PRESS_CHECK:
      if (index < S.cheacks.size() && S.cheacks[index].toggle) P.cheacks[i].pressed = S.cheacks[index].pressed;
      break;
    default:
      if (index < S.cheackbtns.size()) P.cheackbtns[i].state = S.cheackbtns[index].state;
      break;
  }
}

// Hands message msg of the copy at source-table entry `table` of panel P to its source window, as
// if the pointer were on the same spot of the source control: the pointer and the press point are
// moved there meanwhile, the source's window is the active one, and the replay record says which
// control a handler that asks `isPressed` should take as clicked.
void replay(_wnd& P, int table, unsigned msg, bool clicked) {
  const int src = P.customWnd[size_t(table)], index = P.customIndex[size_t(table)];
  Copy copy;
  if (src < 0 || src >= irf->wndCount || isCustomWnd(src) || !copyAt(P, table, copy)) return;
  _wnd& S = wnd[src];
  dirty(src);
  // A source that is not on screen is laid out first, so that its controls have their places.
  const bool onScreen = isWndVisible(src) && !S.rolled;
  const auto layOut = [&] {
    if (onScreen) return;
    const uint8_t rolled = S.rolled;
    S.rolled = 0;
    S.getWidthHeight_draw();
    S.rolled = rolled;
  };
  layOut();
  Copy source;
  if (!sourceAt(S, copy.kind, index, source)) return;

  const float mx = mousex, my = mousey, sx = mousestartx, sy = mousestarty;
  const int active = irf->activeWnd, current = irf->currentWindow;
  const int offsetX = irf->offsetX, offsetY = irf->offsetY;
  const float ps = Scale(P.id), ss = Scale(src);
  const auto onSource = [&](float& x, float& y) {
    const float u = ((x - P.x) / ps - float(offsetX) - copy.x) / copy.w;
    const float v = ((y - P.y) / ps - float(offsetY) - copy.y) / copy.h;
    x = S.x + ss * (source.x + u * source.w);
    y = S.y + ss * (source.y + v * source.h);
  };
  onSource(mousex, mousey);
  onSource(mousestartx, mousestarty);
  irf->offsetX = irf->offsetY = 0;
  irf->activeWnd = int16_t(src);
  if (clicked) irf->trans.pressKind = copy.kind, irf->trans.pressIndex = index;
  S.getMessage(msg);
  layOut();
  irf->trans.pressKind = irf->trans.pressIndex = -1;
  mousex = mx, mousey = my, mousestartx = sx, mousestarty = sy;
  irf->offsetX = offsetX, irf->offsetY = offsetY;
  irf->currentWindow = current;
  // What the source opened keeps the input; otherwise it returns to the panel.
  if (irf->activeWnd == src) irf->activeWnd = int16_t(active);
  followSource(P, table);
  dirty(P.id);
}

}  // namespace

void endCustomising() {
  if (!irf || !wnd) return;
  irf->customFillWnd = -1;
  for (int p : kPanels) {
    dirty(p);
    if (wnd[p].buttons.size() > kSwitch) wnd[p].buttons[kSwitch].pressed = false;
  }
}

void _wnd::createObj_Custom1(int n) {
  caption = locText(98 + n);
  // Each panel opens below and right of the one before, its title bar and switch in sight.
  x = 600 + 30.0f * float(n), y = 200 + 30.0f * float(n), width = 250, height = 200;
  createStandart(CUSTOM_BUTTONS);
  _button& sw = buttons[kSwitch];
  sw.icon = 56, sw.toggle = true, sw.controlIndex = -1;
  sw.w = sw.h = 16;
  sw.x = 6, sw.y = captionHeight / 2 - sw.h / 2;
  for (int i = CUSTOM_FIRST_BUTTON; i < CUSTOM_BUTTONS; i++) buttons[size_t(i)].enabled = false;
  polzuns.assign(CUSTOM_SLOTS, _polzun());
  cheacks.assign(CUSTOM_SLOTS, _cheack());
  cheackbtns.assign(CUSTOM_SLOTS, _cheackbtn());
  for (_polzun& p : polzuns) p.enabled = 0, p.window = int16_t(id);
  for (_cheack& c : cheacks) c.enabled = false, c.owner = id;
  for (_cheackbtn& c : cheackbtns) c.enabled = false, c.owner = id;
  pickers.assign(1, _colorpicker());
  pickers[0].window = id;
  // The ring and its inner square fit the panel below the title bar, around (125, 100).
  pickers[0].layout(width, height, captionHeight, 8, 0);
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
    if (irf->customFillWnd > 0) {
      endCustomising();
    } else {
      irf->customFillWnd = id;
      for (int p : kPanels) {
        dirty(p);
        if (wnd[p].buttons.size() > kSwitch) wnd[p].buttons[kSwitch].pressed = p == id;
      }
    }
  }
  int& pressed = pressedCopy[panelNumber(id)];
  // pending: while customising, copies are moved, resized and dragged off the edge to remove them
  if (irf->customFillWnd > 0) {
    pressed = -1;
    return;
  }
  if (!pickers.empty() && pickers[0].enabled) pickers[0].getMessage(msg);
  for (_polzun& p : polzuns)
    if (p.enabled) p.getMessage(msg);
  // Copied buttons, check items and check buttons: the copy a press lands on takes the press and
  // its release, and both are replayed on the source control, which acts as if clicked itself.
  if (msg == MSG_LBUTTON_DOWN) {
    pressed = -1;
    for (int t : kCopyTables) {
      Copy r;
      if (copyEnabled(*this, t) && copyAt(*this, t, r) && irf->mouseInRect(r.x, r.y, r.w, r.h, id)) pressed = t;
    }
  }
  const int target = (msg == MSG_LBUTTON_DOWN || msg == MSG_LBUTTON_UP) ? pressed : -1;
  if (msg == MSG_LBUTTON_UP) pressed = -1;
  for (int t : kCopyTables) {
    if (!copyEnabled(*this, t)) continue;
    const bool clicked = copyMessage(*this, t, msg);
    if (t == target) replay(*this, t, msg, clicked);
  }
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
  for (int t : kCopyTables)
    if (copyEnabled(*this, t)) followSource(*this, t);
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
