// Background resource loader: brush previews, brush forms and paper textures read on one thread.
#pragma once

#include <atomic>
#include <cstdint>

class _bgloader {
 public:
  std::atomic<int32_t> enabled{1};  // previews are loaded in the background
  std::atomic<int32_t> running{0};  // the loader thread works
};
