// Merging layers and dropping paint into the layer below: refusals, the pixel rule and its two
// roundings, the mapping between layers at different offsets, the flattened merges, and undo.
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "platform/_planar.h"
#include "stackfixture.h"
#include "support/testsupport.h"

class Merge : public StackTest {
 protected:
  const uint8_t* at(const char* name, int x, int y) { return L(slotOf(name)).pixelAt(x, y); }
  int alpha(const char* name, int x, int y) {
    const uint8_t* p = at(name, x, y);
    return p ? p[3] : 0;
  }
  void clearAll() {
    for (int s = 0; s < D().numOflayers; s++) L(s).freeAllTiles(), L(s).calculateMinmaxtileAll();
  }
};

TEST_F(Merge, RefusalsChangeNothing) {
  struct Case {
    const char* stack;
    std::vector<const char*> bundle;
    void (_DOCUMENT::*command)();
  };
  auto down = &_DOCUMENT::collapseLayer;
  auto drop = &_DOCUMENT::dropToDownLayer;
  const Case cases[] = {
      {"*A,B", {}, down},        {"A,*F[B]", {}, down},  {"F[A],*B", {}, down},
      {"A,*B^M", {}, down},      {"A,*F[B]", {}, drop},  {"A^*M,B", {}, drop},
      {"F[A],*B", {}, drop},     {"*A,B", {}, drop},     {"A^M,B", {"A", "B"}, drop},
      {"A,B", {"A"}, &_DOCUMENT::mergeGroup},
  };
  for (const Case& c : cases) {
    build(c.stack);
    if (!c.bundle.empty()) select(c.bundle);
    expectStep([&] { (D().*c.command)(); }, "", c.stack);
  }
}

TEST_F(Merge, PixelRuleAndItsRoundings) {
  struct Case {
    const char* what;
    const char* stack;            // A below B (or B's mask M)
    std::function<void(Merge&)> setup;
    bool bundle;                  // merge A and B as the selected layers
    int x, y;                     // pixel of A checked
    int expected;                 // its alpha
  };
  const Case cases[] = {
      {"a grey mask pixel scales alpha", "A^*M",
       [this](Merge&) {
         put(L(slotOf("A")), 10, 10, 9, 9, 9, 200);
         put(L(slotOf("M")), 10, 10, 100, 100, 100, 255);
         L(slotOf("M")).opacity = 0.5f;
       },
       false, 10, 10, 139},
      {"an unpainted black mask scales by 1 - k", "A^*M",
       [this](Merge&) {
         put(L(slotOf("A")), 10, 10, 9, 9, 9, 200);
         L(slotOf("M")).maskDefault = 1;
         L(slotOf("M")).opacity = 0.5f;
       },
       false, 10, 10, 100},
      {"an unpainted white mask leaves it", "A^*M",
       [this](Merge&) { put(L(slotOf("A")), 10, 10, 9, 9, 9, 200); }, false, 10, 10, 200},
      {"a target at half opacity is halved", "A,*B",
       [this](Merge&) {
         put(L(slotOf("A")), 10, 10, 9, 9, 9, 255);
         L(slotOf("A")).opacity = 0.5f;
       },
       false, 10, 10, 127},
      {"a clipped source keeps the target's alpha", "A,*B",
       [this](Merge&) {
         put(L(slotOf("A")), 10, 10, 9, 9, 9, 128);
         put(L(slotOf("B")), 10, 10, 200, 0, 0, 255);
         L(slotOf("B")).clipping = 1;
       },
       false, 10, 10, 127},
      {"0.995 over nothing: merge down", "A,*B",
       [this](Merge&) {
         put(L(slotOf("B")), 10, 10, 9, 9, 9, 255);
         L(slotOf("B")).opacity = 0.995f;
       },
       false, 10, 10, 255},
      {"0.995 over nothing: bundle merge", "A,*B",
       [this](Merge&) {
         put(L(slotOf("B")), 10, 10, 9, 9, 9, 255);
         L(slotOf("B")).opacity = 0.995f;
       },
       true, 10, 10, 254},
      {"a hidden source vanishes", "A,*B",
       [this](Merge&) {
         put(L(slotOf("B")), 10, 10, 9, 9, 9, 255);
         L(slotOf("B")).visible = 0;
       },
       false, 10, 10, 0},
      {"a hidden target takes the source alone", "A,*B",
       [this](Merge&) {
         put(L(slotOf("A")), 10, 10, 9, 9, 9, 255);
         put(L(slotOf("B")), 20, 20, 9, 9, 9, 255);
         L(slotOf("A")).visible = 0;
       },
       false, 10, 10, 0},
  };
  for (const Case& c : cases) {
    build(c.stack);
    clearAll();
    c.setup(*this);
    if (c.bundle) select({"A", "B"});
    expectStep([&] { D().collapseLayer(); }, "*A", c.what);
    EXPECT_EQ(alpha("A", c.x, c.y), c.expected) << c.what;
  }
  // the surviving layer: opacity 1 after a bake, visible after a hidden-target merge
  build("A,*B");
  L(slotOf("A")).opacity = 0.5f;
  L(slotOf("A")).visible = 0;
  D().collapseLayer();
  EXPECT_FLOAT_EQ(L(slotOf("A")).opacity, 1.0f);
  EXPECT_EQ(L(slotOf("A")).visible, 1);
}

