// ASE import: the shared fixtures against their expected parse, adding and replacing, every
// colour model, zero-length and group blocks, names, and files that lie about their sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"

namespace fs = std::filesystem;

namespace {

// A big-endian ASE file written block by block.
struct Ase {
  // The whole file as it grows; the constructor's 12-byte header sits at offsets 0 to 11, with the
  // block count as a big-endian 32-bit value in bytes 8 to 11.
  std::vector<uint8_t> b;
  // Blocks added so far through block(); count() copies this number into the header after each
  // one.
  uint32_t blocks = 0;
  // Writes the four signature bytes, the 16-bit fields 1 and 0 and a zero block count, so every
  // Ase starts as a complete 12-byte header with no blocks.
  Ase() { raw("ASEF", 4), u16(1), u16(0), u32(0); }
  // High byte first: 0x0102 becomes the bytes 01 02.
  Ase& u16(uint16_t v) { return byte(v >> 8), byte(v & 255); }
  // High half first, so 0x00010002 becomes 00 01 00 02.
  Ase& u32(uint32_t v) { return u16(uint16_t(v >> 16)), u16(uint16_t(v)); }
  // Writes the float's IEEE bit pattern, copied with memcpy, in the same big-endian order as the
  // integers.
  Ase& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  // Every writer returns *this, so a whole file can be built in one chained expression.
  Ase& byte(uint8_t v) { return b.push_back(v), *this; }
  Ase& raw(const char* s, size_t n) { return b.insert(b.end(), s, s + n), *this; }
  // A block of any type with its length worked out from the body.
  Ase& block(uint16_t type, const std::vector<uint8_t>& body) {
    // The length field counts only the body, not the six bytes of type and length: a 28-byte
    // colour body is written as 34 bytes with length 28.
    u16(type), u32(uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // Each block raises the header's count, so a built file is consistent unless a test overwrites
    // the count afterwards.
    return count();
  }
  // The body is a 16-bit name length in UTF-16 units including the terminator, the units, a zero
  // terminator, the four-byte model, one float per value and the colour type; "Red" in RGB gives 2
  // + 8 + 4 + 12 + 2 = 28 bytes, the figure the damage offsets below are built from.
  Ase& colour(const std::u16string& name, const char* model, std::initializer_list<float> values) {
    Ase body;
    // A fresh Ase already holds the 12-byte header, which a block body must not contain.
    body.b.clear();
    // name.size() counts UTF-16 units, so a character outside the basic plane adds two to the
    // length, matching the two units written for it.
    body.u16(uint16_t(name.size() + 1));
    for (char16_t c : name) body.u16(c);
    body.u16(0).raw(model, 4);
    for (float v : values) body.f32(v);
    body.u16(2);  // colour type: normal
    return block(0x0001, body.b);
  }
  // Rewrites all four count bytes after every block; with fewer than 256 blocks only byte 11 is
  // non-zero, which is why tests can change the count by writing that single byte.
  Ase& count() {
    blocks++;
    const uint32_t n = blocks;
    b[8] = uint8_t(n >> 24), b[9] = uint8_t(n >> 16), b[10] = uint8_t(n >> 8), b[11] = uint8_t(n);
    return *this;
  }
  // Returns the path so a file can be written and passed on in one expression.
  fs::path write(const fs::path& p) const {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return p;
  }
};

// A group-start body: the length-prefixed, zero-terminated UTF-16 name only, laid out as in
// colour() but with no model, values or type.
std::vector<uint8_t> groupStart(const std::u16string& name) {
  Ase body;
  body.b.clear();
  body.u16(uint16_t(name.size() + 1));
  for (char16_t c : name) body.u16(c);
  body.u16(0);
  return body.b;
}

// Stack positions run from getSize() - 1 at the top row down to 0, and findId turns each position
// into an index of colors.
std::vector<std::wstring> topDownNames(const _collib& lib) {
  std::vector<std::wstring> out;
  for (int p = lib.getSize() - 1; p >= 0; p--) out.push_back(lib.colors[size_t(lib.findId(p))].name);
  return out;
}

// Members are built in declaration order: the UiWorld swaps in its globals first, messages_ must
// exist before log_ takes it, and lib_ is built last inside that world.
class AseImport : public ::testing::Test {
 protected:
  tstest::UiWorld world_;
  tstest::TempDir dir_;
  std::vector<std::string> messages_;
  tstest::MessageLog log_{messages_};
  _collib lib_;
};

TEST_F(AseImport, AddingThreeColoursToFourEntriesMakesAFolderListingThemInFileOrder) {
  const fs::path p = Ase().colour(u"Red", "RGB ", {1, 0, 0}).colour(u"Green", "RGB ", {0, 1, 0})
                         .colour(u"Blue", "RGB ", {0, 0, 1}).write(dir_.path() / "three colors.ase");
  // A default library holds three entries, so one new colour makes four.
  lib_.newColor(0);
  ASSERT_EQ(lib_.getSize(), 4);
  ASSERT_TRUE(lib_.importAseFrom(p.wstring(), 0));
  // Four old entries, one folder named after the file and three colours.
  ASSERT_EQ(lib_.getSize(), 8);
  const std::vector<std::wstring> names = topDownNames(lib_);
  EXPECT_EQ(std::vector<std::wstring>(names.begin(), names.begin() + 4),
            (std::vector<std::wstring>{L"three colors", L"Red", L"Green", L"Blue"}));
  // Position 7 is the top row, the folder.
  const int folder = lib_.findId(7);
  EXPECT_EQ(lib_.numLayersInFolder(folder), 3);
  EXPECT_EQ(lib_.colors[size_t(lib_.current)].name, L"Blue") << "the last added colour stays current";
  // Position 6 is Red; imported RGB colours get colour mode 0.
  EXPECT_EQ(lib_.colors[size_t(lib_.findId(6))].colorMode, 0);

  // Mode 1 replaces the library: only the file's three colours remain, with no folder around them.
  _collib replaced;
  ASSERT_TRUE(replaced.importAseFrom(p.wstring(), 1));
  EXPECT_EQ(topDownNames(replaced), (std::vector<std::wstring>{L"Red", L"Green", L"Blue"}));
  EXPECT_EQ(replaced.colors[size_t(replaced.current)].name, L"Blue");
}

// Gray 0.5 gives a grey of 0.5, CMYK with K = 1 gives black, pure C gives (0, 1, 1), LAB with L =
// 1 gives white so L is read on a 0 to 1 scale, and 2, NaN and -1 clamp to 1, 0 and 0.
TEST_F(AseImport, EveryModelConvertsToRgbAndOutOfRangeValuesAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const fs::path p = Ase()
                         .colour(u"grey", "Gray", {0.5f})
                         .colour(u"black", "CMYK", {0, 0, 0, 1})
                         .colour(u"cyan", "CMYK", {1, 0, 0, 0})
                         .colour(u"white", "LAB ", {1.0f, 0, 0})
                         .colour(u"dark", "LAB ", {0, 0, 0})
                         .colour(u"wild", "RGB ", {2.0f, nan, -1.0f})
                         .write(dir_.path() / "models.ase");
  ASSERT_TRUE(lib_.importAseFrom(p.wstring(), 1));
  struct Want {
    const wchar_t* name;
    float r, g, b;
  } want[] = {{L"grey", 0.5f, 0.5f, 0.5f}, {L"black", 0, 0, 0}, {L"cyan", 0, 1, 1},
              {L"white", 1, 1, 1},        {L"dark", 0, 0, 0},  {L"wild", 1, 0, 0}};
  const std::vector<std::wstring> names = topDownNames(lib_);
  ASSERT_EQ(names.size(), 6u);
  // Position 5 - i walks from the top row down, so want lists the colours in file order.
  for (size_t i = 0; i < 6; i++) {
    const _colorlib_color& e = lib_.colors[size_t(lib_.findId(int(5 - i)))];
    EXPECT_EQ(e.name, want[i].name);
    EXPECT_NEAR(e.color.r, want[i].r, 1e-4) << i;
    EXPECT_NEAR(e.color.g, want[i].g, 1e-4) << i;
    EXPECT_NEAR(e.color.b, want[i].b, 1e-4) << i;
    // No model supplies an alpha, so every imported colour is opaque.
    EXPECT_EQ(e.color.a, 1.0f);
  }
}

TEST_F(AseImport, GroupsZeroLengthBlocksAndShortNamesAddNoEntries) {
  Ase a;
  // A group start, an empty block of type 1, a red colour with an empty name and a group end: four
  // blocks, and the colour added next makes five.
  a.block(0xC001, groupStart(u"A Group")).block(0x0001, {}).colour(u"", "RGB ", {1, 0, 0}).block(0xC002, {});
  // The zero-length block counts as one of the four: the colour after them is not read.
  a.colour(u"beyond the count", "RGB ", {0, 0, 1});
  // Five blocks were written, so the count reads 5; setting its low byte to 4 leaves the last
  // colour outside the count.
  a.b[11] = 4;
  const fs::path p = a.write(dir_.path() / "grouped.ase");
  ASSERT_TRUE(lib_.importAseFrom(p.wstring(), 1));
  // Only the empty-named colour becomes an entry; in replace mode the group gives it neither a
  // folder nor a parent.
  ASSERT_EQ(lib_.getSize(), 1);
  EXPECT_EQ(lib_.colors[0].name, L"");
  EXPECT_EQ(lib_.colors[0].folder, 0);
  EXPECT_EQ(lib_.colors[0].parent, -1);

  // Only a group start and a group end: no colour at all.
  const fs::path empty = Ase().block(0xC001, groupStart(u"Whitefolder")).block(0xC002, {}).write(dir_.path() / "Empty.ase");
  _collib adding;
  ASSERT_TRUE(adding.importAseFrom(empty.wstring(), 0));
  // Adding still makes a folder, three defaults plus one, named after the file stem "Empty" rather
  // than after the group inside.
  EXPECT_EQ(adding.getSize(), 4);
  EXPECT_EQ(adding.colors[size_t(adding.findId(3))].name, L"Empty");
  EXPECT_EQ(adding.colors[size_t(adding.findId(3))].folder, 1);

  _collib replacing;
  // Replacing with no colours fails, keeps the three default entries and logs one message.
  EXPECT_FALSE(replacing.importAseFrom(empty.wstring(), 1)) << "the library never becomes empty";
  EXPECT_EQ(replacing.getSize(), 3);
  EXPECT_EQ(messages_.size(), 1u);
}

// Each case puts bad numbers into the two-colour file; the import must stop at the end of the data
// and keep whatever it read before the damage.
TEST_F(AseImport, LyingCountsAndLengthsReadNothingBeyondTheFile) {
  const Ase good = Ase().colour(u"Red", "RGB ", {1, 0, 0}).colour(u"Blue", "RGB ", {0, 0, 1});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int colours;  // read before the damage
  } cases[] = {
      {"block count far too high", good.b, 2},
      {"second block length past the end", good.b, 1},
      {"name length past the block", good.b, 1},
      {"cut inside the first block", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 20), 0},
      {"header only", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 10), 0},
  };
  // The high byte of the count, so the file claims about 2.1 billion blocks while holding two;
  // both colours are still read.
  cases[0].bytes[8] = 0x7f;
  // The second block starts after the 12-byte header, the first block's 6 bytes of type and length
  // and its 28-byte body: offset 46.
  const size_t second = 12 + 6 + (2 + 8 + 4 + 12 + 2);
  // Offset second + 2 is the high byte of the second block's length, so that block claims far more
  // bytes than remain.
  cases[1].bytes[second + 2] = 0x7f;
  // With its high byte at 0x7f the name length becomes 0x7f03 units, far longer than the block.
  cases[2].bytes[second + 6] = 0x7f;  // the second colour's name length
  for (Case& c : cases) {
    const fs::path p = dir_.path() / "lying.ase";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    _collib lib;
    // Adding mode, with the return value unchecked: the size shows what was kept, 3 + 1 + 2 = 6
    // when both colours were read and 3 when none was.
    lib.importAseFrom(p.wstring(), 0);
    // the folder stays when it holds what was read
    EXPECT_EQ(lib.getSize(), 3 + (c.colours ? 1 + c.colours : 0)) << c.what;
  }
  // Larger than 16 MiB: refused before it is read.
  const fs::path big = dir_.path() / "big.ase";
  good.write(big);
  // resize_file pads the two-colour file with zero bytes to one past ASE_MAX_BYTES, so only its
  // size can cause the refusal.
  fs::resize_file(big, ASE_MAX_BYTES + 1);
  _collib lib;
  EXPECT_FALSE(lib.importAseFrom(big.wstring(), 0));
  EXPECT_EQ(lib.getSize(), 3);
}

