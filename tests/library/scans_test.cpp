// The resource scans at start-up: listing order, records and ids, the one reinstall of an empty
// collection, empty pack folders, and the checked names that become files or folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/_tsd-internal.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brprev.h"
#include "library/_groupicon.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Parent folders are made first. The default bytes are not an image, so any read of them as an
// image fails.
void touch(const fs::path& p, const std::string& bytes = "not an image") {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A small grey PNG: icons are read at once by their scans.
std::string png() {
  // A 4x4 single-channel image with every pixel at 128.
  std::vector<uint8_t> out;
  const std::vector<uint8_t> px(4 * 4, 128);
  tsdEncodePng(4, 4, 1, px.data(), out);
  return std::string(out.begin(), out.end());
}

// These are globals because reinstallLibraryKind is a plain function pointer. Only capture-free
// functions or lambdas fit it, so the counts cannot live in the fixture.
int reinstalls = 0;
std::vector<int> reinstalledKinds;
void countReinstall(int kind) { reinstalls++, reinstalledKinds.push_back(kind); }

// A fresh profile with an empty "Brush/" tree; reinstalls are counted, the loader is off.
struct Scans : ::testing::Test {
  tstest::TempProfile profile;
  tstest::CaptionedMessages messages;
  fs::path brush = profile.profile() / "Brush";
  // The pointer is saved when the fixture is constructed, before SetUp swaps in the counter.
  void (*const savedReinstall)(int) = reinstallLibraryKind;  // put back after each test
  void SetUp() override {
    // Mode 0 builds the whole tree, including the empty "Brush" folders, without installing any
    // library.
    createTessaroFolders(0);
    reinstalls = 0, reinstalledKinds.clear();
    reinstallLibraryKind = countReinstall;
    // The loader is off unless a test turns it on, so scans read images themselves.
    mthr.bgloader.enabled = 0;
  }
  void TearDown() override {
    reinstallLibraryKind = savedReinstall;
    mthr.bgloader.enabled = 0;
    for (auto& f : brformf) f.destructor();
    brformf.clear(), texturef.clear(), groupiconf.clear();
    // The lists and counts are reset so the next test's scan starts from nothing.
    numberOfBrforms = numberOfTextures = 0;
  }
};

std::vector<std::string> narrow(const std::vector<std::wstring>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(wstringToString(s));
  return out;
}

}  // namespace

TEST(NameValidator, RefusesWhatCannotBeOneFileName) {
  const struct {
    std::wstring name;
    bool ok;
    const char* why;
  } cases[] = {
      {L"Inks", true, "plain"},
      {L"my brush (2).png", true, "spaces, brackets and dots inside"},
      {L"Пастель", true, "letters beyond ASCII"},
      {L"", false, "empty"},
      {L"a/b", false, "would be a subfolder"},
      {L"a\\b", false, "a path separator elsewhere"},
      {L"a*", false, "a listing wildcard"},
      {std::wstring(L"a\0b", 3), false, "NUL cuts the name"},
      {L"tab\there", false, "control character"},
      {L".", false, "the folder itself"},
      {L"..", false, "the parent folder"},
      {L".hidden", false, "hidden, never listed again"},
      {std::wstring(256, L'a'), false, "longer than a file name may be"},
      {std::wstring(1, wchar_t(0xD800)), false, "half a character"},
  };
  // Each case's reason is printed on failure, so a table row names itself.
  for (const auto& c : cases) EXPECT_EQ(isValidFileName(c.name), c.ok) << c.why;
}

