// The brush library on disk: a hand-made library loads into its categories with its order and
// folder links repaired, an empty one still gives a brush to paint with, and saves keep every
// entry marked until its files are really written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "brush/_brush.h"
#include "brush/_dblbrush.h"
#include "library/_brgroups.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

using Messages = tstest::CaptionedMessages;

// One entry file as a hand-made library holds it.
struct Entry {
  std::wstring cat, stem;
  int arrange = 0;
  bool folder = false;
  std::wstring name = L"Brush";
  int storedCategory = 0;
  const Entry* linkedTo = nullptr;  // the folder entry it was saved in
  float size = 25;
  bool doubleBrush = false;  // stored with its double brush on
};

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    createTessaroFolders(0);
  }
  void TearDown() override {
    brushf.clear();
    brush = nullptr;
    numberOfBrushes = currentBrush = 0;
    brgroups.clear();
  }
  // Memory as before any load.
  static void reset() {
    brushf.clear();
    brushf.resize(10);
    for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
    brush = &brushf[0];
    numberOfBrushes = currentBrush = 0;
    brgroups.clear();
  }
  fs::path settings() const { return prof.profile() / "Brush/Settings"; }
  static _brush make(const Entry& e) {
    _brush b;
    b.init();
    b.relativePath = e.cat + L"/" + e.stem;
    b.category = e.storedCategory;
    b.arrangeIndex = e.arrange;
    b.isFolder = e.folder;
    b.displayName = e.name;
    b.size.max = e.size;
    b.doubleBrushOn = e.doubleBrush;
    b.getWri();
    return b;
  }
  void write(const Entry& e) {
    fs::create_directories(settings() / wstringToString(e.cat));
    _brush b = make(e);
    if (e.linkedTo) {  // the writer records the link from the folder entry in the list
      brushf[9] = make(*e.linkedTo);
      b.folderIndex = 9;
    }
    ASSERT_TRUE(b.saveBrush(b.brushFilePath(L".dat")));
    ASSERT_TRUE(b.saveBrushCtrl(b.brushFilePath(L".cdat")));
    brushf[9].init();
  }
  void writeIcon(const std::string& cat, int32_t place, const std::string& name) {
    Bytes f;
    for (int32_t v : {142, 0, place, int32_t(name.size())}) {
      unsigned char x[4];
      std::memcpy(x, &v, 4);
      f.insert(f.end(), x, x + 4);
    }
    for (char c : name) f.push_back(uint8_t(c)), f.push_back(0);
    fs::create_directories(settings() / cat);
    tstest::writeFileBytes(settings() / cat / "ico.dtt", f);
  }
  int indexOf(const std::wstring& rel) const {
    for (int i = 0; i < numberOfBrushes; i++)
      if (brushf[size_t(i)].relativePath == rel) return i;
    return -1;
  }
  tstest::TempProfile prof;
  Messages messages;
};

}  // namespace

