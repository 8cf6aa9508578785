// A docking margin: a column at a screen edge holding docked windows, stacked without gaps and
// fitted to the column height. Six live in the interface object: 0..2 the left group (0 at the
// edge), 3..5 the right group (3 at the edge). The interface's marg_ members (_marg.cpp) move
// whole columns; this class lays out, draws and takes drops for one.
#pragma once
#include <cstdint>

#include "platform/_globalMATH.h"

class _marg {
 public:
  static constexpr int kSlots = 20;

  float x = 0, y = 0;       // recomputed every frame
  float width = 200;        // screen pixels
  float height = 0;         // recomputed every frame
  int32_t wnds[kSlots];     // window ids top to bottom, -1 empty
  int32_t count = 0;        // the first `count` slots are used
  _rgbaf color;             // the free area below the windows
  uint8_t reserved[16] = {};
  int32_t index = 0;        // 0..5, written into each docked window
  // While a window is dragged: -3 nothing, -2 the edge zone lights (a new column), else the slot
  // next to which the window goes (irf->toolArg 1 before, 2 after).
  int32_t insertPos = -3;

  _marg();

  // Lays the column out; `spare` (-1 none) is shrunk last and never rolled up.
  void placeWndsSmart(int spare);
  void placeWnds();
  // Lays the column out after option group `group` of the brush window opened or closed.
  void placeWndsSmart_brushGroupOpen(int group);
  int findWndBiId(int id) const;
  int getWndHeight(int id) const;
  bool isEmpty() const { return count <= 0; }
  static bool isWndScroller(int id);
  bool isLeft() const { return index < 3; }
  // One step of a column-width drag.
  void resize();
  // False when the margin consumed the message (resize, drop), which stops the later margins.
  bool getMessage(unsigned msg);
  // Docks the active window at insertPos.
  void insertNewWnd();
  // Positions the column and draws it with its windows.
  void draw();
  void drawShines();
  // Takes window `id` out of the slots (later ones move up); false when it was not here.
  bool removeWnd(int id);

  // Places the windows top to bottom from y; the sum of their heights.
  int stack();
  // Window positions of the column without drawing (steps 2-7 of draw).
  void position();

 private:
  bool dropTargets(unsigned msg);
};

// Where a left-group margin's column starts, or a right one's; both need the other margins.
float margColumnX(int i);
