// Colour library, swatches, recent colours and brushes, tooltips, hold-key pop-ups and Lab tables.
//
// Defined in:
//   _collib.cpp          swatches
//   _collib-recent.cpp   recent colours and recent brushes
//   _collib-tips.cpp     tooltips: hover timer, drawing, loading, the tooltip tool
//   _collib-tipfile.cpp  the tip file's lines and the wrapping of tip texts
//   _collib-fastwnd.cpp  hold-key pop-ups
//   _collib-lib.cpp  colour library: entries, moves, picking, its file
//   ui/_sheet-collib.cpp  the library's list in window 62 (reinitSheet, sheetGetMessage)
//   _collib-ase.cpp  ASE import
//   _collib-lab.cpp  Lab colour tables, lba2rgb and cmyk2rgb
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/_globalMATH.h"
#include "ui/_button.h"
#include "windows/_keyboard.h"

// The 100 stored colours of the swatches panel (window 36), kept with the workspace.
class _swatches {
 public:
  uint8_t rgb[100][3];  // r, g, b
  int current = 0;
  // Random colours from the interface's own generator.
  _swatches();
};

// ---- Lab colour tables (_collib-lab.cpp) ----
// Lab bytes: L* = L x 100 / 255, a* = a - 128, b* = b - 128. Set 1 (colour mode 1) is CIE Lab
// with the D50 white, reaching sRGB through Bradford adaptation as ICC profiles do; set 2 (colour
// mode 2) is Lab with the D65 white, the conversion of lba2rgb. A table holds 256^3 entries of
// three bytes, the entry of (c0, c1, c2) at ((c0 << 16) | (c1 << 8) | c2) x 3.

inline constexpr size_t LAB_TABLE_BYTES = size_t(256) * 256 * 256 * 3;  // 50,331,648
inline constexpr int32_t LAB_CACHE_VERSION = 231;
// Cache file: int32 version, the Lab-to-RGB table, the RGB-to-Lab table; any other size is stale.
inline constexpr uint64_t LAB_CACHE_BYTES = 4 + 2 * uint64_t(LAB_TABLE_BYTES);  // 100,663,300
inline constexpr const wchar_t* LAB_CACHE_FIRST = L"Data/ctables.dat";
inline constexpr const wchar_t* LAB_CACHE_SECOND = L"Data/tsdctables.dat";

class _mlab {
 public:
  uint8_t* lab2rgb = nullptr;  // set 1, null until prepared
  uint8_t* rgb2lab = nullptr;
  uint8_t* lab2rgbSecond = nullptr;  // set 2
  uint8_t* rgb2labSecond = nullptr;
  uint8_t* curLab2rgb = nullptr;  // the current set; every lookup goes through it
  uint8_t* curRgb2lab = nullptr;
  uint8_t secondActive = 0;  // 1 while set 2 is the current one

  _mlab() = default;
  ~_mlab();
  _mlab(const _mlab&) = delete;
  _mlab& operator=(const _mlab&) = delete;

  // Prepare set 1 or 2 and make it current: kept tables, else a sound cache file, else built on
  // the worker pool and cached. False, with "Not enough memory" shown, when the tables cannot be
  // allocated; the current set is then unchanged.
  bool createTables_LAB();
  bool createTables_TsdLAB();
  bool prepareForMode(int colorMode);  // 1 or 2; true for RGB
  // Makes a prepared set current for a document of that mode (RGB leaves the current set).
  void selectForMode(int colorMode);
  // Reads a cache file into the allocated set; false when it is missing or stale.
  bool loadLABtables();
  bool loadTsdLABtables();
  size_t heldBytes() const;

