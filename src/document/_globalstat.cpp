// Application painting statistics (declared in _globalstat.h).
#include "document/_globalstat.h"

void _globalstat::load() {
  // pending: reads "stats.dat"
}

void _globalstat::calcTimer() {
  // pending: counts active painting time
}
