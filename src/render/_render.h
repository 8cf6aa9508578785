// Drawing of one frame: the canvas with its overlays, then the interface-level overlays.
#pragma once
#include <cstdint>

void render();
void renderAfter();
// The canvas of the current document (the kaleidoscope's view when it is on).
void renderCanvas();
void renderCanvasNew();
// Smooths the canvas border against the surround when the view is zoomed or rotated.
void renderCanvas_obvodka();
void drawBrushCircle(float x, float y);
// The pen's tilt triangle and the jitter circle around a brush cursor at (cx, cy), in col; scale is
// screen pixels per document pixel (1 in document space).
struct _rgbaf;
void drawTiltMarkAndJitter(float cx, float cy, float scale, bool docSpace, const _rgbaf& col);
void drawCursor();
void drawRotateCenter();
// Document space for fixed-function drawing: offset, rotation and zoom of the view, and back.
class _canvas;
void pushDocView(const _canvas& c);
void popDocView();

// The colour that outline and cursor take over a canvas colour: true for black (light ground).
// Lab documents judge by the first channel alone.
bool outlineIsDarkOn(uint8_t r, uint8_t g, uint8_t b, int colorMode);

// Grey view of the canvas program, raised only while the canvas is drawn.
extern uint8_t blackwhiteFl;
