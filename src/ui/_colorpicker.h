// The hue-ring colour picker: a ring of hues around a square or a triangle in which saturation and
// brightness are picked, with an optional zoom window onto part of that range. Geometry, picking
// and the pointer are in _colorpicker.cpp, the drawing in _colorpicker-draw.cpp.
#pragma once
#include <cstdint>

class _colorpicker {
 public:
  uint8_t enabled = 1;
  // Zoom window in picker coordinates: x is saturation, y runs from the top (0 full brightness)
  // to the bottom (1 black).
  float xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  uint8_t limitsOn = 0;  // the zoom window is in force
  uint8_t zoomed = 0;    // the inner area shows only the zoom window (off while a handle is used)
  uint8_t triangle = 0;  // inner area is a triangle, otherwise a square
  uint8_t showHsv = 0, showRgb = 0, showLab = 0;  // slider groups shown below the picker
  float swatchX = 0, swatchY = 0;
  float cx = 110, cy = 110;
  float outerRadius = 90, innerRadius = 78;  // the hue ring lies between them
  float innerSize = 0;                       // half the side of the inner square
  int32_t window = -1;                       // owning window
  float hue = 0, sat = 0, val = 0;           // degrees 0..360, 0..1, 0..1

  // Messages 512, 513 and 514 of the owning window; the pointer comes from mousex, mousey.
  void getMessage(unsigned msg);
  void draw();
  // Re-centres the zoom window on the current point, keeping its size and staying inside 0..1.
  void sdvigLims();

  // ---- Geometry (window units) ----
  struct _pt {
    float x = 0, y = 0;
  };
  // Ring width for a window W units wide.
  static float ringWidth(float W);
  // Centre, radii and inner size for a window of W x H units with top inset T, bottom reserve M
  // and the room R kept for the slider rows.
  void layout(float W, float H, float T, float M, float R);
  // Triangle corners: the tip P (pure hue), the upper-left U (white) and the lower-left D (black).
  void triangleCorners(_pt& P, _pt& U, _pt& D) const;
  // Hue under a pointer offset (dx, dy) from the centre, y pointing down: grows clockwise, 60
  // straight above.
  static float hueAt(float dx, float dy);
  // Where picker coordinates (x saturation, y from the top) lie in the full inner area.
  _pt innerPoint(float x, float y) const;
  // Picker coordinates of a point of the inner area; a point outside is brought onto its edge.
  // False for a triangle too small to pick from.
  bool innerCoords(float px, float py, float& x, float& y) const;
  // Zoom handle k (1 xMin, 2 xMax, 3 yMin, 4 yMax): centre and size for a drawing scale s.
  void handleRect(int k, float s, float& x, float& y, float& w, float& h) const;
  // The handle under (px, py), 0 none.
  int handleAt(float px, float py, float s) const;
  // Writes picker coordinate (x, y) into the limit k, keeping 0.1 between each pair.
  void setLimit(int k, float x, float y);
  // Picks the inner-area point (px, py) into sat and val, through the zoom window when it is on.
  bool pickInner(float px, float py);

 private:
  bool insideInner(float px, float py) const;
};
