// Crop tool.
#pragma once

class _crop {
 public:
  int active = 0;
};

extern _crop crop;
