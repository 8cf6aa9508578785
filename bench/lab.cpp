// The Lab colour tables: building both tables of a set (Lab to RGB and RGB to Lab, 16,777,216
// colours each) on 1 worker and on every hardware thread, loading a set from its cache file, and
// filling a 300 x 300 picker field through the table; beside lcms2 transforming the same
// 16,777,216 colours each way with an 8-bit Lab profile and the built-in sRGB (relative
// colorimetric, lcms2's default precalculated transform, one thread).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/_thread.h"
#include "windows/_collib.h"

namespace {

constexpr size_t kColours = size_t(256) * 256 * 256;

// A profile folder that cannot exist: the tables are built and nothing is read or written.
void noCache() { setenv("XDG_DATA_HOME", "/proc/tessaro-bench-no-profile", 1); }

// A profile folder holding both cache files, written the first time.
void cacheProfile() {
  static const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tessaro-bench-lab";
  std::filesystem::create_directories(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  static const bool written = [] {
    _mlab warm;
    return warm.prepareForMode(1) && warm.prepareForMode(2);
  }();
  benchmark::DoNotOptimize(written);
}

void workers(benchmark::State& st, int n) {
  mthr.stopLiveThreads();
  mthr.threadsCount = n;
  if (mthr.startLiveThreads() != n) st.SkipWithError("workers did not start");
}

void perColour(benchmark::State& st) {
  st.counters["Mcolours/s"] =
      benchmark::Counter(2.0 * double(kColours) * double(st.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// A fresh set made ready each iteration: built, or read from the cache file.
void prepareSets(benchmark::State& st, int set) {
  for (auto _ : st) {
    auto t = std::make_unique<_mlab>();
    t->prepareForMode(set);
    benchmark::DoNotOptimize(t->curLab2rgb[kColours]);
  }
  mthr.stopLiveThreads();
  perColour(st);
}

// Both tables of set 1 or 2 (args: set, workers).
void BM_BuildSet(benchmark::State& st) {
  workers(st, int(st.range(1)));
  noCache();
  prepareSets(st, int(st.range(0)));
}

// A set read back from its cache file (the page cache warm).
void BM_LoadCachedSet(benchmark::State& st) {
  workers(st, 1);
  cacheProfile();
  prepareSets(st, int(st.range(0)));
}

// The colour picker's square field at 300 x 300 through set 1.
void BM_PickerField(benchmark::State& st) {
  workers(st, 1);
  cacheProfile();
  _mlab t;
  t.prepareForMode(1);
  std::vector<uint8_t> px(size_t(300) * 300 * 4);
  float hue = 0;
  for (auto _ : st) {
    t.fillColorpickerQuad(hue, 300, px.data());
    hue = hue >= 350 ? 0 : hue + 10;
    benchmark::DoNotOptimize(px.data());
  }
  mthr.stopLiveThreads();
}

// lcms2 over the same colours: every Lab byte triple to RGB and every RGB triple to Lab, with
// the Lab profile of the set's white point.
void BM_Lcms(benchmark::State& st) {
  const int set = int(st.range(0));
  cmsCIExyY white = *cmsD50_xyY();
  if (set == 2) white = cmsCIExyY{0.3127, 0.3290, 1.0};
  cmsHPROFILE lab = cmsCreateLab4Profile(&white), srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM toRgb = cmsCreateTransform(lab, TYPE_Lab_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  std::vector<uint8_t> in(kColours * 3), out(kColours * 3);
  for (size_t i = 0; i < kColours; i++) in[3 * i] = uint8_t(i >> 16), in[3 * i + 1] = uint8_t(i >> 8), in[3 * i + 2] = uint8_t(i);
  for (auto _ : st) {
    cmsDoTransform(toRgb, in.data(), out.data(), cmsUInt32Number(kColours));
    benchmark::DoNotOptimize(out.data());
    cmsDoTransform(toLab, in.data(), out.data(), cmsUInt32Number(kColours));
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(toRgb), cmsDeleteTransform(toLab);
  cmsCloseProfile(lab), cmsCloseProfile(srgb);
  perColour(st);
}

const int kAllWorkers = std::max(1, std::min(MAX_WORKERS, int(std::thread::hardware_concurrency())));

}  // namespace

BENCHMARK(BM_BuildSet)->Args({1, 1})->Args({1, kAllWorkers})->Args({2, 1})->Args({2, kAllWorkers})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCachedSet)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PickerField)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lcms)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
