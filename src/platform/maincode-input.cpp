// Input dispatch: pointer entry points, double click, wheel and the right button.
#include <atomic>
#include <cmath>
#include <cstdio>

#include "_includes.h"
#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "windows/_collib.h"
#include "platform/_wndids.h"

namespace {
constexpr float kPi = 3.14159265358979f;

void exchange(float& target, float value) { std::atomic_ref<float>(target).exchange(value); }

bool tabletHoldsStroke() { return mthr.wthread.handOver.load() == 1; }

// The drawing aids' handles take the pointer messages the interface leaves them: they come after
// it, so that its window under the pointer is known, and before the tools.
void aidsGetMessage(unsigned msg) {
  if (!doc) return;
  doc[cd].guides.getMessage(msg);
  doc[cd].ruler.getMessage(msg);
}

void redrawWindow(int id) {
  if (wnd) wnd[id].redraw = 1;
}

// The picker takes the colour under the pointer, except over the mixing palette, which picks by
// itself.
void pickUnderPointer(_DOCUMENT* d) {
  if (d && !(irf && irf->activeWnd == WND_PALETTE)) d->canvas.pickColor();
}

std::FILE* traceFile = nullptr;
}  // namespace

// ---- Input trace --------------------------------------------------------------------------------

bool inputTraceOpen(const std::string& path) {
  inputTraceClose();
  traceFile = std::fopen(path.c_str(), "w");
  if (!traceFile) std::fprintf(stderr, "Tessaro Studio: cannot write the input trace %s\n", path.c_str());
  return traceFile != nullptr;
}

void inputTraceClose() {
  if (traceFile) std::fclose(traceFile);
  traceFile = nullptr;
}

bool inputTraceOn() { return traceFile != nullptr; }

void inputTraceNote(const char* text) {
  if (!traceFile) return;
  std::fprintf(traceFile, "# %s\n", text);
  std::fflush(traceFile);
}

void sendInterfaceMessage(unsigned msg) {
  if (traceFile) {
    _point p = calPoint(mousex, mousey);
    std::fprintf(traceFile, "%u %.2f %.2f %.2f %.2f\n", msg, mousex, mousey, p.posX, p.posY);
    std::fflush(traceFile);
  }
  // Title bars see the pointer first: a drop on one makes a pack before a column can take it.
  if (msg == MSG_MOUSE_MOVE || msg == MSG_LBUTTON_DOWN || msg == MSG_LBUTTON_UP) wtit.getMessage(msg);
  if (irf) irf->sendMessage(msg);
}

// The canvas pixel under the pointer, ignoring the float noise of the view mapping; a point left
// of or above the canvas stays off it.
static int canvasPixel(double v) { return int(std::floor(std::round(v * 1e6) / 1e6)); }
static int canvasPixelX() { return canvasPixel(calPoint(mousex, mousey).posX); }
static int canvasPixelY() { return canvasPixel(calPoint(mousex, mousey).posY); }

// ---- Press snapshot -----------------------------------------------------------------------------

void _mouseFlags::set_onMouseDown() {
  activeWnd = irf ? irf->activeWnd : -1;
  someMenu = irf ? irf->popupFl : 0;
  tool = ::tool;
  maintool = ::maintool;
  _DOCUMENT* d = currentDoc();
  strokeActive = d ? uint8_t(d->canvas.strokeActive.load() & 1) : 0;
  redrawPending = d && d->needRedraw.load() != 0 ? 1 : 0;
  splitPending = d ? d->splitPending : 0;
  infinityTool = irf ? irf->infinitytool : 0;
  consumed = 0;
  result = -1;
}

bool _mouseFlags::isNormalClickOnCanvas() const {
  return activeWnd == -1 && someMenu == 0 && strokeActive == 0 && splitPending == 0 &&
         infinityTool == 0 && redrawPending == 0;
}

// ---- Pointer ------------------------------------------------------------------------------------

