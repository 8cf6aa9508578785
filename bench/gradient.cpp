// The gradient fill of a 7000 x 7000 layer, linear and angle, on 1, 2 and 8 workers (the whole
// putGradient: ramp with dither on the workers, then the merge into the layer with its undo
// record; and the ramp alone, the part on the workers), beside pixman drawing its linear and conical gradients of the same two stops into an
// a8r8g8b8 image of the same size (pixman draws on one thread). Each fill is undone outside the
// clock so every iteration starts from the same empty layer.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "tools/_cgradglob.h"
#include "history/_ctrlz.h"
#include "library/_gradientmini.h"
#include "platform/_thread.h"
#include "stroke_engine.h"

namespace {

constexpr int kSide = 7000;
constexpr size_t kPixels = size_t(kSide) * kSide;

// The drags: linear across the middle two thirds on the diagonal; angle round the centre.
struct Drag {
  int x1, y1, x2, y2;
};
constexpr Drag kLinear{1000, 1000, 6000, 6000}, kAngle{3500, 3500, 6000, 3500};
enum Shape { kShapeLinear = 0, kShapeAngle = 3 };

bench::Engine& engine() {
  static bench::Engine e;
  return e;
}

void report(benchmark::State& st) {
  st.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * double(st.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Document 1 at 7000 x 7000 with the ramp's stops and the given number of live workers.
_DOCUMENT& prepare(benchmark::State& st, int shape, int workers) {
  bench::Engine& e = engine();
  _DOCUMENT& d = e.use(1, kSide, kSide);
  _gradientmini ramp;  // the stops pixman draws too
  ramp.stops[0].r = 30 / 255.0f, ramp.stops[0].g = 90 / 255.0f, ramp.stops[0].b = 220 / 255.0f;
  ramp.stops[0].a = 1, ramp.stops[0].position = 0;
  ramp.stops[1].r = ramp.stops[1].g = ramp.stops[1].b = ramp.stops[1].a = 1, ramp.stops[1].position = 1;
  grmini.assign(1, ramp);
  opt.multiThreading = workers > 1;
  mthr.stopLiveThreads();
  mthr.threadsCount = workers;
  if (mthr.startLiveThreads() != workers) st.SkipWithError("workers did not start");
  const Drag g = shape == kShapeAngle ? kAngle : kLinear;
  gradglob = _cgradglob();
  gradglob.shape = shape;
  gradglob.x1 = g.x1, gradglob.y1 = g.y1, gradglob.x2 = g.x2, gradglob.y2 = g.y2;
  return d;
}

void BM_PutGradient(benchmark::State& st) {
  const int shape = int(st.range(0)), workers = int(st.range(1));
  _DOCUMENT& d = prepare(st, shape, workers);
  for (auto _ : st) {
    gradglob.putGradient();
    st.PauseTiming();
    _ctrlz& h = d.undoHistory;
    while (h.num > h.first) h.undo(h.num - 1, true);
    h.clearAllCtrlzMemory();
    st.ResumeTiming();
  }
  mthr.stopLiveThreads();
  st.SetLabel(shape == kShapeAngle ? "angle" : "linear");
  report(st);
}

void BM_GradientRamp(benchmark::State& st) {
  const int shape = int(st.range(0)), workers = int(st.range(1));
  prepare(st, shape, workers);
  for (auto _ : st) {
    mthr.iparams.assign({0, 0, kSide, kSide});
    if (workers > 1) mthr.make(JOB_PUTGRADIENT);
    else gradglob.putGradient_coreTHREAD(-1);
  }
  mthr.stopLiveThreads();
  st.SetLabel(shape == kShapeAngle ? "angle" : "linear");
  report(st);
}

void BM_PixmanGradient(benchmark::State& st) {
  const bool conical = st.range(0) == kShapeAngle;
  std::vector<uint32_t> px(kPixels);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, px.data(), kSide * 4);
  const pixman_gradient_stop_t stops[2] = {{pixman_int_to_fixed(0), {0x1e1e, 0x5a5a, 0xdcdc, 0xffff}},
                                           {pixman_int_to_fixed(1), {0xffff, 0xffff, 0xffff, 0xffff}}};
  pixman_image_t* src;
  if (conical) {
    const pixman_point_fixed_t c{pixman_int_to_fixed(kAngle.x1), pixman_int_to_fixed(kAngle.y1)};
    src = pixman_image_create_conical_gradient(&c, 0, stops, 2);
  } else {
    const pixman_point_fixed_t a{pixman_int_to_fixed(kLinear.x1), pixman_int_to_fixed(kLinear.y1)},
        b{pixman_int_to_fixed(kLinear.x2), pixman_int_to_fixed(kLinear.y2)};
    src = pixman_image_create_linear_gradient(&a, &b, stops, 2);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  }
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::DoNotOptimize(px.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  st.SetLabel(conical ? "conical" : "linear");
  report(st);
}

}  // namespace

BENCHMARK(BM_PutGradient)
    ->ArgNames({"shape", "workers"})
    ->ArgsProduct({{kShapeLinear, kShapeAngle}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GradientRamp)
    ->ArgNames({"shape", "workers"})
    ->ArgsProduct({{kShapeLinear, kShapeAngle}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PixmanGradient)->ArgName("shape")->Arg(kShapeLinear)->Arg(kShapeAngle)->Unit(benchmark::kMillisecond)->UseRealTime();
