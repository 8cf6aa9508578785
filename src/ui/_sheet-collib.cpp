// The colour-library list (window 62): its entries laid out as rows or as a grid of colour cells,
// each entry's drawing and messages, and the rename field placed over a row.
#include <algorithm>
#include <cmath>

#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "platform/_wacom.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_collibsheet.h"
#include "ui/_sheet.h"
#include "windows/_collib.h"
#include "windows/_fastpicker.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

// Icon indices for drawRectTextured: the folder icon of a folder row, open or closed, and the pick
// icon at the right end of colour rows.
constexpr int kIconFolderClosed = 12, kIconFolderOpen = 13, kIconPick = 66;

// Index into irf->cursors used while an entry rests under the hand and while it is dragged.
constexpr int kMoveCursor = 8;

// Ignores a missing wnd array and ids outside 0..79.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// Both conditions are needed; drop() clears both the tool and the press flag, which ends the drag.
bool collibDragRunning() { return tool == TOOL_COLOR_LIBRARY_DRAG && irf && irf->pressedFl; }

// The dragged copy's top in list units: the row follows the pointer from where it was grabbed.
float collibDragTop(const _sheet& s) {
  if (!wnd) return 0;
  const float S = Scale(s.owner);
  // Screen y becomes list units: subtract the window's y, divide by the window scale, then
  // subtract the list's y.
  const float pointer = (mousey - wnd[s.owner].y) / S - s.y;
  const float press = (s.pressY - wnd[s.owner].y) / S - s.y;
  const int g = collib.dragEntry;
  const float rowTop = g >= 0 && size_t(g) < s.collibItems.size() ? s.collibItems[size_t(g)].y : 0;
  // The grab offset is kept. With the pointer at 30, the press at 20 and the row top at 12, the
  // offset is 8 and the copy's top is 22.
  return pointer - (press - rowTop);
}

// False when there is no keyboard object.
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }

const _sheet* listOf(const _itemcollib& e) { return sheetOf(e.owner, e.listIndex); }

// The grid flag of the entry's own list; false when that list isn't found.
bool gridOf(const _itemcollib& e) {
  const _sheet* s = listOf(e);
  return s && s->gridView;
}

// Scales only r, g and b and keeps alpha; draw uses it to darken a row's border.
_rgbaf scaled(_rgbaf c, float f) { return _rgbaf{c.r * f, c.g * f, c.b * f, c.a}; }

// What the entry's colour looks like on screen: a colour kept in Lab is shown in RGB.
_rgbaf displayColour(const _colorlib_color& e) {
  // Modes 1 and 2 are converted. Each channel is scaled to 0..255, NaN becomes 0, and the value is
  // clamped and truncated before conversion, so 0.5 becomes 127.5 and then 127. The result is
  // brought back to 0..1.
  if (e.colorMode != 1 && e.colorMode != 2) return e.color;
  const auto byte = [](float v) { return double(std::clamp(std::isnan(v) ? 0.0f : v * 255, 0.0f, 255.0f)); };
  uint8_t r = 0, g = 0, b = 0;
  mlab.L_A_B_255_2_R_G_B_255(std::trunc(byte(e.color.r)), std::trunc(byte(e.color.g)), std::trunc(byte(e.color.b)),
                             &r, &g, &b);
  return _rgbaf{r / 255.0f, g / 255.0f, b / 255.0f, e.color.a};
}

}  // namespace

// ---- Layout ----

float _sheet::layoutItemsForCollib(float u) {
  // Rebuilding the items when the counts differ keeps item i tied to colors[i]. The loop is
  // bounded by both sizes.
  if (int(collibItems.size()) != collib.getSize()) collib.reinitSheet();
  const int r = collibRowHeight(COLLIB_ROW_SLIDER);
  const _collibframe f = layoutCollib(collib, gridView, w, u, r, offset);
  for (size_t i = 0; i < collibItems.size() && i < f.entries.size(); i++) {
    _itemcollib& e = collibItems[i];
    const _collibplace& p = f.entries[i];
    e.x = p.r.x, e.y = p.r.y, e.w = p.r.w, e.h = p.r.h;
    e.indent = p.indent;
    // Folders stay full-width rows even in grid view; only colour entries become grid cells.
    e.gridCell = gridView && !collib.colors[i].folder;
  }
  // A dragged row (rows only): the edges scroll, and the place it would land is worked out here
  // for the drop and the drawing.
  collibDrop = _collibdrop();
  // No drop place is worked out in grid view. The reset just above clears any place left from an
  // earlier layout.
  if (collibDragRunning() && !gridView) {
    const float top = collibDragTop(*this);
    calcSdvigOnSwap(top, float(r / 2), float(r));
    collibDrop = collibDropPlace(collib, f, collib.dragEntry, top, r);
    dropTarget = collibDrop.position;
    // -2 tells drop() to leave the entry's parent alone; it is set whenever no place was found.
    collib.dropParent = collibDrop.position >= 0 ? collibDrop.group : -2;
  }
  return f.contentHeight;
}

