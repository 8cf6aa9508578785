// Closing all documents on quit, one every third tick, asking about unsaved ones.
#pragma once

class _closealldocs {
 public:
  static void start();
  // The per-tick part: closes the next document, or asks about it and waits for the answer;
  // after the last one the program ends.
  static void calculate();
  static inline bool running = false;
  static inline int ticks = 0;
};
