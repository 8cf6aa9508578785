// Colour-range selection.
#pragma once

class _colorrange {
 public:
  // Starts at 0 and is never changed in this file.
  int active = 0;
};

// extern, so every file including this header shares this one object.
extern _colorrange crange;
