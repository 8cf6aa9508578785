// Brush library files: a container written by hand imports, an export reads back element by
// element, add-mode round trips give second copies, a single brush goes last into the current
// category, each filter takes only its types, hostile files write nothing outside "Brush", a
// damaged file in replace mode leaves the library as it was, a factory category resets exactly,
// and the full reload keeps the current brush, category and paper texture.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "library/_brform.h"
#include "library/_brformspacks.h"
#include "library/_brgroups.h"
#include "library/_brprev.h"
#include "library/_groupicon.h"
#include "library/_brushcontainer.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_keyboard.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// One element as the tables give it.
struct El {
  // The element's type code, its path relative to the folder the type maps to, and its raw bytes.
  int32_t type;
  std::wstring path;
  Bytes data;
  bool operator==(const El& o) const { return type == o.type && path == o.path && data == o.data; }
};

// Same byte layout as the program's int32 words on this host, so the hand-built containers below
// are read as the program would write them.
void put32(Bytes& b, int32_t v) {
  unsigned char x[4];
  std::memcpy(x, &v, 4);
  b.insert(b.end(), x, x + 4);
}

// A container written from the byte tables, not by the program.
Bytes container(int32_t kind, const std::vector<El>& els) {
  // Layout: version 142, the kind word (12 for a whole library, 10 for one brush in these tests),
  // then per element the type, the path length in characters, each character as low and high byte,
  // the byte count, and the data. For example, type 10 with path "a" and 3 bytes of data takes 4 +
  // 4 + 2 + 4 + 3 = 17 bytes.
  Bytes b;
  put32(b, 142);
  put32(b, kind);
  for (const El& e : els) {
    put32(b, e.type);
    put32(b, int32_t(e.path.size()));
    for (wchar_t c : e.path) b.push_back(uint8_t(c & 0xff)), b.push_back(uint8_t((c >> 8) & 0xff));
    put32(b, int32_t(e.data.size()));
    b.insert(b.end(), e.data.begin(), e.data.end());
  }
  return b;
}

// The elements of a container, read by the tables (ASCII paths).
std::vector<El> elementsOf(const Bytes& b, int32_t* kind = nullptr) {
  // Walks the same layout, skipping the version word. It gives nothing for files under 8 bytes,
  // and it reads only containers whose counts fit the file.
  std::vector<El> out;
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  };
  if (b.size() < 8) return out;
  if (kind) *kind = i32(4);
  size_t o = 8;
  // Eight bytes are needed to read an element's type and path count before its path and data.
  while (o + 8 <= b.size()) {
    El e;
    e.type = i32(o);
    const int32_t n = i32(o + 4);
    o += 8;
    for (int32_t k = 0; k < n; k++) e.path.push_back(wchar_t(b[o + 2 * k] | (b[o + 2 * k + 1] << 8)));
    o += 2 * size_t(n);
    const int32_t m = i32(o);
    o += 4;
    e.data.assign(b.begin() + long(o), b.begin() + long(o + size_t(m)));
    o += size_t(m);
    out.push_back(e);
  }
  return out;
}

Bytes png(int side, uint8_t grey) {
  // A side-by-side greyscale image of one value, encoded to PNG in memory. stb calls the lambda
  // with each chunk, and the lambda appends it to out. The row stride is side because there is one
  // channel.
  Bytes pixels(size_t(side) * side, grey), out;
  stbi_write_png_to_func([](void* ctx, void* data, int n) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
      }, &out, side, side, 1, pixels.data(), side);
  return out;
}

// Every file below root, with its bytes.
std::map<std::string, Bytes> filesUnder(const fs::path& root) {
  // Keys are paths relative to root, so two trees can be compared by names and bytes. A missing
  // root gives an empty map instead of throwing.
  std::map<std::string, Bytes> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = tstest::readFileBytes(e.path());
  return out;
}

// The scans' refill as the program starts with it, taken before any test replaces it.
void (*const factoryRefill)(int) = reinstallLibraryKind;

// A document table with slot 1 current, for the paper texture.
struct DocSlots {
  // Slot 1 is made current so that doc[cd] indexes the new table. The destructor nulls doc so
  // nothing uses the freed table afterwards.
  DocSlots() {
    doc = new _DOCUMENT[DOC_SLOTS];
    cd = 1;
  }
  ~DocSlots() {
    delete[] doc;
    doc = nullptr;
  }
};

