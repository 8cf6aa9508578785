// The shortcut dispatcher: every key press and release ends here once the key table is updated.
#include <cmath>
#include <cstdio>

#include "brush/_brush.h"
#include "brush/_clone.h"
#include "aids/_shiftdraw.h"
#include "document/_DOCUMENT.h"
#include "selection/_colorrange.h"
#include "selection/_refineedge.h"
#include "platform/_messages.h"
#include "platform/_mouseFlags.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "filters/_ctrlb.h"
#include "filters/_ctrlu.h"
#include "filters/_fblur.h"
#include "filters/_fraw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

bool penDown() { return wacom && wacom->buttonDown.load(); }

void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

void setCursorSlot(int slot) {
  if (irf && slot >= 0 && slot < 50) setMyCursor(irf->cursors[slot]);
}

// Entries that hold a state while their keys are down. On a release only these are looked at
// again, so that letting go of one key of a combination never runs a shorter one-shot command
// (releasing Shift from Shift+Ctrl+i must not invert the layer).
bool holdsState(int i) {
  switch (i) {
    case 1: case 2: case 3: case 4: case 14: case 15: case 34: case 35: case 38:
    case 44: case 45: case 64: case 74: case 76: case 79:
      return true;
    default:
      return false;
  }
}

// The colour-balance, hue/saturation, blur, colour-range or refine-edge dialog is open; the last
// one of these in that order, or -1.
int openDialogWindow() {
  int w = -1;
  if (ctrlb.active) w = 24;
  if (ctrlu.active) w = 26;
  if (fblur.active) w = 54;
  if (refedge.active) w = 63;
  if (crange.active) w = 56;
  return w;
}

}  // namespace

void _keyboard::straightLineKey() {
  if (!defkeyPressed(KEY_ENTRY_STRAIGHT_LINE)) {
    shiftd.previewShown = shiftd.lineActive = false;
    return;
  }
  const bool ruler = doc && doc[cd].ruler.enabled;
  const bool overPad = irf && irf->activeWnd == WND_PALETTE;
  if (tool != TOOL_BRUSH || ruler || !shiftd.hasLineStart || shiftd.previewShown || shiftd.lineActive || overPad) return;
  shiftd.previewShown = true;
  shiftd.keyDownPointer[0] = mousex, shiftd.keyDownPointer[1] = mousey;
  shiftd.axisLock = std::fabs(mousex - mouseoldx) >= std::fabs(mousey - mouseoldy);
}

void _keyboard::sendCommandPolzuns(bool down) {
  if (!irf) return;
  if (!keyDown(KEY_SHIFT)) irf->shiftAnchorFl = false;
  if (tool == TOOL_SLIDER_DRAG && keyDown(KEY_SHIFT) && penDown() && down && !irf->shiftAnchorFl) {
    mousestartx = mousex;
    irf->shiftAnchorFl = true;
  }
  // pending: the slider hot keys of every visible window (Data/sliderskeys.dat)
}

