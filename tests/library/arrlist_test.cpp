// The user's order of texture and form folders and files: the list files, their reconciliation
// with what the scans find, moves and renames on disk.
//
// Orders are written as the library lists draw them: folders by their number, each with its files
// by number, files as their stem: "b[z] a[x y]". Stored lists use the same notation, where a name
// may carry an explicit number ("a=7[x=3 y=3]"); without one, the place in the text is the number.
// Stored folders are written in reverse, so equal numbers keep the reversed (stored) order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "library/_arrlist.h"
#include "library/_brform.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// "a=7[x=3 y]" into folder entries; file names become "folder/stem.png".
std::vector<_foldarrange> parseOrder(const std::string& text) {
  // Builds the folders in text order. A folder's number is its "=n" value, or else its index in
  // the result, and each file's number is its "=n" or its index within the folder. The second
  // field of every file is 0. For example, "b[z] a=7[x=3 y]" gives b numbered 0 holding b/z.png
  // numbered 0, and a numbered 7 holding a/x.png numbered 3 and a/y.png numbered 1.
  std::vector<_foldarrange> out;
  // Splits a token at '='. The text before it becomes the name, and the number after it is
  // returned; with no '=' the given place is returned.
  auto named = [](const std::string& token, int32_t place, std::string& name) {
    const size_t eq = token.find('=');
    name = token.substr(0, eq);
    return eq == std::string::npos ? place : int32_t(std::stoi(token.substr(eq + 1)));
  };
  size_t at = 0;
  // Each round reads one folder, from its name up to '[' and its files up to the next ']', so
  // every folder needs brackets, even when it is empty.
  while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
    const size_t open = text.find('[', at), close = text.find(']', open);
    _foldarrange& f = out.emplace_back();
    std::string name;
    // The folder was just appended, so out.size() - 1 is its place in the text.
    f.arrange = named(text.substr(at, open - at), int32_t(out.size() - 1), name);
    f.name = stringToWstring(name);
    std::istringstream files(text.substr(open + 1, close - open - 1));
    for (std::string token; files >> token;) {
      std::string stem;
      const int32_t n = named(token, int32_t(f.files.size()), stem);
      // A plain stem gets the folder's name as a prefix, so "x" in folder "a" becomes "a/x". A
      // stem that already holds '/' is kept as written, which lets a stored entry name a file of
      // another folder.
      const std::wstring rel = stem.find('/') == std::string::npos ? f.name + L"/" + stringToWstring(stem) : stringToWstring(stem);
      f.files.push_back({n, 0, rel + L".png"});
    }
    // Resumes after ']'; the next round skips the spaces before the next folder name.
    at = close + 1;
  }
  return out;
}

// The list as the library draws it.
std::string drawnOrder(const _arrangelist& list) {
  // Asks the list which folder holds each number from 0 to the folder count minus 1, then which
  // file holds each number within that folder. A number nobody holds ends the string with a
  // marker, so a gap in the numbering shows up in the compared text.
  std::string out;
  for (int a = 0; a < int(list.folders.size()); a++) {
    const int f = list.findFoldIdByArrange(a);
    if (f == kArrangeNotFound) return out + " <no folder " + std::to_string(a) + ">";
    out += (out.empty() ? "" : " ") + wstringToString(list.folders[size_t(f)].name) + "[";
    for (int k = 0; k < int(list.folders[size_t(f)].files.size()); k++) {
      const int i = list.findFiles_i_ByArrange(f, k);
      if (i == kArrangeNotFound) return out + " <no file " + std::to_string(k) + ">";
      const std::wstring& rel = list.folders[size_t(f)].files[size_t(i)].name;
      // Only the stem is drawn: "a/x.png" is shown as "x".
      out += (k ? " " : "") + wstringToString(deleteExtensionFromPath(getFilenameFromPath(rel)));
    }
    out += "]";
  }
  return out;
}

