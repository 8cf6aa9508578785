// Round dabs along one path at diameters 10, 50 and 300 px with 10 % spacing, hard and soft,
// beside libmypaint drawing the same dabs with its round dab on its fixed tiled surface.
//   tessaro/dabs    : drawTo + calculatePuts into the 16-bit stroke buffer (the merge outside the clock)
//   tessaro/stroke  : the same dabs plus the merge into the layer tiles with its undo record
//   mypaint/omp     : mypaint_surface_draw_dab for each dab, then end_atomic (its OpenMP tile workers)
//   mypaint/1thread : the same on one thread, as the brush engine above runs
// libmypaint's draw_dab only queues work per tile; end_atomic renders it, so its flush is always
// inside the clock: it is what puts the dabs' pixels into its surface, as the stroke buffer
// writes do here. Both sides paint the same centres with the same radius.
// Counter dabs_per_second: dabs of the path divided by the CPU time per path.
#include <benchmark/benchmark.h>
#include <omp.h>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include <cmath>
#include <vector>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/maincode.h"

namespace {

constexpr int kSide = 2048;
// libmypaint draws nothing at hardness 0; its soft round brushes sit near a quarter.
constexpr float kMypaintSoft = 0.25f;

// Dab centres every 10 % of the diameter along a wave across the canvas.
std::vector<std::pair<double, double>> path(double diameter) {
  std::vector<std::pair<double, double>> out;
  const double step = std::max(1.0, diameter * 0.1);
  double px = 100, py = 1024, carry = 0;
  out.push_back({px, py});
  for (double x = 101; x <= 1948; x += 1) {
    const double y = 1024 + 600 * std::sin((x - 100) / 300);
    double seg = std::hypot(x - px, y - py);
    while (carry + seg >= step) {
      const double t = (step - carry) / seg;
      px += (x - px) * t, py += (y - py) * t;
      out.push_back({px, py});
      seg = std::hypot(x - px, y - py);
      carry = 0;
    }
    carry += seg;
    px = x, py = y;
  }
  return out;
}

struct Engine {
  Engine() {
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    doc[1].init(kSide, kSide, 1);
    opt.undoSteps.max = 2;  // the merge still records its step; only a short history is kept
    brushf.clear();
    brushf.emplace_back().init();
    currentBrush = 0;
    brush = &brushf[0];
    mazok = new _mazok[2];
    mazok[0].refreshEnv();
    maincolor = {30, 90, 220, 255};
  }
  void set(double diameter, bool soft) {
    _brush& b = brushf[0];
    b.size = {float(diameter), float(diameter), 0, 1000};
    b.opacity = {1, 255, 0, 1};
    b.transparency = {1, 1, 0, 1};
    b.colorAmount = {1, 1, 0, 1};
    b.blur = {1, 1, 0, 1};
    b.hardness = {soft ? 0.0f : 1.0f, 1, 0, 1};
    b.hardnessCurveOn = false;
    b.textureOn = false;
    b.curColor[0] = 30, b.curColor[1] = 90, b.curColor[2] = 220, b.curColor[3] = 1;
  }
};

Engine& engine() {
  static Engine e;
  return e;
}

void tessaro(benchmark::State& st, bool merge) {
  const double diameter = double(st.range(0));
  const bool soft = st.range(1) != 0;
  Engine& e = engine();
  e.set(diameter, soft);
  const auto pts = path(diameter);
  _layer* layer = &doc[1].layers[doc[1].CL];
  for (auto _ : st) {
    for (const auto& p : pts) {
      mazok[0].drawTo(p.first, p.second, layer);
      mazok[0].calculatePuts(float(p.first), float(p.second));
    }
    if (!merge) st.PauseTiming();
    mazok[0].mlayerToClayer();
    if (!merge) st.ResumeTiming();
  }
  st.counters["dabs_per_second"] = benchmark::Counter(double(pts.size()) * st.iterations(), benchmark::Counter::kIsRate);
}

void mypaint(benchmark::State& st, bool oneThread) {
  const double diameter = double(st.range(0));
  const bool soft = st.range(1) != 0;
  const auto pts = path(diameter);
  const int threads = omp_get_max_threads();
  if (oneThread) omp_set_num_threads(1);
  MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(kSide, kSide);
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
  b->ArgNames({"diameter", "soft"});
  for (int d : {10, 50, 300})
    for (int soft : {0, 1}) b->Args({d, soft});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(tessaro, dabs, false)->Apply(args);
BENCHMARK_CAPTURE(tessaro, stroke, true)->Apply(args);
BENCHMARK_CAPTURE(mypaint, omp, false)->Apply(args);
BENCHMARK_CAPTURE(mypaint, 1thread, true)->Apply(args);
