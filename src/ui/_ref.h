// The reference panel's own view of a document (window 37, windows/_wnd-navigator.cpp): the
// picture area its drawing lays out, the view of the picture inside it, and the document shown.
#pragma once
#include <cstdint>

class _ref {
 public:
  // The picture area inside window 37, window units, window-relative (set by the drawing).
  float width = 0, height = 0, x = 0, y = 0;
  // The view of the referenced document in the panel: offsets in screen pixels and the zoom, as
  // a document's own view has them. The document keeps its own view untouched.
  float offsetX = 0, offsetY = 0;
  float scale = 1.0f;
  int32_t document = -1;  // slot in `doc`, -1 none

  // Fits the referenced document into the picture area, centred; nothing without a document.
  void fitCanvas();
};
