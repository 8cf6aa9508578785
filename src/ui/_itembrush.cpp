// One entry of the brush list: drawing a brush row or grid cell, a folder entry and a separator,
// and the entry's own messages (selection toggles, folder toggles, the carry into a user panel).
#include "ui/_itembrush.h"

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_commands.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

namespace {

// Interface icons the list draws.
constexpr int kIconEraser = 41;
constexpr int kIconFolderOpen = 204, kIconInFolder = 205, kIconFolderClosed = 206, kIconFolderEmpty = 207;

// Marks a window for redraw. Indices outside 0..79 are ignored, and so is a missing window table.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// A tag of grey 180/255 in all three channels, within 1e-3 and whatever its alpha, counts as no
// tag.
bool defaultTag(const _rgbaf& c) {
  return std::fabs(c.r - 180 / 255.f) < 1e-3f && std::fabs(c.g - 180 / 255.f) < 1e-3f &&
         std::fabs(c.b - 180 / 255.f) < 1e-3f;
}

_rgbaf withAlpha(_rgbaf c, float a) {
  c.a = a;
  return c;
}

// Returns false when no keyboard object exists.
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }

const _sheet* listOf(const _itembrush& e) { return sheetOf(e.owner, e.listIndex); }

// True for the current brush, or for the current brush's partner while its double-brush mode is
// on.
bool isCurrentOrPartner(int b) {
  if (b == currentBrush) return true;
  if (!brushf.validIndex(currentBrush)) return false;
  const _brush& cur = brushf[size_t(currentBrush)];
  return cur.doubleBrushOn && cur.partnerIndex == b;
}

// The folder's tint: its colour tag, or the entry colour darkened when the tag is the default.
_rgbaf folderTint(int folder, const _rgbaf& entry) {
  if (!brushf.validIndex(folder) || defaultTag(brushf[size_t(folder)].tagColor)) return darkenDec(entry, 0.3f);
  return brushf[size_t(folder)].tagColor;
}

bool holdsCurrent(int folder) {
  return brushf.validIndex(currentBrush) && brushf[size_t(currentBrush)].folderIndex == folder;
}

}  // namespace

// ---- Geometry ----

float brushRowHeight(int mode, float width) {
  // Row height comes from the list width. At width 240, mode 0 gives 40, modes 1 and 2 give about
  // 44.4 and mode 3 gives 50; other modes give -1.
  switch (mode) {
    case 0: return width / 6;
    case 3: return width / 4.8f;
    case 1: case 2: return width / 5.4f;
    default: return -1;
  }
}

// There is at least one column even when the list is narrower than a cell.
int brushGridColumns(float width) { return std::max(1, int(width / BRUSH_GRID_CELL)); }

// Joins up to four key names: "[" goes before the name in slot 0 and "+" before later ones, so
// Ctrl in slot 0 and B in slot 1 give " [Ctrl+B]". Empty slots and names reading "11" are skipped.
// A narrow row, or no key printed, gives an empty string.
std::wstring brushShortcutText(const int32_t keys[4], float rowWidth) {
  if (rowWidth <= BRUSH_SHORTCUT_MIN_WIDTH) return L"";
  std::wstring text = L" ";
  bool any = false;
  for (int s = 0; s < 4; s++) {
    if (keys[s] == KEY_NONE) continue;
    const wchar_t* name = nullptr;
    _keyboard::intToWchart(keys[s], name);
    if (!name || std::wstring(name) == L"11") continue;
    text += s == 0 ? L"[" : L"+";
    text += name;
    any = true;
  }
  return any ? text + L"]" : L"";
}

bool separatorIsPlainLine(const std::wstring& name) { return name.empty() || name == L" " || name == L"Brush"; }

// ---- Drawing ----

