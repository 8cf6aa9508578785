// Control highlights.
#pragma once

class _glow {
 public:
  float clock = 0;
};

extern _glow glow;
