// The tool options bar (window 18): layout, build, drawing and messages, the docked backdrop and
// the brush group.
#include "windows/_wnd-up.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_language.h"
#include "files/_options.h"
#include "history/_ctrlz.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

int upLayoutPasses = 0;

// ---- Layout ----

const _upitem* _uplayout::find(_upkind kind, int index) const {
  for (const _upitem& i : items)
    if (i.kind == kind && i.index == index) return &i;
  return nullptr;
}

namespace {

// The tool's icon between the shared buttons and its group, for the tools without a group.
int toolIcon(int tool) {
  switch (tool) {
    case TOOL_CROP: return 94;
    case TOOL_HAND: return 65;
    case TOOL_INTERFACE_COLOR: return 58;
    case TOOL_ZOOM: return 64;
    default: return -1;
  }
}

bool isRectTool(int t) { return t == 36 || t == 37 || t == 38 || t == 109; }
bool isLassoTool(int t) { return t == 39 || t == 40 || t == 41 || t == 108; }

// The button each tool's group leaves behind: the deselect button sits its width further right.
int buttonLeftBehind(int t) {
  if (t == TOOL_TEXT) return 56;
  if (t == TOOL_MOVE_LAYER) return 51;
  if (isRectTool(t) || isLassoTool(t)) return 13;
  if (t == TOOL_BRUSH) return 42;
  if (t == TOOL_GRADIENT) return 33;
  if (t == 28 || t == 29 || t == 30 || t == 110) return 3;
  if (t == TOOL_FILL) return 12;
  if (t == TOOL_COLOR_PICKER) return 2;
  return 5;
}

struct _placer {
  _uplayout& L;
  float buttonW[UP_BUTTONS];
  void put(_upkind k, int i, float x, float y, float w, float h) {
    L.items.push_back({k, i, x, y, w, h});
    if (k == UP_BUTTON) buttonW[i] = w;
  }
  float right(_upkind k, int i) const {
    const _upitem* p = L.find(k, i);
    return p ? p->x + p->w : 0;
  }
};

// The brush group; returns the row offset (43 when the symmetry took a second row).
float layoutBrushGroup(_placer& P, const _upinputs& in, float& x) {
  const _upaids& a = in.aids;
  P.put(UP_ICON, 48, x + 5, 5, 32, 32);
  float left = x + 5;  // the left edge of the last placed button, the icon first
  auto aidButton = [&](bool built, int b) {
    if (!built) return;
    left += 37 + (left == x + 5 ? 1 : 0);  // x + 43 for the first, 37 apart after that
    P.put(UP_BUTTON, b, left, 5, 32, 32);
  };
  aidButton(a.symmetryBuilt && !in.seamless, 6);
  aidButton(a.guidesBuilt, 7);
  aidButton(a.rulerBuilt, 29);
  x = left + 38;

  const bool guidesOn = a.guidesBuilt && a.guides != -1;
  const bool symmetryOn = a.symmetryBuilt && a.symmetry;
  const bool rulerOn = a.rulerBuilt && a.ruler;
  if (rulerOn) {
    P.put(UP_CHECK, 1, x, 13, 70, 18);
    P.put(UP_BUTTON, 59, x + 75, 8, 28, 28);
    x = x + 75 + 28 + 5;
  }
  float row = 0;
  if (guidesOn || symmetryOn || rulerOn) {
    P.put(UP_SLIDER, 4, x + 8, 8, 120, 25);
    if (guidesOn) {
      P.put(UP_SLIDER, 7, x + 138, 8, 120, 25);
      P.put(UP_TOGGLE, 10, x + 268, 14, a.toggle10W, 15);
      x = x + 260 + a.toggle10W + 3;
    } else {
      x += 130;
    }
    P.put(UP_BUTTON, 20, x + 10, 11, 22, 22);
    P.put(UP_BUTTON, 8, x + 42, 11, 22, 22);
    x += 64;
    if (symmetryOn) {
      if (in.docked) {
        x += 10;
      } else {
        P.put(UP_HDIVIDER, 0, 5, UP_ROW, in.width - 15, 0);
        x = 5, row = UP_ROW;
      }
      P.put(UP_SLIDER, 5, x + 8, row + 8, 120, 25);
      P.put(UP_SLIDER, 6, x + 133, row + 8, 120, 25);
      P.put(UP_TOGGLE, 4, x + 253, row + 4, 120, 15);
      P.put(UP_TOGGLE, 5, x + 253, row + 22, a.toggle5W, 15);
      const float t6 = float(int(x + 245 + a.toggle5W));
      P.put(UP_TOGGLE, 6, t6 + 8, row + 13, 120, 15);
      x = t6 + a.toggle6W + 20;
    }
    if (a.setupsBuilt) {
      P.put(UP_DIVIDER, 0, x + 5, 5, 0, 32);
      float bx = x + 10;
      P.put(UP_BUTTON, 37, bx, 11, 22, 22);
      bx += 27;
      P.put(UP_BUTTON, 38, bx, 11, 22, 22);
      if (!a.autoState) {
        bx += 32;
        P.put(UP_BUTTON, 39, bx, 11, 22, 22);
        bx += 32;
        P.put(UP_BUTTON, 40, bx, 11, 22, 22);
      }
      bx += 32;
      P.put(UP_BUTTON, 41, bx, 11, 22, 22);
      P.put(UP_DIVIDER, 1, bx + 32, 5, 0, 32);
      x = bx + 22 + 15;
    }
  }
  if (a.cloneBuilt && a.guides == -1 && !symmetryOn && a.cloneBrush) {
    P.put(UP_ICON, 114, x + 25, 5, 32, 32);
    P.put(UP_TOGGLE, 7, x + 63, 4, a.toggle8W, 15);
    P.put(UP_TOGGLE, 8, x + 63, 22, a.toggle8W, 15);
    const float xl = x + 55 + a.toggle8W + 10;
    P.put(UP_LABEL, 509, xl + 2, 13 + a.textSize + 1, a.cloneLabelW, 0);
    P.put(UP_CHECK, 2, xl + a.cloneLabelW + 10, 13, 80, 18);
    x = xl + a.cloneLabelW + 10 + 80;
  }
  float aa = x + 2;
  if (a.kaleidoscopeBuilt) {
    P.put(UP_BUTTON, 52, x + 2, 5, 32, 32);
    aa = x + 2 + 32 + 8;
  }
  P.put(UP_BUTTON, 42, aa, 13, 18, 18);
  x = aa + 18 + 10;
  return row;
}

}  // namespace

