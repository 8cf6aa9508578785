// The slider: one numeric setting of some component, chosen by the slider's type id alone.
// The value model and the type-id bindings are in _polzun.cpp; the pointer handling and the
// drawing in _polzun-draw.cpp.
#pragma once
#include <cstdint>
#include <string>

#include "brush/_property.h"
#include "library/_gradientmini.h"
#include "platform/_globalMATH.h"
#include "ui/_button.h"
#include "platform/_keyids.h"

struct _control;

class _polzun {
 public:
  // Rectangle in the owning window's units; off screen until the window places it.
  float w = 10, h = 10, x = 0, y = -10000;
  uint8_t symmetric = 0;           // two handles on either side of the centre 0.5
  uint8_t entryOnDoubleClick = 0;  // set by draw: the compact form opens the entry on a double click
  int32_t valueRect[4] = {0, 0, 0, 0};  // x1, y1, x2, y2 of the value text, written by draw
  uint8_t gradientTrack = 0;
  _gradientmini gradient;
  uint8_t frameFlag = 0;
  uint8_t showMarkers = 0;
  uint8_t flatTrack = 0;
  uint8_t numericEntry = 1;
  _definekeybase hotkeys[3];
  float hotkeySpeed = 50;
  uint8_t hotkeyFlags[2] = {0, 0};
  uint8_t propertiesMenu = 1;
  uint8_t integerText = 0;
  int32_t compactHeight = 24;
  int32_t glowLeft = 0, glowExtraHeight = 0;
  int16_t window = -100;
  int32_t typeId = -101;
  float trackLength = 50;
  float lowerPos = 0.4f;
  float knobPos = 0.9f;
  std::wstring label;
  _button buttons[5];  // [0] toggle, [1] dynamics controller, [2] right end; [3], [4] unused
  uint8_t highlight = 0;
  _property prop{1, 1, 0, 1};  // copy of the bound setting, refreshed by calculateParam
  float trackX = 0, trackY = 0, trackW = 0, trackH = 0, knobX = 0, handleX = 0;
  float power = 1.0f;
  uint8_t hasToggleButton = 0, hasControllerButton = 0, hasRightButton = 0;
  uint8_t showText = 1;
  uint8_t smallText = 0;
  uint8_t noRangeHandle = 0;
  float lastTrackLength = 0;
  int32_t wideThreshold = 300;
  float valueOffset = 0;  // subtracted from the shown value (Lab a and b show -128..127)
  uint8_t enabled = 1;
  int32_t controlIndex = -102;
  uint8_t customCopy = 0;  // a copy in a user panel
  _rgbaf colour, fillColour;

  _polzun();

  // ---- Value model and bindings (_polzun.cpp) ----
  // Writes v into the bound setting with the type's clamps, snaps and immediate side effects.
  void setParam(float v);
  // Writes v into the lower value of the bound setting (types with a range only).
  void setParamMin(float v);
  // Copies the bound setting into `prop` and places the knob and the range handle.
  void calculateParam();
  // The expensive follow-up once a drag, an entry or a hot-key change ends; true only for 177.
  bool onEndMove();
  // The brush dynamics-control slot of a brush slider; 0 for every other type.
  int getCtrlNum() const;
  // Icon of the controller button for the sources switched on in `c`.
  static int getIconForPolzun(const _control* c);

  // ---- Pointer and drawing (_polzun-draw.cpp) ----
  void getMessage(unsigned msg);
  void draw();
  // Size of the slider's square buttons for its rectangle.
  static float buttonSize(float w, float h);
  // The value a value drag gives for the pointer at screen x `px` (Shift already applied).
  float dragValue(float px, bool cmdSnap) const;
};

// Track position t (0..1) of a value on a track with this limit and exponent, and back.
float polzunKnobPos(float value, float limit, float power);
