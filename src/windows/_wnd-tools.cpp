// The tool box (window 15): its buttons, layout and pressed marks; the selection-tool choosers;
// and the refusal rule with its deny cursor. Tool ids and the tool globals are in _tools.h.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "files/_language.h"
#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_commands.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

namespace {

constexpr int kToolsWnd = 15;
constexpr int kCell = 33;  // one tool button's square, window units

// Buttons 3..16 of the tool box.
enum ToolButton {
  // Buttons 0 to 2 are the standard window buttons that createStandart makes. The tool buttons
  // start at 3, and BTN_COUNT (17) is the total passed to createStandart.
  BTN_MOVE_LAYER = 3,
  BTN_RECT = 4,
  BTN_WAND = 5,
  BTN_BRUSH = 6,
  BTN_ERASER = 7,
  BTN_FILL = 8,
  BTN_INTERFACE_COLOR = 9,
  BTN_LASSO = 10,
  BTN_GRADIENT = 11,
  BTN_ZOOM = 12,
  BTN_HAND = 13,
  BTN_PICKER = 14,
  BTN_CROP = 15,
  BTN_TEXT = 16,
  BTN_COUNT = 17
};

struct _toolbuttondef {
  int icon;     // entry of the interface's icon table
  int tooltip;  // tooltip text, -1 none
};
// Indexed by button - 3.
constexpr _toolbuttondef kButtons[14] = {
    {46, 11},  {50, 54}, {51, 19}, {48, 13}, {41, 17}, {49, 56}, {58, -1},
    {62, 55},  {63, 57}, {64, 58}, {65, 59}, {66, 61}, {94, 72}, {143, 125}};
// These icons replace the rectangle and lasso buttons' own icons while irf->ellipseSelect or
// irf->polygonLasso is set, as done in drawObjects_Tools.
constexpr int kIconEllipse = 95, kIconPolygonLasso = 93;

// Order of the buttons in the box, top-left first.
constexpr int kPlaceOrder[14] = {BTN_MOVE_LAYER, BTN_CROP,   BTN_RECT,     BTN_LASSO, BTN_WAND,
                                 BTN_PICKER,     BTN_BRUSH,  BTN_ERASER,   BTN_FILL,  BTN_GRADIENT,
                                 BTN_TEXT,       BTN_INTERFACE_COLOR, BTN_ZOOM, BTN_HAND};

// Marks window w for redraw and ignores ids outside 0..79. Window 18 is the tool options bar.
void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

// Takes the cursor handle from irf->cursors. Slots outside 0..49 are ignored, so the cursor stays
// as it is.
void applyCursor(int slot) {
  if (irf && slot >= 0 && slot < 50) setMyCursor(unsigned(irf->cursors[slot]));
}

bool shiftHeld() { return keyb && keyb->keyDown(8); }

// False when currentBrush is not a valid index into brushf. The brush button then counts as
// pressed rather than the eraser.
bool currentBrushIsEraser() {
  return brushf.validIndex(currentBrush) && brushf[size_t(currentBrush)].eraser;
}

// The tools whose owners exist. The others stay greyed until their tools land.
bool buttonEnabled(int b) {
  switch (b) {
    case BTN_BRUSH:
    case BTN_ERASER:
    case BTN_HAND:
    case BTN_ZOOM:
    case BTN_INTERFACE_COLOR:
    case BTN_PICKER:
    case BTN_RECT:
    case BTN_LASSO:
    case BTN_WAND:
    case BTN_FILL:
    case BTN_GRADIENT:
      return true;
    default:
      return false;  // pending: move, crop and text enable their buttons
  }
}

// Shared tail of the three choosers.
void chooseSelection(bool ok, const _toolchoice& c) {
  // Marks the options bar and the tool box for redraw and shows the selection again. Only when ok
  // do maintool and toolcursor change. Because tool is then reset to maintool and the cursor
  // re-applied, a failed choice (no irf, or a mode outside 0..3) restores the previous main tool
  // and its cursor.
  dirty(18), dirty(kToolsWnd);
  if (doc) doc[cd].hideSelection = 0;
  if (ok) maintool = c.tool, toolcursor = c.cursor;
  tool = maintool;
  applyCursor(toolcursor);
}

// Maps maintool back to the button shown pressed. Each selection button covers its four modes.
// Brush and eraser share TOOL_BRUSH and are told apart by the current brush's eraser flag.
bool pressedFor(int b) {
  switch (b) {
    case BTN_MOVE_LAYER: return maintool == TOOL_MOVE_LAYER;
    case BTN_RECT:
      return maintool == TOOL_RECT_NEW || maintool == TOOL_RECT_ADD || maintool == TOOL_RECT_SUBTRACT ||
             maintool == TOOL_RECT_INTERSECT;
    case BTN_WAND:
      return maintool == TOOL_WAND_NEW || maintool == TOOL_WAND_ADD || maintool == TOOL_WAND_SUBTRACT ||
             maintool == TOOL_WAND_INTERSECT;
    case BTN_LASSO:
      return maintool == TOOL_LASSO_NEW || maintool == TOOL_LASSO_ADD || maintool == TOOL_LASSO_SUBTRACT ||
             maintool == TOOL_LASSO_INTERSECT;
    case BTN_BRUSH: return maintool == TOOL_BRUSH && !currentBrushIsEraser();
    case BTN_ERASER: return maintool == TOOL_BRUSH && currentBrushIsEraser();
    case BTN_FILL: return maintool == TOOL_FILL;
    case BTN_INTERFACE_COLOR: return maintool == TOOL_INTERFACE_COLOR;
    case BTN_GRADIENT: return maintool == TOOL_GRADIENT;
    case BTN_ZOOM: return maintool == TOOL_ZOOM;
    case BTN_HAND: return maintool == TOOL_HAND;
    case BTN_PICKER: return maintool == TOOL_COLOR_PICKER;
    case BTN_CROP: return maintool == TOOL_CROP;
    case BTN_TEXT: return maintool == TOOL_TEXT;
    default: return false;
  }
}

}  // namespace

