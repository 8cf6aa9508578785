// One layer slot: its tile grid, pixel access and bounds (whole images in and out: _layer-
// transfer.cpp).
#include <bit>
#include "document/_layer.h"

#include <cstring>
#include <stdexcept>

#include "document/_DOCUMENT.h"
#include "platform/_globalMATH.h"
#include "platform/_thread.h"

// ---------------------------------------------------------------------------------------------
// Tile table

_tiletable::~_tiletable() { release(); }

// Builds the row-pointer array only when it is missing. All 512 row pointers start null, so no row
// of tile entries exists until operator[] makes one.
void _tiletable::allocate() {
  if (rows_) return;
  rows_ = new std::atomic<_tile*>[TILES_PER_SIDE];
  for (int i = 0; i < TILES_PER_SIDE; i++) rows_[i].store(nullptr, std::memory_order_relaxed);
}

// Frees the pixel buffer of every entry in each row that was made, then the rows and the pointer
// array. Afterwards the table tests false, and allocate can build it again.
void _tiletable::release() {
  if (!rows_) return;
  for (int r = 0; r < TILES_PER_SIDE; r++) {
    _tile* row = rows_[r].load();
    if (!row) continue;
    for (int i = 0; i < TILES_PER_SIDE; i++) tileBufferFree(row[i].data);
    delete[] row;
  }
  delete[] rows_;
  rows_ = nullptr;
}

// The row is index >> 9 and the column is index & 511. A missing row is made zeroed and published
// with compare_exchange_strong. If that fails, row receives the row another thread already
// published and the new one is deleted, so each row pointer is set at most once.
_tile& _tiletable::operator[](int index) {
  if (index < 0 || index >= TILE_COUNT || !rows_) throw std::out_of_range("tile index");
  std::atomic<_tile*>& slot = rows_[index >> TILES_SHIFT];
  _tile* row = slot.load(std::memory_order_acquire);
  if (!row) {
    _tile* made = new _tile[TILES_PER_SIDE]();
    if (slot.compare_exchange_strong(row, made, std::memory_order_acq_rel))
      row = made;
    else
      delete[] made;  // another thread made it first; row holds its row now
  }
  return row[index & (TILES_PER_SIDE - 1)];
}

const _tile* _tiletable::peek(int index) const { return peekMutable(index); }

_tile* _tiletable::peekMutable(int index) const {
  if (!rows_ || index < 0 || index >= TILE_COUNT) return nullptr;
  _tile* row = rows_[index >> TILES_SHIFT].load(std::memory_order_acquire);
  return row ? &row[index & (TILES_PER_SIDE - 1)] : nullptr;
}

bool _tiletable::rowExists(int ty) const {
  return rows_ && ty >= 0 && ty < TILES_PER_SIDE && rows_[ty].load(std::memory_order_acquire);
}

