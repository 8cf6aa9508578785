// Brush icons.
#pragma once

class _brprev {
 public:
  int count = 0;
};

extern _brprev brprev;
