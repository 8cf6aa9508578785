// psdlib: PSD documents in memory, read and written with PackBits image planes (declared in psd.h).
#include "files/psdlib/psd.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "files/_savefile.h"
#include "platform/_globalFUNC.h"

namespace psdlib {

// Decodes rows packed rows whose counts are in table (16-bit big-endian each) from data.
bool unpackRows(const unsigned char* table, const unsigned char* data, size_t dataLen, unsigned char* dst,
               size_t rows, int width);

namespace {

// Per thread, so each thread's loads use their own cap; setMaxSide changes it only for the calling
// thread.
thread_local int g_maxSide = PSD_MAX_SIDE;
// 0 means the bound is the machine's RAM plus swap; any other value is an explicit byte budget
// that replaces that bound.
thread_local uint64_t g_memoryLimit = 0;

// Linux hands out address space freely and kills the process when it is touched, so a claim
// that can never fit is refused before anything is allocated.
bool memoryFor(uint64_t bytes) {
  // An explicit budget wins and sysinfo is not consulted; a claim equal to the budget still
  // passes.
  if (g_memoryLimit) return bytes <= g_memoryLimit;
  struct sysinfo si {};
  // When sysinfo cannot report, no bound applies and the claim is accepted.
  if (sysinfo(&si) != 0) return true;
  // totalram and totalswap are counted in units of mem_unit bytes, so their sum is scaled by it
  // before comparing.
  return bytes < (uint64_t(si.totalram) + uint64_t(si.totalswap)) * si.mem_unit;
}

// Example: bytes 0x01 0x02 give 258.
uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }
// Built unsigned and then cast, so bytes FF FF FF FF give -1; callers that read lengths wrap the
// result in uint32_t to get 4294967295.
int32_t be32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// Canvas sides are capped by the format; a layer may reach past the canvas, up to the tile grid
// (65536), but holds no more pixels than the largest canvas.
bool sideOk(int64_t side) { return side >= 0 && side <= g_maxSide; }
bool layerOk(int64_t w, int64_t h) {
  // The side cap shrinks in proportion to g_maxSide and never exceeds 65536. The pixel count is
  // held to g_maxSide squared, so a long thin layer passes while a square one is bounded like the
  // canvas. Negative sizes, from right < left or bottom < top, are refused.
  const int64_t side = std::min<int64_t>(65536, int64_t(g_maxSide) * 65536 / PSD_MAX_SIDE);
  return w >= 0 && h >= 0 && w <= side && h <= side && w * h <= int64_t(g_maxSide) * g_maxSide;
}

// Decodes one channel plane of w x h bytes from the channel's bytes (compression field first).
// Sets damaged when the data ends before the plane does.
int decodePlane(const unsigned char* p, size_t len, std::vector<unsigned char>& out, int64_t w, int64_t h,
                bool& damaged) {
  // Zero-filled first, so any byte the data does not reach reads as 0; w and h arrive already
  // clamped to 0 or more.
  out.assign(size_t(w * h), 0);
  // A zero-area plane needs no data, and its compression field is not even looked at.
  if (out.empty()) return PSD_OK;
  // Not even a compression field: the plane stays all zero and is flagged, rather than failing the
  // load.
  if (len < 2) {
    damaged = true;
    return PSD_OK;
  }
  // 1 is PackBits with a big-endian row table; 0 is raw bytes.
  const int comp = be16(p);
  if (comp == 1) {
    // unpackRle zero-fills whatever it cannot decode, so the plane is usable even when it is
    // flagged.
    if (!unpackRle(p + 2, len - 2, out.data(), int(h), int(w))) damaged = true;
  } else if (comp == 0) {
    // Example: a 10 x 10 plane with len 40 has 38 data bytes; those are copied, the last 62 stay 0
    // and damaged is set.
    if (len - 2 < out.size()) damaged = true;
    std::memcpy(out.data(), p + 2, std::min(len - 2, out.size()));
  } else {
    // Any other value stops the load; parseLayerImages records the value in
    // unsupportedCompression.
    return PSD_COMPRESSION;
  }
  return PSD_OK;
}

// Buffered big-endian output on top of the atomic file.
class Out {
 public:
  // The buffer is reserved once at 1 MiB, the flush threshold, so it normally never reallocates.
  explicit Out(_atomicfile& f) : f_(f) { buf_.reserve(1 << 20); }
  // In savePsd the Out is declared after the file, so it is destroyed first and this flush reaches
  // a file that still exists.
  ~Out() { flush(); }
  void bytes(const void* p, size_t n) {
    // Large writes skip the buffer. The flush comes first so the bytes keep their order in the
    // file.
    if (n >= (1u << 20)) {
      flush();
      // The write is evaluated before ok_, so it is still attempted after an earlier failure; once
      // false, ok_ stays false.
      ok_ = f_.write(p, n) && ok_;
      // pos_ counts bytes handed over, whether or not they have reached the file yet.
      pos_ += n;
      return;
    }
    const unsigned char* c = static_cast<const unsigned char*>(p);
    buf_.insert(buf_.end(), c, c + n);
    pos_ += n;
    if (buf_.size() >= (1u << 20)) flush();
  }
  // Only the low bits are kept: u16(0x12345) writes 0x23 0x45.
  void u8(unsigned v) { unsigned char c = uint8_t(v); bytes(&c, 1); }
  void u16(unsigned v) { unsigned char b[2] = {uint8_t(v >> 8), uint8_t(v)}; bytes(b, 2); }
  void u32(uint32_t v) {
    unsigned char b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    bytes(b, 4);
  }
  // Keys shorter than 4 bytes are padded with spaces and longer ones are cut: "ab" becomes "ab  ".
  void str4(const std::string& s) {
    char k[4] = {' ', ' ', ' ', ' '};
    std::memcpy(k, s.data(), std::min<size_t>(4, s.size()));
    bytes(k, 4);
  }
  void flush() {
    // Also called by the destructor, so a failure here is only visible through ok() if it happens
    // before savePsd checks.
    if (!buf_.empty()) ok_ = f_.write(buf_.data(), buf_.size()) && ok_;
    buf_.clear();
  }
  uint64_t pos() const { return pos_; }
  bool ok() const { return ok_; }
 private:
  _atomicfile& f_;
  std::vector<unsigned char> buf_;
  uint64_t pos_ = 0;
  bool ok_ = true;
};

// The Pascal name as written: at most 255 bytes.
std::string pascalName(const std::string& n) { return n.size() > 255 ? n.substr(0, 255) : n; }

// Length byte plus name, rounded up to a multiple of 4: "Layer 1" gives 8, an 8-byte name gives 12
// and an empty name gives 4.
size_t paddedNameBytes(const std::string& n) {
  size_t len = 1 + pascalName(n).size();
  return (len + 3) & ~size_t(3);
}

// A 12-byte block header (signature, key, length) plus a 4-byte unit count and 2 bytes per UTF-16
// unit. Example: 5 units give 12 + 14 = 26. The writer at the luni block emits exactly this.
size_t luniBytes(const Layer& l) {
  if (l.unicodeName.empty()) return 0;
  size_t data = 4 + 2 * l.unicodeName.size();
  data = (data + 1) & ~size_t(1);
  return 12 + data;
}

// Folder types 1 and 2 carry a type, a signature and a blend key (12 bytes); any other type
// carries the type alone (4 bytes). The 12 extra bytes are the block header.
size_t lsctBytes(const Layer& l) {
  if (!l.hasFolderType && !l.hasSectionBlock) return 0;
  return l.folderType == 1 || l.folderType == 2 ? 12 + 12 : 12 + 4;
}

// The channel ids of a written record, in record order, and the plane each one writes.
int writtenChannels(const Layer& l, int16_t* ids) {
  // Gives 4 or 5 ids, so ids must hold 5. Channels a read file had beyond these, such as other
  // negative ids, are not written back.
  int n = 0;
  if (l.hasMask) ids[n++] = -2;
  ids[n++] = -1, ids[n++] = 0, ids[n++] = 1, ids[n++] = 2;
  return n;
}

// Any id outside -2..1 maps to the blue plane.
const std::vector<unsigned char>& packedPlane(const Layer& l, int16_t id) {
  switch (id) {
    case -2: return l.packedMask;
    case -1: return l.packedAlpha;
    case 0: return l.packedRed;
    case 1: return l.packedGreen;
    default: return l.packedBlue;
  }
}
// Maps -2, -1, 0, 1, 2 to 0..4; packedCompression is indexed this way.
int planeSlot(int16_t id) { return id + 2; }  // -2..2 -> 0..4

// A negative width or height counts as 0, so an inverted rectangle has no pixels instead of a
// negative count.
int64_t pixels(const Layer& l) { return std::max<int64_t>(0, l.width()) * std::max<int64_t>(0, l.height()); }
int64_t maskPixels(const Layer& l) {
  return std::max<int64_t>(0, l.maskWidth()) * std::max<int64_t>(0, l.maskHeight());
}

// Bytes of one channel's data as written, compression field included.
int64_t channelLength(const Layer& l, int16_t id, Compression c) {
  // The packed size is used only when packing is asked for and this plane was packed. Otherwise
  // the size is the raw plane, which is also the size of a plane packRleImageData kept raw.
  if (c == 1) {
    if (l.packedCompression[planeSlot(id)] == 1) return 2 + int64_t(packedPlane(l, id).size());
  }
  return 2 + (id == -2 ? maskPixels(l) : pixels(l));
}

}  // namespace

