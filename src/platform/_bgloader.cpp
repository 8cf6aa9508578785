// Background loader of brush previews, forms and textures (declared in _bgloader.h).
#include "platform/_bgloader.h"

void _bgloader::Start() {
  // pending: starts the loader thread that reads previews, forms and textures
}

void _bgloader::killLoadFunc() {
  // pending: stops the loader and waits for it
}

void _bgloader::makeTexturesGl() {
  // pending: uploads the textures of resources loaded in the background, a few per tick
}
