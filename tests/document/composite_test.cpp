// Display compositing: the underlayer, the composite cache and the render data, checked pixel by
// pixel against a naive compositor written here from the per-pixel blend functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "docfixture.h"
#include "brush/_brush.h"
#include "document/_blend.h"
#include "document/_composite.h"
#include "platform/_planar.h"
#include "files/_options.h"
#include "platform/_thread.h"

namespace {

constexpr double K = 0.0039215686;

struct Spec {
  int mode = 0;
  float opacity = 1;
  bool visible = true, folder = false, mask = false, clip = false;
  int parent = -1;  // slot (== position here) of the enclosing folder
  uint8_t maskDefault = 0;
  int dx = 0, dy = 0;  // offset of the layer's grid from the default
  bool empty = false;
};

class Composite : public DocTest {
 protected:
  int W = 300, H = 200;
  std::vector<Spec> specs;

  // Slot i holds position i. Pixel layers get noise in a few tiles; masks get grey values.
  void build(const std::vector<Spec>& s, unsigned seed = 1) {
    specs = s;
    delete[] doc;
    doc = nullptr;
    makeDoc(W, H, int(s.size()));
    std::mt19937 rng(seed);
    for (int i = 0; i < int(s.size()); i++) {
      _layer& l = L(i);
      l.blendMode = s[i].mode;
      l.opacity = s[i].opacity;
      l.visible = s[i].visible;
      l.folder = s[i].folder;
      l.mask = s[i].mask;
      l.clipping = s[i].clip;
      l.parent = s[i].parent;
      l.maskDefault = s[i].maskDefault;
      l.xoffset += s[i].dx;
      l.yoffset += s[i].dy;
      if (s[i].folder || s[i].empty) continue;
      // A rectangle that leaves some tiles empty and some pixels transparent.
      int x0 = int(rng() % 80), y0 = int(rng() % 60);
      int x1 = x0 + 120 + int(rng() % 150), y1 = y0 + 80 + int(rng() % 100);
      for (int y = y0; y < std::min(y1, H); y++)
        for (int x = x0; x < std::min(x1, W); x++) {
          uint8_t* p = l.pixelForWrite(x, y);
          if (s[i].mask) {
            uint8_t g = uint8_t((x * 3 + y * 5) & 255);
            p[0] = p[1] = p[2] = g, p[3] = 255;
          } else {
            p[0] = uint8_t(rng()), p[1] = uint8_t(rng()), p[2] = uint8_t(rng());
            p[3] = (x + y) % 7 == 0 ? 0 : uint8_t(rng());
          }
        }
    }
  }

  // ---- the reference: one pixel at a time, straight from the stack description ----

  bool hiddenByFolder(int i) const {
    for (int p = specs[i].parent; p >= 0; p = specs[p].parent)
      if (!specs[p].visible) return true;
    return false;
  }
  int members(int f) const {
    int n = 0;
    for (int i = 0; i < int(specs.size()); i++)
      for (int p = specs[i].parent; p >= 0; p = specs[p].parent)
        if (p == f) {
          n++;
          break;
        }
    return n;
  }
  float weight(int i) const {
    float h = specs[i].opacity == 1.0f ? 1.0f / 255 : float(specs[i].opacity * K);
    if (!specs[i].mask)
      for (int p = specs[i].parent; p >= 0; p = specs[p].parent) h *= specs[p].opacity;
    return h;
  }