bool _itembrush::showsCurrentCapsule() const {
  // A closed folder shows the mark when it holds the current brush. A brush shows it when it is
  // current or is the current brush's partner. Separators never show it.
  if (!brushf.validIndex(brushIndex)) return false;
  const _brush& B = brushf[size_t(brushIndex)];
  if (B.isFolder) return !B.folderOpen && holdsCurrent(brushIndex);
  return !B.isSeparator && isCurrentOrPartner(brushIndex);
}

void _itembrush::draw() {
  if (notRealDrawFl || !irf || !brushf.validIndex(brushIndex)) return;
  const _sheet* s = listOf(*this);
  // Entries wholly above the list, or starting below its height, are not drawn.
  if (y < -h || (s && y > s->h)) return;
  const _brush& B = brushf[size_t(brushIndex)];
  if (B.isFolder) return drawFolder();
  if (B.isSeparator) return drawSeparator();
  const int mode = irf->brushRowMode;
  if (B.eraser) drawRectTexturedOpacitySc(x, y, w, h, gridCell ? 10 : 25, themeColour(DARKGRAY));
  const bool current = isCurrentOrPartner(brushIndex);
  // The current-brush highlight is hidden while a folder or a separator is selected.
  if (current && brtool.selFolder == -1 && brtool.selSeparator == -1)
    drawRectSimple(x, y, w, h, withAlpha(themeColour(LIGHTGRAY), 0.7f), 0, 0);
  if (!defaultTag(B.tagColor)) {
    // A tagged brush gets a tag gradient over its right two thirds and a solid strip w/20 + 1 wide
    // at the right edge, which is 13 pixels for w = 240.
    drawRectSimpleGradOpacity(x + w / 3, y, w - w / 3, h, withAlpha(B.tagColor, 0.4f));
    drawRectSimple(x + w - (w / 20 + 1), y, w / 20 + 1, h, B.tagColor, 0, 0);
  }
  // pending: the brush icons, tips and stroke previews once the icon scan and the preview
  // renderer exist; until then the icon frame stands for the icon
  if (!gridCell) {
    if (mode == 0 || mode == 1) drawRectTextured(x, y, h, h, themeColour(RBLACK), B.fileIconId ? BRUSH_ICON_FRAME_LEAD : BRUSH_ICON_FRAME);
    if (brushIndex == cureraser) {
      // The eraser badge is a square slightly wider than the row is tall. For example, h = 40
      // gives m = 42, with a 28-pixel icon centred in it.
      const float m = h + std::trunc(h / 20);
      drawRectSimple(w - m, y, m, h, darkenDec(themeColour(DARKGRAY), 0.85f), 0, 0);
      const float e = std::trunc(0.7f * h);
      drawRectTextured(w - m + (m - e) / 2, y + (h - e) / 2 - 1, e, e, brightenDec(themeColour(BLACK), 0.2f), kIconEraser);
    }
    if (const std::wstring text = brushShortcutText(B.shortcut, w); !text.empty()) {
      const float L = getTextLengthW(text) + 10;
      drawRectSimple(w - L, y, L - 8, irf->uiFontSize + 6, themeColour(GRAY), 0, 0);
      drawText(w - L, y + 12, 1, themeColour(BLACK), text);
    }
  } else if (brushIndex == cureraser) {
    // In a grid cell, the badge is a square 0.4 of the cell width at the top-right corner, with
    // its icon inset by 5% on each side.
    const float m = std::trunc(0.4f * w);
    drawRectSimple(x + w - m, y, m, m, darkenDec(themeColour(DARKGRAY), 0.85f), 0, 0);
    drawRectTextured(x + w - m + 0.05f * m, y + 0.05f * m, 0.9f * m, 0.9f * m, themeColour(BLACK), kIconEraser);
  }
  if (showsCurrentCapsule()) drawRectSimple(x + w - 4, y, 4, h, themeColour(RED), 0, 0);
  // A brush in a folder carries that folder's icon at the left, tinted like the folder.
  if (B.folderIndex >= 0) drawRectTextured(0, y - 0.13f * h, 1.4f * h, 1.4f * h, folderTint(B.folderIndex, colour), kIconInFolder);
  // pending: the red veil of the brush whose shortcut is being assigned (state 45)
  if (!gridCell) {
    const float font = irf->uiFontSize;
    // The name starts 1.5 row heights in. Mode 0 moves it past a wider icon area at a smaller
    // size, and mode 3 starts it at 0.7 row heights.
    float nx = 1.5f * h, size = 1;
    if (mode == 0) nx = 2 * h + x + 6, size = 0.9f;
    if (mode == 3) nx = 0.7f * h;
    const float line = y + h - font / 3;
    // The name is drawn twice, one pixel apart, light then dark, to give the text an edge.
    drawText(nx, line - 3, size, themeColour(LIGHTGRAY), B.displayName);
    drawText(nx, line - 2, size, themeColour(BLACK), B.displayName);
    nameX = nx, nameY = line - 2;
  }
  // The bundle veil is drawn last so that it covers everything else in the row.
  if (brtool.brbundle_isBrushInBundle(brushIndex)) drawRectSimple(x, y, w, h, withAlpha(themeColour(SHINE), 0.2f), 0, 0);
}