_uplayout layoutToolBar(const _upinputs& in) {
  _uplayout L;
  _placer P{L, {}};
  std::copy(std::begin(in.buttonW), std::end(in.buttonW), P.buttonW);
  float w = in.width;
  if (in.docked) {
    L.w = w = in.screenWidth + 1;
    L.x = 0, L.y = in.menuBarBottom;
    L.start = UP_DOCKED_START;
  } else {
    L.start = UP_FLOATING_START;
  }
  const float d = L.start;
  P.put(UP_BUTTON, 4, float(int(d) | 4), 5, 32, 32);
  P.put(UP_BUTTON, 5, d + 40, 5, 32, 32);
  P.put(UP_DIVIDER, 2, d + 78, 5, 0, 32);
  float x = d + 78;
  if (const int icon = toolIcon(in.tool); icon >= 0) {
    P.put(UP_ICON, icon, d + 83, 5, 32, 32);
    x = d + (in.seamless ? 158 : 118);
  }
  float row = 0;
  auto titleButtons = [&] {
    const float b0 = P.buttonW[0], b2 = P.buttonW[2];
    const float bx = w - b0 - 8, by = 7 - b0 / 2 + 1;
    P.put(UP_BUTTON, 0, bx, by, b0, b0);
    P.put(UP_BUTTON, 2, bx - b2 - 4, by, b2, b2);
  };
  if (in.liquify) {
    titleButtons();
  } else {
    // Only the brush group exists yet; the others lay out nothing and keep their left-behind
    // button's built width.
    if (in.tool == TOOL_BRUSH) row = layoutBrushGroup(P, in, x);
    float deselectX = x + 8 + P.buttonW[buttonLeftBehind(in.tool)];
    if (in.selectTool && in.selection) {
      P.put(UP_BUTTON, 22, x + 8, 5, 32, 32);
      P.put(UP_BUTTON, 35, x + 48, 5, 32, 32);
      deselectX = x + 88;
    }
    if (in.selection) {
      P.put(UP_BUTTON, 23, deselectX, 5, 32, 32);
      x = deselectX + 32 + 5;
    }
    if (in.quickMask) {
      P.put(UP_DIVIDER, 3, x + 45, 5, 0, 32);
      P.put(UP_QCOLOR, 61, x + 55, 12, 20, 20);
      P.put(UP_SLIDER, 14, x + 85, 8, 120, 25);
      P.put(UP_BUTTON, 62, x + 215, 11, 22, 22);
      P.put(UP_BUTTON, 18, x + 252, 12, 50, 20);
      P.put(UP_DIVIDER, 4, x + 315, 5, 0, 32);
      x = x + 302 + 23;
    }
    if (in.seamless) {
      P.put(UP_TOGGLE, 9, x + 3, 14, 160, 15);
      x = x + 3 + 160 + 20;
    }
    titleButtons();
    if (in.gpuButton && in.docked) P.put(UP_BUTTON, 34, w - 71, 8, 28, 28);
  }
  L.runningX = x;
  L.extraHeight = row;
  L.floatingWidth = x + 50;
  return L;
}

