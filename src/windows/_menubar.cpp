// The menu bar (window 6): the eight menu titles, a tab with a close button for each open
// document, the layout lock and the exit button.
#include <algorithm>
#include <cmath>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "files/_options.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "recording/_script.h"
#include "windows/_closealldocs.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"

namespace {

// Bar buttons of the titles from the left, with their texts and the menus they open.
struct _title {
  // Each title names three numbers: its index in the bar's button array, the language text for its
  // caption, and the window id of the menu it opens.
  int button, text, menu;
};
// Array order is screen order from the left. Button 31, the Filters title opening window 55, sits
// before button 9. Button 9 therefore stays the last title, and the document tabs are placed after
// its right edge.
const _title kTitles[8] = {{3, 213, 7},  {4, 214, 29}, {5, 215, 25},  {6, 216, 30},
                           {7, 217, 31}, {8, 218, 32}, {31, 456, 55}, {9, 219, 33}};

// Bar height in the bar's own units. The tabs and close buttons are 14 high at y 3, so they fit
// inside it.
constexpr int kBarHeight = 20;
// Tab k uses button 9+k and its close button uses 19+k, which covers buttons 10..29. Button 30 is
// the lock, 0 is exit, 3..9 and 31 are titles. That adds up to the 34 buttons that
// createObj_TopMenu allocates.
constexpr int kSlots = 10;  // document slots 1..10 have a tab

// Slot 0 has no tab. A slot counts as open only while its document has a layer array.
bool slotOpen(int k) { return doc && k >= 1 && k <= kSlots && doc[k].layers != nullptr; }

bool barInert() {
  // pending: the liquify and colour-correction tools take the bar over while they run
  return false;
}

}  // namespace

// If the name fits within the limit it is returned as is. When the name has an extension, 20 units
// of the limit are kept back for it. Otherwise characters are taken until the prefix measures over
// L-25, keeping the character that crossed; then "..." and the extension (without its dot) are
// appended. Example with 6 units per character: "portrait_final.png", limit 60, gives L 40. The
// full name measures 108, so it is cut. The prefix passes 15 at "por", giving "por...png".
std::wstring shortenDocName(const std::wstring& name, float limit,
                            float (*measure)(const std::wstring&)) {
  const size_t dot = name.rfind(L'.');
  const bool hasExt = dot != std::wstring::npos;
  const float L = hasExt ? limit - 20 : limit;
  if (measure(name) <= L) return name;
  std::wstring taken;
  for (wchar_t ch : name) {
    taken += ch;
    if (measure(taken) > L - 25) break;
  }
  taken += L"...";
  if (hasExt) taken += name.substr(dot + 1);
  return taken;
}

// The pitch is one tab plus its close button, capped at 160. Example: width 1200, m 400, 10 open
// tabs gives (1200-400-45)/10 = 75.5, truncated to 75. The same bar with 4 tabs computes 188 and
// is capped at 160.
int docTabPitch(float width, float m, int n) {
  // No open document (while everything closes) leaves the pitch at its largest.
  if (n <= 0) return 160;
  return std::min(160, int((width - m - 45) / float(n)));
}

// The position and size set here are only a start. drawObjects_TopMenu resets x, y, width and
// height at every drawing.
void _wnd::createObj_TopMenu() {
  id = 6;
  popup = 1;
  captionHeight = 0;
  keepShown = 1;
  resizable = 0;
  visible = 1;
  colors[0] = initColors[0] = themeColour(DARKGRAY);
  bgGradient = 0.2f;
  x = -4, y = 0;
  width = float(WindowWidth + 8), height = kBarHeight;
  // By default each button's tip index is its own index. Tabs and close buttons override it
  // further down.
  buttons.assign(34, _button());
  for (size_t i = 0; i < buttons.size(); i++) {
    _button& b = buttons[i];
    b.owner = 6;
    b.controlIndex = -1;
    b.tipIndex = int32_t(i);
  }
  // Buttons 1 and 2 are given icons but are skipped by the drawing loop, so the bar never shows
  // them.
  buttons[0].icon = 0, buttons[0].w = buttons[0].h = 14;
  buttons[1].icon = 26, buttons[2].icon = 15;
  for (const _title& t : kTitles) {
    _button& b = buttons[size_t(t.button)];
    const wchar_t* s = locText(t.text);
    b.caption = (s && *s) ? s : L" ";
    b.showCaption = true;
    b.centredCaption = true;
    b.icon = -1;
    b.frameColor = b.initFrameColor = themeColour(DARKBLACK);
    b.noFrameUnpressed = true;
    b.frameOnlyHover = true;
  }
  // Tabs and close buttons are parked at x -1000, off the bar, until drawing places the ones for
  // open slots.
  for (int k = 1; k <= kSlots; k++) {
    _button& tab = buttons[size_t(9 + k)];
    tab.tipIndex = 10;  // every tab and every close button shares one tip
    tab.showCaption = true;
    tab.icon = -1;
    tab.frameColor = tab.initFrameColor = themeColour(DARKBLACK);
    tab.x = -1000;
    _button& close = buttons[size_t(19 + k)];
    close.tipIndex = 20;
    close.icon = 0;
    // Entry 80 of the shortcut table is the one runCommand answers by closing the current
    // document.
    close.tooltipKey = 80;
    close.frameColor = close.initFrameColor = themeColour(DARKGRAY);
    close.iconColor = themeColour(DARKWHITE);
    close.w = close.h = 14;
    close.x = -1000;
  }
  buttons[30].icon = 89;
  buttons[30].w = buttons[30].h = 14;
}

