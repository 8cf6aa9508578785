// Buffer level of the raster files: decoding through stb_image and the JPEG codec (libjpeg-turbo),
// encoding through libpng, stb_image_write (BMP) and the JPEG codec, size limits, and the channel expansion the
// layer loader takes. Nothing here touches a document, so the fuzz target links this file with the
// shared file helpers only.
#include "files/_rastor.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <zlib.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include "files/_savefile.h"
#include "platform/_globalFUNC.h"

namespace {

thread_local std::string g_failure;

void fail(const std::string& why) { g_failure = why; }

FILE* openRead(const wchar_t* path) { return path ? openRegularFile(path) : nullptr; }

void stbWriteToFile(void* context, void* data, int size) {
  static_cast<_atomicfile*>(context)->write(data, size > 0 ? static_cast<size_t>(size) : 0);
}

// Opens the temporary file beside the target; false, with the reason kept, when it cannot.
bool opened(_atomicfile& out) {
  if (out.ok()) return true;
  fail(out.error().empty() ? "cannot create the file" : out.error());
  return false;
}

bool committed(_atomicfile& out) {
  if (out.commit()) return true;
  fail(out.error().empty() ? "write failed" : out.error());
  return false;
}

bool checkWriteArgs(int w, int h, const unsigned char* pixels) {
  if (!pixels || w <= 0 || h <= 0) {
    fail("nothing to write");
    return false;
  }
  return true;
}

// ---- JPEG codec ----

struct JpgError {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpgErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpgError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// A file that ends early would come out grey below the break; refuse it instead.
void jpgEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpgErrorExit(cinfo);
  if (level < 0) cinfo->err->num_warnings++;
}

void jpgQuiet(j_common_ptr) {}

}  // namespace

const char* rastorFailure() { return g_failure.c_str(); }

namespace {
std::atomic<int> g_maxSide{RASTOR_MAX_SIDE};
}

void rastorSetMaxSide(int side) {
  g_maxSide = side < 1 ? 1 : side > RASTOR_MAX_SIDE ? RASTOR_MAX_SIDE : side;
}

bool rastorSizeAllowed(long long w, long long h) {
  const int side = g_maxSide;
  return w >= 1 && h >= 1 && w <= side && h <= side;
}

