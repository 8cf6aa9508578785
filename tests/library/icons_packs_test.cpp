// Category icons, brush icons and form packs: icon images and their import checks, deleting icons
// and icon folders, pack files and packs.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "files/_rastor.h"
#include "files/_tsd-internal.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brprev.h"
#include "library/_groupicon.h"
#include "library/_iconimage.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// A w x h PNG of `channels` channels; every pixel `value` (alpha 200 when the file has alpha).
std::vector<uint8_t> png(int w, int h, int channels, uint8_t value = 90) {
  // Pixels are interleaved, so a 3 x 5 grey-and-alpha image holds 3 * 5 * 2 = 30 bytes here, all
  // `value` at first; `out` receives the encoded file.
  std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(channels), value), out;
  // Alpha is the last channel only in the 2- and 4-channel layouts, so the loop starts at channels
  // - 1 and steps one pixel at a time: for 4 channels it sets bytes 3, 7, 11 and so on to 200.
  if (channels == 2 || channels == 4)
    for (size_t i = size_t(channels) - 1; i < px.size(); i += size_t(channels)) px[i] = 200;
  tsdEncodePng(w, h, channels, px.data(), out);
  return out;
}

// Parent folders are made first, so writing into a fresh nested folder such as Brprevs/Set works;
// the temporary stream is closed at the end of the statement, so the file is complete before the
// next call reads it.
void put(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The size is taken from the current position, so the stream must be left at its end, as it is
// after writePackFile; a short read gives an empty vector, which can never match the expected
// bytes.
std::vector<uint8_t> bytesOf(FILE* f) {
  std::vector<uint8_t> b(size_t(std::ftell(f)));
  std::rewind(f);
  if (std::fread(b.data(), 1, b.size(), f) != b.size()) b.clear();
  return b;
}

// Each test runs in its own temporary profile, and every shown message is collected in `messages`
// so the tests can compare the exact text.
struct Icons : ::testing::Test {
  tstest::TempProfile profile;
  tstest::CaptionedMessages messages;
  // Declared after `profile`, so that member is already built when this path is formed from it.
  fs::path brush = profile.profile() / "Brush";
  void (*const savedReinstall)(int) = reinstallLibraryKind;  // put back after each test
  void SetUp() override {
    createTessaroFolders(0);
    // A lambda with no captures converts to the plain function pointer the hook takes.
    reinstallLibraryKind = [](int) {};
    brushf.clear();
  }
  void TearDown() override {
    reinstallLibraryKind = savedReinstall;
    brushf.clear();
    // The icon, category icon, pack and form tables are globals, so they are emptied here or the
    // next test would start with this test's entries.
    brprev.destructor();
    groupiconf.clear();
    bfp.packs.clear(), bfp.folders.clear(), bfp.current = 0;
    brformf.clear(), numberOfBrforms = 0;
  }
  // Lists only the direct entries of `dir`, by file name, without going into subfolders.
  std::vector<std::string> files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
};

}  // namespace

TEST(IconImage, EveryChannelCountIsWidenedToRgbaAndFramedByItsAlpha) {
  const struct {
    int channels;
    uint8_t rgba[4];
    int frame;
  } cases[] = {
      {1, {90, 90, 90, 255}, 1},  // grey, no alpha: framed
      {2, {90, 90, 90, 200}, 0},  // grey and alpha
      {3, {90, 90, 90, 255}, 1},
      {4, {90, 90, 90, 200}, 0},
  };
  // For 1 and 3 channels the missing alpha comes out as 255 and the icon is framed; with alpha 200
  // it is not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    const std::vector<uint8_t> file = png(3, 5, c.channels);
    _iconimage image;
    ASSERT_TRUE(image.decode(file.data(), file.size()));
    EXPECT_EQ(image.channels, c.channels);
    // The decoded copy always has four bytes per pixel: 3 * 5 * 4 = 60.
    ASSERT_EQ(image.rgba.size(), 3u * 5u * 4u);
    // Compares the last pixel: the grey value 90 is spread over red, green and blue.
    EXPECT_EQ(std::vector<uint8_t>(image.rgba.end() - 4, image.rgba.end()), std::vector<uint8_t>(c.rgba, c.rgba + 4));
    EXPECT_EQ(image.frameFlag(), c.frame);
    EXPECT_EQ(image.filePixels().size(), 3u * 5u * size_t(c.channels)) << "written back as the file had it";
  }
  // A clear edge in the middle row frames an icon with alpha too.
  std::vector<uint8_t> px(4 * 4 * 4, 255), out;
  // Pixel (row 2, column 0) starts at byte (2 * 4 + 0) * 4 = 32, so byte 35 is its alpha; 5 makes
  // that pixel on the left edge almost clear.
  px[(2 * 4 + 0) * 4 + 3] = 5;
  tsdEncodePng(4, 4, 4, px.data(), out);
  _iconimage edge;
  ASSERT_TRUE(edge.decode(out.data(), out.size()));
  EXPECT_EQ(edge.frameFlag(), 1);
  _iconimage none;
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(none.decode(junk, sizeof junk));
  // A data chunk claiming far more bytes than the file holds (found by fuzzing: the decoder took
  // 2 GB for it) is refused before anything is allocated.
  const fs::path damaged = fs::path(TESSARO_TEST_DATA) / "fuzzregress" / "icon-idat-length-past-end.png";
  ASSERT_TRUE(fs::exists(damaged));
  EXPECT_FALSE(none.load(stringToWstring(damaged.string())));
  EXPECT_STREQ(rastorFailure(), "damaged file");
}

