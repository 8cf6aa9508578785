// Tablet values normalised into the tablet record `wacom` (the XInput2 reader is in _tablet-
// xi2.cpp).
#include "platform/_tablet.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/_wacom.h"

// A range whose max is not above its min (or has NaN bounds) gives 0 instead of dividing by zero;
// for 0..2047, a value of 1024 gives about 0.5.
float valuatorUnit(const _valuatorrange& r, double v) {
  if (!(r.max > r.min)) return 0.0f;
  return float(std::clamp((v - r.min) / (r.max - r.min), 0.0, 1.0));
}

// Maps min to -1 and max to 1. For -64..63, a value of 0 gives 2 * 64 / 127 - 1, about 0.008.
float valuatorSigned(const _valuatorrange& r, double v) {
  if (!(r.max > r.min)) return 0.0f;
  return float(std::clamp(2.0 * (v - r.min) / (r.max - r.min) - 1.0, -1.0, 1.0));
}

// Only valuators the device has and this event set are read. Pressure that is not read stays at
// the default of 1, and tilt and rotation stay at 0.
_penstate _tabletdevice::read(const double* values, const bool* set, int count) const {
  _penstate p;
  p.pen = isPen();
  p.eraser = eraser;
  auto has = [&](const _valuatorrange& r) { return r.present() && r.number < count && set[r.number]; };
  if (has(pressure)) p.pressure = valuatorUnit(pressure, values[pressure.number]);
  if (has(tiltX)) p.tiltX = valuatorSigned(tiltX, values[tiltX.number]);
  if (has(tiltY)) p.tiltY = valuatorSigned(tiltY, values[tiltY.number]);
  // The barrel wheel spans one turn over its range, centred on 0 degrees.
  if (has(rotation)) p.rotationDeg = valuatorSigned(rotation, values[rotation.number]) * 180.0f;
  return p;
}

// Matches without regard to case, so "Pen Eraser" lowercases to "pen eraser" and matches.
bool tabletNameIsEraser(const std::string& name) {
  std::string s = name;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s.find("eraser") != std::string::npos;
}

void wacomFromEvent(_wacom& w, const _penstate& p, int subtype) {
  constexpr double kTwoPi = 6.283185307179586, kPi = 3.141592653589793;
  w.pressure = std::clamp(p.pressure, 0.0f, 1.0f);
  if (subtype == kSubtypeTablet) w.penInput = 1;
  else if (subtype == kSubtypeMouse) w.penInput = 0;
  float tx = p.tiltX;
  // A pen tilted exactly along x would divide by zero.
  float ty = p.tiltY == 0.0f ? 0.001f : p.tiltY;
  // atan gives -π/2..π/2, the loops move it into 0..2π, and a negative ty then adds π. For tx -0.5
  // and ty 0.5, atan(-1) is -π/4, which becomes 7π/4.
  float dir = float(std::atan(tx / ty));
  // tiltSeen latches on the first nonzero x tilt. Until then, direction, magnitude and rotation
  // are forced to 0 below, so a device without tilt reports zeros.
  if (!w.tiltSeen && tx != 0.0f) w.tiltSeen = 1;
  while (dir > kTwoPi) dir -= float(kTwoPi);
  while (dir < 0) dir += float(kTwoPi);
  if (ty < 0) dir += float(kPi);
  w.tiltDirection = dir;
  // The larger tilt axis, scaled to degrees: a tilt of 0.25 gives 45.
  w.tiltMagnitude = std::max(std::fabs(tx), std::fabs(ty)) * 180.0f;
  // Degrees become radians with the sign flipped, plus 3π. A rotationDeg of 0 gives 3π, and 90
  // gives 2.5π.
  w.rotation = float(kTwoPi * p.rotationDeg / -360.0 + 3.0 * kPi);
  if (!w.tiltSeen) {
    w.tiltDirection = 0;
    w.tiltMagnitude = 0;
    w.rotation = 0;
  }
  if (subtype == kSubtypeTablet) w.cursorKind = p.eraser ? 1 : 0;
}

// The step is relative to the previous update: 1.2 then 1.5 gives 0.25. A non-finite or
// non-positive scale leaves magnification at 0.
_gesturestep gestureStepFromPinch(double previousScale, double scale, double deltaAngleClockwise) {
  _gesturestep g;
  if (std::isfinite(scale) && std::isfinite(previousScale) && scale > 0 && previousScale > 0)
    g.magnification = float(scale / previousScale - 1.0);
  // The server counts the angle clockwise; the view's rotation step counts counter-clockwise.
  if (std::isfinite(deltaAngleClockwise)) g.rotationDeg = float(-deltaAngleClockwise);
  return g;
}
