// Free transform: the start (Cut of a 4000 x 4000 selection over three layers, CutLayer of a
// full 8000 x 8000 layer) beside pixman copying the same pixels through the same a8 mask, and the
// live preview per call for square frames of 1000, 2000 and 4000 px at 0 and 30 degrees, plain
// and in perspective, beside pixman's nearest-neighbour projective transform of the same image
// through the same map into the same canvas. One thread. Each start is cancelled outside the
// clock, so every iteration lifts the same pixels. The apply (Enter) of a 4096 x 4096 floating
// layer turned by 15 degrees on one and on all workers, shrunk to 90 % (the area path), and over a
// bundle of three layers and a mask, beside pixman's separable-convolution cubic filter through
// the same map.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "platform/_thread.h"
#include "render/_shaders.h"
#include "transform/_cut.h"

namespace {

// Opaque random pixels for a layer of side n at canvas (0, 0).
void paintLayer(_layer& l, int n, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int ty = 0; ty * TILE_SIZE < n; ty++)
    for (int tx = 0; tx * TILE_SIZE < n; tx++) {
      const int t = _layer::tileIndexOfGrid(l.xoffset + tx * TILE_SIZE, l.yoffset + ty * TILE_SIZE);
      uint8_t* d = l.makeTile(t);
      for (int i = 0; i < TILE_BYTES; i += 4) {
        const uint32_t r = rng();
        std::memcpy(d + i, &r, 3);
        d[i + 3] = 255;
      }
      l.optSetFull(t);
    }
  l.calculateMinmaxtileAll();
  l.calculateOpt();
}

struct Doc {
  Doc(int side, int layers, bool painted = true) {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    opt.undoSteps.max = 4;
    shad.layerUploadsOn = false;
    cd = 1;
    doc[1].init(side, side, 1);
    for (int k = 1; k < layers; k++) doc[1].newLayer(0, 0);
    for (int s = 0; painted && s < layers; s++) paintLayer(doc[1].layers[doc[1].findId(s)], side, uint32_t(s + 1));
    doc[1].lbundle.arr.clear();
    for (int s = 0; s < layers; s++) doc[1].lbundle.arr.push_back(doc[1].findId(s));
    while (doc[1].splitPending) doc[1].splitUnderLayer();
  }
  ~Doc() {
    delete[] doc;
    doc = nullptr;
  }
  _DOCUMENT& d() { return doc[1]; }
};

// pixman: src through an a8 mask onto dst, n x n.
void pixmanMaskedCopy(benchmark::State& st, int n, int layers) {
  std::vector<uint32_t> src(size_t(n) * n, 0xff336699u), dst(size_t(n) * n, 0);
  std::vector<uint8_t> mask(size_t(n) * n, 255);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, src.data(), n * 4);
  pixman_image_t* m = pixman_image_create_bits(PIXMAN_a8, n, n, reinterpret_cast<uint32_t*>(mask.data()), n);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, n, n, dst.data(), n * 4);
  for (auto _ : st)
    for (int k = 0; k < layers; k++) pixman_image_composite32(PIXMAN_OP_SRC, s, m, d, 0, 0, 0, 0, 0, 0, n, n);
  pixman_image_unref(s), pixman_image_unref(m), pixman_image_unref(d);
}

void BM_CutSelection4000x3(benchmark::State& st) {
  Doc doc(4000, 3);
  _DOCUMENT& D = doc.d();
  D.selectAll();
  for (auto _ : st) {
    D.Cut();
    st.PauseTiming();
    D.cut.disableEsc();
    D.undoHistory.clearAllCtrlzMemory();
    st.ResumeTiming();
  }
}

void BM_PixmanMaskedCopy4000x3(benchmark::State& st) { pixmanMaskedCopy(st, 4000, 3); }

void BM_CutLayer8000(benchmark::State& st) {
  Doc doc(8000, 1);
  _DOCUMENT& D = doc.d();
  for (auto _ : st) {
    D.Cut();
    st.PauseTiming();
    D.cut.disableEsc();
    D.undoHistory.clearAllCtrlzMemory();
    st.ResumeTiming();
  }
}

void BM_PixmanMaskedCopy8000(benchmark::State& st) { pixmanMaskedCopy(st, 8000, 1); }

constexpr int kCanvas = 6000;  // holds a 4000 px square turned by 30 degrees

