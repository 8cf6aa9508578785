// psdlib: PackBits, the reader's result codes and bounds, and the writer read back.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/psdlib/psd.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using psdlib::Layer;
using psdlib::Psd;

namespace {

std::vector<unsigned char> readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Writes x big-endian into v[at] and v[at + 1], high byte first, with no bounds check; for example
// x = 0x1234 gives 0x12 then 0x34, and the uint16_t(-5) passed below gives 0xFF then 0xFB.
void put16(std::vector<unsigned char>& v, size_t at, unsigned x) { v[at] = uint8_t(x >> 8), v[at + 1] = uint8_t(x); }

// A layer of w x h pixels filled by f(x, y) -> A, R, G, B.
template <typename F>
Layer pixelLayer(const std::string& name, int left, int top, int w, int h, F f) {
  Layer l;
  l.setName(name);
  // The rectangle is kept as edges, not a size, so right and bottom are exclusive: left -5 with w
  // 20 gives right 15.
  l.left = left, l.top = top, l.right = left + w, l.bottom = top + h;
  l.imageData.resize(size_t(w) * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) f(x, y, &l.imageData[(size_t(y) * w + x) * 4]);
  return l;
}

// A small file with every kind of record: pixels, a user mask, a folder and its divider, a
// Unicode name, a hidden clipped layer, a negative offset.
void sample(Psd& p) {
  p.width = 40, p.height = 30;
  // The offset (-5, -3) puts part of this layer outside the 40 by 30 canvas.
  p.layers.push_back(pixelLayer("noise", -5, -3, 20, 17, [](int x, int y, unsigned char* o) {
    o[0] = uint8_t((x * 37 + y * 11) % 256), o[1] = uint8_t(x * 9), o[2] = uint8_t(y * 7), o[3] = uint8_t(x ^ y);
  }));
  Layer d;
  d.setName("</Layer group>");
  d.setFolderType(3);
  p.layers.push_back(d);
  // Layers are pushed in the order noise, divider, abc, folder, and later tests index them by this
  // order.
  Layer m = pixelLayer("abc", 10, 12, 13, 9, [](int x, int y, unsigned char* o) { o[0] = 255, o[1] = 200, o[2] = 10, o[3] = 0; });
  m.hasMask = true;
  m.maskLeft = 2, m.maskTop = 3, m.maskRight = 9, m.maskBottom = 8;
  m.maskDefaultColor = 255, m.maskFlags = 2;
  // There are 35 mask bytes because the mask rectangle is (9 - 2) by (8 - 3) = 7 by 5.
  for (int i = 0; i < 35; i++) m.maskData.push_back(uint8_t(i * 7));
  m.setBlendModeKey("mul ");
  m.setOpacity(127);
  m.clipping = 1;
  m.setVisible(false);
  m.unicodeName = u"\u0424\u043e\u043d \U0001F47D";
  p.layers.push_back(m);
  Layer f;
  f.setName("Folder");
  f.setFolderType(2);
  f.setBlendModeKey("pass");
  p.layers.push_back(f);
  p.imageData.resize(size_t(40) * 30 * 4);
  // The merged image has 40 * 30 pixels of 4 bytes; byte 0 of each pixel is 255, and the rest take
  // i * 13 truncated to a byte.
  for (size_t i = 0; i < p.imageData.size(); i++) p.imageData[i] = uint8_t(i % 4 == 0 ? 255 : i * 13);
}

void expectSameRecords(const Psd& a, const Psd& b) {
  // An ASSERT in a void helper only returns from the helper, so a size mismatch ends this
  // comparison while the calling test keeps running.
  ASSERT_EQ(a.layers.size(), b.layers.size());
  for (size_t i = 0; i < a.layers.size(); i++) {
    SCOPED_TRACE(i);
    const Layer &x = a.layers[i], &y = b.layers[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.unicodeName, y.unicodeName);
    EXPECT_EQ(std::vector<int>({x.top, x.left, x.bottom, x.right}), std::vector<int>({y.top, y.left, y.bottom, y.right}));
    EXPECT_EQ(x.blendModeKey, y.blendModeKey);
    EXPECT_EQ(x.opacity, y.opacity);
    EXPECT_EQ(x.clipping, y.clipping);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.hasFolderType, y.hasFolderType);
    EXPECT_EQ(x.folderType, y.folderType);
    EXPECT_EQ(x.hasMask, y.hasMask);
    if (x.hasMask) {
      EXPECT_EQ(std::vector<int>({x.maskTop, x.maskLeft, x.maskBottom, x.maskRight}),
                std::vector<int>({y.maskTop, y.maskLeft, y.maskBottom, y.maskRight}));
      EXPECT_EQ(x.maskDefaultColor, y.maskDefaultColor);
      EXPECT_EQ(x.maskFlags, y.maskFlags);
      EXPECT_EQ(x.maskData, y.maskData);
    }
    // Folder and divider records carry no pixels, so their pixel data is compared only for other
    // layers.
    if (!x.hasFolderType) EXPECT_EQ(x.imageData, y.imageData);
  }
}

}  // namespace

