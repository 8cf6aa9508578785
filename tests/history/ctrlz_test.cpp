// Undo history: pixel records, replay, limits, chains and the record array's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "../document/docfixture.h"
#include "files/_options.h"
#include "history/_ctrlz.h"

namespace {

// Every tile of a layer with its bytes, plus the tile bounds: two layers are equal exactly when
// their snapshots are.
struct Snap {
  std::map<int, std::vector<uint8_t>> tiles;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool operator==(const Snap& o) const {
    return tiles == o.tiles && minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
  }
};

Snap snap(const _layer& l) {
  Snap s;
  for (int ty = 0; ty < TILES_PER_SIDE; ty++) {
    if (!l.tiles.rowExists(ty)) continue;
    for (int tx = 0; tx < TILES_PER_SIDE; tx++) {
      const uint8_t* d = l.tiles.dataAt(ty * TILES_PER_SIDE + tx);
      if (d) s.tiles[ty * TILES_PER_SIDE + tx].assign(d, d + TILE_BYTES);
    }
  }
  s.minX = l.minTileX, s.minY = l.minTileY, s.maxX = l.maxTileX, s.maxY = l.maxTileY;
  return s;
}

// Limits of the options for one test, put back afterwards.
struct Limits {
  float steps = opt.undoSteps.max, memory = opt.undoMemory.max;
  Limits(float s, float m) {
    opt.undoSteps.max = s;
    opt.undoMemory.max = m;
  }
  ~Limits() {
    opt.undoSteps.max = steps;
    opt.undoMemory.max = memory;
  }
};

class UndoTest : public DocTest {
 protected:
  _ctrlz& H() { return D().undoHistory; }

  std::set<int> tilesOf(const _layer& l, int x1, int y1, int x2, int y2) {
    std::set<int> t;
    for (int y = y1; y < y2; y += 16)
      for (int x = x1; x < x2; x += 16) t.insert(l.tileIndexOfCanvas(x, y));
    for (int y = y1; y < y2; y += 16) t.insert(l.tileIndexOfCanvas(x2 - 1, y));
    for (int x = x1; x < x2; x += 16) t.insert(l.tileIndexOfCanvas(x, y2 - 1));
    t.insert(l.tileIndexOfCanvas(x2 - 1, y2 - 1));
    t.erase(-1);
    return t;
  }

  // A stroke the way the stroke merge records one: open, copy the touched tiles, paint, copy
  // them again.
  // every > 1 paints one pixel in every `every` of each row (large strokes stay quick).
  void stroke(int slot, int x1, int y1, int x2, int y2, uint32_t seed, int kind = 0, int every = 1) {
    D().CL = slot;
    _layer& l = L(slot);
    std::set<int> t = tilesOf(l, x1, y1, x2, y2);
    H().makeBuf(x1, y1, x2, y2, kind);
    for (int i : t) H().addBuf(i, true);
    std::mt19937 rng(seed);
    for (int y = y1; y < y2; y++)
      for (int x = x1 + int(seed % unsigned(every)); x < x2; x += every) {
        uint32_t v = rng();
        put(l, x, y, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) | 1);
      }
    for (int i : t) {
      l.optSetFull(i);
      H().addBuf(i, false);
    }
  }
  void undo() { H().undo(H().num - 1, true); }
  void redo() { H().undo(H().num, false); }

  // Merge down's undo pair the way the command records it: upper layer (1) then the layer below
  // (0) opened over the whole w x h canvas, both records copying layer 0's tiles before and after
  // `change` runs; the maker steps back one record to fill the first.
  template <class Change>
  void mergeDownPair(int w, int h, Change change) {
    D().CL = 1;
    H().makeBuf(0, 0, w, h, CTRLZ_MERGE_PAIR);
    H().makeBuf(0, 0, w, h, CTRLZ_MERGE_PAIR, 0);
    H().buf[H().num - 1].par3 = 1;
    const std::set<int> t = tilesOf(L(0), 0, 0, w, h);
    auto copyBoth = [&](bool before) {
      H().num--;
      for (int i : t) H().addBuf(i, before);
      H().num++;
      for (int i : t) H().addBuf(i, before);
    };
    copyBoth(true);
    change(t);
    copyBoth(false);
  }
};