float _sheet::drawItemsForCollib(float u) {
  // The real rows keep their laid-out y, so the dragged copy is drawn on top of them.
  for (_itemcollib& e : collibItems)
    if (e.shown()) e.draw();
  if (!collibDragRunning() || gridView) return contentHeight;
  // The dragged row's copy under a white veil, and the line where it would land.
  const float r = float(collibRowHeight(COLLIB_ROW_SLIDER)), top = collibDragTop(*this);
  // The veil covers the copy's row at 50/255 alpha. The copy is drawn from a duplicate item, so
  // the original row's y, used by hit tests, is not changed.
  drawRectSimple(0, top, w - u, r, _rgbaf{1, 1, 1, 50.0f / 255}, 0, 0);
  if (collib.dragEntry >= 0 && size_t(collib.dragEntry) < collibItems.size()) {
    _itemcollib copy = collibItems[size_t(collib.dragEntry)];
    copy.y = top;
    copy.draw();
  }
  if (collibDrop.position >= 0)
    drawRectSimple(collibDrop.lineX, collibDrop.lineY, w - u - collibDrop.lineX, 3, themeColour(RED), 0, 0);
  return contentHeight;
}

// ---- The library's handling of the list ----

void _collib::reinitSheet() {
  _sheet* s = sheetOf(WND_COLORLIB, 0);
  if (!s) return;
  // One item per colour, with entry i at index i; positions are set by the next layout.
  s->collibItems.assign(colors.size(), _itemcollib());
  for (size_t i = 0; i < colors.size(); i++) {
    _itemcollib& e = s->collibItems[i];
    e.entry = int32_t(i);
    e.owner = WND_COLORLIB;
    e.listIndex = 0;
  }
}

namespace {

// Bit 0 of the tablet's button state; false when there is no tablet object.
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

// The pointer in list units.
float listX(const _sheet& s) { return (mousex - wnd[s.owner].x) / Scale(s.owner) - s.x; }

// Sets the drag tool and the press flag that collibDragRunning requires. The press point is the
// start of the gesture, so collibDragTop keeps the pointer's offset within the row.
void beginDrag(_sheet& s, int entry) {
  tool = TOOL_COLOR_LIBRARY_DRAG;
  irf->pressedFl = true;
  collib.dragEntry = entry;
  s.pressX = mousestartx, s.pressY = mousestarty;
  setMyCursor(unsigned(irf->cursors[kMoveCursor]));
  dirty(s.owner);
}

// The hand over a row that can be dragged: a vertical move of more than 6 with the button held,
// away from the row's ends, starts the drag.
bool restOrDrag(_sheet& s, int entry) {
  if (!held()) return false;
  // The rest tool lets the next messages reach this check again, because sheetGetMessage accepts a
  // set press flag while the tool is TOOL_LIST_ENTRY_REST.
  tool = TOOL_LIST_ENTRY_REST;
  irf->pressedFl = true;
  setMyCursor(unsigned(irf->cursors[kMoveCursor]));
  const float px = listX(s);
  // The threshold scales with ScaleFactor(): at a factor of 2, the move must exceed 12. The
  // pointer must also lie between 35 and w-30 in list units.
  if (held() && std::fabs(mousey - mousestarty) > 6 * ScaleFactor() && px >= 35 && px <= s.w - 30) {
    beginDrag(s, entry);
    return true;
  }
  return false;
}

// The drop: the dragged entry goes to the place the layout found, filed under its folder.
void drop(_sheet& s) {
  // The tool, cursor and drop state are reset first, so the drag ends even when the target is
  // invalid.
  irf->pressedFl = false;
  tool = TOOL_OVER_WINDOW;
  setMyCursor(unsigned(irf->cursors[0]));
  dirty(s.owner);
  const int target = s.dropTarget, parent = collib.dropParent;
  s.dropTarget = -1;
  s.collibDrop = _collibdrop();
  _collib& L = collib;
  if (target < 0 || target >= L.getSize()) return;
  // In bar-scrolling mode the dragged entry becomes current and its colour is picked, because the
  // move below always acts on current.
  if (irf->listScrolling == LIST_SCROLL_BARS && L.dragEntry != L.current && L.dragEntry >= 0 &&
      L.dragEntry < L.getSize()) {
    L.current = L.dragEntry;
    L.pickColorFromCol(L.current);
  }
  const int moved = L.current;
  if (moved < 0 || moved >= L.getSize()) return;
  const int from = L.colors[size_t(moved)].arrange;
  if (L.colors[size_t(moved)].folder) {
    const int at = L.findId(target);
    // A folder is not moved onto itself or onto an entry inside it.
    if (at == moved || (at >= 0 && L.layerInFolder(at, moved))) return;
    L.swapFoldersArrange(from, target);
  } else {
    L.swapLayersArrange(from, target);
  }
  // A folder is never filed inside itself.
  if (parent != -2 && parent != moved && !(parent >= 0 && L.layerInFolder(parent, moved)))
    L.colors[size_t(moved)].parent = parent;
}

}  // namespace

