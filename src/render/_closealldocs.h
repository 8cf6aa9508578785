// Closing all documents on quit, one every third tick.
#pragma once

class _closealldocs {
 public:
  static void start();
  static void calculate();
  static inline bool running = false;
};
