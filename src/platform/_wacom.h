// Tablet record: pressure, tilt and rotation of the latest pointer event.
#pragma once
#include <atomic>
#include <cstdint>

class _wacom {
 public:
  uint64_t unused0 = 0;
  uint8_t unused1 = 0;
  uint8_t strokeEnded = 0;
  uint8_t unused2[16] = {};
  float pressure = 0;
  int32_t unused3 = 1023;
  std::atomic<uint8_t> buttonDown{0};  // left button or pen tip held
  uint8_t penInput = 0;                // 1 after a tablet event, 0 after a mouse event
  int64_t tabletMark = 0;
  uint8_t unused4 = 0;
  uint8_t tiltSeen = 0;
  float tiltDirection = 0;
  float tiltMagnitude = 60.0f;
  float rotation = 0;
  std::atomic<float> peakPressure{0.5f};
  uint8_t unused5[20] = {};
  int32_t cursorKind = 0;              // 1 = eraser end
  uint8_t threadEnabled = 0;
  float unused6 = 1000.0f;

  // Tablet services that have nothing to do on this platform; callers keep their places.
  void init() {}
  void onTimer() {}
  void saveForceOffsets() {}
  void onDestroy() {}
  void getMacPacket(float p) { pressure = p; }
};

extern _wacom* wacom;
