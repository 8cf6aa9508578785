// Paint-mixing dabs: a smudge brush (no colour of its own) along a path over a striped layer,
// round dabs of diameter 10, 50 and 300 px at blur 0.2, 0.5 and 0.99, beside libmypaint's brush
// engine with smudge 1.0 painting the same path over the same stripes on its fixed tiled surface.
//   tessaro/sampler : the sampler alone per dab (blendPickCircleBlur filling the pick-up grid below
//                     blur 0.99, blendPickCircle at 0.99)
//   tessaro/dab     : the whole dab as the dispatcher draws it: the sampler, then the round dab in
//                     the picked paint into the 16-bit stroke buffer
//   mypaint         : mypaint_brush_stroke_to along the path's points, then end_atomic; its dabs
//                     (counted at its surface) each read the colour under them and paint the mix
// Counter dabs_per_second: the dabs drawn (ours: the path's) divided by the CPU time; microseconds
// per dab are its inverse.
#include <benchmark/benchmark.h>

extern "C" {
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include <cmath>

#include "stroke_engine.h"

namespace {

constexpr int kW = 2048, kH = 2048;

bench::Engine& engine() {
  static bench::Engine e;
  return e;
}

// Vertical stripes 64 px wide, red and blue, opaque.
void stripes(_layer& l) {
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      uint8_t* p = l.pixelForWrite(x, y);
      const bool red = (x / 64) % 2 == 0;
      p[0] = red ? 230 : 20, p[1] = 30, p[2] = red ? 20 : 230, p[3] = 255;
    }
}

void setSmudge(double diameter, float blur) {
  engine().set(diameter, false);
  _brush& b = brushf[0];
  b.brMode = 1;
  b.colorAmount = {0, 0, 0, 1};
  b.blur = {blur, blur, 0, 1};
  b.hale = {0.1f, 0.1f, 0, 1};
  b.pickUnder = false;
  b.dirty = false;
}

_layer& striped() {
  bench::Engine& e = engine();
  e.use(1, kW, kH);
  static bool painted = false;
  if (!painted) stripes(e.layer()), painted = true;
  return e.layer();
}

void tessaro(benchmark::State& st, bool wholeDab) {
  const double d = double(st.range(0));
  const float blur = float(st.range(1)) / 100;
  _layer& l = striped();
  setSmudge(d, blur);
  const auto pts = bench::wavePath(d, kW, kH);
  for (auto _ : st) {
    brushf[0].pickedColorValid = false;
    int64_t n = 0;
    for (const auto& p : pts) {
      mazok[0].cursor = n++;
      if (wholeDab) {
        mazok[0].drawTo(p.first, p.second, &l);
        mazok[0].calculatePuts(float(p.first), float(p.second));
      } else if (blur < 0.99f) {
        l.blendPickCircleBlur(float(p.first), float(p.second));
      } else {
        benchmark::DoNotOptimize(l.blendPickCircle(float(p.first), float(p.second)));
      }
    }
    st.PauseTiming();
    if (wholeDab) engine().merge();
    stripes(l);
    st.ResumeTiming();
  }
  st.counters["dabs_per_second"] = benchmark::Counter(double(pts.size()) * st.iterations(), benchmark::Counter::kIsRate);
}

// libmypaint's surface with its dabs counted on the way in.
int64_t mypaintDabs = 0;
int (*mypaintDraw)(MyPaintSurface*, float, float, float, float, float, float, float, float, float, float, float, float,
                   float) = nullptr;
int countedDraw(MyPaintSurface* s, float x, float y, float radius, float r, float g, float b, float opaque,
                float hardness, float alphaEraser, float aspect, float angle, float lockAlpha, float colorize) {
  mypaintDabs++;
  return mypaintDraw(s, x, y, radius, r, g, b, opaque, hardness, alphaEraser, aspect, angle, lockAlpha, colorize);
}

void mypaintStripes(MyPaintFixedTiledSurface* s) {
  MyPaintSurface* surface = (MyPaintSurface*)s;
  mypaint_surface_begin_atomic(surface);
  for (int x = 0; x < kW; x += 64) {
    const bool red = (x / 64) % 2 == 0;
    for (int y = 0; y < kH; y += 16)
      for (int xx = x + 8; xx < x + 64; xx += 16)
        mypaintDraw(surface, float(xx), float(y + 8), 12, red ? 0.9f : 0.08f, 0.12f, red ? 0.08f : 0.9f, 1, 1, 1, 1, 0, 0, 0);
  }
  MyPaintRectangle roi;
  mypaint_surface_end_atomic(surface, &roi);
}

void mypaint(benchmark::State& st) {
  const double d = double(st.range(0));
  const auto pts = bench::wavePath(d, kW, kH);
  MyPaintFixedTiledSurface* s = mypaint_fixed_tiled_surface_new(kW, kH);
  MyPaintSurface* surface = (MyPaintSurface*)s;
  mypaintDraw = surface->draw_dab;
  surface->draw_dab = countedDraw;
  MyPaintBrush* brush = mypaint_brush_new();
  mypaint_brush_from_defaults(brush);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, float(std::log(d / 2)));
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 1);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE, 1);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, 0);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, 5);  // every 10 % of the diameter
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SMUDGE, 1.0f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SMUDGE_LENGTH, 0.9f);
  mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_SLOW_TRACKING, 0);
  mypaintStripes(s);
  int64_t dabs = 0;
  for (auto _ : st) {
    mypaint_brush_reset(brush);
    mypaint_brush_new_stroke(brush);
    mypaintDabs = 0;
    mypaint_surface_begin_atomic(surface);
    mypaint_brush_stroke_to(brush, surface, float(pts[0].first), float(pts[0].second), 0, 0, 0, 1);
    for (const auto& p : pts) mypaint_brush_stroke_to(brush, surface, float(p.first), float(p.second), 1, 0, 0, 0.01);
    MyPaintRectangle roi;
    mypaint_surface_end_atomic(surface, &roi);
    dabs += mypaintDabs;
    st.PauseTiming();
    mypaintStripes(s);
    st.ResumeTiming();
  }
  mypaint_brush_unref(brush);
  surface->draw_dab = mypaintDraw;
  mypaint_surface_unref(surface);
  st.counters["dabs"] = double(dabs) / double(std::max<int64_t>(1, st.iterations()));
  st.counters["dabs_per_second"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
}

void ourArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"diameter", "blur"});
  for (int d : {10, 50, 300})
    for (int blur : {20, 50, 99}) b->Args({d, blur});
  b->Unit(benchmark::kMillisecond);
}

void theirArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"diameter"});
  for (int d : {10, 50, 300}) b->Args({d});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(tessaro, sampler, false)->Apply(ourArgs);
BENCHMARK_CAPTURE(tessaro, dab, true)->Apply(ourArgs);
BENCHMARK(mypaint)->Apply(theirArgs);
