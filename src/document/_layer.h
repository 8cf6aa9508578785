// One layer slot: pixel layer, folder or mask, with its sparse grid of RGBA tiles.
//
// Defined in:
//   _layer.cpp                  tile grid, pixel access, bounds
//   _layer-transfer.cpp         whole images in and out, the thumbnail
//   brush/_mazok-dab-round.cpp  putCircle, the round dab
//   brush/_mazok-dab-form.cpp   putbrForm, the brush-tip dab
//   brush/_mazok-dab-mix.cpp    blendPick*, afterBlend: the paint under a dab, mixed
//   _tilepool.cpp               the tiles' pixel buffers (tileBufferNew, tileBufferFree)
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "document/_tilepool.h"
#include "platform/_globalMATH.h"
#include "document/_mtext.h"

// Tile grid: 512 x 512 tiles of 128 x 128 RGBA pixels; canvas pixel 0 of a layer that was never
// moved lies at grid pixel 10240 (tile 80).
inline constexpr int TILES_PER_SIDE = 512;
inline constexpr int TILES_SHIFT = 9;
inline constexpr int TILE_SIZE = 128;
inline constexpr int TILE_SHIFT = 7;
inline constexpr int GRID_PIXELS = TILES_PER_SIDE * TILE_SIZE;  // 65536
inline constexpr int GRID_ORIGIN = 10240;
inline constexpr int TILE_COUNT = TILES_PER_SIDE * TILES_PER_SIDE;  // 262144
inline constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE * 4;        // 65536

// Empty markers.
inline constexpr int TILEBOUND_EMPTY_MIN = 10000;
inline constexpr int TILEBOUND_EMPTY_MAX = -10000;
inline constexpr int PIXRECT_EMPTY = -33333;

struct _tile {
  uint8_t full = 0;         // every alpha byte is 255 (trusted only after optSetFull)
  uint8_t* data = nullptr;  // 128 x 128 RGBA, rows top-down; null = empty
};

// The tile table of a layer, indexed ty * 512 + tx. Rows of 512 entries are allocated on first
// use, so an empty layer costs 4 KiB instead of 4 MiB; a row, once made, lives as long as the
// table. Making a row is safe from several threads at once.
class _tiletable {
 public:
  _tiletable() = default;
  ~_tiletable();
  _tiletable(const _tiletable&) = delete;
  _tiletable& operator=(const _tiletable&) = delete;

  void allocate();  // creates the (empty) table; nothing when it exists
  void release();   // frees every tile and the table
  explicit operator bool() const { return rows_ != nullptr; }

  // Entry of a tile, creating its row when needed. The index must lie in [0, TILE_COUNT):
  // anything else throws std::out_of_range instead of touching foreign memory.
  _tile& operator[](int index);
  // Entry of a tile or null when its row was never made; never allocates.
  const _tile* peek(int index) const;
  _tile* peekMutable(int index) const;
  // Pixels of a tile or null; never allocates.
  uint8_t* dataAt(int index) const {
    const _tile* t = peek(index);
    return t ? t->data : nullptr;
  }
  bool rowExists(int ty) const;
  // Bytes held by the table and its tiles.
  uint64_t memoryBytes() const;

 private:
  std::atomic<_tile*>* rows_ = nullptr;
};

// A layer's colour tag is one word: red in the lowest byte, then green, blue and alpha.
// The colour tag a layer has until the user gives it one: grey 180, 180, 180, opaque.
inline constexpr uint32_t kDefaultColorTag = 0xFFB4B4B4u;
// Packs bytes into a tag, or channels 0..1 (each rounded to the nearest byte, out of range clamped).
inline constexpr uint32_t packColorTag(_rgba c) {
  return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}
