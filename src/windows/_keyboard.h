// The keyboard: pressed states by key number, shortcuts and slider hot keys.
#pragma once
#include <cstdint>

class _keyboard {
 public:
  uint8_t pressed[150] = {};
  uint8_t lastLetter = 0;
  void init();
  void polzunProp_plus();
  void polzunProp_minus();
  // Key presses and releases by the platform's virtual key code (3003 the right mouse button).
  void onKeyDown(int code);
  void onKeyUp(int code);
  // The shortcut dispatcher, after every press (true) and release (false).
  void sendCommand(bool down);
  // Every key of shortcut-table entry `entry` is down and no other.
  bool defkeyPressed(int entry);
};

extern _keyboard* keyb;
