// The window record's operations the interface object needs: the generic handler that polls the
// controls, closing, drawing at the window's place, recolouring and the drawing order.
#include "windows/_wnd.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/_mac.h"
#include "platform/_messages.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"

_wnd::_wnd() {
  colors[0] = colors[1] = themeColour(GRAY);
  colors[1] = themeColour(LIGHTGRAY);
  colors[2] = themeColour(DARKBLACK);
  for (int i = 0; i < 3; i++) initColors[i] = colors[i];
}

void _wnd::getMessage(unsigned msg) {
  if (uiMessageTrace) uiMessageTrace("wnd", id, id, msg, false);
  if (isGenericPopup(id)) return getMessage_GenericPopup(msg);
  // pending: the window's own handler by id (the getMessage_ family); until then every window
  // polls its controls and a pop-up closes when pressed outside
  if (msg == MSG_PRESSED_OUTSIDE) {
    if (popup) {
      visible = 0;
      if (irf && irf->activeWnd == id) irf->modalFl = false;
    }
    return;
  }
  if (msg == MSG_CONFIRM) {
    // Enter on a pop-up answers as a click of its button 0.
    if (!buttons.empty() && uiMessageTrace)
      uiMessageTrace("button", id, buttons[0].controlIndex, msg, true);
    return;
  }
  for (_button& b : buttons) b.getMessage(msg);
  for (_cheack& c : cheacks) c.getMessage(msg);
  for (_cheackbtn& c : cheackbtns) c.getMessage(msg);
}

void _wnd::close() { visible = 0; }

void _wnd::createTextureForWnd() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The storage of a window texture is allocated when the window first renders into it.
  glBindTexture(GL_TEXTURE_2D, 0);
  texture = t;
}

void _wnd::draw() {
  if (notRealDrawFl || !irf) return;
  // pending: renders into the window texture only when dirty and composites it with the open
  // and close animations; until the window framework exists the panel, its caption strip and
  // its controls are drawn straight to the screen every frame.
  const int saved = irf->currentWindow;
  irf->currentWindow = id;
  if (isGenericPopup(id)) {
    measuring = true;
    drawObjects_GenericPopup();  // size and place first
    measuring = false;
  }
  const float s = Scale(id);
  const float X = std::trunc(x), Y = std::trunc(y);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(X, Y, 0);
  const glm::mat4 proj = shirf.projection;
  shirf.projection = glm::translate(proj, glm::vec3(X, Y, 0));

  const float h = rolled ? captionHeight : height;
  drawRectSimple(0, 0, width, h, colors[0], 0, 0);
  if (captionHeight > 0) drawRectSimple(0, 0, width, captionHeight, colors[2], 0, 0);
  if (!caption.empty() && !isGenericPopup(id))
    drawTextFit(8, captionHeight / 2 + irf->uiFontSize / 3, 1, themeColour(BLACK), caption,
                width - 16);
  if (isGenericPopup(id)) {
    drawObjects_GenericPopup();
  } else if (!rolled) {
    for (_button& b : buttons) b.draw();
    for (_cheack& c : cheacks) c.draw();
    for (_cheackbtn& c : cheackbtns) c.draw();
  }
  (void)s;
  shirf.projection = proj;
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  irf->currentWindow = saved;
  redraw = 0;
}

