// The profile folder tree, the first-run defaults that repair what is missing, and the whole-file
// copy that never leaves a half-written target.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Every message box as "caption: text", answered OK.
using Messages = tstest::CaptionedMessages;

// Folders below root, relative and sorted.
std::set<std::string> foldersUnder(const fs::path& root) {
  // The walk does not enter symlinked directories, and the relative names use "/" on POSIX, which
  // is what the expected sets below are spelled with.
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_directory()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// Every file below root outside `skip`, with its bytes.
std::map<std::string, Bytes> filesUnder(const fs::path& root, const std::string& skip = "") {
  std::map<std::string, Bytes> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // rfind(skip, 0) == 0 is a prefix test, so "Brush" drops every path that starts with those
    // letters. An empty skip keeps every regular file.
    if (e.is_regular_file() && (skip.empty() || rel.rfind(skip, 0) != 0)) out[rel] = tstest::readFileBytes(e.path());
  }
  return out;
}

// The workspace folder and its six numbered slots. The cases below expect them only from modes 0
// and 2.
const std::set<std::string> kWorkspaces = {"Data/Workspace",   "Data/Workspace/1", "Data/Workspace/2",
                                           "Data/Workspace/3", "Data/Workspace/4", "Data/Workspace/5",
                                           "Data/Workspace/6"};
const std::set<std::string> kCommon = {"Autosaves", "Drawing steps", "Gradients", "Data",          "Logs",
                                       "Colors",    "Colors/Cmask",  "Colors/Presets"};
const std::set<std::string> kBrush = {"Brush",          "Brush/Settings", "Brush/Brforms",   "Brush/Packs",
                                      "Brush/Textures", "Brush/Brprevs",  "Brush/Groupicons"};

// The folders of the tree itself: what the factory library adds inside "Brush" left out.
std::set<std::string> treeFolders(const fs::path& root) {
  std::set<std::string> out;
  for (const std::string& f : foldersUnder(root))
    if (f.rfind("Brush/", 0) != 0 || kBrush.count(f)) out.insert(f);
  return out;
}

// Duplicates collapse, so a folder named in two groups is expected once.
std::set<std::string> unite(std::initializer_list<std::set<std::string>> parts) {
  std::set<std::string> out;
  for (const auto& p : parts) out.insert(p.begin(), p.end());
  return out;
}

}  // namespace

TEST(ProfileTree, EachModeMakesItsGroups) {
  const struct {
    int mode;
    std::set<std::string> folders;
  } cases[] = {
      {0, unite({kCommon, kWorkspaces, kBrush})},
      {1, kCommon},
      {2, unite({{"Data"}, kWorkspaces})},  // "Data" made beforehand, as mode 1 always runs first
  };
  for (const auto& c : cases) {
    tstest::TempProfile prof;
    // Because this folder is made here, "Data" belongs in mode 2's expected set even if mode 2
    // never creates it.
    if (c.mode == 2) fs::create_directories(prof.profile() / "Data");
    createTessaroFolders(c.mode);
    // This is exact set equality, so an extra folder fails just as a missing one does.
    EXPECT_EQ(foldersUnder(prof.profile()), c.folders) << "mode " << c.mode;
  }
}

TEST(ProfileTree, AnEmptyProfileGetsTheTreeAndItsDefaults) {
  tstest::TempProfile prof;
  Messages m;
  createTessaroDefaults();
  // treeFolders is used because the installed factory library adds its own folders inside "Brush".
  EXPECT_EQ(treeFolders(prof.profile()), unite({kCommon, kWorkspaces, kBrush}));
  // The file holds exactly the seven bytes of "English", with no line ending.
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "language.txt"), Bytes({'E', 'n', 'g', 'l', 'i', 's', 'h'}));
  for (const char* file : {"graph.dat", "mixer0.tsd", "mixer1.tsd"}) {
    const Bytes factory = tstest::readFileBytes(wstringToString(getExePath(L"/Defaults/")) + file);
    // If the factory file reads as empty, the test stops here, so an empty-equals-empty comparison
    // can never pass.
    ASSERT_FALSE(factory.empty()) << file;
    EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Data" / file), factory) << file;
  }
  EXPECT_FALSE(filesUnder(prof.profile() / "Brush/Settings").empty()) << "the factory library is installed";
  // gtest streams the message only on failure, when shown is non-empty, so front() always has an
  // element.
  EXPECT_TRUE(m.shown.empty()) << m.shown.front();
}

