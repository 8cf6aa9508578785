// Window packs and the brush window's option groups (declared in _wndtitle.h).
#include "ui/_wndtitle.h"

#include <algorithm>
#include <cmath>

#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "ui/_glow.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

namespace {

// Bit 0 of the tablet's buttonDown stands for the held primary button.
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

// Windows that never take part in packs.
bool packless(int id) { return id == WND_TOOLS || id == WND_WNDENABLES || id == WND_UP || id == WND_KALEI; }

// Also needs irf, because windows are bounded by irf->wndCount rather than WND_COUNT.
bool valid(int id) { return wnd && irf && id >= 0 && id < irf->wndCount; }

// `shown` takes `hidden`'s place on the screen, in its column when it is docked.
void takePlace(int hidden, int shown, bool sameHeightLists) {
  _wnd& O = wnd[hidden];
  _wnd& N = wnd[shown];
  O.visible = 0;
  N.visible = 1;
  N.x = O.x, N.y = O.y;
  // An undocked window only swaps visibility and position. A docked one hands its column slot over
  // to shown.
  if (O.margin < 0) return;
  const int M = O.margin;
  _marg& m = irf->marg[M];
  const int slot = m.findWndBiId(hidden);
  O.margin = -1;
  // If the hidden window is not in its column's list, it still leaves the column, but shown does
  // not join it.
  if (slot < 0) return;
  m.wnds[slot] = shown;
  N.margin = M;
  if (N.growActive && N.ownScale <= 1) {
    N.ownScale = 1;
    irf->savedScale = irf->savedScaleCopy = 1;
    N.animating = 0;
  }
  // Fits the column's width in shown's own units. Example: a column 300 px wide at scale 1.5 gives
  // 200.
  N.width = m.width / Scale(shown);
  if (hidden != WND_BRUSH && shown != WND_BRUSH) irf->activeWnd = int16_t(shown);
  // A scroller window takes over the other's height only when both are scrollers at the same own
  // scale, so a switched list keeps its size in the column.
  if (sameHeightLists && _marg::isWndScroller(hidden) && _marg::isWndScroller(shown) && O.ownScale == N.ownScale) {
    N.height = O.height;
    irf->margResize();
  }
  m.placeWndsSmart(shown);
  if (N.height < N.minHeight) {
    N.height = N.minHeight;
    m.placeWnds();
  }
}

}  // namespace

// ---- _wndpack ----

int _wndpack::findIdByIdw(int id) const {
  // An id that is not found gives 0, the first tab, not -1.
  for (size_t i = 0; i < tabs.size(); i++)
    if (tabs[i].id == id) return int(i);
  return 0;
}

void _wndpack::changeCurrent(int tab) {
  if (tab < 0 || size_t(tab) >= tabs.size() || tab == current) return;
  // Swaps tab order entries only, so the current window moves to position tab while the shown
  // window stays the same. This is the reorder used while a tab is dragged.
  std::swap(tabs[size_t(current)], tabs[size_t(tab)]);
  current = tab;
}

void _wndpack::switchZakladka(int tab) {
  if (tab < 0 || size_t(tab) >= tabs.size() || size_t(current) >= tabs.size() || !valid(tabs[size_t(tab)].id))
    return;
  const int old = tabs[size_t(current)].id, now = tabs[size_t(tab)].id;
  // The redraw and current update happen even when both tabs name the same window.
  if (old != now) takePlace(old, now, true);
  wnd[now].redraw = 1;
  current = tab;
}

void _wndpack::disconnectCurZakl() {
  if (tabs.size() < 2 || size_t(current) >= tabs.size()) return;
  const int w = tabs[size_t(current)].id;
  // A neighbour (the previous tab, or tab 1 when the current one is first) is shown in the place
  // first. The detached window's tab is then found by id, because current has changed.
  switchZakladka(current == 0 ? 1 : current - 1);
  const int at = std::find_if(tabs.begin(), tabs.end(), [&](const _wzakl& t) { return t.id == w; }) - tabs.begin();
  tabs.erase(tabs.begin() + at);
  if (at < current) current--;
  // If one tab remains, that window leaves the pack too, but the pack entry stays for the caller
  // to delete.
  if (tabs.size() == 1) wnd[tabs[0].id].pack = -1;
  _wnd& W = wnd[w];
  W.pack = -1;
  W.visible = 1;
  W.margin = -1;
  // The detached window floats centred under the pointer, 5 px above it. It is left in a window
  // drag with the press held, so it follows the pointer at once.
  W.x = mousex - Scale(w) * W.width / 2;
  W.y = mousey - 5;
  W.dragX = W.x, W.dragY = W.y;
  irf->activeWnd = int16_t(w);
  irf->grabX = mousex - W.x;
  irf->grabY = mousey - W.y;
  tool = TOOL_OVER_WINDOW;
  irf->pressedFl = true;
  W.redraw = 1;
}

