// Display compositing of a document with 20 painted layers in mixed modes: the full recomposite
// (every layer live over the whole canvas) and the recomposite of a 256 x 256 dirty rectangle
// while painting the middle layer, on one thread and on all threads; beside pixman compositing
// the same 20 layers with its operators.
//   bench_composite --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_options.h"
#include "platform/_thread.h"

namespace {

constexpr int kLayers = 20;
const int kModes[kLayers] = {BM_NORMAL, BM_MULTIPLY, BM_NORMAL, BM_SCREEN,  BM_OVERLAY, BM_NORMAL,  BM_DARKEN,
                             BM_NORMAL, BM_LIGHTEN,  BM_NORMAL, BM_NORMAL,  BM_MULTIPLY, BM_NORMAL, BM_SCREEN,
                             BM_NORMAL, BM_DIFFERENCE, BM_NORMAL, BM_OVERLAY, BM_NORMAL, BM_NORMAL};
pixman_op_t pixmanOp(int m) {
  switch (m) {
    case BM_MULTIPLY: return PIXMAN_OP_MULTIPLY;
    case BM_SCREEN: return PIXMAN_OP_SCREEN;
    case BM_OVERLAY: return PIXMAN_OP_OVERLAY;
    case BM_DARKEN: return PIXMAN_OP_DARKEN;
    case BM_LIGHTEN: return PIXMAN_OP_LIGHTEN;
    case BM_DIFFERENCE: return PIXMAN_OP_DIFFERENCE;
    default: return PIXMAN_OP_OVER;
  }
}

// One document of w x h whose layers each cover about two thirds of the canvas with noise (a
// quarter of it transparent, a quarter opaque), and the same layers as pixman images.
struct Scene {
  int w, h;
  std::vector<std::vector<uint32_t>> pix;  // premultiplied a8r8g8b8, full canvas
  std::vector<uint32_t> pdst;
  Scene(int w_, int h_) : w(w_), h(h_) {
    if (!doc) {
      doc = new _DOCUMENT[DOC_SLOTS];
      for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    }
    cd = 1;
    doc[1].init(w, h, kLayers);
    _DOCUMENT& d = doc[1];
    std::mt19937 rng(7);
    pix.assign(kLayers, std::vector<uint32_t>(size_t(w) * h, 0));
    for (int l = 0; l < kLayers; l++) {
      _layer& L = d.layers[l];
      L.blendMode = kModes[l];
      L.opacity = l % 3 == 2 ? 0.8f : 1.0f;
      int x0 = int(rng() % (w / 3)), y0 = int(rng() % (h / 3));
      int x1 = x0 + w * 2 / 3, y1 = y0 + h * 2 / 3;
      for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
          uint32_t r = rng();
          uint8_t* p = L.pixelForWrite(x, y);
          p[0] = r, p[1] = r >> 8, p[2] = r >> 16;
          int k = (r >> 24) & 3;
          p[3] = k == 0 ? 0 : k == 1 ? 255 : uint8_t(r >> 26 << 2);
          float a = p[3] / 255.f * L.opacity;
          auto pm = [&](int c) { return uint32_t(p[c] * a + 0.5f); };
          pix[l][size_t(y) * w + x] = uint32_t(a * 255 + 0.5f) << 24 | pm(0) << 16 | pm(1) << 8 | pm(2);
        }
      L.calculateOpt();
    }
    pdst.assign(size_t(w) * h, 0xffffffffu);
  }
  ~Scene() { doc[1].deleteDoc(); }
};

// Building a 20-layer scene takes far longer than compositing it: one is kept while benchmarks of
// the same size follow each other.
Scene& scene(int w, int h) {
  static std::unique_ptr<Scene> s;
  if (!s || s->w != w || s->h != h) {
    s.reset();
    s = std::make_unique<Scene>(w, h);
  }
  return *s;
}

