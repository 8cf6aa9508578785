#include "render/_canvas.h"

#include "platform/_globalMATH.h"

#include <cstring>
#include <new>

_canvas::~_canvas() {
  delete[] tiles;
  delete[] staging;
}

void _canvas::init(int width, int height) {
  docWidth = width;
  docHeight = height;
  tilesAcross = (width + tileStep - 1) / tileStep;
  tilesDown = (height + tileStep - 1) / tileStep;
  strokeActive.store(0);
  // pending: creates the tilesAcross x tilesDown view textures of 256 x 256 RGBA.
  delete[] tiles;
  tiles = new uint32_t[static_cast<size_t>(tilesAcross) * tilesDown]();
  if (!staging) {
    staging = new uint8_t[static_cast<size_t>(tileSize) * tileSize * 4];
    std::memset(staging, 255, static_cast<size_t>(tileSize) * tileSize * 4);
  }
}

void _canvas::deleteTiles() {
  // pending: deletes each view tile's GL texture before the id array goes.
  delete[] tiles;
  tiles = nullptr;
}

void _canvas::freeStaging() {
  delete[] staging;
  staging = nullptr;
}

bool _strokeoptimize::needToDrawSubImage() {
  // pending: lets every N-th upload check through while a long stroke is still being drawn
  return true;
}

void _canvas::layerToData() {
  // pending: composites the dirty rectangle and uploads it into the view tiles
}

void _canvas::drawSubImage() {
  // pending: waits for the background save to release the render data, then uploads the dirty rectangle
}

void _canvas::normalizePutxPuty() {
  // pending: clamps the dirty rectangle to the canvas
}

void _canvas::canvasZoomIn(bool smooth) {
  // pending: one zoom step about the pointer
}

void _canvas::canvasZoomOut(bool smooth) {
  // pending: one zoom step out about the pointer
}

void _canvas::centerCanvas100() {
  // pending: zoom 1, rotation 0, document centred in the free area
}

void _canvas::pickAreaColor(float x, float y) {
  // pending: average colour of the area under the brush, recorded as an action
}

_point calPoint(float x, float y) {
  // pending: inverts the view's offset, zoom, rotation and mirror; identity until then
  _point p;
  p.posX = x;
  p.posY = y;
  return p;
}
