// Folder memory of the form and texture lists: the states that come back after a rebuild, and the
// "Data/folders.dat" file, written, read by hand-made bytes, and refused whole when damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/_arrlist.h"
#include "library/_texture.h"
#include "support/testsupport.h"
#include "ui/_savefoldernames.h"
#include "ui/_sheet.h"
#include "ui/uiworld.h"
#include "platform/_wndids.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// A list's folders as names and states: "A" open, "-B" closed.
std::vector<_folder> folders(const std::vector<const wchar_t*>& spec) {
  std::vector<_folder> out(spec.size());
  for (size_t i = 0; i < spec.size(); i++) {
    const bool closed = spec[i][0] == L'-';
    out[i].name = closed ? spec[i] + 1 : spec[i];
    out[i].open = !closed;
  }
  return out;
}
std::wstring states(const std::vector<_folder>& f) {
  std::wstring s;
  for (const _folder& e : f) s += (s.empty() ? L"" : L" ") + std::wstring(e.open ? L"" : L"-") + e.name;
  return s;
}

void i32(Bytes& b, int32_t v) {
  for (int k = 0; k < 4; k++) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
// A file string of 16-bit units, then the flag byte.
void record(Bytes& b, const std::u16string& name, uint8_t flag) {
  i32(b, int32_t(name.size()));
  for (char16_t u : name) b.push_back(uint8_t(u)), b.push_back(uint8_t(u >> 8));
  b.push_back(flag);
}

// Two form folders, then two texture folders; the last texture name holds U+1F3A8 as a pair.
Bytes handWritten() {
  Bytes b;
  i32(b, 230);
  i32(b, 2);
  record(b, u"Round", 1);
  record(b, u"Chalk", 0);
  i32(b, 2);
  record(b, u"Paper", 0);
  record(b, u"Canvas \U0001F3A8", 1);
  return b;
}
// Where each field of handWritten() ends.
std::vector<size_t> fieldEnds() {
  std::vector<size_t> ends;
  size_t at = 0;
  auto field = [&](size_t n) { ends.push_back(at += n); };
  auto rec = [&](size_t units) { field(4), field(2 * units), field(1); };
  field(4), field(4), rec(5), rec(5), field(4), rec(5), rec(9);
  return ends;
}

// Reads the bytes from a real file, as load does (the size checks need one).
bool readBytes(_saveFolderNames& m, const Bytes& b) {
  FILE* f = std::tmpfile();
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::rewind(f);
  const bool ok = m.read(f);
  std::fclose(f);
  return ok;
}

}  // namespace

TEST(FolderMemory, ARebuildGivesEachRememberedNameItsStateOnce) {
  struct Case {
    const char* why;
    std::vector<const wchar_t*> before, rebuilt;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"a closed folder stays closed, a renamed one opens", {L"A", L"-B", L"-C"}, {L"A", L"B", L"C2"}, L"A -B C2"},
      {"the order may change", {L"-A", L"B"}, {L"B", L"New", L"A"}, L"B New -A"},
      {"of two folders of one name only the first takes the state", {L"-Dup"}, {L"Dup", L"Dup"}, L"-Dup Dup"},
      {"names match whole, not by prefix", {L"-Ink"}, {L"Inks", L"In"}, L"Inks In"},
  };
  for (const Case& c : cases) {
    std::vector<_saveFolderNamesfolder> memory;
    _saveFolderNames::remember(folders(c.before), memory);
    std::vector<_folder> list = folders(c.rebuilt);
    _saveFolderNames::restore(list, memory);
    EXPECT_EQ(states(list), c.expected) << c.why;
  }
  // a list without folders keeps what was remembered
  std::vector<_saveFolderNamesfolder> memory;
  _saveFolderNames::remember(folders({L"-Kept"}), memory);
  _saveFolderNames::remember({}, memory);
  ASSERT_EQ(memory.size(), 1u);
  EXPECT_FALSE(memory[0].open);
}

TEST(FolderMemory, FormAndTextureFoldersOfOneNameKeepSeparateStatesAcrossARestart) {
  tstest::TempProfile prof;
  fs::create_directories(prof.profile() / "Data");
  static const std::wstring emoji = L"Brushes \U0001F58C";
  // the two lists of a run: the tip folders, and the texture folders then a closed one named emoji
  const auto lists = [](const std::vector<const wchar_t*>& forms, const std::vector<const wchar_t*>& textures) {
    wnd[WND_BRFORMS].sheets.assign(1, _sheet());
    wnd[WND_TEXTURES].sheets.assign(1, _sheet());
    wnd[WND_BRFORMS].sheets[0].folders = folders(forms);
    wnd[WND_TEXTURES].sheets[0].folders = folders(textures);
    wnd[WND_TEXTURES].sheets[0].folders.push_back(folders({L"-"})[0]);
    wnd[WND_TEXTURES].sheets[0].folders.back().name = emoji.c_str();
  };
  {
    tstest::UiWorld ui;
    lists({L"-Shared", L"Only forms"}, {L"Shared"});
    saveFolderNames = _saveFolderNames();
    ASSERT_TRUE(saveFolderNames.save());
  }
  saveFolderNames = _saveFolderNames();  // the next run starts with nothing remembered
  tstest::UiWorld ui;
  lists({L"Only forms", L"Shared"}, {L"Shared"});
  for (_folder& f : wnd[WND_TEXTURES].sheets[0].folders) f.open = true;  // a rebuild opens every folder
  saveFolderNames.load();
  EXPECT_EQ(states(wnd[WND_BRFORMS].sheets[0].folders), L"Only forms -Shared");
  EXPECT_EQ(states(wnd[WND_TEXTURES].sheets[0].folders), L"Shared -" + emoji);
}