// Every case is imported twice: adding must fail with one message naming the file and the reason
// yet keep what was read, and replacing must fail and leave a library that saves to the same bytes
// as before.
TEST_F(AseImport, DamagedAndForeignFilesSaySoAndReplaceNothing) {
  const Ase good = Ase().colour(u"Red", "RGB ", {1, 0, 0}).colour(u"Blue", "RGB ", {0, 0, 1});
  const size_t second = 12 + 6 + (2 + 8 + 4 + 12 + 2);  // where the second block starts
  const std::string text = "Red 255 0 0\nBlue 0 0 255\n";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
    int colours;  // read before the damage
  } cases[] = {
      {"a text file", std::vector<uint8_t>(text.begin(), text.end()), "not an ASE swatch file", 0},
      {"cut inside the header", std::vector<uint8_t>(good.b.begin(), good.b.begin() + 10), "cut short", 0},
      {"more blocks counted than written", good.b, "ends before its last block", 2},
      {"second block runs past the end", good.b, "runs past its end", 1},
      {"second name runs past its block", good.b, "colour entry is cut short", 1},
      {"values cut short", Ase().colour(u"Red", "RGB ", {1, 0}).b, "colour entry is cut short", 0},
      {"an unknown model", Ase().colour(u"Red", "RGB ", {1, 0, 0}).colour(u"Odd", "HSV ", {0.5f, 1, 1}).b,
       "unknown colour model \"HSV\"", 1},
      {"an empty file", {}, "not an ASE swatch file", 0},
  };
  // Two blocks written but three counted.
  cases[2].bytes[11] = 3;
  cases[3].bytes[second + 2] = 0x7f;
  cases[4].bytes[second + 6] = 0x7f;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = dir_.path() / "damaged swatches.ase";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));

    messages_.clear();
    _collib adding;
    // The import returns false even when colours were read, such as the two before the missing
    // third block.
    EXPECT_FALSE(adding.importAseFrom(p.wstring(), 0));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("damaged swatches.ase"), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find(c.reason), std::string::npos) << messages_[0];
    EXPECT_EQ(adding.getSize(), 3 + (c.colours ? 1 + c.colours : 0));

    messages_.clear();
    _collib replacing;
    // A new folder and a renamed entry 0, whose name holds a character outside the basic plane,
    // make the saved library differ from the defaults.
    replacing.newColor(1);
    replacing.colors[0].name = L"Mine \U0001F47D";
    const fs::path before = dir_.path() / "before.tsrcollib", after = dir_.path() / "after.tsrcollib";
    ASSERT_TRUE(replacing.saveTo(before.wstring()));
    EXPECT_FALSE(replacing.importAseFrom(p.wstring(), 1));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("damaged swatches.ase"), std::string::npos) << messages_[0];
    ASSERT_TRUE(replacing.saveTo(after.wstring()));
    // Equal bytes show that the failed replacement changed nothing saveTo writes.
    EXPECT_EQ(tstest::readFileBytes(after), tstest::readFileBytes(before));
  }
  messages_.clear();
  _collib lib;
  // A path that was never written: refused with one message naming it, and the defaults stay.
  EXPECT_FALSE(lib.importAseFrom((dir_.path() / "gone swatches.ase").wstring(), 0));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("gone swatches.ase"), std::string::npos) << messages_[0];
  EXPECT_EQ(lib.getSize(), 3);
}

