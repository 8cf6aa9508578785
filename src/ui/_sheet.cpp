// The scrolling list: its entries and folders, layout and drawing into its own viewport, the
// routing of messages to entries and folders, every way of scrolling, and the choice callback.
#include "ui/_sheet.h"

#include "render/_shaders.h"  // GL with the 2.x entry points

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "platform/_fps.h"
#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "render/_drawtrace.h"
#include "ui/_INTERFACE.h"
#include "ui/_glow.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// The drawing offset of the hit tests, set to a list's position while its parts are tested.
class _listoffset {
 public:
  explicit _listoffset(const _sheet& s) : oldX_(irf->offsetX), oldY_(irf->offsetY) {
    irf->offsetX = int32_t(std::trunc(s.x));
    irf->offsetY = int32_t(std::trunc(s.y));
  }
  ~_listoffset() { irf->offsetX = oldX_, irf->offsetY = oldY_; }
  _listoffset(const _listoffset&) = delete;
  _listoffset& operator=(const _listoffset&) = delete;

 private:
  int32_t oldX_, oldY_;
};

void resetOffset() { irf->offsetX = irf->offsetY = 0; }

// Lists that only look at the pointer while it is over them (or their thumb is dragged).
bool ignoresOutside(int owner, int listIndex) {
  switch (owner) {
    case 1: case 3: case 11: case 13: case 21: case 58: return true;
    case 12: return listIndex != 0;
    default: return false;
  }
}

// Bar width w / 20 clamped to 10..16.
float barWidthFor(float w) { return std::clamp(w / 20, 10.0f, 16.0f); }

}  // namespace

_sheet* sheetOf(int window, int index) {
  if (!wnd || window < 0 || window >= 80 || index < 0) return nullptr;
  std::vector<_sheet>& v = wnd[window].sheets;
  return size_t(index) < v.size() ? &v[size_t(index)] : nullptr;
}

// ---- Generic entry ----

void _item::draw() {
  if (notRealDrawFl) return;
  const _sheet* s = sheetOf(owner, listIndex);
  if (y < -h || (s && y > s->h)) return;
  if (texture < 0)
    drawRectSimple(x, y, w, h, colour, 0, 0);
  else
    drawRectTexturedGlint(x, y, w, h, colour, unsigned(texture));
  if (hover) drawRectSimple(x, y, w, h, _rgbaf{1, 1, 1, 50.0f / 255}, 1, 0);
}

bool _item::getMessage(unsigned msg) {
  if (hover) {
    hover = false;
    dirty(owner);
  }
  if (!irf || !irf->mouseInRect(x, y, w, h, owner)) return false;
  switch (msg) {
    case MSG_MOUSE_MOVE:
      hover = true;
      dirty(owner);
      return false;
    case MSG_LBUTTON_DOWN:
    case MSG_RBUTTON_DOWN:
      hover = true;
      return true;
    case MSG_LBUTTON_UP:
      hover = true;
      return irf->startMouseInRect(x, y, w, h, owner);
    case MSG_LBUTTON_DBLCLK:
      onDblClick();
      return false;
    default:
      return false;
  }
}

void _item::onDblClick() {
  // The brush-preset list (window 79) stores the preset number plus one, 0 for the default.
  if (owner == 79 && brush) brush->changePreset(value - 1);
}

// ---- Folder header ----

_folder::_folder() : colour(themeColour(LIGHTGRAY)) {}

void _folder::draw() {
  if (notRealDrawFl) return;
  const _sheet* s = sheetOf(owner, listIndex);
  if (y < -h || (s && y > s->h)) return;
  drawRectSimple(x, y, w, h, colour, 0, 0);
  drawRectTextured(x + 4, y - 1, h, h, themeColour(BLACK), open ? iconOpen : iconClosed);
  const float font = irf ? irf->uiFontSize : 12;
  if (name) drawText(x + 14 + h, y + h / 2 + font / 2.5f - 1, 1, themeColour(BLACK), name);
  if (hover) drawRectSimple(x, y, w, h, _rgbaf{1, 1, 1, 50.0f / 255}, 1, 0);
}