class Container : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes are recorded as "caption: text". Boxes of type 4 get answerYes, so a test
    // refuses by setting it to 0, and every other box gets 1. Any other dialog answers with the
    // chosen path, or with no path when none is set.
    previous_ = setDialogProvider([this](const DialogRequest& r) {
      if (r.kind == DialogKind::MessageBox) {
        shown.push_back(r.caption + ": " + r.text);
        return DialogAnswer{r.type == 4 ? answerYes : 1, {}};
      }
      return DialogAnswer{1, chosen.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{chosen}};
    });
    // Clearing the globals first keeps state left by an earlier test out of this one. The folders
    // are then made in the fresh profile.
    forget();
    reinstallLibraryKind = factoryRefill;
    createTessaroFolders(0);
  }
  void TearDown() override {
    setDialogProvider(previous_);
    forget();
  }
  static void forget() {
    brushf.clear();
    // brushf was just cleared, so a pointer into it would dangle.
    brush = nullptr;
    numberOfBrushes = currentBrush = 0;
    brgroups.clear();
    brformf.clear();
    texturef.clear();
    brformFolderNames.clear();
    texFolderNames.clear();
    numberOfBrforms = numberOfTextures = 0;
    groupiconf.clear();
    brprev = _brprev();
    bfp.packs.clear();
    bfp.folders.clear();
  }
  fs::path brushDir() const { return prof.profile() / "Brush"; }
  fs::path settings() const { return brushDir() / "Settings"; }

  // A brush's ".dat" as the program writes it.
  static Bytes datBytes(const std::wstring& name, int32_t arrange, const int32_t shortcut[4] = nullptr) {
    // Saves a freshly initialised brush into a temporary folder and returns the bytes, so tests
    // get the program's real ".dat" format without spelling it out.
    tstest::TempDir d;
    _brush b;
    b.init();
    b.displayName = name;
    b.arrangeIndex = arrange;
    if (shortcut) std::copy(shortcut, shortcut + 4, b.shortcut);
    const fs::path p = d.path() / "b.dat";
    b.saveBrush(stringToWstring(p.string()));
    return tstest::readFileBytes(p);
  }

  // Category "777001" with three brushes a, b, c (a folder entry f between them), a tip "t/one.png"
  // used by a and c, a texture "p/grain.png" on b, icons, a pack equal to c's own tip list and one
  // that is not: loaded as the program does at start.
  void makeLibrary() {
    // The order matters: tips, textures and icons are scanned before formWriFromPath looks up form
    // ids, and the packs hold those ids, so they are written after the tip scan and scanned last.
    const fs::path br = brushDir();
    fs::create_directories(br / "Brforms/t");
    tstest::writeFileBytes(br / "Brforms/t/one.png", png(8, 0));
    tstest::writeFileBytes(br / "Brforms/t/two.png", png(8, 60));
    tstest::writeFileBytes(br / "Brforms/t/unused.png", png(8, 90));
    fs::create_directories(br / "Textures/p");
    tstest::writeFileBytes(br / "Textures/p/grain.png", png(16, 128));
    tstest::writeFileBytes(br / "Textures/p/unused.png", png(16, 20));
    fs::create_directories(br / "Brprevs/i");
    tstest::writeFileBytes(br / "Brprevs/i/dot.png", png(4, 10));
    tstest::writeFileBytes(br / "Brprevs/i/unused.png", png(4, 11));
    tstest::writeFileBytes(br / "Groupicons/cat.png", png(4, 12));
    prepareGroupicons();
    prepareBrforms();
    prepareTextures();
    prepareBrprev();
    const int32_t one = formWriFromPath(L"t/one.png"), two = formWriFromPath(L"t/two.png");
    writePack("k/same.dat", {one, two});
    writePack("k/other.dat", {two, one});
    prepareBfpacks();

    fs::create_directories(settings() / "777001");
    brgroups.categories.assign(1, _brushgroup());
    brgroups.categories[0].dirName = L"777001";
    brgroups.categories[0].name = L"Mine";
    brgroups.categories[0].arrange = 0;
    brgroups.categories[0].icon = 0;
    // The category file is saved before the brushes, then brgroups is cleared so that loadLibrary
    // reads everything back from disk as at start.
    ASSERT_TRUE(brgroups.saveIconForBrushgroup(0));
    struct {
      const wchar_t *stem, *name;
      bool folder, form, texture, pack;
    } entries[] = {
        {L"300001", L"A", false, true, false, false},
        {L"300002", L"F", true, false, false, false},
        {L"300003", L"B", false, false, true, false},
        {L"300004", L"C", false, true, false, true},
    };
    // Places 0 to 3 keep the entries in the order A, F, B, C.
    int arrange = 0;
    for (const auto& e : entries) {
      _brush b;
      b.init();
      b.displayName = e.name;
      b.relativePath = std::wstring(L"777001/") + e.stem;
      b.category = 0;
      b.arrangeIndex = arrange++;
      b.isFolder = e.folder;
      b.groupIconIndex = 0;  // "i/dot.png"
      if (e.form) b.brMode = 2, b.formIndex = 0;  // "t/one.png"
      if (e.texture) b.textureOn = true, b.textureIndex = 0;
      if (e.pack) b.packMode = 1, b.ownForms.names = {L"one", L"two"};
      ASSERT_TRUE(b.saveBrush(b.brushFilePath(L".dat")));
      // A folder entry gets only its ".dat", which is why the export below lists a single element
      // for 300002.
      if (!e.folder) {
        ASSERT_TRUE(b.saveBrushCtrl(b.brushFilePath(L".cdat")));
        tstest::writeFileBytes(settings() / "777001" / (wstringToString(e.stem) + ".idat"), png(4, 1));
        tstest::writeFileBytes(settings() / "777001" / (wstringToString(e.stem) + ".pdat"), png(4, 2));
      }
    }
    brgroups.clear();
    loadLibrary();
  }
  // A pack file: 142, the count, the name "p", the form ids.
  static Bytes packBytes(const std::vector<int32_t>& ids) {
    // For example, ids {5, 6} give 4 + 4 + 4 + 2 + 8 = 22 bytes: the version, the count, a
    // one-character name and two ids.
    Bytes b;
    put32(b, 142);
    put32(b, int32_t(ids.size()));
    put32(b, 1);
    b.push_back('p'), b.push_back(0);
    for (int32_t id : ids) put32(b, id);
    return b;
  }
  void writePack(const std::string& rel, const std::vector<int32_t>& ids) {
    fs::create_directories((brushDir() / "Packs" / rel).parent_path());
    tstest::writeFileBytes(brushDir() / "Packs" / rel, packBytes(ids));
  }
  static void loadLibrary() {
    // Gives loadBrushes ten initialised slots and a current brush pointing at the first before it
    // reads the library.
    brushf.clear();
    brushf.resize(10);
    for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
    brush = &brushf[0];
    currentBrush = 0;
    loadBrushes();
  }
  int indexOf(const std::wstring& rel) const {
    // A linear search over the loaded brushes by relative path. It gives -1 when no brush has that
    // path.
    for (int i = 0; i < numberOfBrushes; i++)
      if (brushf[size_t(i)].relativePath == rel) return i;
    return -1;
  }
  std::wstring exportTo(const std::string& name, int kind) {
    // Exports go to the scratch folder, outside the profile, so they never show up in
    // filesUnder(brushDir()).
    const std::wstring p = stringToWstring((scratch.path() / name).string());
    EXPECT_TRUE(writeBrushContainer(p, kind));
    return p;
  }
  void importFile(const fs::path& p, int mode, int filter = 0) {
    // The fixture's dialog answers the file chooser with this path, so importBrushes reads p.
    chosen = stringToWstring(p.string());
    importBrushes(mode, filter);
  }

  tstest::TempProfile prof;
  tstest::TempDir scratch;
  std::vector<std::string> shown;
  std::wstring chosen;
  int answerYes = 1;

 private:
  DialogProvider previous_;
};

}  // namespace

