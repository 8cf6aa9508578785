#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/_thread.h"

namespace {

struct Slice {
  int worker, total, workers, from, to;
};

// Restores the pool to "stopped" whatever a test does.
class Pool : public ::testing::Test {
 protected:
  void TearDown() override {
    mthr.stopLiveThreads();
    mthr.threadsCount = saved_;
  }
  void start(int n) {
    mthr.threadsCount = n;
    mthr.startLiveThreads();
  }
  int saved_ = mthr.threadsCount;
};

// Each unit records the worker that did it, so overlaps and gaps show.
struct RowJob {
  std::vector<std::atomic<int>> hits;
  std::vector<std::atomic<int>> who;
  std::atomic<int> calls{0};
  std::atomic<int> byWorker[MAX_WORKERS + 1] = {};
  explicit RowJob(int rows) : hits(rows), who(rows) {
    for (auto& w : who) w = -2;
  }
  static void run(void* ctx, int worker) {
    auto* j = static_cast<RowJob*>(ctx);
    j->calls++;
    j->byWorker[worker < 0 ? MAX_WORKERS : worker]++;
    int from, to;
    mthr.getSlice(worker, int(j->hits.size()), &from, &to);
    for (int r = from; r < to; r++) {
      j->hits[r]++;
      j->who[r] = worker;
    }
  }
};

}  // namespace

TEST(PoolSlices, RowsPerWorker) {
  const Slice cases[] = {
      // 4 workers over 10 rows: 0-1, 2-3, 4-5, and the last takes the remainder 6-9
      {0, 10, 4, 0, 2}, {1, 10, 4, 2, 4}, {2, 10, 4, 4, 6}, {3, 10, 4, 6, 10},
      // fewer rows than workers: only the last worker has work
      {0, 3, 4, 0, 0}, {1, 3, 4, 0, 0}, {2, 3, 4, 0, 0}, {3, 3, 4, 0, 3},
      // one worker, and worker -1 on the calling thread, take everything
      {0, 7, 1, 0, 7}, {-1, 7, 4, 0, 7}, {-1, 0, 4, 0, 0},
      // a worker index beyond the pool gets nothing
      {5, 10, 4, 10, 10},
  };
  for (const Slice& c : cases) {
    int from = -99, to = -99;
    _mthr::sliceOf(c.worker, c.total, c.workers, &from, &to);
    EXPECT_EQ(from, c.from) << "worker " << c.worker << " of " << c.workers << ", " << c.total;
    EXPECT_EQ(to, c.to) << "worker " << c.worker << " of " << c.workers << ", " << c.total;
  }
}

TEST(PoolSlices, ThreadCountFromHardware) {
  EXPECT_GE(mthr.threadsCount, 1);
  EXPECT_LE(mthr.threadsCount, MAX_WORKERS);
}

TEST_F(Pool, FourWorkersTakeTheirRows) {
  start(4);
  ASSERT_EQ(mthr.liveWorkers(), 4);
  RowJob job(10);
  mthr.makeFunc(&RowJob::run, &job);
  EXPECT_EQ(mthr.activeThreads, 4);
  EXPECT_EQ(job.calls.load(), 4);
  const int expectWho[10] = {0, 0, 1, 1, 2, 2, 3, 3, 3, 3};
  for (int r = 0; r < 10; r++) {
    EXPECT_EQ(job.hits[r].load(), 1) << "row " << r;
    EXPECT_EQ(job.who[r].load(), expectWho[r]) << "row " << r;
  }
}

TEST_F(Pool, WithoutWorkersJobRunsOnCaller) {
  mthr.stopLiveThreads();
  RowJob job(10);
  mthr.makeFunc(&RowJob::run, &job);
  EXPECT_EQ(job.calls.load(), 1);
  EXPECT_EQ(job.byWorker[MAX_WORKERS].load(), 1);  // worker -1
  for (int r = 0; r < 10; r++) EXPECT_EQ(job.hits[r].load(), 1);
  // numbered jobs and the progress-bar variant take the same road instead of hanging
  mthr.make(JOB_PUTGRADIENT);
  mthr.makeWithProgressBar(100, 0, 0, L"", JOB_PUTGRADIENT);
}

