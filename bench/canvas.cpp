// Canvas draw: the frame time of drawing a 4000 x 3000 document's view tiles into a 1920 x 1080
// target at zoom 0.25, 1 and 8 (and rotated 30 degrees), finished with glFinish so the time is the
// GPU's too; plus one full upload of the composite into the view tiles.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "document/_DOCUMENT.h"
#include "platform/_mac.h"
#include "render/_canvas.h"
#include "render/_render.h"
#include "render/_shaders.h"

#include "glscene.h"

namespace {

constexpr int kW = 4000, kH = 3000, kWinW = 1920, kWinH = 1080;

struct Scene : bench::GLScene {
  Scene() : GLScene(kWinW, kWinH, kW, kH) {
    if (!ok) return;
    paintCanvasTestLayers(doc[1]);
    doc[1].canvas.drawSubImage();
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

void drawFrame(benchmark::State& state, float zoom, float rotation) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no GL context or document");
    return;
  }
  _canvas& c = doc[1].canvas;
  c.zoom = zoom;
  c.rotation = rotation;
  // The document's centre at the target's centre.
  c.offsetX = kWinW / 2.0f - kW / 2.0f * zoom;
  c.offsetY = kWinH / 2.0f - kH / 2.0f * zoom;
  s.bind();
  renderCanvasNew();
  glFinish();
  for (auto _ : state) {
    renderCanvasNew();
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CanvasFrame_Zoom025(benchmark::State& s) { drawFrame(s, 0.25f, 0); }
void BM_CanvasFrame_Zoom1(benchmark::State& s) { drawFrame(s, 1, 0); }
void BM_CanvasFrame_Zoom8(benchmark::State& s) { drawFrame(s, 8, 0); }
void BM_CanvasFrame_Zoom1_Rot30(benchmark::State& s) { drawFrame(s, 1, 30); }

void BM_CanvasFullUpload(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no GL context or document");
    return;
  }
  _canvas& c = doc[1].canvas;
  for (auto _ : state) {
    c.uploadRect(doc[1].renderData, 0, 0, kW, kH);
    glFinish();
  }
}

}  // namespace

BENCHMARK(BM_CanvasFrame_Zoom025)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrame_Zoom1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrame_Zoom8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFrame_Zoom1_Rot30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasFullUpload)->Unit(benchmark::kMillisecond)->UseRealTime();
