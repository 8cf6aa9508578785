// Writer and reader of the own document format: container, header, composite, resources, layer
// records, tiles and PackBits. The embedded blocks of other components are in _tsd-blocks.cpp.
#include "files/_tsd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "document/_DOCUMENT.h"
#include "files/_autosave.h"
#include "files/_recentfilesN.h"
#include "files/_savefile.h"
#include "files/_tsd-internal.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_savepsdthread.h"
#include "platform/_thread.h"
#include "windows/_collib.h"

// Shared choice of pixel encoding that every writer reads. Mode 0 writes the PackBits composite,
// the RLE texture-image block and tiled layers. Mode 1 writes an empty composite block, no
// texture-image block, and one PNG box per layer. Any other mode skips the composite and the
// texture block but still writes tiles.
_tsdCompress tsdCompress;

namespace {

// Record and block ids.
constexpr int32_t SEC_IMAGE = 80701, SEC_RESOURCES = 40302, SEC_LAYERS = 90106;
// Resource block ids inside the resources section. The writer emits only the RLE texture image
// (1017). The reader also dispatches the PNG (1018) and JPEG (1019) forms to the same texture
// reader.
constexpr int32_t RES_LAYERS = 1000, RES_CURRENT = 1009, RES_COLOR = 1010, RES_DPI = 1011,
                  RES_RULERS = 1012, RES_TEXSET = 1016, RES_TEXRLE = 1017, RES_TEXPNG = 1018,
                  RES_TEXJPG = 1019, RES_STATS = 1020, RES_KALEI = 1021;
// Property block ids inside a layer record. The reader seeks past any id it does not know, so an
// extra block never shifts the fields that follow.
constexpr int32_t LP_NAME = 1010, LP_FLAGS = 1011, LP_LOCKS = 1012, LP_FOLDER = 1013,
                  LP_MASKDEF = 10112, LP_TEXT = 1014;
// Pixel block ids. The writer emits tiles or PNG; the reader also accepts the JPEG form with its
// separate alpha.
constexpr int32_t PIX_TILES = 1020, PIX_PNG = 1021, PIX_JPG = 1022;

// Modal message box. It is only reached from paths that check inBackground or run on the
// foreground.
void tellError(const std::wstring& text, const wchar_t* title) { MessageBoxW(0, text.c_str(), title, 0); }

}  // namespace

_tsd::_tsd() = default;
// During a write, out_ is set and the atomic file owns the handle, so only a handle opened for
// reading is closed here. saveFile and readFile both null file when done, so normally nothing is
// left to close.
_tsd::~_tsd() {
  if (file && !out_) std::fclose(file);
}

uint64_t _tsd::getFileLength(const std::wstring& p) { return myGetFileSize(p); }

// ---- PackBits ------------------------------------------------------------------------------

size_t _tsd::packRle(const uint8_t* data, std::vector<uint8_t>& out, int rows, int width) {
  out.clear();
  if (rows <= 0 || width <= 0) return 0;
  // Reserves the row-length table up front; each entry is filled once its row is packed.
  out.resize(size_t(rows) * 2);
  for (int r = 0; r < rows; r++) {
    const uint8_t* row = data + size_t(r) * width;
    const size_t start = out.size();
    int x = 0;
    while (x < width) {
      // Counts equal bytes from x, capped at 127. Example: row A A A B gives n=3, header 1-3 = -2
      // (0xFE) and A, then n=1, header 0 and B; the row length 4 is stored as 00 04.
      int n = 1;
      while (x + n < width && n < 127 && row[x + n] == row[x]) n++;
      out.push_back(uint8_t(int8_t(1 - n)));
      out.push_back(row[x]);
      x += n;
    }
    const size_t len = out.size() - start;  // at most 2 x width; writers keep width <= 30000
    // Big-endian row length. Each pixel costs at most two bytes, so a width of 30000 stays below
    // 65536.
    out[size_t(r) * 2] = uint8_t(len >> 8);
    out[size_t(r) * 2 + 1] = uint8_t(len);
  }
  // Total size including the row table; callers write it as the length before the data.
  return out.size();
}

bool _tsd::unpackRle(const uint8_t* packed, size_t packedLen, uint8_t* out, int rows, int width) {
  // the same row table and packets as PSD planes; an empty plane is no plane here
  return rows > 0 && width > 0 && psdlib::unpackRle(packed, packedLen, out, rows, width);
}

// ---- planes ----------------------------------------------------------------------------------

void tsdSplitPlanes(const uint8_t* pixels, size_t n, int stride, int channels, uint8_t* planes) {
  // Planes are laid out back to back, channel c starting at c*n. Because the stride can exceed
  // channels, 4-byte RGBA pixels can yield only the three colour planes, as the composite writer
  // does.
  for (int c = 0; c < channels; c++) {
    uint8_t* out = planes + size_t(c) * n;
    for (size_t i = 0; i < n; i++) out[i] = pixels[i * stride + c];
  }
}

void tsdInterleavePlanes(const uint8_t* planes, size_t n, int channels, uint8_t* pixels, int stride) {
  // Inverse of tsdSplitPlanes. Bytes of a pixel beyond channels are left untouched, which is why
  // the composite reader sets alpha itself afterwards.
  for (int c = 0; c < channels; c++) {
    const uint8_t* in = planes + size_t(c) * n;
    for (size_t i = 0; i < n; i++) pixels[i * stride + c] = in[i];
  }
}

// ---- writing primitives ----------------------------------------------------------------------

bool _tsd::put(const void* data, size_t n) {
  // Failure is sticky: after one failed write every later put returns false. Callers may therefore
  // ignore single results and check writeFailed_ once.
  if (writeFailed_) return false;
  if (n && std::fwrite(data, 1, n, file) != n) {
    writeFailed_ = true;
    return false;
  }
  // offset mirrors the file position only on success; patch relies on it to seek back.
  offset += int64_t(n);
  return true;
}

// A count of UTF-16 units, not characters, then the units. Example: U+1F600 becomes 0xF600 after
// subtracting 0x10000, giving units D83D DE00 and a count of 2.
bool _tsd::putStr(const std::wstring& s) {
  std::vector<uint16_t> units;
  for (wchar_t c : s) {
    uint32_t v = uint32_t(c);
    if (v > 0xFFFF) {
      v -= 0x10000;
      units.push_back(uint16_t(0xD800 + (v >> 10)));
      units.push_back(uint16_t(0xDC00 + (v & 0x3FF)));
    } else {
      units.push_back(uint16_t(v));
    }
  }
  return putI32(int32_t(units.size())) && put(units.data(), units.size() * 2);
}