namespace {

// The JPEG decode from a file (f) or from bytes in memory (mem), sides up to maxSide. Kept free of
// C++ objects with destructors: the codec leaves through longjmp.
unsigned char* jpgDecode(FILE* f, const unsigned char* mem, size_t memSize, int maxSide, int& w, int& h,
                         int& fileChannels, int channels) {
  jpeg_decompress_struct cinfo;
  JpgError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpgErrorExit;
  err.pub.emit_message = jpgEmitMessage;
  err.pub.output_message = jpgQuiet;
  unsigned char* volatile pixels = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    fail(std::string("JPEG: ") + err.message);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  if (f)
    jpeg_stdio_src(&cinfo, f);
  else
    jpeg_mem_src(&cinfo, mem, static_cast<unsigned long>(memSize));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width < 1 || cinfo.image_height < 1 || cinfo.image_width > unsigned(maxSide) ||
      cinfo.image_height > unsigned(maxSide)) {
    jpeg_destroy_decompress(&cinfo);
    fail("image too large");
    return nullptr;
  }
  const int own = cinfo.num_components;
  const bool grey = channels == 1 || (channels == 0 && own == 1);
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t outc = static_cast<size_t>(cinfo.output_components);
  const size_t stride = static_cast<size_t>(cinfo.output_width) * outc;
  pixels = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
  if (!pixels) {
    jpeg_destroy_decompress(&cinfo);
    fail("out of memory");
    return nullptr;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  w = static_cast<int>(cinfo.output_width);
  h = static_cast<int>(cinfo.output_height);
  fileChannels = own;
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

}  // namespace

unsigned char* jpgDecodeFile(const wchar_t* path, int& w, int& h, int& fileChannels, int channels) {
  g_failure.clear();
  FILE* f = openRead(path);
  if (!f) {
    fail("cannot open the file");
    return nullptr;
  }
  unsigned char* pixels = jpgDecode(f, nullptr, 0, g_maxSide, w, h, fileChannels, channels);
  std::fclose(f);
  return pixels;
}

namespace {

bool jpgEncodeTo(FILE* out, int w, int h, const unsigned char* rgbx, int quality, std::string& why) {
  jpeg_compress_struct cinfo;
  JpgError err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpgErrorExit;
  err.pub.output_message = jpgQuiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    why = err.message;
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  // 2 x 2 chroma subsampling, one pass.
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  cinfo.optimize_coding = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(w) * 4;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(rgbx) + stride * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool jpgEncodeFile(const wchar_t* path, int w, int h, const unsigned char* rgbx, int quality) {
  g_failure.clear();
  if (!checkWriteArgs(w, h, rgbx)) return false;
  if (w > JPEG_MAX_DIMENSION || h > JPEG_MAX_DIMENSION) {
    fail("image too large for JPEG");
    return false;
  }
  _atomicfile out(path);
  if (!opened(out)) return false;
  std::string why;
  if (!jpgEncodeTo(out.f(), w, h, rgbx, quality, why)) {
    fail("JPEG: " + why);
    return false;
  }
  return committed(out);
}

namespace {

void pngWrite(png_structp png, png_bytep data, size_t size) {
  static_cast<_atomicfile*>(png_get_io_ptr(png))->write(data, size);
}
void pngFlush(png_structp) {}
void pngError(png_structp png, png_const_charp why) {
  fail(std::string("PNG encoder: ") + (why ? why : "?"));
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: no C++ object lives in this frame.
bool encodePng(_atomicfile* out, int w, int h, const unsigned char* rgba) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, pngWrite, pngFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Speed over the last few per cent of size: one cheap filter and fast run-length deflate.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (int y = 0; y < h; y++) png_write_row(png, rgba + size_t(y) * size_t(w) * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool rastorWritePng(const wchar_t* path, int w, int h, const unsigned char* rgba) {
  g_failure.clear();
  if (!checkWriteArgs(w, h, rgba)) return false;
  _atomicfile out(path);
  if (!opened(out)) return false;
  if (!encodePng(&out, w, h, rgba)) {
    if (!out.ok()) fail(out.error());
    else if (g_failure.empty()) fail("PNG encoder failed");
    return false;
  }
  return committed(out);
}

bool rastorWriteBmp(const wchar_t* path, int w, int h, const unsigned char* rgba) {
  g_failure.clear();
  if (!checkWriteArgs(w, h, rgba)) return false;
  // The BMP header stores the file size in 32 bits; the writer computes it in int.
  if (static_cast<long long>(w) * h * 4 + 122 > INT_MAX) {
    fail("image too large for BMP");
    return false;
  }
  _atomicfile out(path);
  if (!opened(out)) return false;
  if (!stbi_write_bmp_to_func(stbWriteToFile, &out, w, h, 4, rgba)) {
    fail(out.ok() ? "BMP encoder failed" : out.error());
    return false;
  }
  return committed(out);
}

namespace {

uint32_t be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Structure checks stb_image leaves out, made before it allocates: a PNG chunk may not claim more
// bytes than the file has left (stb_image grows its buffer to the claimed length first),
// uncompressed BMP rows must fit in the file (stb_image reads past the end as zeros, for as many
// rows as the header claims), and PNM header numbers must fit in an int.
bool plausible(const unsigned char* d, size_t size) {
  static const unsigned char pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size >= 8 && std::memcmp(d, pngSig, 8) == 0) {
    size_t at = 8;
    uint64_t rowBytes = 0, rows = 0, compressed = 0;
    while (at + 12 <= size) {
      const uint64_t len = be32(d + at);
      if (len > size - at - 12) return false;
      const unsigned char* type = d + at + 4;
      if (std::memcmp(type, "IHDR", 4) == 0 && len >= 13) {
        static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type
        const unsigned colourType = d[at + 17];
        const uint64_t bits = uint64_t(d[at + 16]) * (colourType < 7 ? channels[colourType] : 0);
        rowBytes = 1 + (uint64_t(be32(d + at + 8)) * bits + 7) / 8;  // filter byte, then the pixels
        rows = be32(d + at + 12);
      } else if (std::memcmp(type, "IDAT", 4) == 0) {
        compressed += len;
      } else if (std::memcmp(type, "IEND", 4) == 0) {
        // Deflate packs at most 1032 bytes into one: image data too short to fill the rows its
        // header states cannot be whole, and is refused before the rows are allocated.
        return compressed * 1032 + 64 >= rowBytes * rows;
      }
      at += 12 + len;
    }
    return false;  // no end chunk: cut short
  }
  // Binary PNM: stb_image reads the header numbers into an int without a bound.
  if (size >= 2 && d[0] == 'P' && (d[1] == '5' || d[1] == '6')) {
    int digits = 0;
    for (size_t i = 2; i < size && i < 256; ++i) {
      if (d[i] >= '0' && d[i] <= '9') {
        if (++digits > 9) return false;
      } else {
        digits = 0;
      }
    }
    // Width, height and largest sample, then the samples, which must all be there: stb_image
    // hands back a buffer it never filled when they are not.
    size_t at = 2;
    uint64_t v[3] = {0, 0, 0};
    for (uint64_t& x : v) {
      while (at < size && (std::isspace(d[at]) || d[at] == '#')) {
        if (d[at] == '#')
          while (at < size && d[at] != '\n' && d[at] != '\r') at++;
        else
          at++;
      }
      if (at >= size || d[at] < '0' || d[at] > '9') return true;  // not a header stb_image takes
      while (at < size && d[at] >= '0' && d[at] <= '9' && x < 1000000000) x = x * 10 + uint64_t(d[at++] - '0');
    }
    const uint64_t sample = v[2] > 255 ? 2 : 1, channels = d[1] == '6' ? 3 : 1;
    return v[0] * v[1] * channels * sample <= size - std::min(size, at + 1);
  }
  if (size >= 2 && d[0] == 'B' && d[1] == 'M') {
    if (size < 54) return false;
    const uint32_t headerSize = le32(d + 14);
    if (headerSize < 40) return true;  // old header: small fields, nothing to fear
    const int64_t w = static_cast<int32_t>(le32(d + 18));
    int64_t h = static_cast<int32_t>(le32(d + 22));
    const unsigned bpp = d[28] | (d[29] << 8);
    const uint32_t compression = le32(d + 30);
    if (h < 0) h = -h;
    if (w <= 0 || w > RASTOR_MAX_SIDE || h > RASTOR_MAX_SIDE) return true;  // refused later
    if ((compression == 0 || compression == 3 || compression == 6) && bpp >= 1 && bpp <= 32) {
      const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
      if (stride * static_cast<uint64_t>(h) > size) return false;
    }
  }
  return true;
}

// JPEG content by its start-of-image marker; stb_image takes fill bytes 0xFF before it too.
bool looksLikeJpeg(const unsigned char* d, size_t size) {
  size_t i = 0;
  if (size == 0 || d[0] != 0xFF) return false;
  while (i < size && d[i] == 0xFF) i++;
  return i < size && d[i] == 0xD8;
}

// Sides the decoders accept: the caller's limit, or the lowered one when a test or fuzz target set it.
int sideLimit(int maxSide) {
  const int lowered = g_maxSide;
  return lowered < RASTOR_MAX_SIDE ? std::min(lowered, maxSide) : maxSide;
}

// w x h pixels of `from` channels as `to` channels (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), by
// stb_image's rules: grey is the weighted sum of R, G and B, a missing alpha is opaque. Frees src;
// null when out of memory.
unsigned char* convertChannels(unsigned char* src, int w, int h, int from, int to) {
  if (from == to) return src;
  const size_t count = size_t(w) * size_t(h);
  auto* out = static_cast<unsigned char*>(std::malloc(count * size_t(to)));
  if (!out) {
    std::free(src);
    fail("out of memory");
    return nullptr;
  }
  const unsigned char* s = src;
  unsigned char* d = out;
  for (size_t i = 0; i < count; i++, s += from, d += to) {
    const bool colour = from >= 3;
    const unsigned char grey = colour ? static_cast<unsigned char>((s[0] * 77 + s[1] * 150 + s[2] * 29) >> 8) : s[0];
    const unsigned char alpha = from == 2 ? s[1] : from == 4 ? s[3] : 255;
    if (to <= 2) {
      d[0] = grey;
    } else {
      d[0] = colour ? s[0] : grey;
      d[1] = colour ? s[1] : grey;
      d[2] = colour ? s[2] : grey;
    }
    if (to == 2 || to == 4) d[to - 1] = alpha;
  }
  std::free(src);
  return out;
}

// stb_image on bytes in memory, the size read from the header before any pixel memory; channels
// 0 keeps the file's own count (n), 1..4 asks for that many. JPEG content goes to the JPEG codec
// instead, whatever the file is called: the JPEG decoder of the stb_image we link writes past its
// Huffman size table on a crafted table header. stb_image is never asked to convert channels
// itself: its PNM reader converts 16-bit samples as if they were 8-bit and reads past its buffer.
unsigned char* decodeMemory(const unsigned char* data, size_t size, int maxSide, int channels, int& w, int& h,
                            int& n) {
  const int side = sideLimit(maxSide);
  if (looksLikeJpeg(data, size)) {
    int own = 0;
    const int want = channels == 0 ? 0 : channels <= 2 ? 1 : 3;
    unsigned char* pixels = jpgDecode(nullptr, data, size, side, w, h, own, want);
    if (!pixels) return nullptr;
    const int got = want ? want : own == 1 ? 1 : 3;
    n = channels ? channels : got;
    return convertChannels(pixels, w, h, got, n);
  }
  if (size == 0 || size >= INT_MAX) {
    fail(size ? "file too large" : "empty file");
    return nullptr;
  }
  unsigned char* pixels = nullptr;
  int iw = 0, ih = 0, in = 0;
  const auto allowed = [side](long long x, long long y) { return x >= 1 && y >= 1 && x <= side && y <= side; };
  if (!plausible(data, size)) {
    fail("damaged file");
  } else if (!stbi_info_from_memory(data, static_cast<int>(size), &iw, &ih, &in)) {
    const char* why = stbi_failure_reason();
    fail(std::string("unknown image: ") + (why ? why : "?"));
  } else if (!allowed(iw, ih)) {
    fail("image too large");
  } else {
    pixels = stbi_load_from_memory(data, static_cast<int>(size), &iw, &ih, &in, 0);
    if (!pixels) {
      const char* why = stbi_failure_reason();
      fail(std::string("cannot decode: ") + (why ? why : "?"));
    } else if (!allowed(iw, ih) || in < 1 || in > 4) {  // a header that changed its mind
      stbi_image_free(pixels);
      pixels = nullptr;
      fail("image too large");
    }
  }
  if (!pixels) return nullptr;
  w = iw;
  h = ih;
  n = channels ? channels : in;
  return convertChannels(pixels, iw, ih, in, n);
}

// A whole file through decodeMemory with the file's own channels.
unsigned char* stbDecodeFile(const wchar_t* path, int& w, int& h, int& n) {
  FILE* f = openRead(path);
  if (!f) {
    fail("cannot open the file");
    return nullptr;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || size >= INT_MAX) {
    std::fclose(f);
    fail(size < 0 ? "cannot read the file" : "file too large");
    return nullptr;
  }
  auto* data = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
  std::rewind(f);
  const bool read = data && std::fread(data, 1, size, f) == static_cast<size_t>(size);
  std::fclose(f);
  if (!read) {
    std::free(data);
    fail(data ? "cannot read the file" : "out of memory");
    return nullptr;
  }
  unsigned char* pixels = decodeMemory(data, size_t(size), RASTOR_MAX_SIDE, 0, w, h, n);
  std::free(data);
  return pixels;
}

}  // namespace

unsigned char* loadRastorToBuffer(const wchar_t* path, int& w, int& h, int& n) {
  g_failure.clear();
  unsigned char* pixels = stbDecodeFile(path, w, h, n);
  if (pixels) return pixels;
  std::string stbWhy = g_failure;
  // Already refused by the JPEG codec, too large, or unreadable: nothing more to try.
  if (stbWhy.rfind("JPEG: ", 0) == 0 || stbWhy == "image too large" ||
      stbWhy == "damaged file" || stbWhy.rfind("cannot ", 0) == 0 || stbWhy == "file too large")
    return nullptr;
  int own = 0;
  pixels = jpgDecodeFile(path, w, h, own, 0);
  if (pixels) {
    n = own == 1 ? 1 : 3;
    g_failure.clear();
    return pixels;
  }
  if (g_failure.rfind("JPEG: Not a JPEG file", 0) == 0) g_failure = stbWhy;
  return nullptr;
}

unsigned char* rastorDecodeMemory(const unsigned char* data, size_t size, int maxSide, int channels, int& w,
                                  int& h, int& n) {
  g_failure.clear();
  if (!data || channels < 0 || channels > 4) {
    fail("nothing to read");
    return nullptr;
  }
  return decodeMemory(data, size, maxSide, channels, w, h, n);
}

unsigned char* rastorDecodeKind(const wchar_t* path, int kind, int& w, int& h, int& n) {
  g_failure.clear();
  if (kind == RASTOR_JPG) {
    int own = 0;
    unsigned char* pixels = jpgDecodeFile(path, w, h, own, 0);
    if (pixels) n = own == 1 ? 1 : 3;
    return pixels;
  }
  return stbDecodeFile(path, w, h, n);
}

int rastorWriteKind(const wchar_t* path, int kind, int w, int h, const unsigned char* rgba,
                    int jpgQuality) {
  switch (kind) {
    case RASTOR_BMP: return rastorWriteBmp(path, w, h, rgba) ? 1 : 0;
    case RASTOR_JPG: return jpgEncodeFile(path, w, h, rgba, jpgQuality) ? 1 : 0;
    case RASTOR_PNG: return rastorWritePng(path, w, h, rgba) ? 1 : 0;
    default: return 1;
  }
}

unsigned char* rastorToBgra(const unsigned char* src, int w, int h, int n, bool keepAlpha) {
  if (!src || w <= 0 || h <= 0 || n < 1 || n > 4) return nullptr;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  auto* dst = static_cast<unsigned char*>(std::malloc(count * 4));
  if (!dst) return nullptr;
  unsigned char* d = dst;
  const unsigned char* s = src;
  switch (n) {
    case 1:
      for (size_t i = 0; i < count; ++i, d += 4, s += 1) d[0] = d[1] = d[2] = s[0], d[3] = 255;
      break;
    case 2:
      for (size_t i = 0; i < count; ++i, d += 4, s += 2)
        d[0] = d[1] = d[2] = s[0], d[3] = keepAlpha ? s[1] : 255;
      break;
    case 3:
      for (size_t i = 0; i < count; ++i, d += 4, s += 3)
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255;
      break;
    default:
      for (size_t i = 0; i < count; ++i, d += 4, s += 4)
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = keepAlpha ? s[3] : 255;
      break;
  }
  return dst;
}

int rastorKindForLoad(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos) return -1;
  const std::wstring ext = path.substr(dot + 1);
  if (ext == L"bmp" || ext == L"Bmp" || ext == L"BMP") return RASTOR_BMP;
  if (ext == L"jpg" || ext == L"Jpg" || ext == L"JPG" || ext == L"jpeg" || ext == L"Jpeg" ||
      ext == L"JPEG")
    return RASTOR_JPG;
  if (ext == L"png" || ext == L"Png" || ext == L"PNG") return RASTOR_PNG;
  return -1;
}

int rastorKindForSave(const std::wstring& path) {
  if (path.size() < 3) return -1;
  const std::wstring ext = path.substr(path.size() - 3);
  if (ext == L"bmp" || ext == L"BMP") return RASTOR_BMP;
  if (ext == L"jpg" || ext == L"JPG") return RASTOR_JPG;
  if (ext == L"png" || ext == L"PNG") return RASTOR_PNG;
  return -1;
}
