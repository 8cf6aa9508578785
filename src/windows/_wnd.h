// Window records and the interaction state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/_globalMATH.h"
#include "platform/maincode.h"  // tool, maintool
#include "ui/_button.h"

class FTFont;

// pending: the window record; only the fields the drawing primitives, the message dispatch and
// the interface frame read are here yet.
class _wnd {
 public:
  uint8_t redraw = 0;       // dirty: the content is drawn again at the next frame
  uint8_t redrawAgain = 0;  // deferred dirty: becomes `redraw` at the next drawing
  uint8_t visible = 0;
  float animClock = 0;
  float ownScale = 1.0f;
  FTFont* font = nullptr;
  int32_t dockMargin = -1;  // docking margin, -1 floating
  uint8_t needsRedraw = 0;
  uint8_t pickerOpen = 0;
  int32_t pickPurpose = 0;

  // ---- Geometry, flags and controls the interface object works with ----
  int32_t id = -1;
  float x = 0, y = 0;                 // screen pixels
  float width = 200, height = 200;    // window units, drawn at Scale(id) times
  float minWidth = 100, minHeight = 100;
  float maxWidth = 1024, maxHeight = 1024;  // screen pixels: the texture size
  float captionHeight = 23;
  std::wstring caption;
  uint8_t popup = 0;        // never docks; shown while panels are hidden
  uint8_t keepShown = 0;    // shown while panels are hidden
  uint8_t rolled = 0;       // rolled up to its caption
  uint8_t resizable = 1;
  uint8_t zoomable = 0;
  uint8_t captionDrag = 0;  // the whole top strip drags the window
  uint8_t growActive = 0;   // shown at own scale 1 while active
  uint8_t animating = 0;
  int32_t order = 0;        // drawing order, 0 at the bottom
  int32_t pack = -1;        // window pack, -1 none
  float dragX = 0, dragY = 0;
  uint8_t sharedTex4096 = 0, sharedTex1024 = 0;  // uses one of the two shared textures
  uint32_t texture = 0;     // own texture, 0 none
  _rgbaf colors[3];         // first, second and third window colours
  _rgbaf initColors[3];     // their starting copies (first and third are kept)
  std::vector<_button> buttons;
  std::vector<_cheack> cheacks;
  std::vector<_cheackbtn> cheackbtns;

  _wnd();
  // Hands a message to the window's handler; the generic handler polls the controls.
  void getMessage(unsigned msg);
  void close();
  // Draws the window at its place on the screen.
  void draw();
  void createTextureForWnd();
  // Every colour of the window and its controls equal to `from` becomes `to`.
  void setColor(_rgbaf from, _rgbaf to);
  void setAnim(int kind);

  // ---- Generic pop-ups: drop-down list (44), slider properties (46), font list (71) and
  // question box (72); defined in _wnd-combo.cpp, _wnd-sliderprops.cpp, _wnd-fontlist.cpp and
  // _wnd-question.cpp ----
  int32_t wndParam = 0;    // window 46: type id of the slider it edits
  bool measuring = false;  // the drawing function only computes the size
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
  // True for the windows above; their own functions build, answer and draw them.
  static bool isGenericPopup(int id) { return id == 44 || id == 46 || id == 71 || id == 72; }
  void createObj_GenericPopup();
  void getMessage_GenericPopup(unsigned msg);
  void drawObjects_GenericPopup();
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
// Opens a pop-up at (x, y): visible, dirty, on top, active and modal; tool 4.
void showMenuWnd(int window, int x, int y);
// Loads the interface font of every window.
void setWndsFont();
// Builds window `window` by its kind (the createObj_ family).
void createWndObj(int window);
