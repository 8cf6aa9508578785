// Double brush: the link between a brush and its partner (declared in _dblbrush.h).
#include "brush/_dblbrush.h"

#include <algorithm>

#include "brush/_brush.h"

void _dblbrush::proverka() {
  if (!brushf.validIndex(currentBrush)) return;
  _brush& b = brushf[size_t(currentBrush)];
  if (!b.doubleBrushOn) return;
  // A link that does not lead to this brush's own partner is dropped before any command follows it.
  b.partnerIndex = b.partnerOf;
  const int n = std::min<int>(numberOfBrushes, int(brushf.size()));
  if (b.partnerIndex < 0 || b.partnerIndex >= n || brushf[size_t(b.partnerIndex)].mainIndex != currentBrush)
    b.doubleBrushOn = false;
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
