// The Undo and Redo commands of the menu and the shortcuts.
#include "document/_DOCUMENT.h"
#include "history/_ctrlz.h"
#include "platform/_try.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "platform/_wndids.h"

namespace {

void step(bool back) {
  if (!doc || cd < 0 || cd >= DOC_SLOTS) return;
  // With the mixing pad holding the input the step is the pad's.
  const bool onPad = irf && irf->activeWnd == WND_PALETTE;
  _DOCUMENT& d = doc[onPad ? 0 : cd];
  if (!d.layers) return;
  // The previous change has not reached the view yet, and this step's area would replace its
  // area: bring it to the view first.
  if (d.needRedraw.load() != 0) d.canvas.drawSubImage();
  // pending: the action recorder steps back or forward with the document (_script::undo/redo)
  if (d.splitPending) return;
  _ctrlz& h = d.undoHistory;
  Crumb crumb(back ? "ctrlz" : "ctrly");
  if (back)
    h.undo(h.num - 1, true);
  else
    h.undo(h.num, false);
  d.timelapse.needToMakeNow();
}

}  // namespace

void ctrlz() { step(true); }

void ctrly() { step(false); }
