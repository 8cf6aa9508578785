// Double brush: the link between a brush and its partner (declared in _dblbrush.h).
#include "brush/_dblbrush.h"

void _dblbrush::proverka() {
  // pending: repairs a broken double-brush link of the current brush
}

void _dblbrush::toggleDoubleBrush() {
  // pending: switches the double brush on or off
}

void _dblbrush::saveDefaultDoubleBrush(int mainIndex) {
  // pending: writes the partner's factory copy under "Default/Dbl".
}

void _dblbrush::loadDefaultDoubleBrush(int mainIndex) {
  // pending: restores the partner from its factory copy under "Default/Dbl".
}

void _dblbrush::deleteDoubleBrushFiles(int mainIndex) {
  // pending: deletes the partner's files under "Dbl" and "Default/Dbl".
}