void _keyboard::sendCommand(bool down) {
  sendCommandPolzuns(down);
  calcOldDefkey();
  myclone.clearPut();
  if (liq.active) {
    // pending: the liquify tool takes the keys (_liquify::keybSendCommand)
    return;
  }
  if (fraw && fraw->active) {
    // pending: the colour-correction tool takes the keys (_fraw::keybSendCommand)
    return;
  }
  bool fired = false;
  _DOCUMENT* d0 = doc ? &doc[cd] : nullptr;
  // pending: the layer highlight follows the keys (_shinelayers::onKeyboard)
  straightLineKey();
  if (d0 && d0->ruler.enabled && keyDown(KEY_SHIFT) && down && entries[KEY_ENTRY_RULER_DIRECTION].keys.unassigned())
    d0->ruler.changeShiftDirection();

  if (keyDown(KEY_ESC) && irf && irf->brushPickPopup && wnd) {
    swapArrange(wnd[0].order);
    irf->activeWnd = 0;
    irf->modalFl = false;
    irf->brushPickPopup = 0;
    dirty(0);
  }
  // Escape closes an open menu and does nothing else with that press.
  if (keyDown(KEY_ESC) && down && closeOpenMenus()) {
    releaseAll();
    return;
  }
  // pending: Escape resets the brush library's marks (_brushtool::resetAllBr_onEsc)
  if (keyDown(KEY_TAB) && down && irf) irf->tabForFileNew();
  if (defkeyPressed(127) && !penDown() && down && irf) {
    irf->panelsFl = !irf->panelsFl;
    irf->pressedFl = false;
  }

  // pending: the view's own busy flag and a text layer being edited hold the keys as well
  if (tool == TOOL_TEXT_INPUT) return;

  // pending: key definitions of the hot-key editor (tools 44, 45, 83) and of slider hot keys
  // (tools 68 to 72) take the keys here
  if (tool == TOOL_FIT_PREVIEW) {
    if (defkeyPressed(15)) return;
    tool = maintool;
    if (irf) irf->pressedFl = false;
    if (doc) doc[cd].fastPreview(false);
  }

  if (irf && ((onlyThisKeyPressed(KEY_SPACE) && irf->activeWnd != -1) || tool == TOOL_LIST_SCROLL))
    irf->sendMessage(MSG_KEY_DOWN);
  keybForSelectWhileEnlasso();
  // pending: curve-editor digits and arrow keys

  if (tool == TOOL_MOVE_LAYER && penDown()) {
    // pending: Shift locks the layer move to the axis it has moved along most
    return;
  }
  if (tool == TOOL_SELECTION_DRAG && penDown()) return;
  // pending: a crop rectangle being dragged holds the keys
  if (doc && doc[cd].cut.rectOn) return;

  _DOCUMENT* d = doc ? &doc[cd] : nullptr;
  const bool cutActive = d && d->cut.active;
  if (cutActive && down) {
    _cut& c = d->cut;
    const float z = d->canvas.zoom > 0 ? d->canvas.zoom : 1.0f;
    // one press moves one document pixel at any zoom
    if (keyDown(KEY_LEFT)) c.Move(z, 0);
    if (keyDown(KEY_UP)) c.Move(0, z);
    if (keyDown(KEY_RIGHT)) c.Move(-z, 0);
    if (keyDown(KEY_DOWN)) c.Move(0, -z);
    // undo and redo step through the frame's changes, not the document's history
    if (defkeyPressed(10)) c.cutundo.ctrlz();
    else if (defkeyPressed(12)) c.cutundo.ctrly();
    if (keyDown(KEY_CMD) && keyDown(KEY_SHIFT) && keyDown(KEY_ALT)) c.fitToCanvas();
    // pending: the warp key turns the mesh warp on and off
  }
  // pending: f, d and s held together toggle the frame-rate overlay
  if (d && d->cut.lassoKeyboardEvent()) return;
  if (keybForSelect(fired)) return;

  bool escHandled = false;
  if (keyDown(KEY_ESC)) {
    if (irf && irf->customFillWnd > 0) endCustomising();
    if (irf) {
      irf->sendMessage(MSG_PRESSED_OUTSIDE);
      const int a = irf->activeWnd;
      if (a >= 0 && a < 80 && wnd && !wnd[a].visible) wnd[a].close();
    }
    if (cutActive) d->cut.disableEsc();
    // pending: Escape drops the crop rectangle and shows the tooltip help
    releaseAll();
    escHandled = true;
  }
  if (!escHandled && (keyDown(KEY_ENTER) || defkeyPressed(13))) {
    if (cutActive) d->cutAddcutdFinal();
    // pending: Enter crops to the crop rectangle
    if (keyDown(KEY_ENTER) && irf && irf->activeWnd != -1 && irf->modalFl && !irf->pressedFl &&
        tool != TOOL_TEXT_INPUT)
      irf->sendMessage(MSG_CONFIRM);
  }

  // Only the view keys work while a dialog or the transform tool is open.
  const int dialog = openDialogWindow();
  if (d && (dialog >= 0 || maintool == TOOL_TRANSFORM)) {
    const bool inDialog = dialog >= 0;
    _canvas& c = d->canvas;
    for (int e = 3; e <= 4; e++) {
      if (defkeyPressed(e)) {
        c.zoomRequest = e - 2;
      } else if (c.zoomRequest == e - 2) {
        disableTool();
        if (inDialog) c.resetZoom();
      }
    }
    auto backToDialog = [&] {
      disableTool();
      if (!inDialog || !irf) return;
      irf->activeWnd = int16_t(dialog);
      tool = TOOL_OVER_WINDOW;
      setCursorSlot(0);
    };
    if (defkeyPressed(2)) {
      if (irf) irf->activeWnd = -1;
      c.canvasMove();
    } else if (tool == TOOL_HAND) {
      backToDialog();
    }
    if (defkeyPressed(35)) {
      if (irf) irf->activeWnd = -1;
      c.canvasFastZoom();
    } else if (tool == TOOL_ZOOM) {
      backToDialog();
    }
    if (defkeyPressed(8)) c.reverseCanvas();
    if (defkeyPressed(0)) d->centerCanvas();
    return;
  }
  if (d && d->ruler.shiftFastRulerKeyb(down)) return;
  // pending: the crop tool's view keys
  fastwnd.onKeyPress();
  // pending: colour-library, brush and slider shortcuts take their keys

  if (d && !defkeyPressed(3) && !defkeyPressed(4) && d->canvas.zoomRequest != 0) d->canvas.resetZoom();
  if (tool == TOOL_BRUSH_RESIZE && !defkeyPressed(64)) disableTool();
  if (keyDown(KEY_CMD) && cutActive) fired = true;

  for (int i = 0; i < SHORTCUT_COUNT; i++) {
    if (!(down || keyDown(KEY_CMD) || keyDown(KEY_SHIFT) || keyDown(KEY_ALT) || keyDown(KEY_SPACE) ||
          keyDown(KEY_SUPER)))
      break;
    if (entries[i].keys.unassigned() || !defkeyPressed(i)) continue;
    if (irf && irf->modalFl && i != 3 && i != 4) continue;
    if (irf && irf->pressedFl && penDown()) continue;
    if (altCtrlSkipDefkeys(i)) continue;
    if (!down && !holdsState(i)) continue;
    fired = true;
    if (inputTraceOn()) {
      char line[48];
      std::snprintf(line, sizeof line, "shortcut %d %s", i, down ? "down" : "up");
      inputTraceNote(line);
    }
    if (commandLog)
      commandLog(i, down);
    else
      runCommand(i, down);
  }

  bool anyDown = false;
  for (uint8_t p : pressed) anyDown |= p != 0;
  if (anyDown && fired) return;
  if (!down && !(irf && irf->pressedFl)) disableTool();
}