// Returns where a zero length was written, so patch can fill it in once the body is known.
int64_t _tsd::placeholder() {
  const int64_t at = offset;
  putI32(0);
  return at;
}

// An id followed by a length placeholder; the returned offset is the placeholder's, as patch
// expects.
int64_t _tsd::beginBlock(int32_t id) {
  putI32(id);
  return placeholder();
}

bool _tsd::patch(int64_t at) {
  if (writeFailed_) return false;
  // Length counts the bytes after the 4-byte field. Example: at=100 and offset=120 give 16.
  const int64_t len = offset - at - 4;
  if (len < 0 || len > INT32_MAX) {
    writeFailed_ = true;  // a block this large cannot be framed
    return false;
  }
  const int32_t v = int32_t(len);
  // Needs a seekable file. The write position is restored to offset so the following puts append.
  if (fseeko(file, at, SEEK_SET) != 0 || std::fwrite(&v, 4, 1, file) != 1 || fseeko(file, offset, SEEK_SET) != 0) {
    writeFailed_ = true;
    return false;
  }
  return true;
}

// ---- writer ----------------------------------------------------------------------------------

bool _tsd::saveFile(const std::wstring& p, int di) {
  path = p;
  docIndex = di;
  // Only a slot holding a document with layers can be saved.
  if (!doc || di < 0 || di >= DOC_SLOTS || !doc[di].layers) return false;
  _DOCUMENT& d = doc[di];
  _atomicfile af(p);
  // A background writer cannot show a message; its caller reports on the main thread.
  if (!af.ok()) {
    if (!inBackground) tellError(L"Can not write file " + p, L"Error");
    return false;
  }
  out_ = &af;
  file = af.f();
  offset = 0;
  writeFailed_ = false;
  // A background save writes the resource section its caller took on the main thread.
  const std::vector<uint8_t>& taken = mthr.savepsd.documentBlocks;
  // Uses the bytes taken by tsdDocumentBlocks when a background save has them. With an empty copy
  // it writes the section from the document, as a foreground save does.
  auto resources = [&] { return inBackground && !taken.empty() ? put(taken.data(), taken.size()) : writeResourceSection(d); };
  // This section order is the order readAll expects: header, composite, resources, layers.
  // Short-circuit evaluation stops at the first section that fails.
  bool ok = writeHeaderSection(d) && writeImageSection(d) && resources() && writeLayersSection(d);
  if (!ok || writeFailed_) af.fail();
  ok = af.commit() && ok;
  // Clears the handle owned by the atomic file so the destructor never closes it.
  file = nullptr;
  out_ = nullptr;
  if (!ok && !inBackground) {
    std::wstring why;
    // Each byte of the error text becomes one wchar_t.
    for (char c : af.error()) why += wchar_t(static_cast<unsigned char>(c));
    tellError(L"Can not write file " + p + (why.empty() ? L"" : L"\n" + why), L"Error");
  }
  return ok;
}

bool _tsd::writeHeaderSection(_DOCUMENT& d) {
  // width_ and height_ set here size the composite in writeImageSection.
  width_ = d.canvas.docWidth;
  height_ = d.canvas.docHeight;
  return putI32(TSD_MAGIC) && putI32(TSD_VERSION) && putI32(width_) && putI32(height_);
}

bool _tsd::writeImageSection(_DOCUMENT& d) {
  const int64_t len = beginBlock(SEC_IMAGE);
  _savepsdthread& saver = mthr.savepsd;
  // Mode 0 only. Other modes leave the composite block empty, and the reader then finds no
  // composite it understands.
  if (tsdCompress.mode == 0) {
    const int w = width_, h = height_;
    const size_t plane = size_t(w) * size_t(h);
    std::vector<uint8_t> planes;
    try {
      planes.resize(plane * 3);
    } catch (const std::bad_alloc&) {
      // The shared composite is released even on failure, so the foreground is not left waiting on
      // it.
      if (inBackground) saver.renderDataInUse.store(0);
      writeFailed_ = true;
      return false;
    }
    if (d.renderData) {
      tsdSplitPlanes(d.renderData, plane, 4, 3, planes.data());
    } else {
      std::fill(planes.begin(), planes.end(), 255);  // no composite in memory: a white picture
    }
    // A Lab document's composite is converted pixel by pixel to RGB before packing.
    if (d.isColorModeLAB())
      for (size_t i = 0; i < plane; i++) {
        uint8_t c[3] = {planes[i], planes[plane + i], planes[2 * plane + i]};
        mlab.labToRgbOfMode(d.colorMode, c);
        planes[i] = c[0], planes[plane + i] = c[1], planes[2 * plane + i] = c[2];
      }
    // Released as soon as the composite has been copied into planes, before the slower packing and
    // writing.
    if (inBackground) saver.renderDataInUse.store(0);
    std::vector<uint8_t> packed;
    // The three planes are packed as 3*h rows of width w, one plane after another.
    packRle(planes.data(), packed, 3 * h, w);
    // The reader accepts the composite only when these three ints are 0, 3 and 1, followed by the
    // packed length.
    putI32(0);
    putI32(3);
    putI32(1);
    putI32(int32_t(packed.size()));
    put(packed.data(), packed.size());
  } else if (inBackground) {
    saver.renderDataInUse.store(0);
  }
  return patch(len);
}

