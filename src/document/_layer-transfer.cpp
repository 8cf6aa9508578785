// Whole images into and out of a layer's tiles, and the layer thumbnail.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_layer.h"
#include "windows/_collib.h"

namespace {

// Widens the bounds of l with every tile under the canvas rectangle [x, x + w) x [y, y + h),
// clipped to the grid. Returns false when nothing of it lies on the grid.
bool widenBoundsOver(_layer& l, int64_t x, int64_t y, int64_t w, int64_t h) {
  int64_t gx1 = std::max<int64_t>(x + l.xoffset, 0);
  int64_t gy1 = std::max<int64_t>(y + l.yoffset, 0);
  int64_t gx2 = std::min<int64_t>(x + w + l.xoffset, GRID_PIXELS);  // exclusive
  int64_t gy2 = std::min<int64_t>(y + h + l.yoffset, GRID_PIXELS);
  if (gx1 >= gx2 || gy1 >= gy2) return false;
  l.calculateMinmaxtile(int(gx1 >> TILE_SHIFT), int(gy1 >> TILE_SHIFT));
  l.calculateMinmaxtile(int((gx2 - 1) >> TILE_SHIFT), int((gy2 - 1) >> TILE_SHIFT));
  return true;
}

void markWholeCanvas() {
  if (doc) doc[cd].refresh();
}

}  // namespace

void _layer::loadBuffer(int x, int y, int w, int h, const uint8_t* data, bool bgr,
                        int64_t rowStride) {
  if (!data || w <= 0 || h <= 0) return;
  tiles.allocate();
  // Bounds cover the whole source area, transparent parts included; what lies off the grid is
  // dropped instead of wrapping into other tiles.
  if (widenBoundsOver(*this, x, y, w, h)) {
    for (int j = 0; j < h; j++) {
      int64_t gy = int64_t(y) + j + yoffset;
      if (gy < 0 || gy >= GRID_PIXELS) continue;
      const uint8_t* src = data + int64_t(j) * rowStride;
      int lastIdx = -1;
      uint8_t* tileData = nullptr;
      for (int i = 0; i < w; i++, src += 4) {
        if (src[3] == 0) continue;
        int64_t gx = int64_t(x) + i + xoffset;
        int idx = tileIndexOfGrid(gx, gy);
        if (idx < 0) continue;
        if (idx != lastIdx) {
          tileData = makeTile(idx);
          lastIdx = idx;
        }
        uint8_t* p = tileData + (((gy & (TILE_SIZE - 1)) * TILE_SIZE + (gx & (TILE_SIZE - 1))) * 4);
        if (bgr) {
          p[0] = src[2];
          p[1] = src[1];
          p[2] = src[0];
        } else {
          p[0] = src[0];
          p[1] = src[1];
          p[2] = src[2];
        }
        p[3] = src[3];
      }
    }
    for (int ty = std::max(minTileY, 0); ty <= maxTileY; ty++)
      for (int tx = std::max(minTileX, 0); tx <= maxTileX; tx++)
        optSetFull(ty * TILES_PER_SIDE + tx);
  }
  pixRectValid = 0;
  markWholeCanvas();
}

void _layer::loadFon(int w, int h, const uint8_t* data) { loadBuffer(0, 0, w, h, data, true, int64_t(w) * 4); }

void _layer::loadFonNotInvert(int w, int h, const uint8_t* data) {
  loadBuffer(0, 0, w, h, data, false, int64_t(w) * 4);
}

void _layer::loadFonXY(int x, int y, int w, int h, const uint8_t* data) {
  loadBuffer(x, y, w, h, data, true, int64_t(w) * 4);
}

void _layer::loadFonToneColor(int, int, _rgbaf color) {
  const uint8_t px[4] = {uint8_t(int(color.b * 255)), uint8_t(int(color.g * 255)),
                         uint8_t(int(color.r * 255)), uint8_t(int(color.a * 255))};
  if (px[3] == 0 || width <= 0 || height <= 0) return;
  // One canvas row read for every row: the same result as a canvas-sized buffer without its memory.
  std::vector<uint8_t> row(size_t(width) * 4);
  for (int i = 0; i < width; i++) std::memcpy(&row[size_t(i) * 4], px, 4);
  loadBuffer(0, 0, width, height, row.data(), true, 0);
}

