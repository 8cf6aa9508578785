// The 80 windows of the interface: one record per window id, built once at start-up and only
// shown and hidden afterwards. What a window shows and how it reacts is chosen by its id through
// the families createObj_X / getMessage_X / drawObjects_X.
//
// Defined in:
//   _wnd.cpp           the registry: defaults, build by kind, dispatch
//   _wnd-draw.cpp      drawing a window into its texture
//   _wnd-combo.cpp     window 44, the drop-down list
//   _wnd-fontlist.cpp  window 71, the font list
//   _wnd-question.cpp  window 72, the question box
//   _wnd-sources.cpp   the controller pop-up's source values
//   _wnd-brushes.cpp   window 11, the brush library panel
//   _wnd-custom.cpp    windows 23, 27, 28, the user panels
//   _wnd-swatches.cpp  window 36, the swatches panel
//   _wnd-colorlib.cpp  window 62, the colour library panel
//   _wnd-up.cpp        window 18, the tool options bar
//   _wnd-palette.cpp   window 22, the mixing palette
//   _wnd-pending.cpp   window kinds not built yet
// Window ids by name: _wndids.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/_globalMATH.h"
#include "platform/maincode.h"  // tool, maintool
#include "ui/_button.h"
#include "ui/_colorpicker.h"
#include "ui/_edit.h"
#include "ui/_polzun.h"
#include "ui/_sheet.h"
#include "ui/_wndtitle.h"
#include "platform/_wndids.h"

class FTFont;

// Where the panels' content lies (window units): the content indent, the side and bottom insets of
// the content background, and the indent of a list.
// pending: kept in the interface object once its settings change them
inline constexpr float PANEL_INDENT = 10, PANEL_SIDE_INSET = 0, PANEL_BOTTOM_INSET = 8, PANEL_LIST_INDENT = 10;

class _wnd {
 public:
  uint8_t redraw = 1;       // dirty: rendered into the texture again at the next frame
  uint8_t redrawAgain = 0;  // deferred dirty: becomes `redraw` at the next drawing
  uint8_t visible = 0;
  float animClock = 0;      // animation steps elapsed since the last animation step
  float ownScale = 1.0f;
  FTFont* font = nullptr;
  float fontSize = 12;
  int32_t margin = -1;  // docking margin, -1 floating
  uint8_t needsRedraw = 0;  // the interface shaders' gradients changed: redraw at the next frame
  uint8_t pickerOpen = 0;
  int32_t pickPurpose = 0;

  // ---- Geometry, flags and controls ----
  int32_t id = -1;
  float x = 200, y = 200;             // screen pixels
  float width = 180, height = 350;    // window units, drawn at Scale(id) times
  float minWidth = 100, minHeight = 100;
  float maxWidth = 1024, maxHeight = 1024;  // texture size in pixels
  float captionHeight = 23;
  std::wstring caption = L"Pannel";
  uint8_t popup = 0;        // never docks; shown while panels are hidden; casts a shadow
  uint8_t keepShown = 0;    // shown while panels are hidden
  uint8_t rolled = 0;       // rolled up to its caption
  uint8_t noCaption = 0;    // no caption look when rolled up
  uint8_t resizable = 1;    // edges and lower corners can be dragged
  uint8_t zoomable = 0;
  uint8_t captionDrag = 0;  // the whole top strip drags the window
  uint8_t growActive = 0;   // shown at own scale 1 while active
  uint8_t fadeInactive = 1; // fades to full opacity while active
  uint8_t holdDirty = 1;    // keep `redraw` through the next composite once
  uint8_t measuring = 0;    // the drawing function only computes the size
  int32_t order = 0;        // drawing order, 0 at the bottom
  int32_t pack = -1;        // window pack, -1 none
  float dragX = 0, dragY = 0;
  float undockX = 0, undockY = 0;
  uint8_t sharedTex4096 = 0, sharedTex1024 = 0;  // uses one of the two shared textures
  uint32_t texture = 0;     // own texture, 0 none
  _rgbaf colors[3];         // background, caption and third window colours
  _rgbaf initColors[3];     // their starting copies (first and third are kept)
  _rgbaf frameColor;
  float frameWidth = 1.0f;
  float alpha = 1.0f;       // opacity of the whole window
  float bgGradient = 0;     // strength of the background gradient
  float shadowWidth = 5.5f, shadowAlpha = 0.2f;
  float stretchX = 1, stretchY = 1;
  float layoutY = 0;
  int32_t wndParam = 0;
  std::vector<_button> buttons;
  std::vector<_cheack> cheacks;
  std::vector<_cheackbtn> cheackbtns;
  std::vector<_polzun> polzuns;
  std::vector<_edit> edits;
  std::vector<_colorpicker> pickers;  // the first is the window's colour picker
  std::vector<_sheet> sheets;  // lists, by list index
  std::vector<_wndgroup> groups;  // the brush window's option groups
  _editpolz editpolz;  // the numeric entry box a slider of this window opens over its value
  // User panels: the source index and source window of each copy slot (buttons 0..99, check
  // items 100.., check buttons 150..); window -1: free.
  std::vector<int32_t> customIndex, customWnd;
  uint8_t contentChanged = 0;  // a copy of one of its controls changed it
  uint8_t changedHidden = 0;   // changed while hidden: drawn when shown again

