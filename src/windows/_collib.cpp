#include "windows/_collib.h"

#include "platform/_globalMATH.h"

void _mlab::changeMaincolor(int from, int to) {
  // pending: converts the paint colours between RGB and Lab
}

void _collib::load(int source) {
  // pending: loads the colour library file, falling back to the factory file
}

void _recentcolors::addColor() {
  // pending: puts the main colour at the front of the recent colours
}

void _tooltips::calculateTimer() {
  // pending: advances the hover timer
}

void _mlab::paintWnds(_rgbaf*) {
  // pending: the interface colouring tool recolours the pressed control
}

bool _tooltips::seekCurrentTip(int, int, int, int) {
  // pending: starts the hover timer of the control's tooltip; never takes the message yet
  return false;
}
