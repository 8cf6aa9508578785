// Window captions and pack tabs (declared in _wndtitle.h).
#include "ui/_wndtitle.h"

bool _wndtitle::mouseInEmptyShapkaZone(int) {
  // pending: hit test of the free part of a window pack's tab strip
  return false;
}
