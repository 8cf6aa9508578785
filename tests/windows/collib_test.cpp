// Colour library: new entries and their places, move and delete refusals, picking between RGB
// and Lab, random operations against the invariants, and the ".tsrcollib" file: a hand-written
// file, byte-identical re-saving, adding, the key rule, the name rule and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"

namespace fs = std::filesystem;

namespace {

// Little-endian bytes of a library file, written field by field.
struct FileBytes {
  // Each writer appends the value's in-memory bytes, so the files come out little-endian on a
  // little-endian host.
  std::vector<uint8_t> b;
  FileBytes& i32(int32_t v) { return raw(&v, 4); }
  FileBytes& f32(float v) { return raw(&v, 4); }
  FileBytes& u8(uint8_t v) { return raw(&v, 1); }
  // A 32-bit count of UTF-16 units followed by the units, with no terminator: "Red" takes 4 + 6 =
  // 10 bytes.
  FileBytes& str(const std::u16string& s) {
    i32(int32_t(s.size()));
    for (char16_t c : s) raw(&c, 2);
    return *this;
  }
  FileBytes& raw(const void* p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return *this;
  }
  // One entry with the fields in file order.
  FileBytes& entry(int32_t arrange, float r, float g, float b_, uint8_t k0, uint8_t folder, int32_t parent,
                   int32_t id, const std::u16string& name) {
    // Arrange, then red, green, blue and an alpha of 1 as floats, four key bytes of which only the
    // first varies, the folder byte, the parent, a constant byte 1, the id and the name; the fixed
    // part is 34 bytes, and the offsets in the damaged-file test are built from it.
    i32(arrange).f32(r).f32(g).f32(b_).f32(1.0f);
    u8(k0).u8(200).u8(200).u8(200);
    return u8(folder).i32(parent).u8(1).i32(id).str(name);
  }
  void write(const fs::path& p) const { std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size())); }
};

// A folder "Warm" (top) holding "Red"; the key 150 of "Red" reads as none.
FileBytes twoEntries() {
  FileBytes f;
  // Version 230 and an entry count of 2 form the 8-byte header.
  f.i32(230).i32(2);
  // Red: index 0, bottom row, inside entry 1, with key byte 150.
  f.entry(0, 1.0f, 0.0f, 0.0f, 150, 0, 1, 0, u"Red");
  // Warm: index 1, top row, a folder at top level.
  f.entry(1, 0.8f, 0.5f, 0.2f, 12, 1, -1, 1, u"Warm");
  // One trailing int per entry, both zero; the stack-position test reads the second of these as
  // entry 1's colorMode.
  f.i32(0).i32(0);
  return f;
}

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Stack positions form a permutation, parents are folders or -1 without loops, current exists.
::testing::AssertionResult sound(const _collib& lib) {
  // A library is never empty.
  const int n = lib.getSize();
  if (n < 1) return ::testing::AssertionFailure() << "empty";
  std::set<int> seen;
  for (int i = 0; i < n; i++) {
    const _colorlib_color& e = lib.colors[size_t(i)];
    // Entries are found by index, so each id must equal its index.
    if (e.id != i) return ::testing::AssertionFailure() << "id of " << i;
    // Each arrange must lie in 0 to n - 1 and appear only once, which together make the positions
    // a permutation.
    if (e.arrange < 0 || e.arrange >= n || !seen.insert(e.arrange).second)
      return ::testing::AssertionFailure() << "arrange of " << i << " is " << e.arrange;
    if (e.parent < -1 || e.parent >= n) return ::testing::AssertionFailure() << "parent of " << i;
    int p = e.parent, steps = 0;
    // Without a loop a parent chain ends within n steps; needing more than n means some entry
    // repeats.
    for (; p >= 0 && steps <= n; steps++) p = lib.colors[size_t(p)].parent;
    if (steps > n) return ::testing::AssertionFailure() << "loop above " << i;
  }
  if (lib.current < 0 || lib.current >= n) return ::testing::AssertionFailure() << "current " << lib.current;
  return ::testing::AssertionSuccess();
}

