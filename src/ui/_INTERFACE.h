// The interface object: the state of the whole interface (active window, what the pointer is
// doing, cursors and icons, margins, theme colours), the message dispatch and the frame.
//
// Defined in:
//   _INTERFACE.cpp           construction, windows, cursor and icon tables
//   _INTERFACE-dispatch.cpp  the message dispatch (sendMessage)
//   _INTERFACE-frame.cpp     the frame: margins and windows drawn in order
//   _INTERFACE-snap.cpp      snapping of a dragged window
//   _marg.cpp                the marg_ members: whole docking columns
#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "brush/_property.h"
#include "library/_gradientmini.h"
#include "platform/_globalMATH.h"
#include "filters/_colortoalpha.h"
#include "tools/_filltex.h"
#include "tools/_mixer.h"
#include "ui/_combobox.h"
#include "ui/_edit.h"
#include "ui/_graph.h"
#include "ui/_marg.h"
#include "ui/_ref.h"
#include "ui/_smartmove.h"
#include "ui/_trans.h"
#include "ui/_waitpress.h"
#include "platform/_toolids.h"  // toolcursor

class _wnd;

class _INTERFACE {
 public:
  bool cursorSetFl = false;   // a control chose the cursor while handling the current message
  float savedScale = -1;      // own scale of the window active when the message arrived
  float savedScaleCopy = 0;   // read by the per-window options pop-up
  _rgbaf oldColor;            // main colour when the quick colour picker opened
  double grabX = 0, grabY = 0;  // pointer minus window origin at the press of a window drag
  float menuBarTimer = 0, moveTimer = 0, caretTimer = 0;
  bool blendArrowsFl = false;  // arrow keys step the blend mode of the current layer
  bool lockFl = false;         // windows locked: they do not move, resize or zoom
  _waitpress wp;               // long-press detector
  _smartmove smove;            // inertial scroller of the lists
  bool toolbarDocked = true;   // the tool options bar (18) is docked across the screen under the menu bar
  int32_t customFillWnd = -1;  // custom window being filled, -1 off
  float uiScale = 1.0f;        // Scale(n) = uiScale x the window's own scale
  int32_t wndCount = 80;
  bool shadeFl = false;        // the screen behind the active floating window is dimmed
  bool palettePickFl = false;
  float paletteRect[4] = {0, 0, 0, 0};  // x, y, w, h of the palette window's drawing area
  int32_t cursors[50] = {};
  int16_t activeWnd = -1;      // window under the pointer or holding the input, -1 none
  float frameParams[2] = {0.8f, 1.0f};  // shading of the control frames
  bool pressedFl = false;      // an interaction started by a press owns the pointer until release
  // Argument of the current interaction state (also called the input target): -2 the picker held
  // by its key, -3 picking the second colour, -5 another pick mode of the shortcuts, ...
  int32_t toolArg = -1;
  bool modalFl = false;        // a pop-up, menu or dialog holds the input
  bool panelsFl = true;        // panels and margins shown
  uint32_t sharedTex[2] = {0, 0};  // the 4096 x 4096 and 1024 x 2048 window textures
  _marg marg[6];
  // During a column-width drag 1 while the button is held; for an edge-zone drop 0 left, 1 right.
  int32_t dropSide = 0;
  uint8_t* texBitmap = nullptr;  // RGBA of the current brush texture, 256 x 64 at start
  int32_t lastKey = 0;
  int32_t lastChar = 0;
  int32_t offsetY = 0, offsetX = 0;  // added to every hit-test rectangle (scrolling lists)
  _rgbaf themeColors[15];
  int32_t editedColor = 0;     // theme colour being edited in the settings window
  _rgbaf editSavedColor;       // its colour when editing started
  _trans trans;  // a control carried into a user panel, and the copy pressed last
  _combobox combo;  // what the drop-down list (window 44) shows and whom it answers
  _editcopypaste copypaste;  // the text fields' clipboard