  void reference(std::vector<uint8_t>& out) {
    const int n = int(specs.size());
    // groups: base position, top position, mask?
    struct G { int base, top; bool mask; };
    std::vector<G> groups;
    for (int m = n - 1; m >= 1; m--)
      if (specs[m].mask) groups.push_back({specs[m - 1].folder ? m - 1 - members(m - 1) : m - 1, m, true});
    for (int b = 0; b + 1 < n; b++) {
      const Spec& B = specs[b];
      if (B.mask || B.clip || !B.visible || hiddenByFolder(b) || !specs[b + 1].clip) continue;
      int top = b + 1;
      while (top + 1 < n && specs[top + 1].clip) top++;
      groups.push_back({b, top, false});
    }
    out.assign(size_t(W) * H * 4, 0);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        uint8_t cur[4] = {255, 255, 255, 255};
        std::vector<std::array<uint8_t, 4>> backdrop(groups.size());
        std::vector<uint8_t> cover(groups.size(), 255);
        for (int p = 0; p < n; p++) {
          for (size_t g = 0; g < groups.size(); g++)
            if (groups[g].base == p) std::memcpy(backdrop[g].data(), cur, 4), cover[g] = 255;
          const Spec& S = specs[p];
          int clipBase = -1;
          if (S.clip) {
            clipBase = p - 1;
            while (clipBase >= 0 && specs[clipBase].clip) clipBase--;
          }
          float h = weight(p);
          bool draw = S.visible && !S.folder && !hiddenByFolder(p) && !(clipBase >= 0 && !specs[clipBase].visible) &&
                      h >= 0.00001f;
          if (draw) {
            const uint8_t* s = L(p).pixelAt(x, y);
            int myGroup = -1;
            bool isBase = false;
            for (size_t g = 0; g < groups.size(); g++) {
              if (groups[g].mask && groups[g].top == p) myGroup = int(g);
              if (!groups[g].mask && groups[g].base == p) myGroup = int(g), isBase = true;
            }
            if (S.mask) {
              double v = s ? (0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2]) / 255 : (S.maskDefault ? 0.0 : 1.0);
              double w = float(255 * h), k = 1 - w + v * w;
              for (int c = 0; c < 3; c++) cur[c] = uint8_t(int(backdrop[myGroup][c] * (1 - k) + cur[c] * k + 0.5));
            } else if (s && s[3]) {
              float a = s[3] * h;
              if (isBase) {
                cover[myGroup] = uint8_t(int(255 - a * 255));
                blend(s, cur, 1, 0, S.mode, 0);
              } else if (S.mode == 0) {
                if (a < 0.999f)
                  for (int c = 0; c < 3; c++) cur[c] = uint8_t(int(s[c] * a + cur[c] * (1 - a) + 0.5f));
                else
                  std::memcpy(cur, s, 3);
              } else {
                blend(s, cur, a, 1 - a, S.mode, 0);
              }
            }
          }
          for (size_t g = 0; g < groups.size(); g++)
            if (!groups[g].mask && groups[g].top == p) {
              double a = cover[g] * K;
              for (int c = 0; c < 3; c++) cur[c] = uint8_t(int(backdrop[g][c] * a + cur[c] * (1 - a)));
            }
        }
        std::memcpy(&out[(size_t(y) * W + x) * 4], cur, 3);
        out[(size_t(y) * W + x) * 4 + 3] = 255;
      }
  }

  // Renders the whole canvas with slot cl current and compares with the reference.
  void expectMatches(int cl, const std::vector<uint8_t>& ref) {
    D().CL = cl;
    D().remakeUnderlayerInstant();
    D().refresh();
    D().makeRenderData();
    int bad = 0;
    for (size_t i = 0; i < ref.size() && bad < 5; i++)
      if (D().renderData[i] != ref[i]) {
        ADD_FAILURE() << "current " << cl << ": pixel " << (i / 4) % W << "," << (i / 4) / W << " channel " << i % 4
                      << " is " << int(D().renderData[i]) << ", reference " << int(ref[i]);
        bad++;
      }
  }
  void expectAllSplits() {
    std::vector<uint8_t> ref;
    reference(ref);
    for (int cl = 0; cl < int(specs.size()); cl++) expectMatches(cl, ref);
  }
};

Spec plain(int mode, float op = 1, bool vis = true) {
  Spec s;
  s.mode = mode, s.opacity = op, s.visible = vis;
  return s;
}

