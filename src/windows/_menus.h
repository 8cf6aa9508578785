// The drop-down menus of the menu bar: what each item shows (enabled, checked) from the document
// and interface state, kept apart from drawing so the rules can be checked on their own.
//
// Defined in:
//   _menus.cpp         the drop-down menus
//   _menus-recent.cpp  the recent-files list, window 69
#pragma once
#include <string>

class _wnd;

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
// The panel the View menu item with shortcut entry `entry` shows or hides, while that item is
// enabled; -1 for any other entry.
int viewPanelOfEntry(int entry);
// The name the View menu gives window n, empty when the menu does not list it.
std::wstring viewMenuName(int window);

// Items of the Selection menu.
enum _selectionitem : int {
  SELECT_DESELECT = 0, SELECT_RESELECT, SELECT_INVERT, SELECT_ALL, SELECT_HIDE, SELECT_AUTOHIDE,
  SELECT_REFINE, SELECT_QUICK_MASK, SELECT_FORM, SELECT_TEXTURE, SELECT_COLOR_RANGE, SELECT_COUNT
};
// Items of the Other menu.
enum _otheritem : int {
  OTHER_HELP = 0, OTHER_ABOUT, OTHER_UPDATE, OTHER_STATISTICS, OTHER_ANIMATION, OTHER_GUIDES,
  OTHER_SNAP, OTHER_RESET, OTHER_LOAD_UI, OTHER_SAVE_UI, OTHER_COUNT
};
// Items of the Filters menu.
enum _filteritem : int {
  FILTER_BLUR = 0, FILTER_SHARPEN, FILTER_LUMA_ALPHA, FILTER_LIQUIFY, FILTER_COLOR_CORRECTION,
  FILTER_COUNT
};

// What the menus look at, gathered once per drawing or message.
struct _menustate {
  bool document = false;    // a document is open
  int undoNum = 0;          // records in force in the current document's history
  int undoTop = -1;         // newest record present
  bool selection = false;   // the document has an active selection
  bool clipboard = false;   // the program's or the system's clipboard holds an image
  bool seamless = false;
  bool kaleidoscope = false;
  bool greyscale = false;   // black-and-white view
  int colorMode = 0;        // the document's colour mode, 0 RGB
  bool mirrored = false;    // the document's view is flipped
  bool panelsHidden = false;
  bool hideSelection = false, autoHideSelection = false, quickMask = false;
  bool guides = false, snap = false;
  bool helpAddress = false;    // the build names an online help page
  bool updateAddress = false;  // the options name a version file
};

// The state of the current document and the interface.
_menustate currentMenuState();
// The condition an item is enabled under, as the menu's design states it.
bool menuItemRule(int window, int item, const _menustate& s);
// The item's command exists in this build; items whose owner is missing stay greyed.
bool menuItemBuilt(int window, int item);
// Enabled: built and its rule holds. Drawing greys an item while this fails and the handler
// ignores it, so the two can never disagree.
bool menuItemEnabled(int window, int item, const _menustate& s);
bool menuItemChecked(int window, int item, const _menustate& s);
// Number of items of menu window `window` (0 for a window that is not a menu).
int menuItemCount(int window);

// The caption suffix of the workspace item (" 1" .. " 6") and of the key-preset item
// (" 1" .. " 3"); empty for a value out of range.
std::wstring workspaceSuffix(int index);
std::wstring keyPresetSuffix(int preset);

// The resets the Other menu's reset list offers, in list order.
enum _resetkind : int { RESET_OPTIONS = 7, RESET_SHORTCUTS = 8 };
// Runs reset `kind`: options delete "Data/opt.dat" and ask for a restart; shortcuts go back to
// their defaults and are saved to the current preset.
void runReset(int kind);

// Escape: hides the open drop-down menus of the menu bar; false when none was open or a pop-up
// of its own holds the input.
bool closeOpenMenus();

// File > New and its shortcut: a document of the default size.
void newDocumentCommand();

// Menu window of each bar title, and the bar button of each menu window (-1 when none).
int menuTitleButton(int window);

// Place of a preview of iconW x iconH inside the 64 x 64 box of a recent-files entry.
void recentIconBox(float iconW, float iconH, float& x, float& y, float& w, float& h);

// The look every pop-up shares, the drop-down menus and the small notices alike: no caption,
// hidden until opened, kept shown while the pointer is away, not resizable.
void popupLook(_wnd& w, int id, int background);
