// Pixel reads on a document's layers and the document's dirty rectangle.
#include <algorithm>
#include <cstring>

#include "document/_DOCUMENT.h"

namespace {
// Canvas (x, y) of a byte index into a canvas-sized RGBA buffer.
inline void byteIndexToXY(int i, int docWidth, int64_t* x, int64_t* y) {
  // Row length in bytes is four per canvas pixel; a zero or negative width falls back to 4 so the
  // divisions below never divide by zero. With width 100 and i = 1208 the row is 400 bytes, so y =
  // 3 and x = (1208 % 400) / 4 = 2.
  int64_t row = int64_t(docWidth) * 4;
  if (row <= 0) row = 4;
  *y = i / row;
  *x = (i % row) / 4;
}
}  // namespace

// Gives the four RGBA bytes in memory order packed into a uint32, or 0 when the layer has no pixel
// at that canvas point.
uint32_t _DOCUMENT::getPixelsFromLayer(int i, _layer& l) {
  int64_t x, y;
  byteIndexToXY(i, canvas.width, &x, &y);
  const uint8_t* p = l.pixelAt(x, y);
  if (!p) return 0;
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The coordinates are narrowed to int before the call; out must have room for four bytes and gets
// zeros where the layer has no pixel.
void _DOCUMENT::getPixelsFromLayer2(int i, _layer& l, uint8_t* out) {
  int64_t x, y;
  byteIndexToXY(i, canvas.width, &x, &y);
  getPixelsFromLayer3(int(x), int(y), l, out);
}

void _DOCUMENT::getPixelsFromLayer3(int x, int y, _layer& l, uint8_t* out) {
  const uint8_t* p = l.pixelAt(x, y);
  if (p)
    std::memcpy(out, p, 4);
  else
    out[0] = out[1] = out[2] = out[3] = 0;
}

// An invalid slot, a missing layer array or an absent pixel all give 0x00FFFFFF, not the 0 that
// the byte-index readers return.
uint32_t _DOCUMENT::getPixelFromLayer(int x, int y, int slot) {
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return 0x00FFFFFFu;
  const uint8_t* p = layers[slot].pixelAt(x, y);
  if (!p) return 0x00FFFFFFu;  // transparent white
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint8_t _DOCUMENT::getPixelRedFromLayer(int i, _layer& l) {
  // Despite the name this is the alpha byte: callers pick layers and select by alpha.
  int64_t x, y;
  byteIndexToXY(i, canvas.width, &x, &y);
  const uint8_t* p = l.pixelAt(x, y);
  return p ? p[3] : 0;
}

void _DOCUMENT::refresh() { refreshRect(0, 0, canvas.width, canvas.height); }

// The rectangle is stored on the canvas of doc[cd], the current document, even when called on
// another document; the redraw flag is raised either way.
void _DOCUMENT::refreshRect(int x1, int y1, int x2, int y2) {
  if (doc) {
    _canvas& c = doc[cd].canvas;
    c.docPutx1 = x1, c.docPuty1 = y1, c.docPutx2 = x2, c.docPuty2 = y2;
  }
  needRedraw.exchange(1);
}

void _DOCUMENT::getMinMaxTilesRect(int slot, int* x1, int* y1, int* x2, int* y2) {
  _rectd r = getMinMaxTilesRect(slot);
  *x1 = r.x1, *y1 = r.y1, *x2 = r.x2, *y2 = r.y2;
}

// Bounds are in canvas coordinates: the tile grid scaled by TILE_SIZE and shifted by the layer
// offset, with x2 and y2 one full tile past the last tile so they are exclusive. With a tile size
// of 64, minTileX 2 and xoffset 100, x1 is 28. An invalid slot gives the empty bounds.
_rectd _DOCUMENT::getMinMaxTilesRect(int slot) {
  _rectd r{TILEBOUND_EMPTY_MIN, TILEBOUND_EMPTY_MIN, TILEBOUND_EMPTY_MAX, TILEBOUND_EMPTY_MAX};
  if (!layers || slot < 0 || slot >= LAYER_SLOTS) return r;
  const _layer& l = layers[slot];
  r.x1 = int32_t(int64_t(l.minTileX) * TILE_SIZE - l.xoffset);
  r.y1 = int32_t(int64_t(l.minTileY) * TILE_SIZE - l.yoffset);
  r.x2 = int32_t(int64_t(l.maxTileX) * TILE_SIZE + TILE_SIZE - l.xoffset);
  r.y2 = int32_t(int64_t(l.maxTileY) * TILE_SIZE + TILE_SIZE - l.yoffset);
  return r;
}

// Only sets the dirty rectangle; refreshMinMaxTiles adds the redraw request.
void _DOCUMENT::setPutsMinmaxtile(int slot) {
  _rectd r = getMinMaxTilesRect(slot);
  if (doc) {
    _canvas& c = doc[cd].canvas;
    c.docPutx1 = r.x1, c.docPuty1 = r.y1, c.docPutx2 = r.x2, c.docPuty2 = r.y2;
  }
}

void _DOCUMENT::refreshMinMaxTiles(int slot) {
  setPutsMinmaxtile(slot);
  needRedraw.exchange(1);
}

void _DOCUMENT::refreshMinMaxTilesForBundle(std::vector<int>& slots) {
  // The seeds are outside any real bound so the first layer counted replaces them. When every slot
  // is skipped, the inverted rectangle reaches makeRenderData, whose clamping turns it into a
  // one-pixel area at the origin.
  int64_t x1 = 1000000, y1 = 1000000, x2 = -1000000, y2 = -1000000;
  for (int s : slots) {
    // Folders and invalid slots add nothing to the union.
    if (!layers || s < 0 || s >= LAYER_SLOTS || layers[s].folder) continue;
    const _layer& l = layers[s];
    x1 = std::min<int64_t>(x1, int64_t(l.minTileX) * TILE_SIZE - l.xoffset);
    y1 = std::min<int64_t>(y1, int64_t(l.minTileY) * TILE_SIZE - l.yoffset);
    x2 = std::max<int64_t>(x2, int64_t(l.maxTileX) * TILE_SIZE - l.xoffset);
    y2 = std::max<int64_t>(y2, int64_t(l.maxTileY) * TILE_SIZE - l.yoffset);
  }
  // TILE_SIZE is added once after the maximum so the right and bottom edges take in the whole last
  // tile, as getMinMaxTilesRect does.
  refreshRect(int(x1), int(y1), int(x2 + TILE_SIZE), int(y2 + TILE_SIZE));
}
