// Tooltips: loading the tip file, the hover timer, the shortcut names, drawing and the tooltip
// tool (declared in _collib.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "files/_options.h"
#include "platform/_cursor.h"
#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

namespace fs = std::filesystem;

namespace {

// " [" + the names of a combination joined by "+" + "]"; a key without a name is left out.
std::wstring bracketed(const _definekeybase& k, const wchar_t* whenEmpty) {
  std::wstring names;
  for (uint8_t key : k.key) {
    if (key == KEY_NONE) continue;
    const wchar_t* name = nullptr;
    _keyboard::intToWchart(key, name);
    if (std::wstring(name) == L"11") continue;
    names += (names.empty() ? L"" : L"+") + std::wstring(name);
  }
  return L" [" + (names.empty() ? std::wstring(whenEmpty) : names) + L"]";
}

bool customPanel(int window) { return _fastwnd::isWndCustom(window); }

// A menu-bar title's tip would lie over the first items of the menu it opened.
bool menuOfTheBarOpen(int window) {
  if (window != WND_TOP_MENU || !wnd || !irf) return false;
  for (int m : {WND_MENU_FILE, WND_MENU_IMAGE, WND_MENU_EDIT, WND_MENU_LAYER, WND_MENU_SELECTION, WND_MENU_VIEW,
                WND_MENU_OTHER, WND_MENU_FILTERS})
    if (wnd[m].visible) return true;
  return false;
}

const _rgbaf kTipColour{255 / 255.0f, 243 / 255.0f, 188 / 255.0f, 1};
const _rgbaf kDefiningColour{255 / 255.0f, 131 / 255.0f, 131 / 255.0f, 1};
const _rgbaf kOutlineColour{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
// The box is always light, so its text stays dark whatever the interface's colours are.
const _rgbaf kTextColour{0, 0, 0, 1};

}  // namespace

// ---- Loading ----

void _tooltips::initLoad(bool showBoxes) {
  initLoadFrom(fs::path(appPath(L"language.txt")), fs::path(getExePath(L"/Tooltips")), showBoxes);
}

void _tooltips::initLoadFrom(const fs::path& languageTxt, const fs::path& tipFolder, bool showBoxes) {
  tips.clear();
  std::string first;
  const bool named = readLanguageFile(languageTxt, first);
  if (!named && showBoxes) MessageBoxW(0, L"Can not load language.txt", L"Application", 0);
  // Only one of the eleven names picks a file: the content of "language.txt" never becomes part of
  // a path.
  std::wstring language = L"English";
  if (named) {
    language = locLanguageName(first);
    if (language.empty()) return;
  }
  std::string bytes;
  if (!readLanguageFile(tipFolder / (L"t-" + language + L".txt"), bytes) &&
      !readLanguageFile(tipFolder / L"t-English.txt", bytes)) {
    if (showBoxes) MessageBoxW(0, L"Can not load language file", L"Application", 0);
    return;
  }
  tips = parseTipFile(bytes);
}

void _tooltips::reset() {
  tips.clear();
  hoverTime = 0;
  shown = _ttip();
  hovered = _ttip();
  shortcut = -1;
  anchorX = anchorY = -1;
}

void _tooltips::hide() {
  shown = _ttip();
  shortcut = -1;
}

// ---- Hover ----

bool _tooltips::seekCurrentTip(int window, int kind, int index, int shortcutEntry) {
  if (!opt.showTooltips || customPanel(window) || menuOfTheBarOpen(window)) return false;
  if (shortcutEntry == TIP_SLIDER) {
    if (keyText.empty()) shortcutEntry = -1;
  } else {
    keyText.clear();
  }
  hovered.window = window, hovered.kind = kind, hovered.index = index;
  bool found = false;
  for (const _ttip& t : tips)
    if (t.window == window && t.kind == kind && t.index == index) {
      shown = t;
      shortcut = shortcutEntry;
      found = true;
      break;
    }
  if (!found && shortcutEntry != -1) {
    shown = _ttip();
    shown.window = 0, shown.kind = kind, shown.index = TIP_NO_TEXT;
    shortcut = shortcutEntry;
  }
  return maintool == TOOL_TOOLTIP;
}

void _tooltips::getPolzunDefkeyname(int window, int sliderType) {
  keyText.clear();
  if (!wnd || window < 0 || window >= 80 || wnd[window].polzuns.empty()) return;
  const std::vector<_polzun>& list = wnd[window].polzuns;
  const _polzun* p = &list.front();
  for (const _polzun& q : list)
    if (q.typeId == sliderType) {
      p = &q;
      break;
    }
  for (int k = 0; k < 2; k++)
    if (!p->hotkeys[k].unassigned()) keyText += bracketed(p->hotkeys[k], L"");
  // The value shortcuts of the table that move the same setting.
  std::vector<int> entries;
  if (sliderType == 128) entries = {3, 4, 35};
  if (sliderType == 127) entries = {1};
  if (sliderType == 0) entries = {6, 5, 64};
  for (int e : entries) keyText += bracketed(keyb ? keyb->entries[e].keys : _definekeybase(), L"  ");
}

void _tooltips::calculateTimer() { hoverTime += float(FPSherz); }

void _tooltips::onMouseMove(float x, float y) {
  if (tool == TOOL_DEFINE_KEY) return;
  if (std::hypot(x - anchorX, y - anchorY) < TIP_MOVE_RESET) return;
  hoverTime = 0;
  shown = _ttip();
  hovered = _ttip();
  anchorX = x, anchorY = y;
  // pending: a press while a shortcut is being defined from a tip cancels the definition
}

bool _tooltips::keybEvent(int keyCode) {
  if (keyCode != TIP_RETURN_KEY && keyCode != TIP_KEYPAD_ENTER_KEY) return false;
  const bool ready = hoverTime >= TIP_SHOW_AFTER && irf && !irf->pressedFl && !(doc && doc[cd].cut.active) &&
                     shown.window != -1 && shortcut >= 0 && shortcut < SHORTCUT_COUNT;
  if (keyb) keyb->pressed[KEY_ENTER] = 0;
  (void)ready;
  // pending: with `ready` and Enter still down, the shortcut entry waits for its new keys (tool
  // 44, the drag flag set, the interface's pending entry the shortcut) once the hot-key editor
  // reads them
  return false;
}

// ---- Drawing ----

std::optional<_tipbox> _tooltips::layout(float (*measure)(const std::wstring&)) {
  if (shown.window == -1) return std::nullopt;
  const bool toolOn = maintool == TOOL_TOOLTIP;
  const bool defining = tool == TOOL_DEFINE_KEY;
  if (!toolOn) {
    if (hoverTime < TIP_SHOW_AFTER) return std::nullopt;
    if (hoverTime > TIP_HIDE_AFTER && !defining) {
      shown = _ttip();
      return std::nullopt;
    }
  }
  _tipbox box;
  box.defining = defining;
  box.lines = wrapTipText(shown.index == TIP_NO_TEXT ? std::wstring() : shown.text);
  if (shortcut == TIP_SLIDER) box.lines.back() += keyText;
  if (shortcut >= 0 && shortcut < SHORTCUT_COUNT)
    box.lines.back() += bracketed(keyb ? keyb->entries[shortcut].keys : _definekeybase(), L"...");
  // pending: one more line, interface text 574 at 0.7 of the size, asks for the new keys once a
  // tip's Return starts a shortcut definition
  for (const std::wstring& l : box.lines) box.width = std::fmax(box.width, measure(l));
  const int w = (irf && irf->activeWnd >= 0) ? irf->activeWnd : 6;
  placeTip(box, anchorX, anchorY, Scale(w), float(WindowWidth), float(WindowHeight));
  return box;
}

std::wstring _tooltips::idText() const {
  if (hovered.window == -1) return L"";
  return std::to_wstring(hovered.window) + L" " + std::to_wstring(hovered.kind) + L" " +
         std::to_wstring(hovered.index);
}

void _tooltips::draw() {
  if (cd == 0 || !opt.showTooltips || !irf) return;
  Crumb crumb("_tooltips::draw");
  const int savedWindow = irf->currentWindow;
  // The digit keys 1, 3 and 5 held together show the numbers a tip file needs for the control
  // under the pointer.
  if (keyb && keyb->keyDown(KEY_DIGIT1) && keyb->keyDown(KEY_DIGIT1 + 2) && keyb->keyDown(KEY_DIGIT1 + 4) &&
      hovered.window != -1) {
    irf->currentWindow = 6;
    const float s = Scale(6);
    drawRectSimple(mousex / s - 5, mousey / s - 10, 60 / s, 15 / s, kTipColour, 0, 0);
    drawTextUnscale(mousex - 5 + 2, mousey - 10 + 11, 1, kTextColour, idText());
  }
  irf->currentWindow = irf->activeWnd >= 0 ? irf->activeWnd : 6;
  const std::optional<_tipbox> box = layout(getTextLengthW);
  noteForScenarios(box ? box->lines.front() : std::wstring(), box.has_value());
  if (box) {
    const float n = float(box->lines.size());
    drawRectSimple(box->left - 5, box->top - 5, box->width + 10, 15 * n + 3,
             box->defining ? kDefiningColour : kTipColour, 0, 0);
    drawRectSimple(box->left - 5, box->top - 5, box->width + 10, 15 * n + 3, kOutlineColour, 1, 0);
    for (size_t k = 0; k < box->lines.size(); ++k)
      drawText(box->left, box->top + 8 + 15 * float(k), 1, kTextColour, box->lines[k]);
  }
  irf->currentWindow = savedWindow;
}

void _tooltips::noteForScenarios(const std::wstring& firstLine, bool drawn) {
  static const bool on = [] {
    const char* v = std::getenv("TESSARO_TEST_SETTLE");
    return v && *v && *v != '0';
  }();
  if (!on) return;
  // Told once the box has been drawn (or left out) in two frames running, so that the first of
  // them has reached the screen.
  framesAsNoted = drawn == notedDrawn ? 0 : framesAsNoted + 1;
  if (framesAsNoted < 2) return;
  notedDrawn = drawn;
  framesAsNoted = 0;
  if (drawn)
    std::fprintf(stderr, "Tessaro Studio: tooltip shown: %s\n", wstringToString(firstLine).c_str());
  else
    std::fprintf(stderr, "Tessaro Studio: tooltip hidden\n");
}

// ---- The tooltip tool ----

void _tooltips::toggleTool() {
  if (wnd) wnd[18].redraw = 1;
  if (maintool == TOOL_TOOLTIP) {
    maintool = tool = TOOL_BRUSH;
    toolcursor = 3;
  } else if (!irf || !irf->pressedFl) {
    maintool = tool = TOOL_TOOLTIP;
    toolcursor = 7;
  }
  if (irf && toolcursor >= 0 && toolcursor < 50) setMyCursor(irf->cursors[toolcursor]);
}
