// Hue and saturation.
#pragma once

class _ctrlu {
 public:
  int active = 0;
};

extern _ctrlu ctrlu;