// 0 or a negative value restores the default, and anything larger than PSD_MAX_SIDE is clamped to
// it.
void setMaxSide(int side) { g_maxSide = side > 0 ? std::min(side, PSD_MAX_SIDE) : PSD_MAX_SIDE; }
void setMemoryLimit(uint64_t bytes) { g_memoryLimit = bytes; }
int maxSide() { return g_maxSide; }

// ---- Layer ------------------------------------------------------------------------------------

void Layer::setOffset(unsigned x, unsigned y) {
  // Width and height are kept and only the origin moves: left 10, right 30, then setOffset(0, 5)
  // gives left 0, right 20.
  int32_t w = right - left, h = bottom - top;
  left = int32_t(x), top = int32_t(y);
  right = left + w, bottom = top + h;
}

// The top-left corner stays put; the size is measured from it.
void Layer::setSize(unsigned w, unsigned h) {
  right = left + int32_t(w);
  bottom = top + int32_t(h);
}

void Layer::setFolderType(FolderType t) {
  // A folder record keeps no pixels and an empty rectangle; hasFolderType makes savePsd emit the
  // lsct block sized by lsctBytes.
  folderType = t;
  top = left = bottom = right = 0;
  imageData.clear();
  flags = 0x18;
  hasFolderType = true;
}

void Layer::createImageData() {
  // Slots hold A, R, G, B, taken from ids -1..2; a later channel with the same id replaces an
  // earlier one. Empty channels are ignored.
  const ChannelInfo* c[4] = {nullptr, nullptr, nullptr, nullptr};  // A, R, G, B
  for (const ChannelInfo& ch : channels)
    if (ch.id >= -1 && ch.id <= 2 && !ch.data.empty()) c[ch.id + 1] = &ch;
  // Without all three colour planes, imageData is left as it was.
  if (!c[1] || !c[2] || !c[3]) return;
  // Each plane present must hold a full w x h plane; a short one makes the whole conversion give
  // up.
  const size_t n = size_t(pixels(*this));
  for (int k = 0; k < 4; k++)
    if (c[k] && c[k]->data.size() < n) return;
  // The result is interleaved as A, R, G, B per pixel; a missing alpha plane becomes 255.
  imageData.resize(n * 4);
  unsigned char* o = imageData.data();
  const unsigned char *r = c[1]->data.data(), *g = c[2]->data.data(), *b = c[3]->data.data();
  const unsigned char* a = c[0] ? c[0]->data.data() : nullptr;
  for (size_t i = 0; i < n; i++, o += 4) {
    o[0] = a ? a[i] : 255;
    o[1] = r[i], o[2] = g[i], o[3] = b[i];
  }
}

// Splits the interleaved A, R, G, B pixels into planes and packs each one into
// packedAlpha..packedBlue, slots 1..4 of packedCompression; slot 0 is the mask.
void Layer::packRleImageData() {
  const int rows = int(std::max<int64_t>(0, height())), w = int(std::max<int64_t>(0, width()));
  const size_t n = size_t(rows) * size_t(w);
  std::vector<unsigned char> plane(n);
  std::vector<unsigned char>* outs[4] = {&packedAlpha, &packedRed, &packedGreen, &packedBlue};
  for (int k = 0; k < 4; k++) {
    // If imageData is shorter than a full layer, every plane is packed as zeros.
    if (imageData.size() >= n * 4)
      for (size_t i = 0; i < n; i++) plane[i] = imageData[i * 4 + k];
    else
      std::fill(plane.begin(), plane.end(), 0);
    // packRle fails only when a packed row exceeds 65535 bytes.
    if (packRle(plane, *outs[k], rows, w)) {
      packedCompression[k + 1] = 1;
    } else {
      *outs[k] = plane;  // a row too long for its 16-bit count: this plane goes raw
      packedCompression[k + 1] = 0;
    }
  }
  packedMask.clear();
  // Slot 0 reads 1 even without a mask; writtenChannels then never emits id -2, so it is not used.
  packedCompression[0] = 1;
  if (hasMask) {
    const int mr = int(std::max<int64_t>(0, maskHeight())), mw = int(std::max<int64_t>(0, maskWidth()));
    // The mask is copied into a zeroed buffer of the mask rectangle's size, so shorter maskData is
    // padded with 0 and longer maskData is cut.
    std::vector<unsigned char> m(size_t(mr) * size_t(mw), 0);
    std::copy_n(maskData.begin(), std::min(m.size(), maskData.size()), m.begin());
    if (!packRle(m, packedMask, mr, mw)) {
      packedMask = m;
      packedCompression[0] = 0;
    }
  }
  // savePsd repacks only while packed is false, so after this call the stored planes are written
  // even if imageData changes later.
  packed = true;
}