// ---- Brush group rules ----

void switchGuides(int& guides, uint8_t& symmetryOn, uint8_t& rulerOn) {
  if (guides == -1) {
    guides = 1;
    symmetryOn = 0, rulerOn = 0;
  } else {
    guides = -1;
  }
}

void switchSymmetry(int& guides, uint8_t& symmetryOn) {
  symmetryOn = symmetryOn ? 0 : 1;
  if (symmetryOn) guides = -1;
}

void switchRuler(int& guides, uint8_t& rulerOn) {
  rulerOn = rulerOn ? 0 : 1;
  if (rulerOn) guides = -1;
}

int cloneSourceAfterToggle7(int source) { return source == 2 ? 0 : 2; }
int cloneSourceAfterToggle8(int source) { return source == 1 ? 0 : 1; }

int symmetryAxes(float v) { return int(std::max(1.0f, v)); }
int symmetryAxisCount(int axes, int kind) { return kind == 0 ? 2 * axes : axes; }
int symmetryRows(float v) { return std::max(0, int(v)); }

void setStrokeOption(bool on) {
  if (irf) irf->strokeOption = on;
  // The dab rasteriser reads its own copy at every dab; the next stroke takes the new edge.
  _mazok::antialiasing = on ? 1 : 0;
}

// ---- The window ----

