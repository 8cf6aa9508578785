// A file handed over by the platform before or after start-up.
#pragma once
#include <cstdint>
#include <string>

class _startfileopen {
 public:
  std::wstring path;
  uint8_t pending = 0;
  void start();
  void openFile();
};

extern _startfileopen startfileopen;