TEST_F(UndoTest, StrokesUndoAndRedoRestoreExactPixelsAtEveryStep) {
  makeDoc(700, 500, 1);
  std::vector<Snap> states{snap(L())};
  // into empty tiles, over earlier strokes, across tile borders, at the canvas corner
  const int rects[][4] = {{10, 10, 60, 40}, {100, 90, 300, 200}, {40, 20, 140, 130},
                          {600, 400, 700, 500}, {0, 0, 700, 5}};
  uint32_t seed = 1;
  for (auto& r : rects) {
    stroke(0, r[0], r[1], r[2], r[3], seed++);
    states.push_back(snap(L()));
  }
  ASSERT_EQ(H().num, 5);
  EXPECT_EQ(D().modifiedState, 2);
  for (int k = 4; k >= 0; k--) {
    undo();
    EXPECT_EQ(H().num, k);
    EXPECT_TRUE(snap(L()) == states[size_t(k)]) << "after undo to step " << k;
  }
  // the first stroke painted into empty tiles: they are gone again and the bounds are empty
  EXPECT_TRUE(L().boundsEmpty());
  undo();  // nothing left to undo
  EXPECT_EQ(H().num, 0);
  for (int k = 1; k <= 5; k++) {
    redo();
    EXPECT_EQ(H().num, k);
    EXPECT_TRUE(snap(L()) == states[size_t(k)]) << "after redo to step " << k;
  }
  redo();  // nothing left to redo
  EXPECT_EQ(H().num, 5);
}

// A document saved after some steps differs from its file again after an undo or a redo of any
// kind, so closing or quitting asks.
TEST_F(UndoTest, UndoAndRedoAfterASaveMarkTheDocumentModified) {
  makeDoc(64, 64, 1);
  stroke(0, 4, 4, 20, 20, 1);
  H().selection(0, 10, D().mdat, -1, -1, nullptr);
  for (bool stepBack : {true, false}) {
    for (int n = 0; n < 2; n++) {  // the selection step, then the stroke
      D().modifiedState = 0;       // as a save leaves it
      if (stepBack) undo();
      else redo();
      EXPECT_EQ(D().modifiedState, 2) << (stepBack ? "undo " : "redo ") << n;
    }
  }
}

TEST_F(UndoTest, FreshHistoryRefusesUndoAndRedo) {
  makeDoc(200, 200, 1);
  undo();
  redo();
  EXPECT_EQ(H().num, 0);
  EXPECT_EQ(H().top, 0);
}

TEST_F(UndoTest, NewChangeClearsTheRedoTail) {
  makeDoc(300, 300, 1);
  for (int k = 0; k < 4; k++) stroke(0, 10 * k, 10, 10 * k + 50, 60, uint32_t(k + 1));
  undo();
  undo();
  Snap at2 = snap(L());
  stroke(0, 200, 200, 250, 250, 99);
  Snap at3 = snap(L());
  EXPECT_EQ(H().num, 3);
  EXPECT_EQ(H().top, 2);
  for (int r = 3; r < 6; r++) EXPECT_TRUE(H().buf[r].empty());
  redo();
  EXPECT_EQ(H().num, 3);
  EXPECT_TRUE(snap(L()) == at3);
  undo();
  EXPECT_TRUE(snap(L()) == at2);
}

TEST_F(UndoTest, UndoWritesIntoTheRecordedLayerNotTheCurrentOne) {
  makeDoc(300, 300, 2);
  Snap empty1 = snap(L(1));
  stroke(0, 20, 20, 120, 120, 5);
  Snap painted0 = snap(L(0));
  // the current layer changes without a record of its own
  D().CL = 1;
  undo();
  EXPECT_TRUE(L(0).boundsEmpty());
  EXPECT_TRUE(snap(L(1)) == empty1);
  redo();
  EXPECT_TRUE(snap(L(0)) == painted0);
  EXPECT_TRUE(snap(L(1)) == empty1);
}

TEST_F(UndoTest, UndoDoesNothingWhileAStrokeIsDrawn) {
  makeDoc(200, 200, 1);
  stroke(0, 10, 10, 50, 50, 3);
  Snap s = snap(L());
  D().canvas.strokeActive.store(1);
  undo();
  EXPECT_EQ(H().num, 1);
  EXPECT_TRUE(snap(L()) == s);
  D().canvas.strokeActive.store(0);
  undo();
  EXPECT_EQ(H().num, 0);
}