// ---- PackBits ---------------------------------------------------------------------------------

bool packRle(const std::vector<unsigned char>& plane, std::vector<unsigned char>& out, int rows, int width) {
  // The output is one 2-byte big-endian count per row, then the rows' packets in row order.
  out.clear();
  // An empty plane packs to nothing and counts as success.
  if (rows <= 0 || width <= 0) return true;
  // The row table comes first, with its slots filled in as each row finishes; reserve only
  // estimates the packets.
  out.resize(size_t(rows) * 2);
  out.reserve(size_t(rows) * 2 + plane.size() / 2 + 16);
  for (int r = 0; r < rows; r++) {
    // plane must hold at least rows x width bytes; nothing here checks that.
    const unsigned char* s = plane.data() + size_t(r) * width;
    const size_t start = out.size();
    int i = 0;
    while (i < width) {
      // a run of at least 3 equal bytes (2 at the end of a row) is worth a repeat packet
      int run = 1;
      while (i + run < width && run < 128 && s[i + run] == s[i]) run++;
      // Header 257 - run means "repeat the next byte run times": run 3 gives 254, run 128 gives
      // 129. A pair ending the row takes 2 bytes this way, one less than a literal.
      if (run >= 3 || (run == 2 && i + 2 == width)) {
        out.push_back(uint8_t(257 - run));
        out.push_back(s[i]);
        i += run;
        continue;
      }
      // lit is at least 1 here, because position i cannot start a run of 3: the repeat branch
      // would have taken it.
      int lit = 0;  // literal bytes up to the next run of 3
      // A literal stops at 128 bytes or just before three equal bytes. Pairs stay inside the
      // literal, since a repeat packet for 2 bytes saves nothing mid-row.
      while (i + lit < width && lit < 128) {
        if (i + lit + 2 < width && s[i + lit] == s[i + lit + 1] && s[i + lit] == s[i + lit + 2]) break;
        lit++;
      }
      // Header lit - 1, 0..127, means "copy the next lit bytes". Example: row AAAB packs to FE 41
      // 00 42.
      out.push_back(uint8_t(lit - 1));
      out.insert(out.end(), s + i, s + i + lit);
      i += lit;
    }
    const size_t bytes = out.size() - start;
    // The count must fit 16 bits. On false, out holds a partial result and the callers fall back
    // to raw planes.
    if (bytes > 65535) return false;
    // The row's packed length is stored big-endian in its table slot.
    out[size_t(r) * 2] = uint8_t(bytes >> 8);
    out[size_t(r) * 2 + 1] = uint8_t(bytes);
  }
  return true;
}

namespace {

// One packed row of count bytes at p into width bytes at o; bytes no packet reaches become 0.
// False when a packet runs past the row's count (what is there is still decoded).
bool unpackRow(const unsigned char* p, size_t count, unsigned char* o, size_t width) {
  // left counts the output bytes still to fill; the loop ends when either the row's input or its
  // output is used up.
  const unsigned char* end = p + count;
  size_t left = width;
  bool whole = true;
  while (p < end && left > 0) {
    const unsigned h = *p++;
    // A literal of h + 1 bytes. The copy is cut to both the bytes present and the room left, but p
    // skips the whole packet, so a truncated packet is marked and the row ends.
    if (h < 128) {
      const size_t avail = size_t(end - p), n = size_t(h) + 1;
      if (n > avail) whole = false;
      const size_t k = std::min({n, avail, left});
      std::memcpy(o, p, k);
      o += k, left -= k;
      p += std::min(n, avail);
    } else if (h > 128) {
      // A repeat header with no byte after it ends the row.
      if (p >= end) {
        whole = false;
        break;
      }
      const size_t k = std::min<size_t>(257 - h, left);
      std::memset(o, *p++, k);
      o += k, left -= k;
    }
  }
  // Output no packet reached is zeroed, so every byte of the row is defined.
  if (left) std::memset(o, 0, left);
  // Only a truncated packet makes this false. A row whose whole packets cover fewer than width
  // bytes is padded with 0 and still counts as whole.
  return whole;
}

}  // namespace

// Rows are laid out one after another in data, so each row starts where the previous row's count
// ended.
bool unpackRows(const unsigned char* table, const unsigned char* data, size_t dataLen, unsigned char* dst,
               size_t rows, int width) {
  size_t at = 0;
  bool complete = true;
  for (size_t r = 0; r < rows; r++) {
    size_t count = be16(table + r * 2);
    // at never exceeds dataLen, because counts are clamped, so this subtraction cannot wrap.
    if (count > dataLen - at) {
      count = dataLen - at;  // the row runs past the data: decode what is there
      complete = false;
    }
    // Each row is decoded even after damage, so later rows still get defined (zero-filled) bytes.
    complete = unpackRow(data + at, count, dst + r * size_t(width), size_t(width)) && complete;
    at += count;
  }
  return complete;
}

// This expects the stream to start with its row table, unlike unpackRows, which takes the table
// separately.
bool unpackRle(const unsigned char* src, size_t srcLen, unsigned char* dst, int rows, int width) {
  if (rows <= 0 || width <= 0) return true;
  const size_t table = size_t(rows) * 2;
  // Without a full row table no row can be located, so the whole output, rows x width bytes, is
  // zeroed.
  if (srcLen < table) {
    std::memset(dst, 0, table / 2 * size_t(width));
    return false;
  }
  return unpackRows(src, src + table, srcLen - table, dst, size_t(rows), width);
}

// ---- PlaneRows --------------------------------------------------------------------------------

int PlaneRows::open(const unsigned char* p, size_t len, int64_t width, int64_t height) {
  // All state is reset first, so one PlaneRows can be reopened. data_ points into p without
  // copying, which is why loadPsd keeps the file buffer when deferPixels is set.
  data_ = nullptr, len_ = 0, comp_ = 0, starts_.clear(), damaged_ = false;
  width_ = std::max<int64_t>(0, width), height_ = std::max<int64_t>(0, height);
  if (width_ == 0 || height_ == 0) return PSD_OK;
  // data_ stays null, so rows() writes zeros for every row.
  if (len < 2) {
    damaged_ = true;  // every row reads as 0
    return PSD_OK;
  }
  comp_ = be16(p);
  if (comp_ != 0 && comp_ != 1) return PSD_COMPRESSION;
  data_ = p + 2, len_ = len - 2;
  if (comp_ == 1) {
    const size_t table = size_t(height_) * 2;
    // A missing table means no row can be located, so nothing is decoded.
    if (len_ < table) {
      data_ = nullptr, len_ = 0, damaged_ = true;  // no room for the row table: nothing decodes
      return PSD_OK;
    }
    // where each row starts, clamped to the data as unpackRows clamps its counts
    starts_.resize(size_t(height_) + 1);
    const size_t dataLen = len_ - table;
    size_t at = 0;
    for (size_t r = 0; r < size_t(height_); r++) {
      starts_[r] = at;
      const size_t count = be16(data_ + r * 2);
      // A count past the data is clamped and flagged, exactly as unpackRows does, so both readers
      // decode the same bytes.
      if (count > dataLen - at) damaged_ = true;
      at += std::min(count, dataLen - at);
    }
    starts_[size_t(height_)] = at;
    data_ += table, len_ = dataLen;
  } else if (len_ < size_t(width_) * size_t(height_)) {
    damaged_ = true;
  }
  return PSD_OK;
}

