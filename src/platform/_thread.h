// Worker pool and the program's secondary threads.
//
// Defined in:
//   _thread.cpp       the pool and the secondary threads
//   _thread-jobs.cpp  the pool's job table
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/_bgloader.h"
#include "platform/_savepsdthread.h"
#include "platform/_wacomthread.h"

// Most workers the pool ever runs.
inline constexpr int MAX_WORKERS = 20;

// Job ids of the pool. 0..15 are the program's numbered jobs; JOB_FUNC runs the function handed to
// makeFunc (benchmarks and callers with a one-off parallel loop).
enum : int32_t {
  JOB_ADDLAYER = 0,
  JOB_MAKEUNDERLAYER = 1,
  JOB_FRAW_PREVIEW = 2,
  JOB_FRAW_CONFIRM = 3,
  JOB_CUTADDCUTDFINAL = 4,
  JOB_CUTADDCUTDFINALGIZMO = 5,
  JOB_IMAGERESIZE = 6,
  JOB_ADDLAYERAFTER = 7,
  JOB_MAKEUNDERLAYERFLPNG = 8,
  JOB_PUTGRADIENT = 9,
  JOB_FILLMERGE = 10,
  JOB_CTRLU_SET = 11,
  JOB_CTRLU_SETSELECTED = 12,
  JOB_CTRLB_SET = 13,
  JOB_CTRLB_SETSELECTED = 14,
  JOB_OVERLAYTEXTURE = 15,
  JOB_FUNC = 16,
};

// A view snapshot for stroke geometry computed off the live view.
class _locDocParams {
 public:
  float zoom = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float rotation = 0.0f;
  uint8_t mirror = 0;
  _locDocParams();
};

class _mthr {
 public:
  _wacomthread wthread;
  std::atomic<int32_t> done{0};           // workers that finished the current job
  std::thread threads[MAX_WORKERS];
  std::atomic<int32_t> go[MAX_WORKERS];   // 1 run the job now, 0 idle, -1 leave
  std::vector<int32_t> iparams;           // the current job's integer arguments
  uint8_t* bparam = nullptr;              // the current job's byte buffer (job 15)
  std::vector<float> fparams;             // the current job's float arguments
  std::atomic<int32_t> jobId{0};
  std::thread vsyncThread;
  std::atomic<int32_t> vsyncRun{0};
  std::atomic<int32_t> framePending{0};   // a finished frame waits to be presented
  std::atomic<int32_t> progress{0};       // units of work done, for progress bars
  std::thread bgThread;                   // live preview of the colour dialogs
  std::atomic<int32_t> bgRun{0};
  std::atomic<int32_t> bgStopped{0};
  _savepsdthread savepsd;
  _bgloader bgloader;
  int32_t activeThreads = 4;              // slices the current job is cut into
  int32_t threadsCount = 1;               // live workers: hardware threads, 1..20
  std::atomic<int32_t> liveRun{0};

  _mthr();
  ~_mthr();
  _mthr(const _mthr&) = delete;
  _mthr& operator=(const _mthr&) = delete;

  // Starts (or restarts) the live workers; returns the thread count.
  int startLiveThreads();
  // Stops the live workers and waits until every one has left.
  void stopLiveThreads();
  // Number of workers running now (0 when stopped).
  int liveWorkers() const { return running_.load(); }

  // Runs a job on all live workers and returns when all have finished. With no live workers, or
  // when called while another job runs, the job runs whole on the calling thread (worker -1).
  void make(int job);
  // As make, redrawing a modal progress bar while it waits; width 0 gives a 300 x 100 bar and an
  // empty text interface text 594. The progress counter is not reset here.
  void makeWithProgressBar(double total, int width, int height, const wchar_t* text, int job);
  // Runs fn(ctx, worker) as a pool job (JOB_FUNC), with the same rules as make.
  void makeFunc(void (*fn)(void* ctx, int worker), void* ctx);
  // Polls until the done counter reaches the active workers, sleeping us between looks.
  void waitForThreads(int us);

  // The slice [from, to) of total units that worker takes; worker -1 takes everything.
  void getSlice(int worker, int total, int* from, int* to) const;
  static void sliceOf(int worker, int total, int workers, int* from, int* to);

  static void sleepForMicroseconds(int n);
  static void sleepForMilisec(int n);

  void threadFunc(int i);
  void startThreadBg(int mode);
  void stopThreadBg();
  void threadBg(int mode);
  void vsyncFunc();

  // Runs job `job` for worker index `worker` on the calling thread.
  void runJob(int job, int worker);

 private:
  void startJob(int job);
  bool beginJob();
  std::atomic<int32_t> running_{0};
  std::atomic<int32_t> inJob_{0};
  void (*funcJob_)(void*, int) = nullptr;
  void* funcCtx_ = nullptr;
  // Frame drawn by makeWithProgressBar while it waits.
  void drawBar(double value, double total, int width, int height, const wchar_t* text);
};

extern _mthr mthr;

// True on the thread that constructed the pool, which is the program's main thread.
bool isMainThread();