// The frame: a side x side square at the canvas centre turned by deg; a perspective frame has its
// top edge half as long as its bottom one (a distorted, projective map).
void frame(_cut& c, int side, double deg, bool perspective = false) {
  const double a = deg * 3.14159265358979323846 / 180, h = side / 2.0, top = perspective ? h / 2 : h;
  const _vec2d m(kCanvas / 2.0, kCanvas / 2.0);
  const _vec2d q[4] = {{-top, -h}, {top, -h}, {h, h}, {-h, h}};
  for (int k = 0; k < 4; k++)
    c.corners[k] = m + _vec2d(q[k].x * std::cos(a) - q[k].y * std::sin(a), q[k].x * std::sin(a) + q[k].y * std::cos(a));
  c.calculateMinMax();
}

// Arguments: side, degrees, perspective (0 or 1).
void BM_Preview(benchmark::State& st) {
  const int side = int(st.range(0));
  const double deg = double(st.range(1));
  const bool perspective = st.range(2) != 0;
  static Doc* shared = nullptr;
  if (!shared) shared = new Doc(kCanvas, 1);
  _DOCUMENT& D = shared->d();
  // the lifted image is side x side, whatever the layer holds
  D.cut.active = 1, D.cut.lifted = 1;
  D.allocCutBuffers(side, side, {});
  // as lifted paint is: three quarters opaque, a quarter partly transparent
  std::mt19937 rng(7);
  for (size_t i = 0; i < size_t(side) * side; i++) {
    const uint32_t r = rng();
    std::memcpy(D.cutMerged + i * 4, &r, 3);
    D.cutMerged[i * 4 + 3] = (r >> 24) < 64 ? uint8_t(r >> 24) : 255;
  }
  D.cut.bufWidth = D.cut.bufHeight = side;
  frame(D.cut, side, deg, perspective);
  for (auto _ : st) D.cutAddcutdFast();
}

// pixman's image s (side x side) mapped from the frame: the frame's quad onto the image's
// corners, the map the preview and the apply use.
void setFrameMap(pixman_image_t* s, const _cut& c, int side) {
  const _vec2d image[4] = {{0, 0}, {double(side), 0}, {double(side), double(side)}, {0, double(side)}};
  _cutmap T;
  T.set(c.corners, image);
  pixman_f_transform f = {{{T.sx, T.shx, T.tx}, {T.shy, T.sy, T.ty}, {T.w0, T.w1, T.w2}}};
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(s, &t);
}

void BM_PixmanNearestProjective(benchmark::State& st) {
  const int side = int(st.range(0));
  const double deg = double(st.range(1));
  const bool perspective = st.range(2) != 0;
  std::vector<uint32_t> src(size_t(side) * side), dst(size_t(kCanvas) * kCanvas, 0xff808080u);
  std::mt19937 rng(7);
  for (uint32_t& p : src) {
    const uint32_t r = rng(), a = (r >> 24) < 64 ? (r >> 24) : 255;
    // premultiplied, as pixman takes it
    p = a << 24 | ((r & 0xff) * a / 255) << 16 | (((r >> 8) & 0xff) * a / 255) << 8 | (((r >> 16) & 0xff) * a / 255);
  }
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, src.data(), side * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kCanvas, kCanvas, dst.data(), kCanvas * 4);
  _cut c;
  frame(c, side, deg, perspective);
  setFrameMap(s, c, side);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // over the frame's bounding box, as the preview
  const int32_t* b = c.frameBox;
  for (auto _ : st)
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, b[0], b[1], 0, 0, b[0], b[1], b[2] - b[0], b[3] - b[1]);
  pixman_image_unref(s), pixman_image_unref(d);
}

constexpr int kApplySide = 4096, kApplyCanvas = 5120;  // the canvas holds the side turned by 15 degrees