TEST_F(Scans, FormsInByteOrderWithDotNamesSkippedAndIdsFromTheirPaths) {
  for (const char* f : {"b/z.png", "b/B.png", "A/a.png", "a/x.png", "a/.x.png", "a/note.txt", ".hid/h.png"})
    touch(brush / "Brforms" / f);
  fs::create_directories(brush / "Brforms" / "empty");
  mthr.bgloader.enabled = 1;  // images are the loader's
  prepareBrforms();

  // Folders are in byte order, so "A" comes before "a". ".hid" is skipped, while "empty" is listed
  // even though it holds no form.
  EXPECT_EQ(narrow(brformFolderNames), (std::vector<std::string>{"A", "a", "b", "empty"}));
  EXPECT_EQ(numberOfBrformFolders, 4);
  ASSERT_EQ(numberOfBrforms, 4);
  const struct {
    const wchar_t* rel;
    const wchar_t* name;
    int folder;
  } want[] = {{L"A/a.png", L"a", 0}, {L"a/x.png", L"x", 1}, {L"b/B.png", L"B", 2}, {L"b/z.png", L"z", 2}};
  for (int i = 0; i < 4; i++) {
    const _brform& f = brformf[size_t(i)];
    EXPECT_EQ(f.relativePath, want[i].rel) << i;
    EXPECT_EQ(f.name, want[i].name) << i;
    EXPECT_EQ(f.folderIndex, want[i].folder) << i;
    EXPECT_EQ(f.wri, formWriFromPath(want[i].rel)) << i;
    EXPECT_EQ(f.present, 1) << i;
    EXPECT_EQ(f.fullPath, appPath(L"Brush/Brforms/") + want[i].rel) << i;
    EXPECT_TRUE(f.square.empty()) << "no image read by the scan while the loader is on";
  }
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(reinstalls, 0);

  // With the loader off, each of the four unreadable files gives one message, yet the record still
  // gets a non-empty square.
  mthr.bgloader.enabled = 0;  // no loader: the scan reads each image (here unreadable ones)
  prepareBrforms();
  ASSERT_EQ(numberOfBrforms, 4);
  EXPECT_FALSE(brformf[0].square.empty());
  EXPECT_EQ(messages.shown.size(), 4u);
}

TEST_F(Scans, MoreThanAHundredFoldersAreSaidOnceAndAllUsed) {
  // The names run from f1000 to f1100, all the same length, so byte order equals creation order
  // and form 100 lies in folder 100.
  for (int i = 0; i < 101; i++) touch(brush / "Brforms" / ("f" + std::to_string(1000 + i)) / "t.png");
  mthr.bgloader.enabled = 1;
  prepareBrforms();
  // Going past 100 folders is reported once, and all 101 folders are still scanned.
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Error: Error 100"}));
  EXPECT_EQ(numberOfBrformFolders, 101);
  EXPECT_EQ(numberOfBrforms, 101);
  EXPECT_EQ(brformf[100].folderIndex, 100);
}

