// The interface frame: margins and windows drawn from the bottom of the drawing order up, once per
// frame after the canvas; and the per-tick interface timers.
#include <GL/gl.h>

#include <algorithm>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_globalFUNC.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"
#include "windows/_wnd-up.h"

extern int cd;
extern double FPSherz;

namespace {

bool held() { return wacom && (wacom->buttonDown.load() & 1) != 0; }

bool strokeInProgress() {
  return doc && cd >= 0 && cd < 11 && doc[cd].canvas.strokeActive.load() != 0;
}

// A y-down pixel projection of the main window for the primitives and the shader kit.
void screenProjection() {
  const int W = std::max(1, int(WindowWidth)), H = std::max(1, int(WindowHeight));
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, H, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  shirf.prepareOrtho(0, 0, W, H);
}

}  // namespace

void _INTERFACE::drawWnds() {
  if (!wnd) return;
  Crumb trail("drawWnds");
  // The update check stays off: there is no built-in version-file address.
  trans.cusRedrawAllWnds();
  screenProjection();
  for (int i = 0; i < 6; i++) marg[i].draw();

  for (int L = 0; L < wndCount; L++) {
    int j = -1;
    for (int k = 0; k < wndCount; k++)
      if (wnd[k].order == L) {
        j = k;
        break;
      }
    if (j < 0) continue;
    _wnd& W = wnd[j];

    // a. An own texture lives only while its window is shown.
    if (!W.sharedTex4096 && !W.sharedTex1024) {
      if (W.visible && (W.texture == 0 || !glIsTexture(W.texture))) {
        W.createTextureForWnd();
        W.redraw = 1;
      } else if (!W.visible && W.texture != 0 && glIsTexture(W.texture)) {
        GLuint t = W.texture;
        glDeleteTextures(1, &t);
        W.texture = 0;
      }
    }
    // b
    if (fastwnd.isEnableIdw(j)) {
      W.draw();
      continue;
    }
    // c
    if (j == WND_TOP_MENU && opt.hideMenuWithPanels && !panelsFl) continue;
    if (!W.visible || (!panelsFl && !W.keepShown && !W.popup)) continue;
    // d
    if (W.redrawAgain) {
      W.redrawAgain = 0;
      W.redraw = 1;
    }
    // e. Shade behind the active floating window.
    if (j == activeWnd && shadeFl && W.margin < 0) {
      const int saved = currentWindow;
      currentWindow = -1;
      drawRectUnscale(0, 0, float(DisplayWidth), float(DisplayHeight),
                      setColor(0, 0, 0, 70.0f / 255.0f), 0, 0);
      currentWindow = saved;
    }
    // f
    const bool dragging = j == activeWnd && tool == TOOL_OVER_WINDOW && held() && j != WND_TOP_MENU &&
                          j != WND_UP && j != WND_KALEI && !modalFl && pressedFl;
    // g. Keep the window on the screen.
    const float s = Scale(j);
    const float sw = s * W.width;
    if (W.x < 0 && !dragging) W.x = 0;
    if (W.y < 0) W.y = 0;
    const float R = (mainWndMaximized || WindowWidth <= 100)
                        ? float(std::max(DisplayWidth, WindowWidth))
                        : float(WindowWidth);
    if (W.x + sw > R && j != WND_TOP_MENU && !dragging && !(j == WND_UP && toolbarDocked)) W.x = R - sw;
    if (W.popup) {
      if (W.y + s * W.height + 80 > float(WindowHeight) && float(WindowHeight) > s * W.height)
        W.y = float(WindowHeight) - s * W.height - 80;
      if (W.x + sw > float(WindowWidth) && !dragging && float(WindowWidth) > sw)
        W.x = float(WindowWidth) - sw;
    }
    // h. Other windows stay below the tool options bar.
    if (toolbarDocked && j != WND_TOP_MENU && j != WND_UP && j != WND_FRAW && j != WND_FRAWC && !W.popup && !pressedFl) {
      const float bottom = topBarsHeight();
      if (W.y < bottom) W.y = bottom;
    }
    // i. Docked windows were drawn by their margin.
    if (W.margin < 0) W.draw();
  }

  for (int i = 0; i < 6; i++) marg[i].drawShines();
  wtit.drawObvodka();

  // A control carried into a custom window follows the pointer.
  if ((tool == TOOL_CARRY_SLIDER || tool == TOOL_CARRY_BUTTON || tool == TOOL_CARRY_BRUSH ||
       tool == TOOL_CARRY_CHECK || tool == TOOL_CARRY_TOGGLE || tool == TOOL_CARRY_PICKER) &&
      trans.srcWnd != -1) {
    const float s = Scale(trans.srcWnd);
    const int saved = currentWindow;
    currentWindow = -1;
    drawRectUnscale(mousex - float(trans.grabX), mousey - float(trans.grabY),
                    float(trans.pressKind) * s, float(trans.pressIndex) * s,
                    setColorRGBAFnoGl(140, 220, 255, 170), 0, 0);
    currentWindow = saved;
  }

  // Lists that show a drag are drawn again on top.
  if (tool == TOOL_LAYER_DRAG) {
    wnd[WND_LAYERS].redraw = 1;
    wnd[WND_LAYERS].draw();
  }
  if (tool == TOOL_COLOR_LIBRARY_DRAG) {
    wnd[WND_COLORLIB].redraw = 1;
    wnd[WND_COLORLIB].draw();
  }
  if (tool == TOOL_BRUSH_GROUP_TAB_DRAG || tool == TOOL_BRUSH_GROUP_SEPARATOR_DRAG || tool == TOOL_BRUSH_DRAG)
    wnd[WND_BRUSHES].redraw = 1;
  if (tool == TOOL_TEXTURE_DRAG || tool == TOOL_TEXTURE_FOLDER_DRAG) wnd[WND_TEXTURES].redraw = 1;
  if (tool == TOOL_FORM_FOLDER_DRAG || tool == TOOL_FORM_DRAG) wnd[WND_BRFORMS].redraw = 1;
}