// The simple normal row pixel by pixel.
void simpleRowReference(const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, float h) {
  for (size_t i = 0; i < src.size() / 4; i++) {
    const uint8_t* s = &src[i * 4];
    uint8_t* d = &dst[i * 4];
    if (!s[3]) continue;
    float a = s[3] * h;
    if (a < 0.999f)
      for (int c = 0; c < 3; c++) d[c] = uint8_t(int(s[c] * a + d[c] * (1 - a) + 0.5f));
    else
      std::memcpy(d, s, 3);
  }
}

}  // namespace

// Every split position gives the same picture: the layers below are baked, the rest live.
TEST_F(Composite, ModesOpacityHiddenAndOffsetsMatchReferenceAtEverySplit) {
  Spec off = plain(BM_OVERLAY, 0.7f);
  off.dx = 37, off.dy = -21;
  build({plain(0), plain(BM_MULTIPLY, 0.5f), plain(BM_SCREEN, 1, false), off, plain(0, 0.3f), plain(BM_DIFFERENCE),
         plain(0, 0)});
  expectAllSplits();
}

TEST_F(Composite, MaskGroupsMatchReference) {
  for (uint8_t def : {0, 1}) {
    Spec m;
    m.mask = true, m.maskDefault = def, m.opacity = 0.8f;
    build({plain(0), plain(BM_MULTIPLY, 0.9f), m, plain(BM_SCREEN, 0.6f)}, 3 + def);
    SCOPED_TRACE(def);
    expectAllSplits();
  }
}

TEST_F(Composite, ClipGroupsMatchReference) {
  Spec c1, c2, c3;
  c1.clip = true, c1.mode = BM_MULTIPLY;
  c2.clip = true, c2.visible = false;
  c3.clip = true, c3.opacity = 0.6f;
  Spec hiddenBase = plain(0, 1, false);
  Spec c4;
  c4.clip = true;
  // The first group closes at the top of its run; the second has a hidden base and draws nothing.
  build({plain(0), plain(BM_OVERLAY, 0.8f), c1, c2, c3, hiddenBase, c4, plain(BM_LIGHTEN, 0.5f)}, 7);
  expectAllSplits();
}

TEST_F(Composite, ClipGroupRunningToTheTopClosesThere) {
  Spec c;
  c.clip = true, c.mode = BM_SCREEN;
  build({plain(0), c, c}, 9);
  expectAllSplits();
}

TEST_F(Composite, FoldersAndMaskedFolderMatchReference) {
  // 0 base, 1-2 members of folder 3 (opacity 0.5), 4 mask on the folder, 5 member of hidden folder 6.
  Spec m1 = plain(BM_MULTIPLY), m2 = plain(0, 0.7f);
  m1.parent = m2.parent = 3;
  Spec f;
  f.folder = true, f.opacity = 0.5f;
  Spec mk;
  mk.mask = true;
  Spec hm = plain(0);
  hm.parent = 6;
  Spec hf;
  hf.folder = true, hf.visible = false;
  build({plain(0), m1, m2, f, mk, hm, hf, plain(BM_SCREEN, 0.4f)}, 11);
  expectAllSplits();
  // The split for a current folder leaves the layer below its lowest member live.
  D().CL = 3;
  EXPECT_EQ(D().splitPosition(), 0);
}

// Tiles under an opaque layer are skipped, and the picture does not change for it.
TEST_F(Composite, CoveredTilesAreSkippedWithoutChangingThePicture) {
  build({plain(BM_MULTIPLY), plain(0), plain(0)}, 13);
  fillTiles(L(2), 80, 80, 3, 2);  // canvas 0..384 x 0..256: covers everything
  L(2).calculateOpt();
  ASSERT_GT(L(2).numOpaqueRects, 0);
  D().disableOpt();
  EXPECT_TRUE(D().findOpt(0, 80, 80, 3));
  EXPECT_FALSE(D().findOpt(0, 80, 80, 2));   // only layers below the top count
  L(2).opacity = 0.99f;
  D().clearNoCover();
  D().disableOpt();
  EXPECT_FALSE(D().findOpt(0, 80, 80, 3));   // a translucent layer hides nothing
  D().sololayer.isolate = 1;
  L(2).opacity = 1;
  D().clearNoCover();
  D().disableOpt();
  EXPECT_FALSE(D().findOpt(0, 80, 80, 3));   // nor anything while isolate is on
  D().sololayer.isolate = 0;
  D().clearNoCover();
  expectAllSplits();
}

