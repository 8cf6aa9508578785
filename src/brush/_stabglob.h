// Global stabiliser settings and the pointer input-rate measurement.
#pragma once

#include "brush/_brush.h"

class _stabglob {
 public:
  _stabilizer stabilizer;  // the settings of brushes that follow the global stabiliser

  void calcMouseRate();
  // Copies the fifteen preset fields (for parameters their `max`); strength is not one of them.
  static void stabilToStabil(_stabilizer& to, const _stabilizer& from);
  void confirmGlobStabilizerToAllBrushes();
};

extern _stabglob stabglob;
