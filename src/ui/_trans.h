// Copies of controls in the user panels (windows 23, 27, 28): the transfer of a control dragged
// in while a panel is customised, the slots and source tables of the copies, the redraw coupling
// between copies and their sources, and the brush buttons' brushes across a library reload.
#pragma once
#include <cstdint>

// Slots of a user panel.
inline constexpr int CUSTOM_FIRST_BUTTON = 4;   // 0..2 the title bar, 3 the customising switch
inline constexpr int CUSTOM_FIRST_BRUSH = 50;   // brush buttons 50..99
inline constexpr int CUSTOM_BUTTONS = 100;
inline constexpr int CUSTOM_SLOTS = 50;         // check items, check buttons and sliders each
inline constexpr int CUSTOM_TABLE = 200;        // source tables: buttons, then 100 + check items, 150 + check buttons
inline constexpr int CUSTOM_BRUSH_SIDE = 26;
// Kinds of the copy pressed last.
inline constexpr int CUSTOM_PRESS_BUTTON = 1, CUSTOM_PRESS_CHECK = 2, CUSTOM_PRESS_TOGGLE = 3;

class _trans {
 public:
  int32_t srcIndex = -1;    // the dragged control's index in its window; a brush: the brush index
  // The copy pressed last (kind 1 button, 2 check item, 3 check button, -1 none) and its source
  // index. While a control is carried they hold its width and height.
  int32_t pressKind = -1;
  int32_t pressIndex = -1;
  int32_t grabX = 0, grabY = 0;  // pointer minus the control's top left at the grab, pixels
  int32_t srcWnd = -1;           // source window of the transfer, -1 none

  // Every left release: a carried control dropped inside the panel being customised is added.
  void onLbuttonUp();
  bool isPressed(int kind, int index) const { return pressKind == kind && pressIndex == index; }
  void addButton();
  void addCheack();
  void addCheackbtn();
  void addPolzun();
  void addBrushbtn();
  void addColorpicker();
  // Each frame before the windows are drawn: copies and their sources are redrawn together.
  void cusRedrawAllWnds();
  // Marks the panels that show copies of window id's controls dirty; true when one was.
  bool cusRedraw(int id);
  // Marks the shown sources of panel id's copies dirty.
  void cusRedrawBack(int id);
  // Around a reload of all brushes: brush buttons keep their brush by its unique id, and lose it
  // when the brush is gone.
  void reloadBrushesPush();
  void reloadBrushesPop();
};
