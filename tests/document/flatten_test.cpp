// Flattening onto transparency: single layers, clipping and mask groups, ranges, the bundle, the
// size cap and the pool path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/_blend.h"
#include "document/docfixture.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "support/testsupport.h"

namespace {

constexpr int W = 16, H = 8;

class Flatten : public DocTest {
 protected:
  std::vector<std::string> messages;
  tstest::MessageLog log{messages};
  // Fills canvas rectangle [x1, x2) x [y1, y2) of a layer with one colour.
  static void fill(_layer& l, int x1, int y1, int x2, int y2, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int y = y1; y < y2; y++)
      for (int x = x1; x < x2; x++) put(l, x, y, r, g, b, a);
  }
  std::vector<uint8_t> flat(int from, int to, _rectd r = {0, 0, W, H}) {
    std::vector<uint8_t> out(size_t(r.x2 - r.x1) * (r.y2 - r.y1) * 4, 77);
    EXPECT_TRUE(D().createBufferForPngFromTo_withMaskFolds(from, to, r, out.data(), 0));
    return out;
  }
  static const uint8_t* px(const std::vector<uint8_t>& b, int x, int y, int w = W) { return &b[(size_t(y) * w + x) * 4]; }
};

#define EXPECT_PX(p, r, g, b, a)  \
  do {                            \
    const uint8_t* q_ = (p);      \
    EXPECT_EQ(q_[0], r);          \
    EXPECT_EQ(q_[1], g);          \
    EXPECT_EQ(q_[2], b);          \
    EXPECT_EQ(q_[3], a);          \
  } while (0)

TEST_F(Flatten, EmptyOrHiddenRangesAreTransparentAndOpacityAndUnionAlphaTruncate) {
  makeDoc(W, H, 3);
  fill(L(0), 0, 0, W, H, 10, 20, 30, 255);
  L(0).visible = 0;
  std::vector<uint8_t> b = flat(0, 0);
  for (uint8_t v : b) ASSERT_EQ(v, 0);

  // A fully opaque layer at opacity 0.5 over nothing: alpha trunc(127.5).
  L(0).visible = 1;
  L(0).opacity = 0.5f;
  b = flat(0, 0);
  EXPECT_PX(px(b, 3, 3), 10, 20, 30, 127);

  // Two layers of alpha 240: the union comes to 254.1, stored as 255.
  L(0).opacity = 1;
  fill(L(0), 0, 0, W, H, 100, 100, 100, 240);
  fill(L(1), 0, 0, W, H, 200, 200, 200, 240);
  b = flat(0, 1);
  EXPECT_EQ(px(b, 0, 0)[3], 255);
  // Layer 2 is empty: including it changes nothing.
  EXPECT_EQ(flat(0, 2), b);
}

// The base decides where the group shows; the clipped layer's colour fills that coverage.
TEST_F(Flatten, ClippingGroupShowsOnlyWhereTheBaseHasPixels) {
  makeDoc(W, H, 2);
  fill(L(0), 0, 0, 8, H, 0, 0, 255, 255);    // base: left half, blue
  fill(L(0), 8, 0, 12, H, 0, 0, 255, 128);   // and a half-covered strip
  fill(L(1), 0, 0, W, H, 255, 0, 0, 255);    // clipped: red everywhere
  L(1).clipping = 1;
  std::vector<uint8_t> b = flat(0, 1);
  EXPECT_PX(px(b, 2, 2), 255, 0, 0, 255);
  EXPECT_EQ(px(b, 9, 2)[3], 127);  // coverage 128 through the group's 1/255 (slightly below) truncates
  EXPECT_EQ(px(b, 9, 2)[0], 255);
  EXPECT_PX(px(b, 14, 2), 0, 0, 0, 0);  // no base there: nothing at all

  // A hidden base takes its clipped layers with it.
  L(0).visible = 0;
  b = flat(0, 1);
  for (uint8_t v : b) ASSERT_EQ(v, 0);
}