// ---- _wndtitle ----

bool _wndtitle::mouseInTabs(int n) {
  if (!valid(n) || wnd[n].pack < 0 || wnd[n].pack >= getNum()) return false;
  // The tab area runs from 0 to tabsEnd as the last drawCaption left it.
  return irf->mouseInRect(0, 0, float(packs[size_t(wnd[n].pack)].tabsEnd), wnd[n].captionHeight, n);
}

int _wndtitle::tabUnderPointer(int p) {
  const _wndpack& P = packs[size_t(p)];
  const int n = P.tabs[size_t(P.current)].id;
  // Only tabs other than the current one count, so the current tab gives -1.
  for (size_t i = 0; i < P.tabs.size(); i++)
    if (int(i) != P.current &&
        irf->mouseInRect(float(P.tabs[i].x), 0, float(P.tabs[i].width), wnd[n].captionHeight, n))
      return int(i);
  return -1;
}

bool _wndtitle::mouseInEmptyShapkaZone(int n) {
  if (!valid(n) || wnd[n].pack < 0 || wnd[n].pack >= getNum()) return false;
  const _wnd& W = wnd[n];
  const float from = float(packs[size_t(W.pack)].tabsEnd);
  // The empty zone runs from the end of the tabs to 40 units before the right edge.
  return irf->mouseInRect(from, 0, W.width - 40 - from, W.captionHeight, n);
}

void _wndtitle::deleteWpack(int p) {
  if (p < 0 || p >= getNum()) return;
  // Windows in later packs lower their index by one to match the erase. Windows of the erased pack
  // keep their value, so callers must reassign or clear them first.
  for (size_t q = size_t(p) + 1; q < packs.size(); q++)
    for (const _wzakl& t : packs[q].tabs)
      if (valid(t.id)) wnd[t.id].pack--;
  packs.erase(packs.begin() + p);
}

void _wndtitle::addWndToPack(int target, int dragged) {
  if (!valid(target) || !valid(dragged) || target == dragged) return;
  _wnd& T = wnd[target];
  _wnd& D = wnd[dragged];
  // A target without a pack starts a new one with itself as the only tab.
  if (T.pack < 0) {
    packs.push_back(_wndpack());
    packs.back().tabs.push_back({target, 0, 0});
    T.pack = getNum() - 1;
  }
  if (D.pack < 0) {
    packs[size_t(T.pack)].tabs.push_back({dragged, 0, 0});
    D.pack = T.pack;
  } else if (D.pack != T.pack) {
    const int from = D.pack;
    for (const _wzakl& t : packs[size_t(from)].tabs) {
      packs[size_t(T.pack)].tabs.push_back({t.id, 0, 0});
      wnd[t.id].pack = T.pack;
    }
    packs[size_t(from)].tabs.clear();
    deleteWpack(from);
  }
  // The dragged window is the one shown, also when it was not the last tab of its own pack.
  _wndpack& P = packs[size_t(T.pack)];
  P.current = P.findIdByIdw(dragged);
  takePlace(target, dragged, true);
  D.redraw = 1;
  irf->pressedFl = false;
}