bool _tsd::writeResourceSection(_DOCUMENT& d) {
  const int64_t sec = beginBlock(SEC_RESOURCES);
  const int count = int(savedStack(d).size());
  // The fixed blocks are framed by hand with their exact body lengths. Here 12 is three ints.
  putI32(RES_LAYERS), putI32(12), putI32(count), putI32(TILES_PER_SIDE), putI32(TILE_SIZE);
  // Maps a slot to its saved stack position. A slot outside the saved stack maps to position 0.
  auto posOf = [&](int slot) {
    const bool saved = slot >= 0 && slot < LAYER_SLOTS && d.layers[slot].arrange >= 0 && d.layers[slot].arrange < count;
    return saved ? d.layers[slot].arrange : 0;
  };
  putI32(RES_CURRENT), putI32(8), putI32(posOf(savedCurrentLayer(d))), putI32(posOf(d.refLayer));
  // Length 11: two ints and three background bytes.
  putI32(RES_COLOR), putI32(11), putI32(d.colorMode), putI32(d.bgPreset);
  put(d.bgColor, 3);
  putI32(RES_DPI), putI32(4), putI32(d.dpi);
  // The body's and patch's results are dropped here. A failure still reaches saveFile through the
  // sticky writeFailed_.
  auto framed = [&](int32_t id, auto&& body) {
    const int64_t at = beginBlock(id);
    body();
    return patch(at);
  };
  framed(RES_RULERS, [&] { write_Rstates(d); });
  framed(RES_TEXSET, [&] { write_CanvasTexture(d); });
  // The texture image block is written only with RLE pixels (mode 0).
  if (tsdCompress.mode == 0) framed(RES_TEXRLE, [&] { write_CanvasTextureImage(d); });
  framed(RES_STATS, [&] { write_docStats(d); });
  framed(RES_KALEI, [&] { write_kalei(d); });
  return patch(sec);
}

bool _tsd::writeLayersSection(_DOCUMENT& d) {
  const int64_t sec = beginBlock(SEC_LAYERS);
  _savepsdthread& saver = mthr.savepsd;
  // Layers are written in savedStack order. The reader numbers them 0..count-1 in that same order.
  for (const int slot : savedStack(d)) {
    if (writeFailed_) break;
    if (slot < 0 || slot >= LAYER_SLOTS) {
      writeFailed_ = true;  // a broken stack is never written as if it were whole
      break;
    }
    // In the background each layer is written between enterLayer and leaveLayer, and progress
    // advances once per layer.
    if (inBackground) saver.enterLayer(docIndex, slot);
    // pending: foreground progress bar (b of count, text 621)
    write_layer(d, slot);
    if (inBackground) {
      saver.leaveLayer(slot);
      saver.saveProgress.fetch_add(1);
    }
  }
  return patch(sec) && !writeFailed_;
}

bool _tsd::write_layer(_DOCUMENT& d, int slot) {
  _layer& l = d.layers[slot];
  // A record is its length, then a property-area length, then property blocks, then one pixel
  // block. Both lengths are patched at the end.
  const int64_t rec = placeholder();
  const int64_t props = placeholder();

  int64_t at = beginBlock(LP_NAME);
  putStr(l.name);
  // Offsets are stored relative to GRID_ORIGIN; the reader adds it back.
  putI32(int32_t(l.xoffset - GRID_ORIGIN));
  putI32(int32_t(l.yoffset - GRID_ORIGIN));
  putF32(l.opacity);
  patch(at);

  putI32(LP_FLAGS), putI32(2), putU8(l.mask), putU8(l.clipping);

  // A negative result means no solo state applies, so the layer's own visibility is stored.
  int real = d.sololayer.getRealLayerVisible(slot);
  const uint8_t visible = real < 0 ? l.visible : uint8_t(real != 0);
  // pending: folders store grey 180 while the interface's grey-folder switch is on
  const uint8_t tag[3] = {uint8_t(l.colorTag), uint8_t(l.colorTag >> 8), uint8_t(l.colorTag >> 16)};
  // Length 11: four flag bytes, the blend-mode int and three colour-tag bytes.
  putI32(LP_LOCKS), putI32(11), putU8(l.preserveOpacity), putU8(visible), putU8(l.chained), putU8(l.locked);
  putI32(l.blendMode);
  put(tag, 3);

  int32_t parentPos = -1;
  // A parent is stored by its arrange position, and only when it is a folder; otherwise -1.
  if (l.parent >= 0 && l.parent < LAYER_SLOTS && d.layers[l.parent].folder) parentPos = d.layers[l.parent].arrange;
  putI32(LP_FOLDER), putI32(6), putU8(l.folder), putU8(l.folderOpen), putI32(parentPos);

  // The reader sets maskDefault when the first byte it reads here is 0.
  putI32(LP_MASKDEF), putI32(4), putI32(l.maskDefault ? 0 : 255);

  // Always written. An empty body tells the reader that the layer is not a text layer.
  at = beginBlock(LP_TEXT);
  if (l.textLayer) write_layerText(l);
  patch(at);
  patch(props);

  if (tsdCompress.mode == 1) {
    at = beginBlock(PIX_PNG);
    write_layerData_Png(l);
    patch(at);
  } else {
    at = beginBlock(PIX_TILES);
    std::vector<int> idx;
    // Indexes are collected first so the count can precede the tiles. Index = ty*TILES_PER_SIDE +
    // tx, and missing rows are skipped quickly.
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!l.tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++)
        if (l.tiles.dataAt(ty * TILES_PER_SIDE + tx)) idx.push_back(ty * TILES_PER_SIDE + tx);
    }
    putI32(int32_t(idx.size()));
    for (int i : idx) {
      putI32(i);
      write_tileData(l, i);
    }
    patch(at);
  }
  return patch(rec);
}

int64_t _tsd::write_tileData(_layer& l, int index) {
  // Per-thread buffers, so a foreground and a background save never share them. packed grows to
  // the largest tile seen.
  thread_local std::vector<uint8_t> planes(TILE_SIZE * TILE_SIZE * 4), packed;
  tsdSplitPlanes(l.tiles.dataAt(index), size_t(TILE_SIZE) * TILE_SIZE, 4, 4, planes.data());
  // Four planes packed as 4*TILE_SIZE rows of TILE_SIZE bytes, matching read_tileData.
  packRle(planes.data(), packed, 4 * TILE_SIZE, TILE_SIZE);
  putI32(int32_t(packed.size()));
  put(packed.data(), packed.size());
  // Bytes written, including the length int.
  return int64_t(packed.size()) + 4;
}

