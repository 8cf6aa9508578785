// The tool options bar (window 18): the layout of its controls computed from plain inputs, the
// docking rule, the brush group's switch rules and the bar's per-frame entry points.
// Defined in _wnd-up.cpp (layout, window kind, messages) and _wnd-draw.cpp (docking composite).
#pragma once
#include <cstdint>
#include <vector>


// Control counts of the bar.
inline constexpr int UP_BUTTONS = 63, UP_SLIDERS = 15, UP_TOGGLES = 14, UP_CHECKS = 11;
inline constexpr float UP_ROW = 43;            // one control row, window units
inline constexpr float UP_DOCKED_START = 250;  // where the docked bar's content starts
inline constexpr float UP_FLOATING_START = 3;

// The drawing aids as the brush group sees them. An aid whose owner is not built yet is not
// placed: its `...Built` flag stays false in the application until the owner lands.
struct _upaids {
  bool symmetryBuilt = false, guidesBuilt = false, rulerBuilt = false, setupsBuilt = false;
  bool cloneBuilt = false, kaleidoscopeBuilt = false;
  int guides = -1;  // -1 off, 1 on
  bool symmetry = false, ruler = false;
  bool cloneBrush = false;  // the current brush is a clone stamp
  bool autoState = true;    // rulerAutoState
  // Widths that come from captions: toggle buttons 5, 6, 8, 10 and the label before check item 2.
  float toggle5W = 160, toggle6W = 120, toggle8W = 100, toggle10W = 100, cloneLabelW = 60;
  float textSize = 12;
};

// What the layout depends on.
struct _upinputs {
  bool docked = false;
  float screenWidth = 0;    // application window width / Scale(18), window units
  float menuBarBottom = 0;  // pixels: the docked bar's y
  float width = 400;        // the bar's current w: the title buttons sit at its right end
  int tool = 1;             // maintool
  bool seamless = false, liquify = false, selection = false, selectTool = false;
  bool quickMask = false, gpuButton = false;
  float buttonW[UP_BUTTONS] = {};  // built widths; the group leaves one behind for deselect
  _upaids aids;
};

enum _upkind : uint8_t { UP_BUTTON, UP_SLIDER, UP_TOGGLE, UP_CHECK, UP_ICON, UP_DIVIDER, UP_HDIVIDER, UP_QCOLOR, UP_LABEL };

// One placed control or drawn mark. For UP_ICON `index` is the icon; a divider runs from (x, y)
// to (x + w, y + h).
struct _upitem {
  _upkind kind;
  int index;
  float x, y, w, h;
};

struct _uplayout {
  float x = 0, y = 0, w = 0, h = UP_ROW;  // docked: the bar's place and size
  float start = 0;                        // d, where the content starts
  float runningX = 0;                     // after the last group, before the title buttons
  float extraHeight = 0;                  // 43 when a group used a second row
  float floatingWidth = 0;                // the floating bar's w: runningX + 50
  std::vector<_upitem> items;
  // The placed item, null when it was not placed.
  const _upitem* find(_upkind kind, int index) const;
};

_uplayout layoutToolBar(const _upinputs& in);

// The lower edge of the bars across the top of the application window, pixels: the docked bar's
// while it is docked and shown (it sits right under the menu bar, one row high), else the menu
// bar's. The canvas view fits below it, docked columns start at it and the frame keeps the other
// windows below it, so all three agree.
float topBarsHeight();

// The bar docks while its top is above the menu bar's lower edge plus 5 pixels.
inline bool toolbarDocksAt(float y, float menuBarBottom) { return y < menuBarBottom + 5; }

class _wnd;
// One composite step of the bar (window `W`): docked while its y is near the menu bar's lower
// edge, and then shown at (0, that edge) with its own place kept in (keptX, keptY) for the
// caller to put back; lifted away, it floats under the pointer (px, py). True while docked.
bool toolbarDockStep(_wnd& W, float px, float py, float& keptX, float& keptY);

// ---- Brush group switch rules (on the current document's aids) ----
// Guides on switch the symmetry and the ruler off; symmetry or ruler on switch the guides off.
void switchGuides(int& guides, uint8_t& symmetryOn, uint8_t& rulerOn);
void switchSymmetry(int& guides, uint8_t& symmetryOn);
void switchRuler(int& guides, uint8_t& rulerOn);
// Toggle buttons 7 and 8: the reference layer (2) or all layers (1), pressed again the current
// layer (0).
int cloneSourceAfterToggle7(int source);
int cloneSourceAfterToggle8(int source);
// Slider 5: at least one axis, 2n sectors for kind 0. Slider 6: rows + 1 rows of copies.
int symmetryAxes(float v);
int symmetryAxisCount(int axes, int kind);
int symmetryRows(float v);

// ---- The bar as a window ----
// Resizes the floating bar to `width` by 43 + `extraHeight` and draws it again when the size
// changed; nothing while docked.
void wndUP_redrawAfter(int width, int extraHeight);
// The tab-shaped backdrop of the docked bar.
void drawWndupsnap();
// While docked, the bar spans the application window.
void setWndupWidth();
// Once per frame: marks the bar dirty when the move tool's align buttons change usability.
void allignRefreshWndUp();
// Anti-aliased dab edges for the next stroke.
void setStrokeOption(bool on);
// Layout passes of the bar since start; tests read it to see what a size change costs.
extern int upLayoutPasses;
