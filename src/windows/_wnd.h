// Window records and the interaction state.
#pragma once
#include <cstdint>

#include "platform/maincode.h"  // tool, maintool

class FTFont;

// pending: the window record; only the fields the drawing primitives read are here yet.
class _wnd {
 public:
  uint8_t redraw = 0;
  uint8_t redrawAgain = 0;
  uint8_t visible = 0;
  float animClock = 0;
  float ownScale = 1.0f;
  FTFont* font = nullptr;
  int32_t dockMargin = -1;
  uint8_t needsRedraw = 0;
  uint8_t pickerOpen = 0;
  int32_t pickPurpose = 0;
};

extern _wnd* wnd;        // the 80 windows, index = window id
extern bool notRealDrawFl;  // measure-only pass: primitives draw nothing

// Value that the source button k of the controller pop-up (window 2) gives a control's
// distribution (entry 14 + 30 k of its button table).
int controllerSourceValue(int k);
