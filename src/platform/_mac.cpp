#include "platform/_mac.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/maincode.h"
#include "render/_closealldocs.h"
#include "render/_loading.h"

class _mazok;
extern _mazok* mazok;

static bool loopRunning = false;
static bool firstTickPassed = false;  // the first loading tick only draws the splash
static std::chrono::steady_clock::time_point nextTick;

static void readDrawableSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(macWindow, &w, &h);
  WindowWidth = w;
  WindowHeight = h;
}

static void readDisplaySize() {
  SDL_Rect usable{};
  int di = SDL_GetWindowDisplayIndex(macWindow);
  if (SDL_GetDisplayUsableBounds(di < 0 ? 0 : di, &usable) != 0) return;
  int pw = 0, ph = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(macWindow, &pw, &ph);
  SDL_GL_GetDrawableSize(macWindow, &dw, &dh);
  float sx = pw > 0 ? float(dw) / pw : 1.0f, sy = ph > 0 ? float(dh) / ph : 1.0f;
  DisplayWidth = int32_t(usable.w * sx);
  DisplayHeight = int32_t(usable.h * sy);
}

static void platformFailure(const char* what) {
  std::fprintf(stderr, "Tessaro Studio: %s: %s\n", what, SDL_GetError());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tessaro Studio", what, nullptr);
  std::exit(1);
}

// SDL types WM_NAME as UTF-8; tools that read only the classic property (window lists, xdotool)
// then see no title. The title is ASCII, so it is also stored as a plain string.
static void storeLatin1Title(const char* title) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(macWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XStoreName(info.info.x11.display, info.info.x11.window, title);
  XFlush(info.info.x11.display);
}

int MacInit() {
  // XInput2 tablet input needs the X11 window of the SDL window.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    platformFailure("cannot open the display");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);

  SDL_Rect usable{0, 0, 1280, 800};
  SDL_GetDisplayUsableBounds(0, &usable);
  macWindow = SDL_CreateWindow("Tessaro Studio", usable.x, usable.y, usable.w, usable.h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN |
                                   SDL_WINDOW_ALLOW_HIGHDPI);
  if (!macWindow) platformFailure("cannot create the main window");
  macGLContext = SDL_GL_CreateContext(macWindow);
  if (!macGLContext) platformFailure("cannot create an OpenGL 2.1 context");
  SDL_GL_MakeCurrent(macWindow, static_cast<SDL_GLContext>(macGLContext));
  SDL_GL_SetSwapInterval(0);
  storeLatin1Title("Tessaro Studio");
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_RaiseWindow(macWindow);
  readDisplaySize();
  readDrawableSize();
  return 0;
}

int MacCreateTimer() {
  nextTick = std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(kTickSeconds));
  return 0;
}

void macStopLoop() { loopRunning = false; }

void macTick() {
  if (macWindow && macGLContext)
    SDL_GL_MakeCurrent(macWindow, static_cast<SDL_GLContext>(macGLContext));
  if (loading.loadingFl) {
    loading.drawZastavka();
    if (firstTickPassed) myMainInit();
    firstTickPassed = true;
    return;
  }
  if (!deactive) MyIdle();
}

// Window-close and quit requests start closing all documents, which ends the program.
static void onQuitRequest() {
  if (mainInitFl) _closealldocs::start();
}

static void handleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      readDrawableSize();
      if (mainInitFl && mazok) {
        readDisplaySize();
        MyIdle();
      }
      break;
    case SDL_WINDOWEVENT_MOVED:
      if (mazok) {
        WindowPosX = e.data1;
        WindowPosY = e.data2;
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      deactive = 1;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      deactive = 0;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (mainInitFl) deactive = 1;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      onQuitRequest();
      break;
    default:
      break;
  }
}

int MacCreateLoop() {
  loopRunning = true;
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(kTickSeconds));
  while (loopRunning) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) onQuitRequest();
      else if (e.type == SDL_WINDOWEVENT) handleWindowEvent(e.window);
      else if (e.type == SDL_DROPFILE) SDL_free(e.drop.file);  // pending: queued as a start-up file request
    }
    std::this_thread::sleep_until(nextTick);
    nextTick += interval;
    // After a stall (a modal dialog, a slow frame) carry on from now instead of catching up.
    auto now = std::chrono::steady_clock::now();
    if (nextTick < now) nextTick = now + interval;
    macTick();
  }
  return 0;
}

void macExit() {
  if (!macWindow) return;
  SDL_GL_SetSwapInterval(1);
  if (macGLContext) {
    SDL_GL_MakeCurrent(macWindow, static_cast<SDL_GLContext>(macGLContext));
    releaseGlObjects();
    SDL_GL_MakeCurrent(macWindow, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(macGLContext));
    macGLContext = nullptr;
  }
  SDL_DestroyWindow(macWindow);
  macWindow = nullptr;
  // SDL stays initialised: the process ends right after, and quitting it would unload the GL
  // driver while the driver's own allocations are still held.
}

void* macGetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void zastavka(bool show) {
  // pending: maximises the window once the splash is over
}
