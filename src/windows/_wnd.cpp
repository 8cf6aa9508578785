// The window registry: the record's defaults, the build by kind, the message and drawing
// dispatch by window id, the title bar, pop-ups, the drawing order and visibility.
#include "windows/_wnd.h"

#include <algorithm>
#include <cmath>

#include <FTGL/ftgl.h>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_menus.h"

namespace {

// While pixels are lifted, panels and the menu bar take no clicks: nothing may save, switch or
// close the document under the transform.
bool freeTransformActive() { return doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].cut.active; }

}  // namespace

// Sets the theme colours and copies them into initColors, so resetColors can restore colors[0] and
// colors[2] later and setColor can keep the copies in step.
_wnd::_wnd() : frameColor(themeColour(DARKBLACK)) {
  colors[0] = themeColour(GRAY);
  colors[1] = themeColour(LIGHTGRAY);
  colors[2] = themeColour(DARKBLACK);
  for (int i = 0; i < 3; i++) initColors[i] = colors[i];
}

// ---- Dispatch ----

void _wnd::getMessage(unsigned msg) {
  Crumb trail("getMessage");
  if (uiMessageTrace) uiMessageTrace("wnd", id, id, msg, false);
  if (irf) irf->currentWindow = id;

  // The interface-colouring tool recolours a title bar instead of pressing its buttons.
  if (maintool == TOOL_INTERFACE_COLOR && msg == MSG_LBUTTON_DOWN && irf && captionHeight > 0 &&
      irf->mouseInRect(0, 0, width, captionHeight, id)) {
    // Scales the 0–255 channels of maincolor to 0–1 with alpha fixed at 1; for example, a red of
    // 128 becomes about 0.502.
    const _rgbaf c{maincolor.r / 255.0f, maincolor.g / 255.0f, maincolor.b / 255.0f, 1.0f};
    // A click on the left 80 units of the title bar recolours colors[2], which the placeholder
    // drawing uses to fill the caption strip; a click anywhere else on the bar recolours
    // colors[0]. The early return keeps the title buttons from also taking the press.
    if (irf->mouseInRect(0, 0, 80, captionHeight, id))
      colors[2] = c;
    else
      colors[0] = c;
    redraw = 1;
    return;
  }
  // While a slider's entry box is typed into, it alone takes the window's messages.
  if (tool == TOOL_TEXT_INPUT && irf && irf->toolArg == -55 && irf->activeWnd == id) {
    // The entry box is shared by all windows, so it is pointed at this window before it handles
    // the message.
    editpolz.window = id;
    editpolz.getMessage(msg);
    return;
  }

  // During a free transform, the tool bar still takes every message. Any other window takes
  // messages only while a modal pop-up is flagged, so clicks elsewhere are dropped.
  if (freeTransformActive()) {
    if (id == WND_UP) {
      getMessage_Up(msg);
      return;
    }
    if (!irf || !irf->modalFl) return;
  }

  // Sends the message to the handler for this window's kind. Ids 23, 27 and 28 share one handler,
  // and id 45 takes nothing.
  switch (id) {
    case 6: getMessage_TopMenu(msg); break;
    case 7: getMessage_Menu_File(msg); break;
    case 25: getMessage_Menu_Image(msg); break;
    case 29: getMessage_Menu_Edit(msg); break;
    case 30: getMessage_Menu_Layer(msg); break;
    case 31: getMessage_Menu_Selection(msg); break;
    case 32: getMessage_Menu_View(msg); break;
    case 33: getMessage_Menu_Other(msg); break;
    case 55: getMessage_Menu_Filters(msg); break;
    case 69: getMessage_Recentfiles(msg); break;
    case 9: getMessage_Layers(msg); break;
    case 10: getMessage_BlendModes(msg); break;
    case 47: getMessage_rclickLayer(msg); break;
    case 52: getMessage_SelectLayer(msg); break;
    case 8: getMessage_Navigator(msg); break;
    case 37: getMessage_Ref(msg); break;
    case 15: getMessage_Tools(msg); break;
    case 18: getMessage_Up(msg); break;
    case 4: getMessage_ColorPicker(msg); break;
    case 60: getMessage_FastColorpicker(msg); break;
    case 36: getMessage_Swatches(msg); break;
    case 62: getMessage_Colorlib(msg); break;
    case 22: getMessage_Palette(msg); break;
    case 11: getMessage_Brushes(msg); break;
    case 23: case 27: case 28: getMessage_Custom1(msg); break;
    case 44: getMessage_Combobox(msg); break;
    case 46: getMessage_Polzunprop(msg); break;
    case 71: getMessage_Fontslist(msg); break;
    case 72: getMessage_Yesnocancel(msg); break;
    case 40: getMessage_About(msg); break;
    case 41: getMessage_NewVersion(msg); break;
    case 42: getMessage_Language(msg); break;
    case 45: break;
    default:
      // pending: the panels, dialogs and tool windows of the other subsystems get their own
      // handlers; until then they take the generic path
      getMessageGeneric(msg);
      break;
  }
}

