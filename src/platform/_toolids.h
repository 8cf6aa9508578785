// Tools: what a pointer press does is decided by `maintool` (the tool the user chose) and `tool`
// (the interaction state: the chosen tool while the canvas has the pointer, an interface value
// while a window, a drag or a key holds it). Both share the one number space below.
// The tool choosers are declared in windows/_tools.h; the shortcut commands that switch tools are
// in windows/_keycommands.cpp.
#pragma once
#include <atomic>

// ---- Tools a user chooses (values of `maintool`, and of `tool` while that tool acts) ----
inline constexpr int TOOL_BRUSH = 1;  // the eraser is the brush with an eraser brush chosen
inline constexpr int TOOL_HAND = 2;   // also the temporary pan held by its key
inline constexpr int TOOL_MOVE_LAYER = 14;       // also a temporary layer move held by its key
inline constexpr int TOOL_COLOR_PICKER = 15;     // also a temporary pick held by its key
inline constexpr int TOOL_INTERFACE_COLOR = 27;  // recolours windows instead of painting
inline constexpr int TOOL_WAND_NEW = 28;
inline constexpr int TOOL_WAND_SUBTRACT = 29;  // note: subtract 29, add 30
inline constexpr int TOOL_WAND_ADD = 30;
inline constexpr int TOOL_WAND_INTERSECT = 110;
inline constexpr int TOOL_TRANSFORM = 33;
inline constexpr int TOOL_RECT_NEW = 36;
inline constexpr int TOOL_RECT_ADD = 37;  // note: add 37, subtract 38
inline constexpr int TOOL_RECT_SUBTRACT = 38;
inline constexpr int TOOL_RECT_INTERSECT = 109;
inline constexpr int TOOL_LASSO_NEW = 39;
inline constexpr int TOOL_LASSO_SUBTRACT = 40;  // note: subtract 40, add 41
inline constexpr int TOOL_LASSO_ADD = 41;
inline constexpr int TOOL_LASSO_INTERSECT = 108;
inline constexpr int TOOL_FILL = 42;
inline constexpr int TOOL_GRADIENT = 43;
inline constexpr int TOOL_ZOOM = 58;  // also the temporary drag zoom held by its key
inline constexpr int TOOL_CROP = 64;
inline constexpr int TOOL_COLOR_CORRECTION = 80;
inline constexpr int TOOL_TOOLTIP = 84;
inline constexpr int TOOL_TEXT = 96;

