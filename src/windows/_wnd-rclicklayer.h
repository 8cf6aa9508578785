// The layer context menu (window 47, _wnd-rclicklayer.cpp): its items by number and how the
// layers panel opens it.
#pragma once

enum : int {
  LMENU_NEW_LAYER = 0,
  LMENU_NEW_FOLDER = 1,
  LMENU_DUPLICATE = 2,       // on a mask: switches the mask off or on
  LMENU_MERGE = 3,
  LMENU_LOCK_ALPHA = 4,      // the current layer only
  LMENU_NEW_MASK = 5,
  LMENU_CLIPPING = 6,
  LMENU_LOCK_POSITION = 7,   // the current layer only
  LMENU_DELETE = 8,
  LMENU_SELECT = 9,          // a lone folder: ungroup
  LMENU_SELECT_ADD = 10,     // a lone folder: merge the folder
  LMENU_SELECT_SUBTRACT = 11,
  LMENU_RENAME = 12,
  LMENU_MERGE_VISIBLE = 13,
  LMENU_MASK_OR_GROUP = 14,  // a lone mask: applied; otherwise the selection into a folder
  LMENU_FLIP_H = 15,
  LMENU_FLIP_V = 16,
  LMENU_CLEAR = 17,
  LMENU_DROP_DOWN = 18,
  LMENU_RESET_TAGS = 19,
  LMENU_TAG_COLOUR = 20,
  LMENU_EXPORT = 21,
  LMENU_SOLO = 22,
  LMENU_ISOLATE = 23,
  LMENU_SELECT_INTERSECT = 24,
  LMENU_COUNT = 25,
};

// The menu's height for the current layer: a mask layer, the number of selected layers, a lone
// selected folder, a selected layer with a colour tag of its own.
int layerMenuHeight(bool mask, int bundleSize, bool singleFolder, bool tagged);
// False for the items whose command is not built yet (drawn greyed).
bool layerMenuItemBuilt(int item);
// Lays the menu out and opens it at (x, y), or centred there.
void openLayerMenu(int x, int y, bool centred);
void closeLayerMenu();
// The rename field of the layers panel over the current layer's row, text input started.
void startLayerRename();
// Scrolls the layer list so that the slot's row is in view.
void showLayerRow(int slot);
