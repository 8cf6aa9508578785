// The recent-files list (window 69): opened from the File menu, it shows the recently used
// documents with their previews and opens, removes or locates them.
#include <algorithm>
#include <cmath>

#include "files/_language.h"
#include "files/_recentfilesN.h"
#include "files/_savefile.h"
#include "files/_startfileopen.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

// Buttons 0..9 are the list rows, 10 clears the list, 11 removes a row and 12 opens a row's
// folder. Files beyond the tenth are not shown.
constexpr int kEntries = 10;  // one button per entry the list can hold
constexpr float kWidth = 270;

int entryCount() { return std::min(int(recentN.files.size()), kEntries); }

// Rows are 67 apart, starting at 43, just below the clear button (y 10, height 30). For example,
// row 2 starts at 177.
float entryY(int i) { return 43 + 67 * float(i); }

// The path is split at its last slash or backslash. A path with neither is all file name and has
// no folder.
std::wstring fileNameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"/\\");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring folderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"/\\");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// Closing the list also clears the interface's modal flag.
void closeList(_wnd& w) {
  w.visible = 0;
  if (irf) irf->modalFl = false;
}

}  // namespace

// Fits a preview of the given size into a 64×64 box, keeping its shape and centring the short
// side. Example: 200×100 gives r 2, so w 64, h 32 and y 16. A zero height makes r 1, which fills
// the square.
void recentIconBox(float iconW, float iconH, float& x, float& y, float& w, float& h) {
  const float r = iconH > 0 ? iconW / iconH : 1;
  if (r > 1) {
    w = 64, h = 64 / r, x = 0, y = (64 - h) / 2;
  } else {
    h = 64, w = 64 * r, y = 0, x = (64 - w) / 2;
  }
}

void _wnd::createObj_Recentfiles() {
  id = 69;
  popup = 1;
  captionHeight = 0;
  colors[0] = initColors[0] = themeColour(DARKBLACK);
  bgGradient = 0;
  keepShown = 1;
  resizable = 0;
  visible = 0;
  width = 256, height = 500;
  x = float(WindowWidth) / 2 - 128, y = 200;
  buttons.assign(13, _button());
  for (_button& b : buttons) {
    b.owner = 69;
    b.icon = -1;
    b.frameColor = b.initFrameColor = themeColour(LIGHTGRAY);
  }
  const wchar_t* t = locText(374);
  buttons[10].caption = (t && *t) ? t : L" ";
  buttons[10].showCaption = true;
  buttons[10].centredCaption = true;
  buttons[11].icon = 4;
  buttons[12].icon = 13;
}

void _wnd::drawObjects_Recentfiles() {
  if (buttons.size() < 13) return;
  const int n = entryCount();
  width = kWidth;
  // Height is 50 plus 67 per row, but never less than 100.
  height = std::max(100.0f, 50 + 67 * float(n));
  if (measuring) return;
  _button& clear = buttons[10];
  clear.x = 0, clear.y = 10, clear.w = kWidth, clear.h = 30;
  clear.draw();
  // The remove and folder buttons are shared by all rows. They are parked each frame, and only the
  // row under the pointer brings them back.
  buttons[11].x = buttons[12].x = -1000;
  for (int i = 0; i < kEntries; i++) {
    _button& b = buttons[size_t(i)];
    if (i >= n) {
      b.x = -1000;
      continue;
    }
    b.x = 0, b.y = entryY(i), b.w = kWidth, b.h = 64;
    // A row is not left looking pressed after a click.
    b.pressed = false;
    b.draw();
    const _recfile& f = recentN.files[size_t(i)];
    float ix, iy, iw, ih;
    recentIconBox(float(f.width), float(f.height), ix, iy, iw, ih);
    drawRectTexturedGlint(ix, b.y + iy, iw, ih, ::setColor(1, 1, 1, 1), f.tex);
    // The file name starts at x 79, right of the 64-wide preview, fitted to 156 units and centred
    // vertically on the row.
    drawTextFit(79, b.y + 32 + (irf ? irf->uiFontSize : 12) / 2, 1, themeColour(BLACK),
                fileNameOf(f.path), 156);
    // The two icons are drawn over the row under the pointer, 22 units below its top: folder at
    // 240 and remove at 212.
    if (irf && irf->mouseInRect(b.x, b.y, b.w, b.h, id)) {
      _button& folder = buttons[12];
      _button& remove = buttons[11];
      folder.x = 240, remove.x = 212;
      folder.y = remove.y = b.y + 22;
      folder.w = folder.h = remove.w = remove.h = 20;
      folder.draw();
      remove.draw();
    }
  }
}

void _wnd::getMessage_Recentfiles(unsigned msg) {
  if (buttons.size() < 13 || !irf) return;
  // A press outside closes the list. If that press fell inside the File menu, the File menu is
  // made visible again.
  if (msg == MSG_PRESSED_OUTSIDE) {
    closeList(*this);
    // The same press closed the menus; a press on the File menu keeps it.
    if (wnd && irf->mouseInRect(0, 0, wnd[7].width, wnd[7].height, 7)) wnd[7].visible = 1;
    return;
  }
  // The clear button closes the list, calls clearMemoryOnExit on the list and saves it.
  if (buttons[10].getMessage(msg)) {
    closeList(*this);
    recentN.clearMemoryOnExit();
    recentN.save();
    return;
  }
  const int n = entryCount();
  // Because the remove and folder buttons sit on the hovered row, the row is found by pointer
  // position before asking the buttons. Removing calls destroy on the entry, erases it and saves
  // the list.
  for (int i = 0; i < n; i++) {
    if (!irf->mouseInRect(0, entryY(i), kWidth, 64, id)) continue;
    if (buttons[11].getMessage(msg)) {
      recentN.files[size_t(i)].destroy();
      recentN.files.erase(recentN.files.begin() + i);
      recentN.save();
      redraw = 1;
      return;
    }
    if (buttons[12].getMessage(msg)) {
      ShellExecuteW(0, L"open", folderOf(recentN.files[size_t(i)].path));
      return;
    }
  }
  // A click on a row closes the list, then opens the row's file through startfileopen.
  for (int i = 0; i < n; i++) {
    if (!buttons[size_t(i)].getMessage(msg)) continue;
    closeList(*this);
    startfileopen.path = recentN.files[size_t(i)].path;
    startfileopen.openFile();
    return;
  }
}