TEST_F(UndoTest, StepLimitKeepsTheNewestRecords) {
  makeDoc(300, 300, 1);
  for (int steps : {2, 150}) {
    Limits lim(float(steps), 800);
    H().clearAllCtrlzMemory();
    std::vector<Snap> states{snap(L())};
    for (int k = 0; k < steps + 10; k++) {
      stroke(0, (k * 7) % 250, (k * 3) % 250, (k * 7) % 250 + 20, (k * 3) % 250 + 20, uint32_t(k + 1));
      states.push_back(snap(L()));
    }
    EXPECT_EQ(H().num - H().first, steps) << "steps " << steps;
    for (int r = 0; r < H().first; r++) EXPECT_TRUE(H().buf[r].empty());
    int reachable = H().num - H().first;
    for (int k = 0; k < reachable; k++) undo();
    EXPECT_TRUE(snap(L()) == states[states.size() - 1 - size_t(reachable)]);
    int before = H().num;
    undo();
    EXPECT_EQ(H().num, before) << "undo past the oldest kept record";
  }
}

TEST_F(UndoTest, MemoryLimitCountsWhatRecordsHoldAndDropsOldestSteps) {
  makeDoc(2048, 1280, 1);
  Limits lim(150, 50);  // 50 MB, the smallest the options allow
  const uint64_t limit = 50ull * 1024 * 1024;
  fillTiles(L(), 80, 80, 16, 10);  // the canvas is covered: every stroke copies 160 tiles
  std::vector<Snap> states{snap(L())};
  for (int k = 0; k < 8; k++) {
    stroke(0, 0, 0, 2048, 1280, uint32_t(k + 1), 0, 16);
    states.push_back(snap(L()));
    uint64_t oldBytes = 0;
    for (int r = H().first; r < H().num - 1; r++) oldBytes += H().recordBytes(r);
    EXPECT_LE(oldBytes, limit) << "after stroke " << k;
  }
  // a record holds its 160 before-copies (10 MiB): four old records fit, a fifth does not
  EXPECT_GT(H().recordBytes(H().num - 1), 160ull * TILE_BYTES);
  EXPECT_EQ(H().num - H().first, 5);
  for (int k = 0; k < 5; k++) undo();
  EXPECT_TRUE(snap(L()) == states[3]);
  undo();
  EXPECT_TRUE(snap(L()) == states[3]);
}

TEST_F(UndoTest, SmallStrokesNeverHoldWholeTileTables) {
  // a one-tile stroke costs about one copy, not tables for every tile of the grid: the record
  // holds the state the layer does not, before the stroke while it is in force and the stroke
  // itself once undone
  makeDoc(500, 500, 1);
  stroke(0, 10, 10, 20, 20, 1);
  const Snap painted = snap(L());
  stroke(0, 12, 12, 30, 30, 2);
  const Snap twice = snap(L());
  for (int cycle = 0; cycle < 2; cycle++) {
    EXPECT_LT(H().recordBytes(1), TILE_BYTES + 4096u);
    EXPECT_GE(H().recordBytes(1), uint64_t(TILE_BYTES));
    undo();
    EXPECT_TRUE(snap(L()) == painted);
    EXPECT_LT(H().recordBytes(1), TILE_BYTES + 4096u);
    EXPECT_GE(H().recordBytes(1), uint64_t(TILE_BYTES));
    redo();
    EXPECT_TRUE(snap(L()) == twice);
  }
}