// Rows outside 0..height are dropped from the range. Row y0 goes to dst and each later row stride
// bytes further on, so the caller can write into a wider or interleaved buffer.
void PlaneRows::rows(int64_t y0, int64_t y1, unsigned char* dst, size_t stride) const {
  y0 = std::max<int64_t>(0, y0), y1 = std::min(y1, height_);
  const size_t w = size_t(width_);
  for (int64_t y = y0; y < y1; y++, dst += stride) {
    if (!data_) {
      std::memset(dst, 0, w);
    } else if (comp_ == 1) {
      const size_t a = starts_[size_t(y)], b = starts_[size_t(y) + 1];
      unpackRow(data_ + a, b - a, dst, w);
    } else {
      const size_t at = size_t(y) * w;
      // A row starting past the end of raw data gets k = 0 and is all zero.
      const size_t k = at < len_ ? std::min(w, len_ - at) : 0;
      if (k) std::memcpy(dst, data_ + at, k);
      if (k < w) std::memset(dst + k, 0, w - k);
    }
  }
}

// ---- Psd: blocks ------------------------------------------------------------------------------

Psd::~Psd() { release(); }

// Both pointers are nulled after delete, so a second call, or the destructor after an explicit
// call, deletes nothing twice.
void Psd::release() {
  delete[] resources;
  delete[] colorModeData;
  resources = colorModeData = nullptr;
  resourcesSize = colorModeDataSize = 0;
}

// The bytes are copied, so the caller keeps ownership of data. A null pointer or a size of 0 or
// less leaves no block.
void Psd::setResources(const unsigned char* data, int32_t size) {
  delete[] resources;
  resources = nullptr;
  resourcesSize = 0;
  if (data && size > 0) {
    resources = new unsigned char[size_t(size)];
    std::memcpy(resources, data, size_t(size));
    resourcesSize = size;
  }
}

void Psd::setColorModeData(const unsigned char* data, int32_t size) {
  delete[] colorModeData;
  colorModeData = nullptr;
  colorModeDataSize = 0;
  if (data && size > 0) {
    colorModeData = new unsigned char[size_t(size)];
    std::memcpy(colorModeData, data, size_t(size));
    colorModeDataSize = size;
  }
}

// ---- Psd: reading -----------------------------------------------------------------------------

// size bytes from the start of fd into dst. A large file is read in slices on a few threads: the
// copy out of the page cache is what a read of a cached file costs, and it divides well.
static bool readSlices(int fd, unsigned char* dst, size_t size) {
  // pread takes an absolute offset, so the threads share fd without a shared file position. Each
  // call asks for at most 1 GiB.
  auto slice = [fd, dst](size_t from, size_t to) {
    while (from < to) {
      const ssize_t got = ::pread(fd, dst + from, std::min<size_t>(to - from, size_t(1) << 30), off_t(from));
      // An interrupted read is retried and is not treated as an error.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file got shorter than its size
      from += size_t(got);
    }
    return true;
  };
  const size_t piece = size_t(8) << 20;
  // One thread per 8 MiB piece, at most 4, and at most the core count; hardware_concurrency may
  // report 0, hence max with 1. Example: 20 MiB gives 2 threads, and under 16 MiB gives one read
  // on this thread.
  const int n = int(std::min<size_t>({size / piece, 4, std::max(1u, std::thread::hardware_concurrency())}));
  if (n <= 1) return slice(0, size);
  std::vector<std::thread> threads;
  std::atomic<bool> ok{true};
  // Slices are size / n bytes each; the last slice also takes the remainder, so every byte is
  // covered once.
  const size_t each = size / size_t(n);
  try {
    // Slices 1..n-1 go to new threads; slice 0 is read on this thread below.
    for (int k = 1; k < n; k++)
      threads.emplace_back([&, k] {
        if (!slice(each * size_t(k), k + 1 == n ? size : each * size_t(k + 1))) ok = false;
      });
  } catch (const std::system_error&) {
    // If starting a thread throws, the threads already started cover slices 1..threads.size(), and
    // this thread reads everything after them.
    ok = ok && slice(each * (threads.size() + 1), size);  // no more threads: the rest here
  }
  if (!slice(0, each)) ok = false;
  // Joined before returning, because the threads capture ok and dst by reference.
  for (std::thread& t : threads) t.join();
  return ok;
}

// The whole file, uninitialised storage first: the read fills every byte.
static std::unique_ptr<unsigned char[]> readWholeFile(const std::wstring& path, size_t& size, int& code) {
  // A null result means the file could not be opened.
  FILE* f = openRegularFile(path);
  if (!f) {
    code = PSD_CANNOT_OPEN;
    return nullptr;
  }
  std::unique_ptr<unsigned char[]> out;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long end = ok ? std::ftell(f) : -1;
  ok = ok && end >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  // Preset so that a failed seek or read reports PSD_SHORT.
  code = PSD_SHORT;
  if (ok) {
    size = size_t(end);
    // At least one byte is allocated, so an empty file still gets a non-null buffer and counts as
    // read; readSlices then reads nothing.
    out.reset(new (std::nothrow) unsigned char[std::max<size_t>(1, size)]);
    if (!out) code = PSD_NO_MEMORY;
    ok = out != nullptr;
  }
  ok = ok && readSlices(fileno(f), out.get(), size);
  std::fclose(f);
  if (!ok) return nullptr;
  code = PSD_OK;
  return out;
}

// Without deferPixels everything is decoded into owned vectors, and the buffer is freed on return.
int Psd::loadPsd(const std::wstring& path) {
  size_t size = 0;
  int code = PSD_OK;
  std::unique_ptr<unsigned char[]> file = readWholeFile(path, size, code);
  if (!file) return code;
  const int r = loadPsdFromMemory(file.get(), size);
  if (deferPixels) file_ = std::move(file);  // the layers' planes point into it
  return r;
}

// The parsers allocate with throwing new; running out of memory becomes PSD_NO_MEMORY, and buf_ is
// cleared because parseAll never reached its own clearing.
int Psd::loadPsdFromMemory(const unsigned char* data, size_t size) {
  try {
    return parseAll(data, size);
  } catch (const std::bad_alloc&) {
    buf_ = nullptr, size_ = 0;
    return PSD_NO_MEMORY;
  }
}

