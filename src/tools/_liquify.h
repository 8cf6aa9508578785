// Liquify.
#pragma once

class _liquify {
 public:
  // Nonzero holds back the mixing-pad swap: swapMustWait reads liq.active.
  int active = 0;
};

extern _liquify liq;