// A cut: the pixels (kind 0) and the selection after it (kind 11 with chain code 22).
TEST_F(UndoTest, ChainedStepsUndoAndRedoAsOne) {
  makeDoc(100, 100, 1);
  const int wh = 100 * 100;
  stroke(0, 0, 0, 30, 30, 1);  // index 0: keeps the cut's selection record at index >= 2
  stroke(0, 50, 50, 80, 80, 2);
  Snap before = snap(L());
  std::vector<uint8_t> oldMask(wh, 0), newMask(wh, 0);
  for (int i = 5050; i < 5080; i++) oldMask[size_t(i)] = 255;
  D().mdat = new uint8_t[wh]();
  std::memcpy(D().mdat, oldMask.data(), wh);
  D().selectEnable = 1;
  stroke(0, 40, 40, 90, 90, 3);  // the cut's pixel change
  H().selection(0, 0, newMask.data(), 5050, 5080, oldMask.data());
  H().buf[H().num - 1].par5 = 22;
  std::memset(D().mdat, 0, wh);
  Snap after = snap(L());
  ASSERT_EQ(H().num, 4);

  undo();
  EXPECT_EQ(H().num, 2);
  EXPECT_TRUE(snap(L()) == before);
  ASSERT_NE(D().mdat, nullptr);
  EXPECT_EQ(std::memcmp(D().mdat, oldMask.data(), wh), 0);
  EXPECT_EQ(D().selectEnable, 1);
  redo();
  EXPECT_EQ(H().num, 4);
  EXPECT_TRUE(snap(L()) == after);
}

TEST_F(UndoTest, MergeDownPairUndoesBothLayersInOneStep) {
  makeDoc(300, 300, 2);
  stroke(0, 0, 0, 200, 200, 1);
  stroke(1, 50, 50, 250, 250, 2);
  Snap l0 = snap(L(0)), l1 = snap(L(1));
  mergeDownPair(300, 300, [&](const std::set<int>& t) {
    for (int i : t) L(1).freeTile(i);
    fillTiles(L(0), 80, 80, 3, 3);
    L(1).calculateMinmaxtileAll();
  });
  Snap m0 = snap(L(0)), m1 = snap(L(1));

  undo();
  EXPECT_EQ(H().num, 2);
  EXPECT_TRUE(snap(L(0)) == l0);
  EXPECT_TRUE(snap(L(1)) == l1);
  redo();
  EXPECT_EQ(H().num, 4);
  EXPECT_TRUE(snap(L(0)) == m0);
  EXPECT_TRUE(snap(L(1)) == m1);
}

TEST_F(UndoTest, TrimNeverSplitsAChainedStep) {
  makeDoc(200, 200, 1);
  Limits lim(2, 800);
  stroke(0, 0, 0, 20, 20, 1);
  stroke(0, 30, 30, 60, 60, 2);
  H().selection(-1, -1, nullptr, -1, -1, nullptr);
  H().buf[H().num - 1].par5 = 22;  // joined to the stroke before it
  // the newest step (two records) stays whole although the limit keeps one old record
  stroke(0, 100, 100, 150, 150, 3);
  EXPECT_EQ(H().first, 1);
  EXPECT_FALSE(H().joinedToPrevious(H().first));
  // the next trim drops the pair together, never half of it
  stroke(0, 100, 10, 150, 60, 4);
  EXPECT_EQ(H().first, 3);
  for (int r = 0; r < 3; r++) EXPECT_TRUE(H().buf[r].empty());
}

TEST_F(UndoTest, EndOfTheRecordArrayKeepsTheRecentHistory) {
  makeDoc(300, 300, 2);
  std::vector<Snap> states;
  // cheap records up to just before the end of the array
  while (H().num < CTRLZ_COMPACT_AT - 3) H().makeBuf(0, 0, 1, 1, 0);
  for (int k = 0; k < 2; k++) {
    states.push_back(snap(L()));
    stroke(0, 20 * k, 20, 20 * k + 60, 80, uint32_t(k + 1));
  }
  ASSERT_EQ(H().num, CTRLZ_COMPACT_AT - 1);
  Snap l0 = snap(L(0)), l1 = snap(L(1));
  // a merge-down pair whose second record is opened across the end of the array
  mergeDownPair(300, 300, [&](const std::set<int>&) {
    fillTiles(L(0), 80, 80, 2, 2);
    fillTiles(L(1), 81, 81, 1, 1);
  });
  ASSERT_LT(H().num, 200) << "the pair was compacted to the front";

  EXPECT_EQ(H().num - H().first, 150);
  undo();
  EXPECT_TRUE(snap(L(0)) == l0);
  EXPECT_TRUE(snap(L(1)) == l1);
  undo();
  EXPECT_TRUE(snap(L(0)) == states[1]);
  undo();
  EXPECT_TRUE(snap(L(0)) == states[0]);
}

