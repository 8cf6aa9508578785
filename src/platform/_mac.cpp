// Platform start-up, main loop and exit (events, keys, paths, services and settled notes in
// _mac-*.cpp; see _mac.h).
#include "platform/_mac.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/_fps.h"
#include "platform/_globalMATH.h"
#include "platform/_mouseFlags.h"
#include "platform/_tablet.h"
#include "platform/_update.h"
#include "platform/maincode.h"
#include "render/_canvas.h"
#include "windows/_closealldocs.h"
#include "platform/_loading.h"

class _mazok;
extern _mazok* mazok;

static bool loopRunning = false;
uint8_t fll = 0;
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

// Pen values come from XInput2 on the SDL window; a GUI test may ask for the input trace.
static void openTabletAndTrace() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(macWindow, &info) && info.subsystem == SDL_SYSWM_X11)
    tabletOpen(info.info.x11.window);
  if (const char* trace = std::getenv("TESSARO_INPUT_TRACE"); trace && *trace) inputTraceOpen(trace);
}

int MacInit() {
  // XInput2 tablet input needs the X11 window of the SDL window.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The press that brings the window back from another program starts the stroke it begins.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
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
  openTabletAndTrace();
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_RaiseWindow(macWindow);
  readDisplaySize();
  readDrawableSize();
  return 0;
}

void macNoteSystemEvent(const SDL_Event& e) {
  const SDL_SysWMmsg* m = e.syswm.msg;
  if (!m || m->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = m->msg.x11.event;
  if (x.type == ButtonPress && x.xbutton.button == Button1) presstimes.stamped(uint32_t(x.xbutton.time));
}

int MacCreateTimer() {
  nextTick = std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(kTickSeconds));
  return 0;
}

void macStopLoop() { loopRunning = false; }

bool macInputWaiting() {
  if (!macWindow) return false;
  SDL_PumpEvents();
  return SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL) == SDL_TRUE;
}

// Tells a trace reader the view size, the display rate and how the view maps its two corners.
static void noteStartForTrace() {
  static bool noted = false;
  if (noted || !inputTraceOn()) return;
  noted = true;
  char line[256];
  _point a = calPoint(0, 0), b = calPoint(float(WindowWidth), float(WindowHeight));
  std::snprintf(line, sizeof line, "view %d %d refreshrate %.1f docmap %.3f %.3f %.3f %.3f", WindowWidth,
                WindowHeight, refreshrate, a.posX, a.posY, b.posX, b.posY);
  inputTraceNote(line);
}

void macTick() {
  if (macWindow && macGLContext)
    SDL_GL_MakeCurrent(macWindow, static_cast<SDL_GLContext>(macGLContext));
  if (loading.loadingFl) {
    loading.drawZastavka();
    if (fll) myMainInit();
    fll = 1;
    return;
  }
  if (mainInitFl) {
    noteStartForTrace();
    macUpdateSystemCursor();
    macOpenQueuedFiles();
    macQuitIfAskedAtStart();
    macTakeGestures();
    updatePoll();
    macClipboardTick();
  }
  if (!deactive) MyIdle();
}

int MacCreateLoop() {
  loopRunning = true;
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(kTickSeconds));
  while (loopRunning) {
    SDL_Event e;
    bool pressed = false;
    while (loopRunning && SDL_PollEvent(&e)) {
      // Presses queued behind a slow step would reach the dispatch with no step between them,
      // so the double-click clock would read 0 and a real double click would be missed: the
      // second press gets its step first (and that step does not count as settled: the press
      // is still in hand).
      if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        if (pressed) {
          settleNoteInput();
          macTick();
        }
        pressed = true;
      }
      frameNoteEvent();
      macHandleEvent(e);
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
  tabletClose();
  inputTraceClose();
  updateStop();
  SDL_DestroyWindow(macWindow);
  macWindow = nullptr;
  // SDL stays initialised: the process ends right after, and quitting it would unload the GL
  // driver while the driver's own allocations are still held.
}

void* macGetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void zastavka(bool show) {
  // The splash image of the original is drawn by the loading state; here only the maximising.
  if (show || !macWindow) return;
  SDL_Rect usable{};
  int di = SDL_GetWindowDisplayIndex(macWindow);
  if (SDL_GetDisplayUsableBounds(di < 0 ? 0 : di, &usable) == 0) {
    SDL_SetWindowPosition(macWindow, usable.x, usable.y);
    SDL_SetWindowSize(macWindow, usable.w, usable.h);
  }
  readDisplaySize();
  readDrawableSize();
}
