// Platform layer: window, OpenGL context, events, timer and system services.
#pragma once

#include <string>

// ---- Profile and resource folders (_mac-paths.cpp) ----------------------------------------------
// The profile folder: $XDG_DATA_HOME/Tessaro Studio/ (default ~/.local/share/Tessaro Studio/),
// with a trailing "/". The environment is read on every call; empty when no home is known.
std::wstring macProfilePath();
// The resource folder followed by name (names begin with "/"): resources/ next to the
// executable, else the installed share/tessaro-studio/resources, else the source tree's.
std::wstring macGetExePath(const std::wstring& name);
// The resource folder itself, without a trailing "/".
std::wstring macResourceFolder();
// ---- end of profile and resource folders --------------------------------------------------------

#include <cstdint>

struct SDL_Window;

extern SDL_Window* macWindow;
extern void* macGLContext;
extern int32_t WindowWidth, WindowHeight;    // view size in backing pixels
extern int32_t DisplayWidth, DisplayHeight;  // usable screen size in backing pixels
extern int32_t WindowPosX, WindowPosY;
extern uint8_t mainInitFl;    // events are passed on once the menu bar is built
extern uint8_t deactive;      // window not key, minimised or hidden: ticks run no main-loop step
extern uint8_t fullscreenFl;

// Builds the window and its OpenGL 2.1 compatibility context. Returns 0; a platform that cannot
// give a window or context ends the process with a message and a non-zero status.
int MacInit();
// Starts the repeating 2.5 ms tick on the steady clock.
int MacCreateTimer();
// Runs the event loop on the main thread; returns only when the application ends.
int MacCreateLoop();
// Releases the graphics state at shutdown.
void macExit();
// One timer tick: splash and start-up stages while loading, then one main-loop step.
void macTick();
// Asks the event loop to return after the current iteration (used by tests and the exit path).
void macStopLoop();
// Address of an OpenGL entry point of the current context.
void* macGetProcAddress(const char* name);
// Shows or hides the splash-time window state.
void zastavka(bool show);

// The tick interval of the main loop, in seconds.
constexpr double kTickSeconds = 0.0025;
