// One-time conversion of brushes of old versions (declared in _converoldbrushestonew.h).
#include "library/_converoldbrushestonew.h"

void _converoldbrushestonew::convertOldBrushToNew() {
  // pending: counts ticks and once converts brushes of old versions
}

void _converoldbrushestonew::convert200to230(int brushIndex, int oldTextureId) {
  // pending: gives brush brushIndex the texture file that old texture id stood for.
}