void _wnd::drawObjects_TopMenu() {
  // While measuring, only the size is set and the method returns before placing or drawing
  // anything.
  if (buttons.size() < 34) return;  // not built
  x = 0, y = 0, height = kBarHeight;
  // The window width is divided by the bar's own scale, so the bar spans the whole window at any
  // scale.
  width = float(WindowWidth) / Scale(6) + 1;
  if (measuring) return;
  if (barInert()) return;

  _button& exitBtn = buttons[0];
  // The exit button hugs the right edge, and the lock sits 18 units to its left. The lock icon
  // turns red while the layout is locked.
  exitBtn.x = width - 16, exitBtn.y = 2;
  _button& lock = buttons[30];
  lock.x = width - 34, lock.y = 2;
  lock.iconColor = (irf && irf->lockFl) ? themeColour(RED) : themeColour(BLACK);

  // Titles are laid out from x 10. Each is as wide as its caption plus 12, and the next one starts
  // 2 units further on.
  float tx = 10;
  for (const _title& t : kTitles) {
    _button& b = buttons[size_t(t.button)];
    b.x = tx, b.y = 0;
    b.w = getTextLengthW(b.caption) + 12;
    b.h = height;
    tx = b.x + b.w + 2;
  }
  // x0 is just past the last title. Two rules 3 units apart separate the titles from the tabs.
  const _button& other = buttons[9];
  const float x0 = std::trunc(other.x + other.w + 5);
  drawRazdelitelVert(x0, 2, x0, height - 2, colors[0], 1);
  drawRazdelitelVert(x0 + 3, 2, x0 + 3, height - 2, colors[0], 1);

  int n = 0;
  // Adding each slotOpen result counts the open slots.
  for (int k = 1; k <= kSlots; k++) n += slotOpen(k);
  const float m = x0 + 18;
  const int p = docTabPitch(width, m, n);
  int j = 0;
  for (int k = 1; k <= kSlots; k++) {
    _button& tab = buttons[size_t(9 + k)];
    _button& close = buttons[size_t(19 + k)];
    if (!slotOpen(k)) {
      tab.x = close.x = -1000;
      continue;
    }
    // The tab leaves 18 of the pitch for its 14-wide close button, which is placed right at the
    // tab's end. Example: pitch 160 gives a 142-wide tab, a close button at 142..156 and the next
    // tab at 160.
    tab.w = float(p - 18), tab.h = 14, tab.y = 3;
    // j counts only open slots, so tabs pack to the left with no gaps for closed slots.
    tab.x = m + float(j) * float(p);
    j++;
    tab.caption = shortenDocName(doc[k].name, tab.w, &getTextLengthW);
    tab.frameColor = themeColour(k == cd ? LIGHTBLACK : DARKBLACK);
    // pending: a red dot while the document's time-lapse recording runs
    close.x = tab.x + tab.w, close.y = 3;
  }
  // Every button is drawn except 1 and 2. Parked buttons are drawn at x -1000, outside the bar.
  for (size_t i = 0; i < buttons.size(); i++)
    if (i != 1 && i != 2) buttons[i].draw();
  for (int k = 1; k <= kSlots; k++) {
    const _button& close = buttons[size_t(19 + k)];
    // A document whose modifiedState is 2 gets a "*" just left of its close button.
    if (slotOpen(k) && doc[k].modifiedState == 2)
      drawText(close.x - 8, close.y + 11, 1, themeColour(BLACK), L"*");
  }
}

// Hits are tested in a fixed order: lock, tabs, close buttons, exit, titles. Each handler except
// the lock returns after its first hit.
void _wnd::getMessage_TopMenu(unsigned msg) {
  if (buttons.size() < 34 || barInert()) return;
  // When the option ties the menu bar to the panels and the panels are hidden, the bar ignores all
  // input.
  if (opt.hideMenuWithPanels && irf && !irf->panelsFl) return;

  if (buttons[30].getMessage(msg) && irf) {
    irf->lockFl = !irf->lockFl;
    redraw = 1;
  }
  for (int k = 1; k <= kSlots; k++) {
    if (!slotOpen(k)) continue;
    if (buttons[size_t(9 + k)].getMessage(msg)) {
      // The current document's quick mask is confirmed before switching. A click on the current
      // document's tab only redraws.
      if (k != cd) {
        doc[cd].qmask.Confirm(false);
        changeDoc(cd, k);
      }
      redraw = 1;
      return;
    }
    if (buttons[size_t(19 + k)].getMessage(msg)) {
      // The quick mask of the current document is confirmed even when another tab is being closed.
      // A refusal from the running script stops the close after that.
      doc[cd].qmask.Confirm(true);
      if (script && script->deny()) return;
      doc[k].closeDoc(k, true);
      redraw = 1;
      return;
    }
  }
  // Exit responds only on left-button release, and starts the close-all sequence.
  if (buttons[0].getMessage(msg) && msg == MSG_LBUTTON_UP) {
    _closealldocs::start();
    return;
  }
  // pending: dragging the application window by the bar while it runs windowed
  for (const _title& t : kTitles) {
    // Each title shows its menu with animation 3 and moves it to the front of the window order.
    // Tooltips are hidden at the same time.
    if (!buttons[size_t(t.button)].getMessage(msg) || !wnd) continue;
    // Only the Image menu (window 25) calls closeMenuWnds before opening.
    if (t.menu == 25 && irf) irf->closeMenuWnds();
    _wnd& menu = wnd[t.menu];
    menu.visible = 1;
    menu.setAnim(3);
    menu.redraw = 1;
    swapArrange(menu.order);
    tooltips.hide();
    return;
  }
}
