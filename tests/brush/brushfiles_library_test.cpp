// The brush library on disk: the profile's brush files become the brush list at start-up, each
// plain brush gets its factory copy once, and changed brushes are written back.
#include <gtest/gtest.h>

#include <filesystem>

#include "brush/_brush.h"
#include "library/_library.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Answers every message box with OK and counts them.
struct Dialogs {
  int asked = 0;
  DialogProvider old;
  Dialogs() {
    old = setDialogProvider([this](const DialogRequest&) {
      asked++;
      return DialogAnswer{1, {}};
    });
  }
  ~Dialogs() { setDialogProvider(old); }
};

class BrushLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    brushf.clear();
    brushf.resize(10);
    for (size_t i = 0; i < brushf.size(); i++) brushf[i].init();
    brush = &brushf[0];
    numberOfBrushes = 0;
    currentBrush = 0;
  }
  void TearDown() override {
    brushf.clear();
    brush = nullptr;
    numberOfBrushes = 0;
  }
  fs::path settings() const { return prof.profile() / "Brush/Settings"; }
  // Writes a brush of the given size as category folder cat, stem.
  void write(const std::wstring& cat, const std::wstring& stem, float size) {
    fs::create_directories(settings() / wstringToString(cat));
    _brush b;
    b.init();
    b.category = 0;
    b.size.max = size;
    b.relativePath = cat + L"/" + stem;
    ASSERT_TRUE(b.saveBrush(b.brushFilePath(L".dat")));
    ASSERT_TRUE(b.saveBrushCtrl(b.brushFilePath(L".cdat")));
  }
  tstest::TempProfile prof;
  Dialogs dialogs;
};

}  // namespace

TEST_F(BrushLibrary, TheProfileBrushesBecomeTheListWithTheirFactoryCopies) {
  write(L"200", L"7", 70);
  write(L"100", L"5", 50);
  write(L"100", L"3", 30);
  // an existing factory copy is the user's reset point and stays as it is
  fs::create_directories(settings() / "100/Default");
  tstest::writeFileBytes(settings() / "100/Default/5.dat", {1, 2, 3});

  loadBrushes();
  ASSERT_EQ(numberOfBrushes, 3);
  EXPECT_EQ(brush, &brushf[0]);
  // categories in folder order, entries in file-name order, the category from the folder
  const wchar_t* paths[] = {L"100/3", L"100/5", L"200/7"};
  const float sizes[] = {30, 50, 70};
  const int cats[] = {0, 0, 1};
  for (int j = 0; j < 3; j++) {
    EXPECT_EQ(brushf[size_t(j)].relativePath, paths[j]);
    EXPECT_EQ(brushf[size_t(j)].size.max, sizes[j]);
    EXPECT_EQ(brushf[size_t(j)].category, cats[j]);
    EXPECT_EQ(brushf[size_t(j)].ownIndex, j);
  }
  EXPECT_NE(brushf[0].wri, brushf[1].wri);
  EXPECT_EQ(brushf.size(), 13u) << "the list grows by the entries found";
  EXPECT_TRUE(fs::exists(settings() / "100/Default/3.dat"));
  EXPECT_TRUE(fs::exists(settings() / "100/Default/3.cdat"));
  EXPECT_TRUE(fs::exists(settings() / "200/Default/7.dat"));
  EXPECT_EQ(tstest::readFileBytes(settings() / "100/Default/5.dat"), (std::vector<unsigned char>{1, 2, 3}));
  EXPECT_EQ(dialogs.asked, 0);

  // a factory copy restores the brush as it was loaded
  brushf[0].size.max = 99;
  brushf[0].loadDefaultBrush();
  EXPECT_EQ(brushf[0].size.max, 30);

  // changed entries are written back, the others are not touched
  auto before = tstest::readFileBytes(settings() / "200/7.dat");
  brushf[1].size.max = 55;
  brushf[1].changed = true;
  saveBrushes();
  EXPECT_FALSE(brushf[1].changed);
  _brush back;
  back.init();
  ASSERT_TRUE(back.loadBrush(stringToWstring((settings() / "100/5.dat").string())));
  EXPECT_EQ(back.size.max, 55);
  EXPECT_EQ(tstest::readFileBytes(settings() / "200/7.dat"), before);
}

TEST_F(BrushLibrary, ASmallLibraryStillLoadsWhatItHas) {
  write(L"100", L"1", 40);
  write(L"100", L"2", 41);
  loadBrushes();
  ASSERT_GT(numberOfBrushes, 2) << "the factory brushes join a library of fewer than three";
  EXPECT_EQ(brushf[0].relativePath, L"100/1");
  EXPECT_EQ(brushf[1].relativePath, L"100/2");
  EXPECT_EQ(brushf[0].size.max, 40);
  EXPECT_EQ(brushf[1].size.max, 41);
}