TEST_F(Library, AHandMadeLibraryLoadsIntoItsCategoriesRepaired) {
  // "123" is listed before "45" (byte order); the tabs follow "ico.dtt"; "7" has none
  writeIcon("123", 1, "Second");
  write({L"123", L"a", 2});
  write({L"123", L"b", 2});                             // the same place as "a"
  write({L"123", L"c", 0, false, L"Brush", 5});         // stored as another category's
  const Entry folder{L"45", L"f", 0, true, L"Folder"};
  const Entry gone{L"45", L"gone", 9, true, L"Gone"};  // deleted outside the program
  writeIcon("45", 0, "First");
  write(folder);
  write({L"45", L"m1", 1, false, L"Brush", 0, &folder});
  write({L"45", L"m2", 3, false, L"Brush", 0, &folder});  // no longer follows its folder
  write({L"45", L"m3", 4, false, L"Brush", 0, &gone});
  write({L"45", L"x", 2});
  // ids no scanned tip, texture or icon resolves: the factory copy made at load keeps them
  _brush z = make({L"7", L"z", 0});
  z.keptFormId = 123456, z.keptTextureId = 777, z.keptTextureName = L"paper/grain.png", z.keptIconId = 55;
  fs::create_directories(settings() / "7");
  ASSERT_TRUE(z.saveBrush(z.brushFilePath(L".dat")));
  tstest::writeFileBytes(settings() / "7/old.dat.bak", {1, 2, 3});

  loadBrushes();
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front();
  ASSERT_EQ(numberOfBrushes, 9);
  ASSERT_EQ(brgroups.count, 3);
  const struct {
    const wchar_t *dir, *name;
    int place;
  } tabs[] = {{L"123", L"Second", 1}, {L"45", L"First", 0}, {L"7", L"Untitled Category", 2}};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(brgroups.categories[size_t(k)].dirName, tabs[k].dir);
    EXPECT_EQ(brgroups.categories[size_t(k)].name, tabs[k].name);
    EXPECT_EQ(brgroups.categories[size_t(k)].arrange, tabs[k].place);
  }
  const struct {
    const wchar_t* rel;
    int category, arrange, folder;  // folder: the relative path's index, -1 none
    const wchar_t* folderRel;
  } entries[] = {
      {L"123/a", 0, 2, -1, nullptr},  {L"123/b", 0, 1, -1, nullptr}, {L"123/c", 0, 0, -1, nullptr},
      {L"45/f", 1, 0, -1, nullptr},   {L"45/m1", 1, 1, 0, L"45/f"},  {L"45/m2", 1, 3, -1, nullptr},
      {L"45/m3", 1, 4, -1, nullptr},  {L"45/x", 1, 2, -1, nullptr},  {L"7/z", 2, 0, -1, nullptr},
  };
  for (int j = 0; j < 9; j++) {
    const _brush& b = brushf[size_t(j)];
    SCOPED_TRACE(wstringToString(entries[j].rel));
    EXPECT_EQ(b.relativePath, entries[j].rel);
    EXPECT_EQ(b.ownIndex, j);
    EXPECT_EQ(b.category, entries[j].category);
    EXPECT_EQ(b.arrangeIndex, entries[j].arrange);
    EXPECT_EQ(b.folderIndex, entries[j].folderRel ? indexOf(entries[j].folderRel) : -1);
  }
  // every plain brush has its factory copy now, folders have none
  for (const char* copy : {"123/Default/a.dat", "45/Default/m1.dat", "45/Default/x.dat", "7/Default/z.cdat"})
    EXPECT_TRUE(fs::exists(settings() / copy)) << copy;
  EXPECT_FALSE(fs::exists(settings() / "45/Default/f.dat"));
  _brush factory;
  factory.init();
  ASSERT_TRUE(factory.loadBrush(stringToWstring((settings() / "7/Default/z.dat").string())));
  EXPECT_EQ(factory.keptFormId, 123456);
  EXPECT_EQ(factory.keptTextureId, 777);
  EXPECT_EQ(factory.keptTextureName, L"paper/grain.png");
  EXPECT_EQ(factory.keptIconId, 55);
}

TEST_F(Library, ADamagedEntryIsReportedAndStillListed) {
  for (const wchar_t* s : {L"1", L"2", L"3"}) write({L"cat", s, 0});
  Bytes bad = tstest::readFileBytes(settings() / "cat/2.dat");
  size_t at = 0;
  const int32_t tag = 10001;
  for (size_t i = 0; i + 4 <= bad.size() && !at; i++)
    if (std::memcmp(&bad[i], &tag, 4) == 0) at = i;
  ASSERT_GT(at, 0u);
  bad[at] = 0;  // the Main section's tag is gone
  tstest::writeFileBytes(settings() / "cat/2.dat", bad);
  loadBrushes();
  EXPECT_EQ(numberOfBrushes, 3);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"error: Error read Main Section"}));
}