// A profile whose texture and form folders hold the files named, scanned with the loader on.
struct Arrange : ::testing::Test {
  // Each test gets a temporary profile, and the messages shown during the test are collected in
  // messages.shown.
  tstest::TempProfile profile;
  tstest::CaptionedMessages messages;
  fs::path textures = profile.profile() / "Brush" / "Textures";
  fs::path forms = profile.profile() / "Brush" / "Brforms";
  void (*const savedReinstall)(int) = reinstallLibraryKind;  // put back after each test
  void SetUp() override {
    createTessaroFolders(0);
    // A do-nothing hook stands in while the test runs; TearDown puts the saved one back.
    reinstallLibraryKind = [](int) {};
    mthr.bgloader.enabled = 1;  // the scans leave the images alone
    brushf.clear();
  }
  void TearDown() override {
    // Clears every global that the library code fills, so the next test starts with no brushes,
    // resources or lists.
    reinstallLibraryKind = savedReinstall;
    mthr.bgloader.enabled = 0;
    brushf.clear();
    texturef.clear(), brformf.clear();
    numberOfTextures = numberOfBrforms = 0;
    texarr.folders.clear(), brformsarr.folders.clear();
  }
  // "a/x b/y" as files; a name ending in "/" is an empty folder.
  void disk(const fs::path& root, const std::string& files) {
    std::istringstream in(files);
    for (std::string f; in >> f;) {
      if (f.back() == '/') {
        fs::create_directories(root / f);
        continue;
      }
      fs::create_directories((root / f).parent_path());
      std::ofstream(root / (f + ".png")) << f;
    }
  }
  void storeTextureList(const std::string& order) {
    std::vector<_foldarrange> list = parseOrder(order);
    std::reverse(list.begin(), list.end());  // the vector order of a file carries no meaning
    // Written where prepareTextures reads the stored texture order, as the first reconciliation
    // case shows when its stored order comes back.
    FILE* f = _wfopen(appPath(L"Data/texarr.dat"), L"wb");
    ASSERT_TRUE(f && writeArrangeList(f, list));
    std::fclose(f);
  }
  // Finds a texture by its relative path and returns its index among the loaded textures, or -1
  // when none matches.
  int texture(const std::string& rel) {
    for (int i = 0; i < numberOfTextures; i++)
      if (texturef[size_t(i)].relativePath == stringToWstring(rel + ".png")) return i;
    return -1;
  }
};

}  // namespace

// The size comes from ftell after the write; the file is rewound and read back whole before it is
// compared byte by byte.
TEST(ArrangeListFile, SmallListHasItsGoldenBytes) {
  std::vector<_foldarrange> list = {{1, L"a", {{0, 2, L"a/x"}}}, {0, L"b", {}}};
  FILE* f = std::tmpfile();
  ASSERT_TRUE(writeArrangeList(f, list));
  std::vector<uint8_t> got(size_t(std::ftell(f)));
  std::rewind(f);
  ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
  std::fclose(f);
  const std::vector<uint8_t> want = {
      230, 0, 0, 0, 2, 0, 0, 0,                     // version, two folders
      1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 1, 0, 0, 0,   // number 1, "a", one file
      0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'a', 0, '/', 0, 'x', 0,  // number 0, resource 2, "a/x"
      0, 0, 0, 0, 1, 0, 0, 0, 'b', 0, 0, 0, 0, 0,   // number 0, "b", no files
  };
  EXPECT_EQ(got, want);
}

// The loop checks each texture's number within its folder. Only index 3 has number 1, since b is
// the only folder that holds two files.
TEST_F(Arrange, WithoutAListFileTheScanOrderIsShown) {
  disk(textures, "b/z b/y A/q a/x");
  prepareTextures();
  EXPECT_EQ(drawnOrder(texarr), "A[q] a[x] b[y z]");
  EXPECT_TRUE(messages.shown.empty());
  for (int i = 0; i < numberOfTextures; i++) EXPECT_EQ(texarr.getTextureArrange(i), i == 3 ? 1 : 0) << i;
}

