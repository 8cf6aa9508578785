// Clone stamp source and preview.
#pragma once
#include <cstdint>

class _clone {
 public:
  uint8_t uploading = 0;  // raised around view uploads so the upload skips its save wait
  void reset();
  void clearPut();
  void renderPreview();
};

extern _clone myclone;