// ---- Selection choosers ----

bool rectToolFor(int mode, _toolchoice& out) {
  // Indexed by mode: 0 new, 1 add, 2 subtract, 3 intersect, each with its cursor slot. An
  // out-of-range mode returns false and leaves out untouched.
  static constexpr _toolchoice t[4] = {
      {TOOL_RECT_NEW, 15}, {TOOL_RECT_ADD, 17}, {TOOL_RECT_SUBTRACT, 16}, {TOOL_RECT_INTERSECT, 38}};
  if (mode < 0 || mode > 3) return false;
  out = t[mode];
  return true;
}

bool wandToolFor(int mode, _toolchoice& out) {
  static constexpr _toolchoice t[4] = {
      {TOOL_WAND_NEW, 10}, {TOOL_WAND_ADD, 11}, {TOOL_WAND_SUBTRACT, 12}, {TOOL_WAND_INTERSECT, 39}};
  if (mode < 0 || mode > 3) return false;
  out = t[mode];
  return true;
}

bool lassoToolFor(int mode, bool polygon, _toolchoice& out) {
  static constexpr _toolchoice t[4] = {
      {TOOL_LASSO_NEW, 18}, {TOOL_LASSO_ADD, 20}, {TOOL_LASSO_SUBTRACT, 19}, {TOOL_LASSO_INTERSECT, 36}};
  // Polygon mode swaps only the cursor and keeps the tool. For example, mode 1 with polygon gives
  // TOOL_LASSO_ADD with cursor 28 instead of 20.
  static constexpr int polygonCursor[4] = {26, 28, 27, 37};
  if (mode < 0 || mode > 3) return false;
  out = t[mode];
  if (polygon) out.cursor = polygonCursor[mode];
  return true;
}

void chooseRectTool() {
  _toolchoice c;
  // irf is tested before its mode is read. Without irf the chooser is not called, ok is false and
  // c goes unused.
  chooseSelection(irf && rectToolFor(irf->rectMode, c), c);
}

void chooseMagicwandTool() {
  _toolchoice c;
  chooseSelection(irf && wandToolFor(irf->wandMode, c), c);
}

