// Snapping of moved layers.
#pragma once

class _lsnap {
 public:
  int on = 1;
};

extern _lsnap lsnap;