TEST_F(Icons, ImportTakesOnlySquareIconsOfTheThreeSizes) {
  fs::create_directories(brush / "Brprevs" / "Set");
  // The Set folder exists but holds no PNG yet.
  prepareBrprev();
  ASSERT_EQ(brprev.count, 0) << "an empty collection keeps its blank record";
  const struct {
    std::vector<uint8_t> file;
    const char* message;  // null: imported
  } cases[] = {
      {png(300, 300, 4), "Application: Error: Image size must be 256x256 or 128x128 or 64x64"},
      {png(256, 255, 4), "Application: Error: icon must be foursquare"},
      {{'n', 'o'}, "Application: Error reading this file"},
      {png(64, 64, 2), nullptr},
      {png(256, 256, 3), nullptr},
  };
  // Counts the accepted files, which should come back as indices 0, 1 and so on, in order.
  int imported = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "imported");
    messages.shown.clear();
    put(profile.dataHome() / "in.png", c.file);
    const int n = brprev.importPrevFromFile(stringToWstring((profile.dataHome() / "in.png").string()), 0);
    if (c.message) {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
      continue;
    }
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(n, imported++);
    EXPECT_EQ(brprev.count, imported);
    const _brprevbuf& icon = brprev.icons[size_t(n)];
    // The stored path starts with the folder name, so it can be joined to Brush/Brprevs/ when
    // loading.
    EXPECT_EQ(icon.path.rfind(L"Set/", 0), 0u);
    EXPECT_EQ(icon.wri, imageWriFromPath(icon.path));
    EXPECT_EQ(icon.present, 1);
    _iconimage again;
    ASSERT_TRUE(again.load(appPath(L"Brush/Brprevs/") + icon.path)) << "written as a PNG";
    // The first accepted file was grey with alpha and the second RGB; each is saved again with its
    // own channel count.
    EXPECT_EQ(again.channels, n == 0 ? 2 : 3);
  }
  EXPECT_EQ(files(brush / "Brprevs" / "Set").size(), 2u) << "refused files leave nothing";
  // The next start finds both.
  prepareBrprev();
  EXPECT_EQ(brprev.count, 2);
}

TEST_F(Icons, DeletingAnIconNamesElevenOfItsBrushesAndAsks) {
  for (int i = 0; i < 4; i++) put(brush / "Brprevs" / "Set" / (std::to_string(i) + ".png"), png(64, 64, 4));
  prepareBrprev();
  // Twelve brushes use icon 1 and one uses icon 2, one more than the eleven names the warning
  // lists.
  for (int i = 0; i < 12; i++) {
    _brush& b = brushf.emplace_back();
    b.displayName = L"b" + std::to_wstring(i);
    b.groupIconIndex = 1;
  }
  brushf.emplace_back().groupIconIndex = 2;

  std::vector<std::string> asked;
  int answer = 0;
  // Each question is recorded, and `answer` is returned as the button pressed; the earlier
  // provider is kept so it can be put back at the end.
  const DialogProvider earlier = setDialogProvider([&](const DialogRequest& r) {
    asked.push_back(r.caption + ": " + r.text);
    return DialogAnswer{answer, {}};
  });
  // Icon 3 is used by no brush.
  EXPECT_EQ(brprev.deleteCurrentPrev(3), 0) << "an unused icon goes without a question";
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(fs::exists(brush / "Brprevs" / "Set" / "3.png"));
  EXPECT_EQ(brprev.deleteCurrentPrev(3), -1) << "already deleted";

  // Answer 0 keeps both the file and every link to it.
  EXPECT_EQ(brprev.deleteCurrentPrev(1), -1) << "No keeps it";
  ASSERT_EQ(asked.size(), 1u);
  // Only b0 to b10 are named; the twelfth user shows up as "and etc.".
  EXPECT_EQ(asked[0],
            "Warning: List of brushes using this icon:\n\nb0\nb1\nb2\nb3\nb4\nb5\nb6\nb7\nb8\nb9\nb10\n"
            "and etc.\n\nAre you sure you want to delete this icon?\n");
  EXPECT_TRUE(fs::exists(brush / "Brprevs" / "Set" / "1.png"));

  answer = 1;
  EXPECT_EQ(brprev.deleteCurrentPrev(1), 0);
  EXPECT_FALSE(fs::exists(brush / "Brprevs" / "Set" / "1.png"));
  EXPECT_EQ(brprev.icons[1].present, 0);
  // Brushes that used icon 1 now point to icon 0, while the brush on icon 2 is left alone.
  EXPECT_EQ(brushf[0].groupIconIndex, 0) << "takes the first icon still present";
  EXPECT_EQ(brushf[12].groupIconIndex, 2);

  setDialogProvider(earlier);
}