void chooseLassoTool() {
  _toolchoice c;
  chooseSelection(irf && lassoToolFor(irf->lassoMode, irf->polygonLasso, c), c);
}

// True for the twelve rectangle, wand and lasso tools. The options bar uses it to decide on its
// delete and free-transform buttons.
bool someSelectToolChoosen() {
  switch (maintool) {
    case TOOL_WAND_NEW: case TOOL_WAND_SUBTRACT: case TOOL_WAND_ADD: case TOOL_WAND_INTERSECT:
    case TOOL_RECT_NEW: case TOOL_RECT_ADD: case TOOL_RECT_SUBTRACT: case TOOL_RECT_INTERSECT:
    case TOOL_LASSO_NEW: case TOOL_LASSO_SUBTRACT: case TOOL_LASSO_ADD: case TOOL_LASSO_INTERSECT:
      return true;
    default:
      return false;
  }
}

// ---- Refusal ----

bool denyAction() {
  // Liquify and a missing document never refuse. A missing layer array or an out-of-range current
  // layer refuses every tool.
  if (liq.active) return false;
  if (!doc) return false;
  _DOCUMENT& D = doc[cd];
  if (!D.layers || D.CL < 0 || D.CL >= LAYER_SLOTS) return true;
  const int n = D.lbundle.cnum();
  const _layer& L = D.layers[D.CL];
  const int t = tool;
  const bool paints = t == TOOL_BRUSH || t == TOOL_FILL || t == TOOL_GRADIENT;
  const bool changesPixels = paints || t == TOOL_MOVE_LAYER;
  // Painting tools need exactly one selected layer, and that layer must not be a folder.
  if (n != 1 && paints) return true;
  if (L.folder && paints) return true;
  // A lone hidden layer can be neither painted nor moved.
  if (!L.visible && n == 1 && changesPixels) return true;
  bool anyVisible = false;
  for (int32_t s : D.lbundle.arr)
    if (s >= 0 && s < LAYER_SLOTS && D.layers[s].visible) anyVisible = true;
  // An empty bundle, or one with no visible slot, refuses any tool, not only those that change
  // pixels.
  if (n <= 0 || !anyVisible) return true;
  // The remaining checks concern only painting and moving.
  if (!changesPixels) return false;
  if (D.insideHiddenFolder(D.CL)) return true;
  if (L.mask) {
    // The layer found for the mask's arrange minus one must be visible. A mask at arrange 0 skips
    // this check.
    const int below = L.arrange > 0 ? D.findId(L.arrange - 1) : -1;
    if (below >= 0 && !D.layers[below].visible) return true;
  }
  if (L.clipping) {
    // A clipping layer is refused while the base that clipFind returns is hidden.
    const int base = D.clipFind(D.CL);
    if (base >= 0 && !D.layers[base].visible) return true;
  }
  return false;
}

float denyCursorLightness(const unsigned char rgb[3], bool lab) {
  // In LAB mode the first channel is taken as the lightness. Otherwise the 0.299/0.587/0.114 luma
  // weights apply, so pure red (255, 0, 0) gives about 76.
  if (lab) return rgb[0];
  return 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
}

void drawDenyCursor() {
  // The icon is drawn only when no window is active and denyAction refuses the current tool.
  if (!irf || !doc || irf->activeWnd != -1 || !denyAction()) return;
  _DOCUMENT& D = doc[cd];
  const _rgba p = D.canvas.pickColorRgba(mousex, mousey);
  const unsigned char rgb[3] = {p.r, p.g, p.b};
  const float l = denyCursorLightness(rgb, D.isColorModeLAB());
  const float side = 20 * irf->uiScale;
  // A pixel at lightness 127 or below under the pointer gets a white icon, and a lighter one gets
  // a black icon, both at 0.8 alpha. The icon is 20 units times uiScale, centred on the pointer.
  const _rgbaf tint = l <= 127 ? _rgbaf{1, 1, 1, 0.8f} : _rgbaf{0, 0, 0, 0.8f};
  const int saved = irf->currentWindow;
  // currentWindow is cleared for the drawing and restored right after, so later drawing keeps its
  // window.
  irf->currentWindow = -1;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawRectTexturedGlintUnscale(mousex - side / 2, mousey - side / 2, side, side, tint,
                               irf->iconTextures.size() > 148 ? irf->iconTextures[148] : 0);
  irf->currentWindow = saved;
}