// A mask scales its group's alpha by its grey; a mask above the range is left out.
TEST_F(Flatten, MaskGroupScalesAlphaAndAMaskAboveTheRangeIsLeftOut) {
  makeDoc(W, H, 3);
  fill(L(0), 0, 0, W, H, 50, 60, 70, 255);
  L(1).mask = 1;
  fill(L(1), 0, 0, 4, H, 0, 0, 0, 255);        // black: hidden
  fill(L(1), 4, 0, 8, H, 255, 255, 255, 255);  // white: shown
  // the rest of the mask has no tiles written: unpainted mask default (white) shows
  std::vector<uint8_t> b = flat(0, 1);
  EXPECT_PX(px(b, 1, 1), 0, 0, 0, 0);
  EXPECT_PX(px(b, 5, 1), 50, 60, 70, 255);
  EXPECT_EQ(px(b, 12, 1)[3], 255);

  // A black mask default hides what was never painted.
  delete[] doc;
  makeDoc(W, H, 2);
  fill(L(0), 0, 0, W, H, 50, 60, 70, 255);
  L(1).mask = 1;
  L(1).maskDefault = 1;
  put(L(1), 0, 0, 255, 255, 255, 255);  // makes tile 0 exist: the rest of it reads as default
  b = flat(0, 1);
  EXPECT_EQ(px(b, 0, 0)[3], 255);
  EXPECT_EQ(px(b, 5, 5)[3], 0);
  // Range 0..0 ends below the mask: the layer comes out bare.
  b = flat(0, 0);
  EXPECT_EQ(px(b, 5, 5)[3], 255);
}

// A masked folder: the recursive form merges the group with its lowest member's mode, the flat
// form with the folder's own.
TEST_F(Flatten, MaskedFolderMergesWithTheModeEachFormGives) {
  makeDoc(W, H, 5);
  // positions: 0 backdrop, 1 member (multiply), 2 folder (screen), 3 the folder's mask, 4 empty
  fill(L(0), 0, 0, W, H, 200, 100, 50, 255);
  fill(L(1), 0, 0, W, H, 100, 200, 250, 255);
  L(1).parent = 2;
  L(1).blendMode = BM_MULTIPLY;
  L(2).folder = 1;
  L(2).blendMode = BM_SCREEN;
  L(3).mask = 1;
  std::vector<uint8_t> rec = flat(0, 4);

  // The group buffer holds the member laid over nothing; it then goes over the backdrop.
  uint8_t group[4] = {0, 0, 0, 0};
  const uint8_t top[4] = {100, 200, 250, 255};
  blendf(top, group, 1, 0, 0, BM_MULTIPLY, 0);
  uint8_t mul[4] = {200, 100, 50, 255}, scr[4] = {200, 100, 50, 255};
  blendf(group, mul, 1, 0, 1, BM_MULTIPLY, 0);
  blendf(group, scr, 1, 0, 1, BM_SCREEN, 0);
  EXPECT_EQ(0, std::memcmp(px(rec, 3, 3), mul, 3));

  std::vector<uint8_t> flatForm(size_t(W) * H * 4);
  ASSERT_TRUE(D().createBufferForPng(5, {0, 0, W, H}, flatForm.data()));
  EXPECT_EQ(0, std::memcmp(px(flatForm, 3, 3), scr, 3));
  EXPECT_NE(0, std::memcmp(mul, scr, 3));
}

