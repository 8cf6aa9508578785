/*
 * Tests the stabiliser preset list: saving and loading its file under a temporary profile's Data
 * folder, importing and exporting through dialog panels, and adding, deleting, applying and
 * resetting entries. The fixture moves the global list aside in SetUp and puts it back in
 * TearDown, so each test starts with an empty list and no selection. Dialogs answers every panel
 * on its own and records message boxes instead of showing them. The last test checks that the
 * global stabiliser is copied into a brush only when that brush follows it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "brush/_brush.h"
#include "aids/_stabglob.h"
#include "aids/_stabpresets.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Preset file functions and dialog answers take wide strings, so test paths are converted here.
std::wstring W(const fs::path& p) { return stringToWstring(p.string()); }

// Answers open and save panels with `path` and keeps every message box.
struct Dialogs {
  // When empty, open and save panels answer with no paths, which the Import test uses as a
  // cancelled panel.
  std::wstring path;
  std::vector<std::string> boxes;
  DialogProvider old;
  Dialogs() {
    // The lambda captures this, so it reads this object's path and appends to its boxes; it stays
    // installed until the destructor puts back the previous provider.
    old = setDialogProvider([this](const DialogRequest& r) {
      DialogAnswer a{1, {}};
      if (r.kind == DialogKind::MessageBox)
        boxes.push_back(r.text);
      else if (!path.empty())
        a.paths.push_back(path);
      return a;
    });
  }
  ~Dialogs() { setDialogProvider(old); }
};

// stabFlagB set and catchUpWhenIdle cleared give a known 1 and 0 that FileLayoutAndRoundTrip finds
// at fixed byte offsets.
_stabprs preset(const wchar_t* name, float release) {
  _stabprs p;
  p.name = name;
  p.stab.releaseDelay.max = release;
  p.stab.stabFlagB = true;
  p.stab.catchUpWhenIdle = false;
  return p;
}

struct StabPresets : ::testing::Test {
  // The profile's Data folder is created before any save, and brush is cleared in TearDown because
  // AddDeleteSetAndReset points it at a local.
  void SetUp() override {
    fs::create_directories(prof.profile() / "Data");
    saved = stabpresets.presets;
    stabpresets.presets.clear();
    stabpresets.current = -1;
  }
  void TearDown() override {
    stabpresets.presets = saved;
    stabpresets.current = -1;
    brush = nullptr;
  }
  // The stored list's file, which save, load, Import and resetToDefault act on.
  fs::path file() const { return prof.profile() / "Data/stabpresets.tsrstab"; }
  tstest::TempProfile prof;
  std::vector<_stabprs> saved;
};

}  // namespace

TEST_F(StabPresets, FileLayoutAndRoundTrip) {
  stabpresets.presets = {preset(L"Ink", 0.5f), preset(L"\U0001F58C", 0.25f)};
  ASSERT_TRUE(stabpresets.save());
  const Bytes b = tstest::readFileBytes(file());
  // 8 header bytes; per preset a 4-byte count, the name's units and the 30-byte block
  ASSERT_EQ(b.size(), 8u + (4 + 6 + 30) + (4 + 4 + 30));
  int32_t v[2];
  std::memcpy(v, b.data(), 8);
  // The second header int is the preset count; the first must read 210.
  EXPECT_EQ(v[0], 210);
  EXPECT_EQ(v[1], 2);
  float release;
  // The first preset's 30-byte block starts at 8 + 4 + 6 = 18, and the release delay is the float
  // 14 bytes into it.
  std::memcpy(&release, &b[8 + 4 + 6 + 14], 4);
  EXPECT_FLOAT_EQ(release, 0.5f);
  EXPECT_EQ(b[8 + 4 + 6 + 3], 1);  // stabFlagB
  EXPECT_EQ(b[8 + 4 + 6 + 6], 0);  // catchUpWhenIdle

  stabpresets.presets.clear();
  stabpresets.load();
  ASSERT_EQ(stabpresets.getSize(), 2);
  EXPECT_EQ(stabpresets.presets[1].name, L"\U0001F58C");
  EXPECT_FLOAT_EQ(stabpresets.presets[1].stab.releaseDelay.max, 0.25f);
  EXPECT_TRUE(stabpresets.presets[0].stab.stabFlagB);
  EXPECT_FALSE(stabpresets.presets[0].stab.catchUpWhenIdle);
}

TEST_F(StabPresets, ImportAppendsOrReplacesOnlyAfterTheFileWasReadWhole) {
  stabpresets.presets = {preset(L"Mine", 0.1f)};
  ASSERT_TRUE(stabpresets.save());
  const fs::path other = prof.profile() / "other.tsrstab";
  ASSERT_TRUE(_stabpresets::writeFile(W(other), {preset(L"A", 0.2f), preset(L"B", 0.3f)}));
  Dialogs d;
  d.path = W(other);

  // Import(true) appends the file's two presets after the one already in the list.
  stabpresets.Import(true);
  ASSERT_EQ(stabpresets.getSize(), 3);
  EXPECT_EQ(stabpresets.presets[2].name, L"B");

  // a damaged file changes nothing, neither the list nor the stored file
  const Bytes stored = tstest::readFileBytes(file());
  Bytes bad = tstest::readFileBytes(other);
  bad.resize(bad.size() - 5);
  const fs::path damaged = prof.profile() / "damaged.tsrstab";
  tstest::writeFileBytes(damaged, bad);
  d.path = W(damaged);
  // Cutting 5 bytes breaks the last preset's block, so Import must fail as a whole, with exactly
  // one message box.
  stabpresets.Import(false);
  EXPECT_EQ(stabpresets.getSize(), 3);
  EXPECT_EQ(tstest::readFileBytes(file()), stored);
  ASSERT_EQ(d.boxes.size(), 1u);

  d.path = W(other);
  // Import(false) replaces the list, clears the selection and saves, leaving the stored file
  // identical to the imported one.
  stabpresets.Import(false);
  ASSERT_EQ(stabpresets.getSize(), 2);
  EXPECT_EQ(stabpresets.current, -1);
  EXPECT_EQ(tstest::readFileBytes(file()), tstest::readFileBytes(other));

  d.path.clear();  // cancelled
  stabpresets.Import(false);
  EXPECT_EQ(stabpresets.getSize(), 2);
}

TEST_F(StabPresets, CountBeyondTheFileIsRefused) {
  ASSERT_TRUE(_stabpresets::writeFile(W(file()), {preset(L"A", 0.2f)}));
  Bytes b = tstest::readFileBytes(file());
  // The count is set to one more than the file holds, to -1 and to the largest int32; each must be
  // refused without resizing out.
  for (int32_t n : {2, -1, 0x7fffffff}) {
    std::memcpy(&b[4], &n, 4);
    std::vector<_stabprs> out(1);
    EXPECT_FALSE(_stabpresets::parse(b.data(), b.size(), out)) << n;
    EXPECT_EQ(out.size(), 1u);
  }
}

TEST_F(StabPresets, ExportNamesAndWritesTheList) {
  // The extension is added only when the name lacks it.
  EXPECT_EQ(_stabpresets::exportName(L"/x/mine"), L"/x/mine.tsrstab");
  EXPECT_EQ(_stabpresets::exportName(L"/x/mine.tsrstab"), L"/x/mine.tsrstab");
  EXPECT_EQ(_stabpresets::exportName(L"a"), L"a.tsrstab");
  // never saved: the list itself is exported, not a missing file
  stabpresets.presets = {preset(L"A", 0.2f)};
  Dialogs d;
  d.path = W(prof.profile() / "out");
  stabpresets.Export();
  std::vector<_stabprs> back;
  const Bytes b = tstest::readFileBytes(prof.profile() / "out.tsrstab");
  ASSERT_TRUE(_stabpresets::parse(b.data(), b.size(), back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, L"A");
  EXPECT_TRUE(d.boxes.empty());
}

TEST_F(StabPresets, AddDeleteSetAndReset) {
  _brush b;
  b.init();
  brush = &b;
  b.stabilizer.pressureHold.max = 0.7f;
  b.stabilizer.strength.max = 0.9f;
  stabpresets.addNewPreset(L"one");
  stabpresets.addNewPreset(L"two");
  stabpresets.current = 0;
  // With current at 0 the new preset goes in right after it, at index 1, and becomes current.
  stabpresets.addNewPreset(L"between");
  ASSERT_EQ(stabpresets.getSize(), 3);
  EXPECT_EQ(stabpresets.presets[1].name, L"between");
  EXPECT_EQ(stabpresets.current, 1);

  // set copies the preset fields, never the strength
  stabpresets.presets[1].stab.pressureHold.max = 0.2f;
  stabpresets.presets[1].stab.strength.max = 0.1f;
  stabpresets.set();
  EXPECT_FLOAT_EQ(b.stabilizer.pressureHold.max, 0.2f);
  EXPECT_FLOAT_EQ(b.stabilizer.strength.max, 0.9f);

  stabpresets.current = 2;
  // Deleting the last entry while it is selected leaves no selection.
  stabpresets.deleteCurPreset();
  EXPECT_EQ(stabpresets.getSize(), 2);
  EXPECT_EQ(stabpresets.current, -1);  // the last one was selected
  stabpresets.presets.clear();
  stabpresets.load();
  EXPECT_EQ(stabpresets.getSize(), 2);  // every change was saved

  // Reset removes the stored file as well as the in-memory list.
  stabpresets.resetToDefault();
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(stabpresets.getSize(), 0);
  EXPECT_EQ(stabpresets.current, -1);
}

TEST(StabGlob, GlobalStabiliserReachesBrushesThatFollowIt) {
  brushf.clear();
  _brush& a = brushf.emplace_back();
  _brush& b = brushf.emplace_back();
  a.init();
  b.init();
  // a keeps the useGlobalStabilizer value that init gives, so only b opts out and keeps its init
  // smoothExponent of 2.0.
  b.useGlobalStabilizer = false;
  stabglob.stabilizer.smoothExponent.max = 1.25f;
  stabglob.stabilizer.stabFlagC = true;
  stabglob.confirmGlobStabilizerToAllBrushes();
  EXPECT_FLOAT_EQ(a.stabilizer.smoothExponent.max, 1.25f);
  EXPECT_TRUE(a.stabilizer.stabFlagC);
  EXPECT_FLOAT_EQ(b.stabilizer.smoothExponent.max, 2.0f);
  stabglob.stabilizer.init();
  brushf.clear();
}
