// Docking margins at the screen edges (declared in _marg.h).
#include "ui/_marg.h"

#include "ui/_button.h"

bool _marg::getMessage(unsigned msg) {
  if (uiMessageTrace) uiMessageTrace("marg", -1, index, msg, false);
  // pending: docking, margin resize and drop highlights; lets the message reach the next margin
  return true;
}

void _marg::draw() {
  // pending: positions and draws the docked windows
}

void _marg::drawShines() {
  // pending: drop highlights of a window dragged over the margin
}

void _marg::placeWndsSmart(int) {
  // pending: lays the docked windows out down the column
}

void marg_sort() {
  // pending: orders the margins' columns across the screen
}
