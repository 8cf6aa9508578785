// Inputs the fuzz targets broke a reader with (tests/data/fuzzregress/), opened the way the
// application opens them: over the untouched start-up document, which a refused file must leave as
// it was. Each case states whether the file loads and what the user is told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_savefile.h"
#include "files/_tsd-internal.h"
#include "files/_tsd.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

enum class Reader { Tsd, Psd };

fs::path regress(const std::string& name) { return fs::path(TESSARO_TEST_DATA) / "fuzzregress" / name; }

// A document table whose slot 1 is the untouched 16 x 16 start-up document; every message is kept.
class FuzzRegress : public ::testing::Test {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};

  void SetUp() override {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    ASSERT_TRUE(doc[1].init(16, 16, 1));
    doc[1].layers[0].name = L"start";
    doc[1].modifiedState = 1;
  }
  void TearDown() override {
    delete[] doc;
    doc = nullptr;
    cd = 1;
  }

  bool open(Reader r, const fs::path& p) {
    const std::wstring w = stringToWstring(p.string());
    return r == Reader::Tsd ? loadTsdFormat(w.c_str()) == 1 : loadPsdFormat(w.c_str());
  }
  void expectStartUpDocumentKept() {
    EXPECT_EQ(cd, 1);
    ASSERT_NE(doc[1].layers, nullptr);
    EXPECT_EQ(doc[1].canvas.docWidth, 16);
    EXPECT_EQ(doc[1].canvas.docHeight, 16);
    EXPECT_EQ(doc[1].numOflayers, 1);
    EXPECT_EQ(doc[1].layers[0].name, L"start");
    for (int s = 2; s < DOC_SLOTS; s++) EXPECT_EQ(doc[s].layers, nullptr) << "slot " << s;
  }
};

// Little-endian frames of the own format, for files built around a hostile payload.
struct Le {
  std::vector<uint8_t> v;
  Le& i32(int32_t x) {
    for (int k = 0; k < 4; k++) v.push_back(uint8_t(uint32_t(x) >> (8 * k)));
    return *this;
  }
  Le& raw(const std::vector<uint8_t>& b) { return v.insert(v.end(), b.begin(), b.end()), *this; }
  Le& block(int32_t id, const std::vector<uint8_t>& body) { return i32(id).i32(int32_t(body.size())).raw(body); }
};

// A 20 x 12 document of one layer whose pixels are the JPEG-coded block given (colour and alpha).
std::vector<uint8_t> tsdWithJpegLayer(const std::vector<uint8_t>& colour, const std::vector<uint8_t>& alpha) {
  Le f;
  f.i32(TSD_MAGIC).i32(TSD_VERSION).i32(20).i32(12);
  f.block(80701, {});
  f.block(40302, Le().block(1000, Le().i32(1).i32(TILES_PER_SIDE).i32(TILE_SIZE).v).v);
  Le px;
  px.i32(80).i32(80).i32(16).i32(8).i32(4).i32(90).i32(0);
  px.i32(int32_t(colour.size())).raw(colour).i32(int32_t(alpha.size())).raw(alpha);
  Le rec;
  rec.i32(0).block(1022, px.v);
  f.block(90106, Le().i32(int32_t(rec.v.size())).raw(rec.v).v);
  return f.v;
}

