// Spring-loaded tool shortcuts (declared in _holdkeys.h).
#include "windows/_holdkeys.h"

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "platform/_fps.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

void _holdkeys::set(int entry) {
  // Pressing the same table shortcut again while its hold runs keeps the saved tool and the time
  // held so far; a brush hold is always restarted.
  if (active && !isBrush && index == entry) return;
  index = entry;
  held = 0;
  active = true;
  savedMaintool = maintool;
  savedToolcursor = toolcursor;
  savedBrush = currentBrush;
  isBrush = false;
}

void _holdkeys::setBru(int b) {
  set(b);
  // Set after set(), which clears the flag; index then holds a brush number.
  isBrush = true;
}

void _holdkeys::calculate() {
  if (!active) return;
  // A long frame (a stall, a dialog) does not count as holding.
  if (FPSherz < 0.1) held += float(FPSherz);
  if (isBrush) {
    if (index < 0 || index >= numberOfBrushes) {
      active = false;
      return;
    }
    // While the shortcut stays down the hold goes on and nothing is restored.
    if (keyb && keyb->defkeybPressed(index)) return;
  } else {
    if (index < 0 || index >= SHORTCUT_SLOTS) {
      active = false;
      return;
    }
    if (keyb && keyb->defkeyPressed(index)) return;
  }
  const bool penDown = wacom && wacom->buttonDown.load();
  const bool lassoDrawing = doc && doc[cd].cut.lassoOn;
  // Only a hold longer than kHoldSeconds returns to the saved tool, so a short tap keeps the new
  // tool; a pen still down or a lasso being drawn also keeps it.
  if (!penDown && held > kHoldSeconds && !lassoDrawing) {
    maintool = tool = savedMaintool;
    toolcursor = savedToolcursor;
    if (irf && toolcursor >= 0 && toolcursor < 50) setMyCursor(irf->cursors[toolcursor]);
    if (irf && maintool == TOOL_BRUSH && savedBrush != currentBrush) irf->brushChange(savedBrush);
    if (wnd) wnd[18].redraw = 1;
  }
  // A release ends the hold either way.
  active = false;
}