// A release during a drag drops; any other message during a drag only redraws. Otherwise entries
// are scanned from the highest arrange position down; findId maps a position to an entry, and
// negative results are skipped. Each scroll mode arms its rest or drag first, then a click the row
// reports chooses the entry. In bar mode, choosing returns at once; in the other modes the scan
// goes on.
bool _collib::sheetGetMessage(int msg) {
  _sheet* s = sheetOf(WND_COLORLIB, 0);
  if (!s || !irf || !wnd) return false;
  if (s->collibItems.size() != colors.size()) reinitSheet();
  if (msg == MSG_LBUTTON_UP && tool == TOOL_COLOR_LIBRARY_DRAG) {
    drop(*s);
    return true;
  }
  if (tool == TOOL_COLOR_LIBRARY_DRAG) {
    dirty(s->owner);
    return false;
  }
  const int mode = irf->listScrolling;
  // Space, Cmd or Shift held keeps presses from resting or dragging an entry.
  const bool hand = keyHeld(KEY_SPACE), modified = keyHeld(KEY_CMD) || keyHeld(KEY_SHIFT) || hand;
  const bool rows = !s->gridView;
  const int r = collibRowHeight(COLLIB_ROW_SLIDER);
  const float px = listX(*s);
  for (int a = getSize() - 1; a >= 0; a--) {
    const int i = findId(a);
    if (i < 0) continue;
    _itemcollib& e = s->collibItems[size_t(i)];
    if (!e.shown()) continue;
    const bool isCurrent = i == current;
    switch (mode) {
      case LIST_SCROLL_DRAG:
        if (msg == MSG_LBUTTON_DOWN && !irf->pressedFl && irf->mouseInRect(e.x, e.y, e.w - 30, e.h, s->owner)) {
          s->pressY = mousey;
          // For the current row in row view, the row's rectangle in window units goes to irf->wp.
          if (isCurrent && rows) irf->wp.set(s->x + e.x, s->y + e.y, e.w, e.h, s->owner);
        }
        // Only the current row can start a drag here, on a long press with the tablet button held,
        // between 40 and w-25.
        if (msg == MSG_LONG_PRESS && rows && held() && px >= 40 && px <= s->w - 25 && !irf->pressedFl && isCurrent &&
            irf->mouseInRect(e.x, e.y, e.w, e.h, s->owner)) {
          beginDrag(*s, i);
          return true;
        }
        break;
      case LIST_SCROLL_DRAG_AND_BARS: {
        // For a folder, the pressed area starts after the indent and one row, so the folder icon
        // never starts a drag. With indent 20 and row 24, it starts at 44.
        const float from = colors[size_t(i)].folder ? float(e.indent + r) : 0;
        if ((!irf->pressedFl || tool == TOOL_LIST_ENTRY_REST) && !modified &&
            irf->startMouseInRect(e.x + from, e.y, e.w - from - 25, e.h, s->owner)) {
          s->pressY = mousestarty;
          if (isCurrent && rows && restOrDrag(*s, i)) return true;
        }
        break;
      }
      default:
        if (rows && (!irf->pressedFl || tool == TOOL_LIST_ENTRY_REST) && !modified &&
            irf->startMouseInRect(e.x + 35, e.y, e.w - 60, e.h, s->owner) && restOrDrag(*s, i))
          return true;
        break;
    }
    // A click the row reports chooses the entry and picks its colour.
    if (!e.getMessage(unsigned(msg)) || msg == MSG_LONG_PRESS) continue;
    if (mode == LIST_SCROLL_BARS) {
      // With space held, or on the current entry, nothing new is chosen.
      if (hand || isCurrent) continue;
      current = i;
      pickColorFromCol(i);
      redraw();
      return true;
    }
    // In drag mode, a click doesn't choose while a press is still in progress.
    if (mode == LIST_SCROLL_DRAG && irf->pressedFl) continue;
    current = i;
    pickColorFromCol(i);
    redraw();
  }
  return false;
}

