// Image scaling of the brush library: the CPU resampler (scaleBufNoGl) beside stb_image_resize's
// stbir_resize_uint8 for a 4096 x 4096 RGBA texture shrunk to 256 x 256 (a preview) and a 64 x 64
// RGBA image enlarged to 1024 x 1024; the load of a 1024 x 1024 colour tip with a few visible dots
// (the colour fill's worst case: nearly every pixel of its 1449-pixel square is filled) beside
// decoding the same PNG alone; and one frame of the tip-outline cursor beside the round cursor
// of the same brush, each finished with glFinish. stb_image_resize is Debian's libstb build, as the
// program links it for stb_image.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <cmath>
#include <random>
#include <vector>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "library/_brform.h"
#include "library/_showform.h"
#include "library/_texture.h"
#include "platform/_mac.h"
#include "render/_canvas.h"
#include "render/_render.h"
#include "render/_shaders.h"
#include "windows/_tools.h"

#include "glscene.h"

namespace {

std::vector<uint8_t> encodePng(int w, int h, int ch, const std::vector<uint8_t>& px) {
  std::vector<uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, ch, px.data(), w * ch);
  return out;
}

std::vector<uint8_t> smoothImage(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(255 * x / w), p[1] = uint8_t(255 * y / h);
      p[2] = uint8_t(127.5 + 120 * std::sin(9.0 * x / w + 5.0 * y / h)), p[3] = uint8_t(200 + (x + y) % 56);
    }
  return px;
}

void resample(benchmark::State& state, int sw, int dw, bool ours) {
  const std::vector<uint8_t> src = smoothImage(sw, sw);
  std::vector<uint8_t> dst(size_t(dw) * dw * 4);
  for (auto _ : state) {
    if (ours) scaleBufNoGl(dw, dw, sw, sw, src.data(), dst.data(), 4);
    else stbir_resize_uint8(src.data(), sw, sw, 0, dst.data(), dw, dw, 0, 4);
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(double(sw) * sw * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Shrink4096To256_Tessaro(benchmark::State& s) { resample(s, 4096, 256, true); }
void BM_Shrink4096To256_Stbir(benchmark::State& s) { resample(s, 4096, 256, false); }
void BM_Enlarge64To1024_Tessaro(benchmark::State& s) { resample(s, 64, 1024, true); }
void BM_Enlarge64To1024_Stbir(benchmark::State& s) { resample(s, 64, 1024, false); }

// A 1024 x 1024 RGBA tip, transparent but for 12 dots.
const std::vector<uint8_t>& sparseTipPng() {
  static const std::vector<uint8_t> png = [] {
    std::vector<uint8_t> px(size_t(1024) * 1024 * 4, 0);
    std::mt19937 rng(5);
    for (int i = 0; i < 12; i++) {
      uint8_t* p = &px[(size_t(rng() % 1024) * 1024 + rng() % 1024) * 4];
      p[0] = uint8_t(rng()), p[1] = uint8_t(rng()), p[2] = uint8_t(rng()), p[3] = 255;
    }
    return encodePng(1024, 1024, 4, px);
  }();
  return png;
}

void BM_SparseTipLoad_Tessaro(benchmark::State& state) {
  const std::vector<uint8_t>& png = sparseTipPng();
  for (auto _ : state) {
    _brform f;
    f.loadDataFromMemory(png.data(), png.size());
    benchmark::DoNotOptimize(f.square.data());
  }
}

void BM_SparseTipLoad_DecodeOnly(benchmark::State& state) {
  const std::vector<uint8_t>& png = sparseTipPng();
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    uint8_t* px = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 0);
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
}

// ---- the cursor ----

constexpr int kWinW = 1280, kWinH = 800, kDoc = 2000;

struct Scene : bench::GLScene {
  _brush b;

  Scene() : GLScene(kWinW, kWinH, kDoc, kDoc) {
    if (!ok) return;
    std::fill_n(doc[1].renderData, size_t(kDoc) * kDoc * 4, uint8_t(255));
    // A triangle tip of 300 pixels (square 425), as a grey file stores it: black paints.
    std::vector<uint8_t> file(size_t(300) * 300, 255);
    for (int y = 0; y < 300; y++)
      for (int x = 0; x < 300; x++)
        if (std::abs(x - 150) * 2 <= y) file[size_t(y) * 300 + x] = 0;
    const std::vector<uint8_t> png = encodePng(300, 300, 1, file);
    brformf.emplace_back().loadDataFromMemory(png.data(), png.size());
    numberOfBrforms = 1;
    b.brMode = 2;
    b.packMode = -1;
    b.formIndex = 0;
    brush = &b;
    tool = TOOL_BRUSH;
    opt.brushOutlineMouse = true;
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

// One cursor frame at a dab of `size` document pixels at zoom 1; the outline or the round cursor.
void cursorFrame(benchmark::State& state, float size, bool outline) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no GL context or document");
    return;
  }
  _canvas& c = doc[1].canvas;
  c.zoom = 1, c.rotation = 0, c.offsetX = 0, c.offsetY = 0;
  s.b.size.max = size;
  opt.circleForImageTips = !outline;
  s.bind();
  drawBrushCircle(640, 400);  // the outline is traced on the first frame
  glFinish();
  for (auto _ : state) {
    drawBrushCircle(640, 400);
    glFinish();
  }
  const int chosen = s.b.size.max < 32 ? 1 : s.b.size.max < 64 ? 2 : s.b.size.max < 128 ? 3 : 0;
  if (outline) state.counters["edges"] = double(showform.outline[chosen].size());
}

void BM_CursorFrame300_Outline(benchmark::State& s) { cursorFrame(s, 300, true); }
void BM_CursorFrame300_Round(benchmark::State& s) { cursorFrame(s, 300, false); }
void BM_CursorFrame50_Outline(benchmark::State& s) { cursorFrame(s, 50, true); }
void BM_CursorFrame50_Round(benchmark::State& s) { cursorFrame(s, 50, false); }

}  // namespace

BENCHMARK(BM_Shrink4096To256_Tessaro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shrink4096To256_Stbir)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Enlarge64To1024_Tessaro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Enlarge64To1024_Stbir)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SparseTipLoad_Tessaro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SparseTipLoad_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CursorFrame300_Outline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CursorFrame300_Round)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CursorFrame50_Outline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CursorFrame50_Round)->Unit(benchmark::kMicrosecond)->UseRealTime();
