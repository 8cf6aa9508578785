// The message dispatch: every pointer and key message of the interface passes sendMessage, which
// decides whether the interface may see it, hands it to the active window and the margins, keeps
// track of the window under the pointer and moves, resizes and zooms windows.
#include <cmath>

#include "brush/_mazok.h"
#include "aids/_shiftdraw.h"
#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "render/_draw.h"
#include "transform/_crop.h"
#include "ui/_INTERFACE.h"
#include "ui/_wndtitle.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

extern int cd, cm;
extern int32_t DisplayHeight;

namespace {

// ---- What the dispatch reads of the other subsystems ----

bool strokeInProgress() {
  // A missing current document counts as no stroke; only a nonzero strokeActive on its canvas
  // makes this true.
  _DOCUMENT* d = currentDoc();
  return d && d->canvas.strokeActive.load() != 0;
}

// Only bit 0 of the tablet's buttonDown mask is read, and a null wacom reads as released, so every
// "held" gate below fails when there is no tablet object.
bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

bool shiftLineActive() { return shiftd.previewShown || shiftd.lineActive; }

bool cropMode() { return crop.active != 0; }

bool cropDrag() {
  // pending: the crop rectangle's drag flag once the crop tool is built
  return false;
}

// Like lassoDrawing and rectSelectDrag below, this reads the current document's cut record and is
// false when there is no current document.
bool freeTransform() {
  _DOCUMENT* d = currentDoc();
  return d && d->cut.active != 0;
}

bool lassoDrawing() {
  _DOCUMENT* d = currentDoc();
  return d && d->cut.lassoOn != 0;
}

bool rectSelectDrag() {
  _DOCUMENT* d = currentDoc();
  return d && d->cut.rectOn != 0;
}

// cm is checked to be 0 or 1 before it indexes mazok, and a null mazok reads as no stroke.
bool strokeRunning() { return mazok && (cm == 0 || cm == 1) && (mazok[cm].active.load() & 1) != 0; }

bool defkey(int entry) { return keyb && keyb->defkeyPressed(entry); }

// False when the palette window is hidden or rolled up; otherwise paletteRect is tested in the
// palette window's own coordinates.
bool pointerOnPad() {
  if (!irf || !wnd || !wnd[WND_PALETTE].visible || wnd[WND_PALETTE].rolled) return false;
  const float* r = irf->paletteRect;
  return irf->mouseInRect(r[0], r[1], r[2], r[3], WND_PALETTE);
}

// Keys outside 0..149 read as released rather than indexing past pressed.
bool keyDown(int key) { return keyb && key >= 0 && key < 150 && keyb->pressed[key] != 0; }

bool inList(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (v == s) return true;
  return false;
}

// Caps the size of a window drawn at its scale to its texture size in screen pixels.
void capToMaximum(_wnd& w) {
  // Example: at scale 1.25, k is 0.8, so a maxWidth of 500 caps width at 400 window units, which
  // draw as 500 screen pixels. Only the maxima are divided by the scale.
  const float k = 1.0f / Scale(w.id);
  if (w.width > w.maxWidth * k) w.width = w.maxWidth * k;
  if (w.height > w.maxHeight * k) w.height = w.maxHeight * k;
}

}  // namespace

// The rectangle is given in window units: it is offset by offsetX/offsetY, multiplied by the
// window's scale, then moved by the window's position (0, 0 when n is out of range). All four
// edges are inclusive. Example: scale 2, x 10, offsetX 0, window x 100 gives X0 = 120, and w 5
// covers 120..130.
bool _INTERFACE::mouseInRect(float x, float y, float w, float h, int n) {
  const float s = Scale(n);
  const float wx = (wnd && n >= 0 && n < wndCount) ? wnd[n].x : 0;
  const float wy = (wnd && n >= 0 && n < wndCount) ? wnd[n].y : 0;
  const float X0 = s * (x + float(offsetX)) + wx, Y0 = s * (y + float(offsetY)) + wy;
  return X0 <= mousex && mousex <= X0 + s * w && Y0 <= mousey && mousey <= Y0 + s * h;
}