void _layer::insertBufToMaskXY(int x, int y, int w, int h, const uint8_t* data) {
  if (doc && doc[cd].splitPending) return;
  if (!data || w <= 0 || h <= 0) return;
  tiles.allocate();
  // One undo step: before-copies of every tile the image covers, after-copies of the same tiles.
  std::vector<int> covered;
  {
    int64_t tx1 = (int64_t(x) + xoffset) >> TILE_SHIFT, tx2 = (int64_t(x) + w + xoffset) >> TILE_SHIFT;
    int64_t ty1 = (int64_t(y) + yoffset) >> TILE_SHIFT, ty2 = (int64_t(y) + h + yoffset) >> TILE_SHIFT;
    tx1 = std::max<int64_t>(tx1, 0), ty1 = std::max<int64_t>(ty1, 0);
    tx2 = std::min<int64_t>(tx2, TILES_PER_SIDE - 1), ty2 = std::min<int64_t>(ty2, TILES_PER_SIDE - 1);
    for (int64_t ty = ty1; ty <= ty2; ty++)
      for (int64_t tx = tx1; tx <= tx2; tx++) covered.push_back(int(ty * TILES_PER_SIDE + tx));
  }
  _DOCUMENT* owner = docOfLayer(this);
  _ctrlz* undo = owner ? &owner->undoHistory : nullptr;
  if (undo) {
    undo->makeBuf(x, y, x + w, y + h, 0, id);
    for (int idx : covered) undo->addBuf(idx, true);
  }
  if (widenBoundsOver(*this, x, y, w, h)) {
    for (int j = 0; j < h; j++) {
      for (int i = 0; i < w; i++) {
        int64_t gx = int64_t(x) + i + xoffset, gy = int64_t(y) + j + yoffset;
        int idx = tileIndexOfGrid(gx, gy);
        if (idx < 0) continue;
        _tile& t = tiles[idx];
        if (!t.data) {
          t.data = tileBufferNew(true);
          t.full = 0;
          fillEmptyNULLMaskTile(idx);
        }
        const uint8_t* s = data + (int64_t(j) * w + i) * 4;
        uint8_t* p = t.data + (((gy & (TILE_SIZE - 1)) * TILE_SIZE + (gx & (TILE_SIZE - 1))) * 4);
        float L = float(uint8_t(int(s[0] * 0.299f + s[1] * 0.587f + s[2] * 0.114f + 0.5f)));
        float a = s[3] / 255.0f;
        for (int c = 2; c >= 0; c--) p[c] = uint8_t(int(p[c] * (1.0f - a) + L * a + 0.5f));
        p[3] = 255;
      }
    }
  }
  pixRectValid = 0;
  if (undo)
    for (int idx : covered) undo->addBuf(idx, false);
  if (doc) {
    doc[cd].refresh();
    doc[cd].selectDisable();
  }
}

