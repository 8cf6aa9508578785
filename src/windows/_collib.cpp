#include "windows/_collib.h"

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
