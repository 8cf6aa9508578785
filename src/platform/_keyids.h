// Key numbers, shortcut-table sizes and one key combination: the ids the keyboard and the
// controls that hold hot keys share (windows/_keyboard.h is the keyboard itself).
#pragma once
#include <cstdint>

constexpr int KEY_COUNT = 150;
constexpr uint8_t KEY_NONE = 200;
constexpr int KEY_SHIFT = 8, KEY_SUPER = 9, KEY_ALT = 10, KEY_ESC = 13, KEY_SPACE = 14, KEY_TAB = 5,
              KEY_ENTER = 7, KEY_RIGHTCLICK = 105, KEY_CMD = 123, KEY_LEFT = 19,
              KEY_UP = 20, KEY_RIGHT = 21, KEY_DOWN = 22, KEY_I = 48;
constexpr int KEY_DIGIT1 = 31;  // the digit keys 1..9 are 31..39
constexpr int SHORTCUT_COUNT = 175;
// Shortcut entries the stroke code and the ruler test directly.
constexpr int KEY_ENTRY_STRAIGHT_LINE = 67, KEY_ENTRY_RULER_DIRECTION = 92;
constexpr int SHORTCUT_SLOTS = 300;
// The size of a saved preset file: the count and four key bytes per entry.
constexpr int KEYB_PRESET_BYTES = 4 + 4 * SHORTCUT_COUNT;

// One key combination: four key numbers, KEY_NONE for an empty place.
struct _definekeybase {
  uint8_t key[4] = {KEY_NONE, KEY_NONE, KEY_NONE, KEY_NONE};
  bool unassigned() const {
    return key[0] == KEY_NONE && key[1] == KEY_NONE && key[2] == KEY_NONE && key[3] == KEY_NONE;
  }
  void clear() { key[0] = key[1] = key[2] = key[3] = KEY_NONE; }
};
