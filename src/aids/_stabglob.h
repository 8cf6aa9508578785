// Global stabiliser settings and the pointer input-rate measurement.
#pragma once
#include <vector>

#include "brush/_brush.h"

class _stabglob {
 public:
  // One pointer move: screen pixels moved and seconds since the previous move.
  struct sample {
    float distance = 0;
    float seconds = 0;
  };
  // Stored intervals outside these bounds are taken as damaged; the stabiliser divides by them.
  static constexpr float kMinInterval = 0.0005f;
  static constexpr float kMaxInterval = 0.1f;
  static constexpr int kStgVersion = 210;

  bool measureTablet = true;
  bool measureMouse = true;
  std::vector<sample> mouseSamples;
  std::vector<sample> tabletSamples;
  float sinceLastMove = 0;
  float mouseAverage = 0.006f;
  float mouseInterval = 0.006f;
  float mouseSum = 0;
  float mouseCount = 0;
  float tabletAverage = 0.007f;
  float tabletInterval = 0.007f;
  float tabletSum = 0;
  float tabletCount = 0;
  _stabilizer stabilizer;  // the settings of brushes that follow the global stabiliser

  bool loaded = false;     // "Data/stg.dat" was read (first measuring step)
  float lastX = 0, lastY = 0;  // pointer position at the last move

  // Reads / writes "Data/stg.dat"; a missing or short file leaves the values unchanged.
  void load();
  bool save();
  void calcMouseRate();
  // One measuring step: `pen` the pointer is a pen, `penDown` the pen touches the tablet, (x, y)
  // the pointer, `dt` the seconds of the last main-loop step.
  void measure(bool pen, bool penDown, float x, float y, float dt);
  // Copies the fifteen preset fields (for parameters their `max`); strength is not one of them.
  static void stabilToStabil(_stabilizer& to, const _stabilizer& from);
  void confirmGlobStabilizerToAllBrushes();

  // The pen-up handler the input layer installs; the delayed pen-up sends the release through it.
  void (*penUpHandler)(float x, float y) = nullptr;
  // One step of a delayed pen-up of brush b: true when the release was sent.
  bool releaseStep(_brush& b, float dt, bool tabletThreadRunning, float x, float y);
};

extern _stabglob stabglob;
