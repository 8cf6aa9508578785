// Window, screen and system services on SDL and the desktop's helpers.
#include <GL/gl.h>
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/maincode.h"
#include "ui/_INTERFACE.h"

int GetSystemMetrics(int n) {
  if (n < 0 || n > 3 || !SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetNumVideoDisplays() < 1) return 0;
  SDL_Rect r{};
  if (SDL_GetDisplayBounds(0, &r) != 0) return 0;
  const int v[4] = {r.x, r.y, r.w, r.h};
  return v[n];
}

void GetWindowRect(int, RECT* rect) {
  if (!rect) return;
  *rect = RECT{};
  if (!macWindow) return;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(macWindow, &x, &y);
  SDL_GetWindowSize(macWindow, &w, &h);
  *rect = RECT{x, y, w, h};
}

void macSetWindowPosition(int x, int y, int width, int height) {
  if (!macWindow) return;
  SDL_SetWindowPosition(macWindow, x, y);
  SDL_SetWindowSize(macWindow, width, height);
}

void setFullscreen(bool) {}

bool isMaximized() {
  int n = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w == WindowWidth) return true;
  }
  return false;
}

void Maximize() {
  if (!macWindow) return;
  SDL_RaiseWindow(macWindow);
  deactive = 0;
}

void macTakeFocusBack() {
  if (!macWindow) return;
  const Uint32 flags = SDL_GetWindowFlags(macWindow);
  // Only a mapped window can take the focus; asking for it otherwise is an X error.
  if (!(flags & SDL_WINDOW_SHOWN) || (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) return;
  SDL_RaiseWindow(macWindow);
  SDL_SetWindowInputFocus(macWindow);
  deactive = 0;
}

void MacMiniaturize() {
  if (macWindow) SDL_MinimizeWindow(macWindow);
}

float GetMainScreenRefreshRate() {
  SDL_DisplayMode mode{};
  int hz = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &mode) == 0) hz = mode.refresh_rate;
  return refreshRateFromDisplay(hz);
}

void MySwapBuffer() {
  glFinish();
  if (macWindow) SDL_GL_SwapWindow(macWindow);
}

void macFlushBuffers() {
  if (macWindow) SDL_GL_SwapWindow(macWindow);
}

// Swap interval belongs to the context current on this (the main) thread.
void macVsync(bool on) {
  if (SDL_GL_GetCurrentContext()) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void macMyGetCursorPos() { myGetCursorPos(); }

// Starts xdg-open with one argument, detached by a double fork so no child is left to reap and
// nothing goes through a shell. The program is found before forking: the child only execs.
void (*shellOpenHook)(const std::string& address) = nullptr;

static void xdgOpen(const std::string& arg) {
  if (arg.empty()) return;
  if (shellOpenHook) return shellOpenHook(arg);
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin", prog;
  for (size_t start = 0; start <= dirs.size() && prog.empty();) {
    size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string cand = dirs.substr(start, end - start) + "/xdg-open";
    if (end > start && ::access(cand.c_str(), X_OK) == 0) prog = cand;
    start = end + 1;
  }
  if (prog.empty()) {
    std::fprintf(stderr, "xdg-open is not installed; cannot open %s\n", arg.c_str());
    return;
  }
  std::string a = arg;
  char* argv[] = {prog.data(), a.data(), nullptr};
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    if (::fork() == 0) {
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ::_exit(0);
  }
  if (child > 0) ::waitpid(child, nullptr, 0);
}

void ShellExecute(int, const wchar_t*, const std::wstring& target) {
  std::string url = wstringToString(target);
  // Only web addresses: a typed or stored text must not become a command or a local file to run.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return;
  xdgOpen(url);
}

void ShellExecuteW(int, const wchar_t*, const std::wstring& path) { openExplorerAtPath(path); }

std::wstring ansiToWstring(const char* bytes) { return stringToWstringMy(bytes ? bytes : ""); }

void saveToLOGchar(const char* text) {
  static bool first = true;
  std::wstring p = macProfilePath();
  if (p.empty()) return;
  std::FILE* f = std::fopen((wstringToString(p) + "log.txt").c_str(), first ? "w" : "a");
  if (!f) return;
  first = false;
  std::fprintf(f, "%s\n", text ? text : "");
  std::fclose(f);
}

void printfNSlog(float v) { std::fprintf(stderr, " %f ", v); }