// Big-endian PSD of a 1 x 1 canvas and one 1 x 1 layer whose user mask states a maskW x maskH
// rectangle but holds no mask bytes.
std::vector<uint8_t> psdWithMaskClaim(int32_t maskW, int32_t maskH) {
  std::vector<uint8_t> v;
  auto u8 = [&](uint8_t x) { v.push_back(x); };
  auto u16 = [&](uint16_t x) { u8(uint8_t(x >> 8)), u8(uint8_t(x)); };
  auto u32 = [&](uint32_t x) { u16(uint16_t(x >> 16)), u16(uint16_t(x)); };
  auto str = [&](const char* s) { v.insert(v.end(), s, s + std::strlen(s)); };
  str("8BPS"), u16(1), u32(0), u16(0), u16(3), u32(1), u32(1), u16(8), u16(3);
  u32(0), u32(0);  // colour-mode data, resources
  std::vector<uint8_t> info;
  std::swap(v, info);
  u16(1);
  u32(0), u32(0), u32(1), u32(1);  // top, left, bottom, right
  const int16_t ids[5] = {-1, 0, 1, 2, -2};
  u16(5);
  for (int16_t id : ids) u16(uint16_t(id)), u32(id == -2 ? 6 : 3);
  str("8BIMnorm"), u8(255), u8(0), u8(0), u8(0);
  u32(4 + 20 + 4 + 4);  // extra data: mask record, blending ranges, name
  u32(20), u32(0), u32(0), u32(uint32_t(maskH)), u32(uint32_t(maskW)), u8(0), u8(0), u16(0);
  u32(0);
  u8(1), str("a"), u8(0), u8(0);
  for (uint8_t c : {0x80, 0x10, 0x20, 0x30}) u16(0), u8(c);  // raw planes of one byte
  u16(0), u32(0xFF00FF00);  // the mask plane: raw, the four bytes of a 2 x 2 mask
  std::swap(v, info);
  u32(uint32_t(4 + info.size() + 4)), u32(uint32_t(info.size()));
  v.insert(v.end(), info.begin(), info.end());
  u32(0);              // global layer mask info
  u16(0), u8(1), u8(2), u8(3);  // merged image, raw
  return v;
}

}  // namespace

