// Brush icons (declared in _brprev.h).
#include "library/_brprev.h"

#include "library/_brform.h"

void _brprev::getWri(int n) {
  if (n < 0 || size_t(n) >= paths.size()) return;
  if (wris.size() < paths.size()) wris.resize(paths.size(), 0);
  wris[size_t(n)] = imageWriFromPath(paths[size_t(n)]);
}

int _brprev::idOf(int index) const {
  // pending: the icon's id from the icon scan; until icons are scanned an index stands for itself.
  return index;
}

int _brprev::indexOfId(int id) const {
  // pending: the icon with that id among the scanned icons, 0 when none.
  return id >= 0 && id < count ? id : 0;
}
