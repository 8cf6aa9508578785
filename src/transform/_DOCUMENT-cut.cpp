// Floating-selection drawing of the document, called by the display compositor, and the cut of
// selected pixels out of a layer.
#include <algorithm>

#include "document/_DOCUMENT.h"

void _DOCUMENT::cutAddcutdFast() {
  // pending: draws the floating pixels over renderData (or fills cutMask for mask layers)
}

void _DOCUMENT::CutPixelsBezCut(int64_t i, _layer& l) {
  const int w = canvas.width;
  uint8_t* p = l.pixelAt(i % w, i / w);  // missing tiles stay missing
  if (p) p[3] = uint8_t(std::max(0, p[3] - mdat[i]));
}

void _DOCUMENT::CutPixelsBezCutMask(int64_t i, _layer& l, int target) {
  const int w = canvas.width;
  const int idx = l.tileIndexOfCanvas(i % w, i / w);
  if (idx < 0) return;
  const bool fresh = !l.tiles.dataAt(idx);
  uint8_t* p = l.pixelForWrite(i % w, i / w);
  if (fresh) l.fillEmptyNULLMaskTile(idx);  // the quick-mask layer is no mask layer
  const double m = mdat[i] / 255.0;
  for (int c = 0; c < 3; c++) p[c] = uint8_t(int(p[c] * (1 - m) + target * m));
}
