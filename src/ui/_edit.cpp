#include "ui/_edit.h"

#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

void _edit::startInput() {
  active = true;
  tool = 18;
}

void _edit::stopInput() {
  active = false;
  if (tool == 18) tool = 4;
}

bool _edit::getMessage(unsigned msg) {
  if (!irf) return false;
  if (msg == MSG_LBUTTON_DOWN) {
    if (irf->mouseInRect(x, y, w, h, owner)) startInput();
    return false;
  }
  if (!active) return false;
  if (msg == MSG_CHAR) {
    const wchar_t c = wchar_t(irf->lastChar);
    if (c < 32 || c == 127 || text.size() >= maxLength) return false;
    text += c;
  } else if (msg == MSG_KEY_DOWN && irf->lastKey == 51) {
    if (text.empty()) return false;
    text.pop_back();
  } else {
    return false;
  }
  if (wnd && owner >= 0 && owner < 80) wnd[owner].redraw = 1;
  return true;
}

void _edit::draw() {
  drawRectSimple(x, y, w, h, colour, 0, 0);
  drawRectSimple(x, y, w, h, themeColour(DARKGRAY), 1, 0);
  const std::wstring shown = active ? text + L"|" : text;
  drawTextFit(x + 3, y + h / 2 + (irf ? irf->uiFontSize / 3 : 4), 1, themeColour(BLACK), shown, w - 4);
  if (!suffix.empty()) drawText(x + w + 5, y + h / 2 + (irf ? irf->uiFontSize / 3 : 4), 1, themeColour(BLACK), suffix);
}