void _wnd::getMessageGeneric(unsigned msg) {
  // Only a pop-up hides on an outside press. If it was the active window, it also drops the modal
  // flag so other windows take clicks again.
  if (msg == MSG_PRESSED_OUTSIDE) {
    if (popup) {
      visible = 0;
      if (irf && irf->activeWnd == id) irf->modalFl = false;
    }
    return;
  }
  if (msg == MSG_CONFIRM) {
    // Enter on a pop-up answers as a click of its button 0.
    if (!buttons.empty() && uiMessageTrace)
      uiMessageTrace("button", id, buttons[0].controlIndex, msg, true);
    return;
  }
  // A standard title bar is recognised by three leading buttons with controlIndex -1, as
  // createStandart makes them. Those three go through getMessageStandart, and the window's own
  // buttons start at index 3.
  if (captionHeight > 0 && buttons.size() >= 3 && buttons[0].controlIndex == -1) {
    getMessageStandart(msg);
    for (size_t i = 3; i < buttons.size(); i++) buttons[i].getMessage(msg);
  } else {
    for (_button& b : buttons) b.getMessage(msg);
  }
  for (_cheack& c : cheacks) c.getMessage(msg);
  for (_cheackbtn& c : cheackbtns) c.getMessage(msg);
  for (_polzun& p : polzuns) p.getMessage(msg);
  for (_edit& e : edits) e.getMessage(msg);
}

namespace {

using DrawFn = void (_wnd::*)();

// The drawing of each window kind that has content of its own; null for the kinds the
// placeholder in drawObjects still draws.
DrawFn ownDrawing(int id) {
  // Matches the message dispatch kind for kind, so each window with its own handler also draws its
  // own content.
  switch (id) {
    case 6: return &_wnd::drawObjects_TopMenu;
    case 7: return &_wnd::drawObjects_Menu_File;
    case 25: return &_wnd::drawObjects_Menu_Image;
    case 29: return &_wnd::drawObjects_Menu_Edit;
    case 30: return &_wnd::drawObjects_Menu_Layer;
    case 31: return &_wnd::drawObjects_Menu_Selection;
    case 32: return &_wnd::drawObjects_Menu_View;
    case 33: return &_wnd::drawObjects_Menu_Other;
    case 55: return &_wnd::drawObjects_Menu_Filters;
    case 69: return &_wnd::drawObjects_Recentfiles;
    case 9: return &_wnd::drawObjects_Layers;
    case 10: return &_wnd::drawObjects_BlendModes;
    case 47: return &_wnd::drawObjects_rclickLayer;
    case 52: return &_wnd::drawObjects_SelectLayer;
    case 8: return &_wnd::drawObjects_Navigator;
    case 37: return &_wnd::drawObjects_Ref;
    case 15: return &_wnd::drawObjects_Tools;
    case 18: return &_wnd::drawObjects_Up;
    case 4: return &_wnd::drawObjects_ColorPicker;
    case 60: return &_wnd::drawObjects_FastColorpicker;
    case 36: return &_wnd::drawObjects_Swatches;
    case 62: return &_wnd::drawObjects_Colorlib;
    case 22: return &_wnd::drawObjects_Palette;
    case 11: return &_wnd::drawObjects_Brushes;
    case 23: case 27: case 28: return &_wnd::drawObjects_Custom1;
    case 44: return &_wnd::drawObjects_Combobox;
    case 46: return &_wnd::drawObjects_Polzunprop;
    case 71: return &_wnd::drawObjects_Fontslist;
    case 72: return &_wnd::drawObjects_Yesnocancel;
    case 40: return &_wnd::drawObjects_About;
    case 41: return &_wnd::drawObjects_NewVersion;
    case 42: return &_wnd::drawObjects_Language;
    default: return nullptr;
  }
}

}  // namespace