  // ---- Sliders ----
  _property layerOpacityValue{1.0f, 0.1f, 0.0f, 1.0f};  // the layers panel's opacity slider (130)
  _property uiScaleValue{100, 1, 0, 500};             // interface scale in percent (159)
  // Opacity of each layer a layer-opacity drag touched, before its first change (130).
  std::vector<std::pair<int32_t, float>> savedLayerOpacities;
  bool shiftAnchorFl = false;  // the anchor of the Shift slow-down of a value drag is placed
  // The colour panel's slider copies (166-168, 169-171, 226-228) and which must be recomputed.
  _property pickerRgb[3] = {{0, 1, 0, 255}, {0, 1, 0, 255}, {0, 1, 0, 255}};
  _property pickerHsv[3] = {{0, 1, 0, 360}, {0, 1, 0, 1}, {0, 1, 0, 1}};
  _property pickerLab[3] = {{0, 1, 0, 100}, {128, 1, 0, 255}, {128, 1, 0, 255}};
  bool rgbStale = false, labStale = false, hsvStale = false;

  // ---- Pop-ups, tool state and drawing state shared with the windows ----
  uint8_t popupFl = 0;
  int32_t somemenu = -1;       // the open pop-up, -1 none
  uint8_t infinitytool = 0;
  int32_t tooloptions = 0;
  int32_t curidw = 0;
  uint8_t wndDrag = 0;         // window-drag request
  int32_t brushResize = 0;     // continuous brush resize: 1 grow, 2 shrink
  float listClickClock = 0;
  int32_t curbrprev = 0;
  int32_t cursheetgroup = 0;  // current folder of the lists: of the entry or folder chosen last
  int32_t brform_activeitem = 0;
  int32_t brushesactivegroup = 0;
  uint8_t colorPicked = 0;
  _mixer mixer;
  _colortoalpha colortoalpha;  // Filters > Lightness to alpha (window 68)
  _filltex filltex;            // the bucket fill and fill-all with a texture
  int64_t mainWndRect[4] = {0, 0, 0, 0};
  uint8_t mainWndMaximized = 1;
  // Drawing scale, fonts, icons and theme read by the drawing primitives.
  int32_t currentWindow = -1;
  float frozenUiScale = -1.0f;  // scale used for window 20 while its scale slider is dragged
  uint8_t sliderDragFl = 0;
  int32_t activeSliderType = -1;
  float uiFontSize = 12.0f;
  float textShift = 7;         // baseline shift of the interface texts, chosen with the font
  std::vector<unsigned> iconTextures;  // 212 icon texture ids
  int32_t cornerSize = 10;
  uint8_t roundCornersFl = 1;
  int32_t chosenGradient = -1;
  _gradientmini sliderGradient;
  // ---- Options the tool options bar (18) edits ----
  uint8_t qmaskColor[3] = {255, 0, 0};            // quick-mask overlay colour
  _property qmaskOpacity{0.4f, 1.0f, 0.0f, 1.0f};  // its opacity (slider 251), at least 0.1
  bool qmaskMaskedArea = true;  // the quick-mask layer marks the unselected area, else the selected
  _property aidsOpacity{0.8f, 0.8f, 0.0f, 1.0f};    // aid lines (slider 165), at least 0.04
  _property guidesSpacing{1.0f, 0.8f, 0.0f, 1.0f};  // guide line spacing (slider 172), at least 0.04
  bool strokeOption = true;     // anti-aliased dab edges; see setStrokeOption
  int32_t cloneOffsetMode = 0;  // 0..2, how the clone stamp keeps its source offset
  bool aidsFlag = false;        // the aids are locked: no handle of the ruler, symmetry or guides is drawn or grabbed
  bool rulerAutoState = true;   // ruler set-ups are stored automatically
  bool rulerFamilyByKey = false;  // the perspective ruler's family is chosen by key (shiftDirection)
  bool snapPaused = false;        // no stroke snaps to the ruler or the guides
  int32_t ghostRulerMode = 2;     // 0 ruler lines only, 1 ghost lines only, 2 both
  int32_t rulerColorMode = 0;     // 0 grey, 1 one colour per perspective family, 2 rulerColor
  _rgbaf rulerColor{0.0f, 0.6f, 1.0f, 1.0f};
  // An on-canvas handle (ruler, guides) is dragged; the dispatch clears the flag on every button-up.
  bool handleCaptured = false;
  int32_t capturedHandle = 0;
  // Cursor-table slots of the aids: over a handle, dragging one, turning the perspective set, the fast ruler.
  int32_t cursorHandleHover = 40, cursorHandleDrag = 41, cursorHandleRotate = 42, cursorFastRuler = 43;
  int32_t lastMirrorAxes = 1, lastMirrorRows = 0;  // applied when a document first uses its aids