TEST_F(Icons, IconFoldersAreMadeWithCheckedNamesAndTheLastOneStays) {
  put(brush / "Brprevs" / "Set" / "a.png", png(64, 64, 4));
  prepareBrprev();
  // With a single folder, deletion is refused before anything on disk changes.
  EXPECT_FALSE(brprev.deletePrevsFolder(0));
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Warning: You can not delete last folder"});
  EXPECT_TRUE(fs::exists(brush / "Brprevs" / "Set" / "a.png"));

  // Rejected names: empty, a parent reference, a leading dot and a path separator.
  for (const wchar_t* bad : {L"", L"..", L".x", L"a/b"}) EXPECT_FALSE(brprev.createFolderForPrevs(bad));
  EXPECT_FALSE(brprev.createFolderForPrevs(L"Set")) << "exists";
  ASSERT_TRUE(brprev.createFolderForPrevs(L"Mine"));
  EXPECT_EQ(brprev.folderCount, 2);
  EXPECT_TRUE(fs::is_directory(brush / "Brprevs" / "Mine"));

  messages.shown.clear();
  EXPECT_TRUE(brprev.deletePrevsFolder(0));  // answered Yes
  EXPECT_EQ(messages.shown.at(0), "Delete folder: Are you sure? All brushes links to this folder icons will be lost");
  EXPECT_FALSE(fs::exists(brush / "Brprevs" / "Set"));
  EXPECT_EQ(std::count(brprev.folderNames.begin(), brprev.folderNames.end(), L"Set"), 0)
      << "the library and its icons were reloaded";
}

// A valid 16 x 16 grey icon next to a one-byte file that cannot be decoded.
TEST_F(Icons, CategoryIconsAreReadAtTheScan) {
  put(brush / "Groupicons" / "a.png", png(16, 16, 1));
  put(brush / "Groupicons" / "b.png", {'x'});
  prepareGroupicons();
  // The unreadable file still takes a slot; it gives one message and does not stop the scan.
  ASSERT_EQ(groupiconf.size(), 2u);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Application: cannot load groupicon"});
}

TEST(PackFile, ASetOfThreeFormsIsThirtyGoldenBytes) {
  // Form ids 1001, 1002 and 1003 sit at indices 0, 1 and 2.
  brformf.assign(3, _brform());
  for (int i = 0; i < 3; i++) brformf[size_t(i)].wri = 1001 + i;
  numberOfBrforms = 3;
  _pack p;
  p.slots[0] = 2, p.slots[1] = 0, p.slots[2] = 2;
  FILE* f = std::tmpfile();
  ASSERT_TRUE(writePackFile(f, p));
  // Version 142, slot count 3, a three-unit name, "set" as UTF-16LE, then the ids of forms 2, 0
  // and 2 (1003 = 0x3eb, 1001 = 0x3e9): 12 + 6 + 12 = 30 bytes.
  EXPECT_EQ(bytesOf(f), (std::vector<uint8_t>{142, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 's', 0, 'e', 0, 't', 0,
                                              0xeb, 3, 0, 0, 0xe9, 3, 0, 0, 0xeb, 3, 0, 0}));
  // Read back with form 1 gone: an unknown id gives form 0.
  brformf[2].wri = 5555;
  std::rewind(f);
  _pack q;
  q.name = L"old";
  ASSERT_TRUE(readPackFile(f, q));
  EXPECT_EQ(q.count, 3);
  // The name comes from the file and replaces the one the pack had.
  EXPECT_EQ(q.name, L"set");
  EXPECT_EQ(std::vector<int32_t>(q.slots, q.slots + 3), (std::vector<int32_t>{0, 0, 0}));
  std::fclose(f);
  brformf.clear(), numberOfBrforms = 0;
}