namespace {
bool sameColour(const _rgbaf& a, const _rgbaf& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
void swapIf(_rgbaf& c, const _rgbaf& from, const _rgbaf& to) {
  if (sameColour(c, from)) c = to;
}
}  // namespace

void _wnd::setColor(_rgbaf from, _rgbaf to) {
  for (_rgbaf& c : colors) swapIf(c, from, to);
  for (_button& b : buttons) {
    swapIf(b.iconColor, from, to);
    swapIf(b.toggledColor, from, to);
    swapIf(b.frameColor, from, to);
    swapIf(b.captionColor, from, to);
  }
  for (_cheack& c : cheacks) {
    swapIf(c.textColor, from, to);
    swapIf(c.frameColor, from, to);
  }
  for (_cheackbtn& c : cheackbtns) {
    swapIf(c.onColor, from, to);
    swapIf(c.ringColor, from, to);
    swapIf(c.captionColor, from, to);
    swapIf(c.offColor, from, to);
  }
  redraw = 1;
}

void _wnd::setAnim(int) {
  // pending: open and close animations
}

void swapArrange(int order) {
  if (!wnd || !irf) return;
  const int top = irf->wndCount - 1;
  int moved = -1;
  for (int i = 0; i < irf->wndCount; i++)
    if (wnd[i].order == order) moved = i;
  if (moved < 0) return;
  for (int i = 0; i < irf->wndCount; i++)
    if (wnd[i].order > order) wnd[i].order--;
  wnd[moved].order = top;
}

void wndResizeStretch(int window) {
  if (!wnd || !irf || window < 0 || window >= irf->wndCount) return;
  // pending: the window framework's stretch rules; until then the edge follows the pointer
  _wnd& w = wnd[window];
  const float s = Scale(window);
  const float dx = (mousex - mouseoldx) / s, dy = (mousey - mouseoldy) / s;
  if (irf->toolArg == 0 || irf->toolArg == 1) {
    if (tool == 31) {
      w.x += dx * s;
      w.width -= dx;
    } else {
      w.width += dx;
    }
  }
  if (irf->toolArg == 0 || irf->toolArg == 2) w.height += dy;
  irf->wndSizeMinMax(w, true);
  w.redraw = 1;
}

bool isWndVisible(int window) {
  if (!wnd || !irf || window < 0 || window >= irf->wndCount) return false;
  if (fastwnd.id == window) return true;
  const _wnd& w = wnd[window];
  return w.visible && (irf->panelsFl || w.popup || w.keepShown);
}

void showMenuWnd(int window, int x, int y) {
  if (!wnd || !irf || window < 0 || window >= irf->wndCount) return;
  _wnd& w = wnd[window];
  w.visible = 1;
  w.setAnim(1);
  w.x = float(x), w.y = float(y);
  w.redraw = 1;
  swapArrange(w.order);
  irf->activeWnd = int16_t(window);
  irf->modalFl = true;
  tool = 4;
  setMyCursor(irf->cursors[0]);
}

void setWndsFont() {
  if (!wnd) return;
  static FTFont* font = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string file = findInterfaceFontFile();
    if (!file.empty()) font = createInterfaceFont(file);
  }
  for (int i = 0; i < 80; i++) wnd[i].font = font;
}

void createWndObj(int window) {
  if (!wnd) return;
  // pending: the createObj_ builder of each window kind; until then a few windows get a plain
  // place and size so the interface frame shows where they live
  _wnd& w = wnd[window];
  if (_wnd::isGenericPopup(window)) return w.createObj_GenericPopup();
  switch (window) {
    case 6:  // menu bar
      w.x = 0, w.y = 0, w.width = 4000, w.height = 26, w.captionHeight = 0;
      w.keepShown = 1, w.resizable = 0, w.visible = 1;
      break;
    case 18:  // tool options bar
      w.x = 0, w.y = 26, w.width = 4000, w.height = 40, w.captionHeight = 0;
      w.resizable = 0, w.visible = 1;
      break;
    case 15: {  // tool box
      w.x = 8, w.y = 80, w.width = 48, w.height = 330, w.minWidth = 40;
      w.captionHeight = 14, w.visible = 1;
      const int icons[] = {48, 41, 65, 64, 47, 49, 63, 50, 62, 46, 94, 143};
      float y = 20;
      for (int ic : icons) {
        _button b;
        b.owner = 15, b.icon = ic, b.x = 6, b.y = y, b.w = 36, b.h = 24;
        w.buttons.push_back(b);
        y += 26;
      }
      break;
    }
    case 9:  // layers
      w.x = float(std::max(0, int(WindowWidth) - 268)), w.y = 80, w.width = 260, w.height = 360;
      w.visible = 1;
      break;
    default:
      break;
  }
}