namespace {

constexpr int kUp = WND_UP;

_wnd& bar() { return wnd[kUp]; }

bool gpuButtonShown() {
  // pending: true once strokes paint through the GPU engine; brushes paint in software today
  return false;
}

bool selectionActive() { return doc && cd >= 0 && doc[cd].selectEnable != 0; }
bool quickMaskActive() { return doc && cd >= 0 && doc[cd].quickMaskOn(); }

float menuBarBottom() { return wnd ? wnd[WND_TOP_MENU].height * Scale(WND_TOP_MENU) : 0; }

_upinputs gatherInputs(const _wnd& W) {
  _upinputs in;
  in.docked = irf && irf->toolbarDocked;
  in.screenWidth = float(WindowWidth) / Scale(kUp);
  in.menuBarBottom = menuBarBottom();
  in.width = W.width;
  in.tool = maintool;
  in.seamless = seaml.on != 0;
  in.liquify = liq.active != 0;
  in.selection = selectionActive();
  in.selectTool = someSelectToolChoosen();
  in.quickMask = quickMaskActive();
  in.gpuButton = gpuButtonShown() && shad.enabled && shad.supported && opt.gpuBrushes;
  for (int i = 0; i < UP_BUTTONS && size_t(i) < W.buttons.size(); i++) in.buttonW[i] = W.buttons[size_t(i)].w;
  // pending: the symmetry, guides, ruler, ruler set-ups, clone stamp and kaleidoscope set their
  // `...Built` flags and current states here as each of them lands
  in.aids.autoState = irf ? irf->rulerAutoState : true;
  in.aids.textSize = irf ? irf->uiFontSize : 12;
  return in;
}

void flatWhileDocked(_button& b, bool docked) { b.noFrameUnpressed = docked; }

// A control takes the rectangle the layout gave it.
template <class C>
C& placed(C& c, const _upitem& it) {
  c.x = it.x, c.y = it.y, c.w = it.w, c.h = it.h;
  return c;
}

}  // namespace

void _wnd::createObj_Up() {
  caption = L"Up";
  // It starts docked under the menu bar; lifted off, it floats where it was last let go.
  x = 0, y = 0, width = 400, height = UP_ROW;
  undockX = 320, undockY = 120;
  minHeight = 40;
  captionHeight = 14;
  colors[0] = initColors[0] = themeColour(DARKBLACK);
  noCaption = 1;
  resizable = 0;
  visible = 1;
  createStandart(UP_BUTTONS);
  for (int i = 0; i < 3; i++) buttons[size_t(i)].iconColor = themeColour(BLACK);
  for (size_t i = 3; i < buttons.size(); i++) buttons[i].controlIndex = int(i);
  polzuns.assign(UP_SLIDERS, _polzun());
  cheackbtns.assign(UP_TOGGLES, _cheackbtn());
  cheacks.assign(UP_CHECKS, _cheack());
  edits.assign(1, _edit());
  for (size_t i = 0; i < polzuns.size(); i++) polzuns[i].window = kUp, polzuns[i].controlIndex = int(i);
  for (size_t i = 0; i < cheackbtns.size(); i++) cheackbtns[i].owner = kUp, cheackbtns[i].controlIndex = int(i);
  for (size_t i = 0; i < cheacks.size(); i++) cheacks[i].owner = kUp, cheacks[i].controlIndex = int(i);

  auto push = [&](int b, int icon, int tooltip, bool flat) -> _button& {
    _button& B = buttons[size_t(b)];
    B.icon = icon, B.tooltipKey = tooltip;
    B.w = B.h = 32;
    B.noFrameUnpressed = flat;
    return B;
  };
  push(4, 77, 10, false);
  push(5, 78, 12, false);
  push(22, 101, 20, true);
  push(23, 100, 18, true).iconColor = _rgbaf{1, 0, 0, 1};
  _button& gpu = push(34, 124, -1, true);
  gpu.w = gpu.h = 28, gpu.toggle = true, gpu.iconColor = themeColour(BLACK);
  gpu.toggledColor = themeColour(RED);
  push(35, 128, 52, true);
  _button& qcolour = push(61, -1, -1, true);
  qcolour.w = qcolour.h = 20, qcolour.toggle = true;
  _button& qarea = push(62, 152, -1, true);
  qarea.w = qarea.h = 22, qarea.toggle = true;
  _button& ok = push(18, -1, -1, false);
  ok.w = 50, ok.h = 20, ok.showCaption = true, ok.centredCaption = true, ok.caption = L"OK";
  _button& cancel = push(19, -1, -1, false);
  cancel.w = 60, cancel.h = 20, cancel.showCaption = true;
  if (const wchar_t* t = locText(82)) cancel.caption = t;
  // Buttons 13, 21 and 24 are never placed: the deselect rule reads their built width 1.
  for (int b : {3, 13, 21, 24}) buttons[size_t(b)].w = buttons[size_t(b)].h = 1;
  // The brush group's anti-aliasing switch: pressed while the edges are hard.
  _button& aa = push(42, 131, -1, true);
  aa.w = aa.h = 18, aa.toggle = true, aa.iconInset = 2;

  _polzun& q = polzuns[14];
  q.typeId = 251;
  q.w = 120, q.h = 25;
  if (const wchar_t* t = locText(809)) q.label = t;
  _cheackbtn& edges = cheackbtns[9];
  edges.w = 160, edges.h = 15;
  if (const wchar_t* t = locText(485)) edges.caption = t;
}

