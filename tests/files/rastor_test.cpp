// Raster files at buffer level: images ImageMagick wrote load with the right pixels, written files
// read back equal in ImageMagick, oversize and damaged files are refused cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/_rastor.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The real ImageMagick tools, not whatever stands in front of them on PATH.
using tstest::toolPath;

// Runs a command, returns its exit status and what it printed on stdout and stderr.
int run(const std::string& cmd, std::string* output = nullptr) {
  int status = -1;
  std::string out = tstest::runOut(cmd, &status);
  if (output) *output = std::move(out);
  return status;
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }
std::wstring W(const fs::path& p) { return p.wstring(); }

// A 7 x 5 picture (odd sides exercise row padding and chroma subsampling) with every channel
// different per pixel and alpha from fully transparent to opaque.
constexpr int kW = 7, kH = 5;
std::vector<unsigned char> sourceRgba() {
  std::vector<unsigned char> px(kW * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      unsigned char* p = &px[(y * kW + x) * 4];
      p[0] = static_cast<unsigned char>(x * 36 + 10);
      p[1] = static_cast<unsigned char>(y * 50 + 5);
      p[2] = static_cast<unsigned char>(255 - x * 20 - y * 10);
      p[3] = static_cast<unsigned char>((x + y * kW) * 255 / (kW * kH - 1));
    }
  return px;
}

struct Decoded {
  unsigned char* px = nullptr;
  int w = 0, h = 0, n = 0;
  ~Decoded() { std::free(px); }
};

class Rastor : public ::testing::Test {
 protected:
  tstest::TempDir dir;
  fs::path at(const std::string& name) const { return dir.path() / name; }

  // Raw source file for ImageMagick: "rgba", "rgb" or "gray" bytes of sourceRgba().
  fs::path raw(const std::string& map) {
    std::vector<unsigned char> src = sourceRgba(), out;
    for (size_t i = 0; i < src.size(); i += 4) {
      if (map == "gray") {
        out.push_back(src[i + 1]);
      } else if (map == "graya") {
        out.push_back(src[i + 1]);
        out.push_back(src[i + 3]);
      } else {
        out.insert(out.end(), &src[i], &src[i] + (map == "rgba" ? 4 : 3));
      }
    }
    fs::path p = at(map + ".raw");
    tstest::writeFileBytes(p, out);
    return p;
  }
  std::string rawArg(const std::string& map) {
    // ImageMagick has no "graya" map; grey with alpha goes in as an RGBA picture with r = g = b.
    if (map == "graya") {
      std::vector<unsigned char> src = sourceRgba();
      for (size_t i = 0; i < src.size(); i += 4) src[i] = src[i + 2] = src[i + 1];
      tstest::writeFileBytes(at("graya.raw"), src);
      return "-size 7x5 -depth 8 rgba:" + q(at("graya.raw"));
    }
    return "-size 7x5 -depth 8 " + map + ":" + q(raw(map));
  }
  // Decodes a file with ImageMagick into n-channel bytes (the independent reference).
  std::vector<unsigned char> magickPixels(const fs::path& file, const std::string& map) {
    fs::path out = at("ref-" + map + ".raw");
    std::string log;
    EXPECT_EQ(run(toolPath("convert") + " " + q(file) + " -depth 8 " + map + ":" + q(out), &log), 0)
        << log;
    return tstest::readFileBytes(out);
  }
  std::string identify(const fs::path& file, const std::string& format) {
    std::string out;
    run(toolPath("identify") + " -format '" + format + "' " + q(file), &out);
    return out;
  }
};

// ---- Loading what ImageMagick wrote ----

struct MadeBy {
  const char* name;
  const char* source;   // raw map fed to ImageMagick
  const char* options;  // ImageMagick output options
  const char* file;
  int channels;         // what the decoder must report
  const char* refMap;   // ImageMagick map of the expected pixels
  int tolerance;        // 0 for lossless files
};