// ---- An entry ----

void _itemcollib::draw() {
  if (notRealDrawFl || !irf || entry < 0 || entry >= collib.getSize() || !shown()) return;
  const _sheet* s = listOf(*this);
  // Rows wholly above the list's top or below its height are not drawn.
  if (y + h < 0 || (s && y > s->h)) return;
  const _colorlib_color& e = collib.colors[size_t(entry)];
  const bool current = entry == collib.current;
  const _rgbaf colour = displayColour(e);
  if (gridCell) {
    drawRectSimple(x, y, w, h, colour, 0, 0);
    if (current) drawRectSimple(x, y, w, h, themeColour(GRAY), 1, 0);
  } else {
    const _rgbaf fill = themeColour(current ? LIGHTBLACK : LIGHTGRAY);
    drawRectSimple(x, y, w, h, fill, 0, 0);
    // The border is one unit wider on each side and 80% as bright as the fill.
    drawRectSimple(x - 1, y, w + 2, h, scaled(fill, 0.8f), 1, 0);
    const float side = h - 4, font = irf->uiFontSize;
    if (e.folder)
      drawRectTextured(x + float(indent) + 2, y + 2, side, side, themeColour(BLACK),
                       e.open ? kIconFolderOpen : kIconFolderClosed);
    else
      drawRectSimple(x + float(indent) + 2, y + 2, side, side, colour, 0, 0);
    drawText(x + float(indent) + h + 10, y + h / 2 + font / 3, 1, themeColour(BLACK), e.name);
    if (collibShowsLabMarker(e)) drawText(x + w - 42, y + h / 2 + font / 3 - 1, 0.7f, themeColour(BLACK), L"*");
    if (!e.folder) {
      _rgbaf line = themeColour(DARKGRAY);
      line.a = 0.5f;
      drawRazdelitelVert(x + w - 23, y + 4, x + w - 23, y + h - 4, line, 1);
      // The icon's side is h/2-2; with h=24, q is 10 and the icon sits at x+w-16, centred 11 from
      // the right edge, past the divider at 23.
      const int q = int(h / 2 - 2);
      drawRectTextured(x + w - 11 - float(q / 2), y + h / 2 - float(q / 2), float(q), float(q), themeColour(BLACK),
                       kIconPick);
    }
    // Shortcut text that is empty or a single space is not drawn.
    if (const std::wstring keys = collibShortcutText(e, w); keys != L" " && !keys.empty())
      drawText(w - 70, y + 12, 0.8f, themeColour(BLACK), keys);
  }
  // A red veil at 50/255 alpha marks the current entry while a colour key is being defined.
  if (current && tool == TOOL_DEFINE_COLOR_KEY)
    drawRectSimple(x, y, w, h, _rgbaf{1, 25 / 255.0f, 25 / 255.0f, 50 / 255.0f}, 0, 0);
}