// The same test as mouseInRect, made against the press position mousestartx/mousestarty instead of
// the current pointer.
bool _INTERFACE::startMouseInRect(float x, float y, float w, float h, int n) {
  const float s = Scale(n);
  const float wx = (wnd && n >= 0 && n < wndCount) ? wnd[n].x : 0;
  const float wy = (wnd && n >= 0 && n < wndCount) ? wnd[n].y : 0;
  const float X0 = s * (x + float(offsetX)) + wx, Y0 = s * (y + float(offsetY)) + wy;
  return X0 <= mousestartx && mousestartx <= X0 + s * w && Y0 <= mousestarty &&
         mousestarty <= Y0 + s * h;
}

bool _INTERFACE::isMenuWnds(int window) {
  switch (window) {
    case 7: case 25: case 29: case 30: case 31: case 32: case 33: case 55: return true;
    default: return false;
  }
}

// These are the windows isMenuWnds accepts; the active one stays open. Nothing is closed while the
// combobox window is active.
void _INTERFACE::closeMenuWnds() {
  if (activeWnd == WND_COMBOBOX) return;
  for (int n : {7, 25, 29, 30, 31, 32, 33, 55})
    if (n != activeWnd) wnd[n].visible = 0;
}

void _INTERFACE::disableTool() {
  // Only in windows 0, 23, 27 and 28, with no press held and defkey 38 down. The first slider
  // under the pointer switches the tool to TOOL_SLIDER_DISABLE.
  if (!inList(activeWnd, {0, 23, 27, 28}) || pressedFl || !defkey(38)) return;
  for (const _polzun& p : wnd[activeWnd].polzuns)
    if (mouseInRect(p.x, p.y, p.w, p.h, activeWnd)) {
      tool = TOOL_SLIDER_DISABLE;
      setMyCursor(unsigned(cursors[23]));
      return;
    }
}

void _INTERFACE::calcCursorForInputText(int mode) {
  if (activeWnd < 0 || activeWnd >= wndCount) return;
  std::vector<_edit>& edits = wnd[activeWnd].edits;
  // Mode 1 only sets the after-cursor 32 over any edit field. Other modes act only while typing
  // into the field that toolArg indexes, and return at once when toolArg is out of range.
  if (mode == 1) {
    for (const _edit& e : edits)
      if (mouseInRect(e.x, e.y, e.w, e.h, activeWnd)) setMyCursor_after(32);
    return;
  }
  if (tool != TOOL_TEXT_INPUT || toolArg < 0 || size_t(toolArg) >= edits.size()) return;
  const _edit& typing = edits[size_t(toolArg)];
  if (mouseInRect(typing.x, typing.y, typing.w, typing.h, activeWnd)) {
    setMyCursor(unsigned(cursors[32]));
    return;
  }
  for (size_t k = 0; k < edits.size(); k++)
    if (int(k) != toolArg && !mouseInRect(edits[k].x, edits[k].y, edits[k].w, edits[k].h, activeWnd))
      setMyCursor(unsigned(cursors[0]));
}

// The field restarts from its committed text with everything selected (selStart 0, caret and
// selEnd at the length). pressedFl stays set while typing, because sendMessage clears it on
// release only for other tools, and that keeps the hover search and resize handles in
// pointerHandling idle.
void _INTERFACE::startInputText(int window, int field) {
  _edit* e = findEdit(window, field);
  if (!e) return;
  toolArg = field;
  pressedFl = true;
  tool = TOOL_TEXT_INPUT;
  lastKey = 0;
  e->text = e->committed;
  e->caret = e->selEnd = e->length();
  e->selStart = 0;
  e->scroll = 0;
  e->caretVisible = 1;
  e->selAnchor = e->getPosByCoords();
  caretTimer = 0;
  wnd[window].redraw = 1;
}

void _INTERFACE::calcCursorForFastColorPicker() {
  // Only while the fast colour picker is active: over any visible window among the first 80 the
  // cursor is left alone, otherwise the after-cursor becomes 7.
  if (activeWnd != WND_FAST_COLORPICKER) return;
  for (int i = 0; i < 80; i++)
    if (wnd[i].visible && mouseInRect(0, 0, wnd[i].width, wnd[i].height, i)) return;
  setMyCursor_after(7);
}