// The sections must be parsed in this order, because each finds its start from the lengths the
// earlier ones stored (cmLen_, resLen_, lmLen_).
int Psd::parseAll(const unsigned char* data, size_t size) {
  buf_ = data, size_ = size;
  // These flags describe only the latest load, so they are reset before each one.
  damaged = false, version = 0, unsupportedCompression = -1;
  int r = parseHeaderSection();
  if (r == PSD_OK) r = parseColorModeDataSection();
  if (r == PSD_OK) r = parseResourcesSection();
  if (r == PSD_OK) r = parseLayerInfoSection();
  if (r == PSD_OK) {
    // 26 header bytes plus the three 4-byte length fields give 38. Example: cmLen_ 0, resLen_ 100
    // and lmLen_ 0 put the image at 138.
    const uint64_t imageAt = 38 + uint64_t(cmLen_) + uint64_t(resLen_) + uint64_t(lmLen_);
    // a file without layer records is its merged image (a flattened file)
    if (imageAt + 2 <= size_ && layers.empty()) {
      r = parseImageDataSection(size_t(imageAt));
      if (r == PSD_OK) loadOnlyBackground();
    }
  }
  // buf_ points into the caller's memory, which may be freed after this returns.
  buf_ = nullptr, size_ = 0;
  return r;
}

// The version is recorded even when it is refused below, so the caller can report a file with
// another version.
int Psd::parseHeaderSection() {
  if (size_ >= 6 && std::memcmp(buf_, "8BPS", 4) == 0) version = be16(buf_ + 4);
  // A file under 26 bytes is PSD_NOT_PSD when its signature or version shows it is not this
  // format, and PSD_SHORT when it merely ends early.
  if (size_ < 26) return size_ >= 6 && (std::memcmp(buf_, "8BPS", 4) != 0 || be16(buf_ + 4) != 1) ? PSD_NOT_PSD : PSD_SHORT;
  if (std::memcmp(buf_, "8BPS", 4) != 0 || be16(buf_ + 4) != 1) return PSD_NOT_PSD;
  // Fixed offsets: signature 0, version 4, six reserved bytes at 6, then channels at 12.
  channels = be16(buf_ + 12);
  height = be32(buf_ + 14);
  width = be32(buf_ + 18);
  depth = be16(buf_ + 22);
  colorMode = be16(buf_ + 24);
  if (colorMode != 0 && colorMode != 3 && colorMode != 9) return PSD_COLOR_MODE;
  if (depth != 8) return PSD_DEPTH;
  // A bad size or channel count is reported as PSD_SHORT, like a truncated file.
  if (width <= 0 || height <= 0 || !sideOk(width) || !sideOk(height) || channels < 1 || channels > 56)
    return PSD_SHORT;
  return PSD_OK;
}

int Psd::parseColorModeDataSection() {
  // 26 header bytes plus the 4-byte length field.
  if (size_ < 30) return PSD_SHORT;
  cmLen_ = uint32_t(be32(buf_ + 26));
  // cmLen_ is unsigned and the sum is compared in 64 bits, so a huge length cannot wrap past the
  // check.
  if (30 + cmLen_ > int64_t(size_)) return PSD_SHORT;
  setColorModeData(buf_ + 30, int32_t(cmLen_));
  return PSD_OK;
}

// The resources are kept whole as bytes; only block 1024 is looked at, for targetLayer.
int Psd::parseResourcesSection() {
  const int64_t at = 30 + cmLen_;
  if (at + 4 > int64_t(size_)) return PSD_SHORT;
  resLen_ = uint32_t(be32(buf_ + at));
  if (at + 4 + resLen_ > int64_t(size_)) return PSD_SHORT;
  setResources(buf_ + at + 4, int32_t(resLen_));
  targetLayer = 0;
  const unsigned char* r = buf_ + at + 4;
  int64_t p = 0;
  while (p + 12 <= resLen_) {
    // The walk needs an empty Pascal name (byte 6 zero), which keeps the size field at offset 8.
    // The first block with a name or a wrong signature ends the walk, and targetLayer stays 0.
    if (std::memcmp(r + p, "8BIM", 4) != 0 || r[p + 6] != 0) break;
    const int id = be16(r + p + 4);
    const int64_t sz = uint32_t(be32(r + p + 8));
    if (id == 1024) {
      if (sz >= 2 && p + 14 <= resLen_) targetLayer = be16(r + p + 12);
      break;
    }
    // Block data is padded to an even length.
    p += 12 + sz + (sz & 1);
  }
  return PSD_OK;
}

int Psd::parseLayerInfoSection() {
  // 26 header + 4 + cmLen_ + 4 + resLen_.
  const int64_t at = 34 + cmLen_ + resLen_;
  if (at + 4 > int64_t(size_)) return PSD_SHORT;
  lmLen_ = uint32_t(be32(buf_ + at));
  // A zero length means no layer section; parseAll then reads the merged image.
  if (lmLen_ == 0) return PSD_OK;
  const int64_t start = at + 4;
  if (start + lmLen_ > int64_t(size_) || lmLen_ < 4) return PSD_SHORT;
  const int64_t infoLen = uint32_t(be32(buf_ + start));
  if (infoLen == 0) {
    emptyLayerInfo = true;
    return PSD_OK;
  }
  // The layer info, with its own 4-byte length, must fit inside the layer and mask section.
  if (infoLen + 4 > lmLen_) return PSD_SHORT;
  return parseLayerInfo(size_t(start + 4), infoLen, size_t(start + lmLen_));
}

int Psd::parseLayerInfo(size_t at, int64_t length, size_t limit) {
  if (length <= 0) return PSD_OK;
  if (at + 2 > limit) return PSD_SHORT;
  // The count is signed: a negative count sets mergedAlpha and its magnitude is the layer count,
  // so -3 means 3 layers.
  int count = int16_t(be16(buf_ + at));
  if (count < 0) {
    mergedAlpha = true;
    count = -count;
  }
  layers.clear();
  if (count == 0) return PSD_OK;
  size_t p = at + 2;
  for (int k = 0; k < count; k++) {
    size_t next = 0;
    // Records lie back to back; the layers' channel data follows the last record.
    int r = parseLayerRecords(p, limit, &next);
    if (r != PSD_OK) return r;
    p = next;
  }
  return parseLayerImages(p, limit);
}