// Counts the 512 row pointers, then 512 entries for each row that was made and TILE_BYTES for each
// entry holding pixels. For example, one made row with 3 filled tiles adds 512 * sizeof(_tile) + 3
// * 65536.
uint64_t _tiletable::memoryBytes() const {
  if (!rows_) return 0;
  uint64_t bytes = sizeof(std::atomic<_tile*>) * TILES_PER_SIDE;
  for (int r = 0; r < TILES_PER_SIDE; r++) {
    _tile* row = rows_[r].load();
    if (!row) continue;
    bytes += sizeof(_tile) * TILES_PER_SIDE;
    for (int i = 0; i < TILES_PER_SIDE; i++)
      if (row[i].data) bytes += TILE_BYTES;
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Record

namespace {

// Blocks of 64 pixels are checked without a branch inside, which the compiler vectorises; a
// pixel's alpha is the high byte of its little-endian word.
inline bool alphaAllIs(const uint8_t* d, uint8_t v) {
  static_assert(std::endian::native == std::endian::little);
  const uint32_t want = uint32_t(v) << 24;
  // Each 256-byte block is 64 pixels. diff gathers every alpha bit that differs from v, and the
  // first block with any difference ends the test.
  for (int i = 0; i < TILE_BYTES; i += 256) {
    uint32_t diff = 0;
    for (int k = 0; k < 256; k += 4) {
      uint32_t w;
      std::memcpy(&w, d + i + k, 4);
      diff |= (w & 0xFF000000u) ^ want;
    }
    if (diff) return false;
  }
  return true;
}

}  // namespace

_layer::~_layer() {
  if (previewTex) {
    // pending: deletes the thumbnail texture through the render subsystem.
    previewTex = 0;
  }
  tiles.release();
  delete[] opaqueRects;
  delete[] cutd;
}

// Resets the properties to a plain, visible, unlocked layer at the grid origin with empty tile
// bounds. An existing table is kept with its tiles, since allocate does nothing when the table
// exists. An id of 999 skips initPreviewTexture.
void _layer::init(int w, int h, int newId) {
  if (newId != 999) initPreviewTexture();
  tiles.allocate();
  name = L"Layer " + std::to_wstring(newId);
  id = newId;
  // pending: resets the text-layer text and gives it this layer's id.
  textLayer = 0;
  maskDefault = 0;
  chained = 1;
  locked = 0;
  xoffset = GRID_ORIGIN;
  yoffset = GRID_ORIGIN;
  opacity = 1.0f;
  mask = 0;
  preserveOpacity = 0;
  deleted = 0;
  visible = 1;
  folder = 0;
  parent = -1;
  folderOpen = 1;
  blendMode = 0;
  clipping = 0;
  folderBlendKey.clear();
  folderClipping = 0;
  minTileX = minTileY = TILEBOUND_EMPTY_MIN;
  maxTileX = maxTileY = TILEBOUND_EMPTY_MAX;
  colorTag = kDefaultColorTag;
  numOpaqueRects = 0;
  width = w;
  height = h;
  pixRectValid = 0;
}

// The column is gx >> 7 and the row is gy >> 7. Grid pixel (10245, 10370) lies in tile (80, 81),
// which is index 81 * 512 + 80 = 41552.
int _layer::tileIndexOfGrid(int64_t gx, int64_t gy) {
  if (gx < 0 || gy < 0 || gx >= GRID_PIXELS || gy >= GRID_PIXELS) return -1;
  return static_cast<int>((gy >> TILE_SHIFT) * TILES_PER_SIDE + (gx >> TILE_SHIFT));
}

// Canvas (5, 130) with both offsets at 10240 becomes grid (10245, 10370). Inside tile 41552 that
// is row 2 and column 5, so the pixel starts (2 * 128 + 5) * 4 = 1044 bytes in.
uint8_t* _layer::pixelAt(int64_t x, int64_t y) const {
  int64_t gx = x + xoffset, gy = y + yoffset;
  int idx = tileIndexOfGrid(gx, gy);
  if (idx < 0) return nullptr;
  uint8_t* d = tiles.dataAt(idx);
  if (!d) return nullptr;
  return d + (((gy & (TILE_SIZE - 1)) * TILE_SIZE + (gx & (TILE_SIZE - 1))) * 4);
}

uint8_t* _layer::pixelForWrite(int64_t x, int64_t y) {
  int64_t gx = x + xoffset, gy = y + yoffset;
  int idx = tileIndexOfGrid(gx, gy);
  if (idx < 0) return nullptr;
  // The bounds are widened before the tile is made, and this also drops the cached pixel
  // rectangle.
  calculateMinmaxtile(static_cast<int>(gx >> TILE_SHIFT), static_cast<int>(gy >> TILE_SHIFT));
  uint8_t* d = makeTile(idx);
  return d + (((gy & (TILE_SIZE - 1)) * TILE_SIZE + (gx & (TILE_SIZE - 1))) * 4);
}

// allocate runs first, so a table emptied by release is rebuilt. A new tile starts with full 0,
// and on a mask layer its pixels are then set to the unpainted mask colour. An existing tile comes
// back unchanged.
uint8_t* _layer::makeTile(int index) {
  tiles.allocate();
  _tile& t = tiles[index];
  if (!t.data) {
    t.data = tileBufferNew(true);
    t.full = 0;
    if (mask) fillEmptyNULLMaskTile(index);
  }
  return t.data;
}

// Only the buffer is freed; the entry and its row stay. The tile bounds are not narrowed, so
// callers that need tight bounds run calculateMinmaxtileAll.
void _layer::freeTile(int index) {
  _tile* t = tiles.peekMutable(index);
  if (!t) return;
  tileBufferFree(t->data);
  t->data = nullptr;
  t->full = 0;
  pixRectValid = 0;
}

void _layer::freeAllTiles() {
  if (tiles) {
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++) freeTile(ty * TILES_PER_SIDE + tx);
    }
  }
  minTileX = minTileY = TILEBOUND_EMPTY_MIN;
  maxTileX = maxTileY = TILEBOUND_EMPTY_MAX;
  numOpaqueRects = 0;
  pixRectValid = 0;
}