void onMouseMove(float x, float y) {
  Crumb crumb("onMouseMove");
  // The text tool, free transform, crop, liquify, title bars, guides, rulers, mirror, kaleidoscope
  // and colour range see the move here once they are built.
  tooltips.onMouseMove(x, y);
  // pending: tab previews and the document-space tools take message 512 here
  if (std::hypot(x - mouseoldx, y - mouseoldy) > 1.0f) {
    // pending: resets the interface's idle counter and the statistics' idle time
  }
  if (x == mousex && y == mousey) return;
  exchange(mouseoldx, mousex);
  exchange(mouseoldy, mousey);
  exchange(mousex, x);
  exchange(mousey, y);
  if (tabletHoldsStroke()) return;
  if (wacom && (!wacom->tiltSeen || !wacom->penInput)) {
    // A mouse has no tilt: the stroke dynamics get a pen held upright at the default angle.
    wacom->tiltDirection = kPi;
    wacom->tiltMagnitude = 60.0f;
    wacom->rotation = 0.0f;
  }
  if (wacom && wacom->buttonDown.load()) onMouseActiveMove(x, y);
  sendInterfaceMessage(MSG_MOUSE_MOVE);
  aidsGetMessage(MSG_MOUSE_MOVE);
  if (_DOCUMENT* d = currentDoc(); d && d->cut.active) d->cut.getMessage(MSG_MOUSE_MOVE);
  // The picker's options ask for a live pick while hovering.
  if (tool == TOOL_COLOR_PICKER && irf && irf->toolArg == -5 && doc) doc[cd].canvas.pickColor();
  // Painting follows the pointer without waiting for the next tick.
  if (mainInitFl) MyIdle();
}

void onMouseActiveMove(float x, float y) {
  _DOCUMENT* d = currentDoc();
  if (!d || (script && script->state == 0) || d->splitPending) return;
  _canvas& view = d->canvas;
  switch (tool) {
    case TOOL_HAND:
      view.offsetX += x - mouseoldx;
      view.offsetY += y - mouseoldy;
      break;
    case TOOL_ROTATE_VIEW:
      view.rotateCanvas(x, y);
      break;
    case TOOL_COLOR_PICKER:
      pickUnderPointer(d);
      break;
    case TOOL_ZOOM: {  // drag zoom: zoom about the press point by the horizontal drag
      float keep = view.zoomStep;
      float dx = mousex - mouseoldx;
      float sx = mousex, sy = mousey, ox = mouseoldx, oy = mouseoldy;
      exchange(mousex, mousestartx);
      exchange(mousey, mousestarty);
      view.zoomStep = std::fabs(dx) / 100.0f + 1.0f;
      if (dx > 0) view.canvasZoomIn(false);
      else view.canvasZoomOut(false);
      view.zoomStep = keep;
      exchange(mousex, sx);
      exchange(mousey, sy);
      mouseoldx = ox;
      mouseoldy = oy;
      break;
    }
    case TOOL_LIST_COAST:
      if (irf) irf->smove.move(1);
      break;
    default:
      // pending: layer move, brush drag resize and selection-outline drags
      break;
  }
}

bool onMouseDoubleClick(float, float) {
  bool overTopBar = irf && irf->activeWnd == kTopBarWindow;
  double limit = overTopBar ? kDoubleClickTopBarSeconds : kDoubleClickSeconds;
  bool isDouble = timer[3] > 0 && timer[3] < limit &&
                  std::hypot(mousestartx - oldmousestartx, mousestarty - oldmousestarty) < kDoubleClickDistance;
  if (!isDouble) {
    timer[3] = 0;
    return false;
  }
  if (timer[7] < kDoubleClickRepeatSeconds) {
    // A triple click is not a second double click.
    timer[3] = 0;
    timer[7] = 0;
    return false;
  }
  timer[3] = 0;
  timer[7] = 0;
  if (crop.active) {
    // pending: the crop tool applies its rectangle and ends on a double click
    return true;
  }
  if (irf && irf->activeWnd != -1) {
    sendInterfaceMessage(MSG_LBUTTON_DBLCLK);
    mouseFlags.consumed = 1;
    return true;
  }
  if (inputTraceOn()) {
    char note[96];
    std::snprintf(note, sizeof note, "double click over the canvas %.2f %.2f", mousex, mousey);
    inputTraceNote(note);
  }
  return false;
}