TEST_F(AseImport, NamesBeyondTheBasicPlaneKeepTheirCharacters) {
  const fs::path p = Ase()
                         .colour(u"Alien \U0001F47D", "RGB ", {0, 1, 0})
                         .colour(u"\U0001D11E clef", "Gray", {0.5f})
                         .colour(std::u16string(u"lone ") + char16_t(0xD83D), "Gray", {0.5f})
                         .write(dir_.path() / "wide.ase");
  // The third name ends with a lone high surrogate 0xD83D, which must come through as that single
  // unit, and none of the names logs a message.
  ASSERT_TRUE(lib_.importAseFrom(p.wstring(), 1));
  EXPECT_EQ(topDownNames(lib_), (std::vector<std::wstring>{L"Alien \U0001F47D", L"\U0001D11E clef",
                                                           std::wstring(L"lone ") + wchar_t(0xD83D)}));
  EXPECT_TRUE(messages_.empty());
}

// The colours of an expected-parse JSON file in order: name, model and values.
struct Expected {
  std::wstring name;
  std::string model;
  std::vector<float> values;
};

// Not a JSON parser: for each "values": [ it reads floats up to the next ], then takes the first
// "mode" and "name" strings after that bracket, so each colour's values must come before its mode
// and name, spaced exactly as searched; 11 and 9 are the lengths of the searched prefixes.
std::vector<Expected> readExpected(const fs::path& p) {
  std::ifstream in(p);
  const std::string s((std::istreambuf_iterator<char>(in)), {});
  std::vector<Expected> out;
  // The next search starts one past the last match, so each values list is visited once.
  for (size_t at = s.find("\"values\": ["); at != std::string::npos; at = s.find("\"values\": [", at + 1)) {
    Expected e;
    const size_t close = s.find(']', at);
    std::string list = s.substr(at + 11, close - at - 11);
    for (size_t k = 0; k < list.size();) {
      size_t used = 0;
      // stof reports in used how many characters it consumed; the loop then skips the comma and
      // spaces before the next number.
      e.values.push_back(std::stof(list.substr(k), &used));
      k += used;
      while (k < list.size() && (list[k] == ',' || list[k] == ' ')) k++;
    }
    const size_t mode = s.find("\"mode\": \"", close) + 9;
    e.model = s.substr(mode, s.find('"', mode) - mode);
    const size_t name = s.find("\"name\": \"", close) + 9;
    e.name = stringToWstring(s.substr(name, s.find('"', name) - name));
    out.push_back(e);
  }
  return out;
}