// Names from the top of the stack down.
std::vector<std::wstring> topDown(const _collib& lib) {
  std::vector<std::wstring> out;
  for (int p = lib.getSize() - 1; p >= 0; p--) out.push_back(lib.colors[size_t(lib.findId(p))].name);
  return out;
}

// The default library has three entries, so the new one is index 3.
TEST(ColourLibrary, NewEntriesAreNamedByIndexAndPlacedByTheCurrentEntry) {
  tstest::UiWorld world;
  // Blue 255.9 is expected back as 255 / 255: the fraction is dropped rather than rounded.
  maincolor = {51, 102, 255.9f, 255};
  _collib lib;
  lib.current = 1;
  lib.newColor(0);
  EXPECT_EQ(lib.colors[3].name, L"Color 3");
  EXPECT_EQ(lib.colors[3].arrange, 2) << "directly above the current entry";
  EXPECT_EQ(lib.current, 3);
  EXPECT_FLOAT_EQ(lib.colors[3].color.g, 102 / 255.0f);
  EXPECT_FLOAT_EQ(lib.colors[3].color.b, 255 / 255.0f);
  EXPECT_TRUE(sound(lib));

  _collib folders;
  // In a fresh library the current entry is Color 0 at the bottom, so the folder lands at position
  // 1.
  folders.newColor(1);
  EXPECT_EQ(folders.colors[3].name, L"Folder 3");
  EXPECT_EQ(folders.colors[3].folder, 1);
  EXPECT_EQ(folders.colors[3].arrange, 1) << "above Color 0, the current entry";
  folders.newColor(0);  // the open folder is current: first row under it, inside it
  EXPECT_EQ(folders.colors[4].parent, 3);
  EXPECT_EQ(folders.colors[4].arrange, folders.colors[3].arrange - 1);
  // The folder is closed and made current again, so the next colour goes beside it rather than
  // inside.
  folders.colors[3].open = 0;
  folders.current = 3;
  folders.newColor(0);  // a closed folder: directly above it, beside it
  EXPECT_EQ(folders.colors[5].parent, -1);
  EXPECT_EQ(folders.colors[5].arrange, folders.colors[3].arrange + 1);
  EXPECT_TRUE(sound(folders));
}

TEST(ColourLibrary, MovesAndDeletesThatWouldBreakTheLibraryAreRefused) {
  tstest::UiWorld world;
  _collib lib;
  // One entry only: deleting it would leave the library empty.
  lib.colors.resize(1);
  lib.current = 0;
  lib.deleteCLC();
  EXPECT_EQ(lib.getSize(), 1) << "the last entry stays";

  // Put every colour into the folder: it cannot be deleted.
  _collib all;
  all.colors.clear();
  // Entries 0 and 1 sit in folder 2, which thus holds every other entry of the library.
  for (int i = 0; i < 3; i++) {
    _colorlib_color& e = all.colors.emplace_back();
    e.id = i, e.arrange = i, e.parent = i < 2 ? 2 : -1, e.folder = i == 2;
  }
  all.current = 2;
  all.deleteCLC();
  EXPECT_EQ(all.getSize(), 3);

  // A closed folder above blocks move up; a closed folder below blocks move down.
  // Top down: X, a closed folder, its content, Y.
  _collib m;
  m.colors.clear();
  for (int i = 0; i < 4; i++) {
    _colorlib_color& e = m.colors.emplace_back();
    e.id = i;
  }
  // Positions: X at 3 on top, the closed folder at 2, its content at 1 and Y at 0.
  m.colors[0].arrange = 0;                                                 // Y
  m.colors[1].arrange = 1, m.colors[1].parent = 3;                         // the content
  m.colors[3].arrange = 2, m.colors[3].folder = 1, m.colors[3].open = 0;  // the folder
  m.colors[2].arrange = 3;                                                 // X
  m.current = 2;
  // X moving down would enter the closed folder's rows.
  m.moveLayerBelow();
  EXPECT_EQ(m.colors[2].arrange, 3) << "the row below is a closed folder";
  m.current = 0;
  // Y moving up would land on a row inside the closed folder.
  m.moveLayerAbove();
  EXPECT_EQ(m.colors[0].arrange, 0) << "the row above lies in a closed folder";
  m.current = 3;
  m.moveLayerAbove();
  m.moveLayerBelow();
  EXPECT_EQ(m.colors[3].arrange, 2) << "the buttons never move a folder";
  // Position 1 holds the folder's own content, so the swap would put the folder inside itself.
  m.swapFoldersArrange(2, 1);
  EXPECT_EQ(m.colors[3].arrange, 2) << "a folder dropped inside itself stays";
  m.colors[3].open = 1;
  m.current = 2;
  // With the folder open, X moves from 3 to 2 and is given parent 3.
  m.moveLayerBelow();
  EXPECT_EQ(m.colors[2].arrange, 2);
  EXPECT_EQ(m.colors[2].parent, 3) << "moved down under an open folder's header, it joins the folder";
  EXPECT_TRUE(sound(m));
}

