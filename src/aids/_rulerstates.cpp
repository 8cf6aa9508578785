// The ruler, symmetry and guide set-ups of a document (declared in _rulerstates.h).
#include "aids/_rulerstates.h"

#include "document/_DOCUMENT.h"
#include "platform/maincode.h"

void _rulerstates::onThirstEnable() {
  if (!doc || !states.empty()) return;
  _DOCUMENT& D = doc[cd];
  // Until the set-ups are kept, the list stays empty: the aids are placed on their first use only,
  // so switching an aid off and on keeps where the user put it.
  if (!D.rulersFirstUse) return;
  D.rulersFirstUse = 0;
  D.guides.resetPosition();
  D.ruler.resetPosition();
  D.rulerPlacePending = 0;
  // pending: the symmetry takes the last axes and rows values and its centre, and the first
  // set-up is stored (addState(0))
}