TEST_F(UndoTest, LargeTrimmedRecordsAreFreedOverTicks) {
  makeDoc(128 * 12, 128 * 10, 1);
  Limits lim(2, 800);
  // each stroke paints over 120 tiles: 120 before-copies per record
  fillTiles(L(), 80, 80, 12, 10);
  auto big = [&](int k) { stroke(0, 0, 0, 128 * 12, 128 * 10, uint32_t(k + 1), 0, 64); };
  big(0);
  big(1);
  big(2);  // record 0 leaves the history and is parked after 101 copies
  ASSERT_EQ(H().slowQueue[0].row, 0);
  EXPECT_EQ(H().slowQueue[0].resume, 101);
  H().deleteBufSlow();
  EXPECT_EQ(H().slowQueue[0].row, -1);
  EXPECT_TRUE(H().buf[0].empty());
  // with every queue entry taken, a trimmed record is freed at once
  for (auto& q : H().slowQueue) q.row = 9000;
  big(3);
  EXPECT_TRUE(H().buf[1].empty());
  for (auto& q : H().slowQueue) q.row = -1;
}

TEST_F(UndoTest, SelectionRecordsCheckTheirSpans) {
  makeDoc(1000, 1000, 1);
  const int wh = 1000 * 1000;
  std::vector<uint8_t> a(wh, 7);
  // spans outside the mask are not copied: the record keeps no bytes
  H().selection(wh - 5, wh + 50, a.data(), -3, 20, a.data());
  const _ctrlzbuf& b = H().buf[H().num - 1];
  EXPECT_TRUE(b.extra.empty());
  // a one-pixel selection on a 1000 x 1000 canvas counts a tenth of the canvas
  std::vector<uint8_t> m(wh, 0);
  m[500] = 255;
  H().selection(500, 501, m.data(), -1, -1, nullptr);
  EXPECT_EQ(H().recordBytes(H().num - 1), 100000u);
}

// A bundle record over two pixel layers and a folder: one misses the rectangle, the folder has
// no tiles; the whole-content form lists every tile within each layer's own bounds.
TEST_F(UndoTest, BundleRecordsRestoreEveryListedLayer) {
  makeDoc(600, 600, 3);
  L(2).folder = 1;
  stroke(0, 10, 10, 200, 200, 1);
  stroke(1, 400, 400, 590, 590, 2);
  for (int whole : {0, 1}) {
    Snap a0 = snap(L(0)), a1 = snap(L(1));
    // moved far off: the rectangle lies outside the second layer's grid
    L(1).xoffset = whole ? GRID_ORIGIN : -100000;
    int x1 = whole ? CTRLZ_WHOLE_LAYERS : 0, y1 = 0, x2 = 250, y2 = 250;
    H().makeBufBundle(x1, y1, x2, y2, CTRLZ_BUNDLE_PIXELS, {0, 1, 2});
    H().addBufBundle(true);
    const _ctrlzbuf& b = H().buf[H().num - 1];
    // [n, slots.., count 0, tiles.., count 1, tiles.., count 2]
    size_t p = 4;
    int c0 = b.ints[p];
    p += 1 + size_t(c0);
    int c1 = b.ints[p];
    p += 1 + size_t(c1);
    EXPECT_EQ(b.ints[p], 0) << "the folder lists no tiles";
    EXPECT_EQ(c0, 4);  // 0..250 covers tiles 0..1 in both directions
    EXPECT_EQ(c1, whole ? 4 : 0) << "the moved layer misses the rectangle";
    EXPECT_EQ(b.par7, c0 + c1);
    fillTiles(L(0), 80, 80, 2, 2);
    fillTiles(L(1), 83, 83, 1, 1);
    H().addBufBundle(false);
    Snap b0 = snap(L(0)), b1 = snap(L(1));
    undo();
    EXPECT_TRUE(snap(L(0)) == a0);
    EXPECT_TRUE(snap(L(1)) == (whole ? a1 : b1));
    EXPECT_EQ(D().lbundle.arr, (std::vector<int32_t>{0, 1, 2}));
    redo();
    EXPECT_TRUE(snap(L(0)) == b0);
    EXPECT_TRUE(snap(L(1)) == b1);
  }
}