  // ---- Lists (_sheet) ----
  int32_t listScrolling = 2;       // 0 drag only, 1 drag and bars, 2 bars only (drag needs the hand key)
  bool scrollBarsFl = true;        // scroll bars drawn and active
  int32_t sheetIndex = 0;          // list captured by an arrow, the track or the thumb (toolArg: its window)
  int32_t sheetControl = 0;        // captured control: 0 up arrow, 1 track, 2 down arrow
  float sheetTimer = 0;            // repeat timer of a held track, seconds
  float listPressY = 0;            // pointer y at the last left press inside a list
  // ---- The texture and tip libraries (windows 14 and 12) ----
  int32_t texViewMode = 0;  // texture library view: 0 grid, 1 grid with names, 2 rows
  int32_t curTexture = 0;   // the chosen texture, an index of texturef
  int32_t curBrform = 0;    // the chosen brush form, an index of brformf
  bool hierarchyGuidesFl = false;  // the layer list draws its folder guides
  bool autoFolderColorsFl = false; // folders with equal colour tags get new colours
  float autoFolderTimer = 0;
  // ---- The layer list (window 9) ----
  int32_t layerRowHeight = 40;        // row height R, set from the row-size slider
  bool contentBoundsThumbsFl = false;  // thumbnails take the aspect of the layer's content
  int32_t pendingCurrentLayer = -1;    // slot made current on the next frame, -1 none
  int32_t pendingVisibility = -1;      // slot whose eye was clicked: two frames, -1 none
  uint8_t pendingVisibilityStep = 0;   // 1 once the flag was inverted, applied on the next frame

