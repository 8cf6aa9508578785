// A fixed scene of the interface primitives, text and progress bar compared with the committed
// reference image tests/gui/primitives-reference.png. Run with TESSARO_UPDATE_REFERENCE=1 to
// write the reference again after a deliberate change in the drawing.
#include <gtest/gtest.h>

#include <FTGL/ftgl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>

#include "render/gltarget.h"

using tstest::GLTarget;
using tstest::InterfaceGlobals;
using tstest::sharedGL;

namespace {

constexpr int kSide = 256;  // each half of the scene; the progress bar centres on the 256 x 256 window
// The path is fixed by the TESSARO_SOURCE_DIR definition, so update mode overwrites the very file
// that the comparison reads back.
const std::string kReference = std::string(TESSARO_SOURCE_DIR) + "/tests/gui/primitives-reference.png";

// The function-local static builds the font once on the first call, and a null result is kept as
// well. The test calls this only after the shared GL check passes, so the font is created while a
// context exists.
FTFont* sceneFont() {
  static FTFont* font = createInterfaceFont(findInterfaceFontFile());
  return font;
}

// Every shape sits at fixed coordinates inside the left 256 x 256 half, in bands about 32 pixels
// apart: rectangles at y 4 and 36, lines, triangles and circles near 68..100, shaded discs at 124,
// kit shapes at 148..180 and text at 204 and 236. Moving a coordinate or changing a colour changes
// the reference image, so it then has to be written again.
void drawPrimitives() {
  const _rgbaf red = setColor(0.85f, 0.2f, 0.15f, 1), blue = setColor(0.2f, 0.4f, 0.9f, 1),
               green = setColor(0.2f, 0.75f, 0.3f, 1), white = setColor(1, 1, 1, 1),
               grey = setColor(0.6f, 0.6f, 0.6f, 1);
  drawRectSimple(4, 4, 40, 24, red, 0, 0);
  drawRectSimple(50, 4, 40, 24, blue, 0, 0.5f);
  drawRectSimple(96, 4, 40, 24, white, 1, 0);
  drawRect(142, 4, 40, 24, green, 0, 0);
  drawRectSimpleGradOpacity(188, 4, 60, 24, blue);
  drawRectRamka(4, 36, 40, 24, grey, 1, 0.3f, 0);
  drawRectRamkaGlass(50, 36, 40, 24, red, 0.5f, false, 0);
  drawRectRamkaPh(96, 36, 40, 24, blue, 1, 0.3f, 0);
  drawRectRamkaPhInvert(142, 36, 40, 24, green, 1, 0.3f, 0);
  drawRectTexturedOpacity(188, 36, 60, 24);
  drawRectNaiskosok(4, 68, 40, 24, 4, white, 10);
  drawRazdelitel(50, 72, 130, 72, white, 1);
  drawRazdelitelVert(186, 68, 186, 100, white, 1);
  drawTrinagle(200, 96, 224, 68, 248, 96, green, 0);
  drawTrinagle(60, 96, 80, 78, 100, 96, red, 1);
  drawCircle(130, 86, 12, blue, 0);
  drawCircle(160, 86, 12, white, 1);
  drawGradientCircle(24, 124, 16, grey, false, false, false);
  drawGradientCircle(64, 124, 16, grey, true, false, false);
  drawGradientCircle(104, 124, 16, grey, false, true, false);
  drawGradientCircle(144, 124, 16, grey, false, false, true);
  // The fractional corners exercise the truncation and widening of drawRectPh.
  shirf.drawRectPh(170.7f, 108.2f, 76.9f, 30.4f, green, 0);
  shirf.drawRect(4, 148, 60, 30, blue, true, false, 0);
  shirf.drawCircle(96, 164, 14, red, 1, false);
  shirf.drawCircle(136, 164, 14, white, 0, false);
  shirf.drawCapsule(160, 150, 88, 26, grey, 0.5f);
  drawText(4, 204, 1, white, L"Layer 1 ");
  drawText(70, 204, 1.5f, setColor(1, 0.9f, 0.3f, 0.8f), L"Brush");
  drawTextFit(140, 204, 1, white, L"Background copy of layer", 110);
  drawTextFit_one(4, 236, 1, white, L"Background copy of layer", 90);
  drawTextUnscale(110, 236, 1, green, L"Opacity 100%");
}

// The whole scene, 2 x 256 wide, rows from the top.
std::vector<uint8_t> renderScene() {
  InterfaceGlobals g(sceneFont());
  // RGBA bytes for a 512 x 256 image, stored row by row from the top.
  std::vector<uint8_t> out(static_cast<size_t>(2 * kSide) * kSide * 4);
  for (int half = 0; half < 2; half++) {
    // Each half gets a fresh target, cleared to the same dark grey before drawing.
    GLTarget t(kSide, kSide);
    t.clear(0.15f, 0.15f, 0.17f, 1);
    irf->currentWindow = 0;
    if (half == 0) {
      drawPrimitives();
    } else {
      // The progress bar is drawn with currentWindow at -1.
      irf->currentWindow = -1;
      drawProgressBar(3, 10, 200, 100, L"Saving");
      t.bind();
    }
    t.read();
    // Row y of this half lands at byte (y * 512 + half * 256) * 4 of the output. For example, row
    // 1 of the right half starts at (512 + 256) * 4 = 3072.
    for (int y = 0; y < kSide; y++)
      std::copy(t.pixels().begin() + y * kSide * 4, t.pixels().begin() + (y + 1) * kSide * 4,
                out.begin() + (static_cast<size_t>(y) * 2 * kSide + half * kSide) * 4);
  }
  return out;
}

}  // namespace

