// Brush icons (declared in _brprev.h).
#include "library/_brprev.h"

#include "library/_brform.h"

void _brprev::getWri(int n) {
  if (n < 0 || size_t(n) >= paths.size()) return;
  if (wris.size() < paths.size()) wris.resize(paths.size(), 0);
  wris[size_t(n)] = imageWriFromPath(paths[size_t(n)]);
}

int _brprev::idOf(int index) const {
  return index >= 0 && index < count && size_t(index) < wris.size() ? wris[size_t(index)] : 0;
}

int _brprev::indexOfId(int id) const {
  for (int i = 0; i < count && size_t(i) < wris.size(); i++)
    if (wris[size_t(i)] == id) return i;
  return 0;
}
