// The colour library panel (window 62, _wnd-colorlib.cpp): its buttons and drop-down lists by
// number. The list's entries and their rules are in ui/_collibsheet.h.
#pragma once

// Buttons of the panel; 0 to 2 are the title-bar buttons.
enum : int {
  COLLIB_BTN_NEW_COLOR = 3,
  COLLIB_BTN_NEW_FOLDER = 4,
  COLLIB_BTN_DELETE = 5,
  COLLIB_BTN_UP = 6,
  COLLIB_BTN_DOWN = 7,
  COLLIB_BTN_GRID = 8,      // shown pressed while the list is in rows
  COLLIB_BTN_MENU = 9,      // the library menu
  COLLIB_BTN_SHORTCUT = 10, // a key combination for the current entry
  COLLIB_BTN_COUNT = 11,
};

// The drop-down lists the panel opens (their combo ids): the library menu, then the add-or-replace
// choices of an ASE import and of loading a library file.
enum : int { COLLIB_MENU_MAIN = 0, COLLIB_MENU_ASE = 1, COLLIB_MENU_LOAD = 2 };
// The library menu's entries in order; "Ungroup" only while the current entry is a folder.
enum : int {
  COLLIB_MENU_RENAME = 0, COLLIB_MENU_OPEN, COLLIB_MENU_SAVE, COLLIB_MENU_IMPORT_ASE, COLLIB_MENU_FACTORY,
  COLLIB_MENU_UNGROUP
};
bool collibMenuOffersUngroup();