bool _wnd::drawsOwnContent(int window) { return ownDrawing(window) != nullptr; }

void _wnd::drawObjects() {
  Crumb trail("drawObjects");
  // Windows without their own drawing get the placeholder, but only for ids 0 to 79 and never
  // while measuring is set.
  if (const DrawFn own = ownDrawing(id)) {
    (this->*own)();
  } else if (id >= 0 && id <= 79 && !measuring) {
    // pending: the other kinds draw their own content; until then their caption and controls
    if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
    // A standard title bar draws its caption with its buttons. Otherwise the text starts at x 8,
    // is cut to the width less 16, and its baseline sits a third of the font size below the
    // caption's middle.
    if (captionHeight > 0 && !caption.empty()) {
      if (buttons.size() >= 3 && buttons[0].controlIndex == -1)
        drawCaption();
      else if (irf)
        drawTextFit(8, captionHeight / 2 + irf->uiFontSize / 3, 1, themeColour(BLACK), caption,
                    width - 16);
    }
    // A rolled-up window shows only its caption.
    if (!rolled) {
      for (_button& b : buttons) b.draw();
      for (_cheack& c : cheacks) c.draw();
      for (_cheackbtn& c : cheackbtns) c.draw();
      for (_polzun& p : polzuns) p.draw();
      for (_edit& e : edits) e.draw();
    }
  }
  // Runs on every path, so a slider entry box being typed into is drawn over the window's content.
  editpolz.window = id;
  editpolz.drawactive();
}

void _wnd::getWidthHeight() {
  // The flag is cleared again right after the pass, so later drawObjects calls draw normally.
  measuring = 1;
  drawObjects();
  measuring = 0;
}

void _wnd::getWidthHeight_draw() {
  // The old flag is put back rather than cleared, so a call nested inside another pass leaves the
  // outer pass's setting intact.
  const bool saved = notRealDrawFl;
  notRealDrawFl = true;
  drawObjects();
  notRealDrawFl = saved;
}

// ---- Title bar ----

void _wnd::createStandart(int n) {
  // assign replaces every existing button and makes at least three. Button 0 closes the window
  // (icon 0), button 1 rolls it up (icon 15, a toggle shown with icon 16 when pressed), and button
  // 2 opens options (icon 14).
  buttons.assign(size_t(std::max(n, 3)), _button());
  const int icons[3] = {0, 15, 14};
  for (int i = 0; i < 3; i++) {
    _button& b = buttons[size_t(i)];
    b.w = b.h = 12;
    b.owner = id;
    b.icon = icons[i];
    // A controlIndex of -1 is the mark that getMessageGeneric and drawObjects test to treat the
    // first three buttons as title buttons.
    b.controlIndex = -1;
    b.iconColor = themeColour(BLACK);
  }
  buttons[1].toggle = true;
  buttons[1].iconPressed = 16;
  // pending: the window options pop-up (window 17) enables the options button; until then it
  // is drawn greyed and answers nothing.
  buttons[2].enabled = false;
  for (size_t i = 3; i < buttons.size(); i++) buttons[i].owner = id;
}