TEST_F(Icons, DamagedPackFilesAreSaidAndLeaveThePackAsItWas) {
  // Version 142, count 2, name length 1, 'p', then ids 1001 and 1002: 22 bytes.
  std::vector<uint8_t> good = {142, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'p', 0, 0xe9, 3, 0, 0, 0xea, 3, 0, 0};
  auto count = [&](int32_t n) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[4], &n, 4);
    return b;
  };
  std::vector<uint8_t> longName = good;
  // Sets the name length to 0xffff UTF-16 units, far more than the 22-byte file holds.
  longName[8] = 0xff, longName[9] = 0xff;
  const struct {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {count(0), "no forms"},
      {count(61), "more than 60 ids"},
      {count(-1), "negative count"},
      {count(2000000000), "huge count"},
      {longName, "name past the end"},
      {std::vector<uint8_t>(good.begin(), good.end() - 2), "ids cut short"},
      {{}, "empty file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    messages.shown.clear();
    put(brush / "Packs" / "P" / "a.dat", c.bytes);
    prepareBfpacks();
    // Pack 0 and the folder's pack are both listed; a failed read leaves pack 1 with the name
    // "set" and three slots, not with values half read.
    ASSERT_EQ(bfp.count(), 2);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Error: Can not load pack.dat"});
    EXPECT_EQ(bfp.packs[1].name, L"set");
    EXPECT_EQ(bfp.packs[1].count, 3);
  }
  messages.shown.clear();
  put(brush / "Packs" / "P" / "a.dat", good);
  prepareBfpacks();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(bfp.packs[1].name, L"p");
  EXPECT_EQ(bfp.packs[1].count, 2);
}

TEST_F(Icons, NewPacksAndTheirFolders) {
  prepareBfpacks();
  // With no pack folder yet, a new pack has nowhere to go.
  EXPECT_EQ(bfp.newPreset(0), -1);
  EXPECT_EQ(messages.shown, std::vector<std::string>{"Tessaro: You must create folder thirst"});

  brformf.assign(3, _brform());
  // Form 0 is marked absent, so a new pack fills its slots with form 1.
  for (int i = 0; i < 3; i++) brformf[size_t(i)].wri = 1001 + i, brformf[size_t(i)].present = i > 0;
  numberOfBrforms = 3;
  EXPECT_EQ(bfp.createFolderForPacks(L".x"), -1);
  ASSERT_EQ(bfp.createFolderForPacks(L"Mine"), 0);
  ASSERT_EQ(bfp.count(), 2) << "the folder comes with a first pack";
  const int n = bfp.newPreset(7);  // clamped to the folder there is
  ASSERT_EQ(n, 2);
  const _pack& p = bfp.packs[size_t(n)];
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(std::vector<int32_t>(p.slots, p.slots + 3), (std::vector<int32_t>{1, 1, 1})) << "the first present form";
  EXPECT_EQ(p.fileName.rfind(L"Mine/", 0), 0u);
  EXPECT_NE(p.fileName, bfp.packs[1].fileName);

  // Pack 0 is given a file name only to show that save still skips it.
  bfp.packs[0].fileName = L"Mine/zero.dat";
  ASSERT_TRUE(bfp.save());
  // Only packs 1 and 2 are written.
  EXPECT_EQ(files(brush / "Packs" / "Mine").size(), 2u);
  EXPECT_FALSE(fs::exists(brush / "Packs" / "Mine" / "zero.dat")) << "pack 0 is never written";

  bfp.current = 1;
  const fs::path first = brush / "Packs" / wstringToString(bfp.packs[1].fileName);
  // Deleting the current pack removes its file, marks it absent and makes pack 0 current.
  ASSERT_TRUE(bfp.deleteCurrentPreset());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(bfp.current, 0);
  EXPECT_EQ(bfp.packs[1].present, 0);

  // Removing the folder also marks the pack still inside it as absent.
  ASSERT_TRUE(bfp.deletePacksFolder(0));
  EXPECT_FALSE(fs::exists(brush / "Packs" / "Mine"));
  EXPECT_EQ(bfp.packs[2].present, 0);
}
