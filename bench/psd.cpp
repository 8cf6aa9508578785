// PSD open and save of a 4000 x 3000 document with 20 layers: our import (loadPsdFormat) and
// export (savePsdFormat). bench/psd.sh runs this beside ImageMagick on the same file.
// The file is made once by psdlib (PSD_BENCH_FILE, default /tmp/tessaro-bench-20.psd).
// BM_DocInit times the empty document every open and File > New starts from (_DOCUMENT::init of
// a free slot) at 1920 x 1080, 3840 x 2160 and 7680 x 4320.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "document/_DOCUMENT.h"
#include "files/_psd.h"
#include "files/_rastor.h"
#include "files/psdlib/psd.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

namespace {

std::string benchFile() {
  const char* e = std::getenv("PSD_BENCH_FILE");
  return e ? e : "/tmp/tessaro-bench-20.psd";
}

// Painting-like layers: soft gradients over part of the canvas, a noisy band, transparent rest.
// 4000 x 3000 with 20 layers, or the size PSD_BENCH_SIZE gives as WxHxLAYERS.
void makeFile(const std::string& path) {
  int width = 4000, height = 3000, count = 20;
  if (const char* e = std::getenv("PSD_BENCH_SIZE")) std::sscanf(e, "%dx%dx%d", &width, &height, &count);
  psdlib::Psd p;
  p.width = width, p.height = height;
  std::mt19937 rng(7);
  for (int k = 0; k < count; k++) {
    psdlib::Layer l;
    l.setName("Layer " + std::to_string(k + 1));
    const int x0 = (k * 173) % 1500, y0 = (k * 97) % 1000;
    const int w = width - x0 - (k * 61) % 800, h = height - y0 - (k * 43) % 700;
    l.left = x0, l.top = y0, l.right = x0 + w, l.bottom = y0 + h;
    l.imageData.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; y++) {
      uint8_t* o = &l.imageData[size_t(y) * w * 4];
      const bool noisy = (y / 200 + k) % 5 == 0;
      for (int x = 0; x < w; x++, o += 4) {
        const int d = (x - w / 2) * (x - w / 2) / 4000 + (y - h / 2) * (y - h / 2) / 4000;
        o[0] = uint8_t(d > 255 ? 0 : 255 - d);
        o[1] = uint8_t(x * 255 / w), o[2] = uint8_t(y * 255 / h), o[3] = uint8_t(k * 12);
        if (noisy && o[0]) o[1] ^= uint8_t(rng() & 15), o[3] ^= uint8_t(rng() & 7);
      }
    }
    p.layers.push_back(std::move(l));
  }
  p.imageData.assign(size_t(width) * height * 4, 200);
  p.savePsd(std::wstring(path.begin(), path.end()), 1);
}

void setUpDocs() {
  static bool done = [] {
    setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    mthr.startLiveThreads();  // as the application does at start-up
    return true;
  }();
  (void)done;
}

void setUp() {
  setUpDocs();
  static bool made = [] {
    if (!std::filesystem::exists(benchFile())) makeFile(benchFile());
    return true;
  }();
  (void)made;
}

void BM_PsdOpen(benchmark::State& state) {
  setUp();
  const std::string f = benchFile();
  const std::wstring w(f.begin(), f.end());
  for (auto _ : state) {
    doc[cd].modifiedState = 1;  // replaced in place each time
    if (!loadPsdFormat(w.c_str())) state.SkipWithError("open failed");
  }
  state.counters["layers"] = doc[cd].numOflayers;
}
BENCHMARK(BM_PsdOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PsdSave(benchmark::State& state) {
  setUp();
  const std::string f = benchFile();
  const std::wstring w(f.begin(), f.end());
  doc[cd].modifiedState = 1;
  if (!loadPsdFormat(w.c_str())) {
    state.SkipWithError("open failed");
    return;
  }
  doc[cd].refresh();
  doc[cd].makeRenderData();
  const std::wstring out = w + L".out.psd";
  for (auto _ : state)
    if (!savePsdFormat(out.c_str())) state.SkipWithError("save failed");
}
BENCHMARK(BM_PsdSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Makes the benchmark file, untimed work for the scripts that time whole processes.
void BM_MakeFile(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
  }
}
BENCHMARK(BM_MakeFile)->Iterations(1);

// What File > Export PNG costs after opening: the open, the flattening and the PNG writer.
void BM_PsdOpenPng(benchmark::State& state) {
  setUp();
  const std::string f = benchFile();
  const std::wstring w(f.begin(), f.end()), out = w + L".out.png";
  for (auto _ : state) {
    doc[cd].modifiedState = 1;
    if (!loadPsdFormat(w.c_str()) || saveBmpJpg(out.c_str(), RASTOR_PNG) != 1) state.SkipWithError("failed");
  }
  std::filesystem::remove(std::filesystem::path(f + ".out.png"));
}
BENCHMARK(BM_PsdOpenPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Open, then Save As PSD.
void BM_PsdOpenSave(benchmark::State& state) {
  setUp();
  const std::string f = benchFile();
  const std::wstring w(f.begin(), f.end()), out = w + L".out.psd";
  for (auto _ : state) {
    doc[cd].modifiedState = 1;
    if (!loadPsdFormat(w.c_str()) || !savePsdFormat(out.c_str())) state.SkipWithError("failed");
  }
  std::filesystem::remove(std::filesystem::path(f + ".out.psd"));
}
BENCHMARK(BM_PsdOpenSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A free slot made into an empty document of one layer and freed again; only init is timed.
void BM_DocInit(benchmark::State& state) {
  setUpDocs();
  const int w = int(state.range(0)), h = int(state.range(1));
  _DOCUMENT& d = doc[2];
  for (auto _ : state) {
    if (!d.init(w, h, 1)) state.SkipWithError("init failed");
    state.PauseTiming();
    d.deleteDoc();
    state.ResumeTiming();
  }
  state.counters["MB"] = double(uint64_t(w) * uint64_t(h) * 18u) / 1e6;
}
BENCHMARK(BM_DocInit)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Args({7680, 4320})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

}  // namespace
