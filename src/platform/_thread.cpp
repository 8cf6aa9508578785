// Worker pool and secondary threads (the pool's job table is in _thread-jobs.cpp).
#include "platform/_thread.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "document/_DOCUMENT.h"

namespace {
// Set during this file's static initialisation, so isMainThread is true only on the thread that
// ran it.
std::thread::id g_mainThread = std::this_thread::get_id();
}

bool isMainThread() { return std::this_thread::get_id() == g_mainThread; }

// ---------------------------------------------------------------------------------------------
// Tablet-packet thread slot

void _wacomthread::runThread() {
  // Tablet packets are read by the event loop here; the thread slot stays idle.
  run = false;
  // With run and handOver cleared, doEnableNow returns early and _locDocParams reads the live
  // canvas.
  handOver.store(0);
  busy.store(0);
}

void _wacomthread::stopThread() {
  run = false;
  handOver.store(0);
  busy.store(0);
}

void _wacomthread::wacomThreadFunc() {}

void _wacomthread::waitWhileFuncEnding() {
  while (busy.load() == 1) {
    int one = 1;
    handOver.compare_exchange_strong(one, 0);
    std::this_thread::yield();
  }
}

// handOver is stored after the view fields, so a reader that loads 1 also sees the filled
// snapshot.
void _wacomthread::doEnableNow() {
  if (!run || !doc) return;
  const _canvas& c = doc[cd].canvas;
  zoom = c.zoom;
  offsetX = c.offsetX;
  offsetY = c.offsetY;
  rotation = c.rotation;
  mirror = doc[cd].viewMirrored;
  handOver.store(1);
}

// Uses the snapshot while handOver is 1, and otherwise the current document's canvas. With no
// documents, the fields keep zoom 1 and offsets 0.
_locDocParams::_locDocParams() {
  if (mthr.wthread.handOver.load() == 1) {
    const _wacomthread& w = mthr.wthread;
    zoom = w.zoom;
    offsetX = w.offsetX;
    offsetY = w.offsetY;
    rotation = w.rotation;
    mirror = w.mirror;
  } else if (doc) {
    const _canvas& c = doc[cd].canvas;
    zoom = c.zoom;
    offsetX = c.offsetX;
    offsetY = c.offsetY;
    rotation = c.rotation;
    mirror = doc[cd].viewMirrored;
  }
}

// ---------------------------------------------------------------------------------------------
// Pool

_mthr::_mthr() {
  for (auto& g : go) g.store(0);
  unsigned hw = std::thread::hardware_concurrency();
  // hardware_concurrency may report 0, which gives 1 worker; 32 hardware threads give 20.
  threadsCount = std::clamp<int>(static_cast<int>(hw), 1, MAX_WORKERS);
  activeThreads = 4;
}

// The preview and vsync threads are joined before the workers, because they loop on flags alone.
_mthr::~_mthr() {
  stopThreadBg();
  vsyncRun.store(0);
  if (vsyncThread.joinable()) vsyncThread.join();
  stopLiveThreads();
}

// If creating a thread throws after three workers have started, running_ becomes 3 so that
// stopLiveThreads joins exactly those before rethrowing.
int _mthr::startLiveThreads() {
  // The old workers are joined before new ones start, so no two workers ever share an index.
  stopLiveThreads();
  liveRun.store(1);
  int started = 0;
  try {
    for (int i = 0; i < threadsCount; i++) {
      // The flag is reset before the thread starts so that the new worker blocks in wait instead
      // of running a stale job.
      go[i].store(0);
      threads[i] = std::thread(&_mthr::threadFunc, this, i);
      started++;
    }
  } catch (...) {
    running_ = started;
    stopLiveThreads();
    throw;
  }
  running_ = started;
  return threadsCount;
}

// -1 with a notify wakes each worker out of wait(0). After the joins, the flags return to 0 so a
// restart begins idle.
void _mthr::stopLiveThreads() {
  liveRun.store(0);
  for (int i = 0; i < running_; i++) {
    go[i].store(-1);
    go[i].notify_all();
  }
  for (int i = 0; i < running_; i++)
    if (threads[i].joinable()) threads[i].join();
  for (int i = 0; i < running_; i++) go[i].store(0);
  running_ = 0;
}

// wait(0) blocks while the flag is 0, and a wake-up that still reads 0 loops back. The worker
// clears its own flag before counting itself done.
void _mthr::threadFunc(int i) {
  for (;;) {
    go[i].wait(0);
    int g = go[i].load();
    if (g < 0 || liveRun.load() == 0) return;
    if (g == 0) continue;
    runJob(jobId.load(), i);
    go[i].store(0);
    done.fetch_add(1);
    done.notify_all();
  }
}

