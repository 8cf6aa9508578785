// The brush list (window 11): the current category's brushes, folder entries and separators in
// their arrange order, as rows of one of four sizes or as a grid of icons. A click chooses the
// brush for the whole program; Ctrl toggles an entry in the multi-selection, Shift extends it.
#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "platform/_messages.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_sheet.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"

namespace {

constexpr float kChoiceMargin = 15;  // option 2: the right end of a row does not choose

void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

int entryCount() { return std::min(numberOfBrushes, int(brushf.size())); }

// pending: the library's search; while it runs the list shows its results instead
bool searching() { return false; }

// The category's entries in arrange order, without those inside closed folders.
std::vector<int> shownSequence(int category) {
  std::vector<int> seq;
  const int n = _brushtool::howMuchBrushesInGroup(category);
  for (int i = 0; i < n; i++) {
    const int b = _brushtool::findBrushByArrange(i, category);
    const _brush& B = brushf[size_t(b)];
    // findBrushByArrange gives 0 for a place nobody holds
    if (B.category != category || B.arrangeIndex != i || _brushtool::isBrushInClosedFolder(b)) continue;
    seq.push_back(b);
  }
  return seq;
}

}  // namespace

void _sheet::initForBrushes() {
  second = themeColour(DARKGRAY);
  brushItems.assign(size_t(std::max(0, entryCount())), _itembrush());
  for (size_t i = 0; i < brushItems.size(); i++) {
    _itembrush& e = brushItems[i];
    e.brushIndex = int32_t(i);
    e.owner = owner;
    e.listIndex = listIndex;
    e.colour = themeColour(LIGHTGRAY);
  }
}

float _sheet::layoutItemsForBrushes(float u) {
  if (int(brushItems.size()) != std::max(0, entryCount())) initForBrushes();
  for (_itembrush& e : brushItems) e.x = BRUSH_HIDDEN_X;
  if (!irf || brushItems.empty()) return 0;
  const std::vector<int> seq = shownSequence(irf->curGroup);
  const float wp = w - u;
  if (!gridView) {
    const float rowH = brushRowHeight(irf->brushRowMode, wp);
    float content = 0;
    int n = 0;
    for (int b : seq) {
      _itembrush& e = brushItems[size_t(b)];
      if (rowH > 0) e.h = rowH;
      e.x = 0, e.w = wp, e.gridCell = false;
      e.y = offset + float(n) * e.h * 1.1f + 1;
      content += e.h * 1.1f;
      n++;
    }
    return seq.empty() ? content : content + 2;
  }
  const int c = brushGridColumns(wp);
  const float s = float(int(wp) / c);
  int row = 0, col = 0, prevFolder = -1;
  bool prevWasFolder = false;
  for (int b : seq) {
    _itembrush& e = brushItems[size_t(b)];
    const _brush& B = brushf[size_t(b)];
    e.gridCell = true;
    if (B.isFolder) {
      if (col > 0) row++, col = 0;
      e.x = 0, e.y = offset + float(row) * s, e.w = wp, e.h = s;
      row++;
      prevWasFolder = true, prevFolder = b;
      continue;
    }
    // A new row at the end of a row, and wherever the enclosing folder changes.
    if (col > 0 && (col >= c || prevWasFolder || B.folderIndex != prevFolder)) row++, col = 0;
    e.x = float(col) * s, e.y = offset + float(row) * s, e.w = e.h = s;
    col++;
    prevWasFolder = false, prevFolder = B.folderIndex;
  }
  return float(row + (col > 0 ? 1 : 0)) * s;
}

void _sheet::drawFolderBandsForBrushes(float u) {
  if (searching()) return;
  const _rgbaf band = darkenDec(background, 0.77f);
  const int c = brushGridColumns(w - u);
  for (const _itembrush& e : brushItems) {
    if (!e.shown() || !brushf[size_t(e.brushIndex)].isFolder) continue;
    const _brush& F = brushf[size_t(e.brushIndex)];
    const int k = F.folderOpen ? brtool.howMuchBrushesInFolder(e.brushIndex) : 0;
    if (k == 0) continue;
    if (gridView)
      drawRectSimple(0, e.y + e.h, w - u, std::ceil(float(k) / float(c)) * e.h, band, 0, 0);
    else
      drawRectSimple(0, e.y + 1.05f * e.h, w, float(k) * e.h * 1.1f - 0.05f * e.h, band, 0, 0);
  }
}

float _sheet::drawItemsForBrushes(float u) {
  drawFolderBandsForBrushes(u);
  for (_itembrush& e : brushItems)
    if (e.shown()) e.draw();
  // pending: the drag feedback of a moved brush (insertion mark, translucent copy, edge and tab
  // scrolling) once brushes can be moved by drag and drop
  return contentHeight;
}

void _sheet::getMessage_forBrushes(unsigned msg) {
  if (!irf || irf->pressedFl) return;
  for (_itembrush& e : brushItems) {
    if (!e.shown()) continue;
    const int b = e.brushIndex;
    if (!e.getMessage(msg, b)) continue;
    // pending: a release on the current brush's icon square opens the brush-icon chooser
    // (window 19), and presses arm the drags that move brushes
    if (msg != MSG_LBUTTON_UP && msg != MSG_LONG_PRESS) continue;
    bool choose = false;
    switch (irf->listScrolling) {
      case LIST_SCROLL_DRAG:
        choose = msg == MSG_LBUTTON_UP ? irf->startMouseInRect(e.x, e.y, e.w, e.h, owner) : brtool.brbundle.empty();
        break;
      case LIST_SCROLL_DRAG_AND_BARS:
        choose = msg == MSG_LONG_PRESS || irf->startMouseInRect(e.x, e.y, e.w, e.h, owner);
        break;
      default:
        choose = irf->mouseInRect(e.x, e.y, e.gridCell ? e.w : e.w - kChoiceMargin, e.h, owner) &&
                 (msg == MSG_LONG_PRESS || irf->startMouseInRect(e.x, e.y, e.w, e.h, owner));
        break;
    }
    if (!choose) continue;
    pressX = mousex, pressY = mousey;
    if (msg == MSG_LONG_PRESS) entryPressed = true;
    takeResult(b, msg);
    return;
  }
}

void _sheet::chooseBrush(int index) {
  if (maintool != TOOL_BRUSH) dirty(15), dirty(18);
  // pending: while the brush settings window uses this list to choose a partner brush, the choice
  // is copied into the partner instead
  brtool.brbundle_reset();
  const int n = entryCount();
  if (n <= 0) return;
  index = std::clamp(index, 0, n - 1);
  const _brush& B = brushf[size_t(index)];
  if (B.isFolder) {
    brtool.selFolder = index, brtool.selSeparator = -1;
  } else if (B.isSeparator) {
    brtool.selSeparator = index, brtool.selFolder = -1;
  } else {
    brtool.selFolder = brtool.selSeparator = -1;
    if (irf) irf->brushChange(index);
    if (B.eraser) cureraser = index;
  }
  dirty(owner);
}
