// The form-outline cursor: tracing, the outline chosen for a dab size, its colour, and drawing it
// over light and dark canvases.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <memory>
#include <vector>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "library/_brform.h"
#include "library/_showform.h"
#include "render/gltarget.h"

namespace {

// Swaps in a form list and a brush for one test.
struct FormsAndBrush {
  FormsAndBrush() : keptForms(std::move(brformf)), keptCount(numberOfBrforms), keptBrush(brush) {
    brformf.clear();
    numberOfBrforms = 0;
    b.brMode = 2;
    b.packMode = -1;
    b.size.max = 40;
    brush = &b;
    showform = _showform();
  }
  ~FormsAndBrush() {
    brformf = std::move(keptForms);
    numberOfBrforms = keptCount;
    brush = keptBrush;
    showform = _showform();
  }
  // A grey form whose file is the w x w bitmap `coverage` (255 paints) as the file stores it.
  void addForm(int w, const std::vector<uint8_t>& coverage) {
    std::vector<uint8_t> file(coverage.size());
    for (size_t i = 0; i < file.size(); i++) file[i] = uint8_t(255 - coverage[i]);
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
          auto* o = static_cast<std::vector<uint8_t>*>(ctx);
          o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, w, w, 1, file.data(), w);
    brformf.emplace_back();
    brformf.back().loadDataFromMemory(png.data(), png.size());
    numberOfBrforms = int(brformf.size());
  }
  std::vector<_brform> keptForms;
  int keptCount;
  _brush* keptBrush;
  _brush b;
};

// A filled triangle: apex at the top centre, base along the bottom.
std::vector<uint8_t> triangle(int w) {
  std::vector<uint8_t> px(size_t(w) * w, 0);
  for (int y = 0; y < w; y++)
    for (int x = 0; x < w; x++)
      if (std::abs(x - w / 2) * 2 <= y) px[size_t(y) * w + x] = 255;
  return px;
}

}  // namespace