TEST_F(Flatten, RefusesOversizeAndIgnoresOutOfRangeCalls) {
  makeDoc(W, H, 1);
  fill(L(0), 0, 0, W, H, 1, 2, 3, 255);
  std::vector<uint8_t> b(64, 77);
  // Sizes that overflow 32 bits, and one past the largest canvas, are refused with a message and
  // nothing written.
  const _rectd huge[] = {{-2000000000, 0, 2000000000, 2}, {0, 0, 40000, 40000}, {0, 0, 30001, 30000}};
  for (const _rectd& r : huge) {
    messages.clear();
    EXPECT_FALSE(D().createBufferForPngFromTo_withMaskFolds(0, 0, r, b.data(), 0));
    EXPECT_FALSE(D().createBufferForPng(1, r, b.data()));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "The area is too large to flatten");
  }
  messages.clear();
  // to = numOflayers and an inverted rectangle do nothing, silently.
  EXPECT_FALSE(D().createBufferForPngFromTo_withMaskFolds(0, 1, {0, 0, 4, 4}, b.data(), 0));
  EXPECT_FALSE(D().createBufferForPngFromTo_withMaskFolds(0, 0, {4, 0, 0, 4}, b.data(), 0));
  for (uint8_t v : b) EXPECT_EQ(v, 77);
  EXPECT_TRUE(messages.empty());

  // A rectangle off the canvas and beside the grid reads as transparent.
  std::vector<uint8_t> off(size_t(8) * 8 * 4, 77);
  ASSERT_TRUE(D().createBufferForPngFromTo_withMaskFolds(0, 0, {-70000, -70000, -69992, -69992}, off.data(), 0));
  for (uint8_t v : off) EXPECT_EQ(v, 0);
  // A rectangle that starts left of the canvas places pixels at their own offset.
  std::vector<uint8_t> part(size_t(8) * 2 * 4, 77);
  ASSERT_TRUE(D().createBufferForPngFromTo_withMaskFolds(0, 0, {-4, 0, 4, 2}, part.data(), 0));
  EXPECT_EQ(px(part, 3, 0, 8)[3], 0);
  EXPECT_PX(px(part, 4, 0, 8), 1, 2, 3, 255);
}

// Selecting by range and by bundle hides layers only for the time of the call.
TEST_F(Flatten, RangesAndTheBundleSelectLayers) {
  makeDoc(W, H, 3);
  fill(L(0), 0, 0, W, H, 255, 0, 0, 255);
  fill(L(1), 0, 0, 8, H, 0, 255, 0, 255);
  L(1).clipping = 1;
  fill(L(2), 8, 0, W, H, 0, 0, 255, 255);
  std::vector<uint8_t> b(size_t(W) * H * 4);

  ASSERT_TRUE(D().createBufferForPngFromTo(2, 2, {0, 0, W, H}, b.data()));
  EXPECT_EQ(px(b, 2, 2)[3], 0);
  EXPECT_PX(px(b, 10, 2), 0, 0, 255, 255);

  // The bundle holds only the clipped layer: its base comes along, the layer above does not.
  D().lbundle.arr = {1};
  ASSERT_TRUE(D().createBufferForPngFromTo(-1, 0, {0, 0, W, H}, b.data()));
  EXPECT_PX(px(b, 2, 2), 0, 255, 0, 255);
  EXPECT_PX(px(b, 10, 2), 255, 0, 0, 255);

  // What lies over the bundle {0}: layer 2 only (1 is clipped to a hidden base).
  D().lbundle.arr = {0};
  ASSERT_TRUE(D().createBufferForPngFromTo(-2, 0, {0, 0, W, H}, b.data()));
  EXPECT_EQ(px(b, 2, 2)[3], 0);
  EXPECT_PX(px(b, 10, 2), 0, 0, 255, 255);

  for (int s = 0; s < 3; s++) EXPECT_EQ(L(s).visible, 1);
}