TEST_F(Scans, AnEmptyCollectionIsReinstalledOnceThenKeepsOneHiddenBlankRecord) {
  fs::create_directories(brush / "Textures" / "Paper");  // folders without a file
  // A folder holding only a non-image leaves the collection empty, yet the folder is listed.
  touch(brush / "Textures" / "Paper" / "readme.txt");
  prepareTextures();
  EXPECT_EQ(reinstalledKinds, (std::vector<int>{kKindTextures}));
  EXPECT_EQ(narrow(texFolderNames), (std::vector<std::string>{"Paper"}));
  EXPECT_EQ(numberOfTextures, 0);
  ASSERT_EQ(texturef.size(), 1u);
  // After one reinstall that adds nothing, a single blank record with present 0 remains, and the
  // count stays 0.
  EXPECT_EQ(texturef[0].present, 0);

  // Every kind asks for its own factory set once.
  reinstalledKinds.clear();
  // The comma operator runs these left to right, which fixes the order of the expected kinds.
  prepareBrforms(), prepareGroupicons(), prepareBrprev();
  EXPECT_EQ(reinstalledKinds, (std::vector<int>{kKindForms, kKindCategoryIcons, kKindBrushIcons}));
  EXPECT_EQ(numberOfBrforms, 0);
  EXPECT_EQ(brformf.size(), 1u);
  EXPECT_EQ(brprev.count, 0);
  EXPECT_EQ(brprev.icons.size(), 1u);
  EXPECT_EQ(groupiconf.size(), 1u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Scans, AReinstallThatInstallsIsScannedAgain) {
  // A capture-free lambda converts to the function pointer. It writes a real PNG, so the rescan
  // after the reinstall finds one icon.
  reinstallLibraryKind = [](int kind) {
    countReinstall(kind);
    std::ofstream(wstringToString(appPath(L"Brush/Groupicons/Pencil.png"))) << png();
  };
  prepareGroupicons();
  // One call shows that a reinstall which installs something is followed by a rescan, not by a
  // second reinstall.
  EXPECT_EQ(reinstalls, 1);
  ASSERT_EQ(groupiconf.size(), 1u);
  EXPECT_EQ(groupiconf[0].path, L"Pencil.png");
  EXPECT_EQ(groupiconf[0].present, 1);
}

TEST_F(Scans, IconsSharingAnIdAreSaidInOneMessagePerScan) {
  for (const char* f : {"100500.png", "0100500.png", "200300.png", "00200300.png", "leaf.png"})
    touch(brush / "Groupicons" / f, png());
  prepareGroupicons();
  EXPECT_EQ(groupiconf.size(), 5u);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{
                                "error: Groupicons same names\n0100500.png = 100500.png\n00200300.png = 200300.png"}));

  messages.shown.clear();
  for (const char* f : {"Set/100500.png", "Set/0100500.png", "Other/leaf.png"}) touch(brush / "Brprevs" / f, png());
  prepareBrprev();
  EXPECT_EQ(brprev.count, 3);
  // "Other" sorts before "Set", so leaf.png gets folder 0 and the two Set icons get folder 1.
  EXPECT_EQ(narrow(brprev.folderNames), (std::vector<std::string>{"Other", "Set"}));
  std::vector<int32_t> folders;
  for (const _brprevbuf& icon : brprev.icons) folders.push_back(icon.folderIndex);
  EXPECT_EQ(folders, (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(messages.shown,
            (std::vector<std::string>{"error: Brprevss same names\nSet/0100500.png = Set/100500.png"}));
}

TEST_F(Scans, PacksStartAtOneAndOnlyEmptyPackFoldersAreRemoved) {
  fs::create_directories(brush / "Packs" / "A empty");
  touch(brush / "Packs" / "B notes" / "readme.txt");
  touch(brush / "Packs" / "C" / "two.dat");
  touch(brush / "Packs" / "C" / "one.dat");
  // "A empty" holds nothing, "B notes" holds only a non-pack file, and "C" holds two packs.
  prepareBfpacks();
  EXPECT_FALSE(fs::exists(brush / "Packs" / "A empty"));
  EXPECT_TRUE(fs::exists(brush / "Packs" / "B notes" / "readme.txt"));
  ASSERT_EQ(bfp.count(), 3);
  // Slot 0 is not a pack; C's packs take slots 1 and 2 in byte order, with "one" before "two".
  // count() includes slot 0.
  EXPECT_EQ(bfp.packs[1].fileName, L"C/one.dat");
  EXPECT_EQ(bfp.packs[1].folderIndex, 2);
  EXPECT_EQ(bfp.packs[2].fileName, L"C/two.dat");
  ASSERT_EQ(bfp.folders.size(), 3u);  // the removed folder stays listed for this run, closed
  EXPECT_FALSE(bfp.folders[0].open);
  EXPECT_FALSE(bfp.folders[1].open);
  // Only the folder with packs is open. "B notes" stays closed but present.
  EXPECT_TRUE(bfp.folders[2].open);
  EXPECT_EQ(bfp.folders[0].present, 0);
  EXPECT_EQ(bfp.folders[1].present, 1) << "still there for new packs";

  fs::remove_all(brush / "Packs");
  fs::create_directories(brush / "Packs");
  prepareBfpacks();
  // With no packs at all, only slot 0 remains, so count() is 1.
  EXPECT_EQ(bfp.count(), 1);
}
