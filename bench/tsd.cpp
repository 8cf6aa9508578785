// Own format: write and read time of a 4000 x 3000 document with 20 painted layers.
// Each layer is painted over about two thirds of the canvas with smooth gradients and some noise,
// so PackBits sees both runs and literals as in real paintings.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_tsd.h"
#include "platform/_globalFUNC.h"

namespace {

constexpr int kW = 4000, kH = 3000, kLayers = 20;

std::wstring target() {
  static std::wstring p = [] {
    std::string s = (std::filesystem::temp_directory_path() / "bench-tsd.tsd").string();
    return std::wstring(s.begin(), s.end());
  }();
  return p;
}

void makeDocument() {
  if (doc) return;
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{0, {}}; });
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  doc[1].init(kW, kH, kLayers);
  std::mt19937 rng(1);
  for (int li = 0; li < kLayers; li++) {
    _layer& l = doc[1].layers[li];
    const int x0 = int(rng() % (kW / 3)), y0 = int(rng() % (kH / 3));
    for (int y = y0; y < y0 + kH * 2 / 3; y++)
      for (int x = x0; x < x0 + kW * 2 / 3; x++) {
        uint8_t* p = l.pixelForWrite(x, y);
        const bool noisy = ((x >> 6) + (y >> 6) + li) % 5 == 0;
        p[0] = uint8_t(noisy ? rng() : x / 16);
        p[1] = uint8_t(y / 12 + li);
        p[2] = uint8_t(li * 11);
        p[3] = uint8_t(noisy ? 128 + (rng() & 127) : 255);
      }
  }
  doc[1].remakeUnderlayerInstant();
  doc[1].refresh();
  doc[1].makeRenderData();
}

void BM_TsdWrite(benchmark::State& state) {
  makeDocument();
  for (auto _ : state) {
    _tsd t;
    if (!t.saveFile(target(), 1)) state.SkipWithError("write failed");
  }
  state.counters["MB"] = double(_tsd::getFileLength(target())) / 1e6;
}
BENCHMARK(BM_TsdWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TsdRead(benchmark::State& state) {
  makeDocument();
  {
    _tsd t;
    t.saveFile(target(), 1);
  }
  for (auto _ : state) {
    // Each load replaces the document in slot 2 (same path, unmodified).
    _tsd t;
    if (!t.loadFile(target(), 2)) state.SkipWithError("read failed");
    cd = 1;
  }
}
BENCHMARK(BM_TsdRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