// ---- Window 15 ----

void _wnd::createObj_Tools() {
  caption = locText(212);
  x = 0, y = 80, width = 40, height = 370, minWidth = 35;  // y: below the tool options bar
  captionHeight = 14;
  colors[0] = initColors[0] = themeColour(GRAY);
  resizable = 1, zoomable = 1;
  visible = 1;
  createStandart(BTN_COUNT);
  // Each tool button takes its icon and tooltip from kButtons[b - 3], and its controlIndex is its
  // own button number.
  for (int b = BTN_MOVE_LAYER; b < BTN_COUNT; b++) {
    _button& B = buttons[size_t(b)];
    B.owner = kToolsWnd;
    B.toggle = true;
    B.noFrameUnpressed = true;
    B.frameOnlyHover = true;
    B.icon = kButtons[b - 3].icon;
    B.tooltipKey = kButtons[b - 3].tooltip;
    B.controlIndex = b;
  }
}

void _wnd::getMessage_Tools(unsigned msg) {
  Crumb trail("getMessage_Tools");
  // The message is dropped until createStandart has made all 17 buttons.
  if (buttons.size() < BTN_COUNT) return;
  for (int b = BTN_MOVE_LAYER; b < BTN_COUNT; b++) buttons[size_t(b)].enabled = buttonEnabled(b);
  // Each button's getMessage runs once per message, in the order of the checks below.
  auto clicked = [&](int b) { return buttons[size_t(b)].getMessage(msg); };
  // Set by the branches that leave the options bar to be redrawn at the end. The wand, eraser and
  // text clicks do not set it.
  bool acted = false;
  if (clicked(BTN_TEXT)) {
    // pending: the text tool (_mtexttool::onChooseTexttool) sets tool 96 and cursor 34
  }
  if (clicked(BTN_FILL)) {
    // pending: the background loader finishes the fill tool's texture first
    maintool = TOOL_FILL, toolcursor = 9, acted = true;
  }
  if (clicked(BTN_PICKER)) maintool = TOOL_COLOR_PICKER, toolcursor = 7, acted = true;
  if (clicked(BTN_CROP)) {
    // pending: the crop tool's _crop::onToolChoose
    acted = true;
  }
  if (clicked(BTN_GRADIENT)) {
    maintool = TOOL_GRADIENT, toolcursor = 15, acted = true;
    setGradsMiniWithMaincolor(false);
  }
  if (clicked(BTN_MOVE_LAYER)) maintool = TOOL_MOVE_LAYER, toolcursor = 8, acted = true;
  if (clicked(BTN_RECT)) {
    // A shift-click flips between rectangle and ellipse before the tool is chosen, and
    // drawObjects_Tools then swaps the icon.
    if (shiftHeld() && irf) irf->ellipseSelect = !irf->ellipseSelect;
    chooseRectTool();
    acted = true;
  }
  if (clicked(BTN_LASSO)) {
    if (shiftHeld() && irf) irf->polygonLasso = !irf->polygonLasso;
    chooseLassoTool();
    acted = true;
  }
  if (clicked(BTN_WAND)) chooseMagicwandTool();
  if (clicked(BTN_HAND)) maintool = TOOL_HAND, toolcursor = 1, acted = true;
  if (clicked(BTN_ZOOM)) maintool = TOOL_ZOOM, toolcursor = 22, acted = true;
  if (clicked(BTN_BRUSH)) {
    maintool = TOOL_BRUSH, toolcursor = 3;
    // Pressing the brush while an eraser is current returns to lastPaintBrush. Otherwise the
    // current brush is applied again.
    if (irf) irf->brushChange(currentBrushIsEraser() ? irf->lastPaintBrush : currentBrush);
    dirty(kToolsWnd), dirty(11);
    acted = true;
  }
  if (clicked(BTN_ERASER)) changeBrushToEraser();
  if (clicked(BTN_INTERFACE_COLOR)) {
    maintool = TOOL_INTERFACE_COLOR, toolcursor = 30;
    // Static, so the notice appears only on the first use of the tool in a run.
    static bool wndfillfl = false;  // the notice is shown once per run
    if (!wndfillfl) {
      wndfillfl = true;
      MessageBoxMy(0, L"This tool is used for coloring the INTERFACE, not for drawing itself", L"Notice", 0);
    }
    dirty(18);
  } else if (acted) {
    dirty(18);
  }
  getMessageStandart(msg);
}