bool _tsd::write_layerData_Png(_layer& l) {
  l.calculateMinmaxtileAll();
  // A layer without tiles writes nothing into its PNG block. The reader skips a zero-length PNG
  // block.
  if (l.maxTileX < l.minTileX || l.maxTileY < l.minTileY) return true;
  // The box spans the tile bounds. Example: minTileX=2 and maxTileX=4 give cols=3 and
  // w=3*TILE_SIZE. Missing tiles inside it stay transparent zeros.
  const int cols = l.maxTileX - l.minTileX + 1, rows = l.maxTileY - l.minTileY + 1;
  const int w = cols * TILE_SIZE, h = rows * TILE_SIZE;
  std::vector<uint8_t> box(size_t(w) * h * 4, 0);
  for (int ty = 0; ty < rows; ty++)
    for (int tx = 0; tx < cols; tx++) {
      const uint8_t* t = l.tiles.dataAt((l.minTileY + ty) * TILES_PER_SIDE + l.minTileX + tx);
      if (!t) continue;
      for (int y = 0; y < TILE_SIZE; y++)
        std::memcpy(&box[(size_t(ty * TILE_SIZE + y) * w + size_t(tx) * TILE_SIZE) * 4], t + size_t(y) * TILE_SIZE * 4,
                    TILE_SIZE * 4);
    }
  // The tile origin precedes the PNG so boxToTiles can place the box back.
  putI32(l.minTileX);
  putI32(l.minTileY);
  return write_bufferAsPng(w, h, 4, box.data());
}

bool _tsd::write_bufferAsPng(int w, int h, int channels, const uint8_t* pixels) {
  std::vector<uint8_t> png;
  // An encode failure marks the whole save failed, just like a write error.
  if (!tsdEncodePng(w, h, channels, pixels, png)) {
    writeFailed_ = true;
    return false;
  }
  return putI32(w) && putI32(h) && putI32(channels) && putI32(int32_t(png.size())) && put(png.data(), png.size());
}

// ---- reading primitives ----------------------------------------------------------------------

bool _tsd::get(void* data, size_t n) {
  // Reads are bounded by limit_, the end of the current block. A failed read zero-fills the
  // destination, so a truncated field reads as 0.
  if (n == 0) return true;
  if (offset < 0 || offset + int64_t(n) > limit_ || std::fread(data, 1, n, file) != n) {
    std::memset(data, 0, n);
    // keep the position honest after a short read
    fseeko(file, std::min<int64_t>(limit_, fileSize_), SEEK_SET);
    // Moving to the bound makes every following read in this block fail too, instead of reading
    // bytes from elsewhere.
    offset = std::min<int64_t>(limit_, fileSize_);
    return false;
  }
  offset += int64_t(n);
  return true;
}

bool _tsd::getStr(std::wstring& s, int32_t maxUnits) {
  s.clear();
  const int32_t n = get<int32_t>();
  // Count and remaining length are checked before allocating, so a huge stated count costs
  // nothing.
  if (n < 0 || n > maxUnits || offset + int64_t(n) * 2 > limit_) return false;
  std::vector<uint16_t> u(static_cast<size_t>(n));
  if (!get(u.data(), u.size() * 2)) return false;
  for (size_t i = 0; i < u.size(); i++) {
    uint32_t c = u[i];
    // Only a high surrogate followed by a low one is combined; a lone half is kept as its own
    // unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      i++;
    }
    s += wchar_t(c);
  }
  return true;
}

bool _tsd::seekTo(int64_t pos) {
  // Bounded by the file size, not limit_, so callers can move back out to an enclosing block's
  // end.
  if (pos < 0 || pos > fileSize_) return false;
  if (fseeko(file, pos, SEEK_SET) != 0) return false;
  offset = pos;
  return true;
}

bool _tsd::openSection(int32_t tag, int64_t& end) {
  // Sections are read against the whole file. The stated length runs from just after the length
  // field.
  limit_ = fileSize_;
  if (get<int32_t>() != tag) return false;
  const int32_t len = get<int32_t>();
  end = offset + int64_t(len);
  return len >= 0 && end <= fileSize_;
}

bool _tsd::nextBlock(int64_t end, int32_t& id, int64_t& blockEnd) {
  const int64_t start = offset;
  id = get<int32_t>();
  const int32_t len = get<int32_t>();
  // Measured from the block start plus the 8-byte header. If the header itself was cut short, get
  // returns zeros and len is 0.
  blockEnd = start + 8 + int64_t(len);
  return len >= 0 && blockEnd <= end;
}

// ---- reader ----------------------------------------------------------------------------------

bool _tsd::readHeaderSection() {
  limit_ = fileSize_;
  if (get<int32_t>() != TSD_MAGIC) return false;
  version = get<int32_t>();
  width_ = get<int32_t>();
  height_ = get<int32_t>();
  // Refused before anything is sized from these values.
  if (width_ < 1 || height_ < 1 || width_ > TSD_MAX_SIDE || height_ > TSD_MAX_SIDE) return false;
  imageWidth = width_;
  imageHeight = height_;
  return true;
}

bool _tsd::readImageSection() {
  int64_t end = 0;
  if (!openSection(SEC_IMAGE, end)) return false;
  // The composite is decoded only for an image-only load; a full load skips straight to the
  // section end.
  if (imageOnly) {
    limit_ = end;
    const int32_t a = get<int32_t>(), b = get<int32_t>(), c = get<int32_t>();
    if (a == 0 && b == 3 && c == 1) {
      const int32_t plen = get<int32_t>();
      if (plen < 0 || offset + plen > end) return false;
      // Rows of width bytes take at least two bytes a 128 and a two-byte count when packed: data
      // too short to fill the planes it states is refused before they are allocated.
      const int64_t rows = 3 * int64_t(height_);
      // Each row needs its two-byte table entry and a two-byte packet per 128 bytes. Example:
      // width 1000 and height 10 give 30 rows × (2 + 2×8) = 540 bytes at least.
      if (plen < rows * (2 + 2 * ((int64_t(width_) + 127) / 128))) return false;
      const size_t plane = size_t(width_) * size_t(height_);
      // Seven bytes a pixel: three planes plus the four-byte RGBA result.
      if (!machineCanHold(uint64_t(plane) * 7)) return false;
      std::vector<uint8_t> packed(static_cast<size_t>(plen)), planes;
      try {
        planes.resize(plane * 3);
        imageRgba.resize(plane * 4);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!get(packed.data(), packed.size())) return false;
      if (!unpackRle(packed.data(), packed.size(), planes.data(), 3 * height_, width_)) return false;
      tsdInterleavePlanes(planes.data(), plane, 3, imageRgba.data(), 4);
      // The composite has no alpha plane, so every pixel is made opaque.
      for (size_t i = 0; i < plane; i++) imageRgba[i * 4 + 3] = 255;
    }
    // A different layout leaves imageRgba empty, and the load is refused.
    if (imageRgba.empty()) return false;  // no composite this program reads: nothing to place
  }
  limit_ = fileSize_;
  return seekTo(end);
}