TEST_F(Container, AFileWrittenByHandFromTheTablesImports) {
  tstest::UiWorld u;
  makeLibrary();
  const Bytes dat = datBytes(L"Hand", 0), form = png(8, 33), tex = png(16, 44), icon = png(4, 55);
  // ico.dtt here is version 142, icon id 0, place 1, then the one-character name "H". The pack's
  // form id is worked out from the path before the tip exists on disk.
  const std::vector<El> els = {
      {21, L"555001/400001.dat", dat}, {22, L"555001/400001.cdat", {1, 2, 3}}, {23, L"555001/400001.idat", {4}},
      {24, L"555001/400001.pdat", {5}}, {25, L"555001/ico.dtt", {142, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'H', 0}},
      {31, L"555001/Dbl/400001.dat", {6}}, {10, L"h/form.png", form}, {11, L"h/tex.png", tex},
      {12, L"h/icon.png", icon}, {13, L"hand.png", icon}, {14, L"h/pack.dat", packBytes({formWriFromPath(L"h/form.png")})}};
  tstest::writeFileBytes(scratch.path() / "hand.tsrbrushes", container(12, els));
  importFile(scratch.path() / "hand.tsrbrushes", kImportAdd);
  EXPECT_TRUE(shown.empty()) << shown.front();
  // Types 21 to 25 and 31 land under "Settings", 10 under "Brforms", 11 under "Textures", 12 under
  // "Brprevs", 13 under "Groupicons" and 14 under "Packs", in the order of els.
  const char* bases[] = {"Settings", "Settings", "Settings", "Settings", "Settings", "Settings",
                         "Brforms",  "Textures", "Brprevs",  "Groupicons", "Packs"};
  for (size_t i = 0; i < els.size(); i++)
    if (els[i].type != 25)  // the category file is written again by the save after the import
    EXPECT_EQ(tstest::readFileBytes(brushDir() / bases[i] / wstringToString(els[i].path)), els[i].data)
        << wstringToString(els[i].path) << ": a free category keeps its stored names";
  const int hand = indexOf(L"555001/400001");
  ASSERT_GE(hand, 0) << "the library was reloaded with the new category";
  EXPECT_EQ(brushf[size_t(hand)].displayName, L"Hand");
  // The imported category takes its name from the file's ico.dtt, not from the folder name.
  EXPECT_EQ(brgroups.categories[size_t(brushf[size_t(hand)].category)].name, L"H");
  EXPECT_GE(indexOf(L"777001/300001"), 0);
}

