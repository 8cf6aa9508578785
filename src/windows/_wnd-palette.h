// The mixing palette (window 22): a tool row over the colour-mixing pad, document 0, that the
// user paints into with the current brush, picks colours from, clears and gives a background.
// Defined in _wnd-palette.cpp, with _wnd::createObj_Palette, getMessage_Palette and
// drawObjects_Palette.
#pragma once
#include <cstdint>

enum : int {
  PAL_PAINT = 3,       // strokes lay down the brush's paint
  PAL_MIX = 4,         // strokes only mix what is there; the main colour follows the mix
  PAL_SPARE_5 = 5,     // built, without an action
  PAL_SPARE_6 = 6,
  PAL_CLEAR = 7,
  PAL_BACK_FIRST = 8,  // 8 .. 13: the pad's background colours
  PAL_BACK_LAST = 13,
  PAL_PICK = 14,       // a press in the pad picks instead of painting
  PAL_BUTTON_COUNT
};

// The backgrounds of buttons 8 .. 13.
inline constexpr uint8_t kPadBackgrounds[6][3] = {{127, 127, 127}, {255, 255, 255}, {50, 50, 50},
                                                  {126, 191, 200}, {252, 219, 167}, {115, 70, 0}};

// Empties the pad's first layer as one undo step of the whole pad (a pad with nothing on it
// still gets its step, with no tiles in it) and shows the result.
void clearPad();
// Background i (0..5 of kPadBackgrounds) under the pad's paint, shown at once.
void setPadBackground(int i);

// The pad's view while it is shown in the window or worked on: one pad pixel per texture pixel,
// unturned, unmirrored, its corner one pixel up and left of the pad rectangle.
void usePadView();

class _wnd;
// Places the tool row for the window's size and the program's state, and the pad rectangle
// (irf->paletteRect) that the handler hit-tests; the drawing calls it every pass.
void placePaletteControls(_wnd& w);

// The pad pass draws the pad through this (renderCanvas); tests put in one that throws.
extern void (*padRenderer)();