TEST_F(Merge, DropMovesTheSelectedShareAndKeepsTheLayer) {
  build("A,*B");
  clearAll();
  put(L(slotOf("B")), 10, 10, 200, 0, 0, 255);
  put(L(slotOf("B")), 30, 10, 200, 0, 0, 255);
  L(slotOf("B")).blendMode = 3;
  D().selectAll();
  const int w = D().canvas.width;
  D().mdat[10 * w + 10] = 128;
  D().mdat[10 * w + 30] = 0;
  expectStep([&] { D().dropToDownLayer(); }, "A,*B", "drop through a selection");
  EXPECT_EQ(alpha("B", 10, 10), 126) << "the source keeps the unselected share";
  EXPECT_EQ(alpha("B", 30, 10), 255) << "an unselected pixel stays";
  EXPECT_EQ(alpha("A", 10, 10), 127) << "about half went down, (int)(V x 255) in a blend mode";
  EXPECT_EQ(alpha("A", 30, 10), 0);
  EXPECT_EQ(L(slotOf("B")).blendMode, 3);

  // without a selection everything goes and the layer stays, empty
  build("A,*B");
  D().dropToDownLayer();
  EXPECT_TRUE(L(slotOf("B")).boundsEmpty());
  EXPECT_EQ(alpha("A", 3, 5), 255) << "B's pixel is in A now";
  EXPECT_EQ(D().numOflayers, 2);
}