// Each case wipes the texture folder, lays out the disk, stores the list and scans again. The
// shown order must match, and proverka must report no mismatch. In the renumbering case both
// folders claim 500. The file stores a first because folders are written in reverse, so a takes 0
// and b takes 1. Within b, z and y both claim 7 and keep their stored order, z then y.
TEST_F(Arrange, StoredOrderIsReconciledWithTheDisk) {
  const struct {
    const char* stored;
    const char* onDisk;
    const char* shown;
    const char* why;
  } cases[] = {
      {"b[z y] a[x]", "a/x b/y b/z", "b[z y] a[x]", "the stored order comes back"},
      {"b[z y] a[x]", "a/x a/w b/y b/z c/v", "b[z y] a[x w] c[v]", "added folder and file show last"},
      {"a[x y z]", "a/x a/q a/z", "a[x z q]", "a file renamed on disk loses its place"},
      {"c[u] a[x] b[y]", "a/x b/y", "a[x] b[y]", "a removed folder goes, the others close up"},
      {"b[] a[y x] a[]", "a/x a/y b/", "a[x y] b[]", "a folder named twice gives the scan order"},
      {"b=500[z=7 y=7] a=500[x=-4 w=1000]", "a/x a/w b/y b/z", "a[x w] b[z y]",
       "repeated and out-of-range numbers are renumbered in stored order"},
      {"a[x b/y x]", "a/x b/y", "a[x] b[y]", "an entry naming another folder's file or a file twice drops"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::error_code ec;
    fs::remove_all(textures, ec);
    fs::create_directories(textures);
    disk(textures, c.onDisk);
    storeTextureList(c.stored);
    prepareTextures();
    EXPECT_EQ(drawnOrder(texarr), c.shown);
    EXPECT_FALSE(texarr.proverka()) << "the reconciled list matches the resources";
  }
  EXPECT_TRUE(messages.shown.empty());
}

// The good bytes are a list written for the same folders, in an order other than the scan order,
// so falling back to the scan order can be seen.
TEST_F(Arrange, DamagedListFilesAreRefusedWithAMessageAndTheScanOrderIsUsed) {
  disk(forms, "a/x a/y b/z");
  std::vector<uint8_t> good;
  {
    FILE* f = std::tmpfile();
    writeArrangeList(f, parseOrder("b[z] a[y x]"));
    good.resize(size_t(std::ftell(f)));
    std::rewind(f);
    ASSERT_EQ(std::fread(good.data(), 1, good.size(), f), good.size());
    std::fclose(f);
  }
  // Overwrites four bytes at the given offset with v in host byte order.
  auto with = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  const struct {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {std::vector<uint8_t>(good.begin(), good.end() - 3), "cut short"},
      {with(4, 0x7fffffff), "folder count past the end"},
      {with(4, -2), "negative folder count"},
      {with(12, 0x40000000), "folder name length past the end"},
      {with(18, 1000000), "file count past the end"},
      {{1, 2, 3}, "no header"},
  };
  // messages.shown is cleared for each case, so each damaged file must give exactly one message.
  // rfind with start 0 checks that the message begins with the given text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    messages.shown.clear();
    std::ofstream(profile.profile() / "Data" / "brformsarr.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    prepareBrforms();
    EXPECT_EQ(drawnOrder(brformsarr), "a[x y] b[z]");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].rfind("Can not load brformsarr.dat", 0), 0u) << messages.shown[0];
  }
}

// CaptureStdout catches what proverka prints. A matching list prints nothing and keeps the stored
// order. A mismatch prints the list's name and falls back to the scan order.
TEST_F(Arrange, ProverkaRebuildsAListThatNoLongerMatchesAndSaysSo) {
  disk(textures, "a/x a/y b/z");
  storeTextureList("b[z] a[y x]");
  prepareTextures();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(texarr.proverka());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(drawnOrder(texarr), "b[z] a[y x]");

  // Only the entry in memory is renamed. In the scan order that follows, "w" takes y's place.
  texturef[size_t(texture("a/y"))].relativePath = L"a/w.png";  // renamed behind the list's back
  testing::internal::CaptureStdout();
  EXPECT_TRUE(texarr.proverka());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "reset texarr");
  EXPECT_EQ(drawnOrder(texarr), "a[x w] b[z]") << "the scan order";

  prepareBrforms();                  // no forms, no folders
  brformsarr.folders.push_back({});  // one folder too many
  testing::internal::CaptureStdout();
  EXPECT_TRUE(brformsarr.proverka());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "reset brformsarr");
}

// swapTexturesFolder takes folder entry indexes, not places. The first call moves entry "a" to d's
// place 3, and b, c and d move up one place each.
TEST_F(Arrange, FoldersMoveAndComeBack) {
  disk(textures, "a/1 b/2 c/3 d/4 e/5");
  prepareTextures();
  ASSERT_TRUE(texarr.swapTexturesFolder(0, 3));
  EXPECT_EQ(drawnOrder(texarr), "b[2] c[3] d[4] a[1] e[5]");
  ASSERT_TRUE(texarr.swapTexturesFolder(0, 2));  // "a" (entry 0) sits at place 3, "c" (entry 2) at 1
  EXPECT_EQ(drawnOrder(texarr), "b[2] a[1] c[3] d[4] e[5]");
  ASSERT_TRUE(texarr.swapTexturesFolder(0, 1));
  EXPECT_EQ(drawnOrder(texarr), "a[1] b[2] c[3] d[4] e[5]");
  // There is no entry 5, so the move is refused.
  EXPECT_FALSE(texarr.swapTexturesFolder(0, 5));
  // Saved: the next start shows the same order.
  texarr.swapTexturesFolder(4, 0);
  // Scanning again reads the saved list, so every move must have been written to disk.
  prepareTextures();
  EXPECT_EQ(drawnOrder(texarr), "e[5] a[1] b[2] c[3] d[4]");
}

