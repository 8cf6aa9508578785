#include "windows/_keyboard.h"

void _keyboard::init() {
  // pending: sets the shortcut defaults
}

void _keyboard::polzunProp_plus() {
  // pending: moves the slider bound to a held hot key up by the frame time
}

void _keyboard::polzunProp_minus() {
  // pending: moves the slider bound to a held hot key down by the frame time
}

// Key numbers of the modifier codes: Shift 56, Control 59, Option 58, Command 55.
static int modifierKeyNumber(int code) {
  switch (code) {
    case 56: return 8;
    case 59: return 9;
    case 58: return 10;
    case 55: return 123;
    default: return -1;
  }
}

void _keyboard::onKeyDown(int code) {
  // pending: maps every virtual key code to its key number, typed character and kind; only the
  // modifiers so far
  int n = modifierKeyNumber(code);
  if (n >= 0) pressed[n] = 1;
}

void _keyboard::onKeyUp(int code) {
  // pending: maps every virtual key code to its key number and completes key definitions; only
  // the modifiers so far
  int n = modifierKeyNumber(code);
  if (n >= 0) pressed[n] = 0;
}

void _keyboard::sendCommand(bool down) {
  // pending: walks the shortcut table and runs the commands of the held combination
}

bool _keyboard::defkeyPressed(int) {
  // pending: compares the shortcut table entry's keys with the pressed keys
  return false;
}