bool _tsd::readResourceSection(_docStage& st) {
  int64_t end = 0;
  if (!openSection(SEC_RESOURCES, end)) return false;
  bool haveLayers = false;
  // Stops when fewer than 8 bytes remain for a block header.
  while (offset + 8 <= end) {
    limit_ = end;
    int32_t id = 0;
    int64_t rend = 0;
    // A block running past its section ends the list.
    if (!nextBlock(end, id, rend)) break;  // a block running past its section ends the list
    // Each handler is bounded to its own block.
    limit_ = rend;
    switch (id) {
      case RES_LAYERS: {
        st.count = get<int32_t>();
        fileTilesPerSide = get<int32_t>();
        fileTileSize = get<int32_t>();
        // Only the grid this program writes is understood; a different tile side would not fit
        // the tiles it is unpacked into. Slot 299 belongs to the quick mask.
        if (st.count < 1 || st.count > LAYER_SLOTS - 1 || fileTilesPerSide != TILES_PER_SIDE || fileTileSize != TILE_SIZE)
          return false;
        haveLayers = true;
        break;
      }
      case RES_CURRENT:
        st.clPos = get<int32_t>();
        st.refPos = get<int32_t>();
        break;
      case RES_COLOR: {
        st.colorMode = get<int32_t>();
        st.bgPreset = get<int32_t>();
        get(st.bg, 3);
        // Colour modes 0 to 2 are accepted; anything else becomes 0.
        if (st.colorMode < 0 || st.colorMode > 2) st.colorMode = 0;
        break;
      }
      case RES_DPI:
        st.dpi = get<int32_t>();
        // A zero or negative dpi falls back to 72.
        if (st.dpi <= 0) st.dpi = 72;
        break;
      case RES_RULERS: read_Rstates(st); break;
      case RES_TEXSET: read_CanvasTexture(st); break;
      case RES_TEXRLE:
      case RES_TEXPNG:
      // The block end is passed in, so the texture reader bounds its stored lengths by it.
      case RES_TEXJPG: read_CanvasTextureImage(st, id, rend); break;
      case RES_STATS: read_docStats(st); break;
      case RES_KALEI: read_kalei(st); break;
      default: break;
    }
    limit_ = end;
    // Every block ends at its stated end, however much its handler consumed. A short or overlong
    // handler cannot desynchronise the list.
    if (!seekTo(rend)) return false;
  }
  limit_ = fileSize_;
  // A section without the layers block is refused, since st.count would stay unset.
  return haveLayers && seekTo(end);
}

bool _tsd::readLayersSection(_docStage& st) {
  int64_t end = 0;
  if (!openSection(SEC_LAYERS, end)) return false;
  // Records carry no id, only a length. Their number comes from the resources block, so
  // readResourceSection must run first.
  for (int i = 0; i < st.count; i++) {
    limit_ = end;
    const int32_t rlen = get<int32_t>();
    const int64_t rend = offset + int64_t(rlen);
    if (rlen < 0 || rend > end) return false;
    // Each record is read against its own end; the seek afterwards skips anything the reader left.
    if (!readLayer(st, i, rend)) return false;
    limit_ = end;
    if (!seekTo(rend)) return false;
  }
  limit_ = fileSize_;
  return seekTo(end);
}

bool _tsd::readLayer(_docStage& st, int slot, int64_t rend) {
  _layer& l = st.layers[slot];
  limit_ = rend;
  // The property area's length bounds the property loop; the pixel block follows it.
  const int32_t plen = get<int32_t>();
  const int64_t pend = offset + int64_t(plen);
  if (plen < 0 || pend > rend) return false;
  while (offset + 8 <= pend) {
    limit_ = pend;
    int32_t id = 0;
    int64_t bend = 0;
    // A malformed property block fails the layer. In resources the same case only ends the list.
    if (!nextBlock(pend, id, bend)) return false;
    // The body length; zero marks a non-text LP_TEXT block.
    const int64_t blen = bend - offset;
    limit_ = bend;
    switch (id) {
      case LP_NAME: {
        std::wstring name;
        // A name that cannot be read leaves the default "Layer i" set by readAll.
        if (getStr(name, 65536)) l.name = name;
        l.xoffset = int64_t(get<int32_t>()) + GRID_ORIGIN;
        l.yoffset = int64_t(get<int32_t>()) + GRID_ORIGIN;
        const float o = get<float>();
        l.opacity = std::isfinite(o) ? std::clamp(o, 0.0f, 1.0f) : 1.0f;
        break;
      }
      case LP_FLAGS:
        l.mask = get<uint8_t>() ? 1 : 0;
        l.clipping = get<uint8_t>() ? 1 : 0;
        break;
      case LP_LOCKS: {
        l.preserveOpacity = get<uint8_t>() ? 1 : 0;
        l.visible = get<uint8_t>() ? 1 : 0;
        l.chained = get<uint8_t>() ? 1 : 0;
        l.locked = get<uint8_t>() ? 1 : 0;
        const int32_t bm = get<int32_t>();
        // Out-of-range blend modes become 0.
        l.blendMode = bm >= 0 && bm <= 26 ? bm : 0;
        uint8_t t[3] = {0, 0, 0};
        get(t, 3);
        // Only the low three bytes come from the file; the top byte of colorTag is kept.
        l.colorTag = (l.colorTag & 0xFF000000u) | uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16;
        break;
      }
      case LP_FOLDER: {
        l.folder = get<uint8_t>() ? 1 : 0;
        l.folderOpen = get<uint8_t>() ? 1 : 0;
        const int32_t p = get<int32_t>();
        // Only a stored index in range and not the layer itself is kept. readAll then also
        // requires it to be a folder.
        l.parent = p >= 0 && p < st.count && p != slot ? p : -1;
        break;
      }
      case LP_MASKDEF:
        if (get<uint8_t>() == 0) l.maskDefault = 1;
        break;
      case LP_TEXT:
        if (blen > 0) {
          l.textLayer = 1;
          // The text reader's result is not checked. The seek to the block end follows either way.
          read_layerText(l, bend);
        } else {
          l.textLayer = 0;
        }
        break;
      default: break;
    }
    limit_ = pend;
    if (!seekTo(bend)) return false;
  }
  limit_ = rend;
  if (!seekTo(pend)) return false;
  // Fewer than 8 bytes left means no pixel block, and the layer stays empty.
  if (offset + 8 > rend) return true;  // a record without pixels
  const int32_t pid = get<int32_t>();
  const int32_t pxlen = get<int32_t>();
  const int64_t pxend = offset + int64_t(pxlen);
  if (pxlen < 0 || pxend > rend) return false;
  limit_ = pxend;
  if (pid == PIX_TILES) {
    const int32_t n = get<int32_t>();
    // At most TILE_COUNT entries. An index may repeat; the last copy wins.
    if (n < 0 || n > TILE_COUNT) return false;
    for (int32_t k = 0; k < n; k++) {
      const int32_t index = get<int32_t>();
      if (index < 0 || index >= TILE_COUNT) return false;
      if (!read_tileData(l, index, pxend)) return false;
    }
  } else if (pid == PIX_PNG && pxlen > 0) {
    if (!read_layerData_Png(l, pxend)) return false;
  } else if (pid == PIX_JPG && pxlen > 0) {
    if (!read_layerData_Jpg(l, pxend, st.colorMode)) return false;
  }
  return true;
}

