// Synchronisation of the two strokes of a double brush.
#pragma once

class _sync {
 public:
  int32_t state = 0;
};

extern _sync* mysync;