  // ---- Keyboard shortcuts ----
  int32_t keybPreset = 0;        // keyboard preset in use, 0..2
  int32_t workspaceIndex = 0;    // current workspace, 0..5
  uint8_t greyscaleView = 0;     // the canvas is shown in grey
  uint8_t brushPickPopup = 0;    // the brush settings window opened a pop-up over itself
  int32_t brushResizeKey = 0;    // 0 none, 1 the enlarge key, 2 the shrink key was used
  float savedViewAngle = 0;      // view angle when the rotate-view tool ended, degrees
  int32_t lastPaintBrush = 0;    // last brush that was neither an eraser nor a partner
  // ---- Tool box and selection tools ----
  int32_t rectMode = 0, wandMode = 0, lassoMode = 0;  // 0 new, 1 add, 2 subtract, 3 intersect
  bool polygonLasso = false;   // the lasso draws straight-edged polygons
  // Free-transform options of the tool options bar.
  uint8_t keepProportions = 0;  // scale handles keep proportions as with Shift
  uint8_t distortMode = 0;      // corner handles distort as with Ctrl
  uint8_t pivotShown = 0;       // rotation and Alt-scaling turn about the pivot, which is drawn
  int32_t handleIndex = 0;      // the grabbed frame handle
  bool ellipseSelect = false;  // the rectangle tool selects ellipses
  bool rectKeepRatio = false;  // the rectangle or ellipse stays square
  bool selectAntialias = true;  // soft edges for the lasso, the magic wand and the fill
  _property tolerance{30, 30, 0, 255};         // colour tolerance of the wand and the fill
  _property gapSize{0.01f, 0.01f, 0, 20};      // breaks in line art this wide are closed (> 1)
  _property gapReach{300, 300, 0, 1000};       // half side of the square gap closing searches
  _property growPixels{0.01f, 0.01f, 0, 5};    // rings the wand or fill region grows by
  bool sampleReference = true;   // the wand and the fill read the reference layer
  bool sampleAllLayers = false;  // they read the composited image, before sampleReference
  int32_t lassoAction = 0;      // after a lasso: 0 nothing, 1 fill, 2 gradient, 3 delete, 4 cut to a new layer
  _property lassoSmoothing{0.25f, 1, 0, 1};  // of the freehand lasso path (slider 216)
  float selectOpacity = 0.8f;      // alpha of the marching ants, at least 0.1
  uint8_t qmaskInvert = 0;         // quick mask shows the selected area black instead of white
  float fillOpacity = 1.0f;        // the fill's opacity, 0..1
  int32_t fillBlendMode = 0;       // the fill's blend mode (fills with the fill settings)
  // The blend-mode list (window 10): who opened it, and for the layers panel the document and
  // the (slot, mode) of each selected layer before the live preview, put back on every way out.
  int32_t blendPopupMode = 0;
  int32_t savedBlendDoc = -1;
  std::vector<std::pair<int32_t, int32_t>> savedBlendModes;
  // ---- The navigator (window 8) and the reference panel (window 37), _wnd-navigator.cpp ----
  // Display options, switched in the panel options pop-up: the view frame (and dragging it),
  // grey pictures, and redrawing every frame; refMirror 0 never, 1 always, 2 as the view.
  uint8_t navFrameOn = 1, navGrey = 0, navLive = 0, refGrey = 0, refLive = 0;
  int32_t refMirror = 0;
  // Where the navigator's drawing put the visible area: its first three corners in order along
  // the frame (top left, top right, bottom right of the free canvas area), window-relative, and
  // the picture's offset inside the window. The drag reads them.
  _vec2d navFrame[3];
  _vec2d navPictureOffset;
  _ref ref;
  bool pointerOverRef = false;  // the pointer is on the reference picture
  int32_t curGroup = 0;        // the brush category the brush library shows
  int32_t brushRowMode = 0;    // the brush list's row size, 0..3
  bool autoHideSelection = false;  // choosing a brush hides the selection outline
  bool areaPicked = false;     // the brush took its colour from the canvas area under it
  bool showPickBar = false;    // the tool options bar shows the colour swatch while picking
  // ---- Response-curve presets ----
  std::vector<_graphmini> minigraphs;  // numofminigraphs presets, made by init
  int32_t numofminigraphs = 0;
  int32_t curminigraph = 0;            // the preset the curve editors show
  _graphmini globalgraph;              // global pen-pressure curve, stored after the presets
  // The default presets with their previews; binds them and the global curve for the curve code.
  void initGraphs();
  // Reads the profile's "Data/graph.dat". A missing file keeps the curves; so does a damaged one,
  // which is set aside as "graph.dat.damaged" (the user is told) before a save can replace it.
  void loadGraphs();
  // Writes "Data/graph.dat"; false, after telling the user, when it cannot be written.
  bool saveGraphs();
  // ---- end of the response-curve block ----

  _INTERFACE();
  ~_INTERFACE();
  _INTERFACE(const _INTERFACE&) = delete;
  _INTERFACE& operator=(const _INTERFACE&) = delete;

  // ---- Building ----
  void init();
  void loadCursors();
  void loadIcons();
  void loadTexture(unsigned n, const wchar_t* path);
  void createTmpTexture();

  // ---- Message dispatch ----
  void sendMessage(unsigned msg);
  bool mouseInRect(float x, float y, float w, float h, int n);
  bool startMouseInRect(float x, float y, float w, float h, int n);
  static bool isMenuWnds(int window);
  void closeMenuWnds();
  void disableTool();
  void calcCursorForInputText(int mode);
  void calcCursorForFastColorPicker();
  // Starts typing into text field `field` of `window` (-55: the window's entry box) with its whole
  // text selected.
  void startInputText(int window, int field);
  bool wndSizeMinMax(_wnd& w, bool limitHeight);

  // ---- Colour scheme ----
  void changeInterfaceColors(int n, _rgbaf colour);
  bool isMainColor(_rgbaf colour);
  void resetCurcolorToOld();
  void confirmMaincolorToInterfaceColors();
  void setInitColors();

  // ---- Frame and timers ----
  void drawWnds();
  void calcCursorAnimTimer();
  void calcEditsSelectTimer();

