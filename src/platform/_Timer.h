// Microsecond stopwatch on the steady clock.
#pragma once
#include <cstdint>

class Timer {
 public:
  struct timeval_t {
    int64_t sec = 0;
    int64_t usec = 0;
  };
  // Cached results of the last getElapsedTimeInMicroSec call, in microseconds.
  double startTimeInMicroSec = 0;
  double endTimeInMicroSec = 0;
  // 1 after stop(), 0 after start(); decides whether elapsed time reads the clock.
  int32_t stopped = 0;
  timeval_t startCount;
  timeval_t endCount;

  void start();
  void stop();
  double getElapsedTimeInMicroSec();
  // Each of these reads the clock again through getElapsedTimeInMicroSec when the timer is
  // running.
  double getElapsedTimeInMilliSec() { return getElapsedTimeInMicroSec() * 0.001; }
  double getElapsedTimeInSec() { return getElapsedTimeInMicroSec() * 0.000001; }
  double getElapsedTime() { return getElapsedTimeInSec(); }
};

extern Timer MyTimer;