TEST_F(Library, AnEmptyLibraryGetsTheFactoryLibraryWithTheRoundBrushFirst) {
  loadBrushes();
  ASSERT_EQ(brgroups.count, 3);
  ASSERT_GE(numberOfBrushes, 3);
  EXPECT_EQ(brushf[0].displayName, L"Round");
  EXPECT_EQ(brushf[0].brMode, 1);
  EXPECT_EQ(brushf[0].category, 0);
  EXPECT_EQ(brushf[0].arrangeIndex, 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Library, TooSmallALibraryKeepsItsBrushesBesideTheFactoryOnesAfterOneReinstall) {
  // two entries are too few: the factory brushes join them once, and the user's stay as they are
  write({L"cat", L"a", 0});
  write({L"cat", L"b", 1});
  loadBrushes();
  std::vector<std::wstring> paths;
  for (int i = 0; i < numberOfBrushes; i++) paths.push_back(brushf[size_t(i)].relativePath);
  EXPECT_GT(numberOfBrushes, 2);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), L"cat/a"), 1);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), L"cat/b"), 1);
  EXPECT_EQ(createFileList(stringToWstring((settings() / "cat").string()) + L"/*.dat").size(), 2u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Library, ANewCategoryIsLastCurrentAndLoadsWithoutItsIconFile) {
  tstest::UiWorld u;
  writeIcon("1", 0, "Inks");
  for (const wchar_t* s : {L"a", L"b", L"c"}) write({L"1", s, 0});
  loadBrushes();
  const int k = createNewBrushCategory();
  ASSERT_EQ(k, 1);
  EXPECT_EQ(irf->curGroup, 1);
  EXPECT_EQ(brgroups.count, 2);
  EXPECT_EQ(brgroups.categories[1].arrange, 1);
  EXPECT_EQ(wnd[11].buttons.size(), 12u) << "one more tab";
  const std::wstring dir = brgroups.categories[1].dirName;
  EXPECT_TRUE(fs::is_directory(settings() / wstringToString(dir)));
  EXPECT_FALSE(fs::exists(settings() / wstringToString(dir) / "ico.dtt"));

  reset();
  loadBrushes();
  ASSERT_EQ(brgroups.count, 2);
  const int again = brgroups.categories[0].dirName == dir ? 0 : 1;
  EXPECT_EQ(brgroups.categories[size_t(again)].name, L"Untitled Category");
  EXPECT_EQ(brgroups.categories[size_t(again)].arrange, 1);
  EXPECT_EQ(numberOfBrushes, 3);
}

TEST_F(Library, SingleSavesWriteOnlyWhatTheyOwn) {
  const Entry folder{L"1", L"f", 0, true, L"Folder"};
  write(folder);
  for (const wchar_t* s : {L"a", L"b"}) write({L"1", s, 1});
  loadBrushes();
  const int f = indexOf(L"1/f"), a = indexOf(L"1/a");
  for (const char* name : {"f.dat", "f.cdat", "a.dat", "a.cdat"}) fs::remove(settings() / "1" / name);

  // a folder's save writes its ".dat" only and keeps it marked for the library-wide save
  brushf[size_t(f)].changed = true;
  EXPECT_TRUE(saveSingleBrush(f));
  EXPECT_TRUE(fs::exists(settings() / "1/f.dat"));
  EXPECT_FALSE(fs::exists(settings() / "1/f.cdat"));
  EXPECT_TRUE(brushf[size_t(f)].changed);
  // a move writes the ".dat" whatever the flag, and leaves the flag
  brushf[size_t(a)].changed = false;
  EXPECT_TRUE(brtool.saveSingleBrushSoft(a));
  EXPECT_TRUE(fs::exists(settings() / "1/a.dat"));
  EXPECT_FALSE(fs::exists(settings() / "1/a.cdat"));
  EXPECT_FALSE(brushf[size_t(a)].changed);
  // a plain brush's full save writes both and clears the flag
  brushf[size_t(a)].changed = true;
  EXPECT_TRUE(saveSingleBrush(a));
  EXPECT_TRUE(fs::exists(settings() / "1/a.cdat"));
  EXPECT_FALSE(brushf[size_t(a)].changed);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Library, AnUnwritableCategoryIsReportedOnceAndStaysChanged) {
  for (const wchar_t* s : {L"a", L"b"}) write({L"A", s, 0});
  for (const wchar_t* s : {L"c", L"d"}) write({L"B", s, 0});
  loadBrushes();
  ASSERT_EQ(numberOfBrushes, 4);
  fs::remove_all(settings() / "A");  // gone while the program runs
  for (int i = 0; i < 4; i++) brushf[size_t(i)].changed = true;
  EXPECT_FALSE(saveBrushes());
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Error: Error save ico"}));
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(brushf[size_t(i)].changed, brushf[size_t(i)].category == 0) << wstringToString(brushf[size_t(i)].relativePath);
  EXPECT_TRUE(fs::exists(settings() / "B/ico.dtt"));

  // with the category back, the next save writes what was left
  messages.shown.clear();
  fs::create_directories(settings() / "A");
  EXPECT_TRUE(saveBrushes());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(fs::exists(settings() / "A/a.dat"));
  for (int i = 0; i < 4; i++) EXPECT_FALSE(brushf[size_t(i)].changed);
}

