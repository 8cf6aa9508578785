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
