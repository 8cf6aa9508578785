// The drop-down menus of the menu bar: what each item shows (enabled, checked) from the document
// and interface state, kept apart from drawing so the rules can be checked on their own.
#pragma once

// Items of the Edit menu, top to bottom.
enum _edititem : int {
  EDIT_UNDO = 0, EDIT_REDO, EDIT_COPY, EDIT_COPY_MERGED, EDIT_PASTE, EDIT_CUT, EDIT_TRANSFORM,
  EDIT_FLIP_H, EDIT_FLIP_V, EDIT_SEAMLESS, EDIT_KALEIDOSCOPE, EDIT_COUNT
};
// Items of the Image menu.
enum _imageitem : int {
  IMAGE_COLOR_BALANCE = 0, IMAGE_HUE, IMAGE_GREYSCALE, IMAGE_CANVAS_SIZE, IMAGE_IMAGE_SIZE,
  IMAGE_ROTATE, IMAGE_DOC_SETTINGS, IMAGE_COUNT
};
// Items of the Layer menu.
enum _layeritem : int {
  LAYER_NEW = 0, LAYER_FOLDER, LAYER_MASK, LAYER_DELETE, LAYER_DUPLICATE, LAYER_MERGE_DOWN,
  LAYER_MERGE_NEW, LAYER_APPLY_MASK, LAYER_FILL, LAYER_INVERT, LAYER_CLEAR, LAYER_COUNT
};
// Items of the File menu; the tablet item is built but never shown.
enum _fileitem : int {
  FILE_NEW = 0, FILE_OPEN, FILE_PLACE, FILE_RECENT, FILE_SAVE, FILE_SAVE_AS, FILE_EXPORT,
  FILE_EXPORT_SETTINGS, FILE_VIDEO, FILE_HOTKEYS, FILE_SETTINGS, FILE_LANGUAGE, FILE_EXIT,
  FILE_TABLET, FILE_COUNT
};

// Items of the View menu.
enum _viewitem : int {
  VIEW_RESET = 0, VIEW_FLIP, VIEW_PANEL_SWITCHES, VIEW_TOOLS, VIEW_OPTIONS_BAR, VIEW_BRUSH,
  VIEW_LAYERS, VIEW_PICKER, VIEW_NAVIGATOR, VIEW_CURVE, VIEW_PALETTE, VIEW_LIBRARY, VIEW_SWATCHES,
  VIEW_REFERENCE, VIEW_SCRIPT, VIEW_COLOR_LIBRARY, VIEW_PANEL_1, VIEW_PANEL_2, VIEW_PANEL_3,
  VIEW_WORKSPACES, VIEW_KEY_PRESETS, VIEW_HIDE_PANELS, VIEW_COUNT
};
// The panel a View item switches on and off, -1 for the other items.
int viewItemWindow(int item);

// What the Edit and Image menus look at.
struct _menustate {
  int undoNum = 0;          // records in force in the current document's history
  int undoTop = 0;          // newest record present
  bool selection = false;   // the document has an active selection
  bool clipboard = false;   // the program's or the system's clipboard holds an image
  bool seamless = false;
  bool kaleidoscope = false;
  bool greyscale = false;
};

// The state of the current document and the interface.
_menustate currentMenuState();
bool editItemEnabled(int item, const _menustate& s);
bool editItemChecked(int item, const _menustate& s);
bool imageItemChecked(int item, const _menustate& s);

// Menu window of each bar title, and the bar button of each menu window (-1 when none).
int menuTitleButton(int window);

// Place of a preview of iconW x iconH inside the 64 x 64 box of a recent-files entry.
void recentIconBox(float iconW, float iconH, float& x, float& y, float& w, float& h);
