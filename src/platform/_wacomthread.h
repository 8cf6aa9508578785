// Tablet-packet thread slot of the worker pool.
#pragma once

#include <atomic>
#include <cstdint>

// Tablet-packet thread slot. Tablet packets arrive through the event loop on this platform, so the
// thread is never started and the stroke is never handed over; the members keep the protocol.
class _wacomthread {
 public:
  std::atomic<int32_t> handOver{0};  // 1 = the tablet thread holds the current stroke
  std::atomic<int32_t> busy{0};
  bool run = false;
  float zoom = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float rotation = 0.0f;
  uint8_t mirror = 0;

  void runThread();
  void stopThread();
  void wacomThreadFunc();
  void waitWhileFuncEnding();
  void doEnableNow();
};