// The minima are applied as given, the maxima divided by the window's scale, and the height
// maximum only when limitHeight is set. Returns true when either side changed.
bool _INTERFACE::wndSizeMinMax(_wnd& w, bool limitHeight) {
  const float k = 1.0f / Scale(w.id);
  const float ow = w.width, oh = w.height;
  if (w.width < w.minWidth) w.width = w.minWidth;
  if (w.width > w.maxWidth * k) w.width = w.maxWidth * k;
  if (w.height < w.minHeight) w.height = w.minHeight;
  if (limitHeight && w.height > w.maxHeight * k) w.height = w.maxHeight * k;
  return ow != w.width || oh != w.height;
}

void _INTERFACE::sendMessage(unsigned msg) {
  if (!wnd) return;
  Crumb trail("sendMessage");
  mtry.addToStrInt("msg", int(msg), false);

  // 1-8: gates. Messages that belong to another interaction are dropped silently.
  if (strokeInProgress() && cd != 0) return;
  mtry.addToStrLabel("1");
  if (shiftLineActive()) return;
  // Menus close on a press before the gates below, so a press that is later dropped still closes
  // them.
  if (msg == MSG_LBUTTON_DOWN) closeMenuWnds();
  if (inList(tool, {TOOL_DEFINE_KEY, TOOL_DEFINE_BRUSH_KEY, TOOL_DEFINE_SLIDER_MINUS, TOOL_DEFINE_SLIDER_PLUS,
                    TOOL_DEFINE_SLIDER_DIGITS, TOOL_DEFINE_COLOR_KEY}))
    return;
  // Hand, picker and zoom count as canvas drags only while the button is held; rotate-view, brush
  // resize and fit-preview count always. A modal window still receives messages during these.
  const bool canvasDrag = (tool == TOOL_HAND && held()) || tool == TOOL_ROTATE_VIEW ||
                          (tool == TOOL_COLOR_PICKER && held()) || (tool == TOOL_ZOOM && held()) ||
                          tool == TOOL_BRUSH_RESIZE || tool == TOOL_FIT_PREVIEW || cropDrag();
  if (canvasDrag && !modalFl) return;
  if (smove.active) return;
  mtry.addToStrLabel("2");
  // A polygon lasso lets messages through so that clicks can reach the interface; a freehand lasso
  // and a rectangle drag drop all of them.
  if (lassoDrawing() && !polygonLasso) return;
  if (rectSelectDrag()) return;
  mtry.addToStrLabel("3");
  if (held() && !lassoDrawing() && !modalFl &&
      inList(tool,
             {TOOL_MOVE_LAYER, TOOL_RECT_NEW, TOOL_RECT_ADD, TOOL_RECT_SUBTRACT, TOOL_LASSO_NEW,
              TOOL_LASSO_SUBTRACT, TOOL_LASSO_ADD, TOOL_GRADIENT, TOOL_LASSO_INTERSECT, TOOL_RECT_INTERSECT}))
    return;

  // 9: while cropping, drawing a lasso or transforming, only the tool options bar takes input.
  if ((cropMode() || lassoDrawing()) && activeWnd != WND_UP) activeWnd = -1;
  // A held drag of a transform handle that crosses the options bar is taken from the bar, so its
  // moves do not reach it.
  if (freeTransform() && activeWnd == WND_UP && held() && msg == MSG_MOUSE_MOVE &&
      inList(tool, {TOOL_TRANSFORM, TOOL_TRANSFORM_HANDLE, TOOL_TRANSFORM_ROTATE}))
    activeWnd = -1;

  // 10
  if (msg == MSG_LBUTTON_DOWN) blendArrowsFl = false;
  if (tool == TOOL_WINDOW_ZOOM && msg == MSG_LBUTTON_UP && activeWnd != -1) setMyCursor(cursors[0]);

  // 11
  savedScale = -1;
  if (activeWnd != -1) savedScale = savedScaleCopy = wnd[activeWnd].ownScale;
  const int a0 = activeWnd;

  // 12: the active window first.
  if (activeWnd != -1 && isWndVisible(activeWnd)) {
    _wnd& A = wnd[activeWnd];
    // A floating growActive window below scale 1 is shown at scale 1 for this one message;
    // endOfMessage restores savedScale afterwards.
    if (A.growActive && tool != TOOL_WINDOW_ZOOM && A.ownScale < 1 && A.margin < 0) {
      A.ownScale = 1;
      capToMaximum(A);
    }
    A.getMessage(msg);
    // A window that hid itself while handling the message is closed here.
    if (activeWnd != -1 && !wnd[activeWnd].visible) wnd[activeWnd].close();
    calcCursorForInputText(0);
  }

  // 13: then the docking margins, each able to stop the rest.
  for (int i = 0; i < 6; i++) {
    // Margins are skipped entirely during a transform, crop or lasso, and over a modal or popup
    // active window. Any margin returning false stops the rest.
    if (freeTransform() || cropMode() || lassoDrawing()) break;
    if (tool == TOOL_OVER_WINDOW && activeWnd != -1 && (modalFl || wnd[activeWnd].popup)) break;
    if (!marg[i].getMessage(msg)) break;
  }

  // 14
  mtry.addToStrLabel("4");
  if (msg == MSG_LBUTTON_UP) {
    // While typing, the release keeps pressedFl and handleCaptured, so the text field holds its
    // input.
    if (pressedFl && tool != TOOL_TEXT_INPUT) pressedFl = false;
    if (tool != TOOL_TEXT_INPUT) handleCaptured = false;
    trans.onLbuttonUp();
  }

  // 15
  mtry.addToStrLabel("5");
  switch (msg) {
    case MSG_LBUTTON_DOWN:
      if (modalFl && activeWnd != -1 &&
          !mouseInRect(0, 0, wnd[activeWnd].width, wnd[activeWnd].height, activeWnd) &&
          !wnd[WND_COMBOBOX].visible) {
        wnd[activeWnd].getMessage(MSG_PRESSED_OUTSIDE);
        if (activeWnd == WND_MENU_CONTROLS) wnd[WND_MENU_CONTROLS].getMessage(MSG_PRESSED_OUTSIDE);
        if (activeWnd != -1 && !wnd[activeWnd].visible) wnd[activeWnd].close();
      }
      if (activeWnd != -1) swapArrange(wnd[activeWnd].order);
      // A false return (the window zoom) ends the message before endOfMessage, which would
      // otherwise put the old ownScale back over the new zoom.
      if (!pointerHandling(msg)) return;
      break;
    case MSG_KEY_DOWN:
      return;
    case MSG_CONFIRM:
      if (modalFl && activeWnd != -1) {
        wnd[activeWnd].getMessage(MSG_CONFIRM);
        if (!wnd[activeWnd].visible) wnd[activeWnd].close();
      }
      break;
    case MSG_MOUSE_MOVE:
      if (!pointerHandling(msg)) return;
      break;
    default:
      break;
  }
  endOfMessage(a0);
}