void _wnd::drawObjects_Up() {
  Crumb trail("drawObjects_Up");
  if (buttons.size() < UP_BUTTONS || polzuns.size() < UP_SLIDERS || cheackbtns.size() < UP_TOGGLES) return;
  const bool docked = irf && irf->toolbarDocked;
  if (docked) {
    colors[0] = themeColour(GRAY);
    width = float(WindowWidth) / Scale(kUp) + 1;
    height = UP_ROW;
    wnd[WND_TOP_MENU].getWidthHeight();
    x = 0, y = menuBarBottom();
  } else {
    colors[0] = colors[1];
  }
  if (measuring) return;
  upLayoutPasses++;
  drawWndupsnap();
  // pending: an unfinished polygon lasso, an active crop and a free transform show their own
  // controls here once those tools land; until then the normal layout always shows
  const _uplayout L = layoutToolBar(gatherInputs(*this));

  buttons[1].y = -5000;  // the bar does not roll up
  buttons[4].pressed = false, buttons[5].pressed = false;
  buttons[42].pressed = irf && !irf->strokeOption;
  buttons[62].pressed = irf && !irf->qmaskMaskedArea;
  buttons[34].pressed = false;
  for (int b : {4, 5, 6, 7, 8, 20, 29, 42, 52}) flatWhileDocked(buttons[size_t(b)], docked);
  for (const _upitem& it : L.items) {
    switch (it.kind) {
      case UP_BUTTON: {
        placed(buttons[size_t(it.index)], it).drawByState();
        break;
      }
      case UP_SLIDER: {
        _polzun& S = placed(polzuns[size_t(it.index)], it);
        S.calculateParam();
        S.draw();
        break;
      }
      case UP_TOGGLE: {
        _cheackbtn& T = placed(cheackbtns[size_t(it.index)], it);
        if (it.index == 9) T.state = seaml.showEdges != 0;
        T.draw();
        break;
      }
      case UP_CHECK: placed(cheacks[size_t(it.index)], it).draw(); break;
      case UP_ICON: drawRectTextured(it.x, it.y, it.w, it.h, themeColour(DARKWHITE), it.index); break;
      case UP_DIVIDER: drawRazdelitelVert(it.x, it.y, it.x, it.y + it.h, colors[0], 1); break;
      case UP_HDIVIDER: drawRazdelitel(it.x, it.y, it.x + it.w, it.y, colors[0], 1); break;
      case UP_QCOLOR: {
        placed(buttons[61], it);  // clicked by its rectangle, never drawn as a button
        const _rgbaf c{irf->qmaskColor[0] / 255.0f, irf->qmaskColor[1] / 255.0f, irf->qmaskColor[2] / 255.0f, 1};
        drawRectSimple(it.x, it.y, it.w, it.h, c, 0, 0);
        break;
      }
      case UP_LABEL:
        if (const wchar_t* t = locText(it.index)) drawText(it.x, it.y, 1, themeColour(BLACK), t);
        break;
    }
  }
  if (const _upitem* g = L.find(UP_BUTTON, 34); g && shad.fastMode == false && shad.unsupported) {
    // The engine is held on the standard path: the switch shows crossed out.
    drawRectTextured(g->x + 5, g->y + 5, g->w - 10, g->h - 10, themeColour(LIGHTBLACK), 0);
  }
  wndUP_redrawAfter(int(L.floatingWidth), int(L.extraHeight));
}