TEST(FormOutline, TracesEdgesOfInsidePixelsAwayFromTheBorder) {
  struct Case {
    const char* what;
    int n;
    std::vector<uint8_t> px;  // two channels: the last decides
    size_t edges;
  } cases[] = {
      {"lone pixel", 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
      {"at the threshold", 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"covered", 4, std::vector<uint8_t>(32, 255), 0},
      {"border only", 4, {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}, 0},
  };
  for (const Case& c : cases) {
    std::vector<_linebuf> e;
    _showform::traceOutline(c.px.data(), c.n, 2, e);
    EXPECT_EQ(e.size(), c.edges) << c.what;
  }
  // The lone pixel at (1, 1): above, left, right, below, in pixel-corner coordinates.
  std::vector<_linebuf> e;
  _showform::traceOutline(cases[0].px.data(), 4, 2, e);
  ASSERT_EQ(e.size(), 4u);
  const uint16_t want[4][4] = {{1, 1, 2, 1}, {1, 1, 1, 2}, {2, 1, 2, 2}, {1, 2, 2, 2}};
  for (int i = 0; i < 4; i++) EXPECT_EQ((std::vector<uint16_t>{e[i].x1, e[i].y1, e[i].x2, e[i].y2}),
                                        (std::vector<uint16_t>(want[i], want[i] + 4)));
}

TEST(FormOutline, OutlinesPerCopyAndTheOneADabUses) {
  FormsAndBrush fb;
  fb.addForm(28, triangle(28));  // side 40: the square and the 32-pixel copy
  fb.addForm(2, {255, 0, 0, 0});  // side 3: only its centre is examined, and that is outside
  fb.addForm(1, {255});  // side 2: no outline at all
  fb.b.formIndex = 0;
  showform.prepare();
  ASSERT_EQ(brformf[0].side, 40);
  EXPECT_GE(showform.outline[0].size(), 6u);
  EXPECT_GE(showform.outline[1].size(), 6u);
  EXPECT_TRUE(showform.outline[2].empty());
  EXPECT_TRUE(showform.outline[3].empty());
  float m = 0;
  EXPECT_EQ(showform.chooseOutline(20, 40, m), 1);
  EXPECT_EQ(m, 32);
  EXPECT_EQ(showform.chooseOutline(33, 40, m), 0);
  EXPECT_EQ(m, 40);
  for (int form : {1, 2}) {
    fb.b.formIndex = form;
    showform.prepare();
    for (const auto& o : showform.outline) EXPECT_TRUE(o.empty()) << form;
  }
  // An index past the forms is clamped, and the brush keeps the clamped index.
  fb.b.formIndex = 9;
  showform.prepare();
  EXPECT_EQ(fb.b.formIndex, 2);
  // Without forms nothing is built and nothing can be drawn.
  brformf.clear();
  numberOfBrforms = 0;
  fb.b.formIndex = 0;
  showform.prepare();
  for (const auto& o : showform.outline) EXPECT_TRUE(o.empty());
  EXPECT_FALSE(showform.canDraw());
}

TEST(FormOutline, ColourAgainstTheCanvas) {
  struct Case {
    int sampled;
    uint8_t grey;
    bool eraser;
    _rgbaf want;
  } cases[] = {
      {3, 255, false, {0, 0, 0, 0.7f * 0.5f}}, {3, 0, false, {1, 1, 1, 0.7f * 0.5f}},
      {1, 200, true, {0, 0, 0.6f, 0.5f}},     {1, 30, true, {0.6f, 0.8f, 1.0f, 0.5f}},
      {0, 0, false, {0, 0, 0, 0.7f * 0.5f}},  // nothing sampled: black
  };
  for (const Case& c : cases) {
    const _rgbaf got = _showform::outlineColour(c.sampled, c.grey, c.grey, c.grey, 0, c.eraser, 0.5f);
    EXPECT_FLOAT_EQ(got.r, c.want.r) << int(c.grey);
    EXPECT_FLOAT_EQ(got.g, c.want.g) << int(c.grey);
    EXPECT_FLOAT_EQ(got.b, c.want.b) << int(c.grey);
    EXPECT_FLOAT_EQ(got.a, c.want.a) << int(c.grey);
  }
}

TEST(FormOutline, DrawnBlackOverWhiteAndWhiteOverBlack) {
  if (!tstest::sharedGL().ok()) GTEST_SKIP() << tstest::sharedGL().why();
  FormsAndBrush fb;
  fb.addForm(28, triangle(28));
  std::vector<uint8_t> dot(9, 0);
  dot[4] = 255;
  fb.addForm(3, dot);  // four edges: fewer than one sample in ten
  struct Docs {
    Docs() : kept(doc), keptCd(cd), docs(new _DOCUMENT[DOC_SLOTS]) {
      for (int i = 0; i < DOC_SLOTS; i++) docs[i].docIndex = i;
      doc = docs.get(), cd = 1;
    }
    ~Docs() { doc = kept, cd = keptCd; }
    _DOCUMENT* kept;
    int keptCd;
    std::unique_ptr<_DOCUMENT[]> docs;
  } docs;
  ASSERT_TRUE(doc[1].init(200, 200, 2));
  _canvas& c = doc[1].canvas;
  c.zoom = 1, c.rotation = 0, c.offsetX = 0, c.offsetY = 0;
  tstest::GLTarget t(200, 200);
  for (int form : {0, 1})
    for (uint8_t ground : {uint8_t(255), uint8_t(0)}) {
      std::fill_n(doc[1].renderData, size_t(200) * 200 * 4, ground);
      fb.b.formIndex = form;
      fb.b.size.max = 80;
      t.bind();
      t.clear(ground / 255.0f, ground / 255.0f, ground / 255.0f, 1);
      showform.draw(100, 100);
      t.read();
      int drawn = 0, wrong = 0;
      for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
          const uint8_t* p = t.at(x, y);
          if (std::abs(p[0] - ground) < 40) continue;
          drawn++;  // away from the ground, toward the opposite grey
          wrong += std::abs(p[0] - p[1]) > 8 || std::abs(p[1] - p[2]) > 8;
        }
      EXPECT_GT(drawn, form == 0 ? 100 : 10) << "form " << form << " ground " << int(ground);
      EXPECT_EQ(wrong, 0);
    }
}
