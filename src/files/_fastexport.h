// Quick export.
#pragma once

#include <string>

class _fastexport {
 public:
  void calcTimer();
  std::wstring lastsavePath;  // folder of the last picture or document written
};

extern _fastexport fastexport;
