#include "platform/_savepsdthread.h"

#include "document/_DOCUMENT.h"
#include "files/_psd.h"
#include "files/_tsd.h"
#include "platform/_thread.h"

// pending: the progress bar shown while waiting.

_savepsdthread::~_savepsdthread() {
  if (worker_.joinable()) worker_.join();
}

void _savepsdthread::joinFinished() {
  if (busy.load() == 0 && worker_.joinable()) worker_.join();
}

void _savepsdthread::savePsd_inBackground(const std::wstring& p) {
  if (busy.load() != 0 || !doc || cd < 0 || cd >= DOC_SLOTS || !doc[cd].layers) return;
  joinFinished();
  _DOCUMENT& d = doc[cd];
  if (!d.renderData) {
    if (!changeDocMem()) return;
    d.refresh();
    d.makeRenderData();
  }
  docSaving.exchange(cd);
  busy.exchange(1);
  renderDataInUse.exchange(1);
  path = p;
  const int fmt = format;
  worker_ = std::thread([this, fmt] {
    saveProgress.exchange(0);
    bool ok = false;
    ok = fmt == 0 ? savePsdFormat_THREAD(path.c_str()) : saveTsdFormat_THREAD(path.c_str());
    if (!ok) failed.exchange(1);
    renderDataInUse.exchange(0);
    docSaving.exchange(-1);
    layerSaving.exchange(-1);
    busy.exchange(0);
  });
}

void _savepsdthread::waitForFileSaving() {
  while (busy.load() != 0) _mthr::sleepForMicroseconds(100);
  joinFinished();
}

void _savepsdthread::waitForFileSaving_withHDD() {
  while (busy.load() != 0) _mthr::sleepForMicroseconds(100);
  joinFinished();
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
