// Ruler of a document: a straight line, an ellipse or two- and three-point perspective that bends
// brush strokes onto itself. Geometry, snapping and handle editing are in _ruler.cpp, drawing in
// _ruler-draw.cpp; the perspective guides and the Shift line are in _guides.h and _shiftdraw.h.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"

// Ruler kinds.
inline constexpr int RULER_LINE = 0, RULER_ELLIPSE = 1, RULER_PERSP2 = 2, RULER_PERSP3 = 3;
// Handle hit radius in screen pixels (times the interface scale) and its limits in document pixels.
inline constexpr float HANDLE_HIT_PX = 8, HANDLE_HIT_MIN = 1, HANDLE_HIT_MAX = 2000;

// Hit radius of an on-canvas handle at the view zoom, document pixels (whole pixels).
int handleHitRadius(float uiScale, float zoom);
// The pointer mapped into the document lies within r of (x, y), r included.
bool mouseinCircle(int x, int y, int r);

// A line the ruler draws, document pixels; colour on the 0..1 scale.
struct _rulerline {
  float x1, y1, x2, y2;
  float alpha;
  _rgbaf colour;
};
// A handle the ruler draws: size 1 full, 0.5 half.
struct _rulerhandle {
  float x, y, size;
};

class _ruler {
 public:
  float ellipseCenter[2] = {800, 800};
  float ellipseAxisA[2] = {900, 800};
  int32_t shiftDirection = 0;   // family chosen by key: 0, 1, 2; -1 chosen automatically
  int32_t fastRulerState = -1;  // -1 none, 0 waiting for the first point, 1 first point placed
  int32_t rulerKind = RULER_LINE;
  float linePoint1[2] = {800, 800}, linePoint2[2] = {900, 800};
  float dragPointer[2] = {0, 0};
  uint8_t enabled = 0;
  float strokeAnchor[2] = {0, 0};  // start of the current stroke, the reference of all snapping
  float ellipseAxisB[2] = {800, 700};
  uint8_t snapSuspended = 0;  // the ruler maps the pointer itself: no snapping
  int32_t lineFamily = -1;    // family of the current perspective stroke, -1 none yet
  // The perspective set, in this order (the ruler set-ups store them so).
  _vec2d perspCenter, vanish1, vanish1Handle1, vanish1Handle2, vanish2, vanish2Handle1, vanish2Handle2,
      verticalHandle, vanish3, vanish3Handle1, vanish3Handle2, rotateHandle;
  // Perspective point i of the order above.
  _vec2d& perspPoint(int i);

  // ---- Placement ----
  void resetPosition();
  void resetPositionLocal();

  // ---- Snapping of stroke points ----
  void calculateCircle(double& x, double& y);
  void calculateCircle(_point& p) { calculateCircle(p.posX, p.posY); }
  bool calculatePerspective(double& x, double& y);
  bool calculatePerspective(_point& p) { return calculatePerspective(p.posX, p.posY); }
  void calculateCircleForce(double& x, double& y, float ax, float ay);
  // The perspective input of the per-dab dynamics: 1 - the control's distance curve at how far
  // along the ruler the dab lies.
  float calculateGuidesPerspective(int control, double x, double y);
  // The value before the curve, in [0, 0.999].
  double guidesPerspectiveValue(double x, double y);

  // ---- Editing ----
  void getMessage(unsigned msg);
  bool shiftFastRulerGetMessage(unsigned msg);
  bool shiftFastRulerKeyb(bool keyDown);
  void changeShiftDirection();
  int mouseInSome2or3PointPersp();
  void rotate23points();
  // Moves the captured handle to the document point (px, py); shift: angle stepping.
  void dragHandle(int handle, double px, double py, bool shift);

  // ---- Drawing ----
  void draw();
  // The lines and handles one frame draws, with the pointer at document point (px, py).
  void frameLines(double px, double py, bool ghostAllowed, std::vector<_rulerline>& lines,
                  std::vector<_rulerhandle>& handles);

 private:
  // Anchors a new stroke at document point (x, y), pulled onto the ruler when close.
  void anchorStroke(double x, double y);
  void ellipseMap(double& x, double& y, double ax, double ay) const;
  void stepAngle(float pivotX, float pivotY, float& hx, float& hy, double px, double py);
};