  // Lookups through the current set. Float channels are clamped to 0..255 (NaN as 0) before
  // they index a table. Before any set is prepared they fall back to the set's formulas.
  void LAB2RGB_table(_rgba in, _rgba* out) const;
  void LAB2RGB_table(_rgba in, _rgbaf* out) const;   // r, g, b / 255, alpha as a float
  void LAB2RGB_table(_rgbaf in, _rgbaf* out) const;  // r, g, b / 255, alpha copied
  void LAB2RGB_table_bezdiv(_rgbaf in, _rgbaf* out) const;
  void LAB2RGB_table(_rgbaf in, _rgba* out) const;
  void LAB2RGB_table(uint8_t* lab) const;  // three bytes in place
  void RGB2LAB_table(_rgba in, _rgba* out) const;
  void RGB2LAB_table(_rgba in, _rgbaf* out) const;
  void RGB2LAB_table(uint8_t r, uint8_t g, uint8_t b, uint8_t* L, uint8_t* A, uint8_t* B) const;
  void RGB2LAB_table(uint8_t* rgb) const;
  // The set of a document's colour mode (1 or 2) rather than the current one, for the save thread,
  // which must not follow a document switch on the main thread. The set must be prepared.
  void labToRgbOfMode(int colorMode, uint8_t* lab) const;
  // A gradient colour on 0..1 to Lab on 0..1, alpha kept.
  void convertGrad(_rgbaf* c) const;
  // w x h RGBA Lab pixels to RGB in dst (may be src), alpha copied; colorMode picks the set as
  // labToRgbOfMode does, 0 the current one.
  void convertLABbufferToRGB(int w, int h, const uint8_t* src, uint8_t* dst, int colorMode = 0) const;
  void convertRGBbufferToLAB(size_t pixels, uint8_t* rgba) const;

  // The formulas of the current set (set 2 while secondActive).
  void L_A_B_255_2_R_G_B_255(double L, double A, double B, uint8_t* r, uint8_t* g, uint8_t* b) const;
  void R_G_B_255_2_L_A_B_255(double r, double g, double b, uint8_t* L, uint8_t* A, uint8_t* B) const;
  void RGB2LAB(_rgbaf in, _rgbaf* out) const;  // 0..255 both sides, alpha copied
  void LAB2RGB(_rgbaf in, _rgbaf* out) const;
  // The formulas of one set, bytes to bytes, rounded and clipped.
  static void labToRgbBytes(int set, const uint8_t lab[3], uint8_t rgb[3]);
  static void rgbToLabBytes(int set, const uint8_t rgb[3], uint8_t lab[3]);

  // Colour picker: coordinates (hue 0..360, saturation and darkness 0..1) to Lab bytes and back.
  // LAB255toHSBcoords keeps out->h when the colour has no chroma.
  static void HSBcoords2LAB255(float hue, float saturation, float darkness, _rgba* out);
  static void LAB255toHSBcoords(float L, float A, float B, _hsb* out);
  // The picker fields as RGBA pixels through the current set; limits are lo, hi pairs and an
  // empty range (hi <= lo) fills nothing and gives false. Pixels outside the triangle stay.
  bool fillColorpickerQuad(float hue, int size, uint8_t* rgba, const float* darknessLimits = nullptr,
                           const float* saturationLimits = nullptr) const;
  bool fillColorpickerTri(float hue, const float p1[2], const float p2[2], const float p3[2], int width, int height,
                          uint8_t* rgba, const float* darknessLimits = nullptr,
                          const float* saturationLimits = nullptr) const;

  // Working colours when the document's colour mode changes from one mode to another.
  void changeMaincolor(int oldMode, int newMode);
  // The main colour for the interface colouring tool: 0..1, or bytes with alpha 255 in Lab.
  void paintWnds(_rgbaf* out) const;
  void paintWnds(_rgba* out) const;

 private:
  bool prepare(int set);
  bool loadSet(int set);
  void buildSet(int set);
  void makeCurrent(int set);
  uint8_t*& l2r(int set) { return set == 2 ? lab2rgbSecond : lab2rgb; }
  uint8_t*& r2l(int set) { return set == 2 ? rgb2labSecond : rgb2lab; }
  int currentSet() const { return secondActive ? 2 : 1; }
};

// CIE L*a*b* (L 0..100) with the D65 white to sRGB 0..1, clamped; alpha 1.
_rgbaf lba2rgb(float L, float a, float b);
// CMYK 0..1 to RGB 0..1, alpha 1.
_rgbaf cmyk2rgb(float c, float m, float y, float k);

// ---- Colour library (_collib-lib.cpp) and ASE import (_collib-ase.cpp) ----