bool _tsd::read_tileData(_layer& l, int index, int64_t end) {
  thread_local std::vector<uint8_t> planes(TILE_SIZE * TILE_SIZE * 4), packed;
  const int32_t plen = get<int32_t>();
  if (plen < 0 || offset + plen > end) return false;
  packed.resize(size_t(plen));
  if (!get(packed.data(), packed.size())) return false;
  if (!unpackRle(packed.data(), packed.size(), planes.data(), 4 * TILE_SIZE, TILE_SIZE)) return false;
  // Any earlier tile at this index is freed before the new buffer is taken.
  l.freeTile(index);  // a repeated index keeps the last copy
  _tile& t = l.tiles[index];
  t.data = tileBufferNew(false);
  // full is cleared for each tile read here; loadFile later calls optSetFull for every present
  // tile.
  t.full = 0;
  tsdInterleavePlanes(planes.data(), size_t(TILE_SIZE) * TILE_SIZE, 4, t.data, 4);
  return true;
}

// Copies a decoded box of RGBA pixels into the layer's tiles from tile (tx0, ty0); tiles that end
// up fully transparent are freed.
static bool boxToTiles(_layer& l, int tx0, int ty0, int w, int h, const uint8_t* rgba) {
  // Fails on a negative origin, an empty box, or a box that would run past the tile grid.
  if (tx0 < 0 || ty0 < 0 || w <= 0 || h <= 0) return false;
  const int cols = (w + TILE_SIZE - 1) / TILE_SIZE, rows = (h + TILE_SIZE - 1) / TILE_SIZE;
  if (int64_t(tx0) + cols > TILES_PER_SIDE || int64_t(ty0) + rows > TILES_PER_SIDE) return false;
  for (int ty = 0; ty < rows; ty++)
    for (int tx = 0; tx < cols; tx++) {
      const int index = (ty0 + ty) * TILES_PER_SIDE + tx0 + tx;
      _tile& t = l.tiles[index];
      if (!t.data) {
        // A fresh tile is zeroed, so the part of an edge tile beyond the box is transparent. An
        // existing tile keeps its pixels outside the copied area.
        t.data = tileBufferNew(false);
        std::memset(t.data, 0, TILE_BYTES);
        t.full = 0;
      }
      bool any = false;
      for (int y = 0; y < TILE_SIZE; y++) {
        const int sy = ty * TILE_SIZE + y;
        if (sy >= h) break;
        const int sx = tx * TILE_SIZE;
        // Right-edge tiles copy only the remaining columns. Example: w = TILE_SIZE+10 gives 2
        // columns, and the second copies 10 pixels a row.
        const int n = std::min(TILE_SIZE, w - sx);
        std::memcpy(t.data + size_t(y) * TILE_SIZE * 4, rgba + (size_t(sy) * w + sx) * 4, size_t(n) * 4);
      }
      // A tile whose alpha is zero everywhere is freed rather than kept.
      for (int i = 3; i < TILE_BYTES && !any; i += 4) any = t.data[i] != 0;
      if (!any) l.freeTile(index);
    }
  return true;
}

bool _tsd::read_layerData_Png(_layer& l, int64_t end) {
  const int32_t tx0 = get<int32_t>(), ty0 = get<int32_t>();
  const int32_t w = get<int32_t>(), h = get<int32_t>(), ch = get<int32_t>(), plen = get<int32_t>();
  // The stored channel count only passes the range check; decoding always asks for 4 channels.
  if (w <= 0 || h <= 0 || w > GRID_PIXELS || h > GRID_PIXELS || plen < 0 || offset + plen > end || ch < 1 || ch > 4) return false;
  std::vector<uint8_t> png(static_cast<size_t>(plen)), rgba;
  if (!get(png.data(), png.size())) return false;
  int dw = 0, dh = 0;
  // The decoded size must equal the stated size, which is the size the box is placed with.
  if (!tsdDecodePng(png.data(), png.size(), 4, dw, dh, rgba) || dw != w || dh != h) return false;
  return boxToTiles(l, tx0, ty0, w, h, rgba.data());
}