void _layer::getImageFromLayer(int* outW, int* outH, uint8_t** outBuf) {
  if (folder) return;
  calculateMinmaxtileAll();
  if (minTileX < 0 || minTileY < 0 || boundsEmpty()) return;
  _DOCUMENT* d = docOfLayer(this);
  const bool maskLike = mask || (d && d->quickMaskOn());
  const uint8_t def = uint8_t(maskDefault - 1);

  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  for (int ty = minTileY; ty <= maxTileY; ty++)
    for (int tx = minTileX; tx <= maxTileX; tx++) {
      const uint8_t* t = tiles.dataAt(ty * TILES_PER_SIDE + tx);
      if (!t) continue;
      for (int r = 0; r < TILE_SIZE; r++)
        for (int k = 0; k < TILE_SIZE; k++) {
          const uint8_t* p = t + (r * TILE_SIZE + k) * 4;
          bool content = maskLike ? getBufGammacor(p) != def : p[3] != 0;
          if (!content) continue;
          int64_t cx = int64_t(tx) * TILE_SIZE + k - xoffset;
          int64_t cy = int64_t(ty) * TILE_SIZE + r - yoffset;
          minX = std::min(minX, cx), maxX = std::max(maxX, cx);
          minY = std::min(minY, cy), maxY = std::max(maxY, cy);
        }
    }
  if (maxX < minX) return;

  int64_t w = maxX - minX + 1, h = maxY - minY + 1;
  uint8_t* buf = new (std::nothrow) uint8_t[size_t(w * h * 4)]();
  if (!buf) {
    reportNotEnoughMemory();
    return;
  }
  for (int64_t j = 0; j < h; j++)
    for (int64_t i = 0; i < w; i++) {
      uint8_t* o = buf + (j * w + i) * 4;
      if (const uint8_t* p = pixelAt(minX + i, minY + j)) std::memcpy(o, p, 4);
      if (maskLike && o[3] == 0) {
        o[0] = o[1] = o[2] = o[3] = def;
        o[3] = 255;
      }
      o[3] = uint8_t(int(o[3] * opacity));
    }
  *outW = int(w);
  *outH = int(h);
  *outBuf = buf;
}

// ---------------------------------------------------------------------------------------------
// Thumbnail

namespace {
// The interface's thumbnail-fit check box.
bool thumbnailFit() {
  // pending: reads the thumbnail-fit setting of the interface object.
  return false;
}
}  // namespace

void _layer::initPreviewTexture() {
  // pending: creates the 64 x 64 RGBA thumbnail texture (linear, mipmapped, mirrored repeat,
  // LOD bias) through the render subsystem when previewTex is not a texture yet.
}

void _layer::renderPreview(uint8_t* out) {
  std::memset(out, 0, 128 * 128 * 4);
  _DOCUMENT* d = docOfLayer(this);
  const int docW = d ? d->canvas.width : width;
  const int docH = d ? d->canvas.height : height;
  int64_t w = docW, h = docH, ox = 0, oy = 0;
  bool empty;
  if (thumbnailFit()) {
    pixRectValid = 0;
    _rectd r = getLayerpixelsRect();
    empty = r.x1 == PIXRECT_EMPTY;
    if (!empty) w = r.x2 - r.x1, h = r.y2 - r.y1, ox = r.x1, oy = r.y1;
  } else {
    empty = minTileX > maxTileX;
  }
  if (empty) {
    if (!mask) return;
    w = docW, h = docH, ox = 0, oy = 0;  // an empty mask shows its default everywhere
  }
  if (w <= 0 || h <= 0) return;
  const double step = double(std::max(w, h)) / 128.0;
  const uint8_t def = uint8_t(maskDefault - 1);
  for (int r = 0; r < 128 && r * step < h; r++)
    for (int c = 0; c < 128 && c * step < w; c++) {
      int64_t sx = int64_t(c * step + ox), sy = int64_t(r * step + oy);
      const uint8_t* p = pixelAt(sx, sy);
      uint8_t px[4] = {255, 255, 255, 0};  // an empty tile reads as transparent white
      if (p) std::memcpy(px, p, 4);
      uint8_t* o = out + (r * 128 + c) * 4;
      if (mask) {
        if (px[3] != 0) {
          uint8_t g = uint8_t(int(px[0] * 0.299 + px[1] * 0.587 + px[2] * 0.114));
          o[0] = o[1] = o[2] = g;
        } else {
          o[0] = o[1] = o[2] = def;
        }
        o[3] = 255;
      } else {
        std::memcpy(o, px, 4);
        if (d && d->isColorModeLAB()) mlab.labToRgbOfMode(d->colorMode, o);
      }
    }
}

void _layer::makePreviewTexture() {
  if (folder || textLayer) return;
  initPreviewTexture();
  std::vector<uint8_t> pic(128 * 128 * 4);
  renderPreview(pic.data());
  // pending: uploads pic as level 0 of previewTex (128 x 128 RGBA) with mipmaps, then hands the
  // current layer of the current document to the GPU engine (copyLayerToTextures).
}
