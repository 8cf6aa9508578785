// A click without movement paints one dab, and the partner of a double brush one more; the dab
// replays identically from the seed stored with the click; a brush whose angle follows the
// stroke direction paints it at its fixed angle. The picture is compared with the reviewed
// tests/data/dabs/click.png (TESSARO_UPDATE_GOLDENS=1 writes it again).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dabfixture.h"
#include "recording/_script.h"
#include "windows/_commands.h"

namespace {

class ClickDabTest : public DabTest {
 protected:
  _script recorder;
  _script* savedScript = nullptr;
  void SetUp() override {
    DabTest::SetUp();
    savedScript = script;
    script = &recorder;
    recorder.state = 1;
    _mazok::antialiasing = 0;
    // size follows the random source, so the seed shows in the dab
    B().controls[0].off = false;
    B().controls[0].useRandom = true;
    B().size = {40, 40, 10, 1000};
  }
  void TearDown() override {
    script = savedScript;
    DabTest::TearDown();
  }
  void clickAt(double x, double y) {
    for (int k = 0; k < 2; k++) {
      _mazok& m = mazok[k];
      m.points[0].posX = x, m.points[0].posY = y;
      m.points[1] = m.points[2] = m.points[0];
      m.drawLimit = 2;
      m.cursor = 0;
    }
    cm = 0;
    brush = &B();
    ifNothingDraw_cm0();
    M().mlayerToClayer();
  }
  // Takes the last click back through the undo history.
  void clearLayer() { D().undoHistory.undo(D().undoHistory.num - 1, true); }
};

}  // namespace

TEST_F(ClickDabTest, AClickPaintsOneDabPlusThePartnersAndReplaysFromItsSeed) {
  _brush& P = brushf.emplace_back();
  P.init();
  P.size = {16, 16, 0, 1000};
  P.opacity = {1, 255, 0, 1};
  P.transparency = {1, 1, 0, 1};
  P.colorAmount = {1, 1, 0, 1};
  P.hardness = {1, 1, 0, 1};
  P.brMode = 1;
  B().doubleBrushOn = true;
  B().partnerIndex = 1;
  B().partnerPaintsColor = true;  // the partner paints its own dab, not only the main one's shape
  P.opacity = {0.5f, 128, 0, 1};  // the partner's dab shows through the main one
  maincolor = {200, 30, 30, 255};
  setBrushColor(200, 30, 30);  // the partner paints along in the same colour
  // A stored seed (a replayed click) gives the reviewed picture.
  M().points[0].seed = 4242;
  clickAt(150.5, 200.5);
  const std::vector<uint8_t> golden = picture();
  int covered = 0;
  for (size_t k = 3; k < golden.size(); k += 4) covered += golden[k] != 0;
  EXPECT_GT(covered, 100);
  const char* update = std::getenv("TESSARO_UPDATE_GOLDENS");
  const std::string file = std::string(TESSARO_TEST_DATA) + "/dabs/click.png";
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(stbi_write_png(file.c_str(), 512, 512, 4, golden.data(), 512 * 4));
  } else {
    int w = 0, h = 0, n = 0;
    stbi_uc* ref = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(ref, nullptr) << file;
    std::unique_ptr<stbi_uc, void (*)(void*)> hold(ref, stbi_image_free);
    ASSERT_EQ(w * h * 4, int(golden.size()));
    EXPECT_EQ(std::memcmp(ref, golden.data(), golden.size()), 0) << "the click differs from " << file;
  }

  // Recorded, the click draws a seed and keeps it; replayed from it, the same dabs come back
  // whatever the generator did in between.
  clearLayer();
  recorder.state = 3;
  clickAt(150.5, 200.5);
  const int32_t seed = M().points[0].seed;
  const std::vector<uint8_t> recorded = picture();
  clearLayer();
  recorder.state = 1;
  strokeSrand(99);
  for (int i = 0; i < 10; i++) strokeRand();
  M().points[0].seed = seed;
  clickAt(150.5, 200.5);
  EXPECT_EQ(picture(), recorded);
}

TEST_F(ClickDabTest, AStrokeDirectionBrushClicksAtItsFixedAngle) {
  B().controls[0].useRandom = false;
  B().angle = {30, 30, 30, 360};
  B().controls[9].off = false;
  B().controls[9].useDirection = false;
  clickAt(100, 100);
  const float fixed = B().angle.cur;
  clearLayer();
  B().controls[9].useDirection = true;
  clickAt(100, 100);
  EXPECT_FLOAT_EQ(B().angle.cur, fixed);
  EXPECT_TRUE(B().controls[9].useDirection) << "the source comes back after the dab";
}
