// Brush categories: their "ico.dtt" and "gsep.dat" bytes, the tab order and its repairs, the
// separators that follow their tabs, and the brush library panel's buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "library/_brgroups.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Appends v's four bytes in the host's byte order through memcpy, so the golden files below match
// only if the program reads and writes words in that same order.
void put32(Bytes& b, int32_t v) {
  unsigned char x[4];
  std::memcpy(x, &v, 4);
  b.insert(b.end(), x, x + 4);
}

// Builds a counted string: an int32 character count, then each ASCII character as two bytes, the
// character and a zero. For example, "Inks" gives the count 4 and then 8 bytes, 12 bytes in all.
Bytes fileString(const std::string& ascii) {
  Bytes b;
  put32(b, int32_t(ascii.size()));
  for (char c : ascii) b.push_back(uint8_t(c)), b.push_back(0);
  return b;
}

// Categories with the given tab places, in folders "0", "1", ...
void makeCategories(std::initializer_list<int> places) {
  // Clearing first drops any categories left from an earlier call, and count is set last so that
  // it equals the vector's size.
  brgroups.clear();
  for (int p : places) {
    _brushgroup& g = brgroups.categories.emplace_back();
    // The folder name is the category's index as text, so the second category lives in folder "1".
    g.dirName = std::to_wstring(brgroups.categories.size() - 1);
    g.arrange = p;
  }
  brgroups.count = int32_t(brgroups.categories.size());
}

std::vector<int> places() {
  std::vector<int> out;
  for (const _brushgroup& g : brgroups.categories) out.push_back(g.arrange);
  return out;
}

std::vector<int> separatorPlaces() {
  std::vector<int> out;
  for (const auto& s : brgroups.separators) out.push_back(s.place);
  return out;
}

using Messages = tstest::CaptionedMessages;

// Each test gets its own temporary profile with a "Data" folder, where "gsep.dat" is written.
// brgroups is global state, so TearDown empties it before the next test runs.
class Categories : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(prof.profile() / "Data"); }
  void TearDown() override { brgroups.clear(); }
  fs::path settings() const { return prof.profile() / "Brush/Settings"; }
  tstest::TempProfile prof;
  Messages messages;
};

}  // namespace

TEST_F(Categories, IconFileBytesAndTheIdTheyKeep) {
  makeCategories({0});
  brgroups.categories[0].dirName = L"123";
  fs::create_directories(settings() / "123");
  ASSERT_TRUE(brgroups.saveIconForBrushgroup(0));
  Bytes golden;
  // Header words in order: version 142, icon id 0, tab place 0. The name follows, and 12 + 4 + 17
  // * 2 gives the 50 bytes checked below.
  put32(golden, 142), put32(golden, 0), put32(golden, 0);
  const Bytes name = fileString("Untitled Category");
  golden.insert(golden.end(), name.begin(), name.end());
  ASSERT_EQ(golden.size(), 50u);
  EXPECT_EQ(tstest::readFileBytes(settings() / "123/ico.dtt"), golden);

  // an icon id no scanned icon has yet is written back as it was read
  Bytes stored;
  put32(stored, 7), put32(stored, 4242), put32(stored, 3);
  const Bytes inks = fileString("Inks");
  stored.insert(stored.end(), inks.begin(), inks.end());
  tstest::writeFileBytes(settings() / "123/ico.dtt", stored);
  // The place -1 shows that the load sets the place from the file's third word (3) and does not
  // keep the old value.
  makeCategories({-1});
  brgroups.categories[0].dirName = L"123";
  ASSERT_TRUE(brgroups.loadIconsForBrushgroups(0, stringToWstring((settings() / "123").string() + "/")));
  EXPECT_EQ(brgroups.categories[0].name, L"Inks");
  EXPECT_EQ(brgroups.categories[0].arrange, 3);
  // No scanned icon has id 4242, so the icon index in memory is 0, while the save below still
  // writes 4242.
  EXPECT_EQ(brgroups.categories[0].icon, 0);
  ASSERT_TRUE(brgroups.saveIconForBrushgroup(0));
  Bytes back = stored;
  // The stored version 7 and the writer's 142 both fit in the first byte, so changing byte 0 turns
  // the read file into the expected written one.
  back[0] = 142;  // only the version is the writer's own
  EXPECT_EQ(tstest::readFileBytes(settings() / "123/ico.dtt"), back);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Categories, AShortOrMissingIconFileChangesNothing) {
  fs::create_directories(settings() / "9");
  const std::wstring folder = stringToWstring((settings() / "9").string() + "/");
  Bytes cut;
  // A full header followed by a name count of 40 with no characters after it.
  put32(cut, 142), put32(cut, 1), put32(cut, 2);
  put32(cut, 40);  // a name of 40 characters that is not there
  // Three damaged inputs: no file at all (an empty entry deletes the file), 3 bytes that are
  // shorter than one word, and the cut name. Each load must fail and leave the defaults "Untitled
  // Category" and -1 in place.
  for (const Bytes& file : {Bytes{}, Bytes{1, 0, 0}, cut}) {
    makeCategories({-1});
    if (file.empty()) fs::remove(settings() / "9/ico.dtt");
    else tstest::writeFileBytes(settings() / "9/ico.dtt", file);
    EXPECT_FALSE(brgroups.loadIconsForBrushgroups(0, folder)) << file.size();
    EXPECT_EQ(brgroups.categories[0].name, L"Untitled Category");
    EXPECT_EQ(brgroups.categories[0].arrange, -1);
  }
}

