// The shortcut table's factory defaults and the keyboard preset files (704 bytes).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "support/testsupport.h"
#include "windows/_keyboard.h"

namespace {

// A preset file: the count, then four key bytes per entry as given.
std::vector<unsigned char> presetBytes(int32_t count, const std::vector<std::array<uint8_t, 4>>& keys) {
  // Holds the four-byte count; the entries are appended after it.
  std::vector<unsigned char> b(4);
  // The count is copied in the machine's byte order, so a negative count such as -5 can be written
  // as well.
  std::memcpy(b.data(), &count, 4);
  // Each entry's four bytes are appended exactly as given and nothing is checked, so a test can
  // write junk bytes or fewer entries than the count claims.
  for (const auto& k : keys) b.insert(b.end(), k.begin(), k.end());
  return b;
}

// A combination of its own for entry k: a letter and a function key.
std::array<uint8_t, 4> distinct(int k) { return {uint8_t(40 + k % 26), uint8_t(82 + k / 26), 200, 200}; }

// A raw four-byte compare, so order matters: {123, 65, ...} and {65, 123, ...} are not the same
// here.
bool same(const _definekeybase& k, std::array<uint8_t, 4> v) { return std::memcmp(k.key, v.data(), 4) == 0; }

class PresetTest : public ::testing::Test {
 protected:
  // Every test starts from the factory table, which the checks on entries 0 and 10 compare against
  // after a load.
  void SetUp() override { k->init(); }
  std::unique_ptr<_keyboard> k = std::make_unique<_keyboard>();
  tstest::TempDir dir;
  std::filesystem::path file = dir.path() / "Data" / "prs1.kbd";
  bool load(const std::vector<unsigned char>& bytes) {
    // The Data folder is created before every write, because a fresh temporary directory does not
    // contain it.
    std::filesystem::create_directories(file.parent_path());
    tstest::writeFileBytes(file, bytes);
    // The return value is the loader's success flag; the bad-file test pairs a false result with
    // an unchanged table.
    return k->loadPresetFile(file);
  }
};

}  // namespace

TEST(ShortcutTable, FactoryDefaults) {
  auto k = std::make_unique<_keyboard>();
  k->init();
  // 175 entries at four bytes each, plus the four-byte count, is the 704-byte preset size.
  EXPECT_EQ(k->count, 175);
  const struct {
    int entry;
    std::array<uint8_t, 4> keys;
    int group;
  } rows[] = {
      {0, {18, 200, 200, 200}, 2},        // Home
      {10, {123, 65, 200, 200}, 7},       // Ctrl+z
      {12, {123, 64, 200, 200}, 7},       // Ctrl+y
      {37, {123, 8, 58, 200}, 2},         // Ctrl+Shift+s
      {43, {4, 10, 200, 200}, 0},         // Bsp+Alt
      {75, {8, 123, 10, 44}, 3},          // Shift+Ctrl+Alt+e
      {76, {105, 200, 200, 200}, 3},      // right button
      {128, {5, 8, 123, 200}, 2},         // Tab+Shift+Ctrl
      {174, {200, 200, 200, 200}, 2},
  };
  for (const auto& r : rows) {
    EXPECT_TRUE(same(k->entries[r.entry].keys, r.keys)) << r.entry;
    EXPECT_EQ(k->entries[r.entry].group, r.group) << r.entry;
  }
  EXPECT_TRUE(k->entries[42].hidden());
  EXPECT_TRUE(k->entries[126].hidden());
  EXPECT_FALSE(k->entries[41].hidden());
  // Every factory combination is bound once only.
  for (int a = 0; a < 175; a++)
    for (int b = a + 1; b < 175; b++) {
      if (k->entries[a].keys.unassigned()) continue;
      // Skipping an unassigned entry a prevents two empty combinations from being reported as a
      // clash.
      EXPECT_FALSE(_keyboard::compareDefkeys(k->entries[a].keys, k->entries[b].keys)) << a << " " << b;
    }
}

