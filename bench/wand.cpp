// The region finder of the magic wand and the bucket fill on line art at 4000 x 4000 and 7000 x 7000:
// white paper with black rings (radius 150, 3 px thick, every 400 px), the wand clicked on the
// paper between them. The seed fill (gaps off, no grow, no soft edge) beside OpenCV's floodFill of
// the same image (4-connected, mask only, the same tolerance); grow by 10 of the found region
// beside OpenCV's dilate with a 3 x 3 square, 10 iterations. The seed fills clear their masks
// inside the clock; the grow starts from a copy of the region made outside it.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "selection/_selection.h"

namespace {

constexpr int kTolerance = 32;
constexpr int kSeedX = 5, kSeedY = 5;

// The line art, RGBA as the composited image is.
struct Art {
  int side;
  std::vector<uint8_t> rgba;
  explicit Art(int s) : side(s), rgba(size_t(s) * s * 4, 255) {
    for (int y = 0; y < s; y++)
      for (int x = 0; x < s; x++) {
        const int dx = (x % 400) - 200, dy = (y % 400) - 200, d2 = dx * dx + dy * dy;
        if (d2 >= 148 * 148 && d2 <= 151 * 151) std::memset(&rgba[(size_t(y) * s + x) * 4], 0, 3);
      }
  }
  _regiontest test() const {
    _regiontest t;
    t.src.rgba = rgba.data();
    t.src.w = t.src.h = side;
    std::memcpy(t.seed, &rgba[(size_t(kSeedY) * side + kSeedX) * 4], 4);
    t.tolerance = kTolerance;
    return t;
  }
  cv::Mat bgr() const {
    cv::Mat m(side, side, CV_8UC3);
    for (size_t i = 0; i < size_t(side) * side; i++) std::memcpy(m.data + i * 3, &rgba[i * 4], 3);
    return m;
  }
};

Art& art(int side) {
  static Art small(4000), large(7000);
  return side == 4000 ? small : large;
}

void report(benchmark::State& st, int side) {
  st.counters["Mpx/s"] = benchmark::Counter(double(side) * side * double(st.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

_regionoptions seedFillOnly() {
  _regionoptions o;
  o.antialias = false;
  return o;
}

// The wand's region at the seed, 0 or 255 per cell.
std::vector<uint8_t> region(const Art& a) {
  std::vector<uint8_t> mask(size_t(a.side) * a.side, 0);
  findRegion(kSeedX, kSeedY, mask.data(), a.side, a.side, a.test(), seedFillOnly(), true);
  return mask;
}

void BM_SeedFill(benchmark::State& st) {
  const Art& a = art(int(st.range(0)));
  const _regiontest t = a.test();
  std::vector<uint8_t> mask(size_t(a.side) * a.side);
  size_t found = 0;
  for (auto _ : st) {
    std::memset(mask.data(), 0, mask.size());
    findRegion(kSeedX, kSeedY, mask.data(), a.side, a.side, t, seedFillOnly(), true);
    benchmark::DoNotOptimize(mask.data());
  }
  for (uint8_t m : mask) found += m != 0;
  st.counters["cells"] = double(found);
  report(st, a.side);
}

void BM_OpenCvFloodFill(benchmark::State& st) {
  const Art& a = art(int(st.range(0)));
  cv::Mat img = a.bgr(), mask(a.side + 2, a.side + 2, CV_8UC1);
  const cv::Scalar diff(kTolerance - 1, kTolerance - 1, kTolerance - 1);  // theirs is <=, ours <
  int found = 0;
  for (auto _ : st) {
    mask.setTo(0);
    found = cv::floodFill(img, mask, {kSeedX, kSeedY}, {}, nullptr, diff, diff,
                          4 | cv::FLOODFILL_MASK_ONLY | cv::FLOODFILL_FIXED_RANGE | (255 << 8));
    benchmark::DoNotOptimize(mask.data);
  }
  st.counters["cells"] = double(found);
  report(st, a.side);
}

void BM_Grow10(benchmark::State& st) {
  const Art& a = art(int(st.range(0)));
  const std::vector<uint8_t> start = region(a);
  std::vector<uint8_t> mask(start.size());
  for (auto _ : st) {
    st.PauseTiming();
    mask = start;
    st.ResumeTiming();
    zatravka(10, mask.data(), a.side, a.side);
    benchmark::DoNotOptimize(mask.data());
  }
  report(st, a.side);
}

void BM_OpenCvDilate10(benchmark::State& st) {
  const Art& a = art(int(st.range(0)));
  std::vector<uint8_t> start = region(a);
  const cv::Mat src(a.side, a.side, CV_8UC1, start.data());
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
  cv::Mat dst;
  for (auto _ : st) {
    cv::dilate(src, dst, square, {-1, -1}, 10);
    benchmark::DoNotOptimize(dst.data);
  }
  report(st, a.side);
}

}  // namespace

BENCHMARK(BM_SeedFill)->ArgName("side")->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvFloodFill)->ArgName("side")->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Grow10)->ArgName("side")->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDilate10)->ArgName("side")->Arg(4000)->Arg(7000)->Unit(benchmark::kMillisecond)->UseRealTime();
