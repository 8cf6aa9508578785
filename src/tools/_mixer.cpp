// The colour-mixing pad, document 0 (declared in _mixer.h).
#include "tools/_mixer.h"

void _mixer::calcTimer() {
  // pending: switches the pad to the colour mode every 0.5 s
}

void _mixer::calcAutoUndo() {
  // pending: one undo step on the pad when requested
}