  // ---- Animation ----
  uint8_t animating = 0;
  float animStartX = 0, animStartY = 0;
  float animStartScale = 0;
  float animProgress = 0;
  float animPower = 0.1f;
  float animSpeed = 0.04f;
  float animStartAlpha = 0;
  int32_t animKind = 0;

  _wnd();
  // Hands a message to the window's handler by its id.
  void getMessage(unsigned msg);
  // Draws the window's content by its id; an id without a kind draws nothing.
  void drawObjects();
  // Whether the window kind draws content of its own (not yet the registry's placeholder).
  static bool drawsOwnContent(int window);
  // Title-bar buttons (roll, options, close) of an ordinary window.
  void getMessageStandart(unsigned msg);
  void createStandart(int n);
  void drawCaption();
  // Where the caption's text or tabs may begin: right of a control at the left of the title bar
  // (a user panel's customising switch), 0 for an ordinary window.
  float captionStart() const;
  void close();
  // Renders into the texture when dirty, then composites the texture at the window's place.
  void draw();
  void createTextureForWnd();
  void recalcWndTexSize();
  void drawWndShadow();
  // Every colour of the window and its controls equal to `from` becomes `to`.
  void setColor(_rgbaf from, _rgbaf to);
  void resetColors();
  void setAnim(int kind);
  // Advances the animation by the elapsed steps and sets the composite's place, scale and colour.
  void makeAnim();
  void getWidthHeight();
  void getWidthHeight_draw();

