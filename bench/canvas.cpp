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

namespace {

constexpr int kW = 4000, kH = 3000, kWinW = 1920, kWinH = 1080;

struct Scene {
  bool ok = false;
  SDL_Window* win = nullptr;
  SDL_GLContext ctx = nullptr;
  GLuint fbo = 0, tex = 0;

  Scene() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    win = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!win) return;
    ctx = SDL_GL_CreateContext(win);
    if (!ctx) return;
    SDL_GL_MakeCurrent(win, ctx);
    shad.preinit();
    shirf.init();
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWinW, kWinH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    WindowWidth = kWinW, WindowHeight = kWinH;
    doc = new _DOCUMENT[DOC_SLOTS];
    for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
    cd = 1;
    if (!doc[1].init(kW, kH, 2)) return;
    paintCanvasTestLayers(doc[1]);
    doc[1].canvas.drawSubImage();
    ok = shirf.enabled;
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
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glViewport(0, 0, kWinW, kWinH);
  shirf.prepareOrtho(0, 0, kWinW, kWinH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWinW, kWinH, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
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