void _wndtitle::getMessage(unsigned msg) {
  if (!wnd || !irf || liq.active || maintool == TOOL_COLOR_CORRECTION) return;
  const int a = irf->activeWnd;
  if (a >= 0 && fastwnd.isEnableIdw(a)) return;
  const bool hasA = valid(a);
  const int p = hasA ? wnd[a].pack : -1;
  const bool inPack = p >= 0 && p < getNum();

  if (msg == MSG_MOUSE_MOVE && tool == TOOL_TAB_DRAG && hasA) {
    wnd[a].redraw = 1;
    if (!inPack) return;
    _wndpack& P = packs[size_t(p)];
    // Moving more than 20 px vertically from the press tears the tab out of its pack. A pack left
    // with one tab is then deleted.
    if (std::fabs(mousey - float(pressY)) > 20) {
      irf->pressedFl = false;
      P.disconnectCurZakl();
      if (P.tabs.size() < 2) deleteWpack(p);
      return;
    }
    for (size_t i = 0; i < P.tabs.size(); i++) {
      const _wzakl& t = P.tabs[i];
      if (int(i) == P.current) continue;
      // The trigger spans a third to five sixths of a tab's width. Example: a tab at x 100, 60
      // wide, reacts from 120 to 150.
      if (irf->mouseInRect(float(t.x + t.width / 3), 0, float(t.width / 2), wnd[a].captionHeight, a)) {
        P.changeCurrent(int(i));
        break;
      }
    }
    return;
  }
  // Hover highlight for another tab, only while idle with no button held.
  if (msg == MSG_MOUSE_MOVE && inPack && tool == TOOL_OVER_WINDOW && !irf->pressedFl && !held() && mouseInTabs(a)) {
    const int i = tabUnderPointer(p);
    if (i >= 0) {
      const float s = Scale(a);
      const _wzakl& t = packs[size_t(p)].tabs[size_t(i)];
      glow.setRect(wnd[a].x + s * float(t.x), wnd[a].y, s * float(t.width), s * wnd[a].captionHeight, 3, a);
    }
  }
  if (msg == MSG_LBUTTON_UP) {
    // Ending the tab drag clears pressedFl first, so releasing a dragged tab over another tab also
    // switches to it below.
    if (tool == TOOL_TAB_DRAG) {
      irf->pressedFl = false;
      if (hasA) wnd[a].redraw = 1;
      tool = TOOL_OVER_WINDOW;
    }
    if (inPack && tool == TOOL_OVER_WINDOW && !irf->pressedFl && mouseInTabs(a)) {
      const int i = tabUnderPointer(p);
      if (i >= 0) packs[size_t(p)].switchZakladka(i);
    }
    // A released window drag joins the first visible window, in window order, whose caption is
    // under the pointer. This applies only to undocked, non-popup windows that take part in packs.
    if (hasA && tool == TOOL_OVER_WINDOW && irf->pressedFl && !packless(a) && !wnd[a].popup && wnd[a].margin < 0) {
      for (int v = 0; v < irf->wndCount; v++) {
        const _wnd& V = wnd[v];
        if (v == a || !V.visible || packless(v) || V.popup) continue;
        if (!irf->mouseInRect(0, 0, V.width, V.captionHeight, v)) continue;
        addWndToPack(v, a);
        break;
      }
    }
    return;
  }
  if (msg == MSG_LBUTTON_DOWN && !irf->lockFl && inPack) {
    _wndpack& P = packs[size_t(p)];
    if (size_t(P.current) >= P.tabs.size()) return;
    const _wzakl& t = P.tabs[size_t(P.current)];
    if (irf->mouseInRect(float(t.x), 0, float(t.width), wnd[a].captionHeight, a)) {
      tool = TOOL_TAB_DRAG;
      // grabX is the pointer's pixel offset from the current tab's left edge. drawCaption uses it
      // to keep the dragged tab under the pointer.
      grabX = int(mousex - wnd[a].x - Scale(a) * float(t.x));
      pressY = int(mousey);
      irf->pressedFl = true;
    }
  }
}

void _wndtitle::drawCaption(int p) {
  if (p < 0 || p >= getNum() || packs[size_t(p)].tabs.empty()) return;
  _wndpack& P = packs[size_t(p)];
  const int n = P.tabs[size_t(P.current)].id;
  const _wnd& W = wnd[n];
  const int others = int(P.tabs.size()) - 1;
  const int avail = int(W.width - 60 - getTextLengthW(W.caption) - 16);
  const int start = int(W.captionStart());
  // The other tabs share the room left after 60 units, the caption text and 16, at 30 units each
  // at least. Example: width 400, caption 100, start 20 and three others give avail 224 and per
  // (224 - 20) / 3 = 68.
  const int per = std::max(30, others > 0 ? (avail - start) / others : avail - start);
  int x = 2 + start;
  const bool dragging = tool == TOOL_TAB_DRAG && irf->pressedFl && irf->activeWnd == n;
  for (size_t i = 0; i < P.tabs.size(); i++) {
    _wzakl& t = P.tabs[i];
    const std::wstring& text = wnd[t.id].caption;
    const int natural = int(getTextLengthW(text) + 16);
    if (int(i) == P.current) {
      // While dragged, the current tab's box follows the pointer in whole units, but its slot x
      // still advances normally.
      const float dx = dragging ? std::trunc((mousex - W.x - float(grabX)) / Scale(n)) : float(x);
      drawRect(dx, 0, float(natural), W.captionHeight, themeColour(LIGHTBLACK), 0, 0);
      drawText(dx + 8, 15, 1, themeColour(BLACK), text);
      // Tab widths and positions are stored for the hit tests of mouseInTabs and tabUnderPointer.
      t.width = natural;
    } else {
      t.width = std::min(natural, per);
      drawTextFit(float(x + 8), 15, 1, darken(themeColour(DARKWHITE), 0.9f), text, float(t.width - 8));
    }
    t.x = x;
    // Separator lines are drawn only between two tabs that are not current.
    if (i > 0 && int(i) != P.current && int(i) - 1 != P.current)
      drawRect(float(x), 2, 1, W.captionHeight - 4, W.colors[0], 0, 0);
    x += t.width;
  }
  P.tabsEnd = x;
}