TEST(PsdPackBits, RoundTripsRowsOfEveryShape) {
  // The fixed seed makes the noise rows the same on every run.
  std::mt19937 rng(5);
  struct Case {
    const char* what;
    int rows, width;
    std::function<unsigned char(int, int)> f;
  } cases[] = {
      {"equal bytes", 3, 200, [](int, int) { return 7; }},
      {"alternating", 2, 4, [](int, int x) { return x % 2 ? 0x42 : 0x41; }},
      {"noise, wide", 2, 40000, [&](int, int) { return uint8_t(rng()); }},
      {"runs of two", 4, 9, [](int, int x) { return uint8_t(x / 2); }},
      {"one byte", 1, 1, [](int, int) { return 255; }},
      {"runs and literals", 5, 300, [&](int r, int x) { return x % 50 < 20 ? uint8_t(r) : uint8_t(rng()); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> plane(size_t(c.rows) * c.width), packed;
    for (int r = 0; r < c.rows; r++)
      for (int x = 0; x < c.width; x++) plane[size_t(r) * c.width + x] = c.f(r, x);
    ASSERT_TRUE(psdlib::packRle(plane, packed, c.rows, c.width));
    // The output is prefilled with 0xEE so that any byte the decoder fails to write shows up as a
    // mismatch.
    std::vector<unsigned char> back(plane.size(), 0xEE);
    EXPECT_TRUE(psdlib::unpackRle(packed.data(), packed.size(), back.data(), c.rows, c.width));
    EXPECT_EQ(back, plane);
  }
  std::vector<unsigned char> flat(200, 9), packed;
  psdlib::packRle(flat, packed, 1, 200);
  // The output is a 2-byte row length of 4, then 0x81 (repeat 257 - 0x81 = 128 times) of byte 9,
  // then 0xB9 (repeat 257 - 0xB9 = 72 times) of byte 9, giving 128 + 72 = 200.
  EXPECT_EQ(packed, (std::vector<unsigned char>{0, 4, 0x81, 9, 0xB9, 9})) << "128 + 72 equal bytes";
}

TEST(PsdPackBits, DecoderStaysInsideItsInputAndOutput) {
  // row 0: the 128 no-op header, a literal and a repeat; row 1 count 0 reads as zeros;
  // row 2: a repeat longer than the row and a count running past the input
  const std::vector<unsigned char> src = {0, 6, 0, 0, 0, 40, 0x80, 1, 'a', 'b', 0xFE, 'c', 0xF0, 'z'};
  std::vector<unsigned char> out(3 * 5, '.');
  // The false result still comes with every row filled as far as the input allows.
  EXPECT_FALSE(psdlib::unpackRle(src.data(), src.size(), out.data(), 3, 5));
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string("abccc\0\0\0\0\0zzzzz", 15));
  // a literal cut by its row's count keeps what is there and zeroes the rest of the row
  const std::vector<unsigned char> cut = {0, 3, 4, 'x', 'y'};
  EXPECT_FALSE(psdlib::unpackRle(cut.data(), cut.size(), out.data(), 1, 5));
  EXPECT_EQ(std::string(out.begin(), out.begin() + 5), std::string("xy\0\0\0", 5));
  // Three rows need a 6-byte row table, and only 3 bytes are given.
  EXPECT_FALSE(psdlib::unpackRle(src.data(), 3, out.data(), 3, 5)) << "shorter than the row table";
}

TEST(PsdPackBits, RowsTooLongForTheirCountAreWrittenRaw) {
  // A row this wide cannot have its packed length stored in a 16-bit row count.
  const int w = 65536;  // a noisy row packs to more than 65535 bytes
  std::mt19937 rng(1);
  Psd p;
  p.width = 10, p.height = 10;
  p.layers.push_back(pixelLayer("wide", 0, 0, w, 1, [&](int, int, unsigned char* o) {
    o[0] = uint8_t(rng()), o[1] = uint8_t(rng()), o[2] = uint8_t(rng()), o[3] = uint8_t(rng());
  }));
  std::vector<unsigned char> plane(w), packed;
  // The row passed to packRle is the first w bytes of the layer's interleaved pixel data, and the
  // test expects it to be refused.
  EXPECT_FALSE(psdlib::packRle(plane.size() ? std::vector<unsigned char>(p.layers[0].imageData.begin(),
                                                                          p.layers[0].imageData.begin() + w)
                                            : plane,
                               packed, 1, w));
  tstest::TempDir dir;
  // Compression 1 is requested, yet the save succeeds and the pixels read back exactly, so a row
  // whose packed size is too large is stored some other way.
  ASSERT_EQ(p.savePsd((dir.path() / "w.psd").wstring(), 1), 0);
  Psd q;
  ASSERT_EQ(q.loadPsd((dir.path() / "w.psd").wstring()), 0);
  ASSERT_EQ(q.layers.size(), 1u);
  EXPECT_EQ(q.layers[0].imageData, p.layers[0].imageData);
}

TEST(PsdWriter, WhatIsWrittenReadsBackTheSameRawAndPacked) {
  tstest::TempDir dir;
  // The same sample is written raw (0) and packed (1), and both must read back identical.
  for (int compression : {0, 1}) {
    SCOPED_TRACE(compression);
    Psd p;
    sample(p);
    const unsigned char res[] = {'8', 'B', 'I', 'M', 4, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    p.setResources(res, sizeof res);
    const fs::path f = dir.path() / ("s" + std::to_string(compression) + ".psd");
    ASSERT_EQ(p.savePsd(f.wstring(), compression), 0);
    Psd q;
    ASSERT_EQ(q.loadPsd(f.wstring()), 0);
    EXPECT_EQ(q.width, 40);
    EXPECT_EQ(q.height, 30);
    EXPECT_EQ(q.targetLayer, 2);
    ASSERT_EQ(q.resourcesSize, int32_t(sizeof res));
    EXPECT_EQ(std::memcmp(q.resources, res, sizeof res), 0);
    expectSameRecords(p, q);
    // Layer 3 is the folder given blend key "pass", and the reader keeps that key as
    // sectionBlendKey.
    EXPECT_EQ(q.layers[3].sectionBlendKey, "pass");
    // the merged image is read only by loadPsdOnlyImagedata when the file has layers
    EXPECT_TRUE(q.imageData.empty());
    Psd m;
    ASSERT_TRUE(m.loadPsdOnlyImagedata(f.wstring()));
    // Each loaded pixel's first three bytes are compared with bytes 1 to 3 of the written pixel,
    // which skips the written byte 0. The fourth loaded byte is not checked.
    for (size_t i = 0; i < m.imageData.size(); i += 4)
      ASSERT_EQ(std::memcmp(&m.imageData[i], &p.imageData[i + 1], 3), 0) << i;
  }
}

TEST(PsdWriter, NamesArePaddedToFourAndCutAt255) {
  tstest::TempDir dir;
  Psd p;
  p.width = p.height = 4;
  // The name lengths cover every remainder modulo four plus one length above 255; all are 1 by 1
  // layers.
  for (int n : {0, 1, 2, 3, 4, 5, 300}) {
    Layer l = pixelLayer(std::string(size_t(n), 'n'), 0, 0, 1, 1, [](int, int, unsigned char* o) { o[0] = 255; });
    p.layers.push_back(l);
  }
  const fs::path f = dir.path() / "n.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 0), 0);
  Psd q;
  ASSERT_EQ(q.loadPsd(f.wstring()), 0);
  ASSERT_EQ(q.layers.size(), 7u);
  for (size_t i = 0; i < 6; i++) EXPECT_EQ(q.layers[i].name, p.layers[i].name);
  // The 300-character name comes back as its first 255 characters.
  EXPECT_EQ(q.layers[6].name, std::string(255, 'n'));
}

// The layer info is rounded to an even length with a zero byte, as the format defines; files our
// earlier versions wrote without it still read.
TEST(PsdWriter, OddLayerInfoIsPaddedAndUnpaddedFilesStillRead) {
  tstest::TempDir dir;
  Psd p;
  p.width = p.height = 2;
  Layer l = pixelLayer("", 0, 0, 1, 1, [](int, int, unsigned char* o) { o[0] = 255, o[1] = 9; });
  // Mask data and pixels are both one byte per channel here, which makes the channel data odd in
  // length.
  l.hasMask = true;  // five raw channels of 3 bytes: the content is odd
  l.maskRight = l.maskBottom = 1;
  l.maskData = {77};
  p.layers.push_back(l);
  const fs::path f = dir.path() / "odd.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 0), 0);
  std::vector<unsigned char> b = readAll(f);
  // Reads a big-endian 32-bit value at byte offset at.
  auto be32 = [&](size_t at) { return size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3]; };
  // Offset 34 is the 26-byte header plus the empty colour-mode and resource length fields, where
  // the layer-and-mask section length sits; the layer info length follows at 38, and the info
  // bytes start at 42.
  const size_t section = be32(34), info = be32(38);
  EXPECT_EQ(info % 2, 0u);
  // The section counts the 4-byte info length, the info itself and 8 more bytes.
  EXPECT_EQ(section, 4 + info + 8);
  ASSERT_GE(b.size(), 42 + info + 8);
  EXPECT_EQ(b[42 + info - 1], 0) << "the pad byte";
  // The 8 bytes after the info are a zero 32-bit value and then the 8BIM signature.
  EXPECT_EQ(std::string(b.begin() + 42 + info, b.begin() + 42 + info + 8), std::string("\0\0\0\08BIM", 8));

  // Removing the pad means both enclosing lengths must drop by one for the file to stay
  // consistent.
  b.erase(b.begin() + 42 + info - 1);  // as written before: odd length, no pad
  auto set32 = [&](size_t at, size_t v) { b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8), b[at + 3] = uint8_t(v); };
  set32(34, section - 1), set32(38, info - 1);
  // The padded file and the rebuilt unpadded file must each load to the same records and yield a
  // merged image.
  for (const std::vector<unsigned char>& file : {readAll(f), b}) {
    Psd q;
    ASSERT_EQ(q.loadPsdFromMemory(file.data(), file.size()), 0);
    expectSameRecords(p, q);
    Psd m;
    EXPECT_TRUE(m.loadOnlyImagedataFromMemory(file.data(), file.size()));
  }
}