bool _folder::getMessage(unsigned msg) {
  if (hover) {
    hover = false;
    dirty(owner);
  }
  if (!enabled || !irf || !irf->mouseInRect(x, y, w, h, owner)) return false;
  switch (msg) {
    case MSG_MOUSE_MOVE:
      if (!irf->pressedFl) hover = true, dirty(owner);
      return false;
    case MSG_LBUTTON_UP:
      if (!irf->startMouseInRect(x, y, w, h, owner)) return false;
      hover = true;
      // The release that ends a double click already toggled on its first click.
      if (!mouseFlags.consumed) open = !open;
      dirty(owner);
      return true;
    case MSG_RBUTTON_DOWN:
      hover = true;
      dirty(owner);
      return true;
    default:
      return false;
  }
}

// ---- The list ----

_sheet::_sheet() : background(themeColour(DARKGRAY)), second(themeColour(DARKGRAY)) {}

void _sheet::init() {
  for (_button* b : {&up, &thumb, &down}) {
    b->owner = owner;
    b->frameColor = b->initFrameColor = themeColour(LIGHTBLACK);
    b->iconColor = themeColour(BLACK);
    b->tooltipKey = -1;
    b->toggle = false;
    b->controlIndex = -1;  // never carried into a custom window
  }
  up.icon = 9;
  thumb.icon = -1;
  down.icon = 10;
}

float _sheet::barWidth() const { return barsShown ? barWidthFor(w) : 0; }

void _sheet::clampOffset() { offset = std::min(0.0f, std::max(offset, h - contentHeight)); }

bool _sheet::pointerInList() { return irf->mouseInRect(0, 0, w, h, owner); }

void _sheet::layout() {
  if (!irf || h <= 0) return;
  if (irf->listScrolling == LIST_SCROLL_BARS) irf->scrollBarsFl = true;
  // The settings window's list never shows scroll bars.
  barsShown = owner != 20 && irf->scrollBarsFl;
  if (wnd && owner >= 0 && owner < 80 && wnd[owner].sheets.size() == 1 && !folders.empty())
    irf->cursheetgroup = std::clamp(irf->cursheetgroup, 0, int(folders.size()) - 1);

  const float u = barWidth();
  const float content = layoutKind(u);
  // Clamped before the thumb is placed, so the thumb never shows an offset the list cannot have.
  contentHeight = content;
  clampOffset();
  const float r = content > 0 ? std::clamp(h / content, 0.0f, 1.0f) : 1.0f;
  bar = _sheetbar();
  bar.u = u;
  if (barsShown) {
    bar.thumbX = w - u, bar.thumbW = u;
    bar.thumbH = (h - 2 * u) * r;
    bar.thumbY = u - offset * r * (h - 2 * u) / h;
  } else if (irf->smove.active && irf->smove.value == &offset) {
    bar.thin = true;
    bar.thumbW = barWidthFor(w) / 1.5f;
    bar.thumbX = w - bar.thumbW + 0.5f;
    bar.thumbH = h * r;
    bar.thumbY = -offset * r;
  }
  up.x = down.x = w - u;
  up.w = up.h = down.w = down.h = u;
  up.y = 0, down.y = h - u;
  thumb.x = bar.thumbX, thumb.y = bar.thumbY, thumb.w = bar.thumbW, thumb.h = bar.thumbH;
}

float _sheet::layoutKind(float u) {
  switch (owner) {
    case 36: return layoutItemsForSwatches(u);
    case WND_LAYERS: return layoutItemsForLayers(u);
    case WND_BRUSHES: return layoutItemsForBrushes(u);
    case WND_COLORLIB: return layoutItemsForCollib(u);
    case WND_TEXTURES:
      return listIndex == 0 ? layoutItemsForResources(u) : layoutItemsForTextures_pack(u);
    case WND_BRFORMS:
      if (listIndex == 0) return layoutItemsForResources(u);
      return listIndex == 1 ? layoutItemsForBrformsPack(u) : layoutItemsForBrformsPack2(u);
    default:
      // pending: the layouts of the curve presets, forms, gradients, textures,
      // brush icons, settings, key definitions, group icons, colour-correction presets,
      // stabiliser presets, fonts and brush presets
      return contentHeight;
  }
}

