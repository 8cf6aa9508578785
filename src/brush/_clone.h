// Clone stamp source and preview.
#pragma once
#include <cstdint>

class _clone {
 public:
  uint8_t uploading = 0;  // raised around view uploads so the upload skips its save wait
  // The interface's clone mode, switched by the tool options bar's clone buttons: 0 off,
  // 1 aligned, 2 stamp (each dab copies the area around the source point).
  int32_t mode = 0;
  // The last picked point in document pixels; in stamp mode the centre of the dab being drawn.
  float pickX = 0, pickY = 0;
  void reset();
  void clearPut();
  void renderPreview();
  // Colour and alpha of the clone source for stroke-buffer element `index`.
  void calculate(int64_t index, float* colour, float& alpha);
};

extern _clone myclone;