// Step 16: a move or a press. False when the message ends here (the window zoom).
bool _INTERFACE::pointerHandling(unsigned msg) {
  // While lockFl is set, only windows 57, 58 and 59 may still be moved, resized or zoomed.
  const bool movable = !lockFl || inList(activeWnd, {57, 58, 59});
  const bool isPress = msg == MSG_LBUTTON_DOWN;

  // a. Window drag by its caption.
  if (movable && tool == TOOL_OVER_WINDOW && held() && activeWnd != -1) {
    _wnd& A = wnd[activeWnd];
    bool hit = false;
    // Unpacked windows are dragged by the caption between captionStart and a right margin of 25 or
    // 54 units. Modal and popup windows need captionDrag, and then the whole top strip is used, 20
    // units when captionHeight is 0. Packed windows use the title's empty zone.
    if (A.pack == -1) {
      if (!modalFl && !A.popup) {
        const float r = (activeWnd == WND_TOOLS || activeWnd == WND_WNDENABLES) ? 25 : 54;
        // a control at the left of the title bar is pressed, not dragged
        const float from = A.captionStart();
        hit = mouseInRect(from, 0, A.width - r - from, A.captionHeight, activeWnd) && !fastwnd.isEnableIdw(activeWnd);
      }
      if (A.captionDrag) {
        const float c = A.captionHeight == 0 ? 20 : std::trunc(A.captionHeight);
        hit = hit || mouseInRect(0, 0, A.width, c, activeWnd);
      }
    } else {
      hit = wtit.mouseInEmptyShapkaZone(activeWnd);
    }
    if (hit) pressedFl = true;
    if (isPress) {
      grabX = mousex - A.x;
      grabY = mousey - A.y;
    }
    if (pressedFl) {
      // dragX/dragY always track the pointer, but a docked window stays in place until getgipf of
      // its position and the drag position exceeds 10.
      if (msg == MSG_MOUSE_MOVE) {
        const float dx = mousex - mouseoldx, dy = mousey - mouseoldy;
        if (A.margin < 0) A.x += dx, A.y += dy;
        A.dragX += dx, A.dragY += dy;
      }
      const float d = getgipf(A.x, A.y, A.dragX, A.dragY);
      if (A.margin >= 0 && d > 10) {
        // Torn out of its column: the window jumps to the drag position as a floating window.
        marg_undock(activeWnd);
        A.x = A.dragX, A.y = A.dragY;
        const float s = Scale(activeWnd);
        // Example: with DisplayHeight 1000 and scale 1, a window 500 high exceeds 350 and is cut
        // to 350.
        if (s * A.height > 0.35f * float(DisplayHeight)) {
          A.height = 0.35f * float(DisplayHeight) / s;
          A.redraw = 1;
        }
      }
      if (A.margin < 0) snapWnd();
    }
  }

  // b. Resize.
  if (movable && (tool == TOOL_WINDOW_RESIZE || tool == TOOL_WINDOW_RESIZE_LEFT) && held() &&
      activeWnd != -1) {
    wndResizeStretch(activeWnd);
    pressedFl = true;
  }

  // c. Zoom by the top-left corner.
  mtry.addToStrLabel("6");
  if (movable && tool == TOOL_WINDOW_ZOOM && activeWnd != -1 && !fastwnd.isEnableIdw(activeWnd) && held()) {
    _wnd& A = wnd[activeWnd];
    pressedFl = true;
    // Example: a 40-pixel move gives a step of 0.1, negative when the pointer moved left or up at
    // all. The scale is then clamped to 0.5..1.5 and snapped to 1 within 0.003.
    float step = getgipf(mousex, mousey, mouseoldx, mouseoldy) / 400.0f;
    if (mousex < mouseoldx || mousey < mouseoldy) step = -step;
    A.ownScale += step;
    if (A.ownScale < 0.5f) A.ownScale = 0.5f;
    if (A.ownScale > 1.5f) A.ownScale = 1.5f;
    if (std::fabs(A.ownScale - 1.0f) < 0.003f) A.ownScale = 1.0f;
    capToMaximum(A);
    if (A.margin >= 0) {
      _marg& m = marg[A.margin];
      // A docked window widens its margin so that its minimum width still fits at the new scale.
      m.width = std::max(m.width, Scale(activeWnd) * A.minWidth);
      m.placeWnds();
    }
    A.redraw = 1;
    return false;
  }

  // d. Which window is under the pointer, from the top of the drawing order down.
  mtry.addToStrLabel("7");
  setMyCursor_after(-1);
  bool found = false;
  // L walks the drawing order from the top down, and the inner loop finds the window holding that
  // order. A failed test breaks only the inner loop, moving on to the next layer down, while found
  // stops both.
  for (int L = wndCount - 1; L >= 0 && !found; L--) {
    // A picker held by its key picks the canvas through the panels over it, except on the mixing
    // pad, which is a picture of its own to pick from.
    if (tool == TOOL_COLOR_PICKER && toolArg == -2 && maintool != TOOL_COLOR_PICKER && !pointerOnPad()) break;
    if ((tool == TOOL_HAND || tool == TOOL_ZOOM) && maintool != TOOL_ZOOM && maintool != TOOL_HAND) break;
    for (int j = 0; j < wndCount; j++) {
      _wnd& W = wnd[j];
      if (W.order != L) continue;
      if (!W.visible || pressedFl || strokeRunning()) break;
      // A rolled window is hit only within its caption height, unless fastwnd enables it.
      const float h = (W.rolled && !fastwnd.isEnableIdw(j)) ? W.captionHeight : W.height;
      if (!mouseInRect(0, 0, std::trunc(W.width), std::trunc(h), j)) break;
      if (!panelsFl && !W.popup && !W.keepShown && !fastwnd.isEnableIdw(j)) break;
      // During a transform only the options bar can be hit, and not while a transform handle is
      // being dragged across it.
      if (freeTransform() &&
          (j != WND_UP || (msg == MSG_MOUSE_MOVE && held() &&
                           inList(tool, {TOOL_TRANSFORM, TOOL_TRANSFORM_HANDLE, TOOL_TRANSFORM_ROTATE}))))
        break;
      if ((cropMode() || lassoDrawing()) && j != WND_UP) break;
      tool = TOOL_OVER_WINDOW;
      if (j != activeWnd && W.growActive && !(activeWnd != -1 && wnd[activeWnd].popup))
        swapArrange(W.order);
      const int before = activeWnd;
      if (!modalFl) activeWnd = int16_t(j);
      if (activeWnd != before && activeWnd != -1) wnd[activeWnd].redraw = 1;
      // The drag position restarts at the window's position, so the tear-out test in step a
      // measures from zero.
      if (activeWnd != -1) wnd[activeWnd].dragX = wnd[activeWnd].x, wnd[activeWnd].dragY = wnd[activeWnd].y;
      if (activeWnd == WND_PALETTE && (maintool == TOOL_COLOR_PICKER || defkey(14)))
        setMyCursor_after(7);
      else if (!cursorSetFl)
        setMyCursor_after(0);
      found = true;
      break;
    }
  }

  // e
  calcCursorForInputText(1);
  disableTool();

  // f. Resize handles of the active window.
  mtry.addToStrLabel("8");
  if (activeWnd != -1) {
    const int a = activeWnd;
    _wnd& A = wnd[a];
    const bool docked = A.margin >= 0;
    if (!((a == 15 || a == 16) && docked) && !pressedFl && A.resizable && a != 6 && a != 18 &&
        !held() && movable) {
      // Example: ScaleFactor 1.5 gives a corner size o of 13 and an edge width p of 9. Each later
      // hit overrides the earlier ones, and toolArg records the handle: 0 a corner, 1 a side, 2
      // the bottom.
      const float o = std::trunc(ScaleFactor() * 9);
      const float t = std::trunc(A.width - o);
      if (modalFl || A.popup) {
        tool = TOOL_OVER_WINDOW;
        setMyCursor_after(0);
      }
      if (mouseInRect(0, A.height - o, o, o, a))
        toolArg = 0, tool = TOOL_WINDOW_RESIZE_LEFT, setMyCursor_after(13);
      if (!docked) {
        const float p = std::trunc(o * 0.7f);
        if (a != 15 && mouseInRect(0, 30, p, A.height - 30 - p, a))
          toolArg = 1, tool = TOOL_WINDOW_RESIZE_LEFT, setMyCursor_after(5);
        if (a != 15 && mouseInRect(A.width - p, 30, p, A.height - 30 - o, a))
          toolArg = 1, tool = TOOL_WINDOW_RESIZE, setMyCursor_after(5);
        if (mouseInRect(o, A.height - p, A.width - 2 * o, p, a))
          toolArg = 2, tool = TOOL_WINDOW_RESIZE, setMyCursor_after(6);
        if (mouseInRect(t, A.height - o, o, o, a))
          toolArg = 0, tool = TOOL_WINDOW_RESIZE, setMyCursor_after(2);
      } else if (mouseInRect(o, A.height - o, t, o, a)) {
        toolArg = 0, tool = TOOL_WINDOW_RESIZE;
        setMyCursor_after(mouseInRect(o, A.height - o, t - o, o, a) ? 6 : 2);
      }
    }
  }

  // g
  calcCursorForFastColorPicker();
  if (activeWnd == WND_PALETTE &&
      mouseInRect(paletteRect[0], paletteRect[1], paletteRect[2], paletteRect[3], 22))
    setMyCursor_after((defkey(14) || defkey(45) || maintool == TOOL_COLOR_PICKER || palettePickFl) ? 7 : 3);

  // h. The zoom handle: the top-left 8 x 4 screen pixels.
  if (!lockFl && !pressedFl && activeWnd != -1) {
    _wnd& A = wnd[activeWnd];
    if ((!A.popup && !modalFl) || A.zoomable) {
      const float s = Scale(activeWnd);
      // Dividing by the scale keeps the handle 8 x 4 screen pixels at any window scale.
      if (mouseInRect(0, 0, 8 / s, 4 / s, activeWnd)) tool = TOOL_WINDOW_ZOOM, setMyCursor_after(4);
    }
  }

  // i
  setMyCursor_after_complete();

  // j. The pointer left every window: back to the chosen tool.
  mtry.addToStrLabel("9");
  // The pointer is over no window and nothing holds it, so the chosen tool and its cursor come
  // back and the window is deactivated.
  if (!found && !pressedFl && activeWnd != -1 && !modalFl && !strokeInProgress()) {
    tool = maintool;
    wnd[activeWnd].redraw = 1;
    activeWnd = -1;
    toolArg = -1;
    if (toolcursor >= 0 && toolcursor < 50) setMyCursor(cursors[toolcursor]);
  }
  return true;
}

