// Quick mask: the selection as a grey layer and back, its colours, its limit and its undo steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "../brush/dabfixture.h"
#include "history/_ctrlz.h"
#include "support/testsupport.h"

namespace {

// Quick-mask fixture on a 512-square canvas; the helpers make a selection as a maker does and step
// the history by index, with undo and redo each followed by frames() so a pending split is cleared
// before the next check.
class QmaskTest : public DabTest {
 protected:
  // The mask is indexed x + y * W, so 7 + 9 * W is cell (7, 9).
  static constexpr int W = 512;
  _qmask& Q() { return D().qmask; }
  // Builds a fresh zeroed W*W mask with only the listed bytes set; if ctrlzSelectionStandart(old)
  // returns false, commitSelection(old) runs instead.
  void setMask(const std::vector<std::pair<int, uint8_t>>& bytes) {
    uint8_t* old = D().mdat;
    D().mdat = new uint8_t[W * W]();
    for (auto [i, v] : bytes) D().mdat[i] = v;
    if (!D().ctrlzSelectionStandart(old)) D().commitSelection(old);
  }
  // The frames after a change finish the underlayer split that entering waits for.
  void frames() { D().splitPending = 0; }
  // Undo targets the newest record, num - 1, with true; redo passes num with false.
  void undo() {
    D().undoHistory.undo(D().undoHistory.num - 1, true);
    frames();
  }
  void redo() {
    D().undoHistory.undo(D().undoHistory.num, false);
    frames();
  }
};

TEST_F(QmaskTest, PartialSelectionComesBackThroughTheGreyLayer) {
  setMask({{7 + 9 * W, 100}, {8 + 9 * W, 255}});
  Q().Start();
  ASSERT_TRUE(D().quickMaskOn());
  EXPECT_EQ(D().CL, QMASK_SLOT);
  EXPECT_EQ(D().selectEnable, 0) << "entering deselects";
  // Byte 100 at (7, 9) should show as opaque grey 100, since the layer's R, G and B carry the mask
  // byte.
  const uint8_t* p = L(QMASK_SLOT).pixelAt(7, 9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<int>({p[0], p[1], p[2], p[3]}), std::vector<int>({100, 100, 100, 255}));
  Q().Confirm(false);
  EXPECT_FALSE(D().quickMaskOn());
  EXPECT_EQ(D().CL, 0);
  EXPECT_EQ(D().numOflayers, 1);
  ASSERT_NE(D().mdat, nullptr);
  EXPECT_EQ(D().mdat[7 + 9 * W], 100);
  EXPECT_EQ(D().mdat[8 + 9 * W], 255);
  EXPECT_EQ(D().mdat[300 + 300 * W], 0) << "unselected shows black";

  // without a selection the layer is white and leaving selects everything
  D().dropSelection();
  frames();
  // With no selection the layer's maskDefault is 0, and Confirm(true) then gives a mask reaching
  // x2 = W with its last byte 255.
  Q().Start();
  EXPECT_EQ(L(QMASK_SLOT).maskDefault, 0);
  Q().Confirm(true);
  ASSERT_NE(D().mdat, nullptr);
  EXPECT_EQ(D().getSelectRect().x2, W);
  EXPECT_EQ(D().mdat[W * W - 1], 255);
}

// Grey paint on the layer selects by its luminance whatever its alpha, as ImageMagick's
// Rec601Luma greyscale computes it.
TEST_F(QmaskTest, PaintSelectsByLuminance) {
  // Alphas run from 255 down to 1, so a result that moved with alpha would fail against the
  // alpha-free reference.
  const std::vector<std::vector<uint8_t>> paint = {
      {200, 100, 50, 255}, {16, 240, 128, 90}, {255, 255, 255, 1}, {0, 0, 0, 255}, {33, 66, 99, 200}};
  tstest::TempDir dir;
  const auto in = (dir.path() / "in.rgb").string(), out = (dir.path() / "out.gray").string();
  {
    std::ofstream f(in, std::ios::binary);
    // Only the three colour bytes are written, so the 5x1 raw rgb: input holds 15 bytes and the
    // reference never sees alpha.
    for (const auto& c : paint) f.write(reinterpret_cast<const char*>(c.data()), 3);
  }
  // Raw 8-bit RGB in, Rec601Luma grey out, one byte per colour, read back as the expected
  // selection bytes.
  const std::string cmd = "convert -size " + std::to_string(paint.size()) + "x1 -depth 8 rgb:'" + in +
                          "' -grayscale Rec601Luma -depth 8 gray:'" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto grey = tstest::readFileBytes(out);
  ASSERT_EQ(grey.size(), paint.size());

  Q().Start();
  for (size_t i = 0; i < paint.size(); i++) put(L(QMASK_SLOT), int(i), 0, paint[i][0], paint[i][1], paint[i][2], paint[i][3]);
  Q().Confirm(false);
  ASSERT_NE(D().mdat, nullptr);
  // A tolerance of 1 allows for rounding differences between the two luminance computations.
  for (size_t i = 0; i < paint.size(); i++) EXPECT_NEAR(D().mdat[i], grey[i], 1) << i;
}

TEST_F(QmaskTest, ColoursComeBackAndTheLayerLimitRefuses) {
  setColour(20, 60, 200);
  secondcolor = {1, 2, 3, 77};
  // Entering sets the main colour to black and the second colour's red to 255, keeping its alpha
  // 77; leaving restores both.
  Q().Start();
  EXPECT_EQ(std::vector<float>({maincolor.r, maincolor.g, maincolor.b}), std::vector<float>({0, 0, 0}));
  EXPECT_EQ(std::vector<float>({secondcolor.r, secondcolor.a}), std::vector<float>({255, 77}));
  Q().Confirm(false);
  EXPECT_EQ(std::vector<float>({maincolor.r, maincolor.g, maincolor.b, maincolor.a}),
            std::vector<float>({20, 60, 200, 255}));
  EXPECT_EQ(std::vector<float>({secondcolor.r, secondcolor.g, secondcolor.b, secondcolor.a}),
            std::vector<float>({1, 2, 3, 77}));

  // At 299 layers Start refuses: quick mask stays off and the history gains no record; the count
  // is reset to 1 afterwards.
  D().numOflayers = 299;
  const int n = D().undoHistory.num;
  Q().Start();
  EXPECT_FALSE(D().quickMaskOn());
  EXPECT_EQ(D().undoHistory.num, n);
  D().numOflayers = 1;
}

// Entering and leaving are one undo step each, with or without a selection to carry.
TEST_F(QmaskTest, EnterAndLeaveAreOneUndoStepEach) {
  // First round without a selection, where mdat may be null and compares as an empty vector, then
  // with byte 200 at index 5.
  for (bool withSelection : {false, true}) {
    if (withSelection) setMask({{5, 200}});
    const std::vector<uint8_t> before = D().mdat ? std::vector<uint8_t>(D().mdat, D().mdat + W * W) : std::vector<uint8_t>();
    Q().Start();
    put(L(QMASK_SLOT), 40, 40, 255, 255, 255, 255);  // painted directly: no record of its own
    Q().Confirm(false);
    frames();
    ASSERT_FALSE(D().quickMaskOn());
    undo();  // leaving
    EXPECT_TRUE(D().quickMaskOn()) << withSelection;
    EXPECT_EQ(D().CL, QMASK_SLOT);
    EXPECT_EQ(D().numOflayers, 2);
    EXPECT_EQ(D().selectEnable, 0);
    ASSERT_NE(L(QMASK_SLOT).pixelAt(40, 40), nullptr);
    EXPECT_EQ(L(QMASK_SLOT).pixelAt(40, 40)[0], 255);
    undo();  // entering
    EXPECT_FALSE(D().quickMaskOn()) << withSelection;
    EXPECT_EQ(D().CL, 0);
    EXPECT_EQ(D().numOflayers, 1);
    EXPECT_EQ(D().mdat ? std::vector<uint8_t>(D().mdat, D().mdat + W * W) : std::vector<uint8_t>(), before);
    redo();
    EXPECT_TRUE(D().quickMaskOn());
    EXPECT_EQ(D().CL, QMASK_SLOT);
    // The second redo replays leaving, so the white paint at (40, 40) returns as mask byte 255.
    redo();
    EXPECT_FALSE(D().quickMaskOn());
    EXPECT_EQ(D().CL, 0);
    ASSERT_NE(D().mdat, nullptr);
    EXPECT_EQ(D().mdat[40 + 40 * W], 255);
    // The second round then starts without a selection and with no split pending.
    D().dropSelection();
    frames();
  }
}

}  // namespace