uint64_t _layer::memoryBytes() const { return sizeof(_layer) + tiles.memoryBytes(); }

// ---------------------------------------------------------------------------------------------
// Tile bookkeeping

void _layer::calculateMinmaxtile(int tx, int ty) {
  if (tx < minTileX) minTileX = tx;
  if (ty < minTileY) minTileY = ty;
  if (tx > maxTileX) maxTileX = tx;
  if (ty > maxTileY) maxTileY = ty;
  pixRectValid = 0;
}

// Rebuilds the bounds from scratch over tiles that hold a buffer, whatever their pixels are. With
// no table the bounds stay at the empty markers.
void _layer::calculateMinmaxtileAll() {
  minTileX = minTileY = TILEBOUND_EMPTY_MIN;
  maxTileX = maxTileY = TILEBOUND_EMPTY_MAX;
  pixRectValid = 0;
  if (!tiles) return;
  for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
    if (!tiles.rowExists(ty)) continue;
    for (int tx = 0; tx < TILES_PER_SIDE; tx++)
      if (tiles.dataAt(ty * TILES_PER_SIDE + tx)) calculateMinmaxtile(tx, ty);
  }
}

// calculateOpt reads this flag without rescanning, so it holds only as of the last call here. An
// entry with no buffer gets 0.
void _layer::optSetFull(int index) {
  _tile* t = tiles.peekMutable(index);
  if (!t) return;
  t->full = t->data && alphaAllIs(t->data, 255) ? 1 : 0;
}

// A tile whose alphas are all 0 is freed whatever its colour bytes hold.
void _layer::deleteTileIfEmpty(int index) {
  _tile* t = tiles.peekMutable(index);
  if (t && t->data && alphaAllIs(t->data, 0)) freeTile(index);
}

