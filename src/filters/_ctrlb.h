// Brightness, contrast and colour balance.
#pragma once

class _ctrlb {
 public:
  int active = 0;
};

extern _ctrlb ctrlb;
