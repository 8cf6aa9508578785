// The swatches panel (window 36): a title bar over the swatches list, which fills the rest.
#include <algorithm>

#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

constexpr int kSwatchesWnd = 36;
constexpr float kInset = 2;

// The list takes the window below the caption.
void placeList(_wnd& W) {
  _sheet& s = W.sheets[0];
  s.x = kInset, s.y = W.captionHeight + kInset;
  s.w = W.width - 2 * kInset;
  s.h = W.height - W.captionHeight - 2 * kInset;
}

}  // namespace

void _wnd::createObj_Swatches() {
  caption = viewMenuName(kSwatchesWnd);
  width = 220, height = 320, minWidth = 60, minHeight = 80;
  x = float(std::max(0, int(WindowWidth) - 500)), y = 120;
  createStandart(3);
  sheets.assign(1, _sheet());
  _sheet& s = sheets[0];
  s.owner = kSwatchesWnd;
  s.listIndex = 0;
  s.init();
  s.initForSwatches();
  placeList(*this);
}

void _wnd::getMessage_Swatches(unsigned msg) {
  Crumb trail("getMessage_Swatches");
  getMessageStandart(msg);
  if (rolled || sheets.empty()) return;
  placeList(*this);
  sheets[0].getMessage(msg);
}

void _wnd::drawObjects_Swatches() {
  if (!measuring && captionHeight > 0) {
    drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
    drawCaption();
  }
  if (rolled || sheets.empty()) return;
  placeList(*this);
  sheets[0].draw();
}