// One entry of the colour library, a colour or a folder. `arrange` is the stack position (0 the
// bottom row), `parent` the vector index of the containing folder (-1 top level).
struct _colorlib_color {
  int32_t id = 0;
  int32_t arrange = -1;
  int32_t parent = -1;
  uint8_t folder = 0;
  uint8_t open = 1;
  _definekeybase keys;
  std::wstring name = L"Color";
  _rgbaf color{0.8f, 0.5f, 0.2f, 1.0f};  // 0..1; Lab channels / 255 for a colour made in Lab
  int32_t colorMode = 0;                 // the document's mode when the colour was made
};

inline constexpr int32_t COLLIB_VERSION = 230;
inline constexpr const wchar_t* COLLIB_PROFILE_FILE = L"Data/collib.tsrcollib";
inline constexpr const wchar_t* COLLIB_FACTORY_FILE = L"/Defaults/collib.tsrcollib";
inline constexpr uint64_t ASE_MAX_BYTES = 16u << 20;  // larger ASE files are refused

class _collib {
 public:
  std::vector<_colorlib_color> colors;
  int32_t current = 0;    // vector index of the selected entry
  int32_t dragEntry = 0;  // vector index of the entry the pointer moves
  int32_t dropParent = -2;  // the parent a drop gives, left by the list drawing; -2 none

  _collib();  // Color 0, Color 1, Color 2

  int getSize() const { return int(colors.size()); }
  // Vector index of the entry at stack position n, -3 when none.
  int findId(int n) const;
  int layerInNumFolder(int i, int base) const;  // base + nesting depth (at most 100 links)
  bool layerInFolder(int i, int f) const;       // folder f is an ancestor of entry i
  int numLayersInFolder(int f) const;

  void newColor(int kind);  // 0 colour, 1 folder
  void deleteCLC();
  void deleteColor();
  void deleteFolder();
  void ungroup();
  void moveLayerAbove();
  void moveLayerBelow();
  void swapLayersArrange(int from, int to);
  void swapFoldersArrange(int from, int to);
  void pickColorFromCol(int i);
  // Entry i (a colour) takes the main colour / 255 as it is, noting the current document's mode.
  void writeMainColor(int i);
  // The quick picker's answer for owner 62: the entry it was opened for (fastColorEntry) takes
  // the main colour as writeMainColor does, and window 62 becomes the active window again.
  void takePickedColor();
  // The entry whose shortcut the keyboard waits for (state 83), -1 none.
  int32_t keyEntry = -1;
  bool sheetGetMessage(int msg);
  void reinitSheet();

  // mode 0 the profile file, else a chosen file. False, with a message, when it was not written.
  bool save(int mode);
  bool saveTo(const std::wstring& path);
  // mode 0 start-up (profile file, else the factory file), 1 factory, 2 add a chosen file,
  // 3 replace by a chosen file. A damaged file changes nothing and shows a message.
  bool load(int mode);
  bool loadFrom(const std::wstring& path, bool add);
  // ASE: mode 0 adds a folder named after the file, 1 replaces the library. A file that is not
  // ASE or cannot be read whole is told in one message naming it and gives false: replacing then
  // changes nothing, adding keeps the colours read before the damage in their folder.
  bool importAse(int mode);
  bool importAseFrom(const std::wstring& path, int mode);
  // UTF-16 units as a wide string: surrogate pairs combined, any other unit kept as it is.
  static std::wstring wideFromUtf16(const std::vector<uint16_t>& units);
  static uint16_t swap2b(uint16_t v) { return uint16_t(v >> 8 | v << 8); }
  static uint32_t swap4b(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
  }

 private:
  void addFolderForFile(const std::wstring& path);
  void renumber();
  void redraw();
};

// ---- Recent colours and recent brushes (_collib-recent.cpp) ----

// The colours last chosen, newest first, drawn as a row of cells under the picker (window 4) and
// in the colour library (window 62). Kept for one run.
class _recentcolors {
 public:
  static constexpr size_t MAX_COLORS = 100;
  std::vector<_rgbaf> colors;  // the main colour / 255 as it was chosen (Lab channels in Lab), alpha 1
  float cellSize = 13.0f;      // window units; cells stand 1 apart
  uint8_t pending = 0;         // the main colour changed since the last record
  // Shown under window 4's picker, shown in window 62. pending: the panels' settings that switch
  // them on, kept with the interface state
  bool shownInPicker = false, shownInLibrary = false;

