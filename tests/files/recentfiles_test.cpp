// Recent files: the list file, its limits and damaged lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_recentfilesN.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

// Each test gets its own temporary profile, a temporary folder for the documents it opens, and a
// fresh list object whose entries are saved to the profile's list file.
class RecentFiles : public DocTest {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  _recentfilesN list;

  // The list file sits in the profile's Data folder (see listFile), so that folder must exist
  // before the first entry is added and written.
  void SetUp() override { fs::create_directories(profile.profile() / "Data"); }
  void TearDown() override {
    // Only the fixture's own list is released here, so a test that loads a second list object
    // releases that one itself.
    list.clearMemoryOnExit();
    DocTest::TearDown();
  }
  // Creates an empty file, so the path exists when the list is read back; entries whose file is
  // gone are dropped at load.
  std::wstring touch(const std::string& name) {
    fs::path p = dir.path() / name;
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fclose(f);
    return p.wstring();
  }
  fs::path listFile() const { return profile.profile() / "Data" / "recfiles.dat"; }
  // The entry takes its path from the current document and, as the test below shows, a preview
  // made from that document's render data.
  void open(const std::wstring& path) {
    D().path = path;
    list.addNewFromDcd(false);
  }
};

// The longer side becomes 64 and the other is scaled then truncated: 3000 x 1000 gives 64 x 21
// (1000 * 64 / 3000 = 21.3). For 30000 x 8 the scaled side is 0.017, yet the expected height is 1,
// so a side is never smaller than 1.
TEST(RecentPreview, SizeKeepsTheAspectWithTheLongerSide64) {
  const int cases[][4] = {{3000, 1000, 64, 21}, {1000, 3000, 21, 64}, {500, 500, 64, 64}, {30000, 8, 64, 1}};
  for (auto& c : cases) {
    int w = 0, h = 0;
    recentPreviewSize(c[0], c[1], w, h);
    EXPECT_EQ(w, c[2]);
    EXPECT_EQ(h, c[3]);
  }
}

// Ten entries at most, most recent first; saving one already listed moves it to the head; the
// file reads back the same, and entries of deleted files are gone at the next load.
TEST_F(RecentFiles, ListKeepsTenMostRecentAndRoundTrips) {
  // A 300 x 100 document with render data, so each entry gets a 64 x 21 preview.
  makeDoc(300, 100, 1);
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  std::vector<std::wstring> paths;
  // Eleven files, one more than the limit, so the first one opened falls off the end.
  for (int i = 0; i < 11; i++) paths.push_back(touch("f" + std::to_string(i) + ".tsd"));
  for (auto& p : paths) open(p);
  ASSERT_EQ(list.files.size(), 10u);
  EXPECT_EQ(list.files.front().path, paths[10]);
  EXPECT_EQ(list.files.back().path, paths[1]);
  EXPECT_EQ(list.files.front().width, 64);
  EXPECT_EQ(list.files.front().height, 21);
  // The preview is RGBA, 64 * 21 * 4 = 5376 bytes, and its first pixel is opaque.
  EXPECT_EQ(list.files.front().pixels.size(), 64u * 21 * 4);
  EXPECT_EQ(list.files.front().pixels[3], 255);

  open(paths[5]);
  EXPECT_EQ(list.files.front().path, paths[5]);
  EXPECT_EQ(list.files.size(), 10u);

  // The file is deleted before a second list object loads, so 10 entries read back as 9.
  fs::remove(paths[9]);
  _recentfilesN again;
  again.init();
  ASSERT_EQ(again.files.size(), 9u);
  EXPECT_EQ(again.files.front().path, paths[5]);
  EXPECT_EQ(again.files.front().pixels, list.files.front().pixels);
  for (auto& e : again.files) EXPECT_NE(e.path, paths[9]);
  again.clearMemoryOnExit();
}

// A damaged list is ignored whole: wrong tag in the second entry, a huge count, a huge preview.
TEST_F(RecentFiles, DamagedListLoadsEmpty) {
  makeDoc(64, 64, 1);
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  open(touch("a.tsd"));
  open(touch("b.tsd"));
  FILE* f = std::fopen(listFile().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> good(size_t(fs::file_size(listFile())));
  ASSERT_EQ(std::fread(good.data(), 1, good.size(), f), good.size());
  std::fclose(f);
  int32_t firstSize = 0;
  // The test takes the first entry's byte size from offset 12 and the second entry's start as 16
  // bytes past it; the first preview's width is taken to sit at offset 20.
  std::memcpy(&firstSize, &good[12], 4);
  const size_t second = 16 + size_t(firstSize);
  const size_t firstWidth = 20;

  auto variant = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // Four damaged copies: a wrong tag where the second entry starts, a huge count, a huge preview
  // width, and the file cut 7 bytes short. Each must leave the list empty, not just drop the bad
  // entry.
  const std::vector<std::vector<uint8_t>> bad = {
      variant(second, 10231), variant(4, 0x7fffffff), variant(firstWidth, 100000),
      std::vector<uint8_t>(good.begin(), good.end() - 7)};
  for (const auto& b : bad) {
    FILE* o = std::fopen(listFile().c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), o);
    std::fclose(o);
    // A new object for each attempt, so no entries carry over from the last one.
    _recentfilesN r;
    r.init();
    EXPECT_TRUE(r.files.empty());
  }
}