// maskDefault 0 fills every byte with 255, giving opaque white. Any other value writes opaque
// black (0, 0, 0, 255) pixel by pixel. A missing tile is left alone.
void _layer::fillEmptyNULLMaskTile(int index) {
  uint8_t* d = tiles.dataAt(index);
  if (!d) return;
  if (maskDefault == 0) {
    std::memset(d, 255, TILE_BYTES);
  } else {
    for (int i = 0; i < TILE_BYTES; i += 4) {
      d[i] = d[i + 1] = d[i + 2] = 0;
      d[i + 3] = 255;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Pixel bounding rectangle

_rectd _layer::getLayerpixelsRect() {
  // The cached rectangle is reused only on the main thread, only while both offsets match those it
  // was stored with, and never for the layer whose id equals the document's CL. Otherwise
  // pixelsRect rescans and may free tiles.
  if (mask) return getLayerpixelsRect_Mask();
  if (!isMainThread()) return getLayerpixelsRectConst();
  _DOCUMENT* d = docOfLayer(this);
  if (d && d->CL == id) pixRectValid = 0;
  if (pixRectXoff == xoffset && pixRectYoff == yoffset && pixRectValid) return pixRect;
  return pixelsRect(false, true);
}

_rectd _layer::getLayerpixelsRect_Mask() {
  if (!isMainThread()) return getLayerpixelsRectConst();
  _DOCUMENT* d = docOfLayer(this);
  if (d && d->CL == id) pixRectValid = 0;
  if (pixRectXoff == xoffset && pixRectYoff == yoffset && pixRectValid) return pixRect;
  return pixelsRect(true, true);
}

_rectd _layer::getLayerpixelsRectConst() const {
  // With mayFree false nothing of the record is written.
  return const_cast<_layer*>(this)->pixelsRect(mask != 0, false);
}

// Works in three steps: the tile bounds, then narrowing past border tiles with no content, then a
// per-pixel scan of the border tile rows and columns. Content means alpha not 0; for masks it
// means a getBufGammacor value unequal to maskDefault - 1 (maskDefault 0 wraps to 255). With
// mayFree the layer's bounds and cache are rewritten; without it only locals change.
_rectd _layer::pixelsRect(bool maskTest, bool mayFree) {
  const _rectd empty{PIXRECT_EMPTY, -1, -1, -1};
  const uint8_t def = static_cast<uint8_t>(maskDefault - 1);
  auto isContent = [&](const uint8_t* p) { return maskTest ? getBufGammacor(p) != def : p[3] != 0; };
  auto tileHasContent = [&](const uint8_t* data) {
    for (int i = 0; i < TILE_BYTES; i += 4)
      if (isContent(data + i)) return true;
    return false;
  };

  int bx1 = TILEBOUND_EMPTY_MIN, by1 = TILEBOUND_EMPTY_MIN;
  int bx2 = TILEBOUND_EMPTY_MAX, by2 = TILEBOUND_EMPTY_MAX;
  auto scanBounds = [&]() {
    bx1 = by1 = TILEBOUND_EMPTY_MIN;
    bx2 = by2 = TILEBOUND_EMPTY_MAX;
    if (!tiles) return;
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
        if (!tiles.dataAt(ty * TILES_PER_SIDE + tx)) continue;
        if (tx < bx1) bx1 = tx;
        if (tx > bx2) bx2 = tx;
        if (ty < by1) by1 = ty;
        if (ty > by2) by2 = ty;
      }
    }
  };
  auto publishEmpty = [&]() {
    if (mayFree) pixRect = empty;
    return empty;
  };

  if (mayFree) {
    pixRectValid = 0;
    calculateMinmaxtileAll();
    bx1 = minTileX, by1 = minTileY, bx2 = maxTileX, by2 = maxTileY;
  } else {
    scanBounds();
  }
  if (bx1 > bx2 || by1 > by2) return publishEmpty();

  auto data = [&](int tx, int ty) { return tiles.dataAt(ty * TILES_PER_SIDE + tx); };

  if (mayFree) {
    // Free empty tiles on the border until every border tile that holds memory has content.
    for (;;) {
      bool freed = false;
      auto visit = [&](int tx, int ty) {
        const uint8_t* d = data(tx, ty);
        if (d && !tileHasContent(d)) {
          freeTile(ty * TILES_PER_SIDE + tx);
          freed = true;
        }
      };
      for (int tx = bx1; tx <= bx2; tx++) visit(tx, by1);
      for (int tx = bx1; tx <= bx2; tx++) visit(tx, by2);
      for (int ty = by1; ty <= by2; ty++) visit(bx1, ty);
      for (int ty = by1; ty <= by2; ty++) visit(bx2, ty);
      if (!freed) break;
      // Freeing can expose a new border, so the bounds are rebuilt and all four sides visited
      // again. The loop ends after a pass that frees nothing.
      calculateMinmaxtileAll();
      bx1 = minTileX, by1 = minTileY, bx2 = maxTileX, by2 = maxTileY;
      if (bx1 > bx2 || by1 > by2) return publishEmpty();
    }
  } else {
    // Same bounds without freeing: step each side in past tiles that hold no content.
    auto rowHas = [&](int ty) {
      for (int tx = bx1; tx <= bx2; tx++) {
        const uint8_t* d = data(tx, ty);
        if (d && tileHasContent(d)) return true;
      }
      return false;
    };
    auto colHas = [&](int tx) {
      for (int ty = by1; ty <= by2; ty++) {
        const uint8_t* d = data(tx, ty);
        if (d && tileHasContent(d)) return true;
      }
      return false;
    };
    // Each pass moves in any side whose tiles within the current span hold no content. It checks
    // for crossing after every step and stops after a pass where no side moved.
    for (;;) {
      bool moved = false;
      if (!rowHas(by1)) by1++, moved = true;
      if (by1 > by2) return empty;
      if (!rowHas(by2)) by2--, moved = true;
      if (by1 > by2) return empty;
      if (!colHas(bx1)) bx1++, moved = true;
      if (bx1 > bx2) return empty;
      if (!colHas(bx2)) bx2--, moved = true;
      if (bx1 > bx2) return empty;
      if (!moved) break;
    }
  }

  auto rowHasContent = [&](const uint8_t* d, int r) {
    const uint8_t* p = d + r * TILE_SIZE * 4;
    for (int k = 0; k < TILE_SIZE; k++)
      if (isContent(p + k * 4)) return true;
    return false;
  };
  auto colHasContent = [&](const uint8_t* d, int k) {
    for (int r = 0; r < TILE_SIZE; r++)
      if (isContent(d + (r * TILE_SIZE + k) * 4)) return true;
    return false;
  };

  // These are pixel rows and columns inside the border tiles. Each later tile searches only up to
  // the best found so far, because a later hit there could not improve it.
  int top = TILE_SIZE, bottom = -1, left = TILE_SIZE, right = -1;
  for (int tx = bx1; tx <= bx2; tx++) {
    const uint8_t* d = data(tx, by1);
    if (!d) continue;
    for (int r = 0; r < top; r++)
      if (rowHasContent(d, r)) {
        top = r;
        break;
      }
  }
  for (int tx = bx1; tx <= bx2; tx++) {
    const uint8_t* d = data(tx, by2);
    if (!d) continue;
    for (int r = TILE_SIZE - 1; r > bottom; r--)
      if (rowHasContent(d, r)) {
        bottom = r;
        break;
      }
  }
  for (int ty = by1; ty <= by2; ty++) {
    const uint8_t* d = data(bx1, ty);
    if (!d) continue;
    for (int k = 0; k < left; k++)
      if (colHasContent(d, k)) {
        left = k;
        break;
      }
  }
  for (int ty = by1; ty <= by2; ty++) {
    const uint8_t* d = data(bx2, ty);
    if (!d) continue;
    for (int k = TILE_SIZE - 1; k > right; k--)
      if (colHasContent(d, k)) {
        right = k;
        break;
      }
  }
  if (top == TILE_SIZE || bottom < 0 || left == TILE_SIZE || right < 0) return publishEmpty();

  _rectd r;
  // Converts grid to canvas coordinates, with right and bottom exclusive. For example, bx1 80,
  // left 5, bx2 81, right 9 and xoffset 10240 give x1 = 5 and x2 = 10368 + 10 - 10240 = 138.
  r.x1 = static_cast<int32_t>(int64_t(bx1) * TILE_SIZE + left - xoffset);
  r.x2 = static_cast<int32_t>(int64_t(bx2) * TILE_SIZE + right + 1 - xoffset);
  r.y1 = static_cast<int32_t>(int64_t(by1) * TILE_SIZE + top - yoffset);
  r.y2 = static_cast<int32_t>(int64_t(by2) * TILE_SIZE + bottom + 1 - yoffset);
  // Only the freeing path stores the result, together with the offsets it was measured at, so a
  // later move makes the cache miss.
  if (mayFree) {
    pixRect = r;
    pixRectValid = 1;
    pixRectXoff = static_cast<int32_t>(xoffset);
    pixRectYoff = static_cast<int32_t>(yoffset);
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Opaque rectangles

void _layer::calculateOpt() {
  // The count is cleared first, so an early return leaves no opaque rectangles. That happens for a
  // hidden, clipped or non-opaque layer, a blend mode other than 0, or a layer inside a hidden
  // folder above it.
  numOpaqueRects = 0;
  if (!visible || clipping || opacity != 1.0f || blendMode != 0) return;
  if (_DOCUMENT* d = docOfLayer(this)) {
    for (int pos = d->numOflayers - 1; pos > arrange; pos--) {
      int s = d->findId(pos);
      if (s < 0) continue;
      const _layer& f = d->layers[s];
      if (f.folder && !f.visible && d->layerInFolder(id, s)) return;
    }
  }
  if (minTileX < 0 || minTileY < 0 || boundsEmpty()) return;
  delete[] opaqueRects;
  opaqueRects = nullptr;
  // Reserves one entry per tile of the bounds plus two. The loops below write at most (columns -
  // 1) * (rows - 1) entries.
  size_t cap = size_t(maxTileX - minTileX + 1) * size_t(maxTileY - minTileY + 1) + 2;
  opaqueRects = new _rectd[cap];
  auto full = [&](int tx, int ty) {
    if (tx >= TILES_PER_SIDE || ty >= TILES_PER_SIDE) return false;
    const _tile* t = tiles.peek(ty * TILES_PER_SIDE + tx);
    return t && t->data && t->full;
  };
  // A tile is recorded when it and its right, lower and lower-right neighbours are all full; the
  // rectangle covers that one tile. full is false past index 511, so tx + 1 never leaves the grid.
  for (int ty = minTileY; ty < maxTileY; ty++)
    for (int tx = minTileX; tx < maxTileX; tx++)
      if (full(tx, ty) && full(tx + 1, ty) && full(tx, ty + 1) && full(tx + 1, ty + 1)) {
        _rectd& r = opaqueRects[numOpaqueRects++];
        r.x1 = static_cast<int32_t>(int64_t(tx) * TILE_SIZE - xoffset);
        r.y1 = static_cast<int32_t>(int64_t(ty) * TILE_SIZE - yoffset);
        r.x2 = r.x1 + TILE_SIZE;
        r.y2 = r.y1 + TILE_SIZE;
      }
}
