// Undo history: memory held after 150 strokes of 300 px on a 4000 x 3000 document against the
// memory limit, the cost of one stroke record and of its replay, beside records that keep a
// table entry for every tile of the grid; and the record of a thin diagonal stroke painted by the
// brush engine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "stroke_engine.h"

namespace {

constexpr int kW = 4000, kH = 3000, kStroke = 300;

// Every tile of the canvas painted, so that a stroke copies existing tiles before and after.
void paintEverywhere(_layer& l) {
  for (int y = 0; y < kH; y += TILE_SIZE)
    for (int x = 0; x < kW; x += TILE_SIZE) {
      int t = l.tileIndexOfCanvas(x, y);
      std::memset(l.makeTile(t), 200, TILE_BYTES);
      l.optSetFull(t);
    }
  l.calculateMinmaxtileAll();
}

// One document in slot 1 with its only layer painted over the whole canvas.
struct Doc {
  Doc() {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    doc[1].init(kW, kH, 1);
    paintEverywhere(doc[1].layers[0]);
  }
  ~Doc() {
    delete[] doc;
    doc = nullptr;
  }
  _ctrlz& h() { return doc[1].undoHistory; }
};

std::vector<int> tilesOf(const _layer& l, int x, int y) {
  std::vector<int> t;
  int tx1 = int((l.xoffset + x) >> TILE_SHIFT), tx2 = int((l.xoffset + x + kStroke - 1) >> TILE_SHIFT);
  int ty1 = int((l.yoffset + y) >> TILE_SHIFT), ty2 = int((l.yoffset + y + kStroke - 1) >> TILE_SHIFT);
  for (int ty = ty1; ty <= ty2; ty++)
    for (int tx = tx1; tx <= tx2; tx++) t.push_back(ty * TILES_PER_SIDE + tx);
  return t;
}

// A 300 x 300 px stroke: the record opened, the touched tiles copied before, a line of pixels
// changed in each, the tiles copied after.
void stroke(_ctrlz& h, std::mt19937& rng) {
  _layer& l = doc[1].layers[0];
  int x = int(rng() % (kW - kStroke)), y = int(rng() % (kH - kStroke));
  std::vector<int> t = tilesOf(l, x, y);
  h.makeBuf(x, y, x + kStroke, y + kStroke, CTRLZ_PIXELS);
  for (int i : t) h.addBuf(i, true);
  for (int i : t) l.tiles[i].data[(rng() % TILE_BYTES) & ~3u] ^= 0x55;
  for (int i : t) h.addBuf(i, false);
}

void BM_History150Strokes(benchmark::State& state) {
  opt.undoSteps.max = 150;
  opt.undoMemory.max = float(state.range(0));
  Doc d;
  std::mt19937 rng(7);
  uint64_t held = 0, counted = 0, copies = 0;
  for (auto _ : state) {
    d.h().clearAllCtrlzMemory();
    for (int s = 0; s < 150; s++) stroke(d.h(), rng);
    state.PauseTiming();
    held = counted = copies = 0;
    for (int r = d.h().first; r < d.h().num; r++) {
      counted += d.h().recordBytes(r);
      for (const _tile& c : d.h().buf[r].tilesA) copies += c.data ? 1 : 0;
      for (const _tile& c : d.h().buf[r].tilesB) copies += c.data ? 1 : 0;
    }
    held = d.h().memoryBytes();
    state.ResumeTiming();
  }
  const double mib = 1024.0 * 1024.0;
  const double limit = double(state.range(0));
  state.counters["records"] = d.h().num - d.h().first;
  state.counters["held_MiB"] = double(held) / mib;
  state.counters["counted_MiB"] = double(counted) / mib;
  state.counters["limit_MiB"] = limit;
  state.counters["held_per_limit"] = double(held) / mib / limit;
  // the same records with a table entry (byte + pointer) per grid tile in both tables and a
  // grid-sized tile list
  double dense = double(d.h().num - d.h().first) *
                     (2.0 * TILE_COUNT * sizeof(_tile) + TILE_COUNT * sizeof(int32_t)) +
                 double(copies) * TILE_BYTES;
  state.counters["dense_MiB"] = dense / mib;
  state.counters["dense_per_limit"] = dense / mib / limit;
  opt.undoMemory.max = 800;
}
BENCHMARK(BM_History150Strokes)->Arg(800)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

// One stroke record in a history kept at its 150 steps (the trim of the oldest record included).
void BM_StrokeRecord(benchmark::State& state) {
  opt.undoSteps.max = 150;
  Doc d;
  std::mt19937 rng(11);
  for (int s = 0; s < 150; s++) stroke(d.h(), rng);
  for (auto _ : state) stroke(d.h(), rng);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokeRecord)->Unit(benchmark::kMicrosecond);

// The same record with grid-sized tables: two tables of every tile and a grid-sized list,
// allocated empty, then the touched tiles copied in.
void BM_StrokeRecordDenseTables(benchmark::State& state) {
  Doc d;
  _layer& l = doc[1].layers[0];
  std::mt19937 rng(11);
  for (auto _ : state) {
    int x = int(rng() % (kW - kStroke)), y = int(rng() % (kH - kStroke));
    std::vector<int> t = tilesOf(l, x, y);
    auto* a = new _tile[TILE_COUNT]();
    auto* b = new _tile[TILE_COUNT]();
    auto* list = new int32_t[TILE_COUNT];
    int n = 0;
    for (int i : t) {
      a[i].data = tileBufferNew(false);
      std::memcpy(a[i].data, l.tiles[i].data, TILE_BYTES);
      list[n++] = i;
    }
    for (int i : t) {
      b[i].data = tileBufferNew(false);
      std::memcpy(b[i].data, l.tiles[i].data, TILE_BYTES);
    }
    benchmark::DoNotOptimize(list);
    for (int k = 0; k < n; k++) {
      tileBufferFree(a[list[k]].data);
      tileBufferFree(b[list[k]].data);
    }
    delete[] a;
    delete[] b;
    delete[] list;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrokeRecordDenseTables)->Unit(benchmark::kMicrosecond);

// Undo and redo of one 300 px stroke.
void BM_UndoRedoStroke(benchmark::State& state) {
  Doc d;
  std::mt19937 rng(3);
  stroke(d.h(), rng);
  for (auto _ : state) {
    d.h().undo(d.h().num - 1, true);
    d.h().undo(d.h().num, false);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_UndoRedoStroke)->Unit(benchmark::kMicrosecond);

// A thin diagonal stroke, 10 px dabs from corner to corner of the painted layer, painted by the
// brush engine: the end of the stroke (merge and undo record; the dabs outside the clock) and
// what its record holds.
void BM_ThinDiagonalStrokeRecord(benchmark::State& state) {
  bench::Engine e;
  _DOCUMENT& d = e.use(1, kW, kH);
  paintEverywhere(e.layer());
  e.set(10, false);
  const bench::Path pts = bench::linePath(10, 20, 20, kW - 20, kH - 20);
  uint64_t bytes = 0;
  size_t tiles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    e.dabs(pts);
    state.ResumeTiming();
    e.merge();
    state.PauseTiming();
    const int r = d.undoHistory.num - 1;
    bytes = d.undoHistory.recordBytes(r);
    tiles = d.undoHistory.buf[r].tileList.size();
    state.ResumeTiming();
  }
  state.counters["record_MiB"] = double(bytes) / (1024.0 * 1024.0);
  state.counters["tiles"] = double(tiles);
  opt.undoSteps.max = 150;
}
BENCHMARK(BM_ThinDiagonalStrokeRecord)->Unit(benchmark::kMillisecond);

}  // namespace
