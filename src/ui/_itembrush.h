// One entry of the brush list (window 11): a brush, a folder entry or a separator of `brushf`,
// and the geometry rules of the list's rows and grid, kept apart from drawing so that layout and
// hit tests run without a GL context.
//   _itembrush.cpp         an entry's drawing and messages
//   _sheet-brushes.cpp     the list's layout, messages and choice
#pragma once
#include <cstdint>
#include <string>

#include "platform/_globalMATH.h"

// Whole-library geometry of the brush list.
inline constexpr float BRUSH_HIDDEN_X = -1000;  // an entry not shown this layout
inline constexpr float BRUSH_GRID_CELL = 40;     // narrowest grid column
inline constexpr float BRUSH_SHORTCUT_MIN_WIDTH = 130;  // narrower rows show no shortcut
// The frame a brush's icon is drawn in; it stands for the icon until brush icons are loaded.
inline constexpr int BRUSH_ICON_FRAME = 125, BRUSH_ICON_FRAME_LEAD = 126;

// Row height of row-size mode `mode` for rows `width` wide; -1 for a mode that keeps the height.
float brushRowHeight(int mode, float width);
// Grid columns for a list `width` wide: at least one, so a narrow docked list still lays out.
int brushGridColumns(float width);
// The shortcut text a row `rowWidth` wide shows for a brush's keys (" [A+B]"); empty when the row
// is too narrow or the brush has no key with a name.
std::wstring brushShortcutText(const int32_t keys[4], float rowWidth);
// A separator with this name is drawn as a plain line, without a caption.
bool separatorIsPlainLine(const std::wstring& name);

class _itembrush {
 public:
  float x = 0, y = -10000, w = 1, h = 1;  // list units
  bool hover = false;
  int32_t owner = 0;
  _rgbaf colour;
  bool gridCell = false;
  float nameX = 0, nameY = 0;  // where the name was last drawn: the rename field is placed there
  int32_t brushIndex = 0;
  int32_t listIndex = 0;

  bool shown() const { return x != BRUSH_HIDDEN_X; }
  // The current-brush capsule at the right edge: the current brush and its partner, and a closed
  // folder that holds the current brush.
  bool showsCurrentCapsule() const;
  void draw();
  void drawFolder();
  void drawSeparator();
  // One entry's messages; true for a press, a release after a press inside, or a long press.
  bool getMessage(unsigned msg, int brushIndex);
};