void onMouseLeftDown(float x, float y) {
  if (tabletHoldsStroke()) return;
  if (script && script->state == 0) return;
  Crumb crumb("onMouseLeftDown");
  myclone.clearPut();
  if (wacom) wacom->buttonDown.exchange(1);
  oldmousestartx = mousestartx;
  oldmousestarty = mousestarty;
  mousestartx = mousex;
  mousestarty = mousey;
  mouseFlags.set_onMouseDown();

  if (brush && brush->stabilizer.releasePending) {
    // A new press completes the delayed release of the previous stroke first.
    brush->stabilizer.releaseElapsed = brush->stabilizer.releaseDelay.max + 1;
    brush->calcReleaseDelay();
    if (wacom) wacom->buttonDown.exchange(1);
    brush->stabilizer.pressDuringRelease = true;
  }
  _DOCUMENT* d = currentDoc();
  if ((d && d->splitPending) || onMouseDoubleClick(x, y)) return;
  if (tool == TOOL_LIST_COAST && irf) irf->smove.move(4);
  // pending: title bars, the text tool, mirror, kaleidoscope and colour range take message 513
  // around the interface
  sendInterfaceMessage(MSG_LBUTTON_DOWN);
  aidsGetMessage(MSG_LBUTTON_DOWN);
  if (d && d->cut.active && irf && irf->activeWnd == -1) {
    d->cut.getMessage(MSG_LBUTTON_DOWN);
    d->cut.cutundo.getMessage(MSG_LBUTTON_DOWN);
  }
  if (cd == 0 && tool == TOOL_BRUSH) {
    // The mixing pad is painted through its own window.
    return;
  }
  switch (tool) {
    case TOOL_BRUSH:
      toolBrush_onMouseLeftDown(mousex, mousey);
      break;
    case TOOL_COLOR_PICKER:
      pickUnderPointer(d);
      break;
    case TOOL_LAYER_HIGHLIGHT:
      if (d) d->layerFastSelect(true);
      break;
    case TOOL_RECT_NEW: case TOOL_RECT_ADD: case TOOL_RECT_SUBTRACT: case TOOL_RECT_INTERSECT:
      if (d && cd != 0) d->cut.selectRectStart();
      break;
    case TOOL_LASSO_NEW: case TOOL_LASSO_ADD: case TOOL_LASSO_SUBTRACT: case TOOL_LASSO_INTERSECT:
      if (d && cd != 0) d->cut.selectLassoStart();
      break;
    case TOOL_WAND_NEW: case TOOL_WAND_ADD: case TOOL_WAND_SUBTRACT: case TOOL_WAND_INTERSECT:
      // pending: a press of the new-selection wand on the selection drags the selection instead
      if (d && cd != 0) d->Paint(canvasPixelX(), canvasPixelY());
      break;
    case TOOL_GRADIENT:
      if (d && cd != 0 && mouseFlags.isNormalClickOnCanvas()) gradglob.onPress();
      break;
    case TOOL_FIT_PREVIEW:
      // the place clicked is what the view shows when the preview ends
      if (d) d->fastPreview(true);
      break;
    default:
      // pending: layer move, brush drag resize, crop and duplicate-and-move act on the press here
      break;
  }
}