// ---- Interaction states (values of `tool` only) ----
inline constexpr int TOOL_ROTATE_VIEW = 3;
inline constexpr int TOOL_OVER_WINDOW = 4;  // pointer over a window, a caption drag, or a pop-up open
inline constexpr int TOOL_WINDOW_RESIZE = 5;  // right or bottom edge, lower right corner
inline constexpr int TOOL_WINDOW_ZOOM = 6;
inline constexpr int TOOL_SLIDER_DRAG = 7;
inline constexpr int TOOL_SLIDER_RANGE_DRAG = 8;
inline constexpr int TOOL_CURVE_POINT_DRAG = 9;
inline constexpr int TOOL_CURVE_IN_HANDLE_DRAG = 10;
inline constexpr int TOOL_CURVE_OUT_HANDLE_DRAG = 11;
inline constexpr int TOOL_CURVE_RESIZE = 12;
inline constexpr int TOOL_LIST_THUMB_DRAG = 13;
inline constexpr int TOOL_PICKER_AREA_DRAG = 16;
inline constexpr int TOOL_PICKER_RING_DRAG = 17;
inline constexpr int TOOL_TEXT_INPUT = 18;
inline constexpr int TOOL_FIT_PREVIEW = 19;
inline constexpr int TOOL_LAYER_DRAG = 20;
inline constexpr int TOOL_GRADIENT_STOP_DRAG = 21;
inline constexpr int TOOL_GRADIENT_STOP_COLOR = 22;
inline constexpr int TOOL_GRADIENT_ADD_STOP = 23;
inline constexpr int TOOL_GRADIENT_STRIP = 24;
inline constexpr int TOOL_GUIDE_DRAG = 25;   // a guides handle is dragged
inline constexpr int TOOL_GUIDE_HOVER = 26;  // the pointer rests on a guides handle
inline constexpr int TOOL_WINDOW_RESIZE_LEFT = 31;  // left edge, lower left corner: grows leftwards
inline constexpr int TOOL_MARGIN_RESIZE = 32;
inline constexpr int TOOL_TRANSFORM_HANDLE = 34;
inline constexpr int TOOL_TRANSFORM_ROTATE = 35;
inline constexpr int TOOL_DEFINE_KEY = 44;        // a shortcut-table entry waits for its keys
inline constexpr int TOOL_DEFINE_BRUSH_KEY = 45;
inline constexpr int TOOL_BRUSH_DRAG = 46;        // brush, brush selection or folder in the list
inline constexpr int TOOL_CARRY_SLIDER = 49;      // controls carried into a custom window
inline constexpr int TOOL_CARRY_BUTTON = 50;
inline constexpr int TOOL_CARRY_BRUSH = 53;
inline constexpr int TOOL_CARRY_CHECK = 54;
inline constexpr int TOOL_CARRY_TOGGLE = 55;
inline constexpr int TOOL_CARRY_PICKER = 85;
inline constexpr int TOOL_SLIDER_DISABLE = 59;
inline constexpr int TOOL_LAYER_HIGHLIGHT = 60;
inline constexpr int TOOL_BRUSH_RESIZE = 61;
inline constexpr int TOOL_PICKER_LIMIT_DRAG = 67;  // a zoom handle of a colour picker
inline constexpr int TOOL_DEFINE_SLIDER_MINUS = 68;
inline constexpr int TOOL_DEFINE_SLIDER_PLUS = 69;
inline constexpr int TOOL_DEFINE_SLIDER_DIGITS = 70;
inline constexpr int TOOL_SLIDER_MINUS = 71;
inline constexpr int TOOL_SLIDER_PLUS = 72;
inline constexpr int TOOL_BRUSH_GROUP_DIVIDER = 73;
inline constexpr int TOOL_LIST_COAST = 74;        // a list coasts with the inertial scroller
inline constexpr int TOOL_CENTER_OFFSET = 75;
inline constexpr int TOOL_RULER_HOVER = 76;  // the pointer rests on a ruler handle
inline constexpr int TOOL_RULER_DRAG = 77;   // a ruler handle is dragged
inline constexpr int TOOL_LAYER_PICK = 78;
inline constexpr int TOOL_MOVE_DUPLICATE = 79;
inline constexpr int TOOL_FAST_RULER = 81;  // the ruler is drawn anew while Shift or Ctrl is held
inline constexpr int TOOL_COLOR_LIBRARY_DRAG = 82;
inline constexpr int TOOL_DEFINE_COLOR_KEY = 83;
inline constexpr int TOOL_RULER_STATES = 88;  // the ruler set-up picker
inline constexpr int TOOL_SELECTION_DRAG = 89;
inline constexpr int TOOL_TAB_DRAG = 90;
inline constexpr int TOOL_TEXTURE_DRAG = 91;
inline constexpr int TOOL_TEXTURE_FOLDER_DRAG = 92;
inline constexpr int TOOL_LIST_ENTRY_REST = 97;   // pointer rests on a draggable list entry
inline constexpr int TOOL_LIST_SCROLL = 98;       // hand key held over a list
inline constexpr int TOOL_LIST_BUTTON_HELD = 99;  // a list's arrow or track is held
inline constexpr int TOOL_FORM_FOLDER_DRAG = 100;
inline constexpr int TOOL_FORM_DRAG = 101;
inline constexpr int TOOL_BRUSH_GROUP_TAB_DRAG = 111;
inline constexpr int TOOL_BRUSH_GROUP_SEPARATOR_DRAG = 112;

// ---- The tool globals ----
extern int maintool;  // the chosen tool, TOOL_BRUSH at start
// The interaction state. Atomic because the stroke thread's point conversion reads it while the
// main thread changes it.
extern std::atomic<int> tool;
extern int toolcursor;  // cursor-table index of the chosen tool's cursor
extern int prevtool;    // the tool to return to when free transform ends
extern int prevtoolcursor;  // and its cursor
