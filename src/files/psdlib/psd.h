// psdlib: Photoshop documents (PSD version 1, 8 bits per channel) held in memory, read from disk
// and written to disk, with PackBits coding of image planes. Knows nothing of our documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace psdlib {

typedef int Compression;  // 0 raw, 1 RLE (PackBits with a table of row byte counts)
typedef int32_t FolderType;  // 0 layer, 1 open folder, 2 closed folder, 3 bounding divider

// Result codes of the reader and the writer.
enum : int {
  PSD_OK = 0,
  PSD_CANNOT_OPEN = 2,
  PSD_SHORT = 3,           // cannot be read whole, or a count, size or offset runs past the data
  PSD_CANNOT_CREATE = 4,
  PSD_NOT_PSD = 5,         // signature or version (a PSB file is version 2)
  PSD_COLOR_MODE = 6,
  PSD_NO_BLOCK = 7,
  PSD_NO_SIGNATURE = 8,
  PSD_COMPRESSION = 9,
  PSD_DEPTH = 10,
  PSD_WRITE_FAILED = 11,   // a write failed; the target file was left as it was
  PSD_NO_MEMORY = 12,      // the pixels the file announces do not fit in memory
};

// Largest canvas or layer side the reader accepts (the format's own limit).
inline constexpr int PSD_MAX_SIDE = 30000;
// Lowers the side limit for this thread (fuzzing and tests bound their memory with it); 0 resets.
void setMaxSide(int side);
int maxSide();
// Bytes the reader may hold in decoded planes (the merged image, user masks, and layer planes when
// they are not deferred): the machine's memory and swap, or a lower figure set for this thread
// (fuzzing and tests); 0 resets. A file that needs more is refused with PSD_NO_MEMORY before any
// of it is allocated.
void setMemoryLimit(uint64_t bytes);

struct ChannelInfo {
  int16_t id = 0;       // -2 user mask, -1 transparency, 0..2 red, green, blue
  int32_t length = 0;   // bytes in the file, the 2-byte compression field included
  std::vector<unsigned char> data;
};

// Rows of one channel plane decoded on demand from bytes in memory (the compression field first),
// so that a reader can put them straight where they go. Reading is const and may run on several
// threads at once. Never reads past the bytes it was given nor writes past the rows asked for.
class PlaneRows {
 public:
  // PSD_COMPRESSION for an unknown compression; a plane too short for its data reads as 0.
  int open(const unsigned char* p, size_t len, int64_t width, int64_t height);
  // The data ends before the plane does (short raw data, or packed row counts that run past it).
  bool damaged() const { return damaged_; }
  // Rows [y0, y1) (clamped to the plane) into dst, stride bytes apart, width bytes each; bytes
  // the data does not reach are 0.
  void rows(int64_t y0, int64_t y1, unsigned char* dst, size_t stride) const;

 private:
  const unsigned char* data_ = nullptr;  // null: every row is 0
  size_t len_ = 0;
  int comp_ = 0;
  int64_t width_ = 0, height_ = 0;
  std::vector<size_t> starts_;  // packed planes: where each row starts, and the end
  bool damaged_ = false;
};

class Layer {
 public:
  std::vector<unsigned char> imageData;  // A, R, G, B per pixel over the layer rectangle
  // Instead of imageData when the Psd was read with deferPixels: the A, R, G, B planes, valid
  // while that Psd lives. hasPlanes needs R, G and B; a missing alpha plane is opaque.
  PlaneRows planes[4];
  bool hasPlanes = false, hasAlphaPlane = false;
  std::vector<unsigned char> packedAlpha, packedRed, packedGreen, packedBlue;
  std::vector<unsigned char> packedMask;
  bool hasMask = false;
  int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
  uint8_t maskDefaultColor = 0;
  uint8_t maskFlags = 0;  // bit 0 position relative to layer, bit 1 disabled, bit 2 invert
  std::vector<unsigned char> maskData;
  uint8_t clipping = 0;
  FolderType folderType = 0;
  std::string name = "new layer";
  int32_t top = 0, left = 0, bottom = 100, right = 100;
  std::string blendModeKey = "norm";
  uint8_t opacity = 255;
  uint8_t flags = 0;  // bit 0 transparency protected, bit 1 hidden, bits 3, 4 folder records
  bool hasFolderType = false;
  uint16_t channelCount = 4;
  std::vector<ChannelInfo> channels;
  int32_t channelDataLength = 0;

