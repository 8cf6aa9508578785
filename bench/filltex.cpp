// A texture fill of 4000 x 3000, plain and mirrored repeat, through _filltex::getTexRow (a row at a
// time, as the fills paint) and through _filltex::getTexPixel (a pixel at a time), beside pixman
// compositing the same texture over the same area with PIXMAN_REPEAT_NORMAL and
// PIXMAN_REPEAT_REFLECT (operator SRC, the same offset). One thread each.
//   bench_filltex --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tools/_filltex.h"

namespace {

constexpr int kW = 4000, kH = 3000, kTex = 512, kOffX = 137, kOffY = 59;
constexpr size_t kPixels = size_t(kW) * kH;

// An RGB texture of random colours, as the fill's prepared copy and as pixman's x8r8g8b8 image.
struct Data {
  _filltex fill;
  std::vector<uint32_t> ptex;
  std::vector<uint8_t> out;
  std::vector<uint32_t> pout;
  Data() : ptex(size_t(kTex) * kTex), out(kPixels * 4), pout(kPixels) {
    std::mt19937 rng(3);
    fill.width = fill.height = kTex;
    fill.channels = 3;
    fill.pixelOffsetX = kOffX, fill.pixelOffsetY = kOffY;
    fill.data.resize(size_t(kTex) * kTex * 3);
    for (size_t i = 0; i < size_t(kTex) * kTex; i++) {
      const uint32_t v = rng();
      uint8_t* p = &fill.data[i * 3];
      p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
      ptex[i] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
};

Data& data() {
  static Data d;
  return d;
}

void report(benchmark::State& st) {
  st.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * st.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_Tessaro(benchmark::State& st) {
  Data& d = data();
  d.fill.mirror = uint8_t(st.range(0));
  for (auto _ : st) {
    uint8_t* o = d.out.data();
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++, o += 4) d.fill.getTexPixel(o, x, y);
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
  report(st);
}

void BM_TessaroRow(benchmark::State& st) {
  Data& d = data();
  d.fill.mirror = uint8_t(st.range(0));
  for (auto _ : st) {
    for (int y = 0; y < kH; y++) d.fill.getTexRow(&d.out[size_t(y) * kW * 4], 0, y, kW);
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
  report(st);
}

void BM_Pixman(benchmark::State& st) {
  Data& d = data();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kTex, kTex, d.ptex.data(), kTex * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, d.pout.data(), kW * 4);
  pixman_image_set_repeat(src, st.range(0) ? PIXMAN_REPEAT_REFLECT : PIXMAN_REPEAT_NORMAL);
  for (auto _ : st) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, kOffX, kOffY, 0, 0, 0, 0, kW, kH);
    benchmark::DoNotOptimize(d.pout.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  report(st);
}

}  // namespace

// Argument: 0 plain repeat, 1 mirrored.
BENCHMARK(BM_Tessaro)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TessaroRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pixman)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