  // ---- Window kinds of this subsystem ----
  void createObj_TopMenu();
  void getMessage_TopMenu(unsigned msg);
  void drawObjects_TopMenu();
  void createObj_Menu_File();
  void getMessage_Menu_File(unsigned msg);
  void drawObjects_Menu_File();
  void createObj_Menu_Edit();
  void getMessage_Menu_Edit(unsigned msg);
  void drawObjects_Menu_Edit();
  void createObj_Menu_Image();
  void getMessage_Menu_Image(unsigned msg);
  void drawObjects_Menu_Image();
  void createObj_Menu_Layer();
  void getMessage_Menu_Layer(unsigned msg);
  void drawObjects_Menu_Layer();
  void createObj_Menu_Selection();
  void getMessage_Menu_Selection(unsigned msg);
  void drawObjects_Menu_Selection();
  void createObj_Menu_View();
  void getMessage_Menu_View(unsigned msg);
  void drawObjects_Menu_View();
  void createObj_Menu_Other();
  void getMessage_Menu_Other(unsigned msg);
  void drawObjects_Menu_Other();
  void createObj_Menu_Filters();
  void getMessage_Menu_Filters(unsigned msg);
  void drawObjects_Menu_Filters();
  void createObj_Recentfiles();
  void getMessage_Recentfiles(unsigned msg);
  void drawObjects_Recentfiles();
  // The layers panel (_wnd-layers.cpp, its buttons in _wnd-layers.h).
  void createObj_Layers();
  void getMessage_Layers(unsigned msg);
  void drawObjects_Layers();
  // The blend-mode list (_wnd-blendmodes.cpp).
  void createObj_BlendModes();
  void getMessage_BlendModes(unsigned msg);
  void drawObjects_BlendModes();
  // The layer context menu (_wnd-rclicklayer.cpp).
  void createObj_rclickLayer();
  void getMessage_rclickLayer(unsigned msg);
  void drawObjects_rclickLayer();
  // The navigator (window 8) and the reference panel (window 37), _wnd-navigator.cpp.
  void createObj_Navigator();
  void getMessage_Navigator(unsigned msg);
  void drawObjects_Navigator();
  void createObj_Ref();
  void getMessage_Ref(unsigned msg);
  void drawObjects_Ref();
  // Window 52, the pick list of the layers under the pointer (_wnd-selectlayer.cpp).
  void createObj_SelectLayer();
  void getMessage_SelectLayer(unsigned msg);
  void drawObjects_SelectLayer();
  void completeLayerRequests();  // the layer list's pending eye and current layer, once per frame
  bool pendingCurrentShown = false;
  // The tool options bar (_wnd-up.cpp, layout and rules in _wnd-up.h).
  void createObj_Up();
  void getMessage_Up(unsigned msg);
  void drawObjects_Up();
  void createObj_Tools();
  void getMessage_Tools(unsigned msg);
  void drawObjects_Tools();
  // The colour picker panel: the hue-ring picker and its slider rows.
  void createObj_ColorPicker();
  void getMessage_ColorPicker(unsigned msg);
  void drawObjects_ColorPicker();
  void createObj_FastColorpicker();
  void getMessage_FastColorpicker(unsigned msg);
  void drawObjects_FastColorpicker();
  // Drop-down list, slider properties, font list and question box.
  void createObj_Combobox();
  void getMessage_Combobox(unsigned msg);
  void drawObjects_Combobox();
  void createObj_Polzunprop();
  void getMessage_Polzunprop(unsigned msg);
  void drawObjects_Polzunprop();
  void createObj_Fontslist();
  void getMessage_Fontslist(unsigned msg);
  void drawObjects_Fontslist();
  void createObj_Yesnocancel();
  void getMessage_Yesnocancel(unsigned msg);
  void drawObjects_Yesnocancel();
  // The swatches panel: its title bar and the swatches list.
  void createObj_Swatches();
  void getMessage_Swatches(unsigned msg);
  void drawObjects_Swatches();
  void createObj_Colorlib();
  void getMessage_Colorlib(unsigned msg);
  void drawObjects_Colorlib();
  void createObj_Palette();
  void getMessage_Palette(unsigned msg);
  void drawObjects_Palette();
  // The user panels (windows 23, 27, 28, n = 0..2): copies of controls of other windows.
  void createObj_Custom1(int n);
  void getMessage_Custom1(unsigned msg);
  void drawObjects_Custom1();
  // The brush library panel: its title bar and the brush list.
  void createObj_Brushes();
  void getMessage_Brushes(unsigned msg);
  void drawObjects_Brushes();
  // About box, new-version notice and language chooser.
  void createObj_About();
  void getMessage_About(unsigned msg);
  void drawObjects_About();
  void createObj_NewVersion();
  void getMessage_NewVersion(unsigned msg);
  void drawObjects_NewVersion();
  void createObj_Language();
  void getMessage_Language(unsigned msg);
  void drawObjects_Language();
  // The item of this drop-down menu that `msg` chose, -1 when none or when the item is greyed.
  int menuChoice(unsigned msg);

 private:
  // The path of windows without a handler of their own: the title bar, then every control.
  void getMessageGeneric(unsigned msg);
  // Shared menu mechanics: width, place and height, then the items stacked from the top with
  // a divider before each index in `rules`.
  void layoutMenu(int baseHeight, const std::vector<int>& rules);
};

extern _wnd* wnd;        // the 80 windows, index = window id
extern bool notRealDrawFl;  // measure-only pass: primitives draw nothing