TEST_F(Container, AnExportReadsBackElementByElement) {
  tstest::UiWorld u;
  makeLibrary();
  int32_t kind = 0;
  const std::vector<El> got = elementsOf(tstest::readFileBytes(exportTo("all.tsrbrushes", 12)), &kind);
  EXPECT_EQ(kind, 12);
  // A shared tip is one element, the folder entry adds only its ".dat", unused resources stay
  // home, and only the pack equal to C's own tip list (order included) goes.
  const std::vector<std::pair<int32_t, std::wstring>> want = {
      {21, L"777001/300001.dat"}, {22, L"777001/300001.cdat"}, {23, L"777001/300001.idat"},
      {24, L"777001/300001.pdat"}, {21, L"777001/300002.dat"}, {21, L"777001/300003.dat"},
      {22, L"777001/300003.cdat"}, {23, L"777001/300003.idat"}, {24, L"777001/300003.pdat"},
      {21, L"777001/300004.dat"}, {22, L"777001/300004.cdat"}, {23, L"777001/300004.idat"},
      {24, L"777001/300004.pdat"}, {25, L"777001/ico.dtt"}, {10, L"t/one.png"},
      {10, L"t/two.png"}, {11, L"p/grain.png"}, {12, L"i/dot.png"},
      {13, L"cat.png"}, {14, L"k/same.dat"}};
  // Ten of the elements are entries 1, 3 and 4 with four files each, minus two for the folder
  // entry, which has only its .dat, plus the 7 category and resource elements: 20 in all.
  ASSERT_EQ(got.size(), want.size());
  const std::map<int32_t, std::string> base = {{10, "Brforms"}, {11, "Textures"}, {12, "Brprevs"}, {13, "Groupicons"},
                                               {14, "Packs"}};
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].type, want[i].first) << i;
    EXPECT_EQ(got[i].path, want[i].second) << i;
    const std::string folder = base.count(got[i].type) ? base.at(got[i].type) : "Settings";
    EXPECT_EQ(got[i].data, tstest::readFileBytes(brushDir() / folder / wstringToString(got[i].path))) << i;
  }
  EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(Container, EverythingAddedBackGivesSecondCopiesAndOverwritesResourcesInPlace) {
  tstest::UiWorld u;
  makeLibrary();
  const std::wstring file = exportTo("all.tsrbrushes", 12);
  const auto resourcesBefore = filesUnder(brushDir() / "Brforms");
  const int before = numberOfBrushes;
  importFile(file, kImportAdd);
  EXPECT_TRUE(shown.empty()) << shown.front();
  // Adding the whole library back doubles the brushes and makes a second category in a new folder.
  ASSERT_EQ(numberOfBrushes, 2 * before);
  ASSERT_EQ(brgroups.count, 2);
  const std::wstring copy = brgroups.categories[0].dirName == L"777001" ? brgroups.categories[1].dirName
                                                                        : brgroups.categories[0].dirName;
  EXPECT_NE(copy, L"777001");
  // Fresh stems for every brush of the copy, the same names and places as the originals.
  for (const wchar_t* stem : {L"300001", L"300002", L"300003", L"300004"}) {
    const int orig = indexOf(std::wstring(L"777001/") + stem);
    ASSERT_GE(orig, 0);
    EXPECT_FALSE(fs::exists(settings() / wstringToString(copy) / (wstringToString(stem) + ".dat")));
    int twin = -1;
    // A twin is found by display name inside the copy's folder. A, F, B and C are unique, so each
    // original has at most one twin.
    for (int i = 0; i < numberOfBrushes; i++)
      if (brushf[size_t(i)].relativePath.rfind(copy + L"/", 0) == 0 &&
          brushf[size_t(i)].displayName == brushf[size_t(orig)].displayName)
        twin = i;
    ASSERT_GE(twin, 0) << wstringToString(stem);
    EXPECT_EQ(brushf[size_t(twin)].arrangeIndex, brushf[size_t(orig)].arrangeIndex);
    EXPECT_EQ(brushf[size_t(twin)].isFolder, brushf[size_t(orig)].isFolder);
  }
  // Same paths and bytes: the tips in the file overwrite themselves and add no new files.
  EXPECT_EQ(filesUnder(brushDir() / "Brforms"), resourcesBefore) << "tips overwritten in place, none added";
  EXPECT_TRUE(fs::exists(settings() / wstringToString(copy) / "ico.dtt"));
}

TEST_F(Container, ASingleBrushImportedTwiceGoesLastAndCurrentUnderAFreshStemTheSecondTime) {
  tstest::UiWorld u;
  makeLibrary();
  // Kind 10 exports the current brush, so C is made current first.
  currentBrush = indexOf(L"777001/300004");
  const std::wstring file = exportTo("one.tsrbrushes", 10);
  int32_t kind = 0;
  const std::vector<El> els = elementsOf(tstest::readFileBytes(wstringToString(file)), &kind);
  EXPECT_EQ(kind, 10);
  std::vector<int32_t> types;
  for (const El& e : els) types.push_back(e.type);
  // Only C's four files, its two own tips and its icon. No texture, category file, group icon or
  // pack is included in a single-brush export.
  EXPECT_EQ(types, (std::vector<int32_t>{21, 22, 23, 24, 10, 10, 12})) << "C's own tips, its icon";
  // C leaves the library; its file comes back twice.
  for (const char* ext : {".dat", ".cdat", ".idat", ".pdat"}) fs::remove(settings() / (std::string("777001/300004") + ext));
  // With C gone the category holds A, F and B at places 0 to 2, so before is 3 and each import
  // should land at places 3 and then 4.
  reloadAllbr();
  const int before = numberOfBrushes;
  for (int round = 1; round <= 2; round++) {
    importFile(fs::path(wstringToString(file)), kImportAdd);
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_EQ(numberOfBrushes, before + round);
    const _brush& b = brushf[size_t(currentBrush)];
    EXPECT_EQ(b.displayName, L"C");
    EXPECT_EQ(b.arrangeIndex, before - 1 + round) << "placed last in its category, round " << round;
    if (round == 1) EXPECT_EQ(b.relativePath, L"777001/300004") << "the stored id was free";
    else EXPECT_NE(b.relativePath, L"777001/300004") << "the first copy holds the stored id now";
  }
}