  // On every left release: records the main colour at the front when a change is pending.
  void addColor();
  // The strip from (x, y) in a window area `width` wide, keeping x as margin on both sides.
  void draw(float x, float y, float width) const;
  // A press on a cell of the strip drawn at (x, y) in `window` makes that colour the main colour
  // without recording it again; true when a cell took the press.
  bool getMessage(float x, float y, int window, unsigned msg);
  int getSize() const { return int(colors.size()); }
};

// The brushes last painted with, newest first, as a row of buttons under window 11's list.
class _recentbrushes {
 public:
  static constexpr size_t MAX_BRUSHES = 30;
  std::vector<int32_t> brushes;  // brush indices, in the strip's order
  std::vector<_button> buttons;  // one per entry, same order; owned by window 11
  float buttonSize = 25.0f;      // buttons stand 5 apart
  int32_t count = 0;             // buttons that fitted at the last drawing (0 before the first)
  bool shown = false;  // under window 11's list. pending: the panel's setting that switches it on

  // After a stroke has been merged: the current brush goes to the front, once.
  void addBrush();
  // Drops brushes that no longer exist, lays out and draws the strip while it is shown.
  void draw();
  // A click on a button chooses its brush, or shows its category when it is current already.
  bool getMessage(unsigned msg);
  // Empties the strip; the brush indices change when the brushes are loaded again.
  void reset();
  int getSize() const { return int(buttons.size()); }
  // Where window 11 ends its brush list while the strip shows below it.
  float stripRoom() const { return buttonSize + 5; }

 private:
  void matchButtons();
};

// ---- Hold-key pop-ups (_collib-fastwnd.cpp) ----

// One row of the hold-key table: while the shortcut-table entry is held, the window is shown
// centred under the pointer.
struct _fastwndrow {
  int entry, window;
};
inline constexpr int FASTWND_ROWS = 12;
// In the order the rows are tested.
inline constexpr _fastwndrow FASTWND_TABLE[FASTWND_ROWS] = {
    {111, 23}, {156, 27}, {157, 28}, {164, 11}, {165, 4},  {166, 9},
    {167, 8},  {168, 62}, {169, 36}, {170, 22}, {171, 37}, {172, 0}};

class _fastwnd {
 public:
  float savedX = 0, savedY = 0;  // the popped-up window's place before it was called
  bool savedVisible = false;
  int idw = -1;                  // the window popped up, -1 none
  uint8_t held[80] = {};         // 1 while the shortcut of that window is held

  // Every keyboard event (presses, releases, modifiers, the right button): pops a window up while
  // its shortcut is held and puts it back on release, one window at a time.
  void onKeyPress();
  bool isEnableIdw(int window) const { return idw >= 0 && idw == window; }
  static bool isWndCustom(int window) { return window == 23 || window == 27 || window == 28; }
  // Solid ground under the controls of a popped-up window drawn on a transparent background: a
  // rectangle one unit larger than (x, y, w, h); nothing for any other window.
  void drawPodlojka(int window, float x, float y, float w, float h, _rgbaf colour) const;
  // The same behind the window's colour picker (see podlojkaColorpicker).
  void drawPodlojkaColorpicker(int window) const;
  // Decides whether a window has content of its own to pop up: windows still drawn by the
  // registry's placeholder never pop. Tests put stand-ins here.
  static bool (*hasContent)(int window);
};

// The backdrop behind a colour picker centred at (cx, cy) with hue-ring radii inner and outer, in
// window units of a window of scale s: without the interface shader one square; with it a ring
// (from ringInner, ringWidth pixels wide) and, for the custom panels, two small rectangles.
struct _podlojka {
  struct _box {
    float x, y, w, h;
  };
  std::vector<_box> rects;             // the square, or the custom panels' two rectangles
  float ringInner = 0, ringWidth = 0;  // ringWidth 0 when there is no ring
};
_podlojka podlojkaColorpicker(int window, float cx, float cy, float inner, float outer, float s, bool shader);

// ---- Tooltips (_collib-tips.cpp; the tip file in _collib-tipfile.cpp) ----

