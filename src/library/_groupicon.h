// Brush category icons.
#pragma once
#include <vector>

class _groupicon {
 public:
  void destructor();
};

extern std::vector<_groupicon> groupiconf;
