// Copy and paste of pixels.
#pragma once

class _clipboard {
 public:
  int valid = 0;
};

extern _clipboard clip;