// swapTextures takes texture indexes, and the first file moves to the second's place. For "a/1"
// onto "a/4", 1 goes to place 3 and 2, 3 and 4 each move up one place.
TEST_F(Arrange, MovesInsideAFolderShiftTheFilesBetween) {
  const struct {
    const char* a;
    const char* b;
    const char* shown;
  } cases[] = {
      {"a/1", "a/4", "a[2 3 4 1 5]"},  // down: the ones between move up
      {"a/4", "a/1", "a[4 1 2 3 5]"},  // up: the ones between move down
      {"a/3", "a/3", "a[1 2 3 4 5]"},
  };
  disk(textures, "a/1 a/2 a/3 a/4 a/5");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + std::string(" onto ") + c.b);
    prepareTextures();
    texarr.init();
    ASSERT_TRUE(texarr.swapTextures(texture(c.a), texture(c.b)));
    EXPECT_EQ(drawnOrder(texarr), c.shown);
    EXPECT_TRUE(fs::exists(textures / (std::string(c.a) + ".png"))) << "no file is touched";
  }
}

// A move into another folder moves the file on disk, and it renames every name that points to it
// in the brush and preset lists, each repeat included. It updates the form's path, folder index
// and full path, and marks only the brushes it changed.
TEST_F(Arrange, AMoveIntoAnotherFolderMovesTheFileAndRepointsTheBrushes) {
  disk(forms, "a/x a/y a/z b/ c/p c/q");
  prepareBrforms();
  _brush& user = brushf.emplace_back();
  user.ownForms.names = {L"a/y.png", L"c/p.png", L"a/y.png"};
  user.presets.emplace_back().ownForms.names = {L"a/y.png"};
  _brush& other = brushf.emplace_back();
  other.ownForms.names = {L"a/x.png"};
  const int y = [&] {
    for (int i = 0; i < numberOfBrforms; i++)
      if (brformf[size_t(i)].relativePath == L"a/y.png") return i;
    return -1;
  }();

  // With true, the second argument is a folder entry: 1 is "b".
  ASSERT_TRUE(brformsarr.swapBrforms(y, 1, true));  // onto the empty folder "b"
  EXPECT_EQ(drawnOrder(brformsarr), "a[x z] b[y] c[p q]");
  EXPECT_EQ(brformsarr.getBrformArrange(y), 0);
  EXPECT_FALSE(fs::exists(forms / "a" / "y.png"));
  EXPECT_TRUE(fs::exists(forms / "b" / "y.png"));
  EXPECT_EQ(brformf[size_t(y)].relativePath, L"b/y.png");
  EXPECT_EQ(brformf[size_t(y)].folderIndex, 1);
  EXPECT_EQ(brformf[size_t(y)].fullPath, appPath(L"Brush/Brforms/b/y.png"));
  EXPECT_EQ(user.ownForms.names, (std::vector<std::wstring>{L"b/y.png", L"c/p.png", L"b/y.png"}));
  EXPECT_EQ(user.presets[0].ownForms.names, (std::vector<std::wstring>{L"b/y.png"}));
  EXPECT_TRUE(user.changed) << "so that the next save writes the new name";
  EXPECT_FALSE(other.changed);

  // Onto "c/p", below it; "c" already holds a "y.png": the moved file takes "y (1).png".
  disk(forms, "c/y");
  // Here the second argument is a form index, and the trailing true places the moved form below
  // it, as the comment above says.
  ASSERT_TRUE(brformsarr.swapBrforms(y, [&] {
    for (int i = 0; i < numberOfBrforms; i++)
      if (brformf[size_t(i)].relativePath == L"c/p.png") return i;
    return -1;
  }(), false, true));
  EXPECT_EQ(drawnOrder(brformsarr), "a[x z] b[] c[p y (1) q]");
  // disk wrote "c/y" into that file, so its first byte 'c' shows the file there was not
  // overwritten.
  EXPECT_EQ(std::ifstream(forms / "c" / "y.png").rdbuf()->sgetc(), 'c') << "the file there is kept";
  EXPECT_TRUE(fs::exists(forms / "c" / "y (1).png"));
  EXPECT_EQ(user.ownForms.names[0], L"c/y (1).png");

  // Saved: the next start finds the same order (the file "c/y.png" shows last as a new one).
  prepareBrforms();
  EXPECT_EQ(drawnOrder(brformsarr), "a[x z] b[] c[p y (1) q y]");
}

