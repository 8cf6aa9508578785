// Text of a text layer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One run of a text line: a single character with its font and colour.
struct _msubstr {
  int32_t fontSize = 0;
  int32_t r = 0, g = 0, b = 0;
  std::wstring text;  // one character
  std::wstring family;
  std::wstring style;
  uint8_t fontNotFound = 0;
};

// One line of a text layer.
struct _mstrings {
  int32_t value1 = 0, value2 = 0;
  int32_t metrics[3] = {0, 0, 0};
  std::wstring name1, name2;
  std::vector<_msubstr> runs;
};

class _mtext {
 public:
  uint8_t active = 0;
  int32_t boxX = 0, boxY = 0;
  double angle = 0;
  double corners[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // x, y of the four corners of the text box
  uint8_t flag = 0;
  std::vector<_mstrings> lines;
  int64_t originX = 0, originY = 0;  // layer offsets the text was laid out for
  void calculateTimer();
};
