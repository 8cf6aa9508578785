// One entry of the colour-library list (window 62): a colour or a folder of `collib`, drawn as a
// row or a grid cell. Where the entries lie is computed by layoutCollib (_collibsheet.h).
// Its drawing and messages, with the list's layout, are in _sheet-collib.cpp.
#pragma once
#include <cstdint>

class _itemcollib {
 public:
  float x = 0, y = -10000, w = 1, h = 1;  // list units; off screen while hidden
  bool hovered = false;
  int32_t entry = 0;  // index into collib.colors
  int32_t owner = 0;
  int32_t indent = 0;  // pixels
  int32_t listIndex = 0;
  bool gridCell = false;  // a colour cell of the grid view

  bool shown() const { return y > -10000; }
  void draw();
  // True when the entry was pressed (the library then makes it current and picks it) or a
  // folder was opened or closed.
  bool getMessage(unsigned msg);
};

// Where a dragged entry would land in rows: the arrangement position it takes and the folder it is
// filed under (-1 the top level), and the line that shows the place. position -1: nowhere.
struct _collibdrop {
  int position = -1;
  int group = -1;
  float lineX = 0, lineY = 0;
};