void _sheet::paintKind(float u) {
  switch (owner) {
    case 36: drawItemsForSwatches(u); break;
    case WND_LAYERS: drawItemsForLayers(u); break;
    case WND_BRUSHES: drawItemsForBrushes(u); break;
    case WND_COLORLIB: drawItemsForCollib(u); break;
    case WND_TEXTURES:
      if (listIndex == 0)
        drawItemsForTextures(u);
      else
        drawItemsForTextures_pack(u);
      break;
    case WND_BRFORMS:
      if (listIndex == 0)
        drawItemsForBrforms(u);
      else if (listIndex == 1)
        drawItemsForBrformsPack(u);
      else
        drawItemsForBrformsPack2(u);
      break;
    default: break;  // pending: the drawing of the other kinds, with their layouts
  }
}

void _sheet::draw() {
  Crumb trail("draw");
  if (!irf || h <= 0) return;
  if (notRealDrawFl || (wnd && owner >= 0 && owner < 80 && wnd[owner].measuring)) {
    layout();
    return;
  }
  if (drawCallTrace) {
    // Recorded headless: no viewport of its own, so the entries are reported in list units.
    layout();
    drawRectSimple(0, 0, w, h, background, 0, 0);
    paintKind(bar.u);
    paintBar();
    return;
  }
  const float S = Scale(owner);
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  const glm::mat4 proj = shirf.projection, view = shirf.view, model = shirf.model;
  const int T = vp[3];
  glViewport(int(S * x), int(float(T) - S * (y + h)), int(S * w), int(S * h));
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, S * w, S * h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  shirf.prepareOrtho(0, 0, int(S * w), int(S * h));
  shirf.resetMatrix();

  layout();
  drawRectSimple(0, 0, w, h, background, 0, 0);
  paintKind(bar.u);
  paintBar();

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  shirf.projection = proj, shirf.view = view, shirf.model = model;
  glViewport(vp[0], vp[1], vp[2], vp[3]);
}

void _sheet::paintBar() {
  const _rgbaf frame{1, 1, 1, 30.0f / 255};
  if (bar.u > 0) {
    const float u = bar.u;
    const _rgbaf track = darkenDec(themeColour(LIGHTGRAY), 0.07f);
    drawRectSimple(w - u, 0, u + 1, h, track, 0, 0);
    drawRectSimple(w - u, 0, u + 1, h, track, 1, 0);
    const uint8_t round = irf->roundCornersFl;
    irf->roundCornersFl = 0;  // the arrows have square corners
    for (_button* b : {&up, &down}) {
      b->draw();
      if (b->hover) drawRectSimple(b->x, b->y, b->w, b->h, frame, 1, 0);
    }
    irf->roundCornersFl = round;
  }
  if (bar.u > 0 || bar.thin) {
    drawRectSimple(bar.thumbX, bar.thumbY, bar.thumbW, bar.thumbH, themeColour(LIGHTBLACK), 0, 0);
    if (thumb.hover) drawRectSimple(bar.thumbX, bar.thumbY, bar.thumbW, bar.thumbH, frame, 1, 0);
  }
}

// ---- Messages ----