TEST_F(Composite, DeferredBuildEqualsImmediate) {
  std::vector<Spec> s;
  for (int i = 0; i < 25; i++) s.push_back(plain(i % 4 == 1 ? BM_MULTIPLY : 0, i % 3 ? 1.f : 0.6f));
  s[10].clip = true;
  s[14].mask = true;
  build(s, 17);
  D().CL = 24;
  D().remakeUnderlayerInstant();
  std::vector<uint8_t> instant(D().underlayer, D().underlayer + size_t(W) * H * 4);
  std::memset(D().underlayer, 7, size_t(W) * H * 4);
  D().needRedraw.exchange(0);
  D().rebuildRenderData_split0();
  int steps = 0;
  while (D().splitPending && steps < 100) D().splitUnderLayer(), steps++;
  EXPECT_EQ(steps, 5);  // 20 layers, then one a step for the last four
  EXPECT_EQ(D().needRedraw.load(), 1);
  EXPECT_EQ(std::memcmp(instant.data(), D().underlayer, instant.size()), 0);

  // A rectangle rebuild redoes only the rectangle.
  D().refreshRect(40, 30, 90, 70);
  std::memset(D().underlayer, 7, size_t(W) * H * 4);
  D().rebuildRenderData_split0_puts();
  while (D().splitPending) D().splitUnderLayer();
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      size_t o = (size_t(y) * W + x) * 4;
      bool in = x >= 40 && x < 90 && y >= 30 && y < 70;
      ASSERT_EQ(std::memcmp(D().underlayer + o, in ? &instant[o] : (const uint8_t*)"\7\7\7\7", 4), 0) << x << "," << y;
    }
}

TEST_F(Composite, CurrentLayerAtBottomLeavesBackgroundAndCompletesInOneStep) {
  build({plain(0), plain(0)});
  D().bgPreset = 1;
  D().bgColor[0] = 10, D().bgColor[1] = 20, D().bgColor[2] = 30;
  D().CL = 0;
  D().rebuildRenderData_split0();
  D().splitUnderLayer();
  EXPECT_EQ(D().splitPending, 0);
  for (int i = 0; i < W * H; i++) ASSERT_EQ(std::memcmp(D().underlayer + i * 4, "\x0a\x14\x1e\xff", 4), 0);
}

// An inverted rectangle becomes one pixel wide at the left edge (and one high at the top).
TEST_F(Composite, InvertedDirtyRectangleBecomesOnePixelAtTheEdge) {
  build({plain(0), plain(BM_SCREEN)}, 19);
  std::vector<uint8_t> ref;
  reference(ref);
  D().CL = 1;
  D().remakeUnderlayerInstant();
  std::memset(D().renderData, 1, size_t(W) * H * 4);
  _canvas& c = D().canvas;
  c.docPutx1 = 120, c.docPutx2 = 20, c.docPuty1 = 10, c.docPuty2 = 150;
  D().makeRenderData();
  EXPECT_EQ(c.docPutx1, 0);
  EXPECT_EQ(c.docPutx2, 1);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      size_t o = (size_t(y) * W + x) * 4;
      bool in = x == 0 && y >= 10 && y < 150;
      ASSERT_EQ(std::memcmp(D().renderData + o, in ? &ref[o] : (const uint8_t*)"\1\1\1\1", in ? 3 : 4), 0)
          << x << "," << y;
    }
}