const MadeBy kMadeBy[] = {
    {"grey png", "gray", "-define png:color-type=0", "g.png", 1, "gray", 0},
    {"grey+alpha png", "graya", "-define png:color-type=4", "ga.png", 2, "graya", 0},
    {"rgb png", "rgb", "-define png:color-type=2", "rgb.png", 3, "rgb", 0},
    {"rgba png", "rgba", "-define png:color-type=6", "rgba.png", 4, "rgba", 0},
    {"palette png", "rgb", "-define png:color-type=3", "pal.png", 3, "rgb", 0},
    {"24-bit bmp", "rgb", "-type TrueColor", "BMP3:b24.bmp", 3, "rgb", 0},
    {"32-bit bmp", "rgba", "-define bmp:format=bmp4 -type TrueColorAlpha", "b32.bmp", 4, "rgba", 0},
    {"baseline jpeg", "rgb", "-quality 95 -interlace none", "base.jpg", 3, "rgb", 12},
    {"progressive jpeg", "rgb", "-quality 95 -interlace JPEG", "prog.jpg", 3, "rgb", 12},
    {"grey jpeg", "gray", "-quality 95 -colorspace Gray", "grey.jpg", 1, "gray", 12},
};

TEST_F(Rastor, ImagesWrittenByImageMagickLoadWithTheirPixels) {
  for (const MadeBy& c : kMadeBy) {
    SCOPED_TRACE(c.name);
    std::string spec = c.file;
    fs::path file = at(spec.substr(spec.find(':') == std::string::npos ? 0 : spec.find(':') + 1));
    std::string prefix = spec.find(':') == std::string::npos ? "" : spec.substr(0, spec.find(':') + 1);
    std::string log;
    ASSERT_EQ(run(toolPath("convert") + " " + rawArg(c.source) + " " + c.options + " " + prefix +
                      q(file),
                  &log),
              0)
        << log;

    Decoded d;
    d.px = loadRastorToBuffer(W(file).c_str(), d.w, d.h, d.n);
    ASSERT_NE(d.px, nullptr) << rastorFailure();
    EXPECT_EQ(d.w, kW);
    EXPECT_EQ(d.h, kH);
    ASSERT_EQ(d.n, c.channels);

    std::vector<unsigned char> ref = magickPixels(file, c.refMap);
    ASSERT_EQ(ref.size(), static_cast<size_t>(kW * kH * c.channels));
    int worst = 0;
    for (size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, std::abs(d.px[i] - ref[i]));
    EXPECT_LE(worst, c.tolerance);

    if (c.tolerance == 0 && std::string(c.refMap) == "rgba") {
      // The source itself, not only ImageMagick's reading of the file.
      std::vector<unsigned char> src = sourceRgba();
      EXPECT_EQ(0, std::memcmp(d.px, src.data(), src.size()));
    }

    // JPEG files also decode through the JPEG codec, which the document loader uses.
    if (spec.find(".jpg") != std::string::npos) {
      Decoded j;
      int own = 0;
      j.px = jpgDecodeFile(W(file).c_str(), j.w, j.h, own, 0);
      ASSERT_NE(j.px, nullptr) << rastorFailure();
      EXPECT_EQ(own, c.channels);
      int jw = 0;
      for (size_t i = 0; i < ref.size(); ++i) jw = std::max(jw, std::abs(j.px[i] - ref[i]));
      EXPECT_LE(jw, 3) << "libjpeg and ImageMagick share the codec";
      // Asking for three channels turns grey into RGB.
      Decoded rgb;
      rgb.px = jpgDecodeFile(W(file).c_str(), rgb.w, rgb.h, own, 3);
      ASSERT_NE(rgb.px, nullptr);
      EXPECT_EQ(rgb.px[3 * 9 + 0], rgb.px[3 * 9 + (c.channels == 1 ? 2 : 0)]);
    }
  }
}

