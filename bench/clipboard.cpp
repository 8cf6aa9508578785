// Copy merged (setClipBoard(false, true), no selection: the whole canvas) of an 8000 x 8000
// document with 20 layers. Each layer is a 3200 x 3200 square of partly transparent colour at its
// own place. BM_MakeLayers writes the same layers as raw RGBA files (CLIP_BENCH_DIR, default
// /tmp/tessaro-bench-clip) for ImageMagick to flatten beside it: see bench/clipboard.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"

namespace {

constexpr int kCanvas = 8000, kLayers = 20, kSide = 3200;

std::string benchDir() {
  const char* e = std::getenv("CLIP_BENCH_DIR");
  return e && *e ? e : "/tmp/tessaro-bench-clip";
}

// Layer k's place on the canvas.
int layerX(int k) { return (k * 733) % (kCanvas - kSide); }
int layerY(int k) { return (k * 1291) % (kCanvas - kSide); }

// Layer k's pixels, R, G, B, A: colour ramps, alpha a ramp with a clear stripe every 64 rows.
std::vector<uint8_t> layerPixels(int k) {
  std::vector<uint8_t> v(size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; y++)
    for (int x = 0; x < kSide; x++) {
      uint8_t* p = &v[(size_t(y) * kSide + x) * 4];
      p[0] = uint8_t(x + 37 * k), p[1] = uint8_t(y + 11 * k), p[2] = uint8_t((x ^ y) + k);
      p[3] = (y & 63) < 8 ? 0 : uint8_t(96 + ((x + y + 13 * k) & 127));
    }
  return v;
}

// Peak resident memory since the last reset, and its reset (Linux: clear_refs 5).
long peakKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
long residentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void setUpDocument() {
  static bool done = [] {
    setDialogProvider([](const DialogRequest&) { return DialogAnswer{1, {}}; });
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    mthr.startLiveThreads();  // as the application does at start-up
    if (!doc[1].init(kCanvas, kCanvas, kLayers)) std::abort();
    _DOCUMENT& d = doc[1];
    for (int k = 0; k < kLayers; k++) {
      std::vector<uint8_t> px = layerPixels(k);
      for (size_t i = 0; i < px.size(); i += 4) std::swap(px[i], px[i + 2]);  // layers hold B, G, R, A
      d.layers[d.findId(k)].loadFonXY(layerX(k), layerY(k), kSide, kSide, px.data());
    }
    d.splitPending = 0;
    return true;
  }();
  (void)done;
}

void BM_CopyMerged(benchmark::State& state) {
  setUpDocument();
  long addedKb = 0;
  for (auto _ : state) {
    clip.drop();
    const long before = residentKb();
    resetPeak();
    setClipBoard(false, true);
    addedKb = std::max(addedKb, peakKb() - before);
    if (!clip.hasData || clip.width != kCanvas) state.SkipWithError("nothing copied");
  }
  state.counters["added_MB"] = double(addedKb) / 1024;
  state.counters["peak_MB"] = double(peakKb()) / 1024;
}
BENCHMARK(BM_CopyMerged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Writes layer k as <dir>/<k>.rgba and its place as <dir>/<k>.page (+x+y), once.
void BM_MakeLayers(benchmark::State& state) {
  for (auto _ : state) {
    const std::string dir = benchDir();
    std::system(("mkdir -p '" + dir + "'").c_str());
    for (int k = 0; k < kLayers; k++) {
      const std::string base = dir + "/" + std::to_string(k);
      if (std::ifstream(base + ".page")) continue;
      const std::vector<uint8_t> px = layerPixels(k);
      std::ofstream(base + ".rgba", std::ios::binary).write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
      std::ofstream(base + ".page") << "+" << layerX(k) << "+" << layerY(k);
    }
  }
}
BENCHMARK(BM_MakeLayers)->Iterations(1);

}  // namespace
