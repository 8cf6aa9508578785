// The application spine: global state, staged start-up, the main-loop step and shutdown.
//
// Defined in:
//   maincode.cpp           every static global
//   maincode-startup.cpp   staged start-up
//   maincode-idle.cpp      one step of the main loop (MyIdle)
//   maincode-input.cpp     pointer input dispatch
//   maincode-shutdown.cpp  the orderly end
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/_toolids.h"  // tool, maintool and the tool ids

struct _rgbaf;

// ---- spine globals ----
extern std::wstring OpenGlversionString;  // "OpenGL:    " and the driver's version string
extern unsigned g_frameBuffer;            // the shared framebuffer object
extern int aftcor;                        // length-driven stroke redraw state (0, 1, 2)
extern double timer[16];                  // 0 since the last frame, 3 since the last press, 7 since the last double click
extern float mousex, mousey, mouseoldx, mouseoldy, mousestartx, mousestarty;
extern _rgbaf maincolor, secondcolor, prevcolor;  // paint colours, 0..255

// ---- start-up ----
void myMainInit();   // runs the stage that `loading` holds and advances it
void startParam();   // painting defaults
void myGlInit();     // OpenGL state; the framebuffer-object extension is required
void startDocset();  // the default canvas preset applied to document 1
void releaseGlObjects();  // framebuffer object and textures, at exit

// ---- main loop ----
void MyIdle();
void timerFunc(int);
void mazok_mazp_ifNothingDraw();
void mazok_mazp_onEndMazok();
// True when this step draws a frame (timer slot 0 past 1.002 / refreshrate, or a smooth zoom,
// or, with present-on-vsync, no frame waiting).
bool needDrawFrame();
// Why the next frame is drawn, a mask of FRAME_*; 0 when nothing shown can have changed.
enum : unsigned {
  FRAME_START = 1u << 0,        // no frame drawn yet
  FRAME_INPUT = 1u << 1,        // a window-system event since the last frame
  FRAME_AFTER_INPUT = 1u << 2,  // the last event a moment ago
  FRAME_HELD = 1u << 3,         // a pointer button held
  FRAME_CANVAS = 1u << 4,       // the view redraws, splits, zooms, or a key resizes the brush
  FRAME_STROKE = 1u << 5,       // a stroke or a lasso path still drawing
  FRAME_WINDOWS = 1u << 6,      // a shown window to draw, animating, dragged or coasting
  FRAME_ANIMATION = 1u << 7,    // fades, marching ants, a tooltip coming or going, playback, the mixer
  FRAME_BACKGROUND = 1u << 8,   // a save, the clipboard, a colour preview or a pool job moving on
  FRAME_SETTLE = 1u << 9,       // a test waits for the settled note
};
unsigned frameReasons();
// The main loop took an event from the window system.
void frameNoteEvent();

// ---- shutdown ----
[[noreturn]] void onWndClose();
// Frees the heap objects of the start-up stages (stroke objects, brushes, resources, windows,
// documents, interface, ...); shutdown calls it, and tests that run start-up more than once.
void releaseStartupObjects();

// Profile folder "<XDG data folder>/Tessaro Studio/".
std::filesystem::path spineProfilePath();

// Observation point for tests: when set, the spine reports each stage, service and frame step
// it runs, by name. Null in the application, where it costs one untaken branch.
extern void (*spineTrace)(const char* what);
#define SPINE_TRACE(what) \
  do {                    \
    if (spineTrace) spineTrace(what); \
  } while (0)

// Order in which the static globals were constructed (names as in the source), for checks.
extern const char* globalConstructionOrder[80];
extern int globalConstructionCount;
