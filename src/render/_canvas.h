// The on-screen view of one document.
#pragma once

#include <atomic>
#include <cstdint>

// Upload throttle while a long stroke is still being drawn.
class _strokeoptimize {
 public:
  bool needToDrawSubImage();
};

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
  uint8_t mirror = 0;
  int32_t zoomRequest = 0;    // 1 zoom in, 2 zoom out (set by the wheel)
  float zoomFactor = 1.0f;    // smooth-zoom step factor of this tick
  float sizeFactor = 1.0f;    // brush-resize step factor of this tick
  int32_t uploadThrottle = 0;
  uint8_t playback = 0;       // a recorded stroke is being replayed
  _strokeoptimize stropt;

  _canvas() = default;
  ~_canvas();
  _canvas(const _canvas&) = delete;
  _canvas& operator=(const _canvas&) = delete;

  void init(int width, int height);
  // Deletes the view tile textures and frees the tile-id array.
  void deleteTiles();
  void freeStaging();
  void layerToData();
  void drawSubImage();
  void normalizePutxPuty();
  void canvasZoomIn(bool smooth);
  void canvasZoomOut(bool smooth);
  void centerCanvas100();
  void pickAreaColor(float x, float y);
};

struct _point;
// The document point under a screen point (backing pixels, y from the top), with the tablet values.
_point calPoint(float x, float y);