TEST(PsdWriter, RefusesBadRequestsAndLeavesTheTarget) {
  tstest::TempDir dir;
  const fs::path f = dir.path() / "keep.psd";
  tstest::writeFileBytes(f, std::vector<unsigned char>{'o', 'l', 'd'});
  Psd p;
  sample(p);
  // Compression 2 is refused with code 9 before the 3-byte target file is touched.
  EXPECT_EQ(p.savePsd(f.wstring(), 2), 9);
  EXPECT_EQ(readAll(f).size(), 3u);
  // A missing directory gives code 4.
  EXPECT_EQ(p.savePsd((dir.path() / "no" / "such.psd").wstring(), 1), 4);
  // A nonzero resourcesSize with no resource bytes makes the save fail with 7, and the old file
  // stays.
  p.resourcesSize = 5;  // announced, no bytes
  EXPECT_EQ(p.savePsd(f.wstring(), 1), 7);
  EXPECT_EQ(readAll(f).size(), 3u);
  size_t left = 0;
  // Every directory entry other than keep.psd is counted, so any file left by a failed save fails
  // the test.
  for (auto& e : fs::directory_iterator(dir.path())) left += e.path().filename() != "keep.psd";
  EXPECT_EQ(left, 0u) << "no temporary file stays behind";

  Psd empty;
  empty.width = 2, empty.height = 1;
  ASSERT_EQ(empty.savePsd(f.wstring(), 0), 0);
  std::vector<unsigned char> b = readAll(f);
  // header 26, three zero section lengths, compression 0, 3 planes of 2 bytes
  ASSERT_EQ(b.size(), 26u + 12 + 2 + 6);
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + 34, b.begin() + 38), (std::vector<unsigned char>{0, 0, 0, 0}));
}

