// Microsecond stopwatch on the steady clock (declared in _Timer.h).
#include "platform/_Timer.h"

#include <chrono>

// Steady-clock microseconds split into whole seconds and the remainder, e.g. 2500000 gives {2,
// 500000}.
static Timer::timeval_t nowSteady() {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return {us / 1000000, us % 1000000};
}

void Timer::start() {
  stopped = 0;
  startCount = nowSteady();
}

void Timer::stop() {
  stopped = 1;
  endCount = nowSteady();
}

double Timer::getElapsedTimeInMicroSec() {
  // While running, each call measures to now, so the result grows; after stop() it stays fixed at
  // the stop time.
  if (!stopped) endCount = nowSteady();
  startTimeInMicroSec = startCount.sec * 1000000.0 + startCount.usec;
  endTimeInMicroSec = endCount.sec * 1000000.0 + endCount.usec;
  return endTimeInMicroSec - startTimeInMicroSec;
}
