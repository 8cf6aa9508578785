// The on-screen view of one document.
#pragma once

#include <atomic>
#include <cstdint>

class _canvas {
 public:
  uint32_t* tiles = nullptr;  // GL texture ids of the view tiles, tilesAcross x tilesDown
  int32_t tilesAcross = 0;
  int32_t tilesDown = 0;
  int32_t tileSize = 256;
  int32_t tileShift = 8;
  int32_t tileStep = 255;
  std::atomic<uint8_t> strokeActive{0};
  uint8_t* staging = nullptr;  // tileSize x tileSize x 4 bytes
  // Dirty rectangle in canvas pixels, x2 and y2 exclusive; empty is (20000, 20000, -20000, -20000).
  int32_t docPutx1 = 20000;
  int32_t docPutx2 = -20000;
  int32_t docPuty1 = 20000;
  int32_t docPuty2 = -20000;
  int32_t docWidth = 0;
  int32_t docHeight = 0;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float zoom = 1.0f;
  float rotation = 0.0f;

  _canvas() = default;
  ~_canvas();
  _canvas(const _canvas&) = delete;
  _canvas& operator=(const _canvas&) = delete;

  void init(int width, int height);
  // Deletes the view tile textures and frees the tile-id array.
  void deleteTiles();
  void freeStaging();
};