// The compare-exchange of inJob_ from 0 to 1 admits one caller. A nested call from runJob, or a
// second thread, gets false and runs the job itself as worker -1.
bool _mthr::beginJob() {
  // Jobs never nest and only one caller starts a job at a time; anyone else runs inline.
  if (running_ <= 0 || liveRun.load() == 0) return false;
  int32_t idle = 0;
  return inJob_.compare_exchange_strong(idle, 1);
}

// done is zeroed and jobId stored before any flag is raised, so every woken worker reads the right
// job and no finish is lost. activeThreads also sets how many slices getSlice cuts.
void _mthr::startJob(int job) {
  activeThreads = running_;
  done.store(0);
  jobId.store(job);
  for (int k = 0; k < activeThreads; k++) {
    go[k].store(1);
    go[k].notify_one();
  }
}

void _mthr::make(int job) {
  if (!beginJob()) {
    runJob(job, -1);
    return;
  }
  startJob(job);
  // Sleeps on each value of done until it reaches activeThreads. Only then is inJob_ released for
  // the next job.
  for (int d = done.load(); d < activeThreads; d = done.load()) done.wait(d);
  inJob_.store(0);
}

void _mthr::makeFunc(void (*fn)(void*, int), void* ctx) {
  if (!fn) return;
  if (!beginJob()) {
    fn(ctx, -1);
    return;
  }
  funcJob_ = fn;
  funcCtx_ = ctx;
  startJob(JOB_FUNC);
  for (int d = done.load(); d < activeThreads; d = done.load()) done.wait(d);
  // The function pointer is cleared only after every worker has returned from it.
  funcJob_ = nullptr;
  funcCtx_ = nullptr;
  inJob_.store(0);
}

// Polls every millisecond and redraws when progress has moved more than 10 units from the last
// drawn value, so going from 0 to 11 draws and going to 5 does not.
void _mthr::makeWithProgressBar(double total, int width, int height, const wchar_t* text,
                                int job) {
  if (width == 0) {
    width = 300;
    height = 100;
  }
  if (!beginJob()) {
    runJob(job, -1);
    return;
  }
  startJob(job);
  int lastDrawn = 0;
  while (done.load() < activeThreads) {
    sleepForMilisec(1);
    int p = progress.load();
    if (p - lastDrawn > 10 || lastDrawn - p > 10) {
      drawBar(p, total, width, height, text);
      lastDrawn = p;
    }
  }
  inJob_.store(0);
}

// A us of 0 or less yields instead of sleeping.
void _mthr::waitForThreads(int us) {
  while (done.load() < activeThreads) {
    if (us > 0)
      sleepForMicroseconds(us);
    else
      std::this_thread::yield();
  }
}

// For a total of 10 and 3 workers, the share is 3, giving [0,3), [3,6) and [6,10); the last worker
// takes the remainder. An index past the workers gets the empty [total, total).
void _mthr::sliceOf(int worker, int total, int workers, int* from, int* to) {
  if (total < 0) total = 0;
  if (workers < 1) workers = 1;
  if (worker < 0) {
    *from = 0;
    *to = total;
    return;
  }
  if (worker >= workers) {
    *from = *to = total;
    return;
  }
  int share = total / workers;
  *from = worker * share;
  *to = worker == workers - 1 ? total : *from + share;
}

void _mthr::getSlice(int worker, int total, int* from, int* to) const {
  sliceOf(worker, total, activeThreads, from, to);
}

void _mthr::sleepForMicroseconds(int n) {
  if (n > 0) std::this_thread::sleep_for(std::chrono::microseconds(n));
}

void _mthr::sleepForMilisec(int n) {
  if (n > 0) std::this_thread::sleep_for(std::chrono::milliseconds(n));
}

// ---------------------------------------------------------------------------------------------
// Preview thread of the colour dialogs

void _mthr::startThreadBg(int mode) {
  // The previous preview thread is joined first, so only one runs at a time.
  stopThreadBg();
  bgStopped.store(0);
  bgRun.store(1);
  bgThread = std::thread(&_mthr::threadBg, this, mode);
}

// The join returns once threadBg wakes from its 100 µs sleep and sees bgRun at 0.
void _mthr::stopThreadBg() {
  bgRun.store(0);
  if (bgThread.joinable()) bgThread.join();
}

void _mthr::vsyncFunc() {
  // Frames are presented on the main thread (a GL context belongs to one thread); the flag is
  // answered at once so that code waiting for the present never stalls.
  while (vsyncRun.load() == 1) {
    sleepForMicroseconds(100);
    framePending.store(0);
  }
}