void _wnd::drawCaption() {
  if (buttons.size() < 3 || !irf) return;
  float bx = width;
  // Places the title buttons from right to left. For a width of 300 and 12-unit buttons, button 0
  // sits at x 279, button 1 at 263 and button 2 at 247, each centred on the caption less one unit.
  for (int i = 0; i < 3; i++) {
    _button& b = buttons[size_t(i)];
    bx = (i == 0 ? width - b.w - 9 : bx - b.w - 4);
    b.x = bx;
    b.y = captionHeight / 2 - b.h / 2 - 1;
  }
  // The roll button's look follows rolled, so it also stays right when rolled is changed somewhere
  // other than a click.
  buttons[1].pressed = rolled != 0;
  for (int i = 0; i < 3; i++) buttons[size_t(i)].drawByState();
  // With pack set, wtit draws the caption. Otherwise the text starts 5 units past a custom
  // window's extra button, or at x 11, on baseline 15.
  if (pack >= 0)
    wtit.drawCaption(pack);
  else
    drawText(captionStart() > 0 ? captionStart() + 5 : 11, 15, 1, themeColour(BLACK), caption);
}

float _wnd::captionStart() const {
  // Only the custom windows 23, 27 and 28 that have a fourth button move the caption text. In
  // every other case the result is 0, which drawCaption reads as the default start.
  if (!isCustomWnd(id) || buttons.size() <= 3) return 0;
  const _button& sw = buttons[3];
  return sw.x + sw.w;
}

void _wnd::getMessageStandart(unsigned msg) {
  // Pop-ups, fast windows and windows without three buttons have no title-bar behaviour here.
  if (popup || fastwnd.isEnableIdw(id) || buttons.size() < 3 || !irf) return;
  // lockFl blocks the roll and close buttons but not the options button.
  if (!irf->lockFl && buttons[1].getMessage(msg)) {
    rolled = rolled ? 0 : 1;
    redraw = 1;
    if (!rolled) setAnim(4);
    // A window docked in a margin asks that margin to re-place its windows, passing -1 when the
    // window rolls up and its own id when it unrolls.
    if (margin >= 0) irf->marg[margin].placeWndsSmart(rolled ? -1 : id);
  }
  // While a custom fill window is set, a press here returns before the close button is checked.
  if (buttons[2].getMessage(msg)) {
    if (irf->customFillWnd > 0) return;
    // pending: the options pop-up of this window (window 17) once it exists
  }
  // Closing a docked window also undocks it, clears the press state and sets tool back to
  // maintool. Closing ends customising if this window was the one being filled, and window 16 is
  // marked for redraw.
  if (!irf->lockFl && buttons[0].getMessage(msg)) {
    if (margin >= 0) {
      irf->marg_undock(id);
      irf->pressedFl = false;
      tool = maintool;
    }
    if (irf->customFillWnd == id) endCustomising();
    visible = 0;
    if (wnd) wnd[16].redraw = 1;
  }
}

// Only hides the window; unlike the close button, it neither undocks it nor touches tool.
void _wnd::close() { visible = 0; }

// ---- Colours ----

