// Clone stamp source and preview.
#pragma once
#include <cstdint>

class _clone {
 public:
  uint8_t uploading = 0;  // raised around view uploads so the upload skips its save wait
  void reset();
  void clearPut();
  void renderPreview();
  // Colour and alpha of the clone source for stroke-buffer element `index`.
  void calculate(int64_t index, float* colour, float& alpha);
};

extern _clone myclone;
