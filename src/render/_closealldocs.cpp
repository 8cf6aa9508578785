#include "render/_closealldocs.h"

#include "platform/maincode.h"

void _closealldocs::start() {
  // pending: asks to save a recorded script and stops time-lapse recording before closing
  running = true;
}

void _closealldocs::calculate() {
  // pending: closes the documents one every third tick, asking about unsaved ones; with no
  // document questions yet the close-all ends at once
  if (running) onWndClose();
}
