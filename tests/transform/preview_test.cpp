// The live preview of a transform drawn into the render data.
#include <array>
#include <cstring>

#include "cutfixture.h"

namespace {

class PreviewTest : public CutTest {
 protected:
  // Render data of one grey, alpha 9, so that drawn pixels and the alpha bytes show.
  void clearRender() {
    for (int64_t i = 0; i < wh(); i++) {
      uint8_t* p = D().renderData + i * 4;
      p[0] = p[1] = p[2] = 50, p[3] = 9;
    }
  }
  const uint8_t* R(int x, int y) { return D().renderData + (size_t(y) * D().canvas.width + x) * 4; }
  std::vector<uint8_t> render() { return {D().renderData, D().renderData + wh() * 4}; }
  // A lifted opaque square whose pixel (x, y) has colour (x, y, 77).
  void lift(int x1, int y1, int x2, int y2) {
    paint(0, x1, y1, x2, y2);
    ASSERT_TRUE(D().Cut());
    clearRender();
  }
};

TEST(CutPreviewStep, SparseFromADiagonalOf2100) {
  struct {
    float diagonal;
    int step;
  } cases[] = {{0, 1}, {2099, 1}, {2100, 3}, {2799, 3}, {2800, 4}, {13999, 19}, {14000, 20}, {50000, 20}};
  for (auto c : cases) EXPECT_EQ(cutPreviewStep(c.diagonal), c.step) << c.diagonal;
}

TEST_F(PreviewTest, UncrossedDiagonalsDrawNothing) {
  lift(10, 10, 60, 60);
  // Swapping corners 1 and 2 makes diagonals 0-2 and 1-3 the square's top and bottom edges, which
  // do not cross, so the preview must leave every byte alone.
  std::swap(K().corners[1], K().corners[2]);
  const std::vector<uint8_t> before = render();
  D().cutAddcutdFast();
  EXPECT_EQ(render(), before);
}

TEST_F(PreviewTest, MovedFrameDrawsTheLiftedPixelsAndKeepsAlpha) {
  lift(10, 10, 60, 60);
  K().shiftFrame({100, 20});
  K().calculateMinMax();
  D().cutAddcutdFast();
  // With the frame shifted by (100, 20), canvas (110, 30) shows source pixel (10, 10) with colour
  // (10, 10, 77), and (159, 79) shows (59, 59).
  EXPECT_EQ(R(110, 30)[0], 10);
  EXPECT_EQ(R(110, 30)[1], 10);
  EXPECT_EQ(R(159, 79)[0], 59);
  EXPECT_EQ(R(109, 30)[0], 50) << "left of the frame";
  for (int64_t i = 0; i < wh(); i++) ASSERT_EQ(D().renderData[i * 4 + 3], 9) << "alpha byte " << i;
}

TEST_F(PreviewTest, CompositeShowsThePreviewUnderTheLayersAbove) {
  D().newLayer(0, 0);  // above layer 0, and current
  const int above = D().CL;
  put(L(above), 105, 25, 9, 9, 9, 255);
  // Layer 0 is made current again and the layer bundle emptied, so only layer 0 is lifted.
  D().changeLayer(0);
  D().lbundle.reset();
  lift(10, 10, 60, 60);
  K().shiftFrame({100, 20});
  K().calculateMinMax();
  D().refresh();
  D().makeRenderData();
  EXPECT_EQ(R(110, 30)[0], 10) << "the lifted pixels at the frame";
  EXPECT_EQ(R(105, 25)[0], 9) << "the layer above covers them";
  EXPECT_NE(R(20, 20)[0], 20) << "the lifted place is empty";
}

TEST_F(PreviewTest, SlightlyNegativeSourcePositionIsNotDrawn) {
  lift(10, 10, 20, 20);
  // Shifting the frame by 0.3 puts canvas column 10 at source u = -0.3 and column 11 at u = 0.7,
  // while row 12 lies inside at v = 1.7.
  for (_vec2d& p : K().corners) p = p + _vec2d(0.3, 0.3);
  K().calculateMinMax();
  D().cutAddcutdFast();
  EXPECT_EQ(R(10, 12)[0], 50) << "u = -0.3 would round to column 0 but is not drawn";
  EXPECT_EQ(R(11, 12)[0], 11) << "u = 0.7 takes column 1";
}

TEST_F(PreviewTest, TransparentFloatingPixelsLeaveTheRenderData) {
  // This is a fully transparent square plus one opaque pixel, with all three points selected. The
  // transparent lifted pixel at (15, 15) must leave the grey, and the opaque one draws its colour
  // 1.
  paint(0, 10, 10, 20, 20, 0);
  put(L(), 30, 30, 1, 1, 1, 255);
  select({{10, 10, 255}, {15, 15, 255}, {30, 30, 255}});
  ASSERT_TRUE(D().Cut());
  clearRender();
  D().cutAddcutdFast();
  EXPECT_EQ(R(15, 15)[0], 50);
  EXPECT_EQ(R(30, 30)[0], 1);
}

TEST_F(PreviewTest, MaskLayerAlonePreviewsIntoTheMaskBufferMadeOnce) {
  L().mask = 1;
  lift(10, 10, 20, 20);
  const std::vector<uint8_t> before = render();
  D().cutAddcutdFast();
  const uint8_t* made = D().cutMaskPreview;
  ASSERT_NE(made, nullptr);
  // Rows of the mask preview buffer are 512 pixels long, the canvas width.
  auto at = [&](int x, int y) { return D().cutMaskPreview + (size_t(y) * 512 + x) * 4; };
  EXPECT_EQ(at(12, 12)[3], 255);
  K().shiftFrame({50, 0});
  K().calculateMinMax();
  D().cutAddcutdFast();
  EXPECT_EQ(D().cutMaskPreview, made) << "made once per transform";
  EXPECT_EQ(at(12, 12)[3], 0) << "the box drawn last is cleared";
  EXPECT_EQ(at(62, 12)[0], 12);
  EXPECT_EQ(at(62, 12)[3], 255);
  EXPECT_EQ(render(), before) << "the render data is left to the mask's blend";
  K().disableEsc();
  EXPECT_EQ(D().cutMaskPreview, nullptr);
}

class LargePreviewTest : public PreviewTest {
 protected:
  LargePreviewTest() { canvasW = canvasH = 1500; }  // a box diagonal of 2121
};

TEST_F(LargePreviewTest, LargeFramesDrawOnePixelInThreeByThree) {
  // A 1500 x 1500 frame gives step 3. Pixel (2, 2) is computed and repeated over its block, so (4,
  // 4) shows it too, and (5, 5) starts the next block.
  lift(0, 0, 1500, 1500);
  D().cutAddcutdFast();
  EXPECT_EQ(R(0, 0)[0], 50) << "the first S - 1 rows and columns are not drawn";
  EXPECT_EQ(R(1, 1)[0], 50);
  EXPECT_EQ(R(2, 2)[0], 2);
  EXPECT_EQ(R(4, 4)[0], 2) << "the block repeats the computed pixel";
  EXPECT_EQ(R(5, 5)[0], 5);
}

}  // namespace
