// The value each source button of the controller pop-up (window 2) gives a control (declared in
// _wnd.h).
#include "windows/_wnd.h"

int controllerSourceValue(int k) {
  // pending: entry 14 + 30 k of the button table of window 2's source buttons.
  return k + 2;
}
