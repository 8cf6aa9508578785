// Hover highlights of the controls: lit by a control under the pointer, faded in and out by the
// overlay drawing after the windows.
#pragma once
#include <cstdint>

struct _glowslot {
  float x = 0, y = 0, w = 10, h = 10;  // screen pixels
  float maxIntensity = 0.3f;
  float intensity = 0;
  float fadeIn = 0.03f, fadeOut = 0.01f;
  int32_t owner = 0;
  int32_t kind = 0;
  int32_t posCheck = 0, sizeCheck = 0;  // owner's trunc(x + y) and trunc(width + height) when lit
  float scale = 1;
  bool active = false;
};

class _glow {
 public:
  static constexpr int kSlots = 50;
  _glowslot slots[kSlots];
  float clock = 0;  // ticks, advanced by the main loop at 250 per second; draw resets it

  void setRect(float x, float y, float w, float h, int kind, int owner);
  void draw();
  void disableAll();
  // True while a highlight still fades in or out, so the next frame looks different; a lit
  // highlight at its full strength under a still pointer is at rest.
  bool animating() const;

 private:
  bool drawn() const;  // false where draw leaves every slot as it is
};

extern _glow glow;