// Export flattens what the window shows: over the white background the flattening equals the
// display's composite, with clipped, masked and clipped-and-masked layers.
TEST_F(Flatten, OverTheBackgroundItEqualsTheDisplayComposite) {
  enum Kind { PAINT, CLIP, MASK };
  struct Case {
    const char* what;
    std::vector<Kind> stack;  // bottom first
  } cases[] = {
      {"masked layer", {PAINT, PAINT, MASK}},
      {"clipped layer", {PAINT, PAINT, CLIP}},
      {"clipped and masked", {PAINT, PAINT, CLIP, MASK}},
      {"two clipped, the upper masked", {PAINT, PAINT, CLIP, CLIP, MASK}},
      {"two clipped, the lower masked", {PAINT, PAINT, CLIP, MASK, PAINT}},
      {"masked clipped layer under a masked layer", {PAINT, CLIP, MASK, PAINT, MASK}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = int(c.stack.size());
    delete[] doc;
    makeDoc(W, H, n);
    for (int s = 0; s < n; s++) {
      _layer& l = L(s);
      const uint8_t v = uint8_t(40 * s);
      if (c.stack[size_t(s)] == MASK) {
        l.mask = 1;
        for (int y = 0; y < H; y++)
          for (int x = 0; x < W; x++) put(l, x, y, uint8_t(x * 17), uint8_t(x * 17), uint8_t(x * 17), 255);
        continue;
      }
      // each layer covers a band of its own; clipped layers are see-through and some multiply
      const bool clip = c.stack[size_t(s)] == CLIP;
      fill(l, s, s / 2, W - 2 * s, H - s / 2, uint8_t(200 - v), v, uint8_t(30 + v), clip ? uint8_t(140 + 15 * s) : 255);
      l.clipping = clip;
      if (clip && s % 2) l.blendMode = BM_MULTIPLY;
      if (clip && s == 3) l.opacity = 0.6f;
    }
    D().remakeUnderlayerInstant();
    D().refresh();
    D().makeRenderData();
    const std::vector<uint8_t> f = flat(0, n - 1);
    int worst = 0;
    for (size_t i = 0; i < size_t(W) * H; i++) {
      const float a = f[i * 4 + 3] / 255.0f;
      for (int ch = 0; ch < 3; ch++) {
        const int over = int(f[i * 4 + ch] * a + 255 * (1 - a) + 0.5f);
        worst = std::max(worst, std::abs(over - int(D().renderData[i * 4 + ch])));
      }
    }
    EXPECT_LE(worst, 3);
  }
}

// Above 199 tiles the job runs on the pool; the picture is the same as on one thread.
TEST_F(Flatten, PoolAndSingleThreadAgree) {
  const int w = 2100, h = 1500;
  makeDoc(w, h, 3);
  fillTiles(L(0), 80, 80, 17, 12);
  for (int y = 0; y < h; y += 37)
    for (int x = 0; x < w; x += 5) put(L(1), x, y, uint8_t(x), uint8_t(y), 90, uint8_t(x * 7 + y));
  L(1).blendMode = BM_MULTIPLY;
  L(1).opacity = 0.7f;
  L(2).mask = 1;
  for (int y = 100; y < 900; y += 3) put(L(2), y + 1, y, 0, 0, 0, 255);
  put(L(2), 200, 185, 0, 0, 0, 255);
  const int saved = mthr.threadsCount;
  const bool mt = opt.multiThreading;
  std::vector<uint8_t> one(size_t(w) * h * 4), many(size_t(w) * h * 4);
  opt.multiThreading = false;
  ASSERT_TRUE(D().createBufferForPngFromTo_withMaskFolds(0, 2, {0, 0, w, h}, one.data(), 0));
  opt.multiThreading = true;
  mthr.threadsCount = 4;
  mthr.startLiveThreads();
  ASSERT_TRUE(D().createBufferForPngFromTo_withMaskFolds(0, 2, {0, 0, w, h}, many.data(), 0));
  mthr.stopLiveThreads();
  mthr.threadsCount = saved;
  opt.multiThreading = mt;
  EXPECT_TRUE(one == many);
  EXPECT_PX(px(one, 200, 185, w), 255, 255, 255, 255);  // the mask took the painted pixel out
  EXPECT_NE(px(one, 205, 185, w)[0], 255);               // beside it the multiply shows
}

}  // namespace