TEST_F(Library, WhatIsSavedReadsBackAsItWasInMemory) {
  tstest::UiWorld u;
  const Entry folder{L"1", L"f", 0, true, L"Folder"};
  write(folder);
  write({L"1", L"m", 1, false, L"Brush", 0, &folder});
  write({L"1", L"p", 2});
  write({L"2", L"q", 0});
  loadBrushes();
  ASSERT_EQ(numberOfBrushes, 4);
  brgroups.categories[0].name = L"Inks";
  brgroups.categories[1].name = L"Pencils \U0001F58C";
  brgroups.swapGroup(0, 1);
  irf->curGroup = 0;
  brgroups.addCategorySeparator();
  _brush& p = brushf[size_t(indexOf(L"1/p"))];
  p.displayName = L"Soft round";
  p.size.max = 80;
  p.changed = true;
  ASSERT_TRUE(saveBrushes());
  EXPECT_TRUE(messages.shown.empty());

  struct Snapshot {
    std::vector<std::wstring> names;
    std::vector<int> places, separators;
    std::vector<std::wstring> entries;
    bool operator==(const Snapshot&) const = default;
  };
  const auto snap = [&] {
    Snapshot s;
    for (const _brushgroup& g : brgroups.categories) s.names.push_back(g.name), s.places.push_back(g.arrange);
    for (const auto& sep : brgroups.separators) s.separators.push_back(sep.place);
    for (int i = 0; i < numberOfBrushes; i++) {
      const _brush& b = brushf[size_t(i)];
      s.entries.push_back(b.relativePath + L" " + b.displayName + L" " + std::to_wstring(b.category) + L" " +
                          std::to_wstring(b.arrangeIndex) + L" " + std::to_wstring(b.folderIndex) + L" " +
                          std::to_wstring(int(b.size.max)));
    }
    return s;
  };
  const Snapshot before = snap();
  reset();
  loadBrushes();
  EXPECT_TRUE(snap() == before);
  EXPECT_EQ(brgroups.categories[1].name, L"Pencils \U0001F58C");
  EXPECT_EQ(brgroups.separators.size(), 1u);
}

// A brush stored with its double brush on whose partner is not there: using it (choosing it,
// resizing it as "]" does, saving the library) never reaches another brush.
TEST_F(Library, ADoubleBrushWithoutItsPartnerStartsOffAndLeavesBrushZeroAlone) {
  tstest::UiWorld u;
  write({L"1", L"a", 0});
  write({L"1", L"d", 1, false, L"Double", 0, nullptr, 25, true});
  write({L"1", L"c", 2});
  loadBrushes();
  ASSERT_EQ(numberOfBrushes, 3);
  const int d = indexOf(L"1/d");
  ASSERT_NE(d, 0);
  const std::string zero = wstringToString(brushf[0].relativePath);
  // The files as this program writes them.
  for (int i = 0; i < numberOfBrushes; i++) brushf[size_t(i)].changed = true;
  ASSERT_TRUE(saveBrushes());
  const Bytes dat = tstest::readFileBytes(settings() / (zero + ".dat"));
  const Bytes cdat = tstest::readFileBytes(settings() / (zero + ".cdat"));
  EXPECT_FALSE(brushf[size_t(d)].doubleBrushOn);

  irf->brushChange(d);
  ASSERT_EQ(currentBrush, d);
  brushf[size_t(currentBrush)].sizeChange(2, false);
  dblb.proverka();
  ASSERT_TRUE(saveBrushes());
  EXPECT_EQ(tstest::readFileBytes(settings() / (zero + ".dat")), dat);
  EXPECT_EQ(tstest::readFileBytes(settings() / (zero + ".cdat")), cdat);
  EXPECT_EQ(brushf[0].size.max, 25);
  reset();
  loadBrushes();
  EXPECT_EQ(brushf[size_t(indexOf(L"1/d"))].size.max, 50) << "the chosen brush's own change was saved";
}

// A double-brush link that does not lead to the brush's own partner is dropped at the next
// main-loop step, before any command can follow it.
TEST_F(Library, ABrokenDoubleBrushLinkIsDroppedAtOnce) {
  brushf.resize(3);
  numberOfBrushes = 3;
  struct {
    const char* what;
    int partnerOf, mainOfPartner;
    bool kept;
  } cases[] = {
      {"no partner", -1, -1, false},
      {"a partner out of range", 7, -1, false},
      {"a brush that is not its partner", 2, -1, false},
      {"its own partner", 2, 1, true},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
    currentBrush = 1;
    brushf[1].doubleBrushOn = true;
    brushf[1].partnerIndex = 0;
    brushf[1].partnerOf = c.partnerOf;
    brushf[2].mainIndex = c.mainOfPartner;
    dblb.proverka();
    EXPECT_EQ(brushf[1].doubleBrushOn, c.kept) << c.what;
    if (c.kept) EXPECT_EQ(brushf[1].partnerIndex, 2) << c.what;
  }
}