// More groups than cache entries: the cache stops at its size, nothing overflows, and buffers
// exist only for entries in use.
TEST_F(Composite, MoreGroupsThanCacheEntriesStayBounded) {
  W = 8, H = 8;
  std::vector<Spec> s;
  for (int i = 0; i < 149; i++) {
    s.push_back(plain(0));
    Spec c;
    c.clip = true;
    s.push_back(c);
  }
  build(s, 23);
  D().calculateClips();
  EXPECT_EQ(D().compositeCacheCount, COMPOSITE_CACHE);
  D().CL = 297;
  D().remakeUnderlayerInstant();
  D().refresh();
  D().makeRenderData();
  int withBuffer = 0;
  for (auto& e : D().compositeCache) withBuffer += e.buffer != nullptr;
  EXPECT_EQ(withBuffer, COMPOSITE_CACHE);
  // Fewer groups later release the buffers no longer used.
  for (int i = 0; i < 298; i++) L(i).clipping = 0;
  D().calculateClips();
  withBuffer = 0;
  for (auto& e : D().compositeCache) withBuffer += e.buffer != nullptr;
  EXPECT_EQ(withBuffer, 0);
}

// A dirty rectangle of odd size, not on tile edges, split into bands across the pool: every pixel
// inside matches the reference, nothing outside is touched.
TEST_F(Composite, DirtyRectangleOnThePoolMatchesReference) {
  W = 700, H = 520;
  Spec c = plain(BM_OVERLAY);
  c.clip = true;
  Spec m;
  m.mask = true, m.opacity = 0.9f;
  Spec off = plain(BM_MULTIPLY, 0.8f);
  off.dx = 53, off.dy = 77;
  build({plain(0), plain(BM_SCREEN), c, plain(0, 0.6f), m, off, plain(BM_DIFFERENCE), plain(0)}, 37);
  std::vector<uint8_t> ref;
  reference(ref);
  int savedCount = mthr.threadsCount;
  bool mt = opt.multiThreading;
  mthr.threadsCount = 3;
  mthr.startLiveThreads();
  opt.multiThreading = true;
  for (int cl : {0, 1, 5}) {
    D().CL = cl;
    D().remakeUnderlayerInstant();
    std::memset(D().renderData, 1, size_t(W) * H * 4);
    D().refreshRect(37, 11, 641, 487);
    D().makeRenderData();
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        size_t o = (size_t(y) * W + x) * 4;
        bool in = x >= 37 && x < 641 && y >= 11 && y < 487;
        ASSERT_EQ(std::memcmp(D().renderData + o, in ? &ref[o] : (const uint8_t*)"\1\1\1\1", in ? 3 : 4), 0)
            << "current " << cl << " at " << x << "," << y;
      }
  }
  mthr.stopLiveThreads();
  mthr.threadsCount = savedCount;
  opt.multiThreading = mt;
}

