#include "tools/_mtext.h"

void _mtext::calculateTimer() {
  // pending: blinks the caret of the edited text
}
