#include "render/_closealldocs.h"

#include "document/_DOCUMENT.h"
#include "platform/maincode.h"
#include "render/_mydialogbox.h"
#include "windows/_wnd.h"

void _closealldocs::start() {
  // pending: leaves quick mask, asks to save a recorded script and stops recording
  if (doc) {
    // Unchanged documents other than the current one go at once; the rest, one by one, asking.
    for (int s = 1; s <= 9; s++)
      if (s != cd && doc[s].layers && doc[s].modifiedState != 2) doc[s].closeDoc(s, false);
    if (wnd) wnd[6].redraw = 1;
  }
  ticks = 0;
  running = true;
}

void _closealldocs::calculate() {
  if (!running || mydialogbox.open) return;
  if (!doc) {
    running = false;
    onWndClose();
    return;
  }
  if (++ticks < 3) return;
  ticks = 0;
  int open = 0;
  for (int s = 1; s <= 9; s++)
    if (doc[s].layers) open++;
  // pending: the time-lapse permission to record the replacement document is off during the
  // last close.
  doc[cd].closeDoc(cd, true);
  if (open <= 1 && !mydialogbox.open) {
    running = false;
    onWndClose();
  }
}