// The row kernels of the compositor against the per-pixel functions, over every pair of source and
// destination bytes, with weights and alphas that include 0, 1 and values between.
TEST(CompositeRows, KernelsMatchPixelFunctions) {
  const int n = 65536 + 5;  // a tail that is not a whole vector
  std::vector<uint8_t> src(n * 4), dst(n * 4), sel(n);
  std::vector<uint16_t> stroke(n * 4);
  std::vector<float> w(n);
  for (int i = 0; i < n; i++) {
    int sv = i & 255, dv = (i >> 8) & 255;
    uint8_t* s = &src[i * 4];
    uint8_t* d = &dst[i * 4];
    s[0] = sv, s[1] = 255 - sv, s[2] = (sv * 3) & 255, s[3] = i % 5 == 0 ? 0 : (i * 7 + (i >> 8)) & 255;
    d[0] = dv, d[1] = (dv * 5) & 255, d[2] = 255 - dv, d[3] = i & 255;
    w[i] = i % 7 == 0 ? 0.f : i % 7 == 1 ? 1.f : float((i * 37) % 1000) / 999;
    uint16_t* t = &stroke[i * 4];
    t[0] = uint16_t(sv * 257 + i % 257), t[1] = uint16_t(dv * 251), t[2] = uint16_t(i * 13), t[3] = i % 6 == 0 ? 0 : uint16_t(i * 97);
    sel[i] = uint8_t(i * 11 + 3);
  }
  for (float h : {1 / 255.f, 0.37f / 255}) {
    std::vector<uint8_t> want = dst;
    simpleRowReference(src, want, h);
    planar::forEachVectorLevel([&](int level) {
      std::vector<uint8_t> got = dst;
      compositeSimpleRow(src.data(), got.data(), n, h);
      ASSERT_EQ(got, want) << "simple row, h " << h << " level " << level;
    });
  }
  for (int lab = 0; lab <= 1; lab++)
    for (int m = 0; m < BM_COUNT; m++) {
      if (m == BM_DISSOLVE) continue;
      std::vector<uint8_t> want = dst;
      for (int i = 0; i < n; i++) blend(&src[i * 4], &want[i * 4], w[i], 1 - w[i], m, lab);
      planar::forEachVectorLevel([&](int level) {
        std::vector<uint8_t> got = dst;
        blendRowWeighted(src.data(), got.data(), n, w.data(), m, lab);
        ASSERT_EQ(got, want) << "weighted row, mode " << m << " lab " << lab << " level " << level;
      });
    }
  // The stroke over the layer pixels: the per-pixel rule of the live view.
  for (int brushMode : {int(BM_NORMAL), int(BM_MULTIPLY), int(BM_HUE)})
    for (bool withSel : {false, true})
      for (bool preserve : {false, true}) {
        const float Wt = 0.7f;
        std::vector<uint8_t> want = src, got = src;
        std::vector<float> wantG(n), gotG(n);
        for (int i = 0; i < n; i++) {
          uint8_t* col = &want[i * 4];
          const uint16_t* t = &stroke[i * 4];
          double sa = t[3] / 65535.0, sl = withSel ? sel[i] / 255.0 : 1.0;
          float alpha = col[3] / 255.f, wv = float(sa * sl);
          if (wv == 0) {
            wantG[i] = alpha * Wt;
            continue;
          }
          float uu = wv + alpha - wv * alpha;
          blendf(t, col, wv / uu, (1 - wv) * alpha / uu, alpha, brushMode, 0);
          wantG[i] = preserve ? std::min(alpha, uu) * Wt : uu * Wt;
        }
        strokeOverRow(stroke.data(), withSel ? sel.data() : nullptr, n, Wt, preserve, brushMode, 0, got.data(),
                      gotG.data());
        ASSERT_EQ(got, want) << "stroke, brush mode " << brushMode << " selection " << withSel;
        ASSERT_EQ(std::memcmp(gotG.data(), wantG.data(), n * sizeof(float)), 0)
            << "stroke weights, brush mode " << brushMode << " selection " << withSel << " preserve " << preserve;
      }
}

// ---- the live stroke over the current layer ----