// Step 17: the growActive scale lasts for one message; tool-specific cursors.
void _INTERFACE::endOfMessage(int a0) {
  mtry.addToStrLabel("10");
  // The window active at the start gets its saved scale back. It is redrawn when the active window
  // changed, or when it is a growActive window below scale 1 that is not animating.
  if (a0 != -1 && savedScale != -1) {
    _wnd& W = wnd[a0];
    W.ownScale = savedScale;
    if (a0 != activeWnd) {
      W.redraw = 1;
    } else if (activeWnd != -1) {
      const _wnd& A = wnd[activeWnd];
      if (A.growActive && tool != TOOL_WINDOW_ZOOM && A.ownScale < 1 && !A.animating) W.redraw = 1;
    }
  }
  // toolcursor outside 0..49 falls back to cursor 0 before cursors is indexed.
  const int tc = (toolcursor >= 0 && toolcursor < 50) ? toolcursor : 0;
  if (maintool == TOOL_TOOLTIP) setMyCursor(cursors[tc]);
  if (maintool == TOOL_INTERFACE_COLOR) {
    if (activeWnd == WND_COLOR_PICKER) return;
    setMyCursor(cursors[tc]);
  }
  if (activeWnd == WND_SWATCHES && (keyDown(123) || keyDown(8))) {
    // A modified click stores into the swatch: the fill cursor says so.
    if (const _sheet* s = sheetOf(WND_SWATCHES, 0); s && mouseInRect(s->x, s->y, s->w, s->h, WND_SWATCHES))
      setMyCursor(unsigned(cursors[9]));
  }
  if (activeWnd == WND_PALETTE && palettePickFl &&
      mouseInRect(paletteRect[0], paletteRect[1], paletteRect[2], paletteRect[3], 22))
    setMyCursor(cursors[7]);
  // The reference window's cursor follows the zoom key or tool first, then the picker key or tool,
  // and otherwise uses cursor 1.
  if (activeWnd == WND_REF && mouseInRect(ref.x, ref.y, ref.width, ref.height, WND_REF)) {
    if (defkey(35) || maintool == TOOL_ZOOM)
      setMyCursor(cursors[22]);
    else if (defkey(14) || maintool == TOOL_COLOR_PICKER)
      setMyCursor(cursors[7]);
    else setMyCursor(cursors[1]);
  }
}
