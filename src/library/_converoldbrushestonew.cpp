#include "library/_converoldbrushestonew.h"

void _converoldbrushestonew::convertOldBrushToNew() {
  // pending: counts ticks and once converts brushes of old versions
}
