// Brush forms (tips).
#pragma once
#include <cstdint>
#include <vector>

class _brform {
 public:
  uint8_t dataRead = 0, previewReady = 0, uploaded = 0;
  void destructor();
};

extern std::vector<_brform> brformf;
extern int numberOfBrforms;
extern _brform* brform;
