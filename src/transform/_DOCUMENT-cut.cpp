// Floating-selection drawing of the document, called by the display compositor.
#include "document/_DOCUMENT.h"

void _DOCUMENT::cutAddcutdFast() {
  // pending: draws the floating pixels over renderData (or fills cutMask for mask layers)
}