TEST(PsdReader, ResultCodesForFilesItCannotTake) {
  tstest::TempDir dir;
  Psd p;
  sample(p);
  const fs::path good = dir.path() / "good.psd";
  ASSERT_EQ(p.savePsd(good.wstring(), 1), 0);
  const std::vector<unsigned char> base = readAll(good);
  // offset of the first channel's compression field: after the records
  Psd probe;
  ASSERT_EQ(probe.loadPsd(good.wstring()), 0);
  size_t firstChannel = 0;
  {
    // header 26 + colour-mode length 4 + resources length 4 + section length 4 + info length 4 +
    // count 2, then the records
    size_t at = 26 + 4 + 4 + 4 + 4 + 2;
    // The walk covers the 4 records that sample() writes.
    for (size_t k = 0; k < base.size() && k < 4; k++) {
      const unsigned char* r = &base[at];
      // The channel count follows the record's 16-byte rectangle, and each channel entry takes 6
      // bytes.
      const int channels = r[16] << 8 | r[17];
      const size_t s = at + 18 + 6 * channels;
      // The extra-data length lies 12 bytes past the channel entries. The next record begins after
      // those 16 bytes plus the extra length, and after the last record the walk lands on the
      // first channel's compression field.
      const size_t extra = size_t(base[s + 12]) << 24 | size_t(base[s + 13]) << 16 | size_t(base[s + 14]) << 8 | base[s + 15];
      at = s + 16 + extra;
    }
    firstChannel = at;
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> edit;
    int code;
  } cases[] = {
      {"not a PSD", [](auto& b) { b[0] = 'X'; }, 5},
      {"large-document version", [](auto& b) { put16(b, 4, 2); }, 5},
      {"CMYK", [](auto& b) { put16(b, 24, 4); }, 6},
      {"bitmap, depth 1", [](auto& b) { put16(b, 24, 0), put16(b, 22, 1); }, 10},
      {"16 bits", [](auto& b) { put16(b, 22, 16); }, 10},
      {"cut in the header", [](auto& b) { b.resize(20); }, 3},
      {"cut in the records", [](auto& b) { b.resize(60); }, 3},
      {"record without 8BIM", [](auto& b) { b[26 + 16 + 2 + 18 + 6 * 4] = 'X'; }, 8},
      {"ZIP channel", [&](auto& b) { put16(b, firstChannel, 2); }, 9},
      {"canvas above 30000", [](auto& b) { b[18] = 0, b[19] = 0, b[20] = 0x75, b[21] = 0x31; }, 3},
      {"layer info longer than its section", [](auto& b) { b[38] = 0x7F; }, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> b = base;
    c.edit(b);
    Psd q;
    EXPECT_EQ(q.loadPsdFromMemory(b.data(), b.size()), c.code);
  }
  Psd q;
  // A file that does not exist gives code 2.
  EXPECT_EQ(q.loadPsd((dir.path() / "missing.psd").wstring()), 2);
}

TEST(PsdReader, EveryCutAndFlippedByteEndsCleanly) {
  tstest::TempDir dir;
  Psd p;
  sample(p);
  const fs::path f = dir.path() / "s.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
  const std::vector<unsigned char> base = readAll(f);
  // Every prefix of the file is loaded through both entry points; only the absence of a crash or
  // overread is required here.
  for (size_t n = 0; n < base.size(); n++) {
    std::vector<unsigned char> cut(base.begin(), base.begin() + n);  // exact size: ASan sees overreads
    Psd q;
    q.loadPsdFromMemory(cut.data(), cut.size());
    Psd r;
    r.loadOnlyImagedataFromMemory(cut.data(), cut.size());
  }
  std::mt19937 rng(3);
  // 3000 copies each get three random bytes overwritten, and the result must be success or a code
  // from 2 to 12.
  for (int i = 0; i < 3000; i++) {
    std::vector<unsigned char> b = base;
    for (int k = 0; k < 3; k++) b[rng() % b.size()] = uint8_t(rng());
    Psd q;
    const int code = q.loadPsdFromMemory(b.data(), b.size());
    EXPECT_TRUE(code == 0 || (code >= 2 && code <= 12)) << code;
  }
}

TEST(PsdReader, SectionBlocksAndResourcesAsTheFileHasThem) {
  tstest::TempDir dir;
  Psd p;
  sample(p);
  // an image resource with a name ends the walk before 1024
  const unsigned char res[] = {'8', 'B', 'I', 'M', 3, 0xED, 1, 'x', 0, 0, 0, 0,
                               '8', 'B', 'I', 'M', 4, 0, 0, 0, 0, 0, 0, 2, 0, 3};
  p.setResources(res, sizeof res);
  // The name contains a divider-like marker, but the zero-valued section block, not the name,
  // decides whether it is a folder.
  Layer zero = pixelLayer("a </Layer set> b", 0, 0, 1, 1, [](int, int, unsigned char* o) { o[0] = 255; });
  zero.hasSectionBlock = true;  // an "lsct" block of value 0
  p.layers.push_back(zero);
  const fs::path f = dir.path() / "s.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 1), 0);
  std::vector<unsigned char> b = readAll(f);
  // the divider's "lsct" becomes "lsdk": read the same
  const std::string key = "8BIMlsct";
  // Only the first "8BIMlsct" in the file is rewritten.
  auto it = std::search(b.begin(), b.end(), key.begin(), key.end());
  ASSERT_NE(it, b.end());
  std::memcpy(&*(it + 4), "lsdk", 4);
  // a negative layer count reads the same records and notes the merged alpha
  const size_t count = 26 + 4 + sizeof res + 4 + 4 + 4;
  const int n = b[count] << 8 | b[count + 1];
  // Negating the count tells the reader the merged image has alpha; the records themselves are
  // read the same way.
  put16(b, count, uint16_t(-n));
  Psd q;
  ASSERT_EQ(q.loadPsdFromMemory(b.data(), b.size()), 0);
  EXPECT_TRUE(q.mergedAlpha);
  EXPECT_EQ(q.targetLayer, 0);
  ASSERT_EQ(q.layers.size(), 5u);
  EXPECT_TRUE(q.layers[1].hasFolderType);
  EXPECT_EQ(q.layers[1].folderType, 3);
  // Layer 4 is the one with the marker in its name. It keeps hasSectionBlock but reads as no
  // folder.
  EXPECT_FALSE(q.layers[4].hasFolderType);
  EXPECT_TRUE(q.layers[4].hasSectionBlock);
}

TEST(PsdReader, RecordsWithoutTransparencyOrBlueChannel) {
  tstest::TempDir dir;
  Psd p;
  p.width = p.height = 3;
  p.layers.push_back(pixelLayer("x", 0, 0, 2, 2, [](int x, int y, unsigned char* o) { o[0] = 9, o[1] = 1, o[2] = 2, o[3] = 3; }));
  const fs::path f = dir.path() / "c.psd";
  ASSERT_EQ(p.savePsd(f.wstring(), 0), 0);
  std::vector<unsigned char> b = readAll(f);
  // 44 is the first record's start, after the header, three empty length fields, the info length
  // and the 2-byte count.
  const size_t rec = 26 + 12 + 4 + 2;
  // channel entries: -1, 0, 1, 2; renaming ids changes which planes the reader takes
  auto withIds = [&](int16_t a, int16_t c) {
    std::vector<unsigned char> x = b;
    put16(x, rec + 18, uint16_t(a));
    put16(x, rec + 18 + 18, uint16_t(c));
    Psd q;
    EXPECT_EQ(q.loadPsdFromMemory(x.data(), x.size()), 0);
    return q.layers.at(0).imageData;
  };
  EXPECT_EQ(withIds(-1, 2), p.layers[0].imageData);
  // With id 5 in place of -1 there is no transparency plane, and each of the 4 pixels gets 255 at
  // byte 0.
  std::vector<unsigned char> opaque = withIds(5, 2);  // no -1: every pixel opaque
  ASSERT_EQ(opaque.size(), 16u);
  for (size_t i = 0; i < 16; i += 4) EXPECT_EQ(opaque[i], 255);
  // When id 2 is missing the load still returns 0, but the layer has no pixel data.
  EXPECT_TRUE(withIds(-1, 7).empty()) << "no blue channel: no pixels";
}
