// Closing all documents on quit, asking about unsaved ones (declared in _closealldocs.h).
#include "windows/_closealldocs.h"

#include "document/_DOCUMENT.h"
#include "platform/maincode.h"
#include "windows/_mydialogbox.h"
#include "windows/_wnd.h"

void _closealldocs::start() {
  // pending: asks to save a recorded script and stops time-lapse recording before closing
  // lifted pixels go back first, so that a save from the close question keeps every pixel
  if (doc)
    for (int i = 0; i < DOC_SLOTS; i++)
      if (doc[i].cut.active) doc[i].cut.disableEsc();
  if (running) return;
  running = true;
  ticks = 0;
}

void _closealldocs::calculate() {
  if (!running) return;
  // A question is showing: its answer goes on with the close-all or ends it.
  if (mydialogbox.open) {
    // The box went away without an answer (replaced by another pop-up): that is no consent.
    if (wnd && !wnd[WND_YESNOCANCEL].visible) mydialogbox.takeResult(2);
    return;
  }
  if (!doc) onWndClose();
  // A stroke still drawing its tail or waiting out the brush's release delay has not reached
  // its layer yet, and the document does not count as modified until it has: closing now would
  // drop the stroke without asking.
  if (doc[cd].canvas.strokeActive.load() != 0) {
    ticks = 0;
    return;
  }
  if (++ticks < 3) return;
  ticks = 0;
  int first = -1, count = 0;
  for (int s = 1; s <= 9; s++)
    if (doc[s].layers) {
      if (first < 0) first = s;
      count++;
    }
  if (first < 0) onWndClose();
  _DOCUMENT& d = doc[first];
  if (d.modifiedState == 2) {
    d.closeDoc(first, true);  // asks; the answer closes it, or ends the close-all
    return;
  }
  // The last one would only be replaced by a fresh document: nothing is left to keep.
  if (count == 1) onWndClose();
  d.closeDoc(first, false);
}