// The reference: merge down pixel by pixel at canvas positions.
// Every vector form the processor has is held to the same bytes.
TEST_F(Merge, LayersAtOtherOffsetsMergeAsPixelByPixel) {
  planar::forEachVectorLevel([&](int level) {
    for (int shift : {0, 1, 127, 128, 129, -37}) {
      build("A,*B");
      clearAll();
      _layer& a = L(slotOf("A"));
      _layer& b = L(slotOf("B"));
      b.xoffset += shift, b.yoffset += shift;
      std::mt19937 rng(unsigned(shift + 100));
      // an opaque band below: whole vector groups over an opaque destination
      for (int y = 100; y < 140; y++)
        for (int x = 0; x < 256; x++) put(a, x, y, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255);
      for (int y = 60; y < 200; y += 3)
        for (int x = 50; x < 210; x += 2) {
          if (rng() % 3 == 0) put(a, x, y, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
          if (rng() % 2 == 0) put(b, x, y, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng()));
        }
      // a whole opaque tile below the paint, and tiles of both holding only transparent pixels
      fillTiles(a, int((200 + a.xoffset) >> TILE_SHIFT), int((200 + a.yoffset) >> TILE_SHIFT), 1, 1);
      put(a, 300, 20, 1, 2, 3, 0), put(b, 300, 20, 4, 5, 6, 0);
      // paint over a place where the target has no tile yet
      put(b, 20, 300, 7, 8, 9, 200);
      b.opacity = 0.7f;
      constexpr int kWide = 256, kHigh = 384;  // the canvas pixels compared
      std::vector<uint8_t> expected(kWide * kHigh * 4, 0);
      for (int y = 0; y < kHigh; y++)
        for (int x = 0; x < kWide; x++) {
          uint8_t* e = &expected[size_t(y * kWide + x) * 4];
          if (const uint8_t* p = a.pixelAt(x, y)) std::memcpy(e, p, 4);
          const uint8_t* s = b.pixelAt(x, y);
          if (!s || s[3] == 0) continue;
          const double k = 0.0039215686, O = s[3] * double(b.opacity) * k, U = e[3] * k, V = O + U - O * U;
          // the weights first, so a pixel over nothing keeps exactly its colour (O / V = 1)
          const double wd = (1 - O) * U / V, ws = O / V;
          for (int c = 0; c < 3; c++) e[c] = uint8_t(int(e[c] * wd + s[c] * ws));
          e[3] = V > 0.99 ? 255 : uint8_t(int(V * 255));
        }
      auto pixels = [&a] {
        std::vector<uint8_t> v(kWide * kHigh * 4, 0);
        for (int y = 0; y < kHigh; y++)
          for (int x = 0; x < kWide; x++)
            if (const uint8_t* p = a.pixelAt(x, y)) std::memcpy(&v[size_t(y * kWide + x) * 4], p, 4);
        return v;
      };
      const std::vector<uint8_t> before = pixels();
      D().collapseLayer();
      const _ctrlzbuf& r = H().buf[size_t(H().num - 1)];
      EXPECT_EQ(std::set<int>(r.tileList.begin(), r.tileList.end()).size(), r.tileList.size()) << shift;
      int wrong = 0;
      const std::vector<uint8_t> got = pixels();
      for (size_t i = 0; i < got.size(); i += 4) wrong += std::memcmp(&got[i], &expected[i], 4) != 0;
      EXPECT_EQ(wrong, 0) << "offset difference " << shift << ", vector level " << level;
      // a tile left without paint is freed, and a tile is marked full exactly when it is opaque
      int tilesWrong = 0, fullTiles = 0;
      for (int t = 0; t < TILE_COUNT; t++) {
        const _tile* tile = a.tiles.rowExists(t / TILES_PER_SIDE) ? a.tiles.peekMutable(t) : nullptr;
        if (!tile || !tile->data) continue;
        bool full = true, empty = true;
        for (int k = 3; k < TILE_BYTES; k += 4) full &= tile->data[k] == 255, empty &= tile->data[k] == 0;
        tilesWrong += empty || tile->full != (full ? 1 : 0);
        fullTiles += full;
      }
      EXPECT_EQ(tilesWrong, 0) << "offset difference " << shift << ", vector level " << level;
      EXPECT_EQ(fullTiles, 1) << "offset difference " << shift;
      // the record keeps the target's own tiles where they line up: undo and redo stay exact
      undo(), settle();
      EXPECT_TRUE(pixels() == before) << "undo, offset difference " << shift;
      redo(), settle();
      EXPECT_TRUE(pixels() == expected) << "redo, offset difference " << shift;
    }
  });
}

// Each merge step rounds its alpha (+0.5) where the flattening truncates, so the two may drift
// apart by one per step: one for two layers, two for three.
TEST_F(Merge, MergingVisibleLayersMatchesTheirFlattening) {
  for (const char* stack : {"A,B", "A,B,C"}) {
    build(stack);
    clearAll();
    const int n = D().numOflayers;
    std::mt19937 rng(7);
    for (int s = 0; s < n; s++)
      for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
          if (rng() % 2) put(L(s), x, y, uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(64 + rng() % 192));
    L(1).opacity = 0.6f;
    const _rectd rect{0, 0, 64, 64};
    std::vector<uint8_t> flat(64 * 64 * 4);
    ASSERT_TRUE(D().createBufferForPngFromTo_withMaskFolds(0, n - 1, rect, flat.data(), 0));
    std::vector<const char*> all{"A", "B", "C"};
    all.resize(size_t(n));
    select(all);
    D().collapseLayer();
    ASSERT_EQ(D().numOflayers, 1);
    int worst = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const uint8_t* p = L(0).pixelAt(x, y);
        const uint8_t* f = &flat[size_t(y * 64 + x) * 4];
        for (int c = 0; c < 4; c++) worst = std::max(worst, std::abs((p ? p[c] : 0) - f[c]));
      }
    EXPECT_LE(worst, n - 1) << stack;
  }
}

