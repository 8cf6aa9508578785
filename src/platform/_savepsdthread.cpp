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

void _savepsdthread::waitForUndo(int record, int docIndex) {
  if (!doc || docIndex < 0 || docIndex >= DOC_SLOTS) return;
  if (busy.load() == 0 || docSaving.load() != docIndex) return;
  const _ctrlz& h = doc[docIndex].undoHistory;
  int kind = h.buf && record >= 0 && record < CTRLZ_RECORDS ? h.buf[record].type : -1;
  switch (kind) {
    case 0: case 1: case 8: case 10: case 11: case 14:
      return;  // current-layer pixels (guarded per layer), selection and layer settings
    default:
      break;
  }
  while (busy.load() != 0 && docSaving.load() == docIndex) _mthr::sleepForMicroseconds(100);
}
