// Tile storage: memory of an empty and of a fully painted 4000 x 4000 layer, and the time to fill
// and clear such a layer on one thread and on the whole worker pool.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>

#include "document/_layer.h"
#include "platform/_thread.h"

namespace {

constexpr int kSide = 4000;
constexpr int kTiles = (kSide + TILE_SIZE - 1) / TILE_SIZE;  // 32 tile rows and columns

_layer* newLayer() {
  auto* l = new _layer;
  l->init(kSide, kSide, 1);
  return l;
}

// Fills the worker's share of tile rows: every tile made and every pixel written opaque, then
// its full flag set, as a tile writer does.
void fillSlice(void* ctx, int worker) {
  auto* l = static_cast<_layer*>(ctx);
  int from, to;
  mthr.getSlice(worker, kTiles, &from, &to);
  const int tx0 = int(l->xoffset >> TILE_SHIFT), ty0 = int(l->yoffset >> TILE_SHIFT);
  for (int r = from; r < to; r++)
    for (int c = 0; c < kTiles; c++) {
      int idx = (ty0 + r) * TILES_PER_SIDE + tx0 + c;
      uint8_t* d = l->tiles[idx].data;
      if (!d) d = l->tiles[idx].data = tileBufferNew(false);
      uint32_t px = 0xFF3080C0u;
      for (int i = 0; i < TILE_SIZE * TILE_SIZE; i++) std::memcpy(d + i * 4, &px, 4);
      l->optSetFull(idx);
    }
}

void clearSlice(void* ctx, int worker) {
  auto* l = static_cast<_layer*>(ctx);
  int from, to;
  mthr.getSlice(worker, kTiles, &from, &to);
  const int tx0 = int(l->xoffset >> TILE_SHIFT), ty0 = int(l->yoffset >> TILE_SHIFT);
  for (int r = from; r < to; r++)
    for (int c = 0; c < kTiles; c++) {
      _tile* t = l->tiles.peekMutable((ty0 + r) * TILES_PER_SIDE + tx0 + c);
      if (!t) continue;
      delete[] t->data;
      t->data = nullptr;
      t->full = 0;
    }
}

void fill(_layer& l) {
  // Bounds are widened on the calling thread; workers only touch their own tiles.
  l.calculateMinmaxtile(int(l.xoffset >> TILE_SHIFT), int(l.yoffset >> TILE_SHIFT));
  l.calculateMinmaxtile(int(l.xoffset >> TILE_SHIFT) + kTiles - 1,
                        int(l.yoffset >> TILE_SHIFT) + kTiles - 1);
  mthr.makeFunc(fillSlice, &l);
}

void usePool(int threads) {
  mthr.stopLiveThreads();
  if (threads > 1) {
    mthr.threadsCount = threads;
    mthr.startLiveThreads();
  }
}

int allThreads() {
  int n = int(std::thread::hardware_concurrency());
  return n < 1 ? 1 : (n > MAX_WORKERS ? MAX_WORKERS : n);
}

void BM_EmptyLayerBytes(benchmark::State& state) {
  for (auto _ : state) {
    _layer* l = newLayer();
    state.counters["bytes"] = double(l->memoryBytes());
    delete l;
  }
}

void BM_PaintedLayerBytes(benchmark::State& state) {
  usePool(1);
  for (auto _ : state) {
    _layer* l = newLayer();
    fill(*l);
    state.counters["bytes"] = double(l->memoryBytes());
    state.counters["pixel_bytes"] = double(uint64_t(kSide) * kSide * 4);
    delete l;
  }
}

void BM_Fill(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? allThreads() : int(state.range(0));
  usePool(threads);
  _layer* l = newLayer();
  for (auto _ : state) {
    fill(*l);
    state.PauseTiming();
    mthr.makeFunc(clearSlice, l);
    state.ResumeTiming();
  }
  state.counters["threads"] = threads;
  state.SetBytesProcessed(int64_t(state.iterations()) * kTiles * kTiles * TILE_BYTES);
  delete l;
  mthr.stopLiveThreads();
}

void BM_Clear(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? allThreads() : int(state.range(0));
  usePool(threads);
  _layer* l = newLayer();
  for (auto _ : state) {
    state.PauseTiming();
    fill(*l);
    state.ResumeTiming();
    mthr.makeFunc(clearSlice, l);
  }
  state.counters["threads"] = threads;
  delete l;
  mthr.stopLiveThreads();
}

// Painting over tiles that exist: the pixel work alone, without the cost of new memory.
void BM_Repaint(benchmark::State& state) {
  const int threads = state.range(0) == 0 ? allThreads() : int(state.range(0));
  usePool(threads);
  _layer* l = newLayer();
  fill(*l);
  for (auto _ : state) fill(*l);
  state.counters["threads"] = threads;
  state.SetBytesProcessed(int64_t(state.iterations()) * kTiles * kTiles * TILE_BYTES);
  delete l;
  mthr.stopLiveThreads();
}

void BM_CalculateMinmaxtileAll(benchmark::State& state) {
  usePool(1);
  _layer* l = newLayer();
  fill(*l);
  for (auto _ : state) l->calculateMinmaxtileAll();
  delete l;
}

}  // namespace

BENCHMARK(BM_EmptyLayerBytes)->Iterations(1);
BENCHMARK(BM_PaintedLayerBytes)->Iterations(1)->Unit(benchmark::kMillisecond);
// 1 = one thread (the job runs inline), 0 = every hardware thread on the pool
BENCHMARK(BM_Fill)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Clear)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Repaint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalculateMinmaxtileAll)->Unit(benchmark::kMicrosecond);
