// Push buttons, check boxes (also menu items and drop-down entries) and toggle buttons: plain
// records embedded in their window, polled with every message the window receives.
#pragma once
#include <cstdint>
#include <string>

#include "platform/_globalMATH.h"

class _button {
 public:
  int32_t tooltipKey = -1;
  int32_t iconInset = 0;     // margin around a plainly textured icon
  bool smallIcon = false;
  float w = 1, h = 1, x = 0, y = -10000;  // an unplaced button stays off screen
  bool pressed = false, hover = false;
  int32_t icon = 1;
  int32_t iconPressed = -1;  // -1: the same icon
  bool toggle = false;       // a press flips `pressed` instead of setting it
  int32_t owner = 0;
  bool enabled = true;
  _rgbaf iconColor, toggledColor, frameColor, initFrameColor, captionColor;
  bool noFrame = false, shadedIcon = false, showCaption = false;
  std::wstring caption;
  bool frameOnlyHover = false, prevHover = false, noFrameUnpressed = false, largeIcon = false;
  int32_t controlIndex = 0;  // -1: cannot be carried into a custom window
  int32_t tipIndex = -1;     // the tooltip's number for a button whose controlIndex is -1
  bool centredCaption = true;

  _button();
  // True when this message clicked the button.
  bool getMessage(unsigned msg);
  void draw();
  // draw() while enabled; otherwise greyed: the icon alone, faint, because the button's command
  // is not there yet.
  void drawByState();
};

class _cheack {
 public:
  float w = 1, h = 1, x = 0, y = -10000;
  int32_t owner = 0;
  std::wstring caption = L" ";
  int32_t shortcutKey = -1;  // tooltip key; in menus the shortcut entry shown as hot keys
  bool hover = false;
  bool pressed = false;      // the ticked look
  int32_t icon = -1;         // 107 is drawn at the right end
  _rgbaf textColor, frameColor;
  bool toggle = true;
  bool raisedFrame = false, rightAligned = false;
  bool enabled = true;
  _rgbaf itemColor{-1, 0, 0, 0};  // first component -1: none
  int32_t textIndent = 2;
  int32_t controlIndex = 0;

  _cheack();
  bool getMessage(unsigned msg);
  void draw();
};

class _cheackbtn {
 public:
  float w = 1, h = 1, x = 0, y = -10000;
  int32_t owner = 0;
  float captionScale = 1.0f;
  float captionGap = 16.0f;
  _rgbaf onColor;
  std::wstring caption;
  int32_t tooltipKey = -1;
  _rgbaf ringColor, captionColor;
  bool hover = false;
  bool state = false;
  _button btn;
  _rgbaf offColor;
  int32_t controlIndex = 0;
  bool enabled = true;

  _cheackbtn();
  bool getMessage(unsigned msg);
  void draw();
  void takeResult() {}
};

// Observation point for tests: when set, every window, margin and control that receives a
// message reports it (who: "wnd", "marg", "button", "cheack", "cheackbtn"; index: window id,
// margin index or control position; msg; clicked for controls), and every window as it is built
// (who "create", msg 0). Null in the application.
extern void (*uiMessageTrace)(const char* who, int owner, int index, unsigned msg, bool clicked);