void setThreads(bool all) {
  if (all) {
    mthr.threadsCount = int(std::thread::hardware_concurrency());
    mthr.startLiveThreads();
  } else {
    mthr.stopLiveThreads();
  }
  opt.multiThreading = all;
}

void report(benchmark::State& st, double pixels) {
  st.counters["Mpx/s"] = benchmark::Counter(pixels * kLayers * st.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// Every layer composited live over the whole canvas.
void BM_full(benchmark::State& st, int w, int h, bool all) {
  scene(w, h);
  setThreads(all);
  _DOCUMENT& d = doc[1];
  d.CL = 0;
  d.remakeUnderlayerInstant();
  for (auto _ : st) {
    d.refresh();
    d.makeRenderData();
    benchmark::ClobberMemory();
  }
  setThreads(false);
  report(st, double(w) * h);
}

// A stroke step on the middle layer: its live stroke, and the ten layers above it, in a 256 x 256
// rectangle near the centre.
void BM_dirty(benchmark::State& st, int w, int h, bool all) {
  scene(w, h);
  setThreads(all);
  _DOCUMENT& d = doc[1];
  d.CL = 10;
  d.remakeUnderlayerInstant();
  int x0 = w / 2 - 128, y0 = h / 2 - 128;
  for (int y = y0; y < y0 + 256; y++)
    for (int x = x0; x < x0 + 256; x++) {
      uint16_t* p = d.ldataf + (size_t(y) * w + x) * 4;
      p[0] = 200 * 257, p[1] = 40 * 257, p[2] = 90 * 257, p[3] = uint16_t((x - x0) * 256);
    }
  d.canvas.strokeActive.store(1);
  for (auto _ : st) {
    d.refreshRect(x0, y0, x0 + 256, y0 + 256);
    d.makeRenderData();
    benchmark::ClobberMemory();
  }
  d.canvas.strokeActive.store(0);
  setThreads(false);
  st.counters["Mpx/s"] = benchmark::Counter(256.0 * 256 * 11 * st.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// pixman: the 20 layers over an opaque white canvas with the matching operators, one thread.
void BM_pixman(benchmark::State& st, int w, int h) {
  Scene& s = scene(w, h);
  std::vector<pixman_image_t*> img;
  for (int l = 0; l < kLayers; l++)
    img.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s.pix[l].data(), w * 4));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, s.pdst.data(), w * 4);
  for (auto _ : st) {
    std::fill(s.pdst.begin(), s.pdst.end(), 0xffffffffu);
    for (int l = 0; l < kLayers; l++)
      pixman_image_composite32(pixmanOp(kModes[l]), img[l], nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  for (auto* i : img) pixman_image_unref(i);
  pixman_image_unref(dst);
  report(st, double(w) * h);
}

void BM_pixman_dirty(benchmark::State& st, int w, int h) {
  Scene& s = scene(w, h);
  std::vector<pixman_image_t*> img;
  for (int l = 0; l < kLayers; l++)
    img.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s.pix[l].data(), w * 4));
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, s.pdst.data(), w * 4);
  int x0 = w / 2 - 128, y0 = h / 2 - 128;
  for (auto _ : st) {
    for (int l = 10; l < kLayers; l++)
      pixman_image_composite32(pixmanOp(kModes[l]), img[l], nullptr, dst, x0, y0, 0, 0, x0, y0, 256, 256);
    benchmark::ClobberMemory();
  }
  for (auto* i : img) pixman_image_unref(i);
  pixman_image_unref(dst);
}

}  // namespace

BENCHMARK_CAPTURE(BM_full, hd_1thread, 1920, 1080, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_full, hd_allthreads, 1920, 1080, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_pixman, hd, 1920, 1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_full, uhd_1thread, 3840, 2160, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_full, uhd_allthreads, 3840, 2160, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_pixman, uhd, 3840, 2160)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_dirty, uhd_1thread, 3840, 2160, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_dirty, uhd_allthreads, 3840, 2160, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_pixman_dirty, uhd, 3840, 2160)->Unit(benchmark::kMicrosecond)->UseRealTime();