TEST_F(Merge, FlattenedMergesMakeOneLayer) {
  struct Case {
    const char* start;
    std::vector<const char*> bundle;  // empty: the current layer
    void (_DOCUMENT::*command)();
    const char* expected;
  };
  const Case cases[] = {
      // a folder in the bundle: one new layer named after the lowest member
      {"A,F[B,C],D", {"F", "B", "C", "D"}, &_DOCUMENT::collapseLayer, "A,*B"},
      // two clipped layers
      {"A,B,C", {"A", "B", "C"}, &_DOCUMENT::collapseLayer, "*A"},
      {"A,*F[B,C],D", {}, &_DOCUMENT::mergeGroup, "A,*Layer 5,D"},
      {"A,*B,C", {}, &_DOCUMENT::ctrlAltShiftE, "A,B,*Layer 3,C"},
  };
  for (const Case& c : cases) {
    build(c.start);
    if (!c.bundle.empty()) select(c.bundle);
    if (std::string(c.start) == "A,B,C") L(slotOf("B")).clipping = L(slotOf("C")).clipping = 1;
    expectStep([&] { (D().*c.command)(); }, c.expected, c.start);
  }
  // the visible image: hidden layers and what lies above stay out
  build("A,*B,C");
  L(slotOf("A")).visible = 0;
  D().ctrlAltShiftE();
  const _layer& n = L(D().CL);
  const auto shown = [&n](int x, int y) { return n.pixelAt(x, y) ? n.pixelAt(x, y)[3] : 0; };
  EXPECT_EQ(shown(0, 0), 0) << "A is hidden";
  EXPECT_EQ(shown(3, 5), 255) << "B shows";
  EXPECT_EQ(shown(6, 10), 0) << "C lies above";
}

// A flattened merge needs a new layer: at the layer limit, or with every free slot held by the
// undo history, it refuses and the folder stays.
TEST_F(Merge, FlattenedMergesRefuseWithoutASlotForTheNewLayer) {
  struct Case {
    const char* stack;
    std::vector<const char*> bundle;  // empty: the current layer
    void (_DOCUMENT::*command)();
  };
  const Case cases[] = {
      {"A,*F[B,C],D", {}, &_DOCUMENT::mergeGroup},
      {"A,F[B,C],D", {"F", "B", "C", "D"}, &_DOCUMENT::collapseLayer},
  };
  for (const Case& c : cases) {
    std::string full = c.stack;
    for (int i = 6; i < LAYER_SLOTS; i++) full = "L" + std::to_string(i) + "," + full;
    for (bool held : {false, true}) {
      build(held ? std::string(c.stack) : full);
      if (held)
        for (int s = 0; s < LAYER_SLOTS - 1; s++)
          if (L(s).arrange < 0) L(s).arrange = -1, L(s).deleted = 1;
      if (!c.bundle.empty()) select(c.bundle);
      if (!held) ASSERT_EQ(D().numOflayers, LAYER_SLOTS - 1);
      const std::string what = std::string(c.stack) + (held ? " without a free slot" : " at the limit");
      expectStep([&] { (D().*c.command)(); }, "", what);
    }
  }
}

TEST_F(Merge, AFlatteningThatDoesNotFitInMemoryLeavesNothing) {
  build("A,*F[B,C],D");
  // a member moved far away makes the rectangle larger than any flattening may be
  L(slotOf("B")).xoffset = 100, L(slotOf("B")).yoffset = 100;
  put(L(slotOf("B")), 65000, 65000, 1, 1, 1, 255);
  expectStep([&] { D().mergeGroup(); }, "", "too large");
}

// Random merges and drops on random selections; every step undoes and redoes exactly.
TEST_F(Merge, RandomSequencesUndoAndRedoExactly) {
  const char* names[] = {"down", "drop", "group", "visible"};
  auto plain = [](State s) {
    std::erase(s.stack, '*');
    s.CL = 0;
    return s;
  };
  for (unsigned seed = 1; seed <= 4; seed++) {
    std::mt19937 rng(seed);
    build("A,F[B^M,C],D,E,G[H,I],J,K,N,O");
    for (int s = 0; s < D().numOflayers; s++)
      if (!L(s).folder) fillTiles(L(s), 80 + int(rng() % 2), 80 + int(rng() % 2), 1, 1);
    std::vector<State> states{plain(state())};
    std::vector<int> marks{H().num};
    std::vector<std::string> done;
    for (int step = 0; step < 25; step++) {
      std::vector<int> live;
      for (int s = 0; s < LAYER_SLOTS; s++)
        if (L(s).arrange >= 0 && !L(s).mask) live.push_back(s);
      D().changeLayer(live[rng() % live.size()]);
      for (int extra = int(rng() % 3); extra > 0; extra--) D().lbundle.addToBundle(live[rng() % live.size()]);
      settle();
      const int records = H().num;
      const int pick = int(rng() % 4);
      switch (pick) {
        case 0: D().collapseLayer(); break;
        case 1: D().dropToDownLayer(); break;
        case 2: D().mergeGroup(); break;
        case 3: D().ctrlAltShiftE(); break;
      }
      settle();
      ASSERT_EQ(invariants(), "") << "seed " << seed << " step " << step << " " << names[pick] << ": " << describe();
      if (H().num == records) continue;
      states.push_back(plain(state()));
      marks.push_back(H().num);
      done.push_back(names[pick]);
    }
    for (size_t i = states.size() - 1; i > 0; i--) {
      while (H().num > marks[i - 1]) undo(), settle();
      ASSERT_TRUE(plain(state()) == states[i - 1]) << "seed " << seed << " undo of " << done[i - 1] << ": " << describe();
    }
    for (size_t i = 1; i < states.size(); i++) {
      while (H().num < marks[i]) redo(), settle();
      ASSERT_TRUE(plain(state()) == states[i]) << "seed " << seed << " redo of " << done[i - 1] << ": " << describe();
    }
  }
}

