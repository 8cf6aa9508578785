// Background resource loader: brush previews, brush forms and paper textures read on one thread.
#pragma once

#include <atomic>
#include <cstdint>

class _bgloader {
 public:
  // Previews, forms and textures are loaded in the background; off until the loader thread runs.
  // pending: on (1) once Start runs the loader thread
  std::atomic<int32_t> enabled{0};
  std::atomic<int32_t> running{0};  // the loader thread works
  float iconClock = 0;              // loading-icon animation clock
  bool makeFormTexturesItself = false;  // start-up then leaves the form textures to the loader

  void Start();
  void killLoadFunc();
  void makeTexturesGl();
};