// One tip: the control it explains and its text.
struct _ttip {
  int32_t window = -1;  // window id, 555 for the gradient editor
  int32_t kind = -1;    // 1 button, 2 slider, 3 toggle button, 4 check item, 5 other areas
  int32_t index = -1;   // the control's number within its window and kind
  std::wstring text;
};

inline constexpr size_t TIP_LINE_CHARS = 1024;  // a longer line is read as several
inline constexpr int TIP_MAX_LINES = 10;
inline constexpr size_t TIP_WRAP_AFTER = 41;  // a space after this many characters ends a line
inline constexpr int TIP_NO_TEXT = -33;       // `index` of a shown tip that names only a shortcut
inline constexpr float TIP_SHOW_AFTER = 1.0f, TIP_HIDE_AFTER = 10.0f;  // seconds at rest
inline constexpr float TIP_MOVE_RESET = 3.0f;  // pixels the pointer moves to restart the timer
inline constexpr int TIP_SLIDER = -2;          // `shortcut` of a slider: keys in keyText
inline constexpr int TIP_RETURN_KEY = 36, TIP_KEYPAD_ENTER_KEY = 76;  // platform key codes

// The tips of a tip file (UTF-8 bytes): each line "#WWW KKK III text#" gives one tip, every other
// line is ignored; a text without its closing "#" ends at the line end.
std::vector<_ttip> parseTipFile(const std::string& bytes);
// A tip's text cut into lines: a space after at least 41 characters of a line ends it (the space
// stays at its end); at most 10 lines, the rest is not shown.
std::vector<std::wstring> wrapTipText(const std::wstring& text);

// What one frame draws: the lines and the box's place, in units of the window drawn in.
struct _tipbox {
  std::vector<std::wstring> lines;
  float left = 0, top = 0, width = 0;
  bool defining = false;  // a shortcut waits for its keys: the box is red
};
// Places a box of text width w and n lines near the anchor (pixels), inside a screen of
// screenW x screenH pixels, for a window of scale s.
void placeTip(_tipbox& box, float anchorX, float anchorY, float s, float screenW, float screenH);

class _tooltips {
 public:
  std::vector<_ttip> tips;
  float hoverTime = 0;   // seconds since the pointer last moved 3 px or more
  _ttip shown;           // the tip to show, `window` -1 none
  int32_t shortcut = -1;  // table entry 0..174 of the shown control, -1 none, TIP_SLIDER
  _ttip hovered;          // the control under the pointer (text unused)
  float anchorX = -1, anchorY = -1;  // the pointer at the last reset
  std::wstring keyText;   // the key names of the slider under the pointer

  // Loads the tips of the language in "language.txt" ("/Tooltips/t-<language>.txt", English when
  // that file is missing). The two failure boxes are left out when the caller has shown its own.
  void initLoad(bool showBoxes = true);
  void initLoadFrom(const std::filesystem::path& languageTxt, const std::filesystem::path& tipFolder,
                    bool showBoxes);
  void reset();
  // The tip shown now goes away; the timer keeps running.
  void hide();
  // A control's message handler asks while the pointer is over it; true when the tooltip tool is
  // on, and the control then does nothing else.
  bool seekCurrentTip(int window, int kind, int index, int shortcutEntry);
  void getPolzunDefkeyname(int window, int sliderType);
  void calculateTimer();
  void onMouseMove(float x, float y);
  // Every key release with its platform key code; true when it started a shortcut definition.
  bool keybEvent(int keyCode);
  // The box this frame shows, empty when none; a tip past its ten seconds is dropped here.
  std::optional<_tipbox> layout(float (*measure)(const std::wstring&));
  // "window kind index" of the control under the pointer, for writing tip files; empty when none.
  std::wstring idText() const;
  void draw();
  // The tooltip tool's shortcut: on (pointing only shows tips) or back to the brush.
  void toggleTool();

 private:
  // With TESSARO_TEST_SETTLE, scenarios read in the log when a tip has come or gone.
  void noteForScenarios(const std::wstring& firstLine, bool drawn);
  bool notedDrawn = false;
  int framesAsNoted = 0;
};

extern _swatches swat;
extern _mlab mlab;
extern _collib collib;
extern _recentcolors reccol;
extern _recentbrushes recbru;
extern _fastwnd fastwnd;
extern _tooltips tooltips;
