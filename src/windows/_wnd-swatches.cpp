// The swatches panel (window 36): a title bar over the swatches list, which fills the content area.
#include <algorithm>

#include "files/_language.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

constexpr int kSwatchesWnd = 36;

// The list fills the content area below the caption, 10 below it and 10 above the bottom inset.
void placeList(_wnd& W) {
  _sheet& s = W.sheets[0];
  const float S = PANEL_SIDE_INSET, G = PANEL_LIST_INDENT;
  s.x = S + G, s.y = W.captionHeight + 10;
  s.w = W.width - 2 * (S + G) + 1;
  s.h = std::max(0.0f, W.height - 10 - s.y - PANEL_BOTTOM_INSET);
}

}  // namespace

void _wnd::createObj_Swatches() {
  caption = locText(208) ? locText(208) : L"";
  x = 790, y = 350, width = 200, height = 300, minWidth = 160, minHeight = 180;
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
  if (measuring || sheets.empty()) return;
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  drawCaption();
  if (rolled && !fastwnd.isEnableIdw(id)) return;
  const float S = PANEL_SIDE_INSET;
  drawRect(S, captionHeight, width - 2 * S, height - captionHeight - PANEL_BOTTOM_INSET, colors[0], 0, 0);
  placeList(*this);
  sheets[0].draw();
}