TEST(ColourLibrary, UngroupingLiftsTheContentsOneLevelAndDeletesAnEmptyFolder) {
  tstest::UiWorld world;
  _collib lib;
  lib.colors.clear();
  // 0 Outer folder (top), 1 Inner folder in Outer, 2 colour in Inner, 3 colour at top level.
  const int spec[][3] = {{3, -1, 1}, {2, 0, 1}, {1, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 4; i++) {
    _colorlib_color& e = lib.colors.emplace_back();
    e.id = i, e.arrange = spec[i][0], e.parent = spec[i][1], e.folder = uint8_t(spec[i][2]);
  }
  lib.current = 1;
  // Ungrouping Inner removes it: four entries become three and later indices shift down by one, so
  // the colour that was index 2 is now index 1.
  lib.ungroup();
  ASSERT_EQ(lib.getSize(), 3);
  EXPECT_EQ(lib.colors[1].parent, 0) << "the colour now sits in the outer folder";
  EXPECT_TRUE(sound(lib));
  // The new folder becomes current and holds nothing, so ungrouping it only deletes it.
  lib.newColor(1);
  const int before = lib.getSize();
  lib.ungroup();
  EXPECT_EQ(lib.getSize(), before - 1) << "an empty folder is deleted";
  EXPECT_TRUE(sound(lib));
}

TEST(ColourLibrary, PickingConvertsBetweenTheEntryModeAndTheDocumentMode) {
  tstest::UiWorld world;
  // The picking cases read doc[cd].colorMode, so a fresh document array is installed with document
  // 1 current, and it is freed at the end.
  delete[] doc;
  doc = new _DOCUMENT[DOC_SLOTS];
  cd = 1;
  _collib lib;
  lib.colors[0].color = {0.5f, 0.2f, 1.0f, 1};
  lib.colors[0].colorMode = 0;
  lib.colors[1].color = {1.0f, 128 / 255.0f, 128 / 255.0f, 1};  // Lab white
  lib.colors[1].colorMode = 1;
  struct Case {
    int entry, docMode;
    uint8_t want[3];
  } cases[] = {
      {0, 0, {128, 51, 255}},  // RGB in RGB: rounded
      {1, 1, {255, 128, 128}}, // Lab in Lab: rounded
      {1, 0, {255, 255, 255}}, // Lab white in RGB
      {0, 1, {0, 0, 0}},       // filled below from the RGB-to-Lab conversion
  };
  // The RGB entry in a Lab document expects the table conversion of 127, 51, 255, that is 0.5 ×
  // 255 = 127.5 truncated, whereas case 0 expects it rounded to 128.
  uint8_t rgb[3] = {127, 51, 255};
  // RGB2LAB_table converts the three bytes in place.
  mlab.RGB2LAB_table(rgb);
  std::memcpy(cases[3].want, rgb, 3);
  for (const Case& c : cases) {
    doc[cd].colorMode = c.docMode;
    // A marker colour, so a pick that writes nothing leaves 1, 2, 3.
    maincolor = {1, 2, 3, 255};
    lib.pickColorFromCol(c.entry);
    EXPECT_EQ(maincolor.r, c.want[0]) << c.entry << " in mode " << c.docMode;
    EXPECT_EQ(maincolor.g, c.want[1]) << c.entry << " in mode " << c.docMode;
    EXPECT_EQ(maincolor.b, c.want[2]) << c.entry << " in mode " << c.docMode;
  }
  // The new folder becomes current.
  lib.newColor(1);
  maincolor = {1, 2, 3, 255};
  lib.pickColorFromCol(lib.current);
  EXPECT_EQ(maincolor.r, 1) << "a folder picks nothing";
  delete[] doc;
  doc = nullptr;
}

TEST(ColourLibrary, RandomOperationsKeepTheLibrarySound) {
  tstest::UiWorld world;
  // A fixed seed makes every run repeat the same 20 × 150 operations, so a failing step can be
  // replayed.
  std::mt19937 rng(44);
  for (int run = 0; run < 20; run++) {
    _collib lib;
    for (int step = 0; step < 150; step++) {
      // A random current entry before each operation; n is read after it and before the operation
      // can change the size.
      lib.current = int(rng() % uint32_t(lib.getSize()));
      const int n = lib.getSize();
      switch (rng() % 9) {
        case 0: lib.newColor(0); break;
        case 1: lib.newColor(1); break;
        case 2: lib.deleteCLC(); break;
        case 3: lib.ungroup(); break;
        case 4: lib.moveLayerAbove(); break;
        case 5: lib.moveLayerBelow(); break;
        case 6: lib.colors[size_t(lib.current)].open ^= 1; break;
        case 7:
          // Folders and colours swap through different methods; the target is a random stack
          // position in 0 to n - 1.
          if (lib.colors[size_t(lib.current)].folder)
            lib.swapFoldersArrange(lib.colors[size_t(lib.current)].arrange, int(rng() % uint32_t(n)));
          else
            lib.swapLayersArrange(lib.colors[size_t(lib.current)].arrange, int(rng() % uint32_t(n)));
          break;
        // Value 8 of rng() % 9 lands here.
        default: lib.deleteColor(); break;
      }
      // The invariants are checked after every step, so the first operation that breaks them is
      // reported with its run and step.
      ASSERT_TRUE(sound(lib)) << "run " << run << " step " << step;
    }
  }
}

// ---- The file ----

TEST(ColourLibraryFile, AHandWrittenFileLoadsAndSavesBackByteForByte) {
  tstest::UiWorld world;
  tstest::TempDir dir;
  const fs::path in = dir.path() / "two.tsrcollib", out = dir.path() / "again.tsrcollib";
  twoEntries().write(in);
  _collib lib;
  // false replaces the library with the file; true adds it, as in the next test.
  ASSERT_TRUE(lib.loadFrom(in.wstring(), false));
  ASSERT_EQ(lib.getSize(), 2);
  EXPECT_EQ(lib.colors[0].name, L"Red");
  EXPECT_EQ(lib.colors[0].parent, 1);
  EXPECT_EQ(lib.colors[0].keys.key[0], 200) << "key numbers from 150 read as none";
  EXPECT_EQ(lib.colors[1].keys.key[0], 12);
  EXPECT_EQ(lib.colors[1].folder, 1);
  // After a replacing load the current entry is index 0.
  EXPECT_EQ(lib.current, 0);
  EXPECT_EQ(topDown(lib), (std::vector<std::wstring>{L"Warm", L"Red"}));
  ASSERT_TRUE(lib.saveTo(out.wstring()));
  FileBytes expected = twoEntries();
  // Offset 28 is Red's first key byte, after the 8-byte header, 4 bytes of arrange and 16 of
  // colour; the save writes the 200 it was read as and leaves every other byte unchanged.
  expected.b[8 + 20] = 200;  // the key as it now reads
  EXPECT_EQ(bytesOf(out), expected.b);
}

TEST(ColourLibraryFile, AddingAFileOfTwoToFiveEntriesGivesEightInANewTopFolder) {
  tstest::UiWorld world;
  tstest::TempDir dir;
  const fs::path in = dir.path() / "Autumn set.tsrcollib";
  twoEntries().write(in);
  _collib lib;
  // Two new colours on top of the three defaults.
  lib.newColor(0), lib.newColor(0);
  ASSERT_EQ(lib.getSize(), 5);
  ASSERT_TRUE(lib.loadFrom(in.wstring(), true));
  // Five entries, one new folder named after the file stem and the file's two.
  ASSERT_EQ(lib.getSize(), 8);
  // Position 7 is the top row.
  const int top = lib.findId(7);
  EXPECT_EQ(lib.colors[size_t(top)].name, L"Autumn set");
  EXPECT_EQ(lib.colors[size_t(top)].folder, 1);
  EXPECT_EQ(lib.numLayersInFolder(top), 2);
  // The file's entries are appended at indices 5 and 6, and Red's parent 1 becomes 6 by adding the
  // old size 5.
  EXPECT_EQ(lib.colors[5].parent, 6) << "Red stays in Warm";
  EXPECT_EQ(lib.colors[6].parent, top);
  EXPECT_TRUE(sound(lib));

  // A file whose top row sits inside a folder lower down: the new folder still goes on top.
  FileBytes upside;
  upside.i32(230).i32(2);
  // The folder is at position 0, the bottom, and the colour at position 1 is inside it, above its
  // own folder.
  upside.entry(0, 0, 0, 0, 200, 1, -1, 0, u"Low folder");
  upside.entry(1, 1, 1, 1, 200, 0, 0, 1, u"High colour");
  upside.i32(0).i32(0);
  upside.write(dir.path() / "Upside.tsrcollib");
  _collib other;
  ASSERT_TRUE(other.loadFrom((dir.path() / "Upside.tsrcollib").wstring(), true));
  EXPECT_TRUE(sound(other));
  // The folder named after the file still takes the top position.
  EXPECT_EQ(other.colors[size_t(other.findId(other.getSize() - 1))].name, L"Upside");

  FileBytes none;
  none.i32(230).i32(0);
  none.write(dir.path() / "Nothing.tsrcollib");
  ASSERT_TRUE(lib.loadFrom((dir.path() / "Nothing.tsrcollib").wstring(), true));
  // Adding a file with no entries still makes an empty folder: 8 entries become 9.
  EXPECT_EQ(lib.getSize(), 9);
  EXPECT_EQ(lib.colors[size_t(lib.findId(8))].name, L"Nothing");
  EXPECT_EQ(lib.numLayersInFolder(lib.findId(8)), 0);
}

TEST(ColourLibraryFile, DamagedFilesAreRefusedAndTheLibraryStaysAsItWas) {
  tstest::UiWorld world;
  tstest::TempDir dir;
  std::vector<std::string> messages;
  tstest::MessageLog log(messages);
  const std::vector<uint8_t> good = twoEntries().b;
  // Copies the good file with a 32-bit value written over the four bytes at offset at.
  auto withInt = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // Red's parent sits at 33: the 8-byte header, then arrange 4, colour 16, keys 4 and the folder
  // byte; the rest of Red is 4 + 1 + 4 + 4 + 6 = 19 bytes, and Warm's parent follows 25 bytes into
  // Warm, at 77.
  const size_t firstParent = 8 + 4 + 16 + 4 + 1, secondParent = firstParent + (4 + 1 + 4 + 4 + 2 * 3) + 4 + 16 + 4 + 1;
  // Red's name length at 42, after its parent, the constant byte and the id.
  const size_t firstName = firstParent + 4 + 1 + 4;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool replace;
  } cases[] = {
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3), false},
      {"negative count", withInt(4, -1), false},
      {"count beyond the file", withInt(4, 1000000), false},
      {"parent out of range", withInt(firstParent, 7), false},
      {"parent below -1", withInt(firstParent, -5), false},
      {"two folders in each other", withInt(secondParent, 0), false},
      {"name longer than the file", withInt(firstName, 0x7fffffff), false},
      {"no entries to replace with", FileBytes().i32(230).i32(0).b, true},
  };
  // The loop case needs Red to be a folder too.
  cases[5].bytes[firstParent - 1] = 1;
  // Each case starts from the defaults plus a new folder and must leave names and positions as
  // they were, with at least one message.
  for (const Case& c : cases) {
    _collib lib;
    lib.newColor(1);
    const std::vector<_colorlib_color> before = lib.colors;
    const fs::path p = dir.path() / "bad.tsrcollib";
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    messages.clear();
    EXPECT_FALSE(lib.loadFrom(p.wstring(), false)) << c.what;
    // A file with no entries adds as an empty folder, so the last case is tried only as a
    // replacement.
    if (!c.replace) EXPECT_FALSE(lib.loadFrom(p.wstring(), true)) << c.what;
    ASSERT_EQ(lib.getSize(), int(before.size())) << c.what;
    for (size_t i = 0; i < before.size(); i++) {
      EXPECT_EQ(lib.colors[i].name, before[i].name) << c.what;
      EXPECT_EQ(lib.colors[i].arrange, before[i].arrange) << c.what;
    }
    EXPECT_FALSE(messages.empty()) << c.what;
  }
}