void _sheet::getMessage(unsigned msg) {
  if (!irf || !wnd) return;
  // 1. The hand key: Space alone turns the pointer into the hand, a drag then scrolls.
  if (keyb && keyb->onlyThisKeyPressed(KEY_SPACE)) {
    if (!irf->pressedFl || tool == TOOL_LIST_SCROLL || (tool == TOOL_LIST_ENTRY_REST && !held())) {
      tool = TOOL_LIST_SCROLL;
      irf->pressedFl = true;
      setMyCursor(unsigned(irf->cursors[1]));
      pressY = -1000;
    }
  } else if (tool == TOOL_LIST_SCROLL) {
    irf->pressedFl = false;
    tool = TOOL_OVER_WINDOW;
    irf->activeWnd = int16_t(owner);
    setMyCursor(unsigned(irf->cursors[0]));
  }
  // 2. The move cursor lasts only while a kind's handler renews it.
  if (tool == TOOL_LIST_ENTRY_REST && listIndex == 0) {
    const bool over = irf->mouseInRect(0, 0, wnd[owner].width, wnd[owner].height, owner);
    tool = over ? TOOL_OVER_WINDOW : maintool;
    irf->pressedFl = false;
  }
  bool inside = false;
  {
    _listoffset at(*this);
    inside = pointerInList();
  }
  // 3-6
  if (!inside && tool != TOOL_LIST_THUMB_DRAG && ignoresOutside(owner, listIndex)) return;
  if (tool == TOOL_LIST_BUTTON_HELD) return;
  if (!held() || msg == MSG_LBUTTON_UP) entryPressed = false;
  if (irf->smove.active) {
    clampOffset();
    resetOffset();
    return;
  }
  // pending: a double click in the pack list of window 12 renames the current pack
  if (tool == TOOL_LIST_THUMB_DRAG && irf->toolArg != owner) return;

  _listoffset at(*this);
  if ((owner == WND_TEXTURES && getMessage_forTextures(msg)) || (owner == WND_BRFORMS && getMessage_forBrforms(msg))) {
    resetOffset();
    return;
  }
  // 11-12. Entries and folders: only while the pointer is over the list, so that an entry
  // scrolled out of sight under the window's caption is never chosen.
  chooseEntries(msg);
  for (size_t f = 0; f < folders.size(); f++) {
    if (!inside) {
      if (folders[f].hover) folders[f].hover = false, dirty(owner);
      continue;
    }
    if (folders[f].getMessage(msg)) irf->cursheetgroup = int32_t(f);
  }
  if (owner == WND_LAYERS) getMessage_forLayers(msg);
  if (owner == WND_BRUSHES) getMessage_forBrushes(msg);
  // pending: key-definition entries (window 21)
  if (owner == WND_COLORLIB && collib.sheetGetMessage(msg)) {
    resetOffset();
    return;
  }
  if (scrollBarMessage(msg)) {
    resetOffset();
    return;
  }
  // 16. Wheel. A list of no height has nothing to scroll.
  if ((msg == MSG_WHEEL_UP || msg == MSG_WHEEL_DOWN) && inside && h > 0) {
    const float step = (owner == 9 || owner == 11) ? 13.0f : 8.0f;
    const float d = step * contentHeight / h / Scale(owner);
    offset += msg == MSG_WHEEL_DOWN ? -d : d;
    glow.disableAll();
    dirty(owner);
  }
  // 17. Thumb drag.
  if (tool == TOOL_LIST_THUMB_DRAG && irf->toolArg == owner && irf->sheetIndex == listIndex && held() &&
      msg == MSG_MOUSE_MOVE && h > 0) {
    glow.disableAll();
    offset += (mouseoldy - mousey) * contentHeight / h / Scale(owner);
    dirty(owner);
  }
  // 18. Drag scrolling: with the option at 2 only while the hand key is held.
  if (irf->listScrolling != LIST_SCROLL_BARS || tool == TOOL_LIST_SCROLL) {
    if (irf->mouseInRect(0, 0, bar.u > 0 ? w - 12 : w, h, owner)) {
      if (msg == MSG_LBUTTON_DOWN) {
        irf->listPressY = mousey;
      } else if (msg == MSG_MOUSE_MOVE && held() && irf->customFillWnd < 0 &&
                 (!irf->pressedFl || tool == TOOL_LIST_SCROLL) && std::fabs(mousey - irf->listPressY) > 12 &&
                 (pressY == -1000 || (owner != 9 && owner != 11))) {
        irf->smove.set(&offset, std::min(0.0f, h - contentHeight), 0, owner, 0);
        clampOffset();
        resetOffset();
        return;
      }
    }
  }
  clampOffset();
  resetOffset();
}