bool _itemcollib::getMessage(unsigned msg) {
  // The hover is cleared on every message, so only the row under the pointer, which sets it again
  // on a move, stays highlighted.
  if (hovered) {
    hovered = false;
    dirty(owner);
  }
  if (!irf || !shown() || entry < 0 || entry >= collib.getSize() || !irf->mouseInRect(x, y, w, h, owner)) return false;
  _colorlib_color& e = collib.colors[size_t(entry)];
  const bool grid = gridOf(*this);
  if (msg == MSG_MOUSE_MOVE) {
    hovered = true;
    dirty(owner);
    return false;
  }
  if (msg == MSG_LBUTTON_UP) {
    // The pointer's x in list units, less the horizontal scroll offset.
    const float mx = (mousex - wnd[owner].x) / Scale(owner) - float(irf->offsetX);
    if (collibClickWritesMainColour(e, _resrect{x, y, w, h}, grid, mx, keyHeld(KEY_CMD) || keyHeld(KEY_SHIFT))) {
      collib.writeMainColor(entry);
      dirty(owner);
      // Returning false here keeps sheetGetMessage from also choosing the entry.
      return false;
    }
    const int r = collibRowHeight(COLLIB_ROW_SLIDER);
    // The toggle area is an r-by-r square at the indent, ignored when mouseFlags.consumed is set.
    // Returning true also makes the caller choose the folder.
    if (e.folder && !mouseFlags.consumed && irf->mouseInRect(x + float(indent), y + 2, float(r), float(r), owner)) {
      e.open = e.open ? 0 : 1;
      dirty(owner);
      return true;
    }
  }
  // Renaming needs a double click on the current entry in row view, to the right of its icon
  // square.
  if (msg == MSG_LBUTTON_DBLCLK && !grid && entry == collib.current &&
      irf->mouseInRect(x + float(indent) + h, y, w - float(indent) - h, h, owner)) {
    collibStartRename(entry);
    return false;
  }
  // The press must also have started inside the row, so a release arriving from elsewhere chooses
  // nothing.
  if ((msg == MSG_LBUTTON_UP || msg == MSG_LONG_PRESS) && irf->startMouseInRect(x, y, w, h, owner)) {
    hovered = true;
    dirty(owner);
    return true;
  }
  // A right press edits the entry's colour in the quick picker, once that pop-up is built.
  if (msg == MSG_RBUTTON_DOWN && _wnd::drawsOwnContent(WND_FAST_COLORPICKER)) {
    // The picker opens 70 right of and 50 above the pointer, seeded with the entry's colour as
    // clamped bytes. fastColorEntry names the entry takePickedColor writes back.
    irf->pressedFl = false;
    setMyCursor(unsigned(irf->cursors[0]));
    irf->showFastColorPicker(mousex + 70, mousey - 50, owner, false);
    uint8_t c[3] = {uint8_t(std::clamp(e.color.r * 255, 0.0f, 255.0f)), uint8_t(std::clamp(e.color.g * 255, 0.0f, 255.0f)),
                    uint8_t(std::clamp(e.color.b * 255, 0.0f, 255.0f))};
    colorDop(c);
    fastColorEntry = entry;
  }
  return false;
}

void _collib::takePickedColor() {
  // The colour is written even when there is no irf or wnd.
  writeMainColor(fastColorEntry);
  if (!irf || !wnd) return;
  irf->modalFl = false;
  irf->activeWnd = int16_t(WND_COLORLIB);
  dirty(WND_COLORLIB);
}

// ---- Renaming ----

_resrect collibRenameField(const _resrect& list, const _resrect& row, int indent, float fontSize) {
  // The field starts 5 past the icon square and is row.w - 2*row.h - 5 wide; a row 200 wide and 24
  // high gives 147. Its height is 1.6 times the font size.
  return _resrect{list.x + row.x + float(indent) + row.h + 5, list.y + row.y + row.h / 2 - 10,
                  row.w - 2 * row.h - 5, 1.6f * fontSize};
}

bool collibStartRename(int entry) {
  _sheet* s = sheetOf(WND_COLORLIB, 0);
  // Needs the list, a valid entry with an item, and at least one edit field in the window.
  if (!s || !irf || entry < 0 || entry >= collib.getSize() || size_t(entry) >= s->collibItems.size() ||
      wnd[WND_COLORLIB].edits.empty())
    return false;
  const _itemcollib& row = s->collibItems[size_t(entry)];
  if (!row.shown()) return false;
  const _resrect at = collibRenameField(_resrect{s->x, s->y, s->w, s->h}, _resrect{row.x, row.y, row.w, row.h},
                                        row.indent, irf->uiFontSize);
  _edit& field = wnd[WND_COLORLIB].edits[0];
  field.x = at.x, field.y = at.y, field.w = at.w, field.h = at.h;
  // The field's text and its committed text both start as the current name.
  field.text = field.committed = collib.colors[size_t(entry)].name;
  irf->startInputText(WND_COLORLIB, 0);
  // Clearing the tablet buttons makes held() read false afterwards.
  if (wacom) wacom->buttonDown.store(0);
  return true;
}
