// Row kernels shared by the underlayer, the render data and flattening.
#pragma once

#include <cstddef>
#include <cstdint>

// Normal mode outside any group: where the source alpha byte is not 0, a = alpha x h; below 0.999
// each channel becomes trunc(s·a + d·(1 − a) + 0.5), otherwise the source is copied.
void compositeSimpleRow(const uint8_t* src, uint8_t* dst, int n, float h);
// The base of a clipping group over a row: blended in its mode at full weight where the source
// alpha byte is not 0, with 255 − 255 × alpha × h written to the group's coverage alpha bytes
// (`coverAlpha` steps by 4, as the pixels do).
void compositeClipBaseRow(const uint8_t* src, uint8_t* dst, uint8_t* coverAlpha, int n, float h, int mode,
                          int colorMode);
// Closes a clipping group over rows [y1, y2) and columns [x1, x2) of a canvas-wide buffer: the
// entry's colour is the backdrop, its alpha 255 − 255 × the base's coverage; no +0.5 here.
void compositeCloseRows(uint8_t* dst, const uint8_t* entry, int width, int x1, int x2, int y1, int y2);
