// Free transform: the start (Cut of a 4000 x 4000 selection over three layers, CutLayer of a
// full 8000 x 8000 layer) beside pixman copying the same pixels through the same a8 mask, and the
// live preview per call for square frames of 1000, 2000 and 4000 px at 0 and 30 degrees, plain
// and in perspective, beside pixman's nearest-neighbour projective transform of the same image
// through the same map into the same canvas. One thread. Each start is cancelled outside the
// clock, so every iteration lifts the same pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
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
  Doc(int side, int layers) {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    opt.undoSteps.max = 4;
    shad.layerUploadsOn = false;
    cd = 1;
    doc[1].init(side, side, 1);
    for (int k = 1; k < layers; k++) doc[1].newLayer(0, 0);
    for (int s = 0; s < layers; s++) paintLayer(doc[1].layers[doc[1].findId(s)], side, uint32_t(s + 1));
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
  // destination to source: the frame's quad onto the image's corners, the map the preview uses
  _cut c;
  frame(c, side, deg, perspective);
  const _vec2d image[4] = {{0, 0}, {double(side), 0}, {double(side), double(side)}, {0, double(side)}};
  _cutmap T;
  T.set(c.corners, image);
  pixman_f_transform f = {{{T.sx, T.shx, T.tx}, {T.shy, T.sy, T.ty}, {T.w0, T.w1, T.w2}}};
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // over the frame's bounding box, as the preview
  const int32_t* b = c.frameBox;
  for (auto _ : st)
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
