// Brush categories.
#pragma once

class _brgroups {
 public:
  int current = 0;
};

extern _brgroups brgroups;