// With the file gone from disk the move fails, and the order, folder index and brush names all
// stay as they were.
TEST_F(Arrange, AMoveWhoseFileCannotMoveChangesNothing) {
  disk(textures, "a/x a/y b/z");
  prepareTextures();
  _brush& user = brushf.emplace_back();
  user.ownTextures.names = {L"a/x.png"};
  fs::remove(textures / "a" / "x.png");  // gone behind the program's back
  EXPECT_FALSE(texarr.swapTextures(texture("a/x"), texture("b/z")));
  EXPECT_EQ(drawnOrder(texarr), "a[x y] b[z]");
  EXPECT_EQ(texturef[size_t(texture("a/x"))].folderIndex, 0);
  EXPECT_EQ(user.ownTextures.names[0], L"a/x.png");
  EXPECT_FALSE(user.changed);
  EXPECT_EQ(messages.shown.size(), 1u) << "the copy says why";
}

// Each refused name leaves the path, the file on disk and the brush flags as they were. "y" is
// refused because the folder already has a file by that name; the others are empty, leave the
// folder, start with a dot or hold '*'.
TEST_F(Arrange, RenamesTakeFreeValidNamesOnly) {
  disk(textures, "a/x a/y");
  prepareTextures();
  const int x = texture("a/x");
  _brush& user = brushf.emplace_back();
  user.textureIndex = x;
  brushf.emplace_back().textureIndex = texture("a/y");
  brushf[1].ownTextures.names = {L"a/y.png", L"a/x.png"};
  for (const wchar_t* refused : {L"y", L"", L"../x", L".hidden", L"a*b"}) {
    EXPECT_FALSE(texarr.renameTexture(x, refused)) << wstringToString(refused);
    EXPECT_EQ(texturef[size_t(x)].relativePath, L"a/x.png");
    EXPECT_TRUE(fs::exists(textures / "a" / "x.png"));
    EXPECT_FALSE(user.changed);
  }
  // The accepted rename changes the file on disk, the texture's path and name, and every brush
  // list entry that named it. It keeps the texture's place, so the list still matches.
  ASSERT_TRUE(texarr.renameTexture(x, L"paper"));
  EXPECT_TRUE(fs::exists(textures / "a" / "paper.png"));
  EXPECT_FALSE(fs::exists(textures / "a" / "x.png"));
  EXPECT_EQ(texturef[size_t(x)].relativePath, L"a/paper.png");
  EXPECT_EQ(texturef[size_t(x)].name, L"paper");
  EXPECT_EQ(drawnOrder(texarr), "a[paper y]") << "keeps its place";
  EXPECT_FALSE(texarr.proverka());
  EXPECT_EQ(brushf[1].ownTextures.names, (std::vector<std::wstring>{L"a/y.png", L"a/paper.png"}));
}

// Every lookup answers kArrangeNotFound (-3) when nothing fits: a folder number out of range or
// negative, an empty or missing folder, a file number past the end, or a texture index with no
// texture.
TEST_F(Arrange, QueriesAnswerMinusThreeForNothing) {
  disk(textures, "a/x b/");
  prepareTextures();
  EXPECT_EQ(kArrangeNotFound, -3);
  EXPECT_EQ(texarr.findFoldIdByArrange(2), -3);
  EXPECT_EQ(texarr.findFoldIdByArrange(-1), -3);
  EXPECT_EQ(texarr.findFiles_i_ByArrange(1, 0), -3) << "empty folder";
  EXPECT_EQ(texarr.findFiles_i_ByArrange(7, 0), -3) << "no such folder";
  EXPECT_EQ(texarr.findFiles_id_ByArrange(0, 1), -3);
  EXPECT_EQ(texarr.findFiles_id_ByArrange(0, 0), 0);
  EXPECT_EQ(texarr.getTextureArrange(1), -3);
  EXPECT_EQ(texarr.getTextureArrange(-1), -3);
}