// Every input the fuzz targets broke a reader with. A refused file is reported once and leaves the
// start-up document as it was; nothing is half-loaded.
TEST_F(FuzzRegress, KnownBadFilesAreRefusedOrLoadedWhole) {
  struct Case {
    const char* file;
    Reader reader;
    bool loads;
  };
  const Case cases[] = {
      // a paper-texture folder name holding a lone UTF-16 surrogate: the file system cannot
      // name it, and the conversion used to throw out of the reader
      {"tsd-texture-name-lone-surrogate.tsd", Reader::Tsd, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    messages.clear();
    ASSERT_TRUE(fs::exists(regress(c.file)));
    const bool loaded = open(c.reader, regress(c.file));
    EXPECT_EQ(loaded, c.loads);
    if (!loaded) {
      EXPECT_EQ(messages.size(), 1u);
      expectStartUpDocumentKept();
    } else {
      ASSERT_NE(doc[cd].layers, nullptr);
      EXPECT_GE(doc[cd].numOflayers, 1);
    }
  }
}

// JPEG-coded layers decode through the JPEG codec, never stb_image's JPEG decoder, which writes
// past its Huffman tables on this header (the raster reader's fixture, found by its fuzz target).
TEST_F(FuzzRegress, JpegLayersNeverReachStbImage) {
  const std::vector<uint8_t> bad = tstest::readFileBytes(fs::path(TESSARO_TEST_DATA) / "rastor/dht-overflow.jpg");
  ASSERT_FALSE(bad.empty());
  int w = 0, h = 0;
  std::vector<uint8_t> out;
  for (int channels : {1, 3}) {
    EXPECT_FALSE(tsdDecodeJpeg(bad.data(), bad.size(), channels, w, h, out));
    EXPECT_EQ(std::string(rastorFailure()).rfind("JPEG: ", 0), 0u) << rastorFailure();
  }
  const fs::path p = dir.path() / "jpeg-layer.tsd";
  tstest::writeFileBytes(p, tsdWithJpegLayer(bad, bad));
  EXPECT_FALSE(open(Reader::Tsd, p));
  EXPECT_EQ(messages.size(), 1u);
  expectStartUpDocumentKept();
}

// Files stating far more pixels than they hold are refused before the pixels are allocated, with
// the out-of-memory or bad-file message, and change nothing.
TEST_F(FuzzRegress, HugeClaimsAreRefusedBeforeAllocation) {
  // A user mask of 30000 x 30000 from a file of a hundred bytes; the reader's memory limit stands
  // in for a machine that cannot hold it. The same file with a 2 x 2 mask loads.
  const fs::path small = dir.path() / "mask-small.psd", huge = dir.path() / "mask-huge.psd";
  tstest::writeFileBytes(small, psdWithMaskClaim(2, 2));
  tstest::writeFileBytes(huge, psdWithMaskClaim(30000, 30000));
  psdlib::setMemoryLimit(uint64_t(64) << 20);
  EXPECT_FALSE(open(Reader::Psd, huge));
  psdlib::setMemoryLimit(0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Can not open mask-huge.psd. The picture is too large for the memory.");
  expectStartUpDocumentKept();
  messages.clear();
  EXPECT_TRUE(open(Reader::Psd, small));
  EXPECT_TRUE(messages.empty());
  ASSERT_NE(doc[cd].layers, nullptr);
  EXPECT_EQ(doc[cd].numOflayers, 2);  // the layer and its mask

  // An own-format composite of 30000 x 1000 pixels in 3000 empty rows: placed as an image it used
  // to allocate 210 MB and place nothing.
  Le f;
  f.i32(TSD_MAGIC).i32(TSD_VERSION).i32(30000).i32(1000);
  f.block(80701, Le().i32(0).i32(3).i32(1).i32(6000).raw(std::vector<uint8_t>(6000, 0)).v);
  const fs::path t = dir.path() / "composite-claim.tsd";
  tstest::writeFileBytes(t, f.v);
  messages.clear();
  _layer& cur = doc[cd].layers[doc[cd].CL];
  const uint64_t before = cur.tiles.memoryBytes();
  EXPECT_EQ(loadPicture(_openRequest{stringToWstring(t.string()), false, true}), OPEN_REFUSED);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(cur.tiles.memoryBytes(), before);

  // A PNG whose header states 30000 x 30000 pixels over a few bytes of image data.
  std::vector<uint8_t> rgba(4 * 4 * 4, 200);
  const fs::path png = dir.path() / "claim.png";
  ASSERT_TRUE(rastorWritePng(stringToWstring(png.string()).c_str(), 4, 4, rgba.data()));
  std::vector<uint8_t> b = tstest::readFileBytes(png);
  ASSERT_GT(b.size(), 24u);
  for (int k : {16, 20}) b[k] = 0, b[k + 1] = 0, b[k + 2] = 0x75, b[k + 3] = 0x30;  // IHDR width, height
  int w = 0, h = 0, n = 0;
  EXPECT_EQ(rastorDecodeMemory(b.data(), b.size(), RASTOR_MAX_SIDE, 0, w, h, n), nullptr);
  EXPECT_STREQ(rastorFailure(), "damaged file");
}

// The memory decode gives the channel count asked for, JPEG included (its alpha opaque).
TEST(RastorMemory, DecodesToTheChannelsAskedFor) {
  tstest::TempDir dir;
  std::vector<uint8_t> rgba(5 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); i++) rgba[i] = uint8_t(i * 13);
  const fs::path png = dir.path() / "a.png", jpg = dir.path() / "a.jpg";
  ASSERT_TRUE(rastorWritePng(stringToWstring(png.string()).c_str(), 5, 3, rgba.data()));
  ASSERT_TRUE(jpgEncodeFile(stringToWstring(jpg.string()).c_str(), 5, 3, rgba.data(), 90));
  for (const fs::path& p : {png, jpg}) {
    const std::vector<uint8_t> bytes = tstest::readFileBytes(p);
    for (int channels : {0, 1, 2, 3, 4}) {
      SCOPED_TRACE(p.filename().string() + " " + std::to_string(channels));
      int w = 0, h = 0, n = 0;
      unsigned char* px = rastorDecodeMemory(bytes.data(), bytes.size(), RASTOR_MAX_SIDE, channels, w, h, n);
      ASSERT_NE(px, nullptr) << rastorFailure();
      EXPECT_EQ(w, 5);
      EXPECT_EQ(h, 3);
      EXPECT_EQ(n, channels ? channels : p == png ? 4 : 3);
      if (p == png && channels == 4) EXPECT_EQ(std::memcmp(px, rgba.data(), rgba.size()), 0);
      if (p == jpg && (channels == 2 || channels == 4))
        for (int i = 0; i < w * h; i++) EXPECT_EQ(px[i * channels + channels - 1], 255);
      std::free(px);
    }
  }
  int w = 0, h = 0, n = 0;
  const std::vector<uint8_t> bytes = tstest::readFileBytes(png);
  EXPECT_EQ(rastorDecodeMemory(bytes.data(), bytes.size(), 4, 0, w, h, n), nullptr);  // wider than asked
  EXPECT_STREQ(rastorFailure(), "image too large");
}

// Placing a file as an image reads its composite; a file without one is refused, not reported as
// placed with nothing in it.
TEST_F(FuzzRegress, PlacingAFileWithoutCompositeFails) {
  const fs::path p = dir.path() / "no-composite.tsd";
  tstest::writeFileBytes(p, tsdWithJpegLayer({}, {}));
  EXPECT_EQ(loadPicture(_openRequest{stringToWstring(p.string()), false, true}), OPEN_REFUSED);
  EXPECT_EQ(messages.size(), 1u);
  expectStartUpDocumentKept();
}

// stb_image converts the channels of a 16-bit PNM as if its samples were 8-bit and reads past its
// buffer; the memory decode converts them itself, after the samples are 8-bit. The fuzz target's
// input claims more samples than it holds and is refused; the small file converts whole.
TEST(RastorMemory, SixteenBitSamplesConvertToTheChannelsAskedFor) {
  const std::vector<uint8_t> found = tstest::readFileBytes(regress("pnm-16bit-asked-for-rgba.pgm"));
  ASSERT_FALSE(found.empty());
  std::vector<uint8_t> pgm = {'P', '5', '\n', '3', ' ', '2', '\n', '6', '5', '5', '3', '5', '\n'};
  const uint16_t samples[6] = {0x0000, 0x1234, 0x8000, 0xFFFF, 0x7F00, 0x00FF};
  for (uint16_t v : samples) pgm.push_back(uint8_t(v >> 8)), pgm.push_back(uint8_t(v));
  const std::vector<uint8_t>* const inputs[2] = {&found, &pgm};
  for (const std::vector<uint8_t>* bytes : inputs) {
    int w = 0, h = 0, n = 0;
    unsigned char* grey = rastorDecodeMemory(bytes->data(), bytes->size(), RASTOR_MAX_SIDE, 0, w, h, n);
    for (int channels : {1, 2, 3, 4}) {
      SCOPED_TRACE(channels);
      int cw = 0, ch = 0, cn = 0;
      unsigned char* px = rastorDecodeMemory(bytes->data(), bytes->size(), RASTOR_MAX_SIDE, channels, cw, ch, cn);
      ASSERT_EQ(px != nullptr, grey != nullptr);
      if (!px) continue;
      ASSERT_EQ(n, 1);
      ASSERT_EQ(cn, channels);
      ASSERT_EQ(cw * ch, w * h);
      for (int i = 0; i < w * h; i++) {
        for (int k = 0; k < (channels <= 2 ? 1 : 3); k++) ASSERT_EQ(px[i * channels + k], grey[i]) << i;
        if (channels == 2 || channels == 4) ASSERT_EQ(px[i * channels + channels - 1], 255) << i;
      }
      std::free(px);
    }
    if (bytes == &pgm) EXPECT_NE(grey, nullptr) << rastorFailure();
    if (bytes == &found) EXPECT_STREQ(rastorFailure(), "damaged file");  // samples missing
    std::free(grey);
  }
}
