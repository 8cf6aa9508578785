// Drawing of one frame: the canvas with its overlays, then the interface-level overlays.
#pragma once

void render();
void renderCanvas();
void renderAfter();