bool _tsd::read_layerData_Jpg(_layer& l, int64_t end, int colorMode) {
  const int32_t tx0 = get<int32_t>(), ty0 = get<int32_t>(), w = get<int32_t>(), h = get<int32_t>();
  get<int32_t>();  // channels (4)
  get<int32_t>();  // quality
  // Nonzero keepLab leaves the colour bytes as stored.
  const int32_t keepLab = get<int32_t>();
  if (w <= 0 || h <= 0 || w > GRID_PIXELS || h > GRID_PIXELS) return false;
  const int32_t clen = get<int32_t>();
  if (clen < 0 || offset + clen > end) return false;
  std::vector<uint8_t> cj(static_cast<size_t>(clen));
  if (!get(cj.data(), cj.size())) return false;
  const int32_t alen = get<int32_t>();
  if (alen < 0 || offset + alen > end) return false;
  std::vector<uint8_t> aj(static_cast<size_t>(alen));
  if (!get(aj.data(), aj.size())) return false;
  std::vector<uint8_t> rgb, grey;
  int cw = 0, chh = 0, aw = 0, ah = 0;
  // The colour JPEG decodes to 3 channels and the alpha JPEG to 1; both must match w×h.
  if (!tsdDecodeJpeg(cj.data(), cj.size(), 3, cw, chh, rgb) || !tsdDecodeJpeg(aj.data(), aj.size(), 1, aw, ah, grey)) return false;
  if (cw != w || chh != h || aw != w || ah != h) return false;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; i++) {
    rgba[i * 4] = rgb[i * 3], rgba[i * 4 + 1] = rgb[i * 3 + 1], rgba[i * 4 + 2] = rgb[i * 3 + 2];
    rgba[i * 4 + 3] = grey[i];
    // RGB colour planes of a Lab document: the formulas, since the tables may not be ready yet.
    if (keepLab == 0 && (colorMode == 1 || colorMode == 2)) _mlab::rgbToLabBytes(colorMode, &rgb[i * 3], &rgba[i * 4]);
  }
  return boxToTiles(l, tx0, ty0, w, h, rgba.data());
}

// Turns mask layers of old files from alpha coverage into opaque grey: grey = 255 - alpha.
// Example: alpha 200 becomes grey 55 with alpha 255.
void _tsd::convertOldMasks(_docStage& st) {
  for (int i = 0; i < st.count; i++) {
    _layer& l = st.layers[i];
    if (!l.mask) continue;
    for (int idx = 0; idx < TILE_COUNT; idx++) {
      // On a missing row, idx jumps to the row's last index; the loop's increment then reaches the
      // next row's start.
      if (idx % TILES_PER_SIDE == 0 && !l.tiles.rowExists(idx / TILES_PER_SIDE)) {
        idx += TILES_PER_SIDE - 1;
        continue;
      }
      uint8_t* d = l.tiles.dataAt(idx);
      if (!d) continue;
      for (int p = 0; p < TILE_SIZE * TILE_SIZE; p++) {
        const uint8_t g = uint8_t(255 - d[p * 4 + 3]);
        d[p * 4] = d[p * 4 + 1] = d[p * 4 + 2] = g;
        d[p * 4 + 3] = 255;
      }
    }
  }
}

bool _tsd::readAll(_docStage* st) {
  if (!readHeaderSection()) {
    failure = L"it is not a Tessaro Studio document, or its header is damaged.";
    return false;
  }
  if (!readImageSection()) {
    failure = L"the file is damaged in its composite image.";
    return false;
  }
  // An image-only read, or one without a stage, ends after the composite.
  if (imageOnly || !st) return true;
  st->w = width_;
  st->h = height_;
  st->ownSettings = true;
  // Layers are allocated before the resources are read, so a document too large for memory fails
  // early.
  if (!st->makeLayers(width_, height_)) {
    failure = L"the document is too large for the memory.";
    return false;
  }
  if (!readResourceSection(*st)) {
    failure = L"the file is damaged in its document settings.";
    return false;
  }
  // Defaults are set before the records are read. A record that lacks a block keeps these values,
  // and arrange equals the saved position.
  for (int i = 0; i < st->count; i++) {
    st->layers[i].init(width_, height_, 999);  // no thumbnail texture for a staged layer
    st->layers[i].id = i;
    st->layers[i].name = L"Layer " + std::to_wstring(i);
    st->layers[i].arrange = i;
  }
  if (!readLayersSection(*st)) {
    failure = L"the file is damaged in its layers.";
    return false;
  }
  // A parent must be a folder; anything else leaves the layer at the top level.
  for (int i = 0; i < st->count; i++) {
    _layer& l = st->layers[i];
    // Checked only after all records, since a parent may come later in the stack than its child.
    if (l.parent >= 0 && !st->layers[l.parent].folder) l.parent = -1;
  }
  // Files of version 230 or older store masks the old way.
  if (version <= 230) convertOldMasks(*st);
  return true;
}

bool _tsd::readFile(const std::wstring& p, _docStage* st) {
  path = p;
  failure.clear();
  // fileSize_ bounds every seek and read; offset starts at 0 with the file position.
  file = openRegularFile(p);
  if (!file) {
    failure = L"the file can not be read.";
    return false;
  }
  fileSize_ = int64_t(getFileLength(p));
  offset = 0;
  const bool ok = readAll(st);
  // The file is closed whatever readAll returned.
  std::fclose(file);
  file = nullptr;
  return ok;
}

int _tsd::loadFileSimple(const std::wstring& p, int di) {
  docIndex = di;
  _docStage st;
  if (!readFile(p, imageOnly ? nullptr : &st)) {
    // Reports the refusal itself. loadFile returns 0 silently and leaves reporting to its caller.
    tellError(openRefusalText(p, failure), L"Error");
    return 0;
  }
  if (imageOnly) return 1;
  return applyDocumentStage(st, di) ? 1 : 0;
}

int _tsd::loadFile(const std::wstring& p, int target) {
  docIndex = target;
  _docStage st;
  if (!readFile(p, imageOnly ? nullptr : &st)) return 0;
  if (imageOnly) return 1;
  // From here on, the target slot holds the loaded document and becomes the current one.
  if (!applyDocumentStage(st, target)) return 0;  // told by the document life cycle
  _DOCUMENT& d = doc[target];
  cd = target;
  // Rebuild what the display needs from the loaded layers.
  for (int i = 0; i < d.numOflayers; i++) {
    _layer& l = d.layers[i];
    // Every present tile is marked full before the layer's optimisation data and preview are
    // rebuilt.
    for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
      if (!l.tiles.rowExists(ty)) continue;
      for (int tx = 0; tx < TILES_PER_SIDE; tx++)
        if (l.tiles.dataAt(ty * TILES_PER_SIDE + tx)) l.optSetFull(ty * TILES_PER_SIDE + tx);
    }
    l.calculateOpt();
    l.makePreviewTexture();
  }
  // The underlayer, view refresh and composite are rebuilt in this order, then a redraw is
  // requested.
  d.remakeUnderlayerInstant();
  d.refresh();
  d.makeRenderData();
  d.needRedraw.store(1);
  return 1;
}

bool _docStage::makeLayers(int width, int height) {
  w = width, h = height;
  // nothrow allocation, so a failure returns false instead of throwing.
  layers.reset(new (std::nothrow) _layer[LAYER_SLOTS]);
  return layers != nullptr;
}

