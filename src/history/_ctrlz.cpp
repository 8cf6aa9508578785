#include "history/_ctrlz.h"

void _ctrlz::clearAllCtrlzMemory() {
  // pending: frees every record and re-allocates an empty history
}

void _ctrlz::deleteBufSlow() {
  // pending: frees up to about 100 tiles of one record waiting in the deferred-free queue
}