void _wndtitle::drawObvodka() {
  if (!wnd || !irf) return;
  const int a = irf->activeWnd;
  if (!valid(a) || wnd[a].popup || a == WND_TOOLS || a == WND_WNDENABLES || a == WND_UP) return;
  // Draws only during a held window drag, with no column showing its own drop highlight.
  if (irf->marg_isSomeoneHaveVertDrawshine() || tool != TOOL_OVER_WINDOW || !held()) return;
  // Picks the same target as the release in getMessage, the first match in window order. A rolled
  // window is outlined at caption height only.
  for (int v = 0; v < irf->wndCount; v++) {
    const _wnd& V = wnd[v];
    if (v == a || !V.visible || packless(v) || V.popup) continue;
    if (!irf->mouseInRect(0, 0, V.width, V.captionHeight, v)) continue;
    const int saved = irf->currentWindow;
    irf->currentWindow = -1;
    const float s = Scale(v);
    drawRectUnscale(V.x, V.y, s * V.width, s * (V.rolled ? V.captionHeight : V.height), themeColour(SHINE), 2, 0);
    irf->currentWindow = saved;
    return;
  }
}

// ---- _wndgroup ----

void _wndgroup::getMessage(unsigned msg) {
  if (!wnd || !irf || owner < 0 || owner >= irf->wndCount) return;
  if (irf->mouseInRect(x, y, width, height, owner)) {
    const float s = Scale(owner);
    glow.setRect(wnd[owner].x + s * x, wnd[owner].y + s * y, s * width, s * height, 6, owner);
  }
  if (msg != MSG_LBUTTON_UP) return;
  // A release toggles the group when the press was nearly still (under 10 px) or began inside. The
  // release must land in the group, with a 2-unit margin above.
  const bool still = getgipf(mousex, mousey, mousestartx, mousestarty) < 10 ||
                     irf->startMouseInRect(x, y, width, height, owner);
  if (!still || !irf->mouseInRect(x, y - 2, width, height + 2, owner)) return;
  wnd[owner].redraw = 1;
  // With the interface colour tool, a click paints the group's colour instead of toggling.
  if (maintool == TOOL_INTERFACE_COLOR) {
    mlab.paintWnds(&colour);
    return;
  }
  open = open ? 0 : 1;
  OpenClose();
}

void _wndgroup::OpenClose() {
  // Only a docked owner re-places. The brush window's size is recomputed first, because the column
  // layout depends on it.
  if (!wnd || !irf || owner < 0 || wnd[owner].margin < 0) return;
  wnd[WND_BRUSH].getWidthHeight_draw();
  irf->marg[wnd[owner].margin].placeWndsSmart_brushGroupOpen(index);
}

void _wndgroup::draw() {
  if (notRealDrawFl) return;
  drawRect(x, y, width, height, brighten(colour, 0.96f), 0, 0.06f);
  drawRect(x, y, width, 2, themeColour(LIGHTGRAY), 0, 0);
  const float tx = x + width / 2 - getTextLengthW(caption) / 2;
  const float ty = y + height / 2 + irf->uiFontSize / 3 + 0.5f;
  drawText(tx, ty, 0.9f, themeColour(BLACK), caption);
  // An open group shows "-" at its left end, a closed one "+" at its right.
  drawText(open ? x + 5 : x + width - 10, ty, 0.9f, themeColour(BLACK), open ? L"-" : L"+");
}
