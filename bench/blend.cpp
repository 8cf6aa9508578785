// Megapixels per second of each blend mode laying a 4096 x 4096 layer over an opaque one on one
// thread, beside pixman's operator of the same name where it has one.
//   bench_blend --benchmark_min_time=1s
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "document/_blend.h"
#include "document/_composite.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kPixels = (size_t)kSide * kSide;

// A painted layer: random colours, about a quarter transparent, a quarter opaque, the rest partial.
struct Data {
  std::vector<uint8_t> src, dst, dst0;
  std::vector<uint32_t> psrc, pdst, pdst0;  // pixman: premultiplied a8r8g8b8 source, x8r8g8b8 backdrop
  Data() : src(kPixels * 4), dst(kPixels * 4), psrc(kPixels), pdst(kPixels) {
    std::mt19937 rng(1);
    for (size_t i = 0; i < kPixels; i++) {
      uint32_t r = rng(), q = rng();
      uint8_t* s = &src[i * 4];
      uint8_t* d = &dst[i * 4];
      s[0] = r, s[1] = r >> 8, s[2] = r >> 16;
      int k = (r >> 24) & 3;
      s[3] = k == 0 ? 0 : k == 1 ? 255 : (uint8_t)(q >> 24);
      d[0] = q, d[1] = q >> 8, d[2] = q >> 16, d[3] = 255;
      auto pm = [&](int c) { return (uint32_t)((s[c] * s[3] + 127) / 255); };
      psrc[i] = (uint32_t)s[3] << 24 | pm(0) << 16 | pm(1) << 8 | pm(2);
      pdst[i] = 0xff000000u | (uint32_t)d[0] << 16 | (uint32_t)d[1] << 8 | d[2];
    }
    dst0 = dst;
    pdst0 = pdst;
  }
};

Data& data() {
  static Data d;
  return d;
}

void report(benchmark::State& st) {
  st.counters["Mpx/s"] = benchmark::Counter((double)kPixels * st.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// Mode m through blendRow, or with m = -1 the compositor's own row for a normal layer outside any
// group (the common case, compositeSimpleRow), beside the same pixman OVER.
void BM_tessaro(benchmark::State& st, int mode) {
  Data& d = data();
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(d.dst.data(), d.dst0.data(), d.dst.size());
    st.ResumeTiming();
    for (int y = 0; y < kSide; y++) {
      const uint8_t* s = &d.src[(size_t)y * kSide * 4];
      uint8_t* t = &d.dst[(size_t)y * kSide * 4];
      if (mode < 0)
        compositeSimpleRow(s, t, kSide, 1 / 255.f);
      else
        blendRow(s, t, kSide, 1 / 255.f, mode, 0);
    }
    benchmark::ClobberMemory();
  }
  report(st);
}

void BM_pixman(benchmark::State& st, pixman_op_t op) {
  Data& d = data();
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, d.psrc.data(), kSide * 4);
  pixman_image_t* t = pixman_image_create_bits(PIXMAN_x8r8g8b8, kSide, kSide, d.pdst.data(), kSide * 4);
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(d.pdst.data(), d.pdst0.data(), d.pdst.size() * 4);
    st.ResumeTiming();
    pixman_image_composite32(op, s, nullptr, t, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(t);
  report(st);
}

const char* const kNames[BM_COUNT] = {
    "normal",     "dissolve",     "darken",      "multiply",   "colour_burn", "linear_burn", "darker_colour",
    "lighten",    "screen",       "colour_dodge", "linear_dodge", "lighter_colour", "overlay", "soft_light",
    "hard_light", "vivid_light",  "linear_light", "pin_light",  "hard_mix",    "difference", "exclusion",
    "subtract",   "divide",       "hue",         "saturation", "colour",      "luminosity"};

int pixmanOp(int m) {
  switch (m) {
    case BM_NORMAL: return PIXMAN_OP_OVER;
    case BM_MULTIPLY: return PIXMAN_OP_MULTIPLY;
    case BM_SCREEN: return PIXMAN_OP_SCREEN;
    case BM_OVERLAY: return PIXMAN_OP_OVERLAY;
    case BM_DARKEN: return PIXMAN_OP_DARKEN;
    case BM_LIGHTEN: return PIXMAN_OP_LIGHTEN;
    case BM_COLORDODGE: return PIXMAN_OP_COLOR_DODGE;
    case BM_COLORBURN: return PIXMAN_OP_COLOR_BURN;
    case BM_HARDLIGHT: return PIXMAN_OP_HARD_LIGHT;
    case BM_SOFTLIGHT: return PIXMAN_OP_SOFT_LIGHT;
    case BM_DIFFERENCE: return PIXMAN_OP_DIFFERENCE;
    case BM_EXCLUSION: return PIXMAN_OP_EXCLUSION;
    case BM_HUE: return PIXMAN_OP_HSL_HUE;
    case BM_SATURATION: return PIXMAN_OP_HSL_SATURATION;
    case BM_COLOR: return PIXMAN_OP_HSL_COLOR;
    case BM_LUMINOSITY: return PIXMAN_OP_HSL_LUMINOSITY;
    case BM_LINEARDODGE: return PIXMAN_OP_ADD;  // d + s x alpha, saturated: the same sum
  }
  return -1;
}

int registerAll = [] {
  benchmark::RegisterBenchmark("tessaro/00_normal_simple", BM_tessaro, -1)->Unit(benchmark::kMillisecond)->UseRealTime();
  for (int m = 0; m < BM_COUNT; m++) {
    std::string n = std::string(m < 10 ? "0" : "") + std::to_string(m) + "_" + kNames[m];
    benchmark::RegisterBenchmark(("tessaro/" + n).c_str(), BM_tessaro, m)->Unit(benchmark::kMillisecond)->UseRealTime();
    int op = pixmanOp(m);
    if (op >= 0)
      benchmark::RegisterBenchmark(("pixman/" + n).c_str(), BM_pixman, (pixman_op_t)op)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  return 0;
}();

}  // namespace
