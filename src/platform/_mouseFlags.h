// Pointer entry points of the application core and the interface state snapshot taken at each
// left press. The platform view calls these with backing-pixel positions, y from the top.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/_wndids.h"

class _mouseFlags {
 public:
  int32_t activeWnd = -1;
  uint8_t someMenu = 0;
  int32_t tool = 0;
  int32_t maintool = 0;
  uint8_t strokeActive = 0;
  uint8_t redrawPending = 0;
  uint8_t splitPending = 0;
  uint8_t infinityTool = 0;
  uint8_t consumed = 0;   // the press was delivered as a double click
  int32_t result = -1;    // 14 when the press started a layer move

  void set_onMouseDown();
  // A plain click on the canvas: no window, menu, stroke, rebuild or endless tool in the way.
  bool isNormalClickOnCanvas() const;
};

extern _mouseFlags mouseFlags;
extern float oldmousestartx, oldmousestarty;
extern float smoothzoom;  // 1.0 when no smooth zoom runs

void onMouseMove(float x, float y);
void onMouseActiveMove(float x, float y);
void onMouseLeftDown(float x, float y);
void onMouseLeftUp(float x, float y);
bool onMouseDoubleClick(float x, float y);
void onMouseWheel(float delta, bool smooth);
void onRightMouseDown();
void onRightMouseUp();

// Double-click limits: seconds between presses (the top bar, window 6, is stricter), the distance
// between the press points, and the pause after a double click before another one counts.
constexpr double kDoubleClickSeconds = 0.23, kDoubleClickTopBarSeconds = 0.18,
                 kDoubleClickRepeatSeconds = 0.4;
constexpr float kDoubleClickDistance = 10.0f;
constexpr int kTopBarWindow = WND_TOP_MENU;

// The time between two left presses as the window system stamped them (milliseconds on its own
// clock, which wraps). The main loop's clock measures when the presses were handled instead,
// and a slow step in between stretches that past the double-click limit.
class _presstimes {
 public:
  // The window system's stamp of the left press the next pointer event brings.
  void stamped(uint32_t ms) {
    next = ms;
    haveNext = true;
  }
  // At a left press: seconds since the previous one when both were stamped, else a negative
  // value (a press from elsewhere, or the first one), and the main loop's clock stays in charge.
  double takeGap() {
    double gap = -1;
    if (haveNext && havePrev) gap = std::max(uint32_t(next - prev), uint32_t(1)) / 1000.0;
    havePrev = haveNext;
    prev = next;
    haveNext = false;
    return gap;
  }

 private:
  uint32_t next = 0, prev = 0;
  bool haveNext = false, havePrev = false;
};
extern _presstimes presstimes;

// ---- Input trace --------------------------------------------------------------------------------
// Every message the platform layer hands to the interface, with the pointer in backing pixels and
// in document pixels, one line each: "<msg> <x> <y> <docx> <docy>". Off unless a file is opened,
// which start-up does when TESSARO_INPUT_TRACE names one; GUI tests read it.
bool inputTraceOpen(const std::string& path);
void inputTraceClose();
bool inputTraceOn();
// Sends msg to the interface and notes it in the trace.
void sendInterfaceMessage(unsigned msg);
// Free-form line (start-up state, cursor visibility), also only while the trace is on.
void inputTraceNote(const char* text);

// ---- Settled notes (src/platform/_mac-settle.cpp) -------------------------------------------------
// With TESSARO_TEST_SETTLE set, "Tessaro Studio: settled <n>" goes to the log once the
// application is quiet and has drawn what the latest input changed; GUI scenarios wait on it.
// The first note also lists the shown windows' screen rectangles in the input trace.
void settleNoteInput();
void settleNoteFrame();
// True while a settled note is due: the frames go on until it is written.
bool settleAwaited();
// The first shown window still waiting to be drawn, or -1.
int windowWaitingToDraw();
