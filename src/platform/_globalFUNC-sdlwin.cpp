// Main window frame, screen bounds, pointer position and the text clipboard through SDL.
#include <SDL.h>

#include <atomic>

#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_platformwin.h"
#include "platform/maincode.h"

bool platformWindowFrame(int& x, int& y, int& width, int& height, bool& minimised) {
  // Returns false when there is no window, leaving the outputs untouched.
  if (!macWindow) return false;
  SDL_GetWindowPosition(macWindow, &x, &y);
  SDL_GetWindowSize(macWindow, &width, &height);
  minimised = (SDL_GetWindowFlags(macWindow) & SDL_WINDOW_MINIMIZED) != 0;
  return true;
}

bool platformScreenFrame(int& x, int& y, int& width, int& height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetNumVideoDisplays() < 1) return false;
  // Display holding the window, falling back to display 0 when none or unknown.
  int d = macWindow ? SDL_GetWindowDisplayIndex(macWindow) : 0;
  if (d < 0) d = 0;
  SDL_Rect r;
  // Prefers the usable bounds and falls back to the full bounds. Only a failure of both returns
  // false.
  if (SDL_GetDisplayUsableBounds(d, &r) != 0 && SDL_GetDisplayBounds(d, &r) != 0) return false;
  x = r.x, y = r.y, width = r.w, height = r.h;
  return width > 0 && height > 0;
}

void platformPlaceWindow(int x, int y, int width, int height, bool maximise) {
  if (!macWindow) return;
  // Restores first, so a maximised or minimised window leaves that state before position and size
  // are set. Maximising then comes last.
  SDL_RestoreWindow(macWindow);
  SDL_SetWindowPosition(macWindow, x, y);
  SDL_SetWindowSize(macWindow, width, height);
  if (maximise) SDL_MaximizeWindow(macWindow);
}

// The pointer's current position in the view's backing pixels, y from the top.
void myGetCursorPos() {
  if (!macWindow) return;
  int gx = 0, gy = 0, wx = 0, wy = 0, w = 1, h = 1, dw = 1, dh = 1;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(macWindow, &wx, &wy);
  SDL_GetWindowSize(macWindow, &w, &h);
  SDL_GL_GetDrawableSize(macWindow, &dw, &dh);
  // The ratio of drawable pixels to window units. With a window 800 wide and a drawable 1600 wide,
  // sx = 2, and a pointer 100 units in stores 200.
  float sx = w > 0 ? float(dw) / float(w) : 1.0f, sy = h > 0 ? float(dh) / float(h) : 1.0f;
  // Written through atomic_ref, so readers of mousex on other threads see whole values.
  std::atomic_ref<float>(mousex).exchange(float(gx - wx) * sx);
  std::atomic_ref<float>(mousey).exchange(float(gy - wy) * sy);
}

