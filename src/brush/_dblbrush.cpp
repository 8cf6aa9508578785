#include "brush/_dblbrush.h"

void _dblbrush::proverka() {
  // pending: repairs a broken double-brush link of the current brush
}

void _dblbrush::toggleDoubleBrush() {
  // pending: switches the double brush on or off
}
