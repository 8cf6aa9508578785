// Perspective guides of a document: a vanishing point with a horizon, a ground line and a fan of
// lines from the vanishing point; with snap to guides, brush strokes run along the line from their
// start to the vanishing point. Defined in _guides.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"

// strokeStart x while the brush maps its own start point: no snapping then.
inline constexpr float GUIDES_NO_STROKE = -33;

// A line the guides draw, document pixels.
struct _guidesline {
  float x1, y1, x2, y2;
  float alpha;
};

class _guides {
 public:
  int32_t origin[2] = {960, 540};
  int32_t handle3[2] = {480, 810};
  int32_t handle1[2] = {1440, 810};
  int32_t handle2[2] = {960, 910};
  float horizonAngle = 0;
  float groundSpacing = 400;
  float strokeStart[2] = {GUIDES_NO_STROKE, 0};
  float strokeAngle = 0;
  uint8_t snapToGuides = 0;

  void resetPosition();
  void resetToDefault() { resetPosition(); }
  void getMessage(unsigned msg);
  void draw();
  // Holds a stroke point on the line through the stroke's start and the vanishing point.
  void snapPoint(double& x, double& y) const;
  void snapPoint(_point& p) const { snapPoint(p.posX, p.posY); }
  // Starts a stroke at document point (x, y).
  void startStroke(double x, double y);
  // The lines one frame draws for a w x h document with line opacity `opacity` and density d;
  // recomputes the three ground-line handles as the frame does.
  std::vector<_guidesline> frameLines(int w, int h, float opacity, float density);
  // Distance of a document point from the horizon in ground spacings, at least 0.
  double horizonDistance(double x, double y) const;

 private:
  double lastPointer[2] = {0, 0};  // document point of the previous editing message
};