  // The name as UTF-16 ("luni" block); written and read beside the 8-bit name, which other
  // programs may have written in any encoding. Empty when the record has none.
  std::u16string unicodeName;
  // Blend key of the section-divider block ("pass" for pass-through folders); empty when the
  // block carries none.
  std::string sectionBlendKey;
  // The record carries a section-divider block at all (its value may be 0).
  bool hasSectionBlock = false;
  // Set by packRleImageData: the packed planes are current. Per plane (mask, A, R, G, B) the
  // compression they hold: a plane whose packed rows would not fit a 16-bit count stays raw.
  bool packed = false;
  uint8_t packedCompression[5] = {1, 1, 1, 1, 1};

  Layer() = default;

  void setName(std::string n) { name = std::move(n); }
  void setBlendModeKey(std::string k) { blendModeKey = std::move(k); }
  void setOpacity(unsigned char o) { opacity = o; }
  void setVisible(bool v) { flags = v ? (flags & ~2) : (flags | 2); }
  void setLoocking(bool l) { flags = l ? (flags | 1) : (flags & ~1); }
  void setOffset(unsigned x, unsigned y);
  void setSize(unsigned w, unsigned h);
  void setFolderType(FolderType t);
  void createImageData();
  void packRleImageData();

  int64_t width() const { return int64_t(right) - left; }
  int64_t height() const { return int64_t(bottom) - top; }
  int64_t maskWidth() const { return int64_t(maskRight) - maskLeft; }
  int64_t maskHeight() const { return int64_t(maskBottom) - maskTop; }
};

class Psd {
 public:
  bool emptyLayerInfo = false;
  unsigned char* resources = nullptr;
  int32_t resourcesSize = 0;
  unsigned char* colorModeData = nullptr;
  int32_t colorModeDataSize = 0;
  std::vector<Layer> layers;  // bottom record first
  std::vector<unsigned char> imageData;  // merged image: R, G, B, 255 read; A, R, G, B written
  int32_t colorMode = 3;
  int32_t targetLayer = 0;
  int32_t width = 454, height = 340;
  uint16_t channels = 3;
  uint16_t depth = 8;
  bool mergedAlpha = false;
  int16_t imageCompression = -1;
  // Set by the reader when some channel's data ends before its plane: the file is read as far as
  // it goes and the rest of such planes is 0.
  bool damaged = false;
  // The header's version (1 PSD; 2 the large-document format, refused as PSD_NOT_PSD) and, after
  // PSD_COMPRESSION, the compression that was refused (2 and 3 are ZIP).
  int version = 0;
  int unsupportedCompression = -1;
  // Read layer pixels as planes decoded on demand (Layer::planes) instead of imageData; the Psd
  // then keeps the file's bytes (loadPsd), or the caller keeps them (loadPsdFromMemory).
  bool deferPixels = false;

  Psd() = default;
  ~Psd();
  Psd(const Psd&) = delete;
  Psd& operator=(const Psd&) = delete;

  // The two owned blocks; setting one releases the previous block. Copies the bytes.
  void setResources(const unsigned char* data, int32_t size);
  void setColorModeData(const unsigned char* data, int32_t size);

  int loadPsd(const std::wstring& path);
  // The same on a file already in memory.
  int loadPsdFromMemory(const unsigned char* data, size_t size);
  bool loadPsdOnlyImagedata(const std::wstring& path);
  bool loadOnlyImagedataFromMemory(const unsigned char* data, size_t size);
  int savePsd(const std::wstring& path, Compression c);

  // Section steps of the reader, on the whole-file buffer.
  int parseHeaderSection();
  int parseColorModeDataSection();
  int parseResourcesSection();
  int parseLayerInfoSection();
  int parseLayerInfo(size_t at, int64_t length, size_t limit);
  int parseLayerRecords(size_t at, size_t limit, size_t* next);
  int parseLayerImages(size_t at, size_t limit);
  int parseImageDataSection(size_t at);
  void parseGlobalLayerMaskInfo() {}
  void parseAdditionalLayerInformation() {}
  void loadOnlyBackground();

 private:
  const unsigned char* buf_ = nullptr;
  size_t size_ = 0;
  int64_t cmLen_ = 0, resLen_ = 0, lmLen_ = 0;
  std::unique_ptr<unsigned char[]> file_;  // the file read by loadPsd, while layers point into it

  void release();
  int parseAll(const unsigned char* data, size_t size);
  bool parseMergedOnly(const unsigned char* data, size_t size);
};

// PackBits: rows x width bytes of plane into out (row-count table, then the packed rows).
// False when a packed row would exceed 65535 bytes (out is then unusable; write the plane raw).
bool packRle(const std::vector<unsigned char>& plane, std::vector<unsigned char>& out, int rows, int width);
// Decodes a packed plane of srcLen bytes at src into rows x width bytes at dst. Never reads past
// srcLen nor writes past rows x width; bytes no packet reaches become 0. False when the input
// ended early or a packet ran past its row's count.
bool unpackRle(const unsigned char* src, size_t srcLen, unsigned char* dst, int rows, int width);

}  // namespace psdlib