bool applyDocumentStage(_docStage& st, int target) {
  if (!doc || target < 0 || target >= DOC_SLOTS || !st.layers) return false;
  // Refused while the target still holds what it held: making the document empties the slot first.
  // The canvas buffers take 18 bytes a pixel, as _DOCUMENT::init counts them.
  if (!machineCanHold(uint64_t(st.w) * uint64_t(st.h) * 18u)) {
    reportNotEnoughMemory();
    return false;
  }
  // A Lab document needs its tables before anything is replaced.
  if (!mlab.prepareForMode(st.colorMode)) return false;
  _DOCUMENT& d = doc[target];
  d.docIndex = target;
  // Through the document life cycle, so the document it replaces or puts away lets go of its
  // view and history as any other would.
  if (d.layers) {
    // Switches the view to the target first, except for slot 0.
    if (target != cd && target != 0) changeDoc(cd, target);  // the pad is never shown as a document
    if (!d.newCanvas(st.w, st.h, L"Load")) return false;
  } else if (target == 0) {
    if (!d.init(st.w, st.h, 1)) return false;  // the mixing pad is no user document
  } else if (firstFreeDocument() != target || !newDoc(st.w, st.h, L"Load") || cd != target) {
    return false;
  }
  // The staged layers become the document's; the empty ones init made go with the stage.
  _layer* made = d.layers;
  // The stage now owns the empty layers the document made, and they are freed with it.
  d.layers = st.layers.release();
  st.layers.reset(made);
  for (int i = 0; i < st.count; i++) {
    d.layers[i].calculateMinmaxtileAll();
    d.layers[i].initPreviewTexture();
  }
  d.numOflayers = st.count;
  d.colorMode = st.colorMode;
  d.bgPreset = st.bgPreset;
  d.bgColor[0] = st.bg[0], d.bgColor[1] = st.bg[1], d.bgColor[2] = st.bg[2];
  d.dpi = st.dpi;
  // A stored current or reference position out of range falls back to layer 0.
  d.CL = st.clPos >= 0 && st.clPos < st.count ? st.clPos : 0;
  d.refLayer = st.refPos >= 0 && st.refPos < st.count ? st.refPos : 0;
  d.lbundle.arr.assign(1, d.CL);
  // Only a stage whose reader filled these settings replaces the document's rulers, texture,
  // statistics and kaleidoscope.
  if (st.ownSettings) {
    d.ruler.enabled = st.rulersOn;
    d.mirrors[0].on = st.mirrorOn;
    d.guideMode = st.guideMode;
    d.rulerStates = st.rulerStates;
    d.doctex = st.tex;
    d.docstat = st.stat;
    d.docstat.start();
    d.kalei = st.kalei;
    d.kalei.enabled = 0;
  }
  // Replaces a raw buffer with a copy of the vector; an empty vector leaves it null with size 0.
  auto keep = [](const std::vector<uint8_t>& from, uint8_t*& to, uint32_t& size) {
    delete[] to;
    to = nullptr;
    size = 0;
    if (from.empty()) return;
    to = new uint8_t[from.size()];
    std::memcpy(to, from.data(), from.size());
    size = uint32_t(from.size());
  };
  keep(st.psdResources, d.psdResources, d.psdResourcesSize);
  keep(st.psdExtra, d.psdExtra, d.psdExtraSize);
  d.fillBufferByBgc(d.underlayer);
  // A freshly loaded document starts unmodified.
  d.modifiedState = 0;
  return true;
}

// ---- entry points ----------------------------------------------------------------------------

bool saveTsdFormat(const wchar_t* p) {
  if (!doc || !doc[cd].layers) return false;
  // Waits for a background save before touching the document.
  mthr.savepsd.waitForFileSaving_withHDD();
  _DOCUMENT& d = doc[cd];
  // A missing composite is built first, because the image section packs it.
  if (!d.renderData) {
    if (!changeDocMem()) return false;
    d.remakeUnderlayerInstant();
    d.refresh();
    d.makeRenderData();
    recentN.addNewFromDcd(false);
  }
  // pending: blends the shown paper texture into the composite; progress bar
  autosave.resetTimer();
  _tsd t;
  return t.saveFile(p, cd);
}

// Writes the resources section to a temporary file and reads it back, so a background save can
// write settings captured on this thread. The bytes include the section's own id and length.
std::vector<uint8_t> tsdDocumentBlocks(_DOCUMENT& d) {
  std::vector<uint8_t> bytes;
  _tsd t;
  t.file = std::tmpfile();
  // An empty result makes the background writer build the section itself (see saveFile).
  if (!t.file) return bytes;  // the writer reads them itself then, as a foreground save does
  if (t.writeResourceSection(d) && std::fflush(t.file) == 0 && std::fseek(t.file, 0, SEEK_SET) == 0) {
    // offset equals the bytes written, since the file started empty.
    bytes.resize(size_t(t.offset));
    if (std::fread(bytes.data(), 1, bytes.size(), t.file) != bytes.size()) bytes.clear();
  }
  std::fclose(t.file);
  t.file = nullptr;
  return bytes;
}

bool saveTsdFormat_THREAD(const wchar_t* p) {
  _savepsdthread& saver = mthr.savepsd;
  const int index = saver.docSaving.load();
  _tsd t;
  t.inBackground = 1;
  const bool ok = t.saveFile(p, index);
  // Released again here too, for paths where the image section never ran, such as a failed header
  // write.
  saver.renderDataInUse.store(0);
  return ok;
}

// Goes through the general open request. Only a result of OPEN_LOADED counts as success.
int loadTsdFormat(const wchar_t* p) { return loadPicture(_openRequest{p}) == OPEN_LOADED ? 1 : 0; }

int loadTsdFormatOnlyImageResource(const wchar_t* p) {
  _tsd t;
  t.imageOnly = 1;
  // With imageOnly, loadFile returns right after reading the composite and leaves the document
  // unchanged.
  const int r = t.loadFile(p, cd);
  if (r && doc && doc[cd].layers) {
    _layer& l = doc[cd].layers[doc[cd].CL];
    // The composite is placed into the current layer of the current document.
    l.loadFonNotInvert(t.imageWidth, t.imageHeight, t.imageRgba.data());
  }
  return r;
}