class LiveStroke : public Composite {
 protected:
  void stroke(int x, int y, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    uint16_t* p = D().ldataf + (size_t(y) * W + x) * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  const uint8_t* out(int x, int y) { return D().renderData + (size_t(y) * W + x) * 4; }
  const uint8_t* under(int x, int y) { return D().underlayer + (size_t(y) * W + x) * 4; }
  void render() {
    D().refresh();
    D().makeRenderData();
  }
};


// Runs of transparent and opaque pixels, which the simple row passes over or copies a vector at a
// time, at opacities on both sides of the copying weight.
TEST(CompositeRows, SimpleRowRuns) {
  const int n = 4096 + 7;
  std::mt19937 rng(11);
  std::vector<uint8_t> src(n * 4), dst(n * 4);
  for (int i = 0; i < n;) {
    const int kind = rng() % 3, len = 1 + rng() % 40;  // clear, opaque, anything
    for (int k = 0; k < len && i < n; k++, i++) {
      uint32_t r = rng(), q = rng();
      std::memcpy(&src[i * 4], &r, 4);
      std::memcpy(&dst[i * 4], &q, 4);
      if (kind < 2) src[i * 4 + 3] = kind == 0 ? 0 : 255;
    }
  }
  for (float h : {1 / 255.f, 0.999f / 255, 0.998f / 255, 0.5f / 255}) {
    std::vector<uint8_t> want = dst;
    simpleRowReference(src, want, h);
    planar::forEachVectorLevel([&](int level) {
      std::vector<uint8_t> got = dst;
      compositeSimpleRow(src.data(), got.data(), n, h);
      ASSERT_EQ(got, want) << "h " << h << " level " << level;
    });
  }
}

TEST_F(LiveStroke, StrokeShowsEraserHidesLockAndSelectionLimit) {
  build({plain(0), plain(0, 1), plain(0)}, 29);
  // Layer 1: an opaque pixel at (5,5), a transparent one in the same tile at (6,5), no tile at (290,190).
  std::memset(L(1).pixelForWrite(5, 5), 200, 4);
  std::memset(L(1).pixelForWrite(6, 5), 0, 4);
  L(1).freeTile(L(1).tileIndexOfCanvas(290, 190));
  L(2).freeAllTiles();
  L(2).calculateMinmaxtileAll();
  D().CL = 1;
  D().remakeUnderlayerInstant();
  D().canvas.strokeActive.store(1);
  stroke(290, 190, 10 * 257, 20 * 257, 30 * 257, 65535);  // full stroke where the layer has no tile
  stroke(6, 5, 10 * 257, 20 * 257, 30 * 257, 65535);
  render();
  EXPECT_EQ(std::memcmp(out(290, 190), "\x0a\x14\x1e", 3), 0);
  EXPECT_EQ(std::memcmp(out(6, 5), "\x0a\x14\x1e", 3), 0);

  // Transparency lock: the transparent pixel stays transparent under live paint.
  L(1).preserveOpacity = 1;
  render();
  EXPECT_EQ(std::memcmp(out(6, 5), under(6, 5), 3), 0);
  L(1).preserveOpacity = 0;

  // Outside the selection the stroke is invisible.
  std::vector<uint8_t> sel(size_t(W) * H, 0);
  D().mdat = sel.data();
  D().selectEnable = 1;
  render();
  EXPECT_EQ(std::memcmp(out(290, 190), under(290, 190), 3), 0);
  D().selectEnable = 0;
  D().mdat = nullptr;

  // The eraser uncovers the backdrop and changes nothing where the layer has no tile.
  _brush er;
  er.eraser = true;
  _brush* saved = brush;
  brush = &er;
  stroke(5, 5, 0, 0, 0, 65535);
  render();
  EXPECT_EQ(std::memcmp(out(5, 5), under(5, 5), 3), 0);
  EXPECT_EQ(std::memcmp(out(290, 190), under(290, 190), 3), 0);
  brush = saved;
  D().canvas.strokeActive.store(0);
}

// Workers get the brush's and the layer's modes as arguments: a painted layer composited on the
// pool equals the same composite on one thread.
TEST_F(LiveStroke, PoolCompositeOfPaintedLayerEqualsSingleThread) {
  W = 1800, H = 1800;  // enough tiles for the pool
  build({plain(0), plain(BM_SCREEN, 0.8f), plain(BM_MULTIPLY)}, 31);
  std::mt19937 rng(5);
  for (int y = 0; y < H; y += 3)
    for (int x = 0; x < W; x += 2) stroke(x, y, uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), uint16_t(rng()));
  _brush br;
  br.blendMode = BM_OVERLAY;
  _brush* saved = brush;
  brush = &br;
  D().CL = 1;
  D().remakeUnderlayerInstant();
  D().canvas.strokeActive.store(1);
  bool mt = opt.multiThreading;
  opt.multiThreading = false;
  render();
  std::vector<uint8_t> single(D().renderData, D().renderData + size_t(W) * H * 4);
  int savedCount = mthr.threadsCount;
  mthr.threadsCount = 4;
  mthr.startLiveThreads();
  opt.multiThreading = true;
  render();
  mthr.stopLiveThreads();
  mthr.threadsCount = savedCount;
  opt.multiThreading = mt;
  brush = saved;
  D().canvas.strokeActive.store(0);
  EXPECT_EQ(std::memcmp(single.data(), D().renderData, single.size()), 0);
}