// Merge down beside ImageMagick's compositing of the same two layers saved as PNG files.
TEST_F(Merge, MergeDownMatchesImageMagick) {
  constexpr int S = 32;
  struct Case {
    int mode;             // our blend mode
    const char* compose;  // ImageMagick's operator of the same name
    float opacity;        // the upper layer's
  };
  const Case cases[] = {{0, "over", 1}, {0, "over", 0.5f}, {3, "multiply", 1},
                        {3, "multiply", 0.5f}, {8, "screen", 1}, {8, "screen", 0.5f}};
  tstest::TempDir tmp;
  const auto file = [&tmp](const std::string& name) { return (tmp.path() / name).string(); };
  const auto save = [&](const std::vector<uint8_t>& px, const std::string& name) {
    std::ofstream(file(name + ".rgba"), std::ios::binary).write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
    int status = -1;
    const std::string log = tstest::runOut(tstest::toolPath("convert") + " -size 32x32 -depth 8 rgba:'" +
                                               file(name + ".rgba") + "' '" + file(name + ".png") + "'", &status);
    ASSERT_EQ(status, 0) << log;
  };
  for (const Case& c : cases) {
    build("A,*B");
    clearAll();
    // the lower layer opaque: ImageMagick's blend modes and ours agree on colours over an opaque
    // backdrop, where the modes are defined the same way
    std::mt19937 rng(unsigned(c.mode * 10 + int(c.opacity * 2)));
    std::vector<uint8_t> lower(S * S * 4), upper(S * S * 4);
    for (int i = 0; i < S * S; i++) {
      for (int k = 0; k < 3; k++) lower[size_t(i) * 4 + size_t(k)] = uint8_t(rng()), upper[size_t(i) * 4 + size_t(k)] = uint8_t(rng());
      lower[size_t(i) * 4 + 3] = 255;
      upper[size_t(i) * 4 + 3] = uint8_t(rng());
      put(L(slotOf("A")), i % S, i / S, lower[size_t(i) * 4], lower[size_t(i) * 4 + 1], lower[size_t(i) * 4 + 2], 255);
      const uint8_t* u = &upper[size_t(i) * 4];
      put(L(slotOf("B")), i % S, i / S, u[0], u[1], u[2], u[3]);
    }
    L(slotOf("B")).blendMode = c.mode;
    L(slotOf("B")).opacity = c.opacity;
    save(lower, "lower");
    save(upper, "upper");
    int status = -1;
    const std::string log = tstest::runOut(
        tstest::toolPath("convert") + " '" + file("lower.png") + "' \\( '" + file("upper.png") +
            "' -channel A -evaluate multiply " + std::to_string(c.opacity) + " +channel \\) -compose " + c.compose +
            " -composite -depth 8 rgba:'" + file("out.rgba") + "'",
        &status);
    ASSERT_EQ(status, 0) << log;
    std::vector<uint8_t> theirs(S * S * 4);
    std::ifstream(file("out.rgba"), std::ios::binary).read(reinterpret_cast<char*>(theirs.data()), std::streamsize(theirs.size()));
    D().collapseLayer();
    int worst = 0;
    for (int i = 0; i < S * S; i++) {
      const uint8_t* p = L(slotOf("A")).pixelAt(i % S, i / S);
      ASSERT_NE(p, nullptr);
      for (int k = 0; k < 4; k++) worst = std::max(worst, std::abs(p[k] - theirs[size_t(i) * 4 + size_t(k)]));
    }
    // -fuzz 1 %: 2.55 of 255
    EXPECT_LE(worst, 2) << c.compose << " at opacity " << c.opacity;
  }
}