void _wnd::drawObjects_Tools() {
  if (buttons.size() < BTN_COUNT) return;
  if (!measuring && captionHeight > 0) {
    drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
    if (irf) drawTextFit(4, captionHeight / 2 + irf->uiFontSize / 3, 1, themeColour(BLACK), caption, width - 20);
  }
  // The layout is recomputed on every pass, and the height follows the column count, so widening
  // the box shortens it.
  const _toolboxlayout L = toolBoxLayout(width, captionHeight);
  height = L.height;
  if (rolled) return;
  _button& close = buttons[0];
  close.x = width - close.w - 2;
  close.y = captionHeight * 0.5f - close.w * 0.5f + 1;
  // Buttons 1 and 2 are moved off the window so they can neither draw nor take clicks.
  buttons[1].y = -5000;  // the tool box does not roll up
  // pending: the options button (x = w - 2 - 3.2 (roll-up width - 4)) appears with the window
  // options pop-up
  buttons[2].y = -5000;
  // Cell k of the layout goes to the button at kPlaceOrder[k].
  for (int k = 0; k < 14; k++) {
    _button& B = buttons[size_t(kPlaceOrder[k])];
    B.x = L.cells[k].x, B.y = L.cells[k].y, B.w = B.h = L.cell;
    B.iconInset = L.inset;
  }
  const bool ellipse = irf && irf->ellipseSelect, polygon = irf && irf->polygonLasso;
  buttons[BTN_RECT].icon = ellipse ? kIconEllipse : kButtons[BTN_RECT - 3].icon;
  buttons[BTN_LASSO].icon = polygon ? kIconPolygonLasso : kButtons[BTN_LASSO - 3].icon;
  for (int b = BTN_MOVE_LAYER; b < BTN_COUNT; b++) {
    _button& B = buttons[size_t(b)];
    B.enabled = buttonEnabled(b);
    B.pressed = pressedFor(b);
  }
  // While measuring, positions and states are still updated, but nothing is drawn.
  if (measuring) return;
  close.draw();
  // A greyed button's tool is not there yet.
  for (int b = BTN_MOVE_LAYER; b < BTN_COUNT; b++) buttons[size_t(b)].drawByState();
}

_toolboxlayout toolBoxLayout(float w, float captionHeight) {
  _toolboxlayout L;
  // A box narrower than one cell (only from a stored layout) still gets one column.
  L.columns = std::max(1, int(w / kCell));
  // Integer division of a multiple of the column count by that count gives 33 for every column
  // count. The inset is then int(33) / 5 = 6.
  L.cell = float(int(L.columns * kCell) / L.columns);
  L.inset = int(L.cell) / 5;
  for (int k = 0; k < 14; k++) {
    const int c = k % L.columns, row = k / L.columns;
    // The grid is centred: with w = 40 and one column, (40 - 33) / 2 = 3.5 is left on each side.
    L.cells[k].x = (w - L.columns * L.cell) * 0.5f + L.cell * c;
    L.cells[k].y = float(int(captionHeight + 2)) + L.cell * row;
  }
  // (17 - 4) / columns + 1 equals the rows needed for 14 buttons. One column with caption 14 gives
  // 33 * 14 + 14 + 3 = 479, and two columns give 33 * 7 + 17 = 248.
  L.height = L.cell * ((BTN_COUNT - 4) / L.columns + 1) + captionHeight + 3;
  return L;
}