TEST_F(Container, EachFilterTakesOnlyItsTypes) {
  tstest::UiWorld u;
  makeLibrary();
  const std::wstring file = exportTo("all.tsrbrushes", 12);
  const struct {
    int filter;
    std::vector<std::string> folders;  // the only folders of "Brush" that receive files
  } cases[] = {
      {1, {"Brforms"}}, {2, {"Textures"}}, {3, {"Brprevs"}}, {4, {"Groupicons"}}, {5, {"Packs"}}, {6, {"Settings"}},
  };
  for (const auto& c : cases) {
    // Each case checks a fresh profile, so a filter's files can't be confused with the ones
    // already on disk. brgroups is cleared so the import starts with no categories.
    tstest::TempProfile other;
    createTessaroFolders(0);
    brgroups.clear();
    importFile(fs::path(wstringToString(file)), kImportAdd, c.filter);
    for (const char* folder : {"Brforms", "Textures", "Brprevs", "Groupicons", "Packs", "Settings"}) {
      const bool wanted = std::find(c.folders.begin(), c.folders.end(), folder) != c.folders.end();
      const auto files = filesUnder(other.profile() / "Brush" / folder);
      // reloading an empty library installs factory files; the file's own names tell them apart
      bool fromFile = false;
      for (const auto& [name, bytes] : files)
        fromFile |= name.rfind("777001", 0) == 0 || name.rfind("t/", 0) == 0 || name.rfind("p/", 0) == 0 ||
                    name.rfind("i/", 0) == 0 || name == "cat.png" || name.rfind("k/", 0) == 0;
      EXPECT_EQ(fromFile, wanted) << "filter " << c.filter << ", " << folder;
    }
  }
}

TEST_F(Container, RefusalsAndTheirMessages) {
  tstest::UiWorld u;
  makeLibrary();
  currentBrush = 0;
  const std::wstring single = exportTo("one.tsrbrushes", 10);
  const auto before = filesUnder(brushDir());
  // A single-brush file in replace mode is refused with a warning before anything on disk changes.
  importFile(fs::path(wstringToString(single)), kImportReplace);
  EXPECT_EQ(shown, std::vector<std::string>{"Warning: This file is a SINGLE brush. You can not replace all brushes by "
                                            "one-single. Please use ADD."});
  EXPECT_EQ(filesUnder(brushDir()), before);

  shown.clear();
  importFile(scratch.path() / "missing.tsrbrushes", kImportAdd);
  EXPECT_EQ(shown, std::vector<std::string>{"Error: Error read preset file"});

  shown.clear();
  answerYes = 0;  // the question of a replace, answered No
  importFile(fs::path(wstringToString(exportTo("all.tsrbrushes", 12))), kImportReplace);
  EXPECT_EQ(shown, std::vector<std::string>{"Warning: All current brushes, forms, textures, icons will be lost! Are "
                                            "you sure?"});
  // The export went to scratch, so the earlier snapshot still describes Brush. Answering No to the
  // replace question leaves it unchanged.
  EXPECT_EQ(filesUnder(brushDir()), before);

  shown.clear();
  resetBrushesCategory();
  // Category "777001" is not a factory category, so the reset is refused.
  EXPECT_EQ(shown, std::vector<std::string>{"Warning: Current category is not default. Can not be reset!"});
  EXPECT_EQ(filesUnder(brushDir()), before);
}

