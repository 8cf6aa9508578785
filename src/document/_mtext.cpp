// Text of a text layer (declared in _mtext.h).
#include "document/_mtext.h"

void _mtext::calculateTimer() {
  // pending: blinks the caret of the edited text
}
