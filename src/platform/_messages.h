// Interface message numbers. Input arrives as Windows-style numbers so that every
// window and control speaks one vocabulary; the pointer position is never in the
// message, it is read from mousex/mousey (backing pixels, y from the top).
#pragma once

enum : unsigned int {
  MSG_KEY_DOWN = 256,          // a key went down; code stored in the interface's last key first
  MSG_CHAR = 258,              // a character was typed; stored in the last character first
  MSG_MOUSE_MOVE = 512,
  MSG_LBUTTON_DOWN = 513,
  MSG_LBUTTON_UP = 514,
  MSG_LBUTTON_DBLCLK = 515,
  MSG_RBUTTON_DOWN = 516,
  MSG_RBUTTON_UP = 517,
  MSG_WHEEL_UP = 523,          // wheel turned forward
  MSG_WHEEL_DOWN = 524,        // wheel turned backward
  MSG_COMBO_CHOSEN = 7891,     // drop-down entry chosen, or the list closed (index -1)
  MSG_INPUT_DONE = 7892,       // text typed into the drop-down list's field confirmed
  MSG_LONG_PRESS = 7899,       // a control was held for 0.25 s
  MSG_PRESSED_OUTSIDE = 32768, // press outside the active pop-up, or Escape: close it
  MSG_CONFIRM = 765218,        // Enter on an active pop-up: its button 0 answers as clicked
};

// The right mouse button's key number, as the keyboard component sees it.
constexpr int KEY_RIGHT_BUTTON = 3003;
