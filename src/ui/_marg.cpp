// Docking margins (declared in _marg.h) and the interface's members that move whole columns.
#include "ui/_marg.h"

#include <algorithm>
#include <cmath>

#include "platform/_cursor.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "ui/_button.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "windows/_wnd-up.h"

namespace {

// Bit 0 of the tablet's button state; false when there is no tablet object.
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

bool oneOf(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Windows that keep their height in a column.
bool neverShrunk(int id) { return oneOf(id, {WND_TOOLS, WND_WNDENABLES, WND_SCRIPT}); }

// Windows a drop never docks: the tool options bar, the user panels and the kaleidoscope.
bool neverDropped(int id) {
  // Pop-up windows are never docked either.
  return oneOf(id, {WND_UP, WND_CUSTOM1, WND_CUSTOM2, WND_CUSTOM3, WND_KALEI}) || wnd[id].popup;
}

// Height lost per pass: a tall window gives up more, so columns settle in few passes.
float shrinkStep(int id) {
  // The step grows with the square of the unscaled height and is truncated, at least 1: 300 gives
  // 1, 600 gives 4, 900 gives 9.
  const float h = wnd[id].height / Scale(id);
  return std::max(1.0f, std::trunc(h * h / 90000.0f));
}

// True when the window reached its minimum.
bool shrink(int id, float d) {
  // Clamps at minHeight, returning true also when the window was already at its minimum.
  _wnd& W = wnd[id];
  W.height -= d;
  W.redraw = 1;
  if (W.height <= W.minHeight) {
    W.height = W.minHeight;
    return true;
  }
  return false;
}

// Liquify, the colour-correction tool, or either of the two windows being visible stops the
// columns from drawing.
bool imageToolBlocks() {
  return liq.active != 0 || maintool == TOOL_COLOR_CORRECTION || wnd[WND_CTRLB].visible ||
         wnd[WND_CTRLU].visible;
}

// A window shown shrunk while dragged takes full size again when it docks.
void unshrinkDocked(_wnd& W) {
  // Only a window that is growing and at most full size returns to scale 1; the interface's saved
  // scales are reset with it and its animation stops.
  if (W.growActive && W.ownScale <= 1) {
    W.ownScale = 1;
    irf->savedScale = irf->savedScaleCopy = 1;
    W.animating = 0;
  }
}

}  // namespace

// Every slot starts empty (-1).
_marg::_marg() { std::fill(std::begin(wnds), std::end(wnds), -1); }

int _marg::findWndBiId(int id) const {
  for (int j = 0; j < count; j++)
    if (wnds[j] == id) return j;
  return -1;
}

// A rolled window counts only its caption; the result is in screen pixels, scaled and truncated to
// an int.
int _marg::getWndHeight(int id) const {
  const _wnd& W = wnd[id];
  return int(Scale(id) * (W.rolled ? W.captionHeight : W.height));
}

// Windows whose height may be stretched to fill the column and capped to half of it when docked.
bool _marg::isWndScroller(int id) {
  return oneOf(id, {WND_GRAPH, WND_LAYERS, WND_BRUSHES, WND_SWATCHES, WND_REF, WND_COLORLIB});
}

// Closes the gap so the order is kept; false when the window is not in this column.
bool _marg::removeWnd(int id) {
  const int j = findWndBiId(id);
  if (j < 0) return false;
  for (int k = j; k + 1 < count; k++) wnds[k] = wnds[k + 1];
  wnds[--count] = -1;
  return true;
}

// Stacks the windows from the column's top, each directly under the previous one's truncated
// position, marks each for redraw, and returns the summed integer heights.
int _marg::stack() {
  int sum = 0;
  float yy = y;
  for (int j = 0; j < count; j++) {
    _wnd& W = wnd[wnds[j]];
    W.y = std::trunc(j == 0 ? y : yy);
    const int h = getWndHeight(wnds[j]);
    yy = W.y + float(h);
    sum += h;
    W.redraw = 1;
  }
  return sum;
}

void _marg::placeWnds() {
  if (count > 0) placeWndsSmart(-1);
}

// `spare` is the window just docked (-1 none); it is left alone until every other window is stuck.
// Each loop runs at most H passes, so the shrinking always ends.
void _marg::placeWndsSmart(int spare) {
  if (count < 1 || !wnd || !irf) return;
  Crumb trail("placeWndsSmart");
  // These three windows measure their content first, since their height follows it.
  for (int j = 0; j < count; j++)
    if (oneOf(wnds[j], {WND_BRUSH, WND_WNDENABLES, WND_SCRIPT})) wnd[wnds[j]].getWidthHeight_draw();

  const float H = height;
  int last = 0;
  // Each pass restacks and stops once the column fits. It first shrinks windows at least as tall
  // as wide that are above their minimum; any window still above its minimum after its step forces
  // another pass of this phase.
  for (int p = 0; H > float(p); p++) {
    last = stack();
    if (H > float(last)) break;
    // First the tall windows that can still give up height.
    bool shrank = false;
    for (int j = 0; j < count; j++) {
      const int id = wnds[j];
      const _wnd& W = wnd[id];
      if (id == spare || id == WND_BRUSH || neverShrunk(id) || W.rolled ||
          W.width > W.height || W.height <= W.minHeight)
        continue;
      if (!shrink(id, shrinkStep(id))) shrank = true;
    }
    if (shrank) continue;
    // Then everything else; brush option groups close one at a time.
    int stuck = 0;
    // The second phase shrinks everything else. `stuck` counts windows that can give no more:
    // rolled, fixed-height, the brush window with no open group, and windows that reached their
    // minimum.
    for (int j = 0; j < count; j++) {
      const int id = wnds[j];
      if (id == spare) continue;
      if (wnd[id].rolled || neverShrunk(id))
        stuck++;
      else if (id == WND_BRUSH)
        stuck += irf->marg_closeBRUSHOPTIONSgroup() ? 0 : 1;
      else if (shrink(id, shrinkStep(id)))
        stuck++;
    }
    // The spare window gives only when every other window is stuck: the script window is never
    // shrunk, the brush window closes a group, any other loses one unit.
    if (spare >= 0 && !wnd[spare].rolled && stuck == count - 1) {
      if (spare == WND_SCRIPT) continue;
      if (spare == WND_BRUSH) {
        if (irf->marg_closeBRUSHOPTIONSgroup()) continue;
        stuck++;
      } else if (shrink(spare, 1)) {
        stuck++;
      }
    }
    // When nothing can give, the lowest window that is not the spare, the tools or the
    // window-enables window is rolled up, and the next pass restacks.
    if (stuck == count) {
      for (int j = count - 1; j >= 0; j--) {
        const int id = wnds[j];
        if (wnd[id].rolled || id == spare || id == WND_TOOLS || id == WND_WNDENABLES) continue;
        wnd[id].rolled = 1;
        wnd[id].redraw = 1;
        break;
      }
    }
  }
  last = stack();
  // A column well short of its height lets the wide windows grow back.
  if (H > 0 && 0.9f * H > float(last)) {
    for (int p = 0; H > float(p); p++) {
      last = stack();
      if (float(last) > 0.9f * H) break;
      bool grew = false;
      for (int j = 0; j < count; j++) {
        const int id = wnds[j];
        _wnd& W = wnd[id];
        if (id == spare || id == WND_BRUSH || neverShrunk(id) || W.rolled || W.height > W.width) continue;
        const float cap = W.maxHeight / Scale(id);
        if (W.height >= cap) continue;
        W.height = std::min(W.height + 1, cap);
        grew = true;
      }
      if (!grew) break;
    }
  }
}

// Makes room after brush option group `group` opens. Shrinking starts with the windows from the
// brush window's position down (b), and widens to the whole column once at most one group is open.
void _marg::placeWndsSmart_brushGroupOpen(int group) {
  if (count < 1 || !wnd || !irf) return;
  const float H = height;
  // b is 0 when the brush window is not in this column.
  int b = std::max(0, findWndBiId(WND_BRUSH));
  for (int p = 0; H > float(p); p++) {
    if (H > float(stack())) break;
    bool shrank = false;
    for (int j = b; j < count; j++) {
      const int id = wnds[j];
      const _wnd& W = wnd[id];
      if (oneOf(id, {WND_BRUSH, WND_TOOLS, WND_WNDENABLES}) || W.rolled || W.width > W.height ||
          W.height <= W.minHeight)
        continue;
      shrink(id, shrinkStep(id));
      shrank = true;
    }
    if (shrank) continue;
    int stuck = 0;
    for (int j = b; j < count; j++) {
      const int id = wnds[j];
      if (id == WND_BRUSH) continue;
      if (wnd[id].rolled || id == WND_TOOLS || id == WND_WNDENABLES)
        stuck++;
      else if (shrink(id, shrinkStep(id)))
        stuck++;
    }
    // Groups are closed or windows rolled only when `stuck` equals this count; otherwise another
    // pass shrinks again.
    const int below = b == 0 ? count - 2 : count - b - 1;
    if (stuck != below) continue;
    int open = 0;
    for (const _wndgroup& g : wnd[WND_BRUSH].groups) open += g.open ? 1 : 0;
    // At most one group is open and only the lower part was searched, so the search restarts from
    // the top of the column.
    if (open <= 1 && b != 0) {
      b = 0;
      continue;
    }
    bool closed = false;
    auto& groups = wnd[WND_BRUSH].groups;
    // Closes the highest-numbered open group other than the one just opened, re-measures the brush
    // window and tries again.
    for (int g = int(groups.size()) - 1; g >= 0 && !closed; g--)
      if (g != group && groups[size_t(g)].open) {
        groups[size_t(g)].open = 0;
        wnd[WND_BRUSH].redraw = 1;
        wnd[WND_BRUSH].getWidthHeight_draw();
        closed = true;
      }
    if (closed) continue;
    // With no group left to close, the lowest window that is not brush, tools or window-enables is
    // rolled up.
    for (int j = count - 1; j >= 0; j--) {
      const int id = wnds[j];
      if (wnd[id].rolled || oneOf(id, {WND_BRUSH, WND_TOOLS, WND_WNDENABLES})) continue;
      wnd[id].rolled = 1;
      wnd[id].redraw = 1;
      break;
    }
  }
  stack();
}

// ---- Per frame ----

float margColumnX(int i) {
  // Columns 0 to 2 run inward from the left edge and 3 to 5 inward from the right, 3 units apart;
  // an empty neighbour collapses. E.g. column 0 250 wide at x 0 puts column 1 at 253; with column
  // 1 empty, column 2 takes column 1's x.
  const _marg* m = irf->marg;
  const float W = float(WindowWidth);
  switch (i) {
    case 0: return 0;
    case 1: return m[0].count > 0 ? m[0].x + m[0].width + 3 : 0;
    case 2: return m[1].count > 0 ? m[1].x + m[1].width + 3 : m[1].x;
    case 3: return W - m[3].width;
    case 4: return m[3].count > 0 ? m[3].x - m[4].width - 3 : W - m[4].width;
    case 5:
      if (m[4].count > 0) return m[4].x - m[5].width - 3;
      if (m[3].count > 0) return m[3].x - m[5].width - 3;
      return W - m[5].width;
    default: return 0;
  }
}

void _marg::position() {
  x = margColumnX(index);
  // Free windows never sit over a filled column.
  if (count > 0) {
    // Free windows whose left or right edge falls within the column's span (±3) are pushed beside
    // it: right of a left column, left of a right column. Menus, the docked toolbar, pop-ups, the
    // active window, docked windows and hidden windows are skipped.
    for (int i = 0; i < irf->wndCount; i++) {
      _wnd& W = wnd[i];
      if (oneOf(i, {WND_FRAW, WND_FRAWC, WND_TOP_MENU}) || (i == WND_UP && irf->toolbarDocked) || W.popup ||
          i == irf->activeWnd || W.margin >= 0 || !W.visible)
        continue;
      const float r = W.x + Scale(i) * W.width;
      const bool over = (W.x > x - 3 && W.x < x + width + 3) || (r > x - 3 && r < x + width + 3);
      if (!over) continue;
      W.x = isLeft() ? x + width + 3 : x - Scale(i) * W.width - 3;
    }
  }
  // The frame keeps every free window below the same edge; a column starting above it would be
  // pushed down each frame and its last window would grow by the difference every time.
  y = topBarsHeight();
  const float bottom = float(margWindowHeight());
  height = bottom - y;
  if (count < 1) return;

  // The bars above changed height: the column follows, the last window absorbs it.
  const int n = wnds[count - 1];
  _wnd& L = wnd[n];
  // When the top bars change height, every window shifts by the drift and the last one absorbs it
  // in its own units. E.g. bars 20 taller give drift -20: all windows move down 20 and the last
  // loses 20. Leaving its min or max re-places the whole column.
  const int drift = int(wnd[wnds[0]].y) - int(y);
  if (drift != 0) {
    for (int j = 0; j < count; j++) wnd[wnds[j]].y -= float(drift);
    L.height += float(drift) / Scale(n);
    if (L.height < L.minHeight || L.height > L.maxHeight / Scale(n)) placeWndsSmart(-1);
    L.redraw = 1;
  }
  // The last window reaches the bottom.
  const float end = L.y + float(getWndHeight(n));
  // The last window is stretched to the bottom only when it is off by more than 2 pixels; tools
  // and window-enables keep their height, and only a scroller that is not alone is stretched.
  if (n != WND_TOOLS && n != WND_WNDENABLES && std::fabs(end - bottom) > 2) {
    const float before = L.height;
    if (isWndScroller(n) && count > 1 && n != WND_BRUSH) L.height = (bottom - L.y) / Scale(n);
    // Clamped to its minimum, the last window takes 10 from the window above when that one can
    // spare it and neither is rolled, moving up by 10 at the upper window's scale.
    if (n != WND_BRUSH && L.height < L.minHeight && count > 1) {
      L.height = L.minHeight;
      _wnd& U = wnd[wnds[count - 2]];
      if (U.height - 10 > U.minHeight && !U.rolled && !L.rolled) {
        U.height -= 10;
        U.redraw = 1;
        L.y -= 10 * Scale(U.id);
      }
    }
    if (n != WND_BRUSH && L.height > L.maxHeight / Scale(n)) L.height = L.maxHeight / Scale(n);
    if (int(before) != int(L.height)) L.redraw = 1;
  }
  // Every window is clamped to its maximum and given the column's x and width in its own units.
  for (int j = 0; j < count; j++) {
    _wnd& W = wnd[wnds[j]];
    W.height = std::min(W.height, W.maxHeight / Scale(W.id));
    W.x = x;
    W.width = width / Scale(W.id);
  }
}

void _marg::draw() {
  if (!wnd || !irf || imageToolBlocks()) return;
  Crumb trail("marg::draw");
  color = themeColour(GRAY);
  // A window popped up by its hold key draws where the pop-up is; its own place comes back after.
  const int popped = (fastwnd.idw >= 0 && findWndBiId(fastwnd.idw) >= 0) ? fastwnd.idw : -1;
  const float px = popped >= 0 ? wnd[popped].x : 0, py = popped >= 0 ? wnd[popped].y : 0;
  position();
  if (popped >= 0) wnd[popped].x = px, wnd[popped].y = py;
  if (count < 1) return;

  const int saved = irf->currentWindow;
  irf->currentWindow = -1;
  // The background fills from the last window's bottom to the column's bottom, with alpha equal to
  // the window's scale when a single window is shown shrunk.
  if (irf->panelsFl) {
    const _wnd& L = wnd[wnds[count - 1]];
    const float top = L.y + float(getWndHeight(L.id));
    _rgbaf c = color;
    c.a = (count == 1 && L.ownScale < 1) ? L.ownScale : 1;
    drawRectUnscale(x, top, width, y + height - top, c, 0, 0);
  }
  // The interface's current window is restored while each window draws and set to -1 for the
  // column's own rectangles; only windows at full scale get a frame.
  for (int j = 0; j < count; j++) {
    _wnd& W = wnd[wnds[j]];
    if (!irf->panelsFl && !W.keepShown) continue;
    irf->currentWindow = saved;
    W.draw();
    irf->currentWindow = -1;
    if (W.ownScale == 1)
      drawRectUnscale(W.x, W.y, Scale(W.id) * W.width, float(getWndHeight(W.id)), themeColour(LIGHTBLACK), 1, 0);
  }
  // A three-stripe divider is drawn on the inner edge, i.e. the right edge of a left column and
  // the left edge of a right one.
  if (irf->panelsFl) {
    const float top = y - 2, h = height + 3;
    if (isLeft()) {
      drawRectUnscale(x + width - 1, top, 2, h, themeColour(DARKGRAY), 0, 0);
      drawRectUnscale(x + width + 1, top, 2, h, themeColour(LIGHTBLACK), 0, 0);
      drawRectUnscale(x + width + 3, top, 1, h, themeColour(DARKGRAY), 0, 0);
    } else {
      drawRectUnscale(x - 4, top, 1, h, themeColour(DARKGRAY), 0, 0);
      drawRectUnscale(x - 3, top, 2, h, themeColour(LIGHTBLACK), 0, 0);
      drawRectUnscale(x - 1, top, 1, h, themeColour(DARKGRAY), 0, 0);
    }
  }
  irf->currentWindow = saved;
}

void _marg::drawShines() {
  if (!held() || !wnd || !irf) return;
  const int saved = irf->currentWindow;
  irf->currentWindow = -1;
  // The insertion shine runs along the top (toolArg 1) or bottom (toolArg 2) of the target window,
  // and only when no column shows a side band.
  if (insertPos >= 0 && insertPos < count && !irf->marg_isSomeoneHaveVertDrawshine()) {
    const _wnd& W = wnd[wnds[insertPos]];
    const float w = Scale(W.id) * W.width;
    const float yy = irf->toolArg == 1 ? W.y : W.y + float(getWndHeight(W.id)) - 2;
    drawRectUnscale(W.x, yy, w, 3, themeColour(SHINE), 0, 0);
  } else if (insertPos == -2) {
    const int xx = irf->dropSide == 0 ? std::max(0, int(x - 10))
                                      : std::min(int(x + width - 10), int(WindowWidth) - 20);
    _rgbaf c = themeColour(SHINE);
    c.a = 0.7f;
    drawRectUnscale(float(xx), y, 20, height, c, 0, 0);
  }
  irf->currentWindow = saved;
}

// ---- Input ----

void _marg::resize() {
  // A left column widens as the pointer moves right, a right column as it moves left. Width is
  // clamped between the largest scaled minimum width and the smallest maximum width; an empty
  // column's upper bound is 10000.
  const float d = mousex - mouseoldx;
  width += isLeft() ? d : -d;
  float lower = 0, upper = count > 0 ? 1e9f : 10000;
  for (int j = 0; j < count; j++) {
    const _wnd& W = wnd[wnds[j]];
    lower = std::max(lower, Scale(W.id) * W.minWidth);
    upper = std::min(upper, W.maxWidth);
  }
  width = std::max(std::min(width, upper), lower);
  bool relayout = false;
  for (int j = 0; j < count; j++) {
    _wnd& W = wnd[wnds[j]];
    W.width = width / Scale(W.id);
    W.redraw = 1;
    relayout = relayout || W.id == WND_TOOLS || W.id == WND_WNDENABLES;
  }
  // Tools and window-enables lay out by width, so their height changes and the column is
  // re-placed.
  if (relayout) placeWndsSmart(-1);
}

bool _marg::getMessage(unsigned msg) {
  if (uiMessageTrace) uiMessageTrace("marg", -1, index, msg, false);
  // Without windows, with liquify active or with panels hidden, returns true at once.
  if (!wnd || !irf || liq.active || !irf->panelsFl) return true;
  _INTERFACE& I = *irf;

  // The strip along the inner edge resizes the column.
  if (!I.modalFl && !I.lockFl && !I.pressedFl && count > 0) {
    // The strip is 5 wide: just right of a left column's width, or from 3 left of a right column's
    // x.
    const float e = isLeft() ? std::trunc(width) : -3;
    const bool inStrip = mousex > x + e && mousex < x + e + 5 && mousey > y && mousey < y + height;
    const bool menu = oneOf(I.activeWnd, {WND_MENU_FILE, WND_MENU_IMAGE, WND_MENU_EDIT, WND_MENU_LAYER,
                                          WND_MENU_SELECTION, WND_MENU_VIEW, WND_MENU_OTHER, WND_MENU_FILTERS,
                                          WND_PALETTE});
    if (inStrip && !menu && !oneOf(tool, {TOOL_WINDOW_RESIZE, TOOL_WINDOW_ZOOM, TOOL_WINDOW_RESIZE_LEFT})) {
      tool = TOOL_MARGIN_RESIZE;
      I.toolArg = index;
      // pressedFl and dropSide 1 are set only by a press; dropSide 1 is what the drag check below
      // tests.
      I.pressedFl = msg == MSG_LBUTTON_DOWN;
      I.dropSide = msg == MSG_LBUTTON_DOWN ? 1 : 0;
      I.activeWnd = -1;
      setMyCursor(unsigned(I.cursors[5]));
      I.cursorSetFl = true;
      return false;
    }
  }
  if (tool == TOOL_MARGIN_RESIZE && I.toolArg == index) {
    // While the button started by that press is held, the column resizes; once it is released, the
    // pressed state ends and activeWnd 0 lets the dispatch find the window under the pointer.
    if (held() && I.dropSide == 1) {
      resize();
      return false;
    }
    if (!I.modalFl) {
      I.pressedFl = false;
      I.activeWnd = 0;  // the dispatch then finds the window under the pointer, or none
    }
  }
  // Dragging a window with the button pressed looks for drop targets.
  if (tool == TOOL_OVER_WINDOW && I.pressedFl) return dropTargets(msg);
  return true;
}

bool _marg::dropTargets(unsigned msg) {
  _INTERFACE& I = *irf;
  // Starts at -3 on every message, so nothing stays lit after the pointer leaves.
  insertPos = -3;
  const int a = I.activeWnd;
  if (a < 0 || a >= I.wndCount) return true;
  _wnd& A = wnd[a];
  auto otherLit = [&] {
    for (int i = 0; i < 6; i++)
      if (i != index && I.marg[i].insertPos == -2) return true;
    return false;
  };
  // Side zones (insertPos -2) are offered only to an undocked, droppable window while no other
  // column shows one. A side is full when all three of its columns hold windows; zones are ±10
  // around the left edge and 20 wide over the right edge.
  if (A.margin < 0 && !neverDropped(a) && !otherLit()) {
    const int g = isLeft() ? 0 : 3;
    const bool full = I.marg[g].count > 0 && I.marg[g + 1].count > 0 && I.marg[g + 2].count > 0;
    const bool groupEmpty = I.marg[g].count == 0;
    const bool offered = !full && count > 0;
    const bool leftZone = (index == 0 && groupEmpty) || (offered && oneOf(index, {0, 3, 4}));
    const bool rightZone = (index == 3 && groupEmpty) || (offered && oneOf(index, {0, 1, 3}));
    const bool inY = mousey > y && mousey < y + height;
    const float rx = x + std::trunc(width - 10);
    if (inY && leftZone && mousex > x - 10 && mousex < x + 10) {
      insertPos = -2;
      I.dropSide = 0;
    } else if (inY && rightZone && mousex > rx && mousex < rx + 20) {
      insertPos = -2;
      I.dropSide = 1;
    }
  }
  // Insertion into this column: the upper half of a window puts the new window before it (toolArg
  // 1), the lower half after it (toolArg 2). This needs a non-empty column with a free slot and a
  // window not already in this column.
  if (A.visible && A.margin != index && !neverDropped(a) && !I.marg_isSomeoneHaveVertDrawshine() && count > 0 &&
      count < kSlots) {
    for (int j = 0; j < count; j++) {
      const _wnd& W = wnd[wnds[j]];
      const float h = W.rolled ? W.captionHeight : W.height;
      if (I.mouseInRect(0, 0, W.width, h / 2, W.id)) {
        insertPos = j, I.toolArg = 1;
        break;
      }
      if (I.mouseInRect(0, h / 2, W.width, h / 2, W.id)) {
        insertPos = j, I.toolArg = 2;
        break;
      }
    }
  }
  // Only the release docks; other messages just light the target.
  if (msg != MSG_LBUTTON_UP) return true;
  if (insertPos == -2 && !A.popup && A.visible) {
    I.marg_addNewMarg(index);
    insertPos = -3;
    return false;
  }
  if (insertPos >= 0 && !I.marg_isSomeoneHaveVertDrawshine()) {
    insertNewWnd();
    insertPos = -3;
    return false;
  }
  return true;
}

void _marg::insertNewWnd() {
  const int a = irf->activeWnd;
  if (a < 0 || count >= kSlots || insertPos < 0) return;
  if (wnd[a].margin >= 0) return;
  // A drop on the lower half goes after the target; the position is clamped to count and later
  // windows move down one slot.
  const int at = std::min(irf->toolArg == 2 ? insertPos + 1 : insertPos, count);
  for (int k = count; k > at; k--) wnds[k] = wnds[k - 1];
  wnds[at] = a;
  count++;
  _wnd& A = wnd[a];
  A.margin = index;
  unshrinkDocked(A);
  const float s = Scale(a);
  // The column widens to the new window's scaled minimum width, resizing all of its windows.
  if (s * A.minWidth > width) {
    width = s * A.minWidth;
    for (int j = 0; j < count; j++) {
      _wnd& W = wnd[wnds[j]];
      W.width = width / Scale(W.id);
      W.getWidthHeight_draw();
    }
  }
  A.x = x;
  // Tools and window-enables take a height from their width; scrollers are capped at half the
  // column; other windows except brush become at least as tall as the column is wide.
  if (a == WND_TOOLS || a == WND_WNDENABLES) {
    A.width = width / s;
    A.getWidthHeight_draw();
  } else if (isWndScroller(a)) {
    if (s * A.height > height / 2) A.height = height / 2 / s;
  } else if (a != WND_BRUSH) {
    A.height = std::max(width / s, A.minHeight);
  }
  A.width = width / s;
  A.redraw = 1;
  // The new window is the spare, so the others give way to it first.
  placeWndsSmart(a);
}

// ---- Whole columns ----

void _INTERFACE::marg_swap(int from, int to) {
  // Moves `from`'s contents into `to`, overwriting it, and empties `from`; its windows take `to`'s
  // current x.
  if (from == to || from < 0 || to < 0 || from > 5 || to > 5) return;
  _marg& f = marg[from];
  _marg& t = marg[to];
  std::copy(std::begin(f.wnds), std::end(f.wnds), std::begin(t.wnds));
  t.count = f.count;
  t.width = f.width;
  for (int i = 0; i < wndCount; i++)
    if (wnd[i].margin == from) wnd[i].margin = to, wnd[i].x = t.x;
  std::fill(std::begin(f.wnds), std::end(f.wnds), -1);
  f.count = 0;
}

void _INTERFACE::marg_sort() {
  // Three passes let a column slide two places outward: with only column 2 filled, the first pass
  // moves it to 1 and the second to 0.
  for (int k = 0; k < 3; k++) {
    if (marg[0].isEmpty() && !marg[1].isEmpty()) marg_swap(1, 0);
    if (marg[1].isEmpty() && !marg[2].isEmpty()) marg_swap(2, 1);
    if (marg[3].isEmpty() && !marg[4].isEmpty()) marg_swap(4, 3);
    if (marg[4].isEmpty() && !marg[5].isEmpty()) marg_swap(5, 4);
  }
}

// Frees column i by moving its windows one place inward; for columns 0 and 3 the inner neighbour
// moves first so it is not overwritten.
void _INTERFACE::marg_sdvigForInsert(int i) {
  if (i == 0 || i == 3) {
    if (!marg[i + 1].isEmpty()) marg_swap(i + 1, i + 2);
    if (!marg[i].isEmpty()) marg_swap(i, i + 1);
  } else if (i == 1 || i == 4) {
    if (!marg[i].isEmpty()) marg_swap(i, i + 1);
  }
}

// `i` is the column whose side zone was hit and dropSide the edge (0 left, 1 right). On the left a
// drop right of column 0 makes column 1 and a drop left of it shifts and uses column 0; the right
// side is mirrored; zones on 1 or 4 give 2 or 5.
void _INTERFACE::marg_addNewMarg(int i) {
  const int a = activeWnd;
  if (a < 0 || a >= wndCount) return;
  marg_sort();
  int t = -1;
  if (i == 0) {
    if (marg[0].isEmpty()) {
      t = 0;
    } else if (dropSide == 1) {
      if (!marg[1].isEmpty()) marg_swap(1, 2);
      t = 1;
    } else {
      marg_sdvigForInsert(0);
      t = 0;
    }
  } else if (i == 3) {
    if (marg[3].isEmpty()) {
      t = 3;
    } else if (dropSide == 1) {
      marg_sdvigForInsert(3);
      t = 3;
    } else {
      if (!marg[4].isEmpty()) marg_swap(4, 5);
      t = 4;
    }
  } else if (i == 1) {
    t = 2;
  } else if (i == 4) {
    t = 5;
  }
  if (t < 0) return;
  _marg& m = marg[t];
  _wnd& A = wnd[a];
  std::fill(std::begin(m.wnds), std::end(m.wnds), -1);
  m.wnds[0] = a;
  m.count = 1;
  A.margin = t;
  // The column's width comes from the window's scaled width, its x from margColumnX; the window is
  // put at the column's top.
  m.width = Scale(a) * A.width;
  m.x = margColumnX(t);
  A.x = m.x, A.y = m.y;
  // Unlike unshrinkDocked, a shrunk window keeps its scale here, and that scale is saved.
  if (A.growActive && A.ownScale <= 1) savedScale = savedScaleCopy = A.ownScale, A.animating = 0;
  A.redraw = 1;
  m.placeWndsSmart(a);
}

bool _INTERFACE::marg_isSomeoneHaveVertDrawshine() const {
  for (const _marg& m : marg)
    if (m.insertPos == -2) return true;
  return false;
}

// Closes the highest-numbered open group and re-measures the brush window; false when none was
// open.
bool _INTERFACE::marg_closeBRUSHOPTIONSgroup() {
  if (!wnd) return false;
  auto& groups = wnd[WND_BRUSH].groups;
  for (size_t g = groups.size(); g-- > 0;)
    if (groups[g].open) {
      groups[g].open = 0;
      wnd[WND_BRUSH].redraw = 1;
      wnd[WND_BRUSH].getWidthHeight_draw();
      return true;
    }
  return false;
}

// The toolbar and colour picker are measured first, then each column is positioned and re-placed.
void _INTERFACE::marg_refreshAllMargs() {
  if (!wnd) return;
  wnd[WND_UP].getWidthHeight();
  wnd[WND_COLOR_PICKER].getWidthHeight_draw();
  for (_marg& m : marg) {
    m.position();
    m.placeWndsSmart(-1);
  }
}

// The first remaining window is read before marg_sort, since sorting may move the column, and is
// used to find the column again afterwards.
void _INTERFACE::marg_undock(int id) {
  if (!wnd || id < 0 || id >= wndCount) return;
  _wnd& W = wnd[id];
  if (W.margin < 0 || W.margin > 5) return;
  _marg& m = marg[W.margin];
  m.removeWnd(id);
  W.margin = -1;
  const int rest = m.count > 0 ? m.wnds[0] : -1;
  marg_sort();
  if (rest >= 0 && wnd[rest].margin >= 0) marg[wnd[rest].margin].placeWndsSmart(-1);
}

// After the active window resizes, each window below follows it. Every changed window's y and
// height are kept once in a snapshot, so a failing last window restores them all and the result is
// false.
bool _INTERFACE::margResize() {
  const int a = activeWnd;
  if (!wnd || a < 0 || a >= wndCount || wnd[a].margin < 0) return true;
  _marg& m = marg[wnd[a].margin];
  int j = m.findWndBiId(a);
  if (j < 0 || j == m.count - 1) return true;
  struct Saved {
    int id;
    float y, height;
  };
  std::vector<Saved> snapshot;
  auto keep = [&](int id) {
    for (const Saved& s : snapshot)
      if (s.id == id) return;
    snapshot.push_back({id, wnd[id].y, wnd[id].height});
  };
  auto restore = [&] {
    for (const Saved& s : snapshot) wnd[s.id].y = s.y, wnd[s.id].height = s.height, wnd[s.id].redraw = 1;
    return false;
  };
  const float bottom = float(margWindowHeight());
  for (; j + 1 < m.count; j++) {
    const _wnd& U = wnd[m.wnds[j]];
    const int lo = m.wnds[j + 1];
    _wnd& L = wnd[lo];
    const bool last = j + 1 == m.count - 1;
    keep(lo);
    // Each lower window starts under the upper one's truncated height.
    L.y = U.y + Scale(U.id) * std::trunc(U.rolled ? U.captionHeight : U.height);
    const bool passes = L.rolled || oneOf(lo, {WND_BRUSH, WND_TOOLS, WND_WNDENABLES, WND_SCRIPT});
    const float s = Scale(lo);
    if (!passes) {
      if (!last) {
        // A middle window fills down to the next window's top; the last fills to the bottom when
        // it is a scroller or would cross it. Rolled and fixed-height windows keep their height.
        L.height = std::round((wnd[m.wnds[j + 2]].y - L.y) / s);
      } else if (_marg::isWndScroller(lo) || L.y + s * L.height > bottom) {
        L.height = (bottom - L.y) / s;
      }
    }
    L.redraw = 1;
    if (!last) {
      if (passes) continue;
      // For a middle window, false from wndSizeMinMax ends the walk with the changes kept.
      if (!wndSizeMinMax(L, true)) return true;
      continue;
    }
    // The last window restores everything when its caption crosses the bottom, when the brush
    // window overflows and no group can close, or when wndSizeMinMax returns true.
    if (L.rolled && L.y + s * L.captionHeight > bottom) return restore();
    if (lo == WND_BRUSH && L.y + s * L.height > bottom && !marg_closeBRUSHOPTIONSgroup()) return restore();
    if (wndSizeMinMax(L, true)) return restore();
    return true;
  }
  return true;
}
