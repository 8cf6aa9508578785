// Round dabs along one path at diameters 10, 50 and 300 px with 10 % spacing, hard and soft, on a
// 2048 x 2048 and a 4000 x 3000 canvas, beside libmypaint drawing the same dabs with its round
// dab on its fixed tiled surface of the same size.
//   tessaro/stroke  : the whole stroke as a painter waits for it: drawTo + calculatePuts for every
//                     dab, then the merge into the layer tiles with its undo record (the headline)
//   tessaro/dabs    : the dabs alone into the 16-bit stroke buffer (the merge outside the clock)
//   mypaint/1thread : mypaint_surface_draw_dab for each dab, then end_atomic, on one thread as the
//                     brush engine above runs
//   mypaint/omp     : the same with its OpenMP tile workers
// libmypaint's draw_dab only queues work per tile; end_atomic renders it, so its flush is always
// inside the clock: it is what puts the dabs' pixels into its surface. Both sides paint the same
// centres with the same radius.
// Counter dabs_per_second: dabs of the path divided by the CPU time per path.
#include <benchmark/benchmark.h>
#include <omp.h>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include "stroke_engine.h"

namespace {

// libmypaint draws nothing at hardness 0; its soft round brushes sit near a quarter.
constexpr float kMypaintSoft = 0.25f;

struct Canvas {
  int slot, w, h;
};
constexpr Canvas kCanvases[] = {{1, 2048, 2048}, {2, 4000, 3000}};

bench::Engine& engine() {
  static bench::Engine e;
  return e;
}

void tessaro(benchmark::State& st, bool merge) {
  const double diameter = double(st.range(0));
  const bool soft = st.range(1) != 0;
  const Canvas c = kCanvases[st.range(2)];
  bench::Engine& e = engine();
  e.use(c.slot, c.w, c.h);
  e.set(diameter, soft);
  const auto pts = bench::wavePath(diameter, c.w, c.h);
  for (auto _ : st) {
    e.dabs(pts);
    if (!merge) st.PauseTiming();
    e.merge();
    if (!merge) st.ResumeTiming();
  }
  st.counters["dabs_per_second"] = benchmark::Counter(double(pts.size()) * st.iterations(), benchmark::Counter::kIsRate);
}

void mypaint(benchmark::State& st, bool oneThread) {
  const double diameter = double(st.range(0));
  const bool soft = st.range(1) != 0;
  const Canvas c = kCanvases[st.range(2)];
  const auto pts = bench::wavePath(diameter, c.w, c.h);
  const int threads = omp_get_max_threads();
  if (oneThread) omp_set_num_threads(1);
  MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(c.w, c.h);
  MyPaintSurface* surface = (MyPaintSurface*)s;
  for (auto _ : st) {
    mypaint_surface_begin_atomic(surface);
    for (const auto& p : pts)
      mypaint_surface_draw_dab(surface, float(p.first), float(p.second), float(diameter / 2), 30 / 255.f, 90 / 255.f,
                               220 / 255.f, 1.0f, soft ? kMypaintSoft : 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(surface, &roi);
  }
  mypaint_surface_unref(surface);
  omp_set_num_threads(threads);
  st.counters["dabs_per_second"] = benchmark::Counter(double(pts.size()) * st.iterations(), benchmark::Counter::kIsRate);
}

void args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"diameter", "soft", "canvas"});
  for (int canvas : {0, 1})
    for (int d : {10, 50, 300})
      for (int soft : {0, 1}) b->Args({d, soft, canvas});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(tessaro, stroke, true)->Apply(args);
BENCHMARK_CAPTURE(tessaro, dabs, false)->Apply(args);
BENCHMARK_CAPTURE(mypaint, omp, false)->Apply(args);
BENCHMARK_CAPTURE(mypaint, 1thread, true)->Apply(args);
