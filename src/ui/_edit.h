// A one-line text field of a window.
#pragma once
#include <cstdint>
#include <string>

#include "platform/_globalMATH.h"

// pending: the full text field (numeric range and slider binding, caret and selection, the
// clipboard, the per-window confirm actions); this one takes typed characters and Backspace.
class _edit {
 public:
  float x = 0, y = -10000, w = 1, h = 1;
  int32_t owner = 0;
  std::wstring text;
  std::wstring suffix;  // drawn after the field
  bool active = false;  // typed characters go here (interaction state 18)
  size_t maxLength = 255;
  _rgbaf colour{1, 1, 1, 1};

  // Starts typing into the field: `tool` 18.
  void startInput();
  // Ends typing: `tool` back to 4 (a pop-up is open).
  void stopInput();
  // A press inside starts typing; while typing, a typed character is appended and Backspace
  // (virtual key 51) removes the last one. True when the message changed the text.
  bool getMessage(unsigned msg);
  void draw();
};