TEST(FolderMemory, TheFileIsWrittenAndReadAsLaidOut) {
  // nothing remembered: version and two zero counts
  tstest::TempProfile prof;
  fs::create_directories(prof.profile() / "Data");
  {
    tstest::UiWorld ui;  // no lists in windows 12 and 14
    saveFolderNames = _saveFolderNames();
    ASSERT_TRUE(saveFolderNames.save());
  }
  Bytes empty;
  i32(empty, 230), i32(empty, 0), i32(empty, 0);
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Data/folders.dat"), empty);

  _saveFolderNames m;
  ASSERT_TRUE(readBytes(m, handWritten()));
  ASSERT_EQ(m.brforms.size(), 2u);
  ASSERT_EQ(m.textures.size(), 2u);
  EXPECT_EQ(m.brforms[0].name, L"Round");
  EXPECT_TRUE(m.brforms[0].open);
  EXPECT_EQ(m.brforms[1].name, L"Chalk");
  EXPECT_FALSE(m.brforms[1].open);
  EXPECT_EQ(m.textures[0].name, L"Paper");
  EXPECT_FALSE(m.textures[0].open);
  EXPECT_EQ(m.textures[1].name, L"Canvas \U0001F3A8");
  EXPECT_TRUE(m.textures[1].open);
  // and the writer gives the same bytes back
  char* buf = nullptr;
  size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  ASSERT_TRUE(m.write(out));
  std::fclose(out);
  EXPECT_EQ(Bytes(buf, buf + len), handWritten());
  std::free(buf);
}

TEST(FolderMemory, ADamagedFileIsRefusedWholeAndChangesNothing) {
  std::vector<std::pair<std::string, Bytes>> damaged;
  const Bytes good = handWritten();
  for (size_t end : fieldEnds())
    if (end < good.size()) damaged.push_back({"cut after byte " + std::to_string(end), Bytes(good.begin(), good.begin() + long(end))});
  damaged.push_back({"cut inside a name", Bytes(good.begin(), good.begin() + 15)});
  auto withField = [&](const char* why, size_t at, int32_t v) {
    Bytes b = good;
    for (int k = 0; k < 4; k++) b[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
    damaged.push_back({why, b});
  };
  withField("negative form count", 4, -1);
  withField("form count past the bytes left", 4, 1000);
  withField("form count over the hard maximum", 4, 0x7fffffff);
  withField("negative name length", 8, -5);
  withField("name length past the bytes left", 8, 500);
  withField("name length over the hard maximum", 8, kFolderMemoryMaxName + 1);
  Bytes flag = good;
  flag[8 + 4 + 10] = 2;  // the first flag
  damaged.push_back({"a flag neither 0 nor 1", flag});

  for (const auto& [why, bytes] : damaged) {
    _saveFolderNames m;
    m.brforms = {{L"Kept", false}};
    EXPECT_FALSE(readBytes(m, bytes)) << why;
    ASSERT_EQ(m.brforms.size(), 1u) << why;
    EXPECT_EQ(m.brforms[0].name, L"Kept") << why;
    EXPECT_TRUE(m.textures.empty()) << why;
  }

  // through load: the lists keep their states
  tstest::TempProfile prof;
  fs::create_directories(prof.profile() / "Data");
  tstest::writeFileBytes(prof.profile() / "Data/folders.dat", damaged.back().second);
  tstest::UiWorld ui;
  wnd[WND_BRFORMS].sheets.assign(1, _sheet());
  wnd[WND_BRFORMS].sheets[0].folders = folders({L"Round", L"-Chalk"});
  saveFolderNames = _saveFolderNames();
  saveFolderNames.load();
  EXPECT_EQ(states(wnd[WND_BRFORMS].sheets[0].folders), L"Round -Chalk");
}

TEST(FolderMemory, TheTextureListGetsItsFoldersBackAfterALibraryRebuild) {
  tstest::UiWorld ui;
  const auto oldTextures = texturef;
  const auto oldNames = texFolderNames;
  const int oldCount = numberOfTextures;
  // two textures in "Paper", one in "Canvas"
  const auto scan = [](const std::vector<std::wstring>& names) {
    texFolderNames = names;
    texturef.assign(3, _texture());
    const int folderOf[] = {0, 0, 1};
    for (int i = 0; i < 3; i++) {
      texturef[size_t(i)].folderIndex = folderOf[i];
      texturef[size_t(i)].present = 1;
      texturef[size_t(i)].relativePath = names[size_t(folderOf[i])] + L"/t" + std::to_wstring(i) + L".png";
    }
    numberOfTextures = 3;
    texarr.init();
  };
  scan({L"Paper", L"Canvas"});
  wnd[WND_TEXTURES].sheets.assign(1, _sheet());
  _sheet& list = wnd[WND_TEXTURES].sheets[0];
  list.owner = WND_TEXTURES;
  list.w = 300, list.h = 400;
  list.initForTextures();
  list.folders[0].open = false;  // the user closes "Paper"
  list.folders[1].open = false;  // and "Canvas", which is then renamed
  saveFolderNames = _saveFolderNames();
  saveFolderNames.rememberTexturesFolds();

  scan({L"Paper", L"Linen"});
  list.initForTextures();
  EXPECT_EQ(states(list.folders), L"-Paper Linen");
  list.layout();
  EXPECT_FALSE(list.items[0].y > -10000);  // inside the closed folder
  EXPECT_TRUE(list.items[2].y > -10000);

  texturef = oldTextures;
  texFolderNames = oldNames;
  numberOfTextures = oldCount;
  texarr.init();
}