void _sheet::chooseEntries(unsigned msg) {
  // The libraries' own handlers choose in list 0 of windows 14 and 12.
  if (listIndex == 0 && (owner == WND_TEXTURES || owner == WND_BRFORMS)) return;
  bool inside = pointerInList();
  for (size_t i = 0; i < items.size(); i++) {
    _item& it = items[i];
    if (!it.visible || irf->pressedFl) continue;
    const bool closed = !folders.empty() && listIndex != 1 && it.folder >= 0 &&
                        size_t(it.folder) < folders.size() && !folders[size_t(it.folder)].open;
    if (closed || !inside) {
      if (it.hover) it.hover = false, dirty(owner);
      continue;
    }
    it.getMessage(msg);
    if (it.hover && (msg == MSG_LBUTTON_UP || msg == MSG_RBUTTON_DOWN)) {
      irf->cursheetgroup = it.folder;
      takeResult(int(i), msg);
      return;
    }
  }
}

bool _sheet::scrollBarMessage(unsigned msg) {
  if (bar.u <= 0) return false;
  up.getMessage(msg);
  down.getMessage(msg);
  const auto capture = [&](int control) {
    glow.disableAll();
    tool = TOOL_LIST_BUTTON_HELD;
    irf->pressedFl = true;
    irf->toolArg = owner;
    irf->sheetIndex = listIndex;
    irf->sheetControl = control;
  };
  if (!irf->pressedFl && held()) {
    if (irf->mouseInRect(up.x, up.y, up.w, up.h, owner)) {
      capture(0);
      return true;
    }
    if (irf->mouseInRect(down.x, down.y, down.w, down.h, owner)) {
      capture(2);
      return true;
    }
    if (!irf->mouseInRect(thumb.x, thumb.y, thumb.w, thumb.h, owner) &&
        irf->mouseInRect(w - bar.u, 0, bar.u, h, owner)) {
      capture(1);
      irf->sheetTimer = 1.0f;  // the first page comes on the next tick
      return true;
    }
  }
  thumb.getMessage(msg);
  if (msg == MSG_LBUTTON_DOWN && !irf->pressedFl &&
      irf->mouseInRect(thumb.x, thumb.y, thumb.w, thumb.h, owner)) {
    tool = TOOL_LIST_THUMB_DRAG;
    irf->pressedFl = true;
    irf->toolArg = owner;
    irf->sheetIndex = listIndex;
  }
  return false;
}

// ---- Scrolling while an entry is dragged ----

void _sheet::calcSdvigOnSwap(float ey, float top, float entryH) {
  const float dy = mousey - mouseoldy;
  const float k = 432.0f / (refreshrate > 0 ? refreshrate : 120.0f);
  const float sc = Scale(owner);
  if (ey < top && dy <= 0) {
    float s = std::fabs(top - ey) * k / 100 * (std::fabs(dy) >= 1 ? dy : -1.0f);
    s = std::max(s, -3.5f * k);
    // Stops at the top rather than short of it.
    const float before = offset;
    offset = std::min(0.0f, offset - s);
    pressY += sc * std::fabs(offset - before);
    return;
  }
  if (ey - top > h - 50 && dy >= 0) {
    float s = std::fabs((h - 50) - (ey + entryH - top)) * k / 100 * (std::fabs(dy) >= 1 ? dy : 1.0f);
    s = std::min(s, 3.5f * k);
    offset -= s;
    const float lowest = std::min(0.0f, h - contentHeight);
    if (offset < lowest)
      offset = lowest;  // the anchor stays
    else
      pressY -= sc * std::fabs(s);
  }
}

// ---- Choices ----

void _sheet::takeResult(int index, unsigned msg) {
  (void)msg;
  switch (owner) {
    case 36: chooseSwatch(index); break;
    case WND_BRUSHES: chooseBrush(index); break;
    case WND_TEXTURES:
    case WND_BRFORMS: chooseResource(index); break;
    default:
      // pending: the choices of the curve presets (1, 3),
      // gradients (13, 58), brush icons (19), settings (20), group icons (48),
      // colour-correction presets (58), stabiliser presets (65), fonts (71) and brush presets (79)
      break;
  }
}
