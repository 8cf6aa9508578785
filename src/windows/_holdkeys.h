// Spring-loaded tool shortcuts: a tool key held longer than half a second switches the tool only
// until it is released.
#pragma once

class _holdkeys {
 public:
  int index = 0;          // table entry (or brush) whose shortcut started the hold
  float held = 0;         // seconds held so far
  bool active = false;
  int savedMaintool = 0, savedToolcursor = 0, savedBrush = 0;
  bool isBrush = false;

  static constexpr float kHoldSeconds = 0.5f;

  void set(int entry);
  void setBru(int brush);
  // Every main-loop step: adds the frame time and, once the shortcut is released after a long
  // hold, returns to the saved tool.
  void calculate();
};

extern _holdkeys holdkeys;
