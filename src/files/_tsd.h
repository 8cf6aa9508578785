// The program's own layered document format (".tsd").
//
// Little-endian throughout except the PackBits row tables (big-endian). Layout: a 16-byte header
// (100202, version, width, height), then three sections, each int32 tag, int32 length, body: the
// composite image (80701), the resources (40302) and the layer records (90106). Every nested
// block is framed the same way, so readers skip what they do not know.
//
// Defined in:
//   _tsd.cpp         container, header, composite, resources, layers
//   _tsd-blocks.cpp  blocks owned by other components
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class _DOCUMENT;
class _layer;
class _atomicfile;

inline constexpr int32_t TSD_MAGIC = 100202;
inline constexpr int32_t TSD_VERSION = 243;
inline constexpr int32_t TSD_MAX_SIDE = 30000;  // largest canvas side a file may state

// Writer compression settings. Every file this program writes uses mode 0 (PackBits); the readers
// also take the PNG (1) and JPEG (2) layer encodings.
struct _tsdCompress {
  int32_t mode = 0;
  int32_t texturePng = 0;
  int32_t layerJpegQuality = 90;
  int32_t textureJpegQuality = 95;
  int32_t keepLab = 0;
};
extern _tsdCompress tsdCompress;

// What a load read before it touches any document: the document-level values and the layers.
struct _docStage;

class _tsd {
  friend std::vector<uint8_t> tsdDocumentBlocks(_DOCUMENT& d);
 public:
  std::wstring path;
  FILE* file = nullptr;
  int64_t offset = 0;  // bytes written or read so far; always the true file position
  int32_t docIndex = 0;
  int32_t inBackground = 0;
  uint8_t imageOnly = 0;
  int32_t fileTileSize = 128;
  int32_t fileTilesPerSide = 512;
  int32_t version = 0;
  int32_t imageWidth = 0, imageHeight = 0;
  std::vector<uint8_t> imageRgba;  // image-only reads: the composite, alpha 255
  std::wstring failure;            // why the last read failed, worded for the user

  _tsd();
  ~_tsd();
  _tsd(const _tsd&) = delete;
  _tsd& operator=(const _tsd&) = delete;

  // Writes document docIndex to path through a temporary file that replaces the target only when
  // every byte was written. False after telling the user.
  bool saveFile(const std::wstring& path, int docIndex);
  // Full load into document `target` (a slot in use is replaced, a free one opened), which becomes
  // current. 1 success, 0 failure (`failure` says why when the file was at fault); a failed load
  // changes no document. Which slot a file goes to is the open command's decision.
  int loadFile(const std::wstring& path, int target);
  // The reading steps without the rebuild that follows a full load (header and composite, and
  // unless imageOnly, resources and layers). Used for the mixing pad in slot 0.
  int loadFileSimple(const std::wstring& path, int docIndex);

  // PackBits: rows of width bytes to a big-endian table of row lengths and the packed rows.
  // Returns the packed byte count.
  static size_t packRle(const uint8_t* data, std::vector<uint8_t>& out, int rows, int width);
  // Any PackBits stream back to rows x width bytes. The output is zeroed first and nothing is read
  // or written outside the two buffers; false when the input ends early or is malformed.
  static bool unpackRle(const uint8_t* packed, size_t packedLen, uint8_t* out, int rows, int width);
  static uint64_t getFileLength(const std::wstring& path);

 private:
  // writing
  bool put(const void* data, size_t n);
  bool putI32(int32_t v) { return put(&v, 4); }
  bool putF32(float v) { return put(&v, 4); }
  bool putF64(double v) { return put(&v, 8); }
  bool putU8(uint8_t v) { return put(&v, 1); }
  bool putStr(const std::wstring& s);
  int64_t placeholder();             // writes a 0 length, returns where it sits
  int64_t beginBlock(int32_t id);    // a block's id and length placeholder
  bool patch(int64_t at);            // writes the bytes after `at`'s field as its value
  bool writeHeaderSection(_DOCUMENT& d);
  bool writeImageSection(_DOCUMENT& d);
  bool writeResourceSection(_DOCUMENT& d);
  bool writeLayersSection(_DOCUMENT& d);
  bool write_layer(_DOCUMENT& d, int slot);
  int64_t write_tileData(_layer& l, int index);
  bool write_layerData_Png(_layer& l);
  bool write_bufferAsPng(int w, int h, int channels, const uint8_t* pixels);
  // embedded blocks
  bool write_Rstates(_DOCUMENT& d);
  bool write_CanvasTexture(_DOCUMENT& d);
  bool write_CanvasTextureImage(_DOCUMENT& d);
  bool write_docStats(_DOCUMENT& d);
  bool write_kalei(_DOCUMENT& d);
  bool write_layerText(_layer& l);

  // reading: every read is bounded by `limit`; a read past it fails and leaves the value 0
  bool get(void* data, size_t n);
  template <typename T>
  T get() {
    T v{};
    get(&v, sizeof v);
    return v;
  }
  bool getStr(std::wstring& s, int32_t maxUnits);
  bool seekTo(int64_t pos);
  // A section: tag and length at the current position, inside the file; `end` is where it ends.
  bool openSection(int32_t tag, int64_t& end);
  // A block's id and length at the current position; false when it would run past `end`.
  bool nextBlock(int64_t end, int32_t& id, int64_t& blockEnd);
  bool readHeaderSection();
  bool readImageSection();
  bool readResourceSection(_docStage& st);
  bool readLayersSection(_docStage& st);
  bool readLayer(_docStage& st, int slot, int64_t end);
  bool read_tileData(_layer& l, int index, int64_t end);
  bool read_layerData_Png(_layer& l, int64_t end);
  bool read_layerData_Jpg(_layer& l, int64_t end, int colorMode);
  void read_Rstates(_docStage& st);
  void read_CanvasTexture(_docStage& st);
  void read_CanvasTextureImage(_docStage& st, int id, int64_t end);
  void read_docStats(_docStage& st);
  void read_kalei(_docStage& st);
  bool read_layerText(_layer& l, int64_t end);
  static void convertOldMasks(_docStage& st);
  bool readAll(_docStage* st);
  bool readFile(const std::wstring& path, _docStage* st);

  _atomicfile* out_ = nullptr;
  bool writeFailed_ = false;
  int64_t fileSize_ = 0;
  int64_t limit_ = 0;
  int32_t width_ = 0, height_ = 0;
  int32_t layerCount_ = 0;
};

// Foreground save of the current document (progress bar, composite made first when missing).
// True when the file was written; the caller marks the document saved.
bool saveTsdFormat(const wchar_t* path);
// Body of the background save of the document the background saver publishes: true when the
// file was written (the document is then marked saved). It shows nothing; the caller reports.
bool saveTsdFormat_THREAD(const wchar_t* path);
// Main thread, before a background save starts: the document's resource section as the file will
// hold it, so the writer never reads what the main thread goes on changing.
std::vector<uint8_t> tsdDocumentBlocks(_DOCUMENT& d);
// Opens a file of the own format through the open command's rule: 1 when it was read.
int loadTsdFormat(const wchar_t* path);
// Reads only the composite of a file into the current layer of the current document.
int loadTsdFormatOnlyImageResource(const wchar_t* path);