void _keyboard::disableTool() {
  _DOCUMENT* d = doc ? &doc[cd] : nullptr;
  if (!(irf && irf->modalFl)) {
    if (d && (d->canvas.zoomRequest != 0 || tool == TOOL_ZOOM)) d->canvas.resetZoom();
    if (tool == TOOL_BRUSH_RESIZE) {
      // pending: ends the brush's drag resize (_brush::sizeChange(1, true) when it was resized)
      dirty(0), dirty(57);
    }
    if (tool == TOOL_ROTATE_VIEW) {
      if (irf && d) irf->savedViewAngle = d->canvas.rotation;
      dirty(8);
    }
    bool outside = true;
    if (irf && irf->activeWnd >= 0 && irf->activeWnd < 80 && wnd) {
      const _wnd& w = wnd[irf->activeWnd];
      outside = !irf->mouseInRect(0, 0, w.width, w.height, irf->activeWnd);
    }
    if (outside) {
      // The pick target a picker key chose ends with its temporary picker.
      if (tool == TOOL_COLOR_PICKER && irf && irf->toolArg < -1) irf->toolArg = -1;
      tool = maintool;
      setCursorSlot(toolcursor);
    }
  }
  if (irf && irf->brushResizeKey) {
    irf->brushResizeKey = 0;
    if (!brushf.empty() && brushf.validIndex(currentBrush)) brushf[size_t(currentBrush)].sizeChange(1, true);
    dirty(0), dirty(57);
  }
}
