// The tool choosers and the tool box's pure parts; the tool ids and globals are in
// platform/_toolids.h. The tool box window (15) and the tool choosers are in _wnd-tools.cpp.
#pragma once
#include "platform/_toolids.h"

// ---- Tool choosers and refusal ----
// The selection tool in its current mode (the interface's rectMode / wandMode / lassoMode):
// sets `maintool`, `toolcursor` and `tool`, shows the selection outline.
void chooseRectTool();
void chooseMagicwandTool();
void chooseLassoTool();
// `maintool` is one of the twelve selection tools.
bool someSelectToolChoosen();
// The current interaction state may not act on the current layer (hidden, a folder, several
// layers, ...): the press handlers refuse and the deny cursor shows.
bool denyAction();
// The deny icon at the pointer, tinted against the canvas under it; every frame.
void drawDenyCursor();

// Pure parts of the tool box, for the window and its tests.
// Cursor of a selection tool in mode 0..3 (new, add, subtract, intersect); false for another mode.
struct _toolchoice {
  int tool = 0, cursor = 0;
};
bool rectToolFor(int mode, _toolchoice& out);
bool wandToolFor(int mode, _toolchoice& out);
bool lassoToolFor(int mode, bool polygon, _toolchoice& out);
// Where the tool box puts its 14 tool buttons for a window `w` units wide: columns of 33-unit
// cells (at least one), in the box's order, and the window's resulting height.
struct _toolboxlayout {
  int columns = 1;
  float cell = 33;
  int inset = 6;  // icon inset inside a cell
  struct {
    float x = 0, y = 0;
  } cells[14];
  float height = 0;
};
_toolboxlayout toolBoxLayout(float w, float captionHeight);
// Lightness of a canvas pixel for the deny cursor's tint (L of a Lab document, else luma).
float denyCursorLightness(const unsigned char rgb[3], bool lab);
