#include "render/_render.h"

void render() {
  // pending: draws the canvas view and its document-space overlays
}

void renderCanvas() {
  // pending: draws the current document with its view values into the bound framebuffer
}

void renderAfter() {
  // pending: draws progress bars, tooltips, previews, cursors, frame rate and the debug overlay above the windows
}
