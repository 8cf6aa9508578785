// PNG export of a layered document goes through the flattening: the file holds exactly the
// transparent composite, and a write that fails leaves no file behind and says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "document/_blend.h"
#include "document/docfixture.h"
#include "files/_rastor.h"
#include "platform/_globalFUNC.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;

namespace {

using tstest::runOut;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

class RastorExport : public DocTest {
 protected:
  tstest::TempDir dir;
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  // Three layers: a half-transparent backdrop, a multiply layer clipped to it and a masked layer.
  void layered() {
    makeDoc(24, 10, 4);
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 24; x++) {
        if (x < 16) put(L(0), x, y, uint8_t(x * 10), 80, 200, uint8_t(100 + x * 9));
        put(L(1), x, y, 250, uint8_t(y * 20), 30, 255);
        if (x > 8) put(L(2), x, y, 0, 255, uint8_t(x * 5), 180);
        put(L(3), x, y, uint8_t(y * 25), uint8_t(y * 25), uint8_t(y * 25), 255);
      }
    L(1).clipping = 1;
    L(1).blendMode = BM_MULTIPLY;
    L(3).mask = 1;
  }
};

TEST_F(RastorExport, PngOfALayeredDocumentIsTheFlattenedComposite) {
  layered();
  std::vector<uint8_t> composite(24 * 10 * 4);
  ASSERT_TRUE(D().createBufferForPngFromTo_withMaskFolds(0, D().numOflayers - 1, {0, 0, 24, 10}, composite.data(), 0));
  fs::path raw = dir.path() / "composite.rgba";
  tstest::writeFileBytes(raw, composite);

  fs::path out = dir.path() / "doc.png";
  ASSERT_EQ(saveBmpJpg(out.wstring().c_str(), RASTOR_PNG), 1);
  EXPECT_EQ(runOut("identify -format '%w %h %m' " + q(out)), "24 10 PNG");
  EXPECT_EQ(runOut("compare -metric AE -size 24x10 -depth 8 rgba:" + q(raw) + " " + q(out) + " null:"), "0");
  // The picture is transparent where nothing was painted, and the export rebuilt the view.
  bool someTransparent = false;
  for (size_t i = 3; i < composite.size(); i += 4) someTransparent |= composite[i] < 255;
  EXPECT_TRUE(someTransparent);
  EXPECT_EQ(D().splitPending, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(RastorExport, AFailedWriteLeavesNoFileAndSaysWhy) {
  layered();
  // The folder is read-only: neither the temporary file nor the target may appear.
  fs::path ro = dir.path() / "ro";
  fs::create_directory(ro);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  fs::path out = ro / "doc.png";
  bool rootCanWrite = false;
  if (FILE* f = std::fopen((ro / "probe").c_str(), "wb")) {  // running as root ignores permissions
    std::fclose(f);
    fs::remove(ro / "probe");
    rootCanWrite = true;
  }
  if (!rootCanWrite) {
    EXPECT_EQ(saveBmpJpg(out.wstring().c_str(), RASTOR_PNG), 0);
    EXPECT_STRNE(rastorFailure(), "");
    EXPECT_TRUE(fs::is_empty(ro));
  }
  fs::permissions(ro, fs::perms::owner_all);
  // A path into a missing folder fails the same way for every kind.
  for (int kind : {RASTOR_PNG, RASTOR_BMP, RASTOR_JPG}) {
    fs::path missing = dir.path() / "missing" / "doc.png";
    EXPECT_EQ(saveBmpJpg(missing.wstring().c_str(), kind), 0);
    EXPECT_STRNE(rastorFailure(), "");
    EXPECT_FALSE(fs::exists(missing.parent_path()));
  }
  // An existing picture survives a failed write over it.
  fs::path keep = dir.path() / "keep.png";
  tstest::writeFileBytes(keep, {1, 2, 3});
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  if (!rootCanWrite) {
    EXPECT_EQ(saveBmpJpg(keep.wstring().c_str(), RASTOR_PNG), 0);
    EXPECT_EQ(tstest::readFileBytes(keep), (std::vector<uint8_t>{1, 2, 3}));
  }
  fs::permissions(dir.path(), fs::perms::owner_all);
}

}  // namespace
