// Painting statistics of one document (declared in _docstat.h).
#include "document/_docstat.h"

#include <chrono>
#include <ctime>

static double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static void localToday(int32_t& month, int32_t& day) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  month = tm.tm_mon + 1;
  day = tm.tm_mday;
}

// Defaults of the hooks from the header; start and openSecondsNow read time only through
// docstatClock, so replacing it changes both.
double (*docstatClock)() = steadySeconds;
void (*docstatToday)(int32_t&, int32_t&) = localToday;

void _docstat::start() {
  strokesNow = 0;
  activeNow = 0;
  openedAt = docstatClock();
}

double _docstat::openSecondsNow() const {
  const double s = docstatClock() - openedAt;
  // A clock that reads earlier than openedAt, such as one replaced after start, gives 0 rather
  // than a negative duration.
  return s > 0 ? s : 0;
}