void _INTERFACE::calcCursorAnimTimer() {
  menuBarTimer += float(FPSherz);
  if (menuBarTimer > 1.0f && !strokeInProgress()) {
    if (wnd) wnd[WND_TOP_MENU].redraw = 1;
    menuBarTimer = 0;
  }
  moveTimer += float(FPSherz);
  if (tool == TOOL_BRUSH_DRAG && moveTimer > 0.5f) {
    moveTimer = 0;
    sendMessage(MSG_MOUSE_MOVE);
  }
  if (tool != TOOL_TEXT_INPUT || activeWnd < 0) return;
  caretTimer += float(FPSherz);
  _edit* e = findEdit(activeWnd, toolArg);
  if (!e) return;
  // A period of 1 s, hidden during the first half.
  if (caretTimer > 0.5f && !e->caretVisible) {
    e->caretVisible = 1;
    wnd[activeWnd].redraw = 1;
  }
  if (caretTimer > 1.0f) {
    caretTimer = 0;
    e->caretVisible = 0;
    wnd[activeWnd].redraw = 1;
  }
}

void _INTERFACE::calcEditsSelectTimer() {
  static float ltimer = 0;
  if (tool != TOOL_TEXT_INPUT || activeWnd == -1) return;
  ltimer += float(FPSherz);
  if (ltimer <= 0.1f) return;
  ltimer = 0;
  // Holding the pointer beside the field extends its selection by one character each time.
  _wnd& W = wnd[activeWnd];
  if (toolArg < 0 || size_t(toolArg) >= W.edits.size() || !held()) return;
  _edit& e = W.edits[size_t(toolArg)];
  auto select = [&](int caret) {
    e.caret = caret;
    e.selStart = std::min(e.selAnchor, caret);
    e.selEnd = std::max(e.selAnchor, caret);
    W.redraw = 1;
  };
  if (mouseInRect(0, e.y, e.x, e.h, activeWnd) && e.scroll < 0 && e.caret > 0) select(e.caret - 1);
  if (mouseInRect(e.x + e.w, e.y, W.width - (e.x + e.w), e.h, activeWnd) && e.caret < e.length())
    select(e.caret + 1);
}