int Psd::parseLayerRecords(size_t at, size_t limit, size_t* next) {
  const unsigned char* b = buf_;
  if (at + 18 > limit) return PSD_SHORT;
  Layer l;
  l.top = be32(b + at), l.left = be32(b + at + 4), l.bottom = be32(b + at + 8), l.right = be32(b + at + 12);
  // Checked before any per-layer storage is sized from it.
  if (!layerOk(l.width(), l.height())) return PSD_SHORT;
  l.channelCount = be16(b + at + 16);
  if (l.channelCount > 56) return PSD_SHORT;
  const size_t s = at + 18 + 6 * size_t(l.channelCount);
  // s is where the blend signature sits; the 20 bytes run through the extra-data length and the
  // mask length field after it.
  if (s + 20 > limit) return PSD_SHORT;
  int64_t sum = 0;
  for (int c = 0; c < l.channelCount; c++) {
    ChannelInfo ci;
    ci.id = int16_t(be16(b + at + 18 + 6 * c));
    ci.length = be32(b + at + 20 + 6 * c);
    // A length read as negative, at 2^31 or more, is refused.
    if (ci.length < 0) return PSD_SHORT;
    sum += ci.length;
    l.channels.push_back(std::move(ci));
  }
  // The channel data cannot exceed the section's end, which also keeps the sum within limits for
  // the int32 field below.
  if (sum > int64_t(limit)) return PSD_SHORT;
  l.channelDataLength = int32_t(sum);
  if (std::memcmp(b + s, "8BIM", 4) != 0) return PSD_NO_SIGNATURE;
  l.blendModeKey.assign(reinterpret_cast<const char*>(b + s + 4), 4);
  l.opacity = b[s + 8];
  l.clipping = b[s + 9];
  l.flags = b[s + 10];
  const int64_t E = uint32_t(be32(b + s + 12));
  const size_t extra = s + 16;
  if (int64_t(extra) + E > int64_t(limit)) return PSD_SHORT;
  const size_t extraEnd = extra + size_t(E);
  // The extra data must hold at least the mask length and blending-range length fields.
  if (E < 8) return PSD_SHORT;
  const int64_t M = uint32_t(be32(b + extra));
  if (int64_t(extra) + 4 + M + 4 > int64_t(extraEnd)) return PSD_SHORT;
  // Mask data shorter than 18 bytes, including none, means no mask rectangle is read.
  if (M >= 18) {
    const unsigned char* m = b + extra + 4;
    l.hasMask = true;
    l.maskTop = be32(m), l.maskLeft = be32(m + 4), l.maskBottom = be32(m + 8), l.maskRight = be32(m + 12);
    l.maskDefaultColor = m[16];
    l.maskFlags = m[17];
    if (!layerOk(l.maskWidth(), l.maskHeight())) return PSD_SHORT;
  }
  size_t p = extra + 4 + size_t(M);
  const int64_t B = uint32_t(be32(b + p));
  p += 4;
  // The + 1 is the name's length byte, which must lie inside the extra data.
  if (int64_t(p) + B + 1 > int64_t(extraEnd)) return PSD_SHORT;
  p += size_t(B);
  const size_t n = b[p];
  // The name field, with its length byte, is padded to a multiple of 4: a 5-byte name takes 8
  // bytes.
  const size_t nameBytes = (1 + n + 3) & ~size_t(3);
  if (p + 1 + n > extraEnd) return PSD_SHORT;
  l.name.assign(reinterpret_cast<const char*>(b + p + 1), n);
  p += nameBytes;
  // Tagged blocks run to the end of the extra data; one without a known signature fails the whole
  // load.
  while (p + 12 <= extraEnd) {
    if (std::memcmp(b + p, "8BIM", 4) != 0 && std::memcmp(b + p, "8B64", 4) != 0) return PSD_NO_SIGNATURE;
    const unsigned char* key = b + p + 4;
    const int64_t L = uint32_t(be32(b + p + 8));
    const size_t d = p + 12;
    if (int64_t(d) + L > int64_t(extraEnd)) return PSD_SHORT;
    if ((std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) && L >= 4) {
      l.folderType = be32(b + d);
      l.hasSectionBlock = true;
      // Type 0 is a plain layer, so only hasSectionBlock records it; the writer still emits the
      // block.
      if (l.folderType != 0) l.hasFolderType = true;
      if (L >= 12 && std::memcmp(b + d + 4, "8BIM", 4) == 0)
        l.sectionBlendKey.assign(reinterpret_cast<const char*>(b + d + 8), 4);
    } else if (std::memcmp(key, "luni", 4) == 0 && L >= 4) {
      // The unit count is clamped to what the block holds, and trailing zero units are dropped.
      int64_t chars = uint32_t(be32(b + d));
      chars = std::min<int64_t>(chars, (L - 4) / 2);
      l.unicodeName.clear();
      for (int64_t i = 0; i < chars; i++) l.unicodeName.push_back(char16_t(be16(b + d + 4 + 2 * i)));
      while (!l.unicodeName.empty() && l.unicodeName.back() == 0) l.unicodeName.pop_back();
    }
    p = d + size_t(L);
  }
  layers.push_back(std::move(l));
  *next = extraEnd;
  return PSD_OK;
}

int Psd::parseLayerImages(size_t at, size_t limit) {
  // What decoding will hold at most, summed before anything is decoded: a few bytes of file may
  // claim a mask or a layer of the largest size each.
  uint64_t need = 0;
  for (const Layer& l : layers) {
    for (const ChannelInfo& ch : l.channels)
      if (ch.id == -2) need += uint64_t(maskPixels(l));
    // Without deferPixels, up to four planes and then four bytes per pixel interleaved are held: 8
    // bytes per pixel.
    if (!deferPixels) need += 8 * uint64_t(pixels(l));  // planes, then A, R, G, B interleaved
  }
  if (!memoryFor(need)) return PSD_NO_MEMORY;
  size_t p = at;
  for (Layer& l : layers) {
    // channelDataLength was summed from the record's channel lengths, so this checks that all of
    // this layer's channel bytes are present.
    if (int64_t(p) + l.channelDataLength > int64_t(limit)) return PSD_SHORT;
    size_t c0 = p;
    bool present[4] = {false, false, false, false};  // A, R, G, B
    for (ChannelInfo& ch : l.channels) {
      const size_t len = size_t(ch.length);
      // Other channel ids are not decoded, but their bytes still advance c0 so the following
      // channels line up.
      if (ch.id >= -2 && ch.id <= 2) {
        int r;
        if (ch.id == -2) {
          // A -2 channel marks a mask even if the record had no rectangle; the mask size is then 0
          // and maskData stays empty.
          l.hasMask = true;
          r = decodePlane(buf_ + c0, len, l.maskData, std::max<int64_t>(0, l.maskWidth()),
                          std::max<int64_t>(0, l.maskHeight()), damaged);
        } else if (deferPixels) {
          // Deferred planes record only where their rows start; pixels are decoded later through
          // PlaneRows::rows.
          r = l.planes[ch.id + 1].open(buf_ + c0, len, l.width(), l.height());
          present[ch.id + 1] = true;
          if (l.planes[ch.id + 1].damaged()) damaged = true;
        } else {
          r = decodePlane(buf_ + c0, len, ch.data, std::max<int64_t>(0, l.width()), std::max<int64_t>(0, l.height()),
                          damaged);
        }
        // The compression value is kept for the caller's message before the load stops.
        if (r == PSD_COMPRESSION) unsupportedCompression = be16(buf_ + c0);
        if (r != PSD_OK) return r;
      }
      c0 += len;
    }
    if (deferPixels) {
      // Pixels are reachable only with all three colour planes and a non-empty rectangle.
      l.hasPlanes = present[1] && present[2] && present[3] && pixels(l) > 0;
      l.hasAlphaPlane = present[0];
      p += size_t(l.channelDataLength);
      continue;
    }
    // interleaved layer by layer, so that at most one layer's planes are held twice
    l.createImageData();
    // Swapping with an empty vector frees the capacity, which clear would keep.
    for (ChannelInfo& ch : l.channels) std::vector<unsigned char>().swap(ch.data);
    p += size_t(l.channelDataLength);
  }
  return PSD_OK;
}