TEST_F(Container, HostileFilesWriteNothingOutsideBrushAndKeepTheGoodElements) {
  tstest::UiWorld u;
  makeLibrary();
  const El good1{10, L"ok/first.png", png(8, 1)}, good2{11, L"ok/last.png", png(16, 2)};
  auto truncated = [](Bytes b, size_t cut) { return Bytes(b.begin(), b.end() - long(cut)); };
  // The bad element has no data, so its last four bytes are its byte count. They are overwritten
  // with -1.
  Bytes negative = container(12, {good1, {10, L"x/neg.png", {}}});
  std::memcpy(&negative[negative.size() - 4], "\xff\xff\xff\xff", 4);  // byte count -1
  Bytes pastEnd = container(12, {good1, {10, L"x/big.png", {}}});
  // Four zero bytes go on the end, so the bad element's byte count sits 8 bytes from the end. It
  // is set to 2^30, far past the file.
  put32(pastEnd, 0);
  const int32_t huge = 1 << 30;
  std::memcpy(&pastEnd[pastEnd.size() - 8], &huge, 4);  // byte count past the end
  Bytes longPath = container(12, {good1});
  // A new element header whose path length of 2^29 characters runs past the end, with nothing
  // after it.
  put32(longPath, 10), put32(longPath, 1 << 29);  // a path count past the end
  const struct {
    const char* what;
    Bytes file;
    bool lastArrives;  // the element after the bad one is imported too
  } cases[] = {
      {"parent folder", container(12, {good1, {10, L"../x.png", {9}}, good2}), true},
      {"parent inside", container(12, {good1, {21, L"777001/../../../x.dat", {9}}, good2}), true},
      {"absolute", container(12, {good1, {10, L"/abs/x.png", {9}}, good2}), true},
      {"backslash", container(12, {good1, {13, L"a\\b", {9}}, good2}), true},
      {"dot", container(12, {good1, {13, L".", {9}}, good2}), true},
      {"dot dot", container(12, {good1, {12, L"..", {9}}, good2}), true},
      {"hidden", container(12, {good1, {12, L"f/.hidden", {9}}, good2}), true},
      {"NUL inside", container(12, {good1, {13, std::wstring(L"a\0b", 3), {9}}, good2}), true},
      {"partner outside Dbl", container(12, {good1, {31, L"777001/x/y.dat", {9}}, good2}), true},
      {"unknown type", container(12, {good1, {99, L"ok/x.png", {9}}, good2}), true},
      {"negative count", negative, false},
      {"count past the end", pastEnd, false},
      {"path past the end", longPath, false},
      {"truncated element", truncated(container(12, {good1, {10, L"x/cut.png", Bytes(100, 9)}}), 40), false},
      {"single brush: parent folder", container(10, {good1, {12, L"../x.png", {9}}, good2}), true},
      {"single brush: category file", container(10, {good1, {25, L"777001/ico.dtt", {9}}, good2}), true},
      {"single brush: truncated", truncated(container(10, {good1, {10, L"x/cut.png", Bytes(100, 9)}}), 40), false},
  };
  // The data home holds the profile, so scanning it finds any file written outside "Brush".
  const fs::path home = prof.dataHome();
  tstest::writeFileBytes(scratch.path() / "good.tsrbrushes", container(12, {good1}));
  // The first import saves settings files that did not exist yet, so later cases compare against a
  // list in which those files already exist.
  importFile(scratch.path() / "good.tsrbrushes", kImportAdd);  // the settings files saved first exist now
  for (const auto& c : cases) {
    // the names of the files outside "Brush" (the settings saved before an import change)
    const auto outside = [&] {
      std::vector<std::string> names;
      for (const auto& [name, bytes] : filesUnder(home))
        if (name.rfind("Tessaro Studio/Brush/", 0) != 0) names.push_back(name);
      return names;
    };
    const auto before = outside();
    // Removing the "ok" folders makes each case show afresh whether first.png and last.png arrive.
    fs::remove_all(brushDir() / "Brforms/ok");
    fs::remove_all(brushDir() / "Textures/ok");
    tstest::writeFileBytes(scratch.path() / "bad.tsrbrushes", c.file);
    shown.clear();
    importFile(scratch.path() / "bad.tsrbrushes", kImportAdd);
    EXPECT_EQ(outside(), before) << c.what;
    EXPECT_EQ(tstest::readFileBytes(brushDir() / "Brforms/ok/first.png"), good1.data) << c.what;
    EXPECT_EQ(fs::exists(brushDir() / "Textures/ok/last.png"), c.lastArrives) << c.what;
    EXPECT_FALSE(fs::exists(brushDir() / "Brforms/x")) << c.what << ": a cut element is left out";
    EXPECT_EQ(shown.size(), c.lastArrives ? 0u : 1u) << c.what;
  }
}

