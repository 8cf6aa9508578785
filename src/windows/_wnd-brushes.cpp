// The brush library panel (window 11): a title bar over the brush list, which fills the rest.
#include <algorithm>

#include "platform/_mac.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

constexpr float kInset = 2;

// pending: the category tabs above the list and the panel's buttons; until then the list takes
// the window below the caption and shows the current category
void placeList(_wnd& W) {
  _sheet& s = W.sheets[0];
  s.x = kInset, s.y = W.captionHeight + kInset;
  s.w = W.width - 2 * kInset;
  s.h = W.height - W.captionHeight - 2 * kInset;
}

}  // namespace

void _wnd::createObj_Brushes() {
  caption = viewMenuName(WND_BRUSHES);
  width = 240, height = 420, minWidth = 60, minHeight = 80;
  x = float(std::max(0, int(WindowWidth) - 260)), y = 140;
  createStandart(3);
  sheets.assign(1, _sheet());
  _sheet& s = sheets[0];
  s.owner = WND_BRUSHES;
  s.listIndex = 0;
  s.init();
  s.initForBrushes();
  placeList(*this);
}

void _wnd::getMessage_Brushes(unsigned msg) {
  Crumb trail("getMessage_Brushes");
  getMessageStandart(msg);
  if (rolled || sheets.empty()) return;
  placeList(*this);
  sheets[0].getMessage(msg);
}

void _wnd::drawObjects_Brushes() {
  if (!measuring && captionHeight > 0) {
    drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
    drawCaption();
  }
  if (rolled || sheets.empty()) return;
  placeList(*this);
  sheets[0].draw();
}