TEST_F(Pool, OneWorkerTakesEverything) {
  start(1);
  RowJob job(9);
  mthr.makeFunc(&RowJob::run, &job);
  for (int r = 0; r < 9; r++) EXPECT_EQ(job.who[r].load(), 0);
}

TEST_F(Pool, RestartsLeaveEachIndexOnce) {
  // Every restart joins the old workers first: each job sees every index exactly once.
  for (int round = 0; round < 20; round++) {
    start(3 + round % 4);
    const int n = mthr.liveWorkers();
    ASSERT_EQ(n, 3 + round % 4);
    RowJob job(100);
    mthr.makeFunc(&RowJob::run, &job);
    EXPECT_EQ(mthr.done.load(), n);
    for (int k = 0; k < n; k++) EXPECT_EQ(job.byWorker[k].load(), 1) << "round " << round;
    for (int r = 0; r < 100; r++) ASSERT_EQ(job.hits[r].load(), 1);
  }
  mthr.stopLiveThreads();
  EXPECT_EQ(mthr.liveWorkers(), 0);
}

TEST_F(Pool, ManyJobsInARow) {
  start(4);
  std::atomic<long> sum{0};
  auto add = [](void* ctx, int worker) {
    int from, to;
    mthr.getSlice(worker, 1000, &from, &to);
    long s = 0;
    for (int i = from; i < to; i++) s += i;
    static_cast<std::atomic<long>*>(ctx)->fetch_add(s);
  };
  for (int i = 0; i < 500; i++) mthr.makeFunc(add, &sum);
  EXPECT_EQ(sum.load(), 500L * 999 * 1000 / 2);
}

TEST_F(Pool, NestedJobRunsInline) {
  start(2);
  struct Ctx {
    std::atomic<int> inner{0};
  } ctx;
  auto outer = [](void* c, int) {
    // a job that starts a job must not wait for workers that are busy running it
    mthr.makeFunc(+[](void* c2, int w) {
      if (w == -1) static_cast<Ctx*>(c2)->inner++;
    }, c);
  };
  mthr.makeFunc(outer, &ctx);
  EXPECT_EQ(ctx.inner.load(), 2);
}

TEST_F(Pool, UnknownJobIdFinishes) {
  start(2);
  mthr.make(99);
  mthr.make(-1);
  EXPECT_EQ(mthr.done.load(), 2);
}

TEST_F(Pool, ProgressBarJobWaitsForAll) {
  start(3);
  mthr.progress = 0;
  mthr.makeWithProgressBar(30, 0, 0, L"", JOB_PUTGRADIENT);
  EXPECT_EQ(mthr.done.load(), 3);
}

TEST(PoolPreview, StopReturnsAfterThreadLeft) {
  mthr.startThreadBg(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(mthr.bgStopped.load(), 0);
  mthr.stopThreadBg();
  EXPECT_EQ(mthr.bgStopped.load(), 1);
  // starting twice never leaves two preview threads behind
  mthr.startThreadBg(0);
  mthr.startThreadBg(0);
  mthr.stopThreadBg();
  EXPECT_EQ(mthr.bgStopped.load(), 1);
}

TEST(PoolSleep, NonPositiveDoesNotSleep) {
  auto t0 = std::chrono::steady_clock::now();
  _mthr::sleepForMicroseconds(0);
  _mthr::sleepForMicroseconds(-5);
  _mthr::sleepForMilisec(0);
  _mthr::sleepForMilisec(-1);
  // A negative count taken as a huge unsigned one would sleep for ages; the bound is loose
  // so that a loaded machine cannot fail it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}
