// The layers panel (window 9, _wnd-layers.cpp): its buttons by number and its margins.
#pragma once

// Buttons of the layers panel; 0 to 2 are the title-bar buttons.
enum : int {
  LBTN_NEW_LAYER = 3,
  LBTN_NEW_FOLDER = 4,
  LBTN_NEW_MASK = 5,
  LBTN_DELETE = 6,
  LBTN_LOCK_ALPHA = 7,     // transparency lock
  LBTN_MERGE = 8,
  LBTN_DUPLICATE = 9,
  LBTN_CLIPPING = 10,
  LBTN_LOCK_POSITION = 11,
  LBTN_MENU = 12,          // the layer context menu
  LBTN_MOVE_UP = 13,
  LBTN_MOVE_DOWN = 14,
  LBTN_CLEAR = 15,
  LBTN_DROP_DOWN = 16,     // merge down
  LBTN_LEAVE_SOLO = 17,
  LBTN_LEAVE_ISOLATE = 18,
  LBTN_COUNT = 19,
};

// Margins of the panel: left (l), inner (r), button (k) and bottom (b).
// pending: the interface's own margins once the interface keeps them
constexpr float kLayersLeftMargin = 4, kLayersInnerMargin = 2, kLayersButtonMargin = 4, kLayersBottomMargin = 4;
constexpr float kLayersButtonSize = 16;
// The list starts this far below the title bar.
constexpr float kLayersListTop = 62;