// The apply's frame: the side x side image turned by deg and scaled by scale about the canvas centre.
void applyFrame(_vec2d* q, double deg, double scale) {
  const double a = deg * 3.14159265358979323846 / 180, h = kApplySide * scale / 2;
  const _vec2d m(kApplyCanvas / 2.0, kApplyCanvas / 2.0);
  const _vec2d c[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  for (int k = 0; k < 4; k++)
    q[k] = _vec2d(std::round(m.x + c[k].x * std::cos(a) - c[k].y * std::sin(a)),
                  std::round(m.y + c[k].x * std::sin(a) + c[k].y * std::cos(a)));
}

// Opaque random floating pixels, as a lifted layer holds them.
const std::vector<uint8_t>& floatingPixels() {
  static std::vector<uint8_t> v;
  if (v.empty()) {
    v.resize(size_t(kApplySide) * kApplySide * 4);
    std::mt19937 rng(11);
    for (size_t i = 0; i < v.size(); i += 4) {
      const uint32_t r = rng();
      std::memcpy(&v[i], &r, 3);
      v[i + 3] = 255;
    }
  }
  return v;
}

// Workers: 1 runs on the calling thread, 0 on every core.
void startWorkers(benchmark::State& st, int workers) {
  const int n = workers ? workers : int(std::thread::hardware_concurrency());
  mthr.stopLiveThreads();
  opt.multiThreading = n > 1;
  mthr.threadsCount = n;
  if (n > 1 && mthr.startLiveThreads() != n) st.SkipWithError("workers did not start");
}

// Arguments: degrees, scale in per cent, layers in the bundle (the last a mask when more than
// one), workers (0: all). Each iteration puts fresh floating pixels into empty layers outside the
// clock and times the apply, undo record and tidying included.
void BM_Apply(benchmark::State& st) {
  const double deg = double(st.range(0)), scale = st.range(1) / 100.0;
  const int layers = int(st.range(2));
  startWorkers(st, int(st.range(3)));
  Doc doc(kApplyCanvas, layers, false);
  _DOCUMENT& D = doc.d();
  if (layers > 1) D.layers[D.lbundle.arr.back()].mask = 1;
  const std::vector<uint8_t>& px = floatingPixels();
  for (auto _ : st) {
    st.PauseTiming();
    for (int s : D.lbundle.arr) D.layers[s].freeAllTiles();
    D.undoHistory.clearAllCtrlzMemory();
    D.allocCutBuffers(kApplySide, kApplySide, D.lbundle.arr);
    for (int s : D.lbundle.arr) std::memcpy(D.layers[s].cutd, px.data(), px.size());
    _cut& c = D.cut;
    c.active = 1, c.lifted = 1, c.wholeLayer = 1, c.gizmoMode = 0, c.masksAdded = 0, c.overSelection = 0;
    c.bufWidth = c.bufHeight = kApplySide;
    applyFrame(c.corners, deg, scale);
    c.calculateMinMax();
    st.ResumeTiming();
    D.cutAddcutdFinal();
  }
  mthr.stopLiveThreads();
  opt.multiThreading = false;
}

// pixman: the same image through the same map into the canvas, OVER, once per layer, with the
// separable-convolution filter of a cubic reconstruction (impulse sampling, 4 subsample bits).
void BM_PixmanCubicProjective(benchmark::State& st) {
  const double deg = double(st.range(0)), scale = st.range(1) / 100.0;
  const int layers = int(st.range(2));
  const std::vector<uint8_t>& px = floatingPixels();
  std::vector<uint32_t> src(size_t(kApplySide) * kApplySide), dst(size_t(kApplyCanvas) * kApplyCanvas, 0);
  for (size_t i = 0; i < src.size(); i++)
    src[i] = 0xff000000u | uint32_t(px[i * 4]) << 16 | uint32_t(px[i * 4 + 1]) << 8 | px[i * 4 + 2];
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kApplySide, kApplySide, src.data(), kApplySide * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kApplyCanvas, kApplyCanvas, dst.data(), kApplyCanvas * 4);
  _cut c;
  applyFrame(c.corners, deg, scale);
  c.calculateMinMax();
  setFrameMap(s, c, kApplySide);
  int n = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n, pixman_double_to_fixed(1), pixman_double_to_fixed(1), PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC,
      PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, 4, 4);
  pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
  free(params);
  const int32_t* b = c.frameBox;
  for (auto _ : st)
    for (int k = 0; k < layers; k++)
      pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, b[0], b[1], 0, 0, b[0], b[1], b[2] - b[0], b[3] - b[1]);
  pixman_image_unref(s), pixman_image_unref(d);
}

}  // namespace

BENCHMARK(BM_CutSelection4000x3)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PixmanMaskedCopy4000x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutLayer8000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PixmanMaskedCopy8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview)->ArgsProduct({{1000, 2000, 4000}, {0, 30}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanNearestProjective)->ArgsProduct({{1000, 2000, 4000}, {0, 30}, {0, 1}})->Unit(benchmark::kMillisecond);
// degrees, scale %, layers, workers (0: all)
BENCHMARK(BM_Apply)->Args({15, 100, 1, 1})->Args({15, 100, 1, 0})->Args({0, 90, 1, 0})->Args({15, 100, 4, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PixmanCubicProjective)->Args({15, 100, 1})->Args({0, 90, 1})->Args({15, 100, 4})->Unit(benchmark::kMillisecond);
