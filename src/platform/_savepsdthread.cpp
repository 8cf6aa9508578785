// Background document saver and its hand-shake with the main thread (declared in _savepsdthread.h).
#include "platform/_savepsdthread.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "files/_autosave.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_tsd-internal.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "render/_draw.h"

namespace {

// The bar of a wait for the saver: layers written out of the saved document's layers. Drawn a
// few times a second, not at every poll.
void drawSaveBar(const _savepsdthread& s, int docIndex) {
  using clock = std::chrono::steady_clock;
  static clock::time_point last;
  const clock::time_point now = clock::now();
  if (now - last < std::chrono::milliseconds(30)) return;
  last = now;
  if (!SDL_GL_GetCurrentContext()) return;  // no window to draw in (tools, tests)
  int total = 1;
  if (doc && docIndex >= 0 && docIndex < DOC_SLOTS && doc[docIndex].numOflayers > 0) total = doc[docIndex].numOflayers;
  drawProgressBar(s.saveProgress.load(), total, 300, 100, loc ? loc[621] : L"");
  static bool told = false;
  if (!told && std::getenv("TESSARO_TEST_HOLD_SAVE")) {
    told = true;
    std::fprintf(stderr, "Tessaro Studio: waiting for a save\n");
  }
}

// A scenario holds the writer until the file TESSARO_TEST_HOLD_SAVE names exists, so that it can
// look at the application while it waits for the save.
void holdForScenario() {
  const char* hold = std::getenv("TESSARO_TEST_HOLD_SAVE");
  if (!hold || !*hold) return;
  while (!std::filesystem::exists(hold)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

_savepsdthread::~_savepsdthread() {
  if (worker_.joinable()) worker_.join();
}

void _savepsdthread::joinFinished() {
  if (busy.load() == 0 && worker_.joinable()) worker_.join();
}

void _savepsdthread::finishSave() {
  joinFinished();
  if (written.exchange(0) == 0) return;
  const int di = startDoc_;
  startDoc_ = -1;
  if (!marksSaved_ || !doc || di < 0 || di >= DOC_SLOTS || !doc[di].layers) return;
  // A change made while the writer ran may be missing from the file.
  if (doc[di].changeCount == startChanges_) doc[di].modifiedState = 0;
}

bool _savepsdthread::savePsd_inBackground(const std::wstring& p) { return start(p, format == 0 ? Job::Psd : Job::Tsd); }

bool _savepsdthread::saveJpg_inBackground(const std::wstring& p) { return start(p, Job::Jpg); }

bool _savepsdthread::start(const std::wstring& p, Job job) {
  if (busy.load() != 0 || !doc || cd < 0 || cd >= DOC_SLOTS || !doc[cd].layers) return false;
  finishSave();
  _DOCUMENT& d = doc[cd];
  if (!d.renderData) {
    if (!changeDocMem()) return false;
    d.refresh();
    d.makeRenderData();
  }
  if (job != Job::Jpg) autosave.resetTimer();
  startDoc_ = cd;
  startChanges_ = d.changeCount;
  // Neither an autosave nor a snapshot is the user's save.
  marksSaved_ = job != Job::Jpg && !autosave.isAutosaving.load();
  written.store(0);
  docSaving.store(cd);
  busy.store(1);
  renderDataInUse.store(1);
  path = p;
  if (job == Job::Jpg) documentBlocks.clear();
  else documentBlocks = job == Job::Psd ? psdDocumentBlocks(cd) : tsdDocumentBlocks(d);
  worker_ = std::thread([this, job] {
    saveProgress.store(0);
    holdForScenario();
    bool ok = false;
    switch (job) {
      case Job::Psd: ok = savePsdFormat_THREAD(path.c_str()); break;
      case Job::Tsd: ok = saveTsdFormat_THREAD(path.c_str()); break;
      case Job::Jpg: ok = saveJpgFormat_THREAD(path.c_str()); break;
    }
    // A failed snapshot leaves the document as it was: it is told on the error output only.
    if (job == Job::Jpg && !ok)
      std::fprintf(stderr, "Tessaro Studio: can not write snapshot %s\n", wstringToString(path).c_str());
    (ok || job == Job::Jpg ? written : failed).store(1);
    // A scenario waits on this line for the autosave it then crashes after.
    if (ok && autosave.isAutosaving.load() && std::getenv("TESSARO_TEST_SETTLE"))
      std::fprintf(stderr, "Tessaro Studio: autosaved %s\n", wstringToString(path).c_str());
    autosave.isAutosaving.store(false);
    renderDataInUse.store(0);
    layerSaving.store(-1);
    docSaving.store(-1);
    busy.store(0);
  });
  return true;
}

void _savepsdthread::waitForFileSaving() {
  const int di = cd;
  while (busy.load() != 0 && docSaving.load() == di) {
    drawSaveBar(*this, di);
    _mthr::sleepForMicroseconds(100);
  }
  finishSave();
}

void _savepsdthread::waitForFileSaving_withHDD() {
  while (busy.load() != 0) {
    drawSaveBar(*this, docSaving.load());
    _mthr::sleepForMicroseconds(100);
  }
  finishSave();
}

void _savepsdthread::waitForRenderdataRelease() {
  while (renderDataInUse.load() != 0) _mthr::sleepForMicroseconds(100);
}

void _savepsdthread::waitForDclRelease() {
  const int32_t key = layerBusy.load();
  if (key == 0) return;
  const int di = (key - 1) / 1024, slot = (key - 1) % 1024;
  while (busy.load() != 0 && docSaving.load() == di && layerSaving.load() == slot) _mthr::sleepForMicroseconds(100);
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
  while (busy.load() != 0 && docSaving.load() == docIndex) {
    drawSaveBar(*this, docIndex);
    _mthr::sleepForMicroseconds(100);
  }
  finishSave();
}

void _savepsdthread::enterLayer(int docIndex, int slot) {
  const int32_t key = layerKey(docIndex, slot);
  for (;;) {
    layerSaving.store(slot);
    step(HandoverStep::WriterPublished, slot);
    if (layerBusy.load() != key) break;
    // The main thread holds this layer: step aside so its wait ends, and come back after it.
    layerSaving.store(-1);
    while (layerBusy.load() == key) _mthr::sleepForMicroseconds(100);
  }
  step(HandoverStep::WriterEntered, slot);
}

void _savepsdthread::leaveLayer(int slot) {
  step(HandoverStep::WriterLeft, slot);
  layerSaving.store(-1);
}

_savepsdthread::LayerEdit::LayerEdit(_savepsdthread& s, int docIndex, int slot)
    : s_(s), previous_(s.layerBusy.exchange(layerKey(docIndex, slot))) {
  s_.step(HandoverStep::EditorRaised, slot);
  s_.waitForDclRelease();
}

_savepsdthread::LayerEdit::~LayerEdit() { s_.layerBusy.store(previous_); }