int Psd::parseImageDataSection(size_t at) {
  if (at + 2 > size_) return PSD_SHORT;
  imageCompression = int16_t(be16(buf_ + at));
  // The header parse already proved width and height positive and within the cap.
  const size_t plane = size_t(width) * size_t(height);
  // Up to three planes, then four bytes per pixel interleaved: 7 bytes per pixel.
  if (!memoryFor(uint64_t(plane) * 7)) return PSD_NO_MEMORY;  // the planes, then A, R, G, B
  imageData.assign(plane * 4, 0);
  // Only the first three planes are used; further channels are neither decoded nor stored.
  const int nPlanes = std::min<int>(channels, 3);
  std::vector<unsigned char> planes;
  const unsigned char* src = buf_ + at + 2;
  const size_t srcLen = size_ - at - 2;
  if (imageCompression == 1) {
    // one table of row counts covers every plane; only the planes used are decoded
    const size_t rows = size_t(height) * channels;
    if (srcLen < rows * 2) return PSD_SHORT;
    planes.assign(plane * nPlanes, 0);
    if (!unpackRows(src, src + rows * 2, srcLen - rows * 2, planes.data(), size_t(height) * nPlanes, width))
      damaged = true;
  } else if (imageCompression == 0) {
    planes.assign(plane * nPlanes, 0);
    if (srcLen < planes.size()) damaged = true;
    std::memcpy(planes.data(), src, std::min(srcLen, planes.size()));
  } else {
    unsupportedCompression = imageCompression;
    return PSD_COMPRESSION;
  }
  unsigned char* o = imageData.data();
  // The pixels are interleaved here as R, G, B, A. With exactly two channels the image stays all
  // zero.
  if (channels >= 3) {
    const unsigned char *r = planes.data(), *g = r + plane, *b = g + plane;
    for (size_t i = 0; i < plane; i++, o += 4) o[0] = r[i], o[1] = g[i], o[2] = b[i], o[3] = 255;
  } else if (channels == 1) {
    // A single channel is copied into R, G and B as grey.
    for (size_t i = 0; i < plane; i++, o += 4) o[0] = o[1] = o[2] = planes[i], o[3] = 255;
  }
  return PSD_OK;
}

// The merged image becomes a layer covering the whole canvas; parseAll calls this only when the
// file has no layer records.
void Psd::loadOnlyBackground() {
  Layer l;
  l.top = 0, l.left = 0, l.bottom = height, l.right = width;
  l.name = "Background";
  l.channelCount = 0;
  const size_t n = size_t(width) * size_t(height);
  l.imageData.resize(n * 4);
  for (size_t i = 0; i < n; i++) {
    // R, G, B, A becomes the layer's A, R, G, B: a pixel 10, 20, 30, 255 becomes 255, 10, 20, 30.
    l.imageData[i * 4] = imageData[i * 4 + 3];
    l.imageData[i * 4 + 1] = imageData[i * 4];
    l.imageData[i * 4 + 2] = imageData[i * 4 + 1];
    l.imageData[i * 4 + 3] = imageData[i * 4 + 2];
  }
  layers.clear();
  layers.push_back(std::move(l));
  // The merged buffer is freed; afterwards the pixels live only in the layer.
  std::vector<unsigned char>().swap(imageData);
}

bool Psd::loadPsdOnlyImagedata(const std::wstring& path) {
  size_t size = 0;
  int code = PSD_OK;
  std::unique_ptr<unsigned char[]> file = readWholeFile(path, size, code);
  return file && loadOnlyImagedataFromMemory(file.get(), size);
}

bool Psd::loadOnlyImagedataFromMemory(const unsigned char* data, size_t size) {
  try {
    return parseMergedOnly(data, size);
  } catch (const std::bad_alloc&) {
    buf_ = nullptr, size_ = 0;
    return false;
  }
}

// The same header checks as parseHeaderSection, except that the colour mode is not checked.
bool Psd::parseMergedOnly(const unsigned char* data, size_t size) {
  buf_ = data, size_ = size;
  bool ok = false;
  if (size_ >= 26 && std::memcmp(buf_, "8BPS", 4) == 0 && be16(buf_ + 4) == 1) {
    channels = be16(buf_ + 12);
    height = be32(buf_ + 14);
    width = be32(buf_ + 18);
    depth = be16(buf_ + 22);
    colorMode = be16(buf_ + 24);
    // other depths would be read as 8-bit planes: refuse them
    if (depth == 8 && width > 0 && height > 0 && sideOk(width) && sideOk(height) && channels >= 1 && channels <= 56) {
      uint64_t p = 26;
      bool walk = true;
      // Skips the colour mode data, resources and layer sections by their length fields. Example:
      // lengths 0, 100 and 0 put the image at 26 + 4 + 104 + 4 = 138.
      for (int k = 0; k < 3 && walk; k++) {
        if (p + 4 > size_) {
          walk = false;
          break;
        }
        // p is 64-bit and the length is unsigned, so large lengths cannot wrap; the size check on
        // the next pass or below catches them.
        p += 4 + uint32_t(be32(buf_ + p));
      }
      if (walk && p + 2 <= size_) ok = parseImageDataSection(size_t(p)) == PSD_OK;
    }
  }
  buf_ = nullptr, size_ = 0;
  return ok;
}

// ---- Psd: writing -----------------------------------------------------------------------------