void wndUP_redrawAfter(int w, int extraHeight) {
  if (!wnd || !irf || irf->toolbarDocked) return;
  _wnd& W = bar();
  if (int(W.width) == w && int(W.height) == extraHeight + int(UP_ROW)) return;
  W.width = float(w), W.height = float(extraHeight) + UP_ROW;
  if (notRealDrawFl) {
    W.drawObjects();
    return;
  }
  const float s = Scale(kUp);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 0, 0, 0);
  glBegin(GL_QUADS);
  glVertex2f(0, 0), glVertex2f(W.maxWidth, 0), glVertex2f(W.maxWidth, W.maxHeight), glVertex2f(0, W.maxHeight);
  glEnd();
  glEnable(GL_BLEND);
  if (shirf.enabled) {
    shirf.drawRectFilletShapka(W.width, W.height, W.colors[0]);
  } else {
    drawRectSimple(0, 0, W.width, W.height, W.colors[0], 0, 0);
    drawUgliHide(0, 0, W.width * s, W.height * s, 4);
  }
  W.drawObjects();
}

void drawWndupsnap() {
  if (!irf || !irf->toolbarDocked || notRealDrawFl || !wnd) return;
  const _wnd& W = bar();
  const float s = Scale(kUp);
  const float Wp = std::trunc(W.width * s), H = std::trunc(W.height * s);
  const float L = std::trunc(150 * s), A = std::trunc(30 * s);
  const float E = std::max(float(DisplayWidth) / 2, Wp);
  const _rgbaf P = themeColour(LIGHTGRAY), M = themeColour(GRAY);
  const _rgbaf Q{std::max(0.0f, P.r - 0.1f), std::max(0.0f, P.g - 0.1f), std::max(0.0f, P.b - 0.1f), P.a};
  struct V {
    float x, y;
    const _rgbaf* c;
  };
  const V quads[5][4] = {
      {{0, 0, &P}, {L, 0, &P}, {L + H, H, &Q}, {0, H, &Q}},
      {{L, 0, &Q}, {L + A, 0, &Q}, {L + A + H, H, &Q}, {L + H, H, &Q}},
      {{L + A, 0, &M}, {E - L - A, 0, &M}, {E - L - A - H, H, &M}, {L + A + H, H, &M}},
      {{E - L - A, 0, &Q}, {E - L, 0, &Q}, {E - L - H, H, &Q}, {E - L - A - H, H, &Q}},
      {{E - L, 0, &P}, {E, 0, &P}, {E, H, &Q}, {E - L - H, H, &Q}}};
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  for (const auto& q : quads)
    for (const V& v : q) {
      glColor4f(v.c->r, v.c->g, v.c->b, v.c->a);
      glVertex2f(v.x, v.y);
    }
  glEnd();
}

bool toolbarDockStep(_wnd& W, float px, float py, float& keptX, float& keptY) {
  if (!irf || !wnd) return false;
  const float T = menuBarBottom();
  if (toolbarDocksAt(W.y, T)) {
    if (!irf->toolbarDocked) {
      irf->toolbarDocked = true;
      W.redraw = 1;
      W.y -= 1;
    }
    keptX = W.x, keptY = W.y;
    W.x = 0, W.y = T;
    return true;
  }
  if (irf->toolbarDocked) {
    irf->toolbarDocked = false;
    W.redraw = 1, W.holdDirty = 1;
    W.x = W.undockX = px - 50;
    W.y = W.undockY = py + 1;
    // Left screen-wide until its next drawing pass, the frame would push it back to the left
    // edge before that pass narrows it: it takes its floating size now.
    const _uplayout L = layoutToolBar(gatherInputs(W));
    W.width = L.floatingWidth, W.height = UP_ROW + L.extraHeight;
  }
  return false;
}