TEST_F(Categories, SeparatorFileBytesAndWhatAReadKeeps) {
  makeCategories({0, 1, 2});
  brgroups.separators = {{2}, {0}};
  ASSERT_TRUE(brgroups.saveBrushGroupsSeparators());
  Bytes golden;
  // "gsep.dat" is version 250, the count, then each separator's place in memory order (2 before
  // 0), not sorted.
  for (int32_t v : {250, 2, 2, 0}) put32(golden, v);
  EXPECT_EQ(tstest::readFileBytes(prof.profile() / "Data/gsep.dat"), golden);

  const struct {
    const char* what;
    std::vector<int32_t> words;  // the file as int32 words
    std::vector<int> kept;
  } cases[] = {
      {"as written", {250, 2, 2, 0}, {2, 0}},
      {"repeated places keep the first, out of range go", {250, 3, 3, 3, 7}, {3}},
      {"a place past the last tab", {250, 1, 7}, {}},
      {"a negative place", {250, 2, -1, 1}, {1}},
      {"any version is read", {1, 1, 1}, {1}},
      {"a count past the end", {250, 2, 1}, {}},
      {"a huge count", {250, 0x7fffffff, 1}, {}},
      {"a negative count", {250, -4, 1}, {}},
      {"no count", {250}, {}},
  };
  for (const auto& c : cases) {
    Bytes file;
    for (int32_t w : c.words) put32(file, w);
    tstest::writeFileBytes(prof.profile() / "Data/gsep.dat", file);
    // Seeding one separator before each read shows that a read replaces the list, even when it
    // keeps nothing.
    brgroups.separators = {{1}};
    brgroups.loadBrushGroupsSeparators();
    // There are three tabs here. In the second case place 3 is kept and 7 dropped, so a place
    // equal to the tab count counts as in range. When the count runs past the file's end, nothing
    // is kept, not even the places that are there.
    EXPECT_EQ(separatorPlaces(), c.kept) << c.what;
  }
  fs::remove(prof.profile() / "Data/gsep.dat");
  brgroups.loadBrushGroupsSeparators();
  EXPECT_TRUE(brgroups.separators.empty()) << "a missing file leaves none";
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Categories, TabPlacesBecomeAPermutation) {
  const struct {
    std::vector<int> stored, repaired;
  } cases[] = {
      {{0, 0}, {0, 1}},              // two tabs at place 0: the first found keeps it
      {{2, -1, 0}, {2, 1, 0}},       // a category without "ico.dtt" takes the first free place
      {{5, 1, 1}, {0, 1, 2}},        // out of range and repeated places take the free ones in order
      {{1, 0, 2}, {1, 0, 2}},
  };
  for (const auto& c : cases) {
    brgroups.clear();
    for (int p : c.stored) brgroups.categories.emplace_back().arrange = p;
    brgroups.count = int32_t(c.stored.size());
    // A trace of {5, 1, 1}: the second category keeps place 1, then 5 (out of range) and the
    // repeated 1 take the free places 0 and 2 in category order.
    brgroups.correctArrange();
    EXPECT_EQ(places(), c.repaired);
  }
  makeCategories({2, 0, 1});
  // Category 1 holds place 0. No category holds place 3, so the lookup gives -1.
  EXPECT_EQ(brgroups.findIdByArrange(0), 1);
  EXPECT_EQ(brgroups.findIdByArrange(3), -1);
}

