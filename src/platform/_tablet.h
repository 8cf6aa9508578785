// Tablet input: pen values read through XInput2, normalised by each device's valuator ranges,
// and their conversion into the tablet record `wacom`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class _wacom;

// One valuator's range as the device reports it. Ranges differ between drivers and models
// (0..2047, 0..65535, -64..63, -900..899, ...), so nothing assumes a fixed scale.
struct _valuatorrange {
  int number = -1;  // valuator index on the device, -1 when the device has none
  double min = 0, max = 0;
  bool present() const { return number >= 0 && max > min; }
};

// value mapped to 0..1 over [min, max], clamped.
float valuatorUnit(const _valuatorrange& r, double value);
// value mapped to -1..1 over [min, max] (the middle of the range is 0), clamped.
float valuatorSigned(const _valuatorrange& r, double value);

// What one pen event carries, in the original platform's units: pressure 0..1, tilt x and y
// -1..1, barrel rotation in degrees.
struct _penstate {
  float pressure = 1.0f;
  float tiltX = 0, tiltY = 0;
  float rotationDeg = 0;
  bool pen = false;     // from a tablet tool, not a mouse
  bool eraser = false;  // the eraser end touches
};

// A tablet device as XInput2 lists it.
struct _tabletdevice {
  int id = -1;
  std::string name;
  _valuatorrange pressure, tiltX, tiltY, rotation;
  bool eraser = false;
  // Devices with a pressure valuator are pens; everything else is a mouse.
  bool isPen() const { return pressure.present(); }
  // The pen values of one event from the device's raw valuator values (indexed by number).
  _penstate read(const double* values, const bool* set, int count) const;
};

// A device name that names the eraser end of a pen ("... eraser", "Pen Eraser").
bool tabletNameIsEraser(const std::string& name);

// Pointer subtype as the original platform reports it: 0 plain mouse, 1 tablet point, others
// (proximity) leave the pen flag alone.
constexpr int kSubtypeMouse = 0, kSubtypeTablet = 1, kSubtypeProximity = 2;

// Stores the pen values of one pointer event into w: pressure, pen flag, tilt direction and
// magnitude, rotation.
void wacomFromEvent(_wacom& w, const _penstate& p, int subtype);

// ---- XInput2 reader (_tablet-xi2.cpp) -----------------------------------------------------------
// Opens a second X connection that listens to XInput2 raw device events; false when the server
// has no XInput 2.2 (then every event counts as a mouse).
bool tabletOpen(unsigned long xwindow);
void tabletClose();
// Reads what the X server has queued; cheap when nothing is.
void tabletPoll();
// The state of the latest tablet or mouse motion, as the next pointer event should carry it.
_penstate tabletLatest();

// One step of a two-finger touchpad gesture: magnification is the relative change of the pinch
// since the last step (0.1 = 10 % larger), rotation the change of angle in degrees,
// counter-clockwise positive.
struct _gesturestep {
  float magnification = 0;
  float rotationDeg = 0;
};
// The pinch steps read since the last call (the server must speak XInput 2.4; none otherwise).
std::vector<_gesturestep> tabletTakeGestures();
// A pinch update as the server reports it (scale since the pinch began, clockwise angle delta)
// against the previous update's scale.
_gesturestep gestureStepFromPinch(double previousScale, double scale, double deltaAngleClockwise);
