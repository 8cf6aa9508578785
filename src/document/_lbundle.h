// The layers selected together in the layers panel.
#pragma once

#include <cstdint>
#include <vector>

class _lbundle {
 public:
  std::vector<int32_t> arr;  // members, bottom of the stack first
  bool lockReset = false;
  int32_t dragId = 0;
};