void onMouseLeftUp(float x, float y) {
  if (tabletHoldsStroke()) return;
  if (script && script->state == 0) {
    // A release during playback stops it and goes nowhere else.
    script->state = 1;
    redrawWindow(WND_SCRIPT);
    return;
  }
  Crumb crumb("onMouseLeftUp");
  if (wacom) wacom->buttonDown.exchange(0);
  sendInterfaceMessage(MSG_LBUTTON_UP);
  aidsGetMessage(MSG_LBUTTON_UP);
  reccol.addColor();
  if (irf) irf->wndDrag = 0;
  _DOCUMENT* d = currentDoc();
  if (d && d->cut.active) d->cut.cutundo.getMessage(MSG_LBUTTON_UP);
  if (d && d->cut.active && d->cut.overSelection) {
    d->cutAddcutdFastFinal();
    return;
  }
  switch (tool) {
    case TOOL_BRUSH:
      toolBrush_onMouseLeftUp(x, y);
      break;
    case TOOL_HAND:
    case TOOL_ROTATE_VIEW:
    case TOOL_ZOOM:
      redrawWindow(WND_NAVIGATOR);
      break;
    case TOOL_COLOR_PICKER:
      prevcolor = maincolor;
      redrawWindow(WND_COLOR_PICKER);
      break;
    case TOOL_LIST_COAST:
      if (irf) irf->smove.move(2);
      break;
    case TOOL_RECT_NEW: case TOOL_RECT_ADD: case TOOL_RECT_SUBTRACT: case TOOL_RECT_INTERSECT:
      if (d && d->cut.rectOn) {
        d->cut.selectRectStep();  // the end point where the pointer was let go
        d->selectRect();
        d->cut.rectOn = 0;
      }
      break;
    case TOOL_LASSO_NEW: case TOOL_LASSO_ADD: case TOOL_LASSO_SUBTRACT: case TOOL_LASSO_INTERSECT:
      if (d) d->cut.selectLassoEnd();
      break;
    case TOOL_FILL:
      if (d && cd != 0 && mouseFlags.isNormalClickOnCanvas() && mouseFlags.tool == tool)
        d->Fill(canvasPixelX(), canvasPixelY());
      break;
    case TOOL_GRADIENT:
      gradglob.onRelease(d && cd != 0 && mouseFlags.isNormalClickOnCanvas() && mouseFlags.tool == tool);
      break;
    case TOOL_LAYER_PICK:
      selectLayer();
      break;
    default:
      // pending: layer move, crop and the drop of layers on another document's tab finish here
      break;
  }
}

void onMouseWheel(float delta, bool smooth) {
  Crumb crumb("onMouseWheel");
  zoomRef(delta);  // the reference panel's picture, when the pointer is on it
  sendInterfaceMessage(delta > 0 ? MSG_WHEEL_UP : MSG_WHEEL_DOWN);
  _DOCUMENT* d = currentDoc();
  if (d) {
    bool overCanvas = (!irf || irf->activeWnd == -1) && d->canvas.strokeActive.load() == 0;
    bool modalTool = d->cut.active || ctrlb.active || ctrlu.active || fblur.active || crange.active || liq.active;
    if (overCanvas || modalTool) {
      float speed = opt.wheelZoomSpeed.max;
      smoothzoom = smooth ? speed * std::fabs(delta) / 10.0f : speed;
      d->canvas.zoomRequest = delta > 0 ? 1 : 2;
    }
  }
}

void onRightMouseDown() {
  Crumb crumb("onRightMouseDown");
  if (keyb) keyb->onKeyDown(KEY_RIGHT_BUTTON);
  fastwnd.onKeyPress();
  if (tool == TOOL_TEXT_INPUT) {
    if (irf) irf->lastKey = KEY_RIGHT_BUTTON;
    sendInterfaceMessage(MSG_KEY_DOWN);
  } else if (fastwnd.idw == -1) {
    if (keyb) keyb->sendCommand(true);
    sendInterfaceMessage(MSG_RBUTTON_DOWN);
    // I held: the right button lists the layers under the pointer (the right button's own key
    // press has just cleared the last typed letter, so the held key is what tells)
    const int aw = irf ? irf->activeWnd : -1;
    if (keyb && keyb->keyDown(KEY_I) && (aw == -1 || aw == WND_SELECT_LAYER)) selectLayer();
  }
}

void onRightMouseUp() {
  Crumb crumb("onRightMouseUp");
  if (keyb) keyb->onKeyUp(KEY_RIGHT_BUTTON);
  fastwnd.onKeyPress();
  if (tool != TOOL_TEXT_INPUT) {
    if (keyb) keyb->sendCommand(false);
    sendInterfaceMessage(MSG_RBUTTON_UP);
  }
}
