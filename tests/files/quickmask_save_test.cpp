// Saving while the quick mask is on: its layer is the selection being edited, so no writer puts
// it in a file, whether the user saves, the save thread writes or the autosave runs.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/docfixture.h"
#include "files/_autosave.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 64;

class QuickMaskSave : public DocTest {
 protected:
  tstest::TempProfile profile;
  tstest::TempDir dir;
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  _savepsdthread& saver = mthr.savepsd;

  void TearDown() override {
    saver.waitForFileSaving_withHDD();
    saver.takeFailure();
    DocTest::TearDown();
  }

  // Back (grey) and Ink (red square, current), everything selected, the quick mask entered and
  // painted black at the square: what the user sees is still the two layers.
  void prepare() {
    makeDoc(kSide, kSide, 2);
    L(0).name = L"Back", L(1).name = L"Ink";
    for (int y = 0; y < kSide; y++)
      for (int x = 0; x < kSide; x++) {
        put(L(0), x, y, 90, 90, 90, 255);
        if (x >= 8 && x < 24 && y >= 8 && y < 24) put(L(1), x, y, 200, 40, 40, 255);
      }
    L(0).calculateMinmaxtileAll(), L(1).calculateMinmaxtileAll();
    D().CL = 1;
    D().remakeUnderlayerInstant();
    D().refresh();
    D().makeRenderData();
    D().selectAll();
    D().qmask.Start();
    ASSERT_TRUE(D().quickMaskOn());
    for (int y = 8; y < 24; y++)
      for (int x = 8; x < 24; x++) put(L(QMASK_SLOT), x, y, 0, 0, 0, 255);
    D().markModified();
  }
  std::string name(const _layer& l) const { return wstringToString(l.name); }
};

TEST_F(QuickMaskSave, FilesHoldTheLayersTheUserSawAndNotTheMask) {
  struct Case {
    const char* what;
    const char* file;
    std::function<bool(const std::wstring&)> save;  // false: the writer failed
  };
  const Case cases[] = {
      {"own format", "doc.tsd", [](const std::wstring& p) { return saveTsdFormat(p.c_str()); }},
      {"PSD", "doc.psd", [](const std::wstring& p) { return savePsdFormat(p.c_str()); }},
      {"save thread",
       "doc.tsd",
       [this](const std::wstring& p) {
         saver.format = 1;
         const bool started = saver.savePsd_inBackground(p);
         saver.waitForFileSaving_withHDD();
         return started && !saver.takeFailure();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prepare();
    const std::wstring path = (dir.path() / c.file).wstring();
    ASSERT_TRUE(c.save(path));
    EXPECT_TRUE(D().quickMaskOn()) << "saving in the background leaves the user in the quick mask";
    ASSERT_TRUE(std::string(c.file) == "doc.psd" ? loadPsdFormat(path.c_str()) : loadTsdFormat(path.c_str()) == 1);
    ASSERT_NE(cd, 1);
    _DOCUMENT& r = doc[cd];
    ASSERT_EQ(r.numOflayers, 2);
    const int back = r.findId(0), ink = r.findId(1);
    EXPECT_EQ(name(r.layers[back]), "Back");
    EXPECT_EQ(name(r.layers[ink]), "Ink");
    const uint8_t* p = r.layers[ink].pixelAt(10, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[3], 255);
    if (std::string(c.file) == "doc.tsd") EXPECT_EQ(r.CL, ink) << "the layer the quick mask was entered from";
    r.deleteDoc();
    cd = 1;
    DocTest::TearDown();
  }
  EXPECT_TRUE(messages.empty()) << messages[0];
}

// The autosave and a picture export: the file shows the painting, not the mask over it.
TEST_F(QuickMaskSave, AutosaveAndPicturesLeaveTheMaskOut) {
  fs::create_directories(profile.profile() / "Data");
  prepare();
  D().name = L"picture.tsd";
  autosave.saveFile();
  const std::wstring autosaved = autosave.lastAutosavePath;
  saver.waitForFileSaving_withHDD();
  ASSERT_FALSE(saver.takeFailure());
  const std::wstring png = (dir.path() / "doc.png").wstring();
  ASSERT_EQ(saveBmpJpg(png.c_str(), RASTOR_PNG), 1);

  ASSERT_EQ(loadTsdFormat(autosaved.c_str()), 1);
  EXPECT_EQ(doc[cd].numOflayers, 2);
  doc[cd].deleteDoc();
  cd = 1;

  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(wstringToString(png).c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  const unsigned char* at = px + (size_t(10) * size_t(w) + 10) * 4;
  EXPECT_EQ(at[0], 200);
  EXPECT_EQ(at[1], 40);
  EXPECT_EQ(at[2], 40);
  stbi_image_free(px);
}

}  // namespace