TEST_F(PresetTest, SaveWritesTheCountAndFourBytesPerEntryAndLoadsBack) {
  k->entries[10].keys.clear();
  k->entries[51].keys = _definekeybase{{123, 8, 53, 200}};
  ASSERT_TRUE(k->savePresetFile(file));
  const std::vector<unsigned char> bytes = tstest::readFileBytes(file);
  // The size is 4 + 4 * 175 = 704 bytes.
  ASSERT_EQ(bytes.size(), size_t(KEYB_PRESET_BYTES));
  EXPECT_EQ(bytes.size(), 704u);
  EXPECT_EQ(bytes[0], 175);
  // The count 175 fits in one byte, so only the first byte may be nonzero; this expects the low
  // byte first.
  EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
  // Entry 51 sits at offset 4 + 4 * 51 = 208, through byte 211.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 4 + 4 * 51, bytes.begin() + 8 + 4 * 51),
            (std::vector<unsigned char>{123, 8, 53, 200}));

  auto other = std::make_unique<_keyboard>();
  other->init();
  ASSERT_TRUE(other->loadPresetFile(file));
  for (int i = 0; i < 175; i++)
    EXPECT_EQ(std::memcmp(other->entries[i].keys.key, k->entries[i].keys.key, 4), 0) << i;
  // Written atomically: no temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST_F(PresetTest, CountsAboveTheTableLoadOnlyItsEntries) {
  std::vector<std::array<uint8_t, 4>> keys;
  // distinct(i) gives letter 40 + i % 26 and second byte 82 + i / 26; for example, i = 199 gives
  // 57 and 89, so all 200 entries differ.
  for (int i = 0; i < 200; i++) keys.push_back(distinct(i));
  ASSERT_TRUE(load(presetBytes(200, keys)));
  for (int i = 0; i < 175; i++) {
    if (i == 42 || i == 126) continue;
    EXPECT_TRUE(same(k->entries[i].keys, distinct(i))) << i;
  }
  // The 25 extra entries from the file land nowhere: slots 175 through 299 stay unassigned.
  for (int i = 175; i < 300; i++) EXPECT_TRUE(k->entries[i].keys.unassigned()) << i;
}

TEST_F(PresetTest, ShortCountsKeepTheOtherEntries) {
  // With a count of 3, only entries 0 to 2 are replaced; entry 10 keeps its factory Ctrl+z.
  ASSERT_TRUE(load(presetBytes(3, {distinct(0), distinct(1), distinct(2)})));
  EXPECT_TRUE(same(k->entries[2].keys, distinct(2)));
  EXPECT_TRUE(same(k->entries[10].keys, {123, 65, 200, 200}));
  // A count below 1 reads nothing.
  ASSERT_TRUE(load(presetBytes(-5, {})));
  EXPECT_TRUE(same(k->entries[10].keys, {123, 65, 200, 200}));
}

TEST_F(PresetTest, BytesAboveTheLastKeyHiddenSlotsAndDuplicates) {
  std::vector<std::array<uint8_t, 4>> keys(175, {200, 200, 200, 200});
  keys[5] = {150, 121, 255, 149};      // ] with junk around it
  keys[42] = {40, 200, 200, 200};      // hidden slots take no keys
  keys[126] = {41, 200, 200, 200};
  keys[10] = {123, 65, 200, 200};      // Ctrl+z twice: the later entry keeps it
  keys[12] = {65, 123, 200, 200};
  ASSERT_TRUE(load(presetBytes(175, keys)));
  // Per the expectation, the out-of-range bytes 150 and 255 turn into 200, while 121 and 149 stay
  // in their places.
  EXPECT_TRUE(same(k->entries[5].keys, {200, 121, 200, 149}));
  EXPECT_TRUE(k->entries[42].keys.unassigned());
  EXPECT_TRUE(k->entries[126].keys.unassigned());
  // Entries 10 and 12 hold the same keys in different order, which counts as a duplicate: entry 10
  // loses its combination.
  EXPECT_TRUE(k->entries[10].keys.unassigned());
  EXPECT_TRUE(same(k->entries[12].keys, {65, 123, 200, 200}));
}

// These are, in order: 0 bytes, 3 bytes, and 12 bytes that claim 175 entries. Each one must fail
// without touching the table.
TEST_F(PresetTest, BadFilesChangeNothing) {
  const std::vector<std::vector<unsigned char>> bad = {
      {},                                   // empty
      {175, 0, 0},                          // no whole count
      presetBytes(175, {distinct(0), distinct(1)}),  // entries cut short
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(load(b)) << b.size();
    EXPECT_TRUE(same(k->entries[0].keys, {18, 200, 200, 200}));
    EXPECT_TRUE(same(k->entries[10].keys, {123, 65, 200, 200}));
  }
  EXPECT_FALSE(k->loadPresetFile(dir.path() / "missing.kbd"));
  EXPECT_TRUE(same(k->entries[10].keys, {123, 65, 200, 200}));
}
