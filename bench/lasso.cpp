// Milliseconds to turn a lasso into its 4000 x 4000 mask: a 5,000-point freehand loop (soft rim
// of the freehand lasso) and a 50-point polygon (soft rim of the polygonal lasso), beside AGG's
// anti-aliased scanline rasteriser filling the same polygons even-odd into an 8-bit grey buffer.
// Both sides clear their buffer inside the timed region. The goal is under 200 ms a mask.
//   bench_lasso --benchmark_min_time=1s
#include <benchmark/benchmark.h>

#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "selection/_selection.h"
#include "platform/_globalMATH.h"

namespace {

constexpr int kSide = 4000;

// A hand-drawn loop around the canvas centre: a wobbling radius and a little tremor, about 2 px
// between points, closed on its first point.
std::vector<_vec2d> freehandLoop() {
  std::mt19937 rng(5000);
  std::uniform_real_distribution<double> tremor(-0.4, 0.4);
  std::vector<_vec2d> p;
  for (int i = 0; i < 5000; i++) {
    const double t = i * 2 * M_PI / 5000;
    const double r = 1500 + 180 * std::sin(5 * t) + 60 * std::sin(13 * t + 1);
    p.push_back({2000 + r * std::cos(t) + tremor(rng), 2000 + r * std::sin(t) + tremor(rng)});
  }
  p.push_back(p.front());
  return p;
}

// Fifty clicks around the centre at uneven radii, closed on the first.
std::vector<_vec2d> clickedPolygon() {
  std::mt19937 rng(50);
  std::uniform_real_distribution<double> radius(600, 1900);
  std::vector<_vec2d> p;
  for (int i = 0; i < 50; i++) {
    const double t = i * 2 * M_PI / 50, r = radius(rng);
    p.push_back({2000 + r * std::cos(t), 2000 + r * std::sin(t)});
  }
  p.push_back(p.front());
  return p;
}

const std::vector<_vec2d>& shape(bool freehand) {
  static const std::vector<_vec2d> loop = freehandLoop(), polygon = clickedPolygon();
  return freehand ? loop : polygon;
}

void BM_tessaro(benchmark::State& st, bool freehand) {
  const std::vector<_vec2d>& pts = shape(freehand);
  std::vector<uint8_t> mask(size_t(kSide) * kSide);
  for (auto _ : st) {
    std::memset(mask.data(), 0, mask.size());
    _rectd box;
    lassoSelectionMask(pts, kSide, kSide, !freehand, true, mask.data(), box);
    benchmark::DoNotOptimize(mask.data());
  }
}

void BM_agg(benchmark::State& st, bool freehand) {
  const std::vector<_vec2d>& pts = shape(freehand);
  std::vector<uint8_t> mask(size_t(kSide) * kSide);
  agg::rendering_buffer buf(mask.data(), kSide, kSide, kSide);
  agg::pixfmt_gray8 pixf(buf);
  agg::renderer_base<agg::pixfmt_gray8> base(pixf);
  agg::rasterizer_scanline_aa<> ras;
  agg::scanline_u8 sl;
  ras.filling_rule(agg::fill_even_odd);
  for (auto _ : st) {
    std::memset(mask.data(), 0, mask.size());
    ras.reset();
    ras.move_to_d(pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); i++) ras.line_to_d(pts[i].x, pts[i].y);
    ras.close_polygon();
    agg::render_scanlines_aa_solid(ras, sl, base, agg::gray8(255));
    benchmark::DoNotOptimize(mask.data());
  }
}

BENCHMARK_CAPTURE(BM_tessaro, freehand_5000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_agg, freehand_5000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_tessaro, polygon_50, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_agg, polygon_50, false)->Unit(benchmark::kMillisecond);

}  // namespace
