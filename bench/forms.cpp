// Image-tip dabs: the tip scaled and turned into the stroke object's bitmap, the cache that keeps
// it along a steady stroke, and whole tip dabs along a path, beside pixman compositing the same
// tip with the same scale, turn and sub-pixel place (bilinear, OVER) onto a canvas of the same size.
//   rebuild   : scalebrForm2 with a new angle every pass (always a rebuild), form sides 256, 1024
//               and 2048 at sizes 50, 500 and 1000; the reduced copies serve small sizes as in use
//   cache_hit : scalebrForm2 with nothing changed (a steady stroke); builds = 1 shows it reused
//   dabs      : tessaro: drawTo for every dab of a path (the cached bitmap, its sub-pixel copy and
//               the stamp into the 16-bit stroke buffer); pixman: per dab a transform on the tip
//               mask and a composite of a solid colour through it onto an a8r8g8b8 canvas
// Counter dabs_per_second: dabs of the path divided by the CPU time per path.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "library/_brform.h"
#include "stroke_engine.h"

namespace {

bench::Engine& engine() {
  static bench::Engine e;
  return e;
}

// A smooth grey tip of the given side (a soft disc with ripples), with its reduced copies.
void useTip(int side) {
  brformf.clear();
  _brform& f = brformf.emplace_back();
  f.side = side, f.channels = 1, f.loaded = 1;
  f.square.resize(size_t(side) * side);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      const double u = (x + 0.5) / side - 0.5, v = (y + 0.5) / side - 0.5, r = std::hypot(u, v) * 2;
      const double c = r >= 1 ? 0 : (1 - r * r) * (0.75 + 0.25 * std::sin(u * 40) * std::cos(v * 33));
      f.square[size_t(y) * side + x] = uint8_t(std::lround(255 * c));
    }
  for (int s : {32, 64, 128})
    if (side >= s) f.scaleForm(s);
  _brush& b = brushf[0];
  b.brMode = 2, b.formIndex = 0, b.jitter.cur = 0, b.formShift = {};
  b.squeezeX = {1, 1, 0, 1}, b.squeezeY = {1, 1, 0, 1};
  b.angle.cur = 37;
  mazok[0].formKey.valid = false;
}

void rebuild(benchmark::State& st) {
  bench::Engine& e = engine();
  e.use(1, 2048, 2048);
  e.set(double(st.range(1)), false);
  useTip(int(st.range(0)));
  float angle = 0;
  for (auto _ : st) {
    brushf[0].angle.cur = angle;
    angle = angle >= 359 ? 0 : angle + 1;
    mazok[0].scalebrForm2();
  }
}

void cacheHit(benchmark::State& st) {
  bench::Engine& e = engine();
  e.use(1, 2048, 2048);
  e.set(double(st.range(1)), false);
  useTip(int(st.range(0)));
  mazok[0].scalebrForm2();
  const int64_t builds = mazok[0].formBuilds;
  for (auto _ : st) mazok[0].scalebrForm2();
  st.counters["builds"] = double(mazok[0].formBuilds - builds + 1);
}

void tessaroDabs(benchmark::State& st) {
  const double d = double(st.range(0));
  bench::Engine& e = engine();
  e.use(1, 2048, 2048);
  e.set(d, false);
  useTip(256);
  const auto pts = bench::wavePath(d, 2048, 2048);
  for (auto _ : st) {
    e.dabs(pts);
    st.PauseTiming();
    e.merge();
    st.ResumeTiming();
  }
  st.counters["dabs_per_second"] = benchmark::Counter(double(pts.size()) * st.iterations(), benchmark::Counter::kIsRate);
}

void pixmanDabs(benchmark::State& st) {
  const double d = double(st.range(0));
  constexpr int side = 256;
  engine();
  useTip(side);
  const _brform& f = brformf[0];
  // the tip as an a8 mask (rows padded to four bytes; 256 needs none)
  std::vector<uint32_t> maskBits(size_t(side) * side / 4);
  std::memcpy(maskBits.data(), f.square.data(), f.square.size());
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, side, side, maskBits.data(), side);
  pixman_image_set_filter(mask, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const pixman_color_t colour{30 * 257, 90 * 257, 220 * 257, 0xffff};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  pixman_image_t* canvas = pixman_image_create_bits(PIXMAN_a8r8g8b8, 2048, 2048, nullptr, 0);
  const auto pts = bench::wavePath(d, 2048, 2048);
  const double a = 37 * M_PI / 180, k = d / side, reach = d * 0.75 + 2;
  for (auto _ : st) {
    for (const auto& p : pts) {
      const int bx = int(std::floor(p.first - reach)), by = int(std::floor(p.second - reach)), n = int(2 * reach) + 1;
      // canvas point q (relative to the box) -> tip point c + R(a)(q - centre) / k
      const double cx = p.first - bx, cy = p.second - by;
      pixman_f_transform ft;
      ft.m[0][0] = std::cos(a) / k, ft.m[0][1] = -std::sin(a) / k;
      ft.m[1][0] = std::sin(a) / k, ft.m[1][1] = std::cos(a) / k;
      ft.m[0][2] = side / 2.0 - (ft.m[0][0] * cx + ft.m[0][1] * cy);
      ft.m[1][2] = side / 2.0 - (ft.m[1][0] * cx + ft.m[1][1] * cy);
      ft.m[2][0] = ft.m[2][1] = 0, ft.m[2][2] = 1;
      pixman_transform_t t;
      pixman_transform_from_pixman_f_transform(&t, &ft);
      pixman_image_set_transform(mask, &t);
      pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, canvas, 0, 0, 0, 0, bx, by, n, n);
    }
  }
  pixman_image_unref(canvas);
  pixman_image_unref(solid);
  pixman_image_unref(mask);
  st.counters["dabs_per_second"] = benchmark::Counter(double(pts.size()) * st.iterations(), benchmark::Counter::kIsRate);
}

void sides(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side", "size"});
  for (int side : {256, 1024, 2048})
    for (int size : {50, 500, 1000}) b->Args({side, size});
  b->Unit(benchmark::kMillisecond);
}

void diameters(benchmark::internal::Benchmark* b) {
  b->ArgNames({"diameter"});
  for (int d : {10, 50, 300}) b->Args({d});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(rebuild)->Apply(sides);
BENCHMARK(cacheHit)->Apply(sides)->Unit(benchmark::kNanosecond);
BENCHMARK(tessaroDabs)->Apply(diameters);
BENCHMARK(pixmanDabs)->Apply(diameters);
