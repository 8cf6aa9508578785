// The texture fill's live preview: while a fill slider is dragged with the fill tool chosen, the
// canvas shows the fill's repeat at half strength, pixel for pixel as the fill will paint it; at
// any other time the preview texture is let go.
#include <gtest/gtest.h>

#include <random>

#include "../document/docfixture.h"
#include "gltarget.h"
#include "library/_texture.h"
#include "tools/_filltex.h"
#include "windows/_tools.h"

namespace {

class FillTexPreview : public DocTest {
 protected:
  void SetUp() override {
    if (!tstest::sharedGL().ok()) GTEST_SKIP() << tstest::sharedGL().why();
    makeDoc(64, 48, 1);
    texturef.assign(1, _texture{});
    _texture& t = texturef[0];
    t.width = t.height = 8, t.channels = 1, t.loaded = 1;
    t.grey.resize(64);
    std::mt19937 rng(5);
    for (auto& g : t.grey) g = uint8_t(rng());
    numberOfTextures = 1;
    oldMaintool = maintool;
  }
  void TearDown() override {
    texturef.clear();
    numberOfTextures = 0;
    maintool = oldMaintool;
    DocTest::TearDown();
  }
  int oldMaintool = 0;
};

TEST_F(FillTexPreview, ShowsTheFillWhileAFillSliderIsDragged) {
  tstest::InterfaceGlobals globals;
  tstest::GLTarget target(64, 48);
  _canvas& view = D().canvas;
  view.offsetX = view.offsetY = view.rotation = 0;
  view.zoom = 1;  // one document pixel a target pixel
  _filltex& f = irf->filltex;
  f.scale = 8;  // the texture's own size: one texel a pixel
  f.offsetX = 0.25f, f.offsetY = 0.5f;
  for (bool mirror : {false, true}) {
    f.mirror = mirror;
    maintool = TOOL_FILL, tool = TOOL_SLIDER_DRAG, irf->activeSliderType = kFillTexSliderFirst + 1;
    target.bind();
    target.clear(0, 0, 0, 1);
    f.drawPreview();
    ASSERT_NE(f.previewTex, 0u);
    target.read();
    f.makeTexdata();
    int worst = 0;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) {
        uint8_t want[4];
        f.getTexPixel(want, x, y);
        worst = std::max(worst, std::abs(target.at(x, y)[0] - want[0] / 2));
      }
    EXPECT_LE(worst, 1) << (mirror ? "mirrored" : "plain") << ": half the fill over black";
  }
  // Another slider, another tool or the drag's end: nothing is drawn and the texture goes.
  struct {
    int maintool, tool, slider;
  } idle[] = {{TOOL_FILL, TOOL_SLIDER_DRAG, 130}, {TOOL_BRUSH, TOOL_SLIDER_DRAG, 237}, {TOOL_FILL, TOOL_FILL, 237}};
  for (const auto& c : idle) {
    maintool = c.maintool, tool = c.tool, irf->activeSliderType = c.slider;
    target.bind();
    target.clear(0, 0, 0, 1);
    f.drawPreview();
    EXPECT_EQ(f.previewTex, 0u) << c.slider;
    target.read();
    EXPECT_FALSE(target.lit(10, 10)) << c.slider;
    f.previewTex = 0;
  }
}

}  // namespace