TEST_F(AseImport, SharedFixturesMatchTheirExpectedParse) {
  for (const char* base : {"swatch-sampler-rgb-gray-group", "swatch-solarized-lab-groups"}) {
    const fs::path dir = fs::path(TESSARO_FIXTURES) / "ase";
    const std::vector<Expected> want = readExpected(dir / (std::string(base) + ".expected.json"));
    ASSERT_FALSE(want.empty()) << base;
    _collib lib;
    // Replace mode, so the entry count equals the number of colours in the expected file.
    ASSERT_TRUE(lib.importAseFrom((dir / (std::string(base) + ".ase")).wstring(), 1)) << base;
    ASSERT_EQ(lib.getSize(), int(want.size())) << base;
    for (size_t i = 0; i < want.size(); i++) {
      // Position size - 1 - i pairs the i-th expected colour with the i-th row from the top.
      const _colorlib_color& e = lib.colors[size_t(lib.findId(int(want.size() - 1 - i)))];
      EXPECT_EQ(e.name, want[i].name) << base << " " << i;
      const std::vector<float>& v = want[i].values;
      _rgbaf rgb{};
      if (want[i].model == "RGB") rgb = {v[0], v[1], v[2], 1};
      else if (want[i].model == "Gray") rgb = {v[0], v[0], v[0], 1};
      else rgb = lba2rgb(v[0] * 100, v[1], v[2]);
      EXPECT_NEAR(e.color.r, rgb.r, 1e-6) << base << " " << i;
      EXPECT_NEAR(e.color.g, rgb.g, 1e-6) << base << " " << i;
      EXPECT_NEAR(e.color.b, rgb.b, 1e-6) << base << " " << i;
    }
  }
  // The others have no expected file: their colour counts.
  struct Count {
    const char* file;
    int colours;
  } counts[] = {{"aseutil-mixed-rgb-cmyk-lab-gray.ase", 7}, {"aseutil-one-group.ase", 1},
                {"agpsd-written-by-photoshop.ase", 341}};
  // Replace mode again, so the entry count is the colour count and groups add no entries.
  for (const Count& c : counts) {
    _collib lib;
    ASSERT_TRUE(lib.importAseFrom((fs::path(TESSARO_FIXTURES) / "ase" / c.file).wstring(), 1)) << c.file;
    EXPECT_EQ(lib.getSize(), c.colours) << c.file;
  }
}

TEST(AseColour, LabToRgbUsesTheD65White) {
  // lba2rgb takes L from 0 to 100: 100 gives white and 0 black.
  const _rgbaf white = lba2rgb(100, 0, 0), black = lba2rgb(0, 0, 0);
  EXPECT_NEAR(white.r, 1, 1e-4);
  EXPECT_NEAR(white.b, 1, 1e-4);
  EXPECT_EQ(black.r + black.g + black.b, 0);
  // A D65 mid grey is neutral; a D50 conversion would tint it.
  const _rgbaf grey = lba2rgb(50, 0, 0);
  EXPECT_NEAR(grey.r, grey.b, 1e-3);
  EXPECT_NEAR(grey.r, 0.4663, 2e-3);
}

}  // namespace