// The layer loader takes B, G, R, A; alpha survives only for PNG (keepAlpha) with 2 or 4 channels.
TEST(RastorBgra, ChannelExpansion) {
  const unsigned char grey[] = {7};
  const unsigned char greyA[] = {7, 0};
  const unsigned char rgb[] = {1, 2, 3};
  const unsigned char rgba[] = {1, 2, 3, 0};
  struct Case {
    const unsigned char* src;
    int n;
    bool keep;
    unsigned char want[4];
  } cases[] = {
      {grey, 1, true, {7, 7, 7, 255}},   {greyA, 2, true, {7, 7, 7, 0}},
      {greyA, 2, false, {7, 7, 7, 255}}, {rgb, 3, true, {3, 2, 1, 255}},
      {rgba, 4, true, {3, 2, 1, 0}},     {rgba, 4, false, {3, 2, 1, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " keep=" << c.keep);
    unsigned char* out = rastorToBgra(c.src, 1, 1, c.n, c.keep);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(0, std::memcmp(out, c.want, 4));
    std::free(out);
  }
  EXPECT_EQ(rastorToBgra(rgb, 1, 1, 5, true), nullptr);
  EXPECT_EQ(rastorToBgra(nullptr, 1, 1, 3, true), nullptr);
}

// ---- Writing ----

TEST_F(Rastor, PngAndBmpReadBackExactlyInImageMagick) {
  std::vector<unsigned char> src = sourceRgba();
  struct Case {
    const char* file;
    bool (*write)(const wchar_t*, int, int, const unsigned char*);
    const char* type;
  } cases[] = {{"out.png", rastorWritePng, "PNG"}, {"out.bmp", rastorWriteBmp, "BMP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path file = at(c.file);
    ASSERT_TRUE(c.write(W(file).c_str(), kW, kH, src.data())) << rastorFailure();
    EXPECT_EQ(identify(file, "%w %h %m"), std::string("7 5 ") + c.type);
    std::string log;
    run(toolPath("compare") + " -metric AE -size 7x5 -depth 8 rgba:" + q(raw("rgba")) + " " + q(file) +
            " null:",
        &log);
    EXPECT_EQ(log, "0");
    EXPECT_EQ(magickPixels(file, "rgba"), src);
  }
}

TEST_F(Rastor, JpegQualityAndSubsamplingReadBack) {
  std::vector<unsigned char> src = sourceRgba();
  for (int quality : {100, 40}) {
    SCOPED_TRACE(quality);
    fs::path file = at("q" + std::to_string(quality) + ".jpg");
    ASSERT_TRUE(jpgEncodeFile(W(file).c_str(), kW, kH, src.data(), quality)) << rastorFailure();
    EXPECT_EQ(identify(file, "%w %h %m %Q %[jpeg:sampling-factor]"),
              "7 5 JPEG " + std::to_string(quality) + " 2x2,1x1,1x1");
  }
  // Alpha is not stored: the picture reads back close to the colours, fully opaque.
  std::vector<unsigned char> back = magickPixels(at("q100.jpg"), "rgba");
  ASSERT_EQ(back.size(), src.size());
  for (size_t i = 0; i < src.size(); i += 4) {
    EXPECT_EQ(back[i + 3], 255);
    EXPECT_NEAR(back[i + 1], src[i + 1], 40);  // chroma is subsampled; green is mostly luma
  }
}

// A write that fails leaves the old file as it was and no temporary file behind.
TEST_F(Rastor, FailedWriteKeepsTheOldFile) {
  std::vector<unsigned char> big(200 * 200 * 4, 90);
  fs::path file = at("keep.bmp");
  tstest::writeFileBytes(file, {'o', 'l', 'd'});

  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool bmp = rastorWriteBmp(W(file).c_str(), 200, 200, big.data());
  std::string bmpWhy = rastorFailure();
  std::vector<unsigned char> noise(200 * 200 * 4);
  uint32_t state = 2463534242u;
  for (unsigned char& b : noise) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    b = static_cast<unsigned char>(state);
  }
  bool jpg = jpgEncodeFile(W(file).c_str(), 200, 200, noise.data(), 100);
  bool png = rastorWritePng(W(file).c_str(), 200, 200, noise.data());
  setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_FALSE(bmp);
  EXPECT_NE(bmpWhy, "");
  EXPECT_FALSE(jpg);
  EXPECT_FALSE(png);
  EXPECT_EQ(tstest::readFileBytes(file), (std::vector<unsigned char>{'o', 'l', 'd'}));
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir.path())) entries += (void(e), 1);
  EXPECT_EQ(entries, 1);

  // A folder that does not exist is a failure too, not a silent success.
  EXPECT_FALSE(rastorWritePng(W(at("no/such/folder/x.png")).c_str(), kW, kH, sourceRgba().data()));
  EXPECT_NE(std::string(rastorFailure()), "");
}

