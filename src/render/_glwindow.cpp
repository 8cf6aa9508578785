// The few SDL calls the render code needs, behind a header free of SDL.
#include "render/_glwindow.h"

#include <SDL.h>

bool currentDrawableSize(int& w, int& h) {
  w = h = 0;
  SDL_Window* win = SDL_GL_GetCurrentWindow();
  if (!win) return false;
  SDL_GL_GetDrawableSize(win, &w, &h);
  return true;
}

void presentCurrentWindow() {
  if (SDL_Window* win = SDL_GL_GetCurrentWindow()) SDL_GL_SwapWindow(win);
}

bool haveCurrentGLContext() { return SDL_GL_GetCurrentContext() != nullptr; }