TEST(ProfileTree, WhatTheUserHasStaysAndOnlyWhatIsMissingReturns) {
  tstest::TempProfile prof;
  Messages m;
  // an empty language file and an empty workspace folder are the user's, not gaps to fill
  fs::create_directories(prof.profile() / "Data/Workspace");
  tstest::writeFileBytes(prof.profile() / "language.txt", {});
  createTessaroDefaults();
  // An existing empty file is left alone and not filled with "English".
  EXPECT_TRUE(tstest::readFileBytes(prof.profile() / "language.txt").empty());
  EXPECT_EQ(filesUnder(prof.profile() / "Data/Workspace").size(), 0u);

  tstest::writeFileBytes(prof.profile() / "Data/graph.dat", {1, 2, 3});
  tstest::writeFileBytes(prof.profile() / "Gradients/1234567.dat", {4, 5});
  tstest::writeFileBytes(prof.profile() / "Data/Workspace/2/ui.dat", {6});
  // This is a snapshot of everything outside "Brush", taken before that tree is deleted and
  // reinstalled.
  const auto before = filesUnder(prof.profile(), "Brush");
  fs::remove_all(prof.profile() / "Brush");
  createTessaroDefaults();
  // Every user file comes back byte for byte, including a graph.dat that differs from the factory
  // one.
  EXPECT_EQ(filesUnder(prof.profile(), "Brush"), before);
  EXPECT_EQ(treeFolders(prof.profile()), unite({kCommon, kWorkspaces, kBrush}));
  EXPECT_FALSE(filesUnder(prof.profile() / "Brush/Settings").empty()) << "the factory library is back";
  EXPECT_TRUE(m.shown.empty()) << m.shown.front();
}

TEST(ProfileTree, AnUnwritableLanguageFileIsReported) {
  tstest::TempProfile prof;
  Messages m;
  // a dangling link as the profile: nothing below it can be created
  fs::create_directories(prof.dataHome());
  // The profile is a link to a target that does not exist, so creating anything through it fails.
  fs::create_symlink(prof.dataHome() / "gone", prof.profile());
  createTessaroDefaults();
  ASSERT_FALSE(m.shown.empty());
  bool reported = false;
  // The match is on a prefix because details follow the caption. Other messages may also be
  // present.
  for (const std::string& s : m.shown) reported |= s.rfind("Can not create language.txt: ", 0) == 0;
  EXPECT_TRUE(reported);
}

TEST(CopyFile, ReplacesWhollyOrLeavesTheTargetAsItWas) {
  tstest::TempDir dir;
  const fs::path src = dir.path() / "src.bin", dst = dir.path() / "dst.bin";
  // The large source is well above the 4096-byte limit of the failing case, so that write stops
  // part-way.
  const Bytes big(200000, 7), old = {9, 9, 9, 9};
  const std::wstring S = stringToWstring(src.string()), D = stringToWstring(dst.string());
  const struct {
    const char* name;
    Bytes source;    // written unless missing
    bool missing;    // no source file
    rlim_t limit;    // largest file the process may write, 0 none
    bool ok;
    Bytes expect;    // the target afterwards
    std::string message;
  } cases[] = {
      {"a shorter source replaces a longer target", {1, 2}, false, 0, true, {1, 2}, ""},
      {"a large source arrives whole", big, false, 0, true, big, ""},
      {"a zero-length source gives a zero-length target", {}, false, 0, true, {}, ""},
      {"a missing source", {}, true, 0, false, old, "Error read file: " + src.string()},
      {"a write that fails half-way", big, false, 4096, false, old, "Error write file: " + dst.string()},
  };
  for (const auto& c : cases) {
    fs::remove(src);
    if (!c.missing) tstest::writeFileBytes(src, c.source);
    // The target is reset to the same four bytes each round, so a failed copy shows as these bytes
    // left unchanged.
    tstest::writeFileBytes(dst, old);
    Messages m;
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    // SIGXFSZ is ignored so that a write past RLIMIT_FSIZE returns an error instead of ending the
    // test process.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (c.limit) {
      rlimit lim = was;
      lim.rlim_cur = c.limit;
      // Only the soft limit is lowered; the hard limit keeps its value, so the restore below is
      // allowed.
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    const bool ok = myCopyFile(S, D);
    // The limit and signal are put back right after the call and before any assertion, so only
    // myCopyFile runs under them.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(tstest::readFileBytes(dst), c.expect) << c.name;
    EXPECT_EQ(m.shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.name;
    // One file is expected when the source is missing and two otherwise; a temporary file left
    // behind by the copy would raise the count.
    EXPECT_EQ(filesUnder(dir.path()).size(), c.missing ? 1u : 2u) << c.name << ": no temporary file is left";
  }
}
