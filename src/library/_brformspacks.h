// Brush-form packs.
#pragma once
#include <vector>

class _brformspacks {
 public:
  int current = 0;
  std::vector<int> ids;
};

extern _brformspacks bfp;
