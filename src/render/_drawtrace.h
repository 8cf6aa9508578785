// A listener for panel drawing (_draw.cpp, _draw-text.cpp, _render.cpp and the controls'
// draw in ui/): while one is set, the interface primitives, the controls, the canvas pass and the
// panels' viewports report what they would draw to it and draw nothing, so a panel's picture can
// be checked without a GL context. Null in the application.
#pragma once
#include <string>
#include <vector>

#include "platform/_globalMATH.h"
#include "render/_draw.h"

struct _drawcall {
  // "rect", "frame" (an outlined rectangle), "text", "separator", "icon", "triangle", "circle",
  // "button", "check", "slider", "viewport", "lines", "canvas"
  const char* kind = "";
  // Window units before the window's scale; a viewport in texture pixels.
  float x = 0, y = 0, w = 0, h = 0;
  _rgbaf colour{0, 0, 0, 0};
  std::wstring text;  // a text, or a control's caption
  int icon = -1;
  int window = -1;                 // the window being drawn (irf->currentWindow)
  const void* control = nullptr;   // the control drawing itself
  std::vector<_vec2d> points;      // a line strip's vertices, texture pixels
  // The canvas pass: the document drawn and its view as the pass found it.
  int document = -1;
  float offsetX = 0, offsetY = 0, zoom = 0, rotation = 0;
  bool mirrored = false, grey = false;
};

extern void (*drawCallTrace)(const _drawcall& call);

// Reports one call when a listener is set; true when it was reported (and so not to be drawn).
bool traceDraw(const _drawcall& call);

// The GL viewport of a picture inside a panel's texture (texture pixels, rows from the bottom),
// reported instead while a listener is set.
void setPanelViewport(int x, int y, int w, int h);