int Psd::savePsd(const std::wstring& path, Compression c) {
  // Only 0 (raw) and 1 (PackBits) can be written.
  if (c < 0 || c > 1) return PSD_COMPRESSION;
  // A block size with no data behind it is refused before the file is created.
  if (colorModeDataSize > 0 && !colorModeData) return PSD_NO_BLOCK;
  if (resourcesSize > 0 && !resources) return PSD_NO_BLOCK;
  _atomicfile file(path);
  if (!file.ok()) return PSD_CANNOT_CREATE;
  Out o(file);

  // header
  o.bytes("8BPS", 4);
  o.u16(1);
  // Six reserved zero bytes.
  o.bytes("\0\0\0\0\0\0", 6);
  o.u16(channels);
  o.u32(uint32_t(height));
  o.u32(uint32_t(width));
  o.u16(8);
  o.u16(uint16_t(colorMode));
  // Negative sizes are written as empty blocks.
  o.u32(uint32_t(std::max(0, colorModeDataSize)));
  o.bytes(colorModeData, size_t(std::max(0, colorModeDataSize)));
  o.u32(uint32_t(std::max(0, resourcesSize)));
  o.bytes(resources, size_t(std::max(0, resourcesSize)));

  // layer and mask information: the lengths are known before writing, so nothing is patched
  if (layers.empty()) {
    o.u32(0);
  } else {
    // Only layers not yet packed are packed; planes packed earlier are written as they are.
    if (c == 1)
      for (Layer& l : layers)
        if (!l.packed) l.packRleImageData();
    uint64_t recordBytes = 0, imageBytes = 0;
    for (const Layer& l : layers) {
      int16_t ids[5];
      int n = writtenChannels(l, ids);
      // Record size: 16 for the rectangle, 2 for the channel count, 6 per channel, 16 for the
      // signature, key, opacity, clipping, flags, filler and extra length, then 4 for the mask
      // length, 20 for a mask, 4 for the blending length, the name and the blocks. Example: no
      // mask, 4 channels, "Layer 1", no blocks gives 74.
      recordBytes += 16 + 2 + 6 * n + 16 + 4 + (l.hasMask ? 20 : 0) + 4 + paddedNameBytes(l.name) + lsctBytes(l) +
                     luniBytes(l);
      // These lengths are the same ones written in the records and emitted below, so the stated
      // sizes and the bytes agree.
      for (int k = 0; k < n; k++) imageBytes += uint64_t(channelLength(l, ids[k], c));
    }
    // the format rounds the layer info to an even length; readers skip the pad byte by it
    const uint64_t infoLen = (2 + recordBytes + imageBytes + 1) & ~uint64_t(1);
    // 4 for the info length field, then 4 for the global mask length and 4 for the signature
    // written after the channel data.
    const uint64_t sectionLen = 4 + infoLen + 4 + 4;
    if (sectionLen > 0xFFFFFFFFull) {
      return PSD_WRITE_FAILED;  // a file this large needs the large-document format
    }
    o.u32(uint32_t(sectionLen));
    o.u32(uint32_t(infoLen));
    // Written as a positive count, so mergedAlpha is never signalled.
    o.u16(uint16_t(layers.size()));
    for (const Layer& l : layers) {
      int16_t ids[5];
      int n = writtenChannels(l, ids);
      o.u32(uint32_t(l.top)), o.u32(uint32_t(l.left)), o.u32(uint32_t(l.bottom)), o.u32(uint32_t(l.right));
      o.u16(uint16_t(n));
      for (int k = 0; k < n; k++) {
        o.u16(uint16_t(ids[k]));
        o.u32(uint32_t(channelLength(l, ids[k], c)));
      }
      o.bytes("8BIM", 4);
      o.str4(l.blendModeKey);
      o.u8(l.opacity), o.u8(l.clipping), o.u8(l.flags), o.u8(0);
      const std::string pn = pascalName(l.name);
      const size_t nameBytes = paddedNameBytes(l.name);
      // Counted exactly as in recordBytes, minus the fixed record fields.
      o.u32(uint32_t(4 + (l.hasMask ? 20 : 0) + 4 + nameBytes + lsctBytes(l) + luniBytes(l)));
      if (l.hasMask) {
        // 16 bytes of rectangle, colour and flags, and 2 padding bytes make 20.
        o.u32(20);
        o.u32(uint32_t(l.maskTop)), o.u32(uint32_t(l.maskLeft)), o.u32(uint32_t(l.maskBottom)),
            o.u32(uint32_t(l.maskRight));
        // Only the low three flag bits are written.
        o.u8(l.maskDefaultColor), o.u8(l.maskFlags & 7), o.u16(0);
      } else {
        o.u32(0);
      }
      // An empty blending-ranges block.
      o.u32(0);
      o.u8(uint8_t(pn.size()));
      o.bytes(pn.data(), pn.size());
      for (size_t k = 1 + pn.size(); k < nameBytes; k++) o.u8(0);
      if (l.hasFolderType || l.hasSectionBlock) {
        o.bytes("8BIMlsct", 8);
        if (l.folderType == 1 || l.folderType == 2) {
          o.u32(12), o.u32(uint32_t(l.folderType));
          o.bytes("8BIM", 4);
          // Without its own section key, a folder's lsct block repeats the layer's blend key.
          o.str4(l.sectionBlendKey.empty() ? l.blendModeKey : l.sectionBlendKey);
        } else {
          o.u32(4), o.u32(uint32_t(l.folderType));
        }
      }
      if (!l.unicodeName.empty()) {
        const size_t data = luniBytes(l) - 12;
        o.bytes("8BIMluni", 8);
        o.u32(uint32_t(data));
        o.u32(uint32_t(l.unicodeName.size()));
        for (char16_t ch : l.unicodeName) o.u16(ch);
        if ((4 + 2 * l.unicodeName.size()) & 1) o.u8(0);
      }
    }
    std::vector<unsigned char> plane;
    for (const Layer& l : layers) {
      int16_t ids[5];
      int n = writtenChannels(l, ids);
      for (int k = 0; k < n; k++) {
        const int16_t id = ids[k];
        // A packed plane: its row table and packets follow the compression field.
        if (c == 1 && l.packedCompression[planeSlot(id)] == 1) {
          o.u16(1);
          const auto& pk = packedPlane(l, id);
          o.bytes(pk.data(), pk.size());
        } else if (c == 1 && l.packed) {
          o.u16(0);  // the raw plane packRleImageData kept
          const auto& pk = packedPlane(l, id);
          o.bytes(pk.data(), pk.size());
        } else {
          o.u16(0);
          if (id == -2) {
            plane.assign(size_t(maskPixels(l)), 0);
            std::copy_n(l.maskData.begin(), std::min(plane.size(), l.maskData.size()), plane.begin());
          } else {
            const size_t np = size_t(pixels(l));
            plane.assign(np, 0);
            // A layer whose imageData does not cover its rectangle writes a zero plane.
            if (l.imageData.size() >= np * 4)
              for (size_t i = 0; i < np; i++) plane[i] = l.imageData[i * 4 + (id + 1)];
          }
          o.bytes(plane.data(), plane.size());
        }
      }
    }
    // The pad byte matching the even rounding of infoLen.
    if ((2 + recordBytes + imageBytes) & 1) o.u8(0);
    o.u32(0);             // global layer mask info: none
    o.bytes("8BIM", 4);   // additional layer information: none
  }

  // merged image
  const size_t np = size_t(std::max(0, width)) * size_t(std::max(0, height));
  // The merged image is taken from imageData only when it covers the whole canvas.
  const bool have = imageData.size() >= np * 4 && np > 0;
  // Without imageData, every channel is 0 when packing and 255 when raw. With it, channels past
  // the third take the same fill.
  std::vector<unsigned char> planes(np * channels, have ? 0 : (c == 1 ? 0 : 255));
  if (have) {
    for (int k = 0; k < channels; k++) {
      unsigned char* d = planes.data() + np * k;
      // Bytes 1..3 of each 4-byte pixel fill planes 0..2.
      if (k < 3)
        for (size_t i = 0; i < np; i++) d[i] = imageData[i * 4 + 1 + k];
      else
        std::memset(d, c == 1 ? 0 : 255, np);
    }
  }
  std::vector<unsigned char> packedAll;
  // All planes are packed as height x channels rows, so one row table covers every plane, as
  // parseImageDataSection expects. A row too long for its count falls back to raw.
  if (c == 1 && packRle(planes, packedAll, height * channels, width)) {
    o.u16(1);
    o.bytes(packedAll.data(), packedAll.size());
  } else {
    o.u16(0);
    o.bytes(planes.data(), planes.size());
  }
  // Flushed before ok() is read, so the last buffered write counts.
  o.flush();
  // The file is committed only when every write succeeded.
  if (!o.ok() || !file.commit()) return PSD_WRITE_FAILED;
  return PSD_OK;
}

}  // namespace psdlib
