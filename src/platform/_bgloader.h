// Background resource loader: brush previews, brush forms and paper textures read on one thread.
#pragma once

#include <atomic>
#include <cstdint>

class _bgloader {
 public:
  std::atomic<int32_t> enabled{1};  // previews are loaded in the background
  std::atomic<int32_t> running{0};  // the loader thread works
  float iconClock = 0;              // loading-icon animation clock
  bool makeFormTexturesItself = false;  // start-up then leaves the form textures to the loader

  void Start();
  void killLoadFunc();
  void makeTexturesGl();
};
