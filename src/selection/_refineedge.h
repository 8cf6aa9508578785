// Refine edge of the selection.
#pragma once

class _refineedge {
 public:
  int active = 0;
};

extern _refineedge refedge;
