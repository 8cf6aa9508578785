// Quick export.
#pragma once

class _fastexport {
 public:
  void calcTimer();
};

extern _fastexport fastexport;