TEST(Reference, SceneMatchesTheCommittedImage) {
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why();
  if (!sceneFont()) GTEST_SKIP() << "no interface font through fontconfig";
  const std::vector<uint8_t> scene = renderScene();
  const char* update = std::getenv("TESSARO_UPDATE_REFERENCE");
  // Update mode writes the image and skips. The run therefore never compares a scene with the file
  // it has just written.
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(stbi_write_png(kReference.c_str(), 2 * kSide, kSide, 4, scene.data(), 2 * kSide * 4));
    GTEST_SKIP() << "reference written to " << kReference;
  }
  int w = 0, h = 0, n = 0;
  // The last argument, 4, converts the file to RGBA whatever it stores. n receives the file's own
  // channel count and is not used after that.
  stbi_uc* ref = stbi_load(kReference.c_str(), &w, &h, &n, 4);
  ASSERT_NE(ref, nullptr) << kReference << ": " << stbi_failure_reason();
  // The reference buffer is freed on every exit, including the failing ASSERTs below.
  std::unique_ptr<stbi_uc, void (*)(void*)> hold(ref, stbi_image_free);
  ASSERT_EQ(w, 2 * kSide);
  ASSERT_EQ(h, kSide);
  // Rasteriser rounding may move an edge or a glyph by a shade: allow a small per-channel
  // difference everywhere and a larger one on a handful of pixels.
  constexpr int kChannelTolerance = 8, kAllowedOddPixels = 60;
  int odd = 0, firstX = -1, firstY = -1;
  // odd counts the pixels whose worst channel differs by more than 8. Only the first such pixel's
  // position is recorded, through odd++ == 0; for example, i = 515 with w = 512 gives (3, 1).
  for (int i = 0; i < w * h; i++) {
    int worst = 0;
    for (int c = 0; c < 4; c++) worst = std::max(worst, std::abs(scene[i * 4 + c] - ref[i * 4 + c]));
    if (worst > kChannelTolerance && odd++ == 0) firstX = i % w, firstY = i / w;
  }
  EXPECT_LE(odd, kAllowedOddPixels) << "first difference at " << firstX << "," << firstY;
}