  void loadWorkSpace();
  void saveWorkSpace();
  // ---- The mixing pad's file (tools/_mixer.cpp) ----
  // Writes the pad to its file when it was changed.
  void saveMixer();
  // Loads the pad of the current document's colour family into document 0; an unreadable file
  // (reported) gives a blank pad.
  void loadMixer();
  // A closed panel opens on top, animated; an open one closes.
  void wndEnableDisable(int window);
  // Tab in the new-document, image-size and canvas-size windows types into their size field.
  bool tabForFileNew();
  // Numbers the new-document window's name so that no open document has it ("Untitled 3").
  void edit0UntitledNumAdd();
  // Opens the quick colour picker (window 60) at (x, y) for `owner`.
  void showFastColorPicker(float x, float y, int owner, bool withAlpha);
  // Moves the active floating window onto nearby window edges and the screen's side edges.
  void snapWnd();

  // ---- Docking margins (_marg.cpp) ----
  void marg_refreshAllMargs();
  // Compacts both groups of columns toward their screen edge.
  void marg_sort();
  // Moves column `from` into column `to` (a move, not an exchange).
  void marg_swap(int from, int to);
  // Frees column i by moving the columns from i inward by one.
  void marg_sdvigForInsert(int i);
  // A new column next to column i, holding the active window.
  void marg_addNewMarg(int i);
  // After the active docked window was resized, fits the windows below it; false (everything
  // put back) when they cannot absorb the change.
  bool margResize();
  // Closes the brush window's last open option group; false when none was open.
  bool marg_closeBRUSHOPTIONSgroup();
  bool marg_isSomeoneHaveVertDrawshine() const;
  // Window `id` leaves its column, which closes up and fits again.
  void marg_undock(int id);
  // ---- Lists (_INTERFACE-lists.cpp) ----
  // Once per tick: the colour picker follows document and mask changes; a held arrow or track
  // scrolls its list.
  void calcSheetsBtns();
  // The layer list's folder guides for the row of `layer` (height h at y); x is not used, the
  // guides start at the list's left edge.
  void drawHierarchyGuides(float x, float y, float w, float h, int layer);
  // The same with the row's enclosing folders given, outermost first (the layout gathers them once).
  void drawHierarchyGuides(float y, float h, int layer, const int32_t* enclosing, int n);
  // Once per tick while the switch is on: every 0.1 s, a folder whose colour tag equals another
  // folder's gets a new one.
  void calcAutoFoldsColors();
  _rgba setFolderColorForAuto();
  void makeTexturesForTexturef();
  void makeTexturesForBrforms();
  void startRenameTexture(int index);
  // Makes brush `index` (clamped to the list) the current brush for the whole program.
  void brushChange(int index);

 private:
  bool pointerHandling(unsigned msg);
  void endOfMessage(int a0);
  void nudgeAndApply(_rgbaf colour);
};

extern _INTERFACE* irf;

class _DOCUMENT;
// One folder guide of a layer-list row, in list units.
struct _guideline {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  _rgbaf colour;
};
// The guides drawHierarchyGuides draws for the row of `layer` (height h at y) of document d.
std::vector<_guideline> hierarchyGuideLines(const _DOCUMENT& d, float y, float h, int layer);
std::vector<_guideline> hierarchyGuideLines(const _DOCUMENT& d, float y, float h, int layer,
                                            const int32_t* enclosing, int n);
// Every folder of d whose colour tag equals another folder's (taken from the last down) gets an
// automatic colour; true when one changed.
bool recolourEqualFolderTags(_DOCUMENT& d);

// The image files the interface loads: names under "/Cursors/" and "/Icons/", without ".png".
struct _iconname {
  int n;  // icon number in iconTextures
  const char* name;
};
const char* cursorFileName(int slot);  // nullptr for a slot without an image (40..49)
std::span<const _iconname> iconFiles();
// The brush texture's first picture: 256 x 64 RGB.
inline constexpr const wchar_t* kPreviewLayerImage = L"/Defaults/previewlayer.bmp";

// The cursor calls (setMyCursor, setMyCursor_after, setMyCursor_after_complete).
#include "platform/_cursor.h"

// A dialog of the window framework is open.
extern bool flSomeDialog;
