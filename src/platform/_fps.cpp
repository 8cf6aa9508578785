// Frame clocks: tick time, frames per second, display refresh rate (declared in _fps.h).
#include "platform/_fps.h"

#include <SDL.h>

#include "files/_options.h"
#include "platform/_Timer.h"
#include "platform/_mac.h"
#include "platform/_thread.h"

static double lastHerzMs = -1;
static double frameWindowStartMs = -1;
static int framesCounted = 0;

void CalculateHerz() {
  double now = MyTimer.getElapsedTimeInMilliSec();
  if (lastHerzMs < 0) lastHerzMs = now;
  FPSherz = (now - lastHerzMs) / 1000.0;
  lastHerzMs = now;
}

void CalculateFrameRate() { CalculateFrameRateAt(MyTimer.getElapsedTimeInMilliSec()); }

void resetFrameClock() {
  lastHerzMs = -1;
  FPSherz = 0;
}

void resetFrameRate() {
  frameWindowStartMs = -1;
  framesCounted = 0;
}

void CalculateFrameRateAt(double now) {
  if (frameWindowStartMs < 0) frameWindowStartMs = now;
  framesCounted++;
  if (now - frameWindowStartMs > 500.0) {
    FPS = 2.0f * framesCounted;
    framesCounted = 0;
    frameWindowStartMs += 500.0;
  }
}

float refreshRateFromDisplay(int hz) { return hz > 0 ? 2.0f * hz : 120.0f; }

void getDisplayHerz() {
  SDL_DisplayMode mode{};
  int hz = 0;
  if (macWindow && SDL_GetWindowDisplayMode(macWindow, &mode) == 0) hz = mode.refresh_rate;
  else if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
  refreshrate = refreshRateFromDisplay(hz);
}

void disableVsync() {
  // A GL context cannot be presented from a second thread on X11, so "present on vertical
  // sync" becomes a swap interval of 1 on the main thread.
  if (SDL_GL_GetCurrentContext()) SDL_GL_SetSwapInterval(opt.vsyncThread ? 1 : 0);
}

void mySwapBuffers() {
  if (macWindow) SDL_GL_SwapWindow(macWindow);
}
