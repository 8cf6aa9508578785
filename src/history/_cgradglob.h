// Gradient fill state.
#pragma once

class _cgradglob {
 public:
  int started = 0;
  int x = 0, y = 0;
};

extern _cgradglob gradglob;
