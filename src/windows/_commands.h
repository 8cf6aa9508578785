// Colour and brush commands shared by the tool box, shortcuts, pickers and the main loop
// (_commands.cpp: colours; _commands-brush.cpp: the brush list, the eraser and the click dab).
#pragma once
#include <cstdint>
#include <random>

#include "platform/_globalMATH.h"

class _gradientmini;
struct _gradstop;
struct _property;

// ---- Colour commands ----
// Gives the brush in use (and its painting partner) the colour r, g, b: both colour copies,
// the bristles, the carried paint and the linked gradient stops.
void setBrushColor(int r, int g, int b);
// Re-derives every gradient stop linked to the main or second colour (the argument is unused).
void setGradsMiniWithMaincolor(bool unused);
// The stop's new colour from its link byte: 1..7 follow `mainRgb`, 11..17 `secondRgb` (bytes
// 0..255); other values only pass the colour through HSB. Alpha and position never change.
void applyStopLink(_gradstop& stop, const _rgba& mainRgb, const _rgba& secondRgb);
// Applies the main colour everywhere; with fromPicker the colour is first taken from the colour
// picker of window `windowId`.
void setColorForColorPicker(int windowId, bool fromPicker);
void swapMainSecondColor(int windowId);
// The colour pickers of windows 4, 60, 23, 27 and 28 take the main colour's hue, saturation and
// brightness, and the panel's slider copies are recomputed.
void pickersFollowMainColor();
// Black and white, and back to the pair it replaced.
void toggleBlackwhiteColor();
// Order number, stop count and that many stops; the target's texture and name stay.
void copyGradientmini(const _gradientmini& source, _gradientmini* target);
// The colour bar behind a colour slider of type 166..171 or 226..228.
void drawForColorPickerPolzuns(float x, float y, float width, float height, int sliderType);
// The end colours (0..1) of a two-colour slider bar (166..168, 170, 171); false for other types.
bool colourBarEnds(int sliderType, const _rgbaf& main255, _hsb hsb, bool lab, _rgbaf& left, _rgbaf& right);
// The swatch beside the pointer while picking; once per frame.
void drawPickBar();
// Where a bristle at (x, y) of the 1024 x 1024 form samples the brush gradient: radial
// (mode 0) or linear (mode 1); formBrush and formOffset describe an image tip.
float bristleGradientT(int mode, float x, float y, bool formBrush, float formOffset);

// ---- Drawing aids of the current document ----
// The perspective guides on or off; on switches the ruler and the symmetry off.
void guidesOnOff();
// The ruler on or off; on switches the guides off.
void rulerOnOff();
// Snapping of strokes to the guides (and of stroke starts to the ruler) on or off.
void snapToGuidesOnOff();

// ---- Brush commands ----
extern int cureraser;  // the eraser brush, -1 none
// A new entry copying the current brush, made current and placed in the arrangement; with
// asFolder it becomes the folder of the multi-selection.
void createNewBrush1(bool asFolder);
void createNewBrush2();
// Arrangement numbers of every category made 0 .. n - 1 without gaps or repeats.
void correctBrushesArrange();
void findEraserBrush();
void changeBrushToEraser();
// The dab angle in radians.
float getBrushAngle();
// The dabs of a click that did not move: the main brush's (cm0) and its partner's (cm1, true
// when it painted).
void ifNothingDraw_cm0();
bool ifNothingDraw_cm1();
void showGraphMenuForCircleHard();
// The seed of a click dab: drawn while recording (never dividing by zero), otherwise the one
// stored with the click.
int32_t clickDabSeed(bool recording, int32_t stored, long nowSeconds);
