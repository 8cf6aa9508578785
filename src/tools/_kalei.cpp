// The kaleidoscope's place on a document: centre and handle start at the canvas middle.
#include "tools/_kalei.h"

#include "document/_DOCUMENT.h"

void _kalei::resetPosition(int document) {
  if (!doc || document < 0 || document >= DOC_SLOTS) return;
  const _canvas& c = doc[document].canvas;
  centerX = c.width / 2, centerY = c.height / 2;
  handleX = centerX, handleY = centerY - 300;
}
