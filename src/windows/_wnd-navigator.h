// The navigator (window 8) and the reference panel (window 37), _wnd-navigator.cpp: the
// navigator's controls, its picture rectangle and drag step, and the reference panel's pixel pick.
#pragma once
#include <cstdint>

#include "platform/_globalMATH.h"

enum : int {
  NAV_FIT = 3,              // zoom to fit and centre
  NAV_MIRROR = 4,           // mirror the view
  NAV_100 = 5,              // 100 %
  NAV_RESET_ROTATION = 6,
  NAV_BUTTON_COUNT = 7,     // 0..2 the title bar
};
enum : int { NAV_SLIDER_ZOOM = 0, NAV_SLIDER_ROTATION = 1 };

constexpr float kNavigatorSize = 300, kNavigatorEdgeGap = 5;

// The navigator's picture rectangle, window units, for a window of w x h with its title bar.
struct _navPicture {
  float x, y, w, h;
};
_navPicture navigatorPicture(float w, float h, float captionHeight);

// The navigator's drawn picture area (the thumbnail stands centred in it, the view frame is
// drawn over it), window units.
using _navArea = _navPicture;
_navArea navigatorArea(float w, float h, float captionHeight);
// The thumbnail of a docW x docH document in an area of areaW x areaH: drawn at 5 % of the
// document's size times the fit factor k, w x h window units.
struct _navThumb {
  float k, w, h;
};
_navThumb navigatorThumb(float areaW, float areaH, float docW, float docH);

// The reference panel's picture area below its document chooser, window units.
using _refArea = _navPicture;
_refArea referenceArea(float w, float h, float captionHeight);

// True when the canvas view changed since the navigator's picture was drawn.
bool navigatorOutdated();

// One step of the navigator drag: how far the view offset moves so that the canvas point under
// the pointer's place in the picture comes to the middle of the free canvas area. frame: the
// first three corners of the view frame in the picture; p: the pointer in the same units;
// freeWidth: the free canvas area's width in screen pixels; rotation in degrees.
_vec2d navigatorDragShift(const _vec2d frame[3], _vec2d p, double freeWidth, double rotation, bool mirrored);

// One RGBA pixel of the frame buffer at (x, y), rows counted from the bottom; tests replace it.
extern void (*readScreenPixel)(int x, int y, uint8_t rgba[4]);
// The frame-buffer pixel under the pointer at (px, py) (y from the top) on a drawable of
// w x h: two pixels up and left of the pointer, inside the buffer.
void screenPixelUnder(float px, float py, int w, int h, int& fx, int& fy);