void _itembrush::drawFolder() {
  const _brush& B = brushf[size_t(brushIndex)];
  const bool holds = holdsCurrent(brushIndex);
  // A selected folder gets the stronger shade, and a closed folder holding the current brush gets
  // the weaker one.
  if (brtool.selFolder == brushIndex)
    drawRectSimple(x, y, w, h, withAlpha(themeColour(LIGHTGRAY), 0.4f), 0, 0);
  else if (!B.folderOpen && holds)
    drawRectSimple(x, y, w, h, withAlpha(themeColour(LIGHTGRAY), 0.2f), 0, 0);
  // Closed folders show one icon; open folders show whether they hold any brushes.
  const int icon = !B.folderOpen ? kIconFolderClosed
                   : brtool.howMuchBrushesInFolder(brushIndex) > 0 ? kIconFolderOpen
                                                                    : kIconFolderEmpty;
  drawRectTextured(0, y, 1.4f * h, 1.4f * h, folderTint(brushIndex, colour), icon);
  const float font = irf->uiFontSize, line = y + h / 2 + font - 4;
  drawText(0.8f * h, line, 1, themeColour(LIGHTGRAY), B.displayName);
  drawText(0.8f * h, line + 1, 1, themeColour(BLACK), B.displayName);
  nameX = 0.8f * h, nameY = line + 1;
  if (brtool.brbundle_isBrushInBundle(brushIndex)) drawRectSimple(x, y, w, h, withAlpha(themeColour(SHINE), 0.2f), 0, 0);
  if (showsCurrentCapsule()) drawRectSimple(x + w - 4, y, 4, h, themeColour(RED), 0, 0);
}

void _itembrush::drawSeparator() {
  const _brush& B = brushf[size_t(brushIndex)];
  if (brtool.selSeparator == brushIndex) drawRectSimple(x, y, w, h, withAlpha(themeColour(LIGHTGRAY), 0.4f), 0, 0);
  // Untagged separators use the entry colour.
  const _rgbaf c = defaultTag(B.tagColor) ? colour : B.tagColor;
  if (gridCell) {
    drawRazdelitelVert(x + w / 2, y + 2, x + w / 2, y + h - 4, c, 1);
  } else if (separatorIsPlainLine(B.displayName)) {
    drawRazdelitel(w / 12, y + h / 2, w - w / 12, y + h / 2, c, 1);
  } else {
    // A titled separator centres its name and draws a line on each side. Each line stops w/15
    // short of the text and w/12 short of the row edge.
    const float t = getTextLengthW(B.displayName), tx = (w - t) / 2;
    const float line = y + h / 2 + irf->uiFontSize / 3;
    drawText(tx, line, 1, themeColour(LIGHTGRAY), B.displayName);
    drawText(tx, line + 1, 1, themeColour(BLACK), B.displayName);
    drawRazdelitel(w / 12, y + h / 2, tx - w / 15, y + h / 2, c, 1);
    drawRazdelitel(tx + t + w / 15, y + h / 2, w - w / 12, y + h / 2, c, 1);
  }
  if (B.folderIndex >= 0) drawRectTextured(0, y - 0.13f * h, 1.4f * h, 1.4f * h, folderTint(B.folderIndex, colour), kIconInFolder);
  if (brtool.brbundle_isBrushInBundle(brushIndex)) drawRectSimple(x, y, w, h, withAlpha(themeColour(SHINE), 0.2f), 0, 0);
}

