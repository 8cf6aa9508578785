// Blur and sharpen filters (declared in _fblur.h).
#include "filters/_fblur.h"

// pending: 3 x 3 sharpen of source into destination; until the filters land the destination keeps its pixels.
void _fblur::makeSharpen(uint8_t*, uint8_t*, int, int, int) {}