// Value that the source button k of the controller pop-up (window 2) gives a control's
// distribution (entry 14 + 30 k of its button table).
int controllerSourceValue(int k);

// ---- Window operations of the interface ----
// Moves the window with drawing order `order` to the top, the ones above it down by one.
void swapArrange(int order);
// Resizes the active window while a resize handle is dragged (toolArg: 0 corner, 1 edge, 2 bottom).
void wndResizeStretch(int window);
// The window is popped up by the hold key, or visible with panels shown, a pop-up or kept shown.
bool isWndVisible(int window);
// Windows 23, 27 and 28: the user-assembled panels.
bool isCustomWnd(int window);
// Ends the customising of whichever user panel is being customised; the switches show it.
void endCustomising();
// Opens a pop-up at (x, y): visible, dirty, on top, active and modal; tool 4.
void showMenuWnd(int window, int x, int y);
// The 1024 x 2048 shared window texture lent to a drawing of its own (the layer list's drag copy),
// and the framebuffer windows render through.
unsigned borrowSharedTexture1024();
unsigned windowFramebuffer();
// Gives every window the interface font of the current language (`YaHei`); runs again after a
// language change.
void setWndsFont();
// The interface face for a language's font family `YaHei` (a fontconfig pattern), the baseline
// shift and the font size it takes (0 keeps the size).
struct _fontchoice {
  const char* pattern;
  float textShift;
  float fontSize;
};
_fontchoice interfaceFontChoice(int yaHei);
// Finds the font file of a fontconfig pattern, empty when none; tests replace it.
extern std::string (*fontFileLookup)(const std::string& pattern);
// "Can not load font" has been shown: it is shown once per run.
extern bool fontMissingTold;
// The new-version notice (window 41) opens centred as the modal pop-up.
void showNewVersionNotice();
// Writes `language` (an English language name) as the whole of "language.txt" in the profile and
// reloads the interface texts from `localFolder` and every window's font. False, after telling the
// user, when the file cannot be written: the texts stay.
bool chooseLanguage(const std::wstring& language, const std::wstring& localFolder);
// Greys the choices of the language pop-up (window 42) whose file is missing from `localFolder`;
// a greyed choice does nothing and its tip says the file is not there.
void markLanguageChoices(const std::wstring& localFolder);
// Builds window `window` by its kind (the createObj_ family).
void createWndObj(int window);
// Texture of window `id`: maxW x maxH pixels and its kind (0 own texture made at the build,
// 1 the shared 4096 x 4096, 2 the shared 1024 x 2048, 3 own texture made when its tool starts);
// M is the GL limit clamped by clampTextureLimit.
void windowTextureLimits(int id, int M, float& maxW, float& maxH, int& kind);
int clampTextureLimit(int glMax);
// The height the docking margins may fill.
int margWindowHeight();
// The same rule on explicit sizes: the application window's height, the display's height and
// whether the application runs in a window rather than full screen.
int margWindowHeightFor(int windowHeight, int displayHeight, bool windowed);

// ---- Animation maths, shared by the composite and the tests ----
struct _animframe {
  float x = 0, y = 0;      // translation
  float sx = 1, sy = 1;    // scale, before the global interface scale
  float a = 1;             // opacity
  bool running = false;    // the animation goes on after this step
};
// One step of the animation of `w` (which it advances); `active` tells whether the window is the
// active window.
_animframe animStep(_wnd& w, bool active);

// ---- Menus ----
// Width of a drop-down menu window by its items and their shortcut labels.
int getMenuWndWidth(int window);
// The label of shortcut-table entry `entry` ("Ctrl+Z"), empty when it has no keys.
std::wstring shortcutLabel(int entry);
// Key numbers of shortcut-table entry `entry` (200 = unset), false when the table has no entry.
bool shortcutKeys(int entry, int keys[4]);
// Caption of a document tab: the name shortened to fit `limit` units (see the menu bar).
std::wstring shortenDocName(const std::wstring& name, float limit,
                            float (*measure)(const std::wstring&));
// Pitch of the document tabs for n open documents on a bar of `width` units starting at m.
int docTabPitch(float width, float m, int n);
