#include "platform/_savepsdthread.h"

#include "document/_DOCUMENT.h"
#include "platform/_thread.h"

// pending: the writer thread itself (own format, PSD, JPEG) and the progress bar shown while
// waiting; until it exists no save is ever running, so the waits below return at once.

void _savepsdthread::waitForFileSaving() {
  while (busy.load() != 0) _mthr::sleepForMicroseconds(100);
}

void _savepsdthread::waitForFileSaving_withHDD() {
  while (busy.load() != 0) _mthr::sleepForMicroseconds(100);
}

void _savepsdthread::waitForRenderdataRelease() {
  while (renderDataInUse.load() != 0) _mthr::sleepForMicroseconds(100);
}

void _savepsdthread::waitForDclRelease() {
  if (!doc) return;
  while (busy.load() != 0 && docSaving.load() == cd && layerSaving.load() == doc[cd].CL)
    _mthr::sleepForMicroseconds(100);
}
