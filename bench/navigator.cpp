// Navigator: the frame time of the navigator panel in live mode (its picture of the whole
// document redrawn every frame, title bar, sliders and view frame included, composited into the
// window) beside the main canvas's own frame time, on an 8000 x 8000 document shown in a
// 1920 x 1080 window at the zoom that fits it, in the same run; finished with glFinish so the
// time is the GPU's too.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "document/_DOCUMENT.h"
#include "platform/_mac.h"
#include "render/_canvas.h"
#include "render/_render.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

#include "glscene.h"

namespace {

constexpr int kW = 8000, kH = 8000, kWinW = 1920, kWinH = 1080;

struct Scene : bench::GLScene {
  std::unique_ptr<_INTERFACE> ui;
  std::unique_ptr<_wnd[]> windows;

  Scene() : GLScene(kWinW, kWinH, kW, kH) {
    if (!ok) return;
    paintCanvasTestLayers(doc[1]);
    _canvas& c = doc[1].canvas;
    c.zoom = float(kWinH) / kH;
    c.offsetX = kWinW / 2.0f - kW / 2.0f * c.zoom;
    c.offsetY = 0;
    c.drawSubImage();
    ui = std::make_unique<_INTERFACE>();
    windows.reset(new _wnd[80]);
    irf = ui.get();
    wnd = windows.get();
    for (int i = 0; i < 80; i++) wnd[i].id = i, wnd[i].order = i;
    irf->navLive = 1;
    createWndObj(WND_NAVIGATOR);
    _wnd& n = wnd[WND_NAVIGATOR];
    n.x = kWinW - 305, n.y = 80, n.width = n.height = 300, n.visible = 1;
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

void BM_MainCanvasFrame(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no GL context or document");
    return;
  }
  s.bind();
  renderCanvasNew();
  glFinish();
  for (auto _ : state) {
    renderCanvasNew();
    glFinish();
  }
}

void BM_NavigatorFrameLive(benchmark::State& state) {
  Scene& s = scene();
  if (!s.ok) {
    state.SkipWithError("no GL context or document");
    return;
  }
  _wnd& n = wnd[WND_NAVIGATOR];
  s.bind();
  n.redraw = 1;
  n.draw();
  glFinish();
  for (auto _ : state) {
    n.redraw = 1;  // live mode: every frame draws the picture again
    n.draw();
    glFinish();
  }
}

}  // namespace

BENCHMARK(BM_MainCanvasFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavigatorFrameLive)->Unit(benchmark::kMillisecond);