namespace {
// Compares RGB only, so two colours that differ just in alpha count as the same.
bool sameColour(const _rgbaf& a, const _rgbaf& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
void swapIf(_rgbaf& c, const _rgbaf& from, const _rgbaf& to) {
  if (sameColour(c, from)) c = to;
}
}  // namespace

// Every colour that matches from in RGB is replaced whole by to, alpha included. initColors are
// swapped too, so a later resetColors keeps the new colour.
void _wnd::setColor(_rgbaf from, _rgbaf to) {
  Crumb trail("setColor");
  for (_rgbaf& c : colors) swapIf(c, from, to);
  for (_rgbaf& c : initColors) swapIf(c, from, to);
  swapIf(frameColor, from, to);
  for (_button& b : buttons) {
    swapIf(b.iconColor, from, to);
    swapIf(b.toggledColor, from, to);
    swapIf(b.frameColor, from, to);
    swapIf(b.captionColor, from, to);
  }
  for (_cheack& c : cheacks) {
    swapIf(c.textColor, from, to);
    swapIf(c.frameColor, from, to);
  }
  for (_cheackbtn& c : cheackbtns) {
    swapIf(c.onColor, from, to);
    swapIf(c.ringColor, from, to);
    swapIf(c.captionColor, from, to);
    swapIf(c.offColor, from, to);
  }
  for (_polzun& p : polzuns) {
    swapIf(p.colour, from, to);
    swapIf(p.fillColour, from, to);
  }
  for (_edit& e : edits) swapIf(e.frameColour, from, to);
  redraw = 1;
}

// colors[1] is not restored here.
void _wnd::resetColors() {
  colors[0] = initColors[0];
  colors[2] = initColors[2];
  for (_button& b : buttons) b.frameColor = b.initFrameColor;
  redraw = 1;
}

// ---- Free functions ----

void swapArrange(int order) {
  // Moves the window holding draw position order to the top position, wndCount - 1, and shifts
  // everything above it down by one. For example, with orders 0 to 4, moving order 2 turns 3 into
  // 2 and 4 into 3, and the moved window takes 4.
  if (!wnd || !irf) return;
  const int top = irf->wndCount - 1;
  int moved = -1;
  for (int i = 0; i < irf->wndCount; i++)
    if (wnd[i].order == order) moved = i;
  if (moved < 0) return;
  for (int i = 0; i < irf->wndCount; i++)
    if (wnd[i].order > order) wnd[i].order--;
  wnd[moved].order = top;
}

void wndResizeStretch(int window) {
  if (!wnd || !irf || window < 0 || window >= irf->wndCount) return;
  // A fast window docked in a margin keeps its size.
  if (fastwnd.isEnableIdw(window) && wnd[window].margin >= 0) return;
  _wnd& w = wnd[window];
  const float s = Scale(window);
  // Converts the mouse movement from pixels to window units; at scale 2, a 10-pixel drag is 5
  // units.
  const float dx = (mousex - mouseoldx) / s, dy = (mousey - mouseoldy) / s;
  // toolArg 0 resizes both ways, 1 only the width and 2 only the height.
  if (irf->toolArg == 0 || irf->toolArg == 1) {
    if (tool == TOOL_WINDOW_RESIZE_LEFT) {
      // The left edge: the window grows to the left unless the width is clamped.
      const float before = w.width;
      // The width is clamped before x moves, so the left edge shifts by the change that actually
      // happened. For example, 200 minus 10 would give 190, but if the minimum is 195, x moves by
      // only 5 units times the scale.
      w.width -= dx;
      irf->wndSizeMinMax(w, true);
      w.x += (before - w.width) * s;
    } else {
      w.width += dx;
    }
  }
  if (irf->toolArg == 0 || irf->toolArg == 2) w.height += dy;
  // Clamps a second time, this time for the height change.
  irf->wndSizeMinMax(w, true);
  w.redraw = 1;
}

bool isWndVisible(int window) {
  if (!wnd || !irf || window < 0 || window >= irf->wndCount) return false;
  // A fast window counts as visible whatever its flags say.
  if (fastwnd.isEnableIdw(window)) return true;
  const _wnd& w = wnd[window];
  // A window with its visible flag set still counts as hidden while panels are off, unless it is a
  // pop-up or kept shown.
  return w.visible && (irf->panelsFl || w.popup || w.keepShown);
}

bool isCustomWnd(int window) { return window == 23 || window == 27 || window == 28; }

void showMenuWnd(int window, int x, int y) {
  if (!wnd || !irf || window < 0 || window >= irf->wndCount) return;
  _wnd& w = wnd[window];
  // Opens the window as a modal menu at (x, y). It is raised to the top of the drawing order and
  // made the active window, and it takes the pointer with the first cursor.
  w.visible = 1;
  w.setAnim(1);
  w.x = float(x), w.y = float(y);
  w.redraw = 1;
  swapArrange(w.order);
  irf->activeWnd = int16_t(window);
  irf->modalFl = true;
  tool = TOOL_OVER_WINDOW;
  setMyCursor(unsigned(irf->cursors[0]));
}

namespace {
const char kDefaultFace[] = "DejaVu Sans:style=Book";
}

// Values 1 and 4 look the face up by language pattern. Value 3 and every other value use the
// default face, with only the first numeric member differing between them.
_fontchoice interfaceFontChoice(int yaHei) {
  switch (yaHei) {
    case 1: return {":lang=zh", 11, 11};
    case 3: return {kDefaultFace, 6.8f, 0};
    case 4: return {":lang=ko", 11, 11};
    default: return {kDefaultFace, 6.2f, 0};
  }
}

// Held as a pointer so the font file lookup can be replaced; it starts as findInterfaceFontFile.
std::string (*fontFileLookup)(const std::string& pattern) = findInterfaceFontFile;
bool fontMissingTold = false;

void setWndsFont() {
  if (!wnd) return;
  // One face serves every window; a language change replaces it.
  static FTFont* font = nullptr;
  static std::string fontFile;
  const _fontchoice choice = interfaceFontChoice(YaHei);
  if (irf) {
    irf->textShift = choice.textShift;
    // A font size of 0 keeps the current interface size.
    if (choice.fontSize > 0) irf->uiFontSize = choice.fontSize;
  }
  const float size = irf ? irf->uiFontSize : 12;
  std::string file = fontFileLookup(choice.pattern);
  // missing is set before the fallback, so falling back to the default face still triggers the
  // one-time message.
  const bool missing = file.empty();
  if (missing && choice.pattern != std::string(kDefaultFace)) file = fontFileLookup(kDefaultFace);
  // A new face is created only when no face is loaded or the file has changed.
  FTFont* made = font && file == fontFile ? font : createInterfaceFont(file);
  // Told once per run: every later change would find the same face missing.
  if ((missing || !made) && !fontMissingTold) {
    fontMissingTold = true;
    MessageBoxW(0, L"Can not load font", L"Application", 0);
  }
  // The size is cut to a whole number of points, at 72 dpi.
  if (made) made->FaceSize(unsigned(size), 72);
  // All 80 windows share the face, so each one redraws.
  for (int i = 0; i < 80; i++) wnd[i].font = made, wnd[i].fontSize = size, wnd[i].redraw = 1;
  // The old face is deleted only after every window points to the new one. fontFile is cleared
  // after a failed load, so the next call tries again.
  if (made != font) delete font;
  font = made, fontFile = made ? file : std::string();
}

void windowTextureLimits(int id, int M, float& maxW, float& maxH, int& kind) {
  // Unlisted ids get the larger 4096 by 4096 limits with kind 1. M gives the full width to the
  // menu bar (6) and the tool bar (18).
  maxW = 1024, maxH = 1024, kind = 0;
  switch (id) {
    case 0: maxH = 4096; return;
    case 6: maxW = float(M), maxH = 128; return;
    case 9: case 11: maxH = 3072; return;
    case 15: case 62: maxH = 2048; return;
    case 18: maxW = float(M), maxH = 256; return;
    case 37: maxW = 2048, maxH = 2048; return;
    case 53: maxW = 512; return;
    case 67: maxW = 3072, maxH = 2048; return;
    case 1: case 4: case 8: case 16: case 22: case 23: case 27: case 28: case 36: case 70: return;
    case 57: kind = 3; return;
    case 58: case 59: maxW = 2048, maxH = 2048, kind = 3; return;
    case 3: case 10: case 41: case 44: case 50: case 51: case 60: case 65: case 69: case 72: case 76:
      maxW = 1024, maxH = 2048, kind = 2;
      return;
    default:
      maxW = 4096, maxH = 4096, kind = 1;
      return;
  }
}

int clampTextureLimit(int glMax) {
  // A query that gives nothing counts as the largest size.
  if (glMax <= 0) return 8192;
  // Keeps the limit between 4096 and 8192; for example, 16384 becomes 8192 and 2048 becomes 4096.
  return std::clamp(glMax, 4096, 8192);
}

int margWindowHeightFor(int H, int D, bool windowed) {
  // A windowed application uses at least 70% of the display height; with a display of 1080 and a
  // window of 700, the result is 756. Without that, a short window counts as 800 on displays
  // taller than 1000 or 500 on shorter ones. A display of exactly 1000 keeps H.
  if (windowed && 0.7 * D > H) return int(0.7 * D);
  if (H < 800 && D > 1000) return 800;
  if (H < 500 && D < 1000) return 500;
  return H;
}

int margWindowHeight() {
  // Counts as windowed only when irf exists and the main window is not maximised.
  return margWindowHeightFor(WindowHeight, DisplayHeight, irf ? irf->mainWndMaximized == 0 : false);
}

void createWndObj(int window) {
  if (!wnd || window < 0 || window > 79) return;
  _wnd& w = wnd[window];
  // The id is set before the builder runs, so the builder and the trace both see it.
  w.id = window;
  if (uiMessageTrace) uiMessageTrace("create", window, window, 0, false);
  switch (window) {
    case 6: w.createObj_TopMenu(); return;
    case 7: w.createObj_Menu_File(); return;
    case 25: w.createObj_Menu_Image(); return;
    case 29: w.createObj_Menu_Edit(); return;
    case 30: w.createObj_Menu_Layer(); return;
    case 31: w.createObj_Menu_Selection(); return;
    case 32: w.createObj_Menu_View(); return;
    case 33: w.createObj_Menu_Other(); return;
    case 55: w.createObj_Menu_Filters(); return;
    case 69: w.createObj_Recentfiles(); return;
    case 9: w.createObj_Layers(); return;
    case 10: w.createObj_BlendModes(); return;
    case 47: w.createObj_rclickLayer(); return;
    case 52: w.createObj_SelectLayer(); return;
    case 8: w.createObj_Navigator(); return;
    case 37: w.createObj_Ref(); return;
    case 15: w.createObj_Tools(); return;
    case 18: w.createObj_Up(); return;
    case 4: w.createObj_ColorPicker(); return;
    case 60: w.createObj_FastColorpicker(); return;
    case 36: w.createObj_Swatches(); return;
    case 62: w.createObj_Colorlib(); return;
    case 22: w.createObj_Palette(); return;
    case 11: w.createObj_Brushes(); return;
    case 23: w.createObj_Custom1(0); return;
    case 27: w.createObj_Custom1(1); return;
    case 28: w.createObj_Custom1(2); return;
    case 44: w.createObj_Combobox(); return;
    case 46: w.createObj_Polzunprop(); return;
    case 71: w.createObj_Fontslist(); return;
    case 72: w.createObj_Yesnocancel(); return;
    case 40: w.createObj_About(); return;
    case 41: w.createObj_NewVersion(); return;
    case 42: w.createObj_Language(); return;
    case 43:  // a free slot: pop-up defaults, never opened
      w.popup = 1;
      w.captionHeight = 0;
      return;
    default:
      break;
  }
  // pending: the createObj_ builders of the other kinds
  // Until its builder names it, a panel the View menu opens is titled as the menu names it.
  if (const std::wstring name = viewMenuName(window); !name.empty()) w.caption = name;
}