float topBarsHeight() {
  if (!wnd) return 0;
  const float menu = menuBarBottom();
  if (irf && irf->toolbarDocked && bar().visible) return menu + Scale(kUp) * UP_ROW;
  return menu;
}

void setWndupWidth() {
  if (!wnd || !irf || !irf->toolbarDocked) return;
  bar().width = float(WindowWidth);
}

void allignRefreshWndUp() {
  static uint8_t al_can = 0;
  if (maintool != TOOL_MOVE_LAYER || !doc || !wnd) return;
  // Both flags are written by other threads: the saver and the tablet.
  if (mthr.savepsd.busy.load() != 0) return;
  if (wacom && (wacom->buttonDown.load() & 1) != 0) return;
  if (doc[cd].splitPending) return;
  // pending: _DOCUMENT::Align_can() tells whether the selected layers can be aligned
  const uint8_t now = 0;
  if (now != al_can) bar().redraw = 1;
  al_can = now;
}

void _wnd::getMessage_Up(unsigned msg) {
  Crumb trail("getMessage_Up");
  if (buttons.size() < UP_BUTTONS || polzuns.size() < UP_SLIDERS || cheackbtns.size() < UP_TOGGLES || !irf) return;
  const bool mine = irf->activeWnd == kUp;
  auto clicked = [&](int b, bool copyable = true) {
    return (mine && buttons[size_t(b)].getMessage(msg)) || (copyable && irf->trans.isPressed(1, b));
  };
  auto toggled = [&](int t) {
    return (mine && cheackbtns[size_t(t)].getMessage(msg)) || irf->trans.isPressed(3, t);
  };
  // pending: the text tool's group and the move tool's align and snapping buttons
  _DOCUMENT* d = doc ? &doc[cd] : nullptr;
  const bool selection = selectionActive();
  if (someSelectToolChoosen() && selection && d) {
    if (clicked(35)) {
      d->deleteAllFromSelection();
      return;
    }
    if (clicked(22)) {
      freeTransformCommand();
      return;
    }
  }
  // pending: an unfinished polygon lasso's OK and cancel, the crop group and the transform group
  // take the message here once those tools land
  if (seaml.on && toggled(9)) {
    seaml.showEdges = seaml.showEdges ? 0 : 1;
    redraw = 1;
  }
  // during a free transform, undo and redo step through the frame's own changes
  const bool transforming = d && d->cut.active;
  if (clicked(4)) {
    // pending: while liquify runs, undo steps back in liquify's own history
    if (transforming) d->cut.cutundo.ctrlz();
    else if (!liq.active) ctrlz();
  }
  if (clicked(5)) {
    if (transforming) d->cut.cutundo.ctrly();
    else if (!liq.active) ctrly();
  }
  if (liq.active) {
    getMessageStandart(msg);
    return;
  }
  if (clicked(34, false) && gpuButtonShown()) {
    // pending: flips the GPU engine's force-standard-path flag
  }
  if (maintool == TOOL_BRUSH && clicked(42)) {
    setStrokeOption(!irf->strokeOption);
    redraw = 1;
  } else if (irf->trans.isPressed(1, 42)) {
    setStrokeOption(!irf->strokeOption);
    redraw = 1;
  }
  if (selection && clicked(23)) {
    deselectCommand();
    redraw = 1;
  }
  if (quickMaskActive() && d) {
    if (clicked(61)) {
      irf->showFastColorPicker(mousex - 50, mousey - 50, kUp, false);
      unsigned char rgb[3] = {irf->qmaskColor[0], irf->qmaskColor[1], irf->qmaskColor[2]};
      colorDop(rgb);
    }
    if (clicked(62)) {
      irf->qmaskMaskedArea = !irf->qmaskMaskedArea;
      redraw = 1;
    }
    polzuns[14].getMessage(msg);
    if (clicked(18, false)) d->qmask.Confirm(false);
  }
  // pending: the selection-mode buttons 27, 28 and 60 end the message when one of them acted
  getMessageStandart(msg);
}
