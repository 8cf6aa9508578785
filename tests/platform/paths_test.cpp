/*
 * Checks how the platform layer builds profile and resource paths, splits path strings, lists
 * folders in byte order, and keeps deletions and typed names inside the profile. It also covers
 * basic file helpers and random file names. TempProfile and TempDir from the test support give
 * each test fresh folders, and the profile tests expect macProfilePath to follow the data home
 * that TempProfile supplies. ScriptedDialogs swaps the global dialog provider for its lifetime, so
 * refusals can be counted and read instead of shown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

// Converts a path through its narrow string, so non-UTF-8 names go through the same conversion as
// in production code.
static std::wstring W(const fs::path& p) { return stringToWstring(p.string()); }
static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Answers every dialog with a fixed button and records what was asked.
struct ScriptedDialogs {
  std::vector<DialogRequest> asked;
  // The button returned to every request; a test may change it between calls.
  int button = 1;
  DialogProvider old;
  ScriptedDialogs() {
    old = setDialogProvider([this](const DialogRequest& r) {
      asked.push_back(r);
      DialogAnswer a;
      a.button = button;
      return a;
    });
  }
  ~ScriptedDialogs() { setDialogProvider(old); }
};

TEST(Paths, ProfileFolderFollowsXdgDataHome) {
  tstest::TempProfile prof;
  // The expected profile folder ends with a slash, and appPath appends relative names to it
  // directly.
  std::wstring expect = W(prof.dataHome()) + L"/Tessaro Studio/";
  EXPECT_EQ(macProfilePath(), expect);
  EXPECT_EQ(appPath(L"Data/opt.dat"), expect + L"Data/opt.dat");
  // appPath also leaves its last result in the global strPath, which is checked again after two
  // more calls.
  EXPECT_EQ(strPath, expect + L"Data/opt.dat");
  std::wstring a = appPath(L"Data/a.dat"), b = appPath(L"Data/b.dat");
  EXPECT_NE(a, b);  // each call has its own result
  EXPECT_EQ(strPath, b);
  GETProfilePath();
  EXPECT_EQ(profilePath, expect);
  EXPECT_TRUE(fs::is_directory(prof.profile()));
  {
    // A nested TempProfile changes the result at once, so appPath does not keep the earlier data
    // home.
    tstest::TempProfile other;
    EXPECT_EQ(appPath(L"x"), W(other.dataHome()) + L"/Tessaro Studio/x");
  }
  // A relative XDG_DATA_HOME is not valid and falls back to the home folder.
  setenv("XDG_DATA_HOME", "relative/dir", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The fallback is checked only when HOME is set and absolute; otherwise the expected path is not
  // defined.
  if (!home.empty() && home[0] == '/') {
    EXPECT_EQ(macProfilePath(), stringToWstring(home) + L"/.local/share/Tessaro Studio/");
  }
}

TEST(Paths, ResourceNamesJoinWithoutSeparator) {
  std::wstring folder = macResourceFolder();
  ASSERT_FALSE(folder.empty());
  // The folder has no trailing slash, so the names passed in begin with their own slash.
  EXPECT_NE(folder.back(), L'/');
  EXPECT_EQ(getExePath(L"/Defaults/ccor.tsrcc"), folder + L"/Defaults/ccor.tsrcc");
  EXPECT_EQ(appPathExe(L"/loading.png"), folder + L"/loading.png");
  EXPECT_EQ(strPath, folder + L"/loading.png");
}

TEST(Paths, TakingPathsApart) {
  // Pairs a function pointer with a label so that a failure names the function that was tested.
  struct Case {
    std::wstring (*fn)(const std::wstring&);
    const char* name;
    std::wstring in, out;
  } cases[] = {
      {getFilenameFromPath, "filename", L"a/b/c.png", L"c.png"},
      {getFilenameFromPath, "filename", L"c.png", L"c.png"},
      {getFilenameFromPath, "filename", L"dir/name\nmore/text", L"name"},
      {getFilenameFromPath, "filename", L"C:\\x\\y.tsd", L"y.tsd"},
      {deleteFilenameFromPath, "folder", L"a/b/c.png", L"a/b/"},
      {deleteFilenameFromPath, "folder", L"c.png", L""},
      {deleteFilenameFromPath_withSlash, "folder/", L"a/b/c.png", L"a/b"},
      {deleteFilenameFromPath_withSlash, "folder/", L"c.png", L""},
      {getFolderFromPathstring, "first", L"Brush/Settings/x.dat", L"Brush"},
      {getFolderFromPathstring, "first", L"plain", L"plain"},
      {deleteExtensionFromPath, "noext", L"my.folder/file", L"my"},
      {deleteExtensionFromPath, "noext", L"file", L"file"},
      {deleteExtensionFromPath, "noext", L".hidden", L".hidden"},
      {deleteExtensionFromPath, "noext", L"", L""},
      {deleteExtensionFromPath, "noext", L"a/portrait.tsd", L"a/portrait"},
      {getExtensionFromPath, "ext", L"a.png", L".png"},
      {getExtensionFromPath, "ext", L"Brush/Textures/*", L"Brush/Textures/*"},
      {getExtensionFromPath, "ext", L".hidden", L".hidden"},
      {getExtensionFromPath_nodot, "ext-", L"a.png", L"png"},
      {getExtensionFromPath_nodot, "ext-", L"Brush/Textures/*", L""},
  };
  // Among the cases: getFilenameFromPath stops at a newline and accepts backslashes;
  // deleteExtensionFromPath cuts at the first dot even inside a folder name ("my.folder/file"
  // gives "my") but keeps a leading-dot name whole; getExtensionFromPath returns the whole input
  // when there is no dot.
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.name << " of " << wstringToString(c.in);
  std::wstring p = L"x/y\\z.dat";
  // otrezatPath edits its argument in place and keeps what follows the last separator, whether '/'
  // or '\\'.
  otrezatPath(p);
  EXPECT_EQ(p, L"z.dat");
}

TEST(Listings, FilterHiddenEntriesAndByteOrder) {
  tstest::TempDir dir;
  // Names cover a hidden file, upper case, a double extension, a non-matching extension, and bytes
  // outside ASCII, one of which is not UTF-8.
  for (const char* n : {"b.png", "a.dat", ".c.dat", "Z.dat", "\xC3\xA9.dat", "a.dat.bak", "\xFF\xFE.dat"})
    touch(dir.path() / n);
  fs::create_directory(dir.path() / "d.dat");
  fs::create_directory(dir.path() / "sub");

  std::wstring pattern = W(dir.path()) + L"/*.dat";
  std::vector<std::wstring> names = createFileList(pattern);
  // byte order: upper case before lower case before non-ASCII; folders count like files; the
  // extension is matched at the end only
  std::vector<std::wstring> expect = {L"Z.dat", L"a.dat", L"d.dat", L"\xE9.dat", stringToWstring("\xFF\xFE.dat")};
  EXPECT_EQ(names, expect);
  EXPECT_EQ(countupFilesInFolder(pattern), 5);
  // A name that is not UTF-8 converts back to the same bytes and can be opened.
  EXPECT_TRUE(FileExistsWchar(W(dir.path()) + L"/" + names.back()));

  _filelist fl;
  createFileList(W(dir.path()), fl);  // no "*": every entry that is not hidden
  // Eight entries: seven files and two folders, less the hidden .c.dat.
  EXPECT_EQ(fl.size(), 8u);
  EXPECT_TRUE(createFileList(W(dir.path()) + L"/sub/*").empty());  // a filter without a dot matches nothing
  EXPECT_TRUE(createFileList(W(dir.path()) + L"/missing/*.dat").empty());
  EXPECT_EQ(countupFilesInFolder(W(dir.path()) + L"/missing/*.dat"), 0);
}

TEST(Listings, FolderList) {
  tstest::TempDir dir;
  fs::create_directory(dir.path() / "b");
  fs::create_directory(dir.path() / "a");
  fs::create_directory(dir.path() / ".hidden");
  touch(dir.path() / "c");
  _filelist fl;
  int count = -1;
  // count starts at -1 so the test shows it is written. The hidden folder and the plain file c are
  // left out, and the names come back sorted.
  createFolderList(W(dir.path()) + L"/*", fl, count);
  EXPECT_EQ(fl.names, (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(count, 2);
  // A pattern with no folder part yields a count of 0.
  createFolderList(L"nofolderpart", fl, count);
  EXPECT_EQ(count, 0);
}

TEST(Folders, DeleteFolderFullStaysInsideTheProfile) {
  tstest::TempProfile prof;
  tstest::TempDir outside;
  ScriptedDialogs dialogs;
  touch(outside.path() / "precious.txt");

  fs::path victim = prof.profile() / "Brush" / "Old";
  fs::create_directories(victim / "inner");
  touch(victim / ".hidden");
  touch(victim / "inner" / "f.dat");
  // A link inside the folder that leads outside checks that recursion removes the link itself
  // instead of descending into its target.
  fs::create_directory_symlink(outside.path(), victim / "link");
  // A trailing slash on the folder is accepted.
  EXPECT_TRUE(DeleteFolderFULL(W(victim) + L"/"));
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));  // the link was removed, not followed
  EXPECT_TRUE(dialogs.asked.empty());

  // Outside the profile, or the profile itself: refused with the message.
  for (const fs::path& p : {outside.path(), prof.profile(), prof.profile() / ".." / ".." })
  {
    dialogs.asked.clear();
    EXPECT_FALSE(DeleteFolderFULL(W(p)));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, "Can not delete folder at:");
    EXPECT_EQ(dialogs.asked[0].type, 0);
  }
  EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
  // A link to an outside folder, named as the folder to delete: only the link goes.
  fs::create_directories(prof.profile() / "Brush");
  fs::create_directory_symlink(outside.path(), prof.profile() / "Brush" / "ln");
  // The call succeeds, but only the link itself is removed.
  EXPECT_TRUE(DeleteFolderFULL(W(prof.profile() / "Brush" / "ln")));
  EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
}

TEST(Folders, ATypedNameMakesAPathOnlyInsideTheProfile) {
  tstest::TempProfile prof;
  tstest::TempDir outside;
  const fs::path brush = prof.profile() / "Brush";
  fs::create_directories(brush / "Real");
  fs::create_directory_symlink(outside.path(), brush / "Away");
  fs::create_directory_symlink(brush / "Real", brush / "Near");
  const std::wstring b = W(brush);
  // profileChildPath returns folder + "/" + name, or an empty string when the result would not be
  // a plain child inside the profile.
  struct Case {
    std::wstring folder, name, want;
  } cases[] = {
      {b, L"Sketches", b + L"/Sketches"},
      {b + L"/", L"Sketches", b + L"/Sketches"},
      {b, L"Real", b + L"/Real"},  // an existing folder of the profile
      {b, L"Near", b + L"/Near"},  // a link that stays inside
      {b, L"Away", L""},           // a link leading out of the profile
      {b, L"..", L""},
      {b, L".", L""},
      {b, L".cfg", L""},
      {b, L"a/b", L""},
      {b, L"a\\b", L""},
      {b, L"a\nb", L""},
      {b, std::wstring(256, L'n'), L""},
      {b, L"", L""},
      {L"", L"Sketches", L""},
      {b + L"/Away", L"Sketches", L""},       // inside a folder that is really elsewhere
      {W(outside.path()), L"Sketches", L""},  // a folder outside the profile
      {W(prof.profile()) + L"/../..", L"x", L""},  // climbing out of the profile
  };
  for (const Case& c : cases)
    EXPECT_EQ(profileChildPath(c.folder, c.name), c.want) << wstringToString(c.folder + L" + " + c.name);
}

TEST(Folders, FileOperationsAndSizes) {
  tstest::TempDir dir;
  std::wstring d = W(dir.path());
  EXPECT_TRUE(myCreateFolder(d + L"/new"));
  EXPECT_FALSE(myCreateFolder(d + L"/a/b"));  // parents are not created
  EXPECT_TRUE(isDirectoryExists(d + L"/new"));
  EXPECT_FALSE(isDirectoryExists(d + L"/none"));
  ASSERT_TRUE(writeWholeFile(d + L"/f.dat", "12345", 5));
  EXPECT_EQ(myGetFileSize(d + L"/f.dat"), 5u);
  EXPECT_GT(getFileDateTime(d + L"/f.dat"), 1600000000);
  EXPECT_TRUE(myRenameFile(d + L"/f.dat", d + L"/new/g.dat"));
  EXPECT_TRUE(FileExistsWchar(d + L"/new/g.dat"));
  EXPECT_TRUE(myDeleteFile(d + L"/new/g.dat"));
  EXPECT_FALSE(myDeleteFile(d + L"/new/g.dat"));
  EXPECT_EQ(myGetFileSize(d + L"/none"), 0u);
  // The wide string holds an embedded NUL, so its length is 3; _wfopen must fail instead of
  // opening the shorter name.
  EXPECT_EQ(_wfopen(std::wstring(L"a\0b", 3), L"rb"), nullptr);  // would open "a"

  // Sizes past 4 GiB (a sparse file takes no room).
  std::string big = dir.path().string() + "/big";
  FILE* f = std::fopen(big.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // ftruncate sets the size without writing data: (5 << 30) + 3 = 5368709123 bytes, a size that
  // does not fit in 32 bits.
  ASSERT_EQ(ftruncate(fileno(f), (off_t(5) << 30) + 3), 0);
  std::fclose(f);
  EXPECT_EQ(myGetFileSize(d + L"/big"), (uint64_t(5) << 30) + 3);
}

TEST(Folders, RandomNamesNeverRepeat) {
  tstest::TempDir dir;
  std::set<std::wstring> seen;
  // A number without leading zeros of up to nine digits, or the single 0, followed by the given
  // extension.
  std::wregex form(L"[1-9][0-9]{0,8}\\.dat|0\\.dat");
  for (int i = 0; i < 3000; ++i) {
    std::wstring n = createRandomName(L".dat", W(dir.path()));
    EXPECT_TRUE(std::regex_match(n, form)) << wstringToString(n);
    // insert reports false for a repeated name.
    EXPECT_TRUE(seen.insert(n).second);
    EXPECT_FALSE(fs::exists(dir.path() / wstringToString(n)));
  }
}
