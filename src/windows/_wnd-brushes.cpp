// The brush library panel (window 11): a title bar, the category tabs in their tab order with
// the separators between them, and the brush list of the current category below.
#include <algorithm>

#include "brush/_brush.h"
#include "library/_brgroups.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

constexpr float kInset = 2;
constexpr float kTabHeight = 18;
constexpr float kTabPadding = 12;
constexpr float kSeparatorGap = 6;

_button* tabOf(_wnd& W, int k) {
  const size_t i = size_t(brgroups.firstTabButton + k);
  return k >= 0 && k < brgroups.count && brgroups.firstTabButton > 0 && i < W.buttons.size() ? &W.buttons[i] : nullptr;
}

bool separatorAt(int place) {
  return std::any_of(brgroups.separators.begin(), brgroups.separators.end(),
                     [&](const _brgroups::_gsep& s) { return s.place == place; });
}

// Lays the tabs out in tab order, wrapping into rows, with a gap where a separator stands; the
// separators keep where they were drawn. Gives the height the tabs take.
float placeTabs(_wnd& W) {
  const float top = W.captionHeight + kInset, right = W.width - kInset;
  float x = kInset, y = top;
  const auto wrapFor = [&](float w) {
    if (x + w > right && x > kInset) x = kInset, y += kTabHeight;
  };
  for (int place = 0; place <= brgroups.count; place++) {
    if (separatorAt(place)) {
      wrapFor(kSeparatorGap);
      for (_brgroups::_gsep& s : brgroups.separators)
        if (s.place == place) s.x = x + kSeparatorGap / 2, s.y = y + 2, s.length = kTabHeight - 4;
      x += kSeparatorGap;
    }
    const int k = brgroups.findIdByArrange(place);
    _button* t = tabOf(W, k);
    if (!t) continue;
    t->caption = brgroups.categories[size_t(k)].name;  // a renamed category shows its new name
    t->w = getTextLengthW(t->caption) + kTabPadding;
    t->h = kTabHeight;
    wrapFor(t->w);
    t->x = x, t->y = y;
    x += t->w;
  }
  return brgroups.count > 0 ? y + kTabHeight - top + kInset : 0;
}

void placeList(_wnd& W) {
  const float tabs = placeTabs(W);
  _sheet& s = W.sheets[0];
  s.x = kInset, s.y = W.captionHeight + kInset + tabs;
  s.w = W.width - 2 * kInset;
  const float strip = recbru.shown ? recbru.stripRoom() : 0;  // the recent brushes below
  s.h = std::max(0.0f, W.height - W.captionHeight - tabs - 2 * kInset - strip);
}

// The shown tab is the pressed one.
void markCurrentTab(_wnd& W) {
  for (int k = 0; k < brgroups.count; k++)
    if (_button* t = tabOf(W, k)) t->pressed = irf && k == irf->curGroup;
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
  for (int k = 0; k < brgroups.count; k++) {
    _button* t = tabOf(*this, k);
    if (!t || !t->getMessage(msg) || !irf) continue;
    if (irf->curGroup != k) {
      irf->curGroup = k;
      brtool.brbundle_reset();
      brtool.selFolder = brtool.selSeparator = -1;
      sheets[0].offset = 0;
    }
    redraw = 1;
  }
  markCurrentTab(*this);
  sheets[0].getMessage(msg);
  recbru.getMessage(msg);
}

void _wnd::drawObjects_Brushes() {
  if (!measuring && captionHeight > 0) {
    drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
    drawCaption();
  }
  if (rolled || sheets.empty()) return;
  placeList(*this);
  markCurrentTab(*this);
  for (int k = 0; k < brgroups.count; k++)
    if (_button* t = tabOf(*this, k)) t->draw();
  for (const _brgroups::_gsep& s : brgroups.separators)
    if (s.length > 0) drawRectSimple(s.x, s.y, 1, s.length, themeColour(DARKGRAY), 0, 0);
  sheets[0].draw();
  recbru.draw();
}
