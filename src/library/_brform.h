// Brush forms (tips).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class _brform {
 public:
  uint8_t dataRead = 0, previewReady = 0, uploaded = 0;
  int32_t wri = 0;     // persistent id, from the file name
  std::wstring name;   // file name relative to the forms folder
  void destructor();
};

extern std::vector<_brform> brformf;
// Index in brformf of the form with that persistent id, 0 when none.
int findIdbyWri(int wri);
extern int numberOfBrforms;
extern _brform* brform;
