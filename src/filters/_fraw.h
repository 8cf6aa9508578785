// The colour-correction tool.
#pragma once

class _fraw {
 public:
  int active = 0;
};

extern _fraw* fraw;
