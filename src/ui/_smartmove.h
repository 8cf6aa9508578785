// Inertial drag-scroll of a bound value (the lists): follows the pointer while held, then coasts.
#pragma once
#include <cstdint>

class _smartmove {
 public:
  bool active = false;
  float friction = 0.94f;
  float velocity = 0;
  float* value = nullptr;
  int32_t owner = -1;
  bool coasting = false;
  float stepTimer = 0;
  float minV = 0, maxV = 0;
  bool horizontal = false;

  void set(float* value, float min, float max, int owner, int horizontal);
  // 4 on a left press, 1 on every active pointer move, 2 on the release, 0 every tick.
  void move(int type);
  // Stops moving and coasting, and ends the drag-scroll state (74).
  void stop();
};