inline uint32_t packColorTag(const _rgbaf& c01) {
  auto b = [](float v) { return uint8_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return packColorTag(_rgba{b(c01.r), b(c01.g), b(c01.b), b(c01.a)});
}
// A tag's channels 0..1.
inline _rgbaf unpackColorTag(uint32_t tag) {
  return _rgbaf{float(tag & 255) / 255, float((tag >> 8) & 255) / 255, float((tag >> 16) & 255) / 255,
                float((tag >> 24) & 255) / 255};
}

class _layer {
 public:
  uint8_t maskDefault = 0;  // mask layers: 0 unpainted is white, otherwise black
  uint8_t textLayer = 0;
  _mtext mtext;  // the text of a text layer
  _rectd pixRect{PIXRECT_EMPTY, -1, -1, -1};
  uint8_t pixRectValid = 0;
  int32_t pixRectXoff = -3333;
  int32_t pixRectYoff = -3333;
  uint8_t chained = 1;
  uint8_t* cutd = nullptr;
  uint8_t locked = 0;
  _rectd* opaqueRects = nullptr;
  int32_t numOpaqueRects = 0;
  uint8_t noCover = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t xoffset = GRID_ORIGIN;
  int64_t yoffset = GRID_ORIGIN;
  float opacity = 1.0f;
  _tiletable tiles;
  int32_t minTileX = TILEBOUND_EMPTY_MIN;
  int32_t minTileY = TILEBOUND_EMPTY_MIN;
  int32_t maxTileX = TILEBOUND_EMPTY_MAX;
  int32_t maxTileY = TILEBOUND_EMPTY_MAX;
  uint8_t mask = 0;
  uint8_t preserveOpacity = 0;
  std::wstring name;
  int32_t id = 0;
  int32_t arrange = -2;
  int32_t deleted = 0;
  uint8_t visible = 1;
  uint8_t folder = 0;
  int32_t parent = -1;
  uint8_t folderOpen = 1;
  int32_t blendMode = 0;
  uint32_t colorTag = kDefaultColorTag;
  uint32_t previewTex = 0;
  uint8_t clipping = 0;
  // A folder's blend key and clipping flag as a PSD file gave them ("" is pass-through). Folders
  // composite passing through and unclipped here; these are kept so that a save gives them back.
  std::string folderBlendKey;
  uint8_t folderClipping = 0;

  _layer() = default;
  ~_layer();
  _layer(const _layer&) = delete;
  _layer& operator=(const _layer&) = delete;

  void init(int width, int height, int id);

  // Grid arithmetic. Every tile index comes from here: a grid pixel outside [0, 65536) has no
  // tile (-1), so no input can produce a negative or wrapped index.
  static int tileIndexOfGrid(int64_t gx, int64_t gy);
  int tileIndexOfCanvas(int64_t x, int64_t y) const {
    return tileIndexOfGrid(x + xoffset, y + yoffset);
  }
  // Pixel of canvas (x, y) or null when it is off the grid or its tile is empty.
  uint8_t* pixelAt(int64_t x, int64_t y) const;
  // Pixel of canvas (x, y) for writing: creates the tile (clear, or the mask default for masks)
  // and widens the bounds; null when the point is off the grid.
  uint8_t* pixelForWrite(int64_t x, int64_t y);
  // Loads the bristles of the brush being computed with this layer's colours under a brush placed
  // at document point (x, y) (the layer is the current one); defined with the colour picking.
  void pickAreaColor(float x, float y);
  // Creates the tile at index when it has none (as pixelForWrite); returns its pixels.
  uint8_t* makeTile(int index);
  void freeTile(int index);
  void freeAllTiles();
  uint64_t memoryBytes() const;

  // Tile bookkeeping
  void calculateMinmaxtile(int tx, int ty);
  void calculateMinmaxtileAll();
  void optSetFull(int index);
  void deleteTileIfEmpty(int index);
  void fillEmptyNULLMaskTile(int index);
  bool boundsEmpty() const { return minTileX > maxTileX || minTileY > maxTileY; }

  // Queries
  _rectd getLayerpixelsRect();
  _rectd getLayerpixelsRect_Mask();
  // The same rectangle without freeing tiles or touching the cache; what threads other than the
  // main one get.
  _rectd getLayerpixelsRectConst() const;
  void calculateOpt();

  // Pixel transfer
  void loadFon(int w, int h, const uint8_t* data);
  void loadFonNotInvert(int w, int h, const uint8_t* data);
  void loadFonXY(int x, int y, int w, int h, const uint8_t* data);
  void loadFonToneColor(int, int, _rgbaf color);
  void insertBufToMaskXY(int x, int y, int w, int h, const uint8_t* data);
  void getImageFromLayer(int* outW, int* outH, uint8_t** outBuf);

  // Thumbnail
  void initPreviewTexture();
  void makePreviewTexture();
  // The 128 x 128 RGBA thumbnail picture that makePreviewTexture uploads.
  void renderPreview(uint8_t* out128);

  // Dab writers into the document's stroke buffer (defined with the stroke engine in src/brush/).
  void putCircle(float x, float y, float r, float g, float b, float a);
  void putCircleVors2(float x, float y, float r, float g, float b, float a);
  // The stroke object's scaled tip (formBitmap, or formShifted under a jitter below 2) at (x, y)
  // in colour r, g, b (0..255) with alpha a; size is the brush's current size.
  void putbrForm(float x, float y, float size, float r, float g, float b, float a);
  // Paint mixing before a dab at (x, y): the colour samplers return the dab's colour (r, g, b
  // 0..255, alpha 0..1) for a round dab or a tip dab of the given size; the blur samplers fill the
  // stroke object's pick-up grid instead. They read this layer, the stroke and, picking under,
  // the layers below.
  _rgbaf blendPickCircle(float x, float y);
  void blendPickCircleBlur(float x, float y);
  _rgbaf blendPick(float x, float y, int size);
  void blendPickBlur(float x, float y, int size);
  // The sums of a sampler (weighted colour, alpha, weight, samples) into the dab's mean colour,
  // evolving the brush's picked colour; returns the colour the dab paints.
  _rgbaf afterBlend(float Sr, float Sg, float Sb, float Sa, float W, float n);

 private:
  void loadBuffer(int x, int y, int w, int h, const uint8_t* data, bool bgr, int64_t rowStride);
  _rectd pixelsRect(bool maskTest, bool mayFree);
};

extern _layer* previewlayer;  // the preview layer