// Delete with a selection and a Clear of several layers change a text layer's pixels as well;
// undo brings them back and redo takes them again.
TEST_F(UndoTest, TextLayerPixelsComeBackOnUndo) {
  // the text layer's alpha as the canvas shows it: an emptied tile and a missing one look alike
  auto shown = [&] {
    std::vector<uint8_t> v;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const uint8_t* p = L(1).pixelAt(x, y);
        v.push_back(p ? p[3] : 0);
      }
    return v;
  };
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "Clear of two layers" : "Delete with everything selected");
    makeDoc(64, 64, 2);
    L(1).textLayer = 1;
    stroke(0, 4, 4, 40, 40, 3);
    stroke(1, 8, 8, 60, 60, 4);
    const Snap text = snap(L(1)), other = snap(L(0));
    if (clear) {
      D().CL = 0;
      D().lbundle.arr = {0, 1};
      clearCurrentLayerContent();
    } else {
      D().CL = 1;
      D().lbundle.reset();
      D().selectAll();
      D().deleteAllFromSelection();
    }
    const std::vector<uint8_t> after = shown();
    ASSERT_EQ(std::count(after.begin(), after.end(), 0), 64 * 64) << "the command emptied the text layer";
    undo();
    EXPECT_TRUE(snap(L(1)) == text);
    EXPECT_TRUE(snap(L(0)) == other);
    redo();
    EXPECT_EQ(shown(), after);
    DocTest::TearDown();
  }
}

// A deselect: span A keeps the mask it removed and span B is the 0..0 marker.
TEST_F(UndoTest, DeselectUndoBringsTheMaskBack) {
  makeDoc(100, 100, 1);
  const int wh = 100 * 100;
  std::vector<uint8_t> mask(wh, 0);
  for (int i = 2000; i < 2500; i++) mask[size_t(i)] = uint8_t(i);
  D().mdat = new uint8_t[wh];
  std::memcpy(D().mdat, mask.data(), wh);
  D().selectEnable = 1;
  H().selection(2000, 2500, mask.data(), 0, 0, nullptr);
  D().selectEnable = 0;  // the mask buffer stays allocated after a deselect
  undo();
  EXPECT_EQ(D().selectEnable, 1);
  ASSERT_NE(D().mdat, nullptr);
  EXPECT_EQ(std::memcmp(D().mdat, mask.data(), wh), 0);
  redo();
  EXPECT_EQ(D().selectEnable, 0);
  EXPECT_EQ(D().mdat, nullptr);
}

// A long random run of paint, undo and redo on two layers against a model that keeps a full
// snapshot of both layers after every change.
TEST_F(UndoTest, RandomRunMatchesFullSnapshotModel) {
  makeDoc(520, 390, 2);
  const int steps = 25;
  Limits lim(float(steps), 800);
  std::mt19937 rng(20261214);
  struct State {
    Snap l0, l1;
  };
  std::vector<State> model{{snap(L(0)), snap(L(1))}};
  int pos = 0, oldest = 0;
  for (int op = 0; op < 600; op++) {
    int r = int(rng() % 100);
    if (r < 55) {
      int slot = int(rng() % 2);
      int x1 = int(rng() % 500), y1 = int(rng() % 370);
      int x2 = x1 + 1 + int(rng() % 140), y2 = y1 + 1 + int(rng() % 140);
      stroke(slot, x1, y1, std::min(x2, 520), std::min(y2, 390), rng());
      model.resize(size_t(pos) + 1);
      model.push_back({snap(L(0)), snap(L(1))});
      pos++;
      oldest = std::max(oldest, pos - steps);
      for (int k = 0; k < oldest; k++) model[size_t(k)] = State{};  // out of reach
    } else if (r < 80) {
      undo();
      if (pos > oldest) pos--;
    } else {
      redo();
      if (pos + 1 < int(model.size())) pos++;
    }
    D().CL = int(rng() % 2);  // the current layer wanders without records
    ASSERT_EQ(H().num, pos) << "op " << op;
    ASSERT_TRUE(snap(L(0)) == model[size_t(pos)].l0) << "op " << op;
    ASSERT_TRUE(snap(L(1)) == model[size_t(pos)].l1) << "op " << op;
  }
}

}  // namespace