TEST_F(Container, ADamagedFileInReplaceModeLeavesBrushAsItWas) {
  tstest::UiWorld u;
  makeLibrary();
  Bytes file = tstest::readFileBytes(wstringToString(exportTo("all.tsrbrushes", 12)));
  // Cutting the last 10 bytes breaks the last element's framing.
  file.resize(file.size() - 10);
  tstest::writeFileBytes(scratch.path() / "cut.tsrbrushes", file);
  const auto before = filesUnder(brushDir());
  importFile(scratch.path() / "cut.tsrbrushes", kImportReplace);
  EXPECT_EQ(filesUnder(brushDir()), before);
  // The replace leaves no ".Brush-import" folder behind in the profile.
  EXPECT_FALSE(fs::exists(prof.profile() / ".Brush-import"));
  ASSERT_EQ(shown.size(), 2u) << "the question, then the damage";
  EXPECT_EQ(shown[1], "Error: The brush file is damaged. The brush library was left as it was.");

  // The whole file replaces the library: the factory replace swaps in the factory library.
  shown.clear();
  // This time the one message is the question, answered Yes. The user category and tips are then
  // gone, and the factory library's first brush is current.
  importBrushes(kImportFactory, 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(fs::exists(settings() / "777001"));
  EXPECT_FALSE(fs::exists(brushDir() / "Brforms/t"));
  EXPECT_EQ(brushf[0].displayName, L"Round");
}

TEST_F(Container, AFactoryCategoryResetsExactly) {
  tstest::UiWorld u;
  // With nothing on disk, loading installs the factory library.
  loadLibrary();  // the empty library gets the factory library
  ASSERT_GT(brgroups.count, 0);
  irf->curGroup = brgroups.findIdByArrange(0);
  const std::wstring cat = brgroups.categories[size_t(irf->curGroup)].dirName;
  const fs::path dir = settings() / wstringToString(cat);
  std::map<std::string, Bytes> factory;
  // The expected files are the factory container's settings elements (types 21 and up) under this
  // category's folder, keyed by name inside that folder.
  for (const El& e : elementsOf(tstest::readFileBytes(wstringToString(getExePath(L"/Defaults/brushes.tsrbrushes")))))
    if (e.type >= 21 && e.path.rfind(cat + L"/", 0) == 0) factory[wstringToString(e.path.substr(cat.size() + 1))] = e.data;
  ASSERT_FALSE(factory.empty());
  // the user changes a brush, adds one and deletes another
  const std::string first = factory.begin()->first;
  // Changes the first factory file, adds a brush that the factory does not have, and deletes the
  // last factory file, so the reset must undo all three kinds of change.
  tstest::writeFileBytes(dir / first, {1, 2, 3});
  tstest::writeFileBytes(dir / "999999.dat", datBytes(L"Mine", 9));
  fs::remove(dir / std::prev(factory.end())->first);
  resetBrushesCategory();
  EXPECT_TRUE(shown.empty()) << shown.front();
  std::map<std::string, Bytes> now = filesUnder(dir);
  std::erase_if(now, [](const auto& kv) { return kv.first.rfind("Default/", 0) == 0; });  // factory copies made at load
  EXPECT_EQ(now, factory);
  EXPECT_EQ(irf->curGroup, brgroups.findIdByArrange(0));
}

TEST_F(Container, TheFullReloadKeepsBrushCategoryAndPaperTextureByIdentity) {
  tstest::UiWorld u;
  makeLibrary();
  // a second category at tab place 1, made current, and a brush of it current
  fs::create_directories(settings() / "777002");
  for (const char* stem : {"310001", "310002"}) tstest::writeFileBytes(settings() / "777002" / (std::string(stem) + ".dat"), datBytes(L"Two", 0));
  // This texture sorts first, so grain.png's index changes on rescan. The reload must therefore
  // find the paper texture by its path, not by its old index.
  tstest::writeFileBytes(brushDir() / "Textures/a/first.png", png(16, 1));  // sorts before "p/grain.png"
  loadLibrary();
  prepareTextures();
  const int second = indexOf(L"777002/310002");
  ASSERT_GE(second, 0);
  currentBrush = second;
  irf->curGroup = brushf[size_t(second)].category;
  // The category's tab place is kept as well, since the reload must restore the same tab.
  const int place = brushCategoryArrange(irf->curGroup);
  DocSlots docs;
  doc[cd].doctex.on = 1;
  doc[cd].doctex.texturePath = L"p/grain.png";

  reloadAllbr();
  EXPECT_EQ(brushf[size_t(currentBrush)].relativePath, L"777002/310002");
  EXPECT_EQ(brushCategoryArrange(irf->curGroup), place);
  ASSERT_GE(doc[cd].doctex.textureIndex, 0);
  EXPECT_EQ(texturef[size_t(doc[cd].doctex.textureIndex)].relativePath, L"p/grain.png");

  // The current brush's files go: entry 0 becomes current.
  fs::remove(settings() / "777002/310002.dat");
  reloadAllbr();
  EXPECT_EQ(currentBrush, 0);
  EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(Container, AnImportedBrushGivesUpAShortcutTheProgramUses) {
  tstest::UiWorld u;
  _keyboard table;
  table.init();
  keyb = &table;
  int taken = -1;
  // Takes the first table entry that has keys assigned, so the "Taken" brush carries a combination
  // the program already uses.
  for (int e = 0; e < table.count && taken < 0; e++)
    if (!table.entries[e].keys.unassigned()) taken = e;
  ASSERT_GE(taken, 0);
  const _definekeybase keys = table.entries[taken].keys;
  int32_t shortcut[4], own[4] = {KEY_DIGIT1 + 8, KEY_SHIFT, KEY_ALT, KEY_SUPER};
  for (int j = 0; j < 4; j++) shortcut[j] = keys.key[j];
  makeLibrary();
  tstest::writeFileBytes(scratch.path() / "keys.tsrbrushes",
                         container(12, {{21, L"555001/400001.dat", datBytes(L"Taken", 0, shortcut)},
                                        {21, L"555001/400002.dat", datBytes(L"Free", 1, own)}}));
  importFile(scratch.path() / "keys.tsrbrushes", kImportAdd);
  // table is a local, so keyb is cleared before the test leaves its scope.
  keyb = nullptr;
  const int a = indexOf(L"555001/400001"), b = indexOf(L"555001/400002");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // The clashing brush loses its shortcut, the other keeps its own, and the program's table keeps
  // the keys it had.
  EXPECT_EQ(brushf[size_t(a)].shortcut[0], KEY_NONE);
  EXPECT_EQ(brushf[size_t(b)].shortcut[0], KEY_DIGIT1 + 8);
  EXPECT_TRUE(_keyboard::compareDefkeys(table.entries[taken].keys, keys)) << "the table keeps its keys";
}

TEST_F(Container, ThePlaceIsWrittenOnlyIntoACurrentBrushFileLongEnoughToHoldIt) {
  tstest::UiWorld u;
  makeLibrary();  // category 0 holds four entries
  const Bytes good = datBytes(L"A longer name \U0001F58C", 0);
  // shortFile stops after 200 bytes, before the place. old is the same file with its version word
  // set to 200.
  Bytes shortFile(good.begin(), good.begin() + 200), old = good;
  const int32_t v200 = 200;
  std::memcpy(old.data(), &v200, 4);
  const struct {
    const char* what;
    Bytes file;
    bool written;
  } cases[] = {{"current version", good, true}, {"cut before the place", shortFile, false}, {"older version", old, false}};
  for (const auto& c : cases) {
    const fs::path p = scratch.path() / "x.dat";
    tstest::writeFileBytes(p, c.file);
    // The expected place is 4 because category 0 already fills places 0 to 3. Files that are not
    // written must keep their bytes exactly.
    EXPECT_EQ(resaveBrushArrange(stringToWstring(p.string()), 0), c.written) << c.what;
    if (!c.written) {
      EXPECT_EQ(tstest::readFileBytes(p), c.file) << c.what;
      continue;
    }
    _brush b;
    b.init();
    ASSERT_TRUE(b.loadBrush(stringToWstring(p.string())));
    EXPECT_EQ(b.arrangeIndex, 4) << c.what;
    // Loading the rewritten file back shows that the long name survives, so only the place
    // changed.
    EXPECT_EQ(b.displayName, L"A longer name \U0001F58C");
  }
}

TEST_F(Container, AnEmptyCollectionIsRefilledFromTheFactoryLibraryByKind) {
  // each scan finds its folder empty and installs only its own kind of factory file
  const struct {
    const char* folder;
    void (*scan)();
  } cases[] = {{"Brforms", prepareBrforms}, {"Textures", prepareTextures}, {"Brprevs", prepareBrprev},
               {"Groupicons", prepareGroupicons}};
  std::map<std::string, size_t> factory;
  for (const El& e : elementsOf(tstest::readFileBytes(wstringToString(getExePath(L"/Defaults/brushes.tsrbrushes")))))
    factory[std::to_string(e.type)]++;
  for (const auto& c : cases) {
    tstest::TempProfile fresh;
    createTessaroFolders(0);
    // Each scan runs in a fresh, empty profile, so any file that appears came from that scan's
    // refill.
    c.scan();
    for (const char* other : {"Brforms", "Textures", "Brprevs", "Groupicons", "Packs", "Settings"})
      EXPECT_EQ(filesUnder(fresh.profile() / "Brush" / other).empty(), std::string(other) != c.folder)
          << c.folder << " scanned, " << other;
  }
  // The fixture's own profile gets no tips, because each scan wrote into its own fresh profile.
  EXPECT_EQ(filesUnder(prof.profile() / "Brush/Brforms").size(), 0u) << "the fixture's own profile is untouched";
  EXPECT_TRUE(shown.empty()) << shown.front();
}

TEST_F(Container, AFileThatCannotBeReadIsLeftOutOfTheExportWhichStaysReadable) {
  tstest::UiWorld u;
  makeLibrary();
  const fs::path gone = brushDir() / "Textures/p/grain.png";
  // The texture stays listed in texturef, so the export tries to read a file that is gone.
  fs::remove(gone);  // still listed in memory
  const std::wstring file = exportTo("all.tsrbrushes", 12);
  // The missing file produces one message with its path and no type-11 element. The elements after
  // it are still framed, so the export ends with the pack.
  EXPECT_EQ(shown, std::vector<std::string>{"Error read file: " + gone.string()});
  const std::vector<El> els = elementsOf(tstest::readFileBytes(wstringToString(file)));
  EXPECT_EQ(std::count_if(els.begin(), els.end(), [](const El& e) { return e.type == 11; }), 0);
  EXPECT_EQ(els.back().type, 14) << "the elements after it follow, framed";
  shown.clear();
  tstest::TempProfile other;
  forget();  // the first profile's library leaves memory with it
  createTessaroFolders(0);
  // Importing into a second, empty profile reads the whole file without a message and brings the
  // pack along.
  importFile(fs::path(wstringToString(file)), kImportAdd);
  EXPECT_TRUE(fs::exists(other.profile() / "Brush/Packs/k/same.dat"));
  EXPECT_TRUE(shown.empty()) << shown.front();
}
