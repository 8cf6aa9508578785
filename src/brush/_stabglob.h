// Global stabiliser settings and the pointer input-rate measurement.
#pragma once

class _stabglob {
 public:
  void calcMouseRate();
  void confirmGlobStabilizerToAllBrushes();
};

extern _stabglob stabglob;