// ---- Messages ----

bool _itembrush::getMessage(unsigned msg, int index) {
  // Every message clears hover, and it is set again below only when the message falls on this
  // entry, so moving off the entry unlights it.
  if (hover) {
    hover = false;
    dirty(owner);
  }
  if (!irf || !shown() || !brushf.validIndex(index) || !irf->mouseInRect(x, y, w, h, owner)) return false;
  _brush& B = brushf[size_t(index)];
  const bool searching = false;  // pending: the library's search
  // While a user panel is assembled a press carries the brush into it as a brush button.
  if (irf->customFillWnd > 0 && msg == MSG_LBUTTON_DOWN) {
    const float s = Scale(owner);
    const _sheet* list = listOf(*this);
    const float lx = list ? list->x : 0, ly = list ? list->y : 0;
    irf->pressedFl = true;
    tool = TOOL_CARRY_BRUSH;
    irf->trans.srcIndex = index;
    irf->trans.pressKind = irf->trans.pressIndex = int32_t(h);  // the carried image's size
    irf->trans.srcWnd = owner;
    irf->trans.grabX = int32_t(mousex - wnd[owner].x - s * (lx + x));
    irf->trans.grabY = int32_t(mousey - wnd[owner].y - s * (ly + y));
    return false;
  }
  // On a row, a release with Cmd held, or one in the right tenth, toggles the brush's bundle
  // membership. A release with Shift held calls brbundle_shift. Both cases stop there.
  if (msg == MSG_LBUTTON_UP && !gridCell && !searching) {
    const bool rightTenth = irf->mouseInRect(x + w - w / 10, y, w / 10, h, owner);
    if (keyHeld(KEY_CMD) || rightTenth) {
      if (brtool.brbundle_isBrushInBundle(index))
        brtool.brbundle_remove(index);
      else
        brtool.brbundle_add(index);
      dirty(owner);
      return false;
    }
    if (keyHeld(KEY_SHIFT)) {
      brtool.brbundle_shift(index);
      dirty(owner);
      return false;
    }
  }
  // In a grid, a press with any of Cmd, Alt or Shift held toggles tipAsIcon.
  if (msg == MSG_LBUTTON_DOWN && gridCell && !searching && (keyHeld(KEY_CMD) || keyHeld(KEY_ALT) || keyHeld(KEY_SHIFT))) {
    B.tipAsIcon = !B.tipAsIcon;
    dirty(owner);
    return false;
  }
  // pending: with the interface-colouring tool a press paints the brush's colour tag
  if (msg == MSG_LBUTTON_UP && B.isFolder && irf->mouseInRect(x, y, w / 9, h, owner)) {
    B.folderOpen = !B.folderOpen;
    B.changed = true;
    if (!B.folderOpen && holdsCurrent(index)) {
      brtool.brbundle_reset();
      brtool.selFolder = index;
      brtool.selSeparator = -1;
    }
    dirty(owner);
    return false;
  }
  // Only presses, releases and long presses return true, leaving the rest of their handling to the
  // caller; moves just light the entry.
  switch (msg) {
    case MSG_MOUSE_MOVE:
      hover = true;
      dirty(owner);
      return false;
    case MSG_LBUTTON_DOWN:
    case MSG_LBUTTON_UP:
    case MSG_LONG_PRESS:
      hover = true;
      dirty(owner);
      return true;
    default:
      // pending: a double click on the current brush renames it in place
      return false;
  }
}