// ---- Refused and damaged files ----

void put32be(std::vector<unsigned char>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(x >> s));
}

void putChunk(std::vector<unsigned char>& v, const char* type, const std::vector<unsigned char>& data) {
  put32be(v, static_cast<uint32_t>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  v.insert(v.end(), body.begin(), body.end());
  put32be(v, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An RGBA PNG claiming w x h: transparent pixels when `pixels`, otherwise the header and nothing.
std::vector<unsigned char> pngOf(uint32_t w, uint32_t h, bool pixels) {
  std::vector<unsigned char> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> ihdr;
  put32be(ihdr, w);
  put32be(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  putChunk(v, "IHDR", ihdr);
  std::vector<unsigned char> idat;
  if (pixels) {
    std::vector<unsigned char> rows(static_cast<size_t>(w * 4 + 1) * h, 0);
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    idat.resize(size);
    compress(idat.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    idat.resize(size);
  }
  putChunk(v, "IDAT", idat);
  if (pixels) putChunk(v, "IEND", {});
  return v;
}

TEST_F(Rastor, ImagesAboveTheCanvasLimitAreRefusedFromTheHeader) {
  std::string log;
  ASSERT_EQ(run(toolPath("convert") + " -size 40x30 xc:red -quality 90 " + q(at("small.jpg")), &log), 0)
      << log;
  ASSERT_EQ(run(toolPath("convert") + " -size 40x30 xc:red BMP3:" + q(at("small.bmp")), &log), 0) << log;

  // The JPEG frame header and the BMP info header patched to 40000 pixels wide.
  std::vector<unsigned char> jpg = tstest::readFileBytes(at("small.jpg"));
  for (size_t i = 0; i + 8 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      jpg[i + 7] = 40000 >> 8;
      jpg[i + 8] = 40000 & 0xFF;
      break;
    }
  tstest::writeFileBytes(at("wide.jpg"), jpg);
  std::vector<unsigned char> bmp = tstest::readFileBytes(at("small.bmp"));
  ASSERT_GT(bmp.size(), 26u);
  bmp[18] = 40000 & 0xFF;
  bmp[19] = 40000 >> 8;
  tstest::writeFileBytes(at("wide.bmp"), bmp);
  tstest::writeFileBytes(at("wide.png"), pngOf(RASTOR_MAX_SIDE + 1, 1, true));
  tstest::writeFileBytes(at("tall.png"), pngOf(1, RASTOR_MAX_SIDE + 1, true));

  for (const char* name : {"wide.jpg", "wide.bmp", "wide.png", "tall.png"}) {
    SCOPED_TRACE(name);
    Decoded d;
    d.px = loadRastorToBuffer(W(at(name)).c_str(), d.w, d.h, d.n);
    EXPECT_EQ(d.px, nullptr);
    EXPECT_STREQ(rastorFailure(), "image too large");
  }
  // Beyond what the decoder itself accepts: refused all the same.
  tstest::writeFileBytes(at("huge.png"), pngOf(1u << 20, 1u << 20, false));
  Decoded huge;
  huge.px = loadRastorToBuffer(W(at("huge.png")).c_str(), huge.w, huge.h, huge.n);
  EXPECT_EQ(huge.px, nullptr);
  EXPECT_STRNE(rastorFailure(), "");
  Decoded j;
  int own = 0;
  j.px = jpgDecodeFile(W(at("wide.jpg")).c_str(), j.w, j.h, own, 0);
  EXPECT_EQ(j.px, nullptr);
  EXPECT_STREQ(rastorFailure(), "image too large");

  // The limit itself is allowed.
  tstest::writeFileBytes(at("edge.png"), pngOf(RASTOR_MAX_SIDE, 2, true));
  Decoded e;
  e.px = loadRastorToBuffer(W(at("edge.png")).c_str(), e.w, e.h, e.n);
  ASSERT_NE(e.px, nullptr) << rastorFailure();
  EXPECT_EQ(e.w, RASTOR_MAX_SIDE);
}

TEST_F(Rastor, DamagedFilesFailCleanly) {
  std::string log;
  ASSERT_EQ(run(toolPath("convert") + " -size 64x64 gradient:red-blue " + q(at("g.png")), &log), 0) << log;
  ASSERT_EQ(run(toolPath("convert") + " -size 64x64 gradient:red-blue -quality 90 " + q(at("g.jpg")), &log),
            0)
      << log;
  std::vector<unsigned char> png = tstest::readFileBytes(at("g.png"));
  std::vector<unsigned char> jpg = tstest::readFileBytes(at("g.jpg"));
  tstest::writeFileBytes(at("cut.png"), std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2));
  tstest::writeFileBytes(at("cut.jpg"), std::vector<unsigned char>(jpg.begin(), jpg.begin() + jpg.size() / 2));
  tstest::writeFileBytes(at("empty.png"), {});
  tstest::writeFileBytes(at("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});

  for (const char* name : {"cut.png", "empty.png", "text.png", "missing.png"}) {
    SCOPED_TRACE(name);
    Decoded d;
    d.px = loadRastorToBuffer(W(at(name)).c_str(), d.w, d.h, d.n);
    EXPECT_EQ(d.px, nullptr);
    EXPECT_STRNE(rastorFailure(), "");
  }
  // A Huffman table header that overflows the table of stb_image's JPEG decoder (found by the fuzz
  // target): JPEG content never reaches that decoder and is refused by the JPEG codec.
  // The second has fill bytes before its start marker, which stb_image skips.
  for (const char* name : {"rastor/dht-overflow.jpg", "rastor/dht-overflow-fill.jpg"}) {
    SCOPED_TRACE(name);
    Decoded d;
    d.px = loadRastorToBuffer(W(fs::path(TESSARO_TEST_DATA) / name).c_str(), d.w, d.h, d.n);
    EXPECT_EQ(d.px, nullptr);
    EXPECT_EQ(std::string(rastorFailure()).rfind("JPEG: ", 0), 0u) << rastorFailure();
  }
  // A chunk that claims far more bytes than the file holds (found by the fuzz target; stb_image
  // would first grow its buffer to the claim), and BMP rows the file cannot hold.
  {
    Decoded d;
    d.px = loadRastorToBuffer(
        W(fs::path(TESSARO_TEST_DATA) / "rastor/png-chunk-claims-1gb.png").c_str(), d.w, d.h, d.n);
    EXPECT_EQ(d.px, nullptr);
    EXPECT_STREQ(rastorFailure(), "damaged file");
    ASSERT_EQ(run(toolPath("convert") + " -size 64x64 xc:red BMP3:" + q(at("r.bmp")), &log), 0) << log;
    std::vector<unsigned char> bmp = tstest::readFileBytes(at("r.bmp"));
    bmp[22] = 0x30, bmp[23] = 0x75;  // 30000 rows
    tstest::writeFileBytes(at("tall.bmp"), bmp);
    Decoded b;
    b.px = loadRastorToBuffer(W(at("tall.bmp")).c_str(), b.w, b.h, b.n);
    EXPECT_EQ(b.px, nullptr);
    EXPECT_STREQ(rastorFailure(), "damaged file");
  }
  // A PNM header number too long for stb_image's int (found by the fuzz target).
  {
    Decoded d;
    d.px = loadRastorToBuffer(W(fs::path(TESSARO_TEST_DATA) / "rastor/pnm-overflow.pgm").c_str(), d.w,
                              d.h, d.n);
    EXPECT_EQ(d.px, nullptr);
    EXPECT_STREQ(rastorFailure(), "damaged file");
  }
  // The JPEG codec refuses a file that ends early rather than inventing the missing rows.
  Decoded j;
  int own = 0;
  j.px = jpgDecodeFile(W(at("cut.jpg")).c_str(), j.w, j.h, own, 0);
  EXPECT_EQ(j.px, nullptr);
  EXPECT_NE(std::string(rastorFailure()).find("JPEG"), std::string::npos) << rastorFailure();
}

// ---- File kinds by extension ----

TEST(RastorKind, ExtensionCaseForms) {
  struct Case {
    const wchar_t* path;
    int load, save;
  } cases[] = {
      {L"a.png", RASTOR_PNG, RASTOR_PNG},   {L"a.Png", RASTOR_PNG, -1},
      {L"a.PNG", RASTOR_PNG, RASTOR_PNG},   {L"a.pNg", -1, -1},
      {L"a.jpg", RASTOR_JPG, RASTOR_JPG},   {L"a.JPG", RASTOR_JPG, RASTOR_JPG},
      {L"a.jPg", -1, -1},                   {L"a.jpeg", RASTOR_JPG, -1},
      {L"a.JPEG", RASTOR_JPG, -1},          {L"a.Jpeg", RASTOR_JPG, -1},
      {L"a.bmp", RASTOR_BMP, RASTOR_BMP},   {L"a.Bmp", RASTOR_BMP, -1},
      {L"a.bMp", -1, -1},                   {L"/x.png/file", -1, -1},
      {L"png", -1, RASTOR_PNG},             {L"ab", -1, -1},
      {L"a.tsd", -1, -1},                   {L"", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
    EXPECT_EQ(rastorKindForLoad(c.path), c.load);
    EXPECT_EQ(rastorKindForSave(c.path), c.save);
  }
}

}  // namespace

namespace {

// The loader's decode by kind and the saver's encode by kind, with their results.
TEST_F(Rastor, DecodeAndWriteByKind) {
  std::string log;
  ASSERT_EQ(run(toolPath("convert") + " " + rawArg("gray") + " -colorspace Gray " + q(at("g.jpg")), &log), 0)
      << log;
  ASSERT_EQ(run(toolPath("convert") + " " + rawArg("rgb") + " " + q(at("c.png")), &log), 0) << log;
  std::filesystem::copy_file(at("g.jpg"), at("jpeg-inside.png"));

  struct Case {
    const char* file;
    int kind;
    bool ok;
    int n;
  } cases[] = {
      {"g.jpg", RASTOR_JPG, true, 1},            // grey JPEG stays grey
      {"c.png", RASTOR_PNG, true, 3},
      {"c.png", RASTOR_JPG, false, 0},           // the JPEG codec reads JPEG only
      {"jpeg-inside.png", RASTOR_PNG, true, 1},  // content decides, not the name
      {"c.png", RASTOR_BMP, true, 3},            // stb_image reads what it finds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " kind " << c.kind);
    Decoded d;
    d.px = rastorDecodeKind(W(at(c.file)).c_str(), c.kind, d.w, d.h, d.n);
    ASSERT_EQ(d.px != nullptr, c.ok) << rastorFailure();
    if (c.ok) {
      EXPECT_EQ(d.n, c.n);
      EXPECT_EQ(d.w, kW);
    } else {
      EXPECT_STRNE(rastorFailure(), "");
    }
  }

  std::vector<unsigned char> src = sourceRgba();
  const char* types[] = {"BMP", "JPEG", "PNG"};
  for (int kind : {RASTOR_BMP, RASTOR_JPG, RASTOR_PNG}) {
    fs::path file = at("k" + std::to_string(kind));
    EXPECT_EQ(rastorWriteKind(W(file).c_str(), kind, kW, kH, src.data(), 100), 1) << rastorFailure();
    EXPECT_EQ(identify(file, "%m"), types[kind]);
  }
  // An unknown kind writes nothing and is not an error; a failed BMP write is reported.
  EXPECT_EQ(rastorWriteKind(W(at("k3")).c_str(), 3, kW, kH, src.data(), 100), 1);
  EXPECT_FALSE(fs::exists(at("k3")));
  EXPECT_EQ(rastorWriteKind(W(at("none/k0.bmp")).c_str(), RASTOR_BMP, kW, kH, src.data(), 100), 0);
}

}  // namespace