TEST_F(Categories, AMovedTabTakesItsSeparatorsAlong) {
  // The folders must exist because swapGroup rewrites every category's "ico.dtt" right away.
  for (int k = 0; k < 3; k++) fs::create_directories(settings() / std::to_string(k));
  // the tab at place 0 dropped at place 2; the separator before the tab at place 2 stays before it
  makeCategories({0, 1, 2});
  brgroups.separators = {{2}};
  // The first argument is a category index and the second its new place. The others shift down
  // from 1,2 to 0,1, and the separator follows category 2 from place 2 to place 1.
  brgroups.swapGroup(0, 2);
  EXPECT_EQ(places(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(separatorPlaces(), (std::vector<int>{1}));
  // every category's "ico.dtt" holds its new place at once
  for (int k = 0; k < 3; k++) {
    const Bytes f = tstest::readFileBytes(settings() / std::to_string(k) / "ico.dtt");
    ASSERT_GE(f.size(), 12u);
    int32_t place = 0;
    // The place is the third word of "ico.dtt", at byte offset 8.
    std::memcpy(&place, &f[8], 4);
    EXPECT_EQ(place, places()[size_t(k)]);
  }
  // and back: the tab at place 2 to place 0
  brgroups.swapGroup(0, 0);
  EXPECT_EQ(places(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(separatorPlaces(), (std::vector<int>{2}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Categories, ASeparatorBehindTheCurrentTabIsAddedOnce) {
  tstest::UiWorld u;
  makeCategories({1, 0, 2});
  irf->curGroup = 0;
  // Category 0 holds place 1, so its separator goes at place 2. The second call finds that place
  // taken and adds nothing.
  brgroups.addCategorySeparator();
  brgroups.addCategorySeparator();
  EXPECT_EQ(separatorPlaces(), (std::vector<int>{2}));
}

TEST_F(Categories, UnwritableFilesAreReported) {
  makeCategories({0, 1});  // their folders do not exist
  // Saving fails because the category folders are missing, and a folder at the file's path makes
  // the separator file impossible to write. Each failure shows one message, in call order, as
  // "caption: text".
  EXPECT_FALSE(brgroups.saveIconsForBrushgroups());
  fs::create_directories(prof.profile() / "Data/gsep.dat");  // a folder where the file goes
  EXPECT_FALSE(brgroups.saveBrushGroupsSeparators());
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Error: Error save ico", "Error: Error save separators"}));
}

TEST_F(Categories, ThePanelGetsItsButtonsAndOneTabPerCategory) {
  tstest::UiWorld u;
  makeCategories({1, 0});
  brgroups.remakeGroupsBtns();
  const _wnd& W = wnd[11];
  // Window 11 gets 12 buttons: 3 fixed ones first, 7 tool buttons at indices 3 to 9, then one tab
  // per category starting at index 10.
  ASSERT_EQ(W.buttons.size(), 12u);
  EXPECT_EQ(brgroups.firstTabButton, 10);
  const int icons[] = {32, 4, 61, 67, 14, 64, 211};
  const bool toggles[] = {false, false, true, false, false, true, true};
  for (int i = 0; i < 7; i++) {
    const _button& b = W.buttons[size_t(3 + i)];
    EXPECT_EQ(b.icon, icons[i]) << i;
    EXPECT_EQ(b.toggle, toggles[i]) << i;
    EXPECT_TRUE(b.noFrame);
    EXPECT_EQ(b.owner, 11);
  }
  for (int k = 0; k < 2; k++) {
    const _button& t = W.buttons[size_t(10 + k)];
    EXPECT_TRUE(t.toggle && t.smallIcon && t.noFrame);
    // Tabs have no icon of their own (-1), and each tab's controlIndex is its own index in the
    // button list.
    EXPECT_EQ(t.icon, -1);
    EXPECT_EQ(t.controlIndex, 10 + k);
  }
}
