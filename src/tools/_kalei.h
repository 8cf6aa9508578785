// Kaleidoscope of a document: its centre, handle and the switches of its window.
#pragma once

#include <cstdint>

class _kalei {
 public:
  uint8_t enabled = 0;
  double centerX = 500, centerY = 500;
  double handleX = 500, handleY = 200;
  uint8_t chain = 1;
  int32_t allLayers = 0;     // 0 current layer, 1 all layers
  float value = 3;           // 2..30; sectors = 2 x value
  uint8_t duplicate = 1;
  uint8_t lock = 0;
  int32_t mode = 0;          // 0 radial sectors, 1 hexagon tiling
  uint8_t duplicateSub = 1;
  uint8_t button9 = 0;
  uint8_t switch344 = 1;

  // Everything back to the defaults, the kaleidoscope off.
  void init() { *this = _kalei(); }
  // Centre on the canvas centre of doc[document], the handle 300 pixels above it.
  void resetPosition(int document);
};
