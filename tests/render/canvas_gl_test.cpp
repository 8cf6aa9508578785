// The canvas on a GL target: the composite uploaded into the view tiles and drawn with the view
// equals the render data at 100 %, follows the view when zoomed and rotated, and the tiles that
// share a border column are both refreshed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_mac.h"
#include "render/_canvas.h"
#include "render/_render.h"
#include "render/gltarget.h"

using tstest::GLTarget;
using tstest::sharedGL;

namespace {

#define NEED_GL() \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why()

void paint(_DOCUMENT& d) { paintCanvasTestLayers(d); }

class CanvasGL : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sharedGL().ok()) return;
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
  }
  void TearDown() override {
    delete[] doc;
    doc = nullptr;
    cd = 1;
  }
  _DOCUMENT& D() { return doc[1]; }
  void show(GLTarget& t) {
    WindowWidth = t.width(), WindowHeight = t.height();
    t.bind();
    renderCanvasNew();
    t.read();
  }
};

// Bilinear sample of the render data at a document point, texel centres at half pixels.
double sampleAt(const _DOCUMENT& d, double u, double v, int ch) {
  const int W = d.canvas.width, H = d.canvas.height;
  const double tx = u - 0.5, ty = v - 0.5;
  const int x0 = int(std::floor(tx)), y0 = int(std::floor(ty));
  const double fx = tx - x0, fy = ty - y0;
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, W - 1), y = std::clamp(y, 0, H - 1);
    return double(d.renderData[(size_t(y) * W + x) * 4 + ch]);
  };
  return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

}  // namespace

TEST_F(CanvasGL, At100PercentTheScreenEqualsTheRenderData) {
  NEED_GL();
  ASSERT_TRUE(D().init(600, 300, 2));
  paint(D());
  D().canvas.drawSubImage();
  EXPECT_EQ(D().needRedraw.load(), 0);
  EXPECT_TRUE(D().canvas.dirtyEmpty());
  GLTarget t(700, 360);
  D().canvas.offsetX = 37.6f, D().canvas.offsetY = 21.2f;  // drawn at whole pixels 37, 21
  D().canvas.zoom = 1, D().canvas.rotation = 0;
  show(t);
  int bad = 0;
  for (int y = 0; y < 300 && bad < 5; y++)
    for (int x = 0; x < 600 && bad < 5; x++)
      for (int ch = 0; ch < 3; ch++)
        if (t.at(x + 37, y + 21)[ch] != D().renderData[(size_t(y) * 600 + x) * 4 + ch]) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": screen " << int(t.at(x + 37, y + 21)[ch])
                        << ", render data " << int(D().renderData[(size_t(y) * 600 + x) * 4 + ch]);
          bad++;
        }
  // Around the canvas the surround colour shows; the cut tiles leave nothing beyond the edge.
  const _rgbaf s = canvasSurroundColour();
  for (auto [x, y] : {std::pair{36, 100}, {637, 100}, {300, 20}, {300, 321}, {690, 350}})
    EXPECT_NEAR(t.at(x, y)[0], s.r * 255, 1) << x << "," << y;
}

TEST_F(CanvasGL, ZoomedAndRotatedFollowsTheViewTransform) {
  NEED_GL();
  ASSERT_TRUE(D().init(300, 200, 2));
  paint(D());
  D().canvas.drawSubImage();
  GLTarget t(760, 640);
  for (int mirrored = 0; mirrored < 2; mirrored++) {
    _canvas& c = D().canvas;
    c.zoom = 2, c.rotation = 30, c.offsetX = 260, c.offsetY = 40;
    D().viewMirrored = uint8_t(mirrored);
    show(t);
    _view v = c.view(mirrored != 0);
    v.offsetX = std::trunc(v.offsetX), v.offsetY = std::trunc(v.offsetY);
    int checked = 0, over = 0;
    double sum = 0;
    for (int y = 0; y < 640; y++)
      for (int x = 0; x < 760; x++) {
        const _vec2d p = viewWindowToDoc(v, {x + 0.5, y + 0.5});
        if (p.x < 2 || p.y < 2 || p.x > 298 || p.y > 198) continue;
        for (int ch = 0; ch < 3; ch++) {
          const double diff = std::abs(t.at(x, y)[ch] - sampleAt(D(), p.x, p.y, ch));
          sum += diff;
          over += diff > 6;
        }
        checked++;
      }
    ASSERT_GT(checked, 150000);  // most of the canvas, at 4 screen pixels per document pixel
    EXPECT_LT(sum / (3.0 * checked), 1.0) << "mirrored " << mirrored;
    EXPECT_LT(over, checked * 3 / 200) << "mirrored " << mirrored;
  }
}

TEST_F(CanvasGL, ABorderColumnRefreshesBothTilesThatShareIt) {
  NEED_GL();
  ASSERT_TRUE(D().init(400, 8, 1));
  _canvas& c = D().canvas;
  std::vector<uint8_t> img(size_t(400) * 8 * 4, 0);
  for (size_t i = 3; i < img.size(); i += 4) img[i] = 255;
  EXPECT_EQ(c.uploadRect(img.data(), 0, 0, 400, 8), 2);
  for (int y = 0; y < 8; y++) {
    uint8_t* p = &img[(size_t(y) * 400 + 255) * 4];
    p[0] = 200, p[1] = 100, p[2] = 50;
  }
  EXPECT_EQ(c.uploadRect(img.data(), 255, 0, 256, 8), 2);
  EXPECT_EQ(c.uploadRect(img.data(), 256, 0, 257, 8), 1);
  EXPECT_EQ(c.uploadRect(img.data(), 300, 0, 200, 8), 0);  // empty
  // At zoom 8 column 255 covers screen pixels 2040..2047: the first half from tile 0, the rest
  // from tile 1.
  GLTarget t(2100, 80);
  c.zoom = 8, c.rotation = 0, c.offsetX = 0, c.offsetY = 0;
  show(t);
  for (int x : {2040, 2043, 2044, 2047}) {
    EXPECT_EQ(t.at(x, 30)[0], 200) << x;
    EXPECT_EQ(t.at(x, 30)[1], 100) << x;
  }
  EXPECT_EQ(t.at(2037, 30)[0], 0);
  EXPECT_EQ(t.at(2050, 30)[0], 0);
  // Above 465 % the tiles are magnified without filtering, below with.
  GLint f = 0;
  glBindTexture(GL_TEXTURE_2D, c.tiles[0]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f);
  EXPECT_EQ(f, GL_NEAREST);
  c.zoom = 4.6f;
  c.pixelizeOnZoom();
  glBindTexture(GL_TEXTURE_2D, c.tiles[1]);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f);
  EXPECT_EQ(f, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(CanvasGL, AnEmptyDirtyRectangleUploadsNothingAndClearsTheRedrawFlag) {
  NEED_GL();
  ASSERT_TRUE(D().init(100, 100, 1));
  D().canvas.emptyDirty();
  D().needRedraw.store(1);
  std::memset(D().renderData, 77, D().canvasBytes(4));
  D().canvas.drawSubImage();
  EXPECT_EQ(D().needRedraw.load(), 0);
  EXPECT_EQ(D().renderData[0], 77);  // not composited either
  EXPECT_TRUE(D().canvas.dirtyEmpty());
}
