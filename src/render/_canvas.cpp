#include "render/_canvas.h"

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