TEST(ColourLibraryFile, StackPositionsThatAreNoPermutationFollowTheFileOrder) {
  tstest::UiWorld world;
  tstest::TempDir dir;
  FileBytes f;
  f.i32(0).i32(2);  // version 0 reads like 230
  // Both entries claim position 5 and id 9, neither valid for two entries.
  f.entry(5, 1, 1, 1, 200, 0, -1, 9, u"A");
  f.entry(5, 0, 0, 0, 200, 0, -1, 9, u"B");
  // The second trailing int is read as entry 1's colour mode.
  f.i32(0).i32(1);
  f.write(dir.path() / "dup.tsrcollib");
  _collib lib;
  ASSERT_TRUE(lib.loadFrom((dir.path() / "dup.tsrcollib").wstring(), false));
  // The positions are taken from file order: the first entry gets 0, the second 1.
  EXPECT_EQ(lib.colors[0].arrange, 0);
  EXPECT_EQ(lib.colors[1].arrange, 1);
  EXPECT_EQ(lib.colors[1].colorMode, 1);
  EXPECT_TRUE(sound(lib));
}

TEST(ColourLibraryFile, SaveAsAddsTheExtensionUnlessPresentAndReportsAFailedWrite) {
  tstest::UiWorld world;
  tstest::TempDir dir;
  std::wstring answer;
  std::vector<std::string> boxes;
  // Message boxes are recorded and answered with button 1; any other dialog returns the path held
  // in answer.
  DialogProvider old = setDialogProvider([&](const DialogRequest& r) {
    DialogAnswer a;
    if (r.kind == DialogKind::MessageBox) boxes.push_back(r.text), a.button = 1;
    else a.paths.push_back(answer);
    return a;
  });
  const std::wstring base = dir.path().wstring() + L"/";
  struct Case {
    std::wstring chosen, written;
  } cases[] = {
      {L"plain", L"plain.tsrcollib"},
      {L"kept.tsrcollib", L"kept.tsrcollib"},
      {L"Upper.TSRCOLLIB", L"Upper.TSRCOLLIB"},
      {L"x.123456789", L"x.123456789.tsrcollib"},
  };
  _collib lib;
  for (const Case& c : cases) {
    answer = base + c.chosen;
    // save(1) takes its path from the dialog; .tsrcollib is appended unless the chosen name
    // already ends with it in any letter case, so x.123456789 gets it added.
    EXPECT_TRUE(lib.save(1));
    EXPECT_TRUE(fs::exists(base + c.written)) << wstringToString(c.written);
  }
  EXPECT_TRUE(boxes.empty());
  // The folder does not exist, so the write fails and one message box reports it.
  answer = base + L"missing-folder/lib";
  EXPECT_FALSE(lib.save(1));
  EXPECT_EQ(boxes.size(), 1u) << "a failed save is reported";
  // Restores the previous provider for the tests that follow.
  setDialogProvider(old);
}

TEST(ColourLibraryFile, TheFactoryLibraryLoadsSound) {
  tstest::UiWorld world;
  _collib lib;
  // load(1) reads the factory library, whose top row is a folder.
  ASSERT_TRUE(lib.load(1));
  EXPECT_GT(lib.getSize(), 3);
  EXPECT_EQ(lib.colors[size_t(lib.findId(lib.getSize() - 1))].folder, 1);
  EXPECT_TRUE(sound(lib));
}

}  // namespace
