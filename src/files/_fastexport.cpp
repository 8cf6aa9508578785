// Quick export (declared in _fastexport.h).
#include "files/_fastexport.h"

void _fastexport::calcTimer() {
  // pending: ages the quick-export result message
}
