// Hold-key pop-ups: a panel called to the pointer while its shortcut is held (declared in
// _collib.h).
#include <cmath>

#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"

// Defaults to _wnd::drawsOwnContent. onKeyPress asks it before calling a window up, so a window it
// rejects is never shown as a pop-up.
bool (*_fastwnd::hasContent)(int window) = &_wnd::drawsOwnContent;

// Each FASTWND_TABLE row pairs a shortcut entry with a window, and held[] records every row's key
// state on each call. Only one pop-up is up at a time: idw is -1 when none is, and otherwise names
// the shown window.
void _fastwnd::onKeyPress() {
  if (!keyb || !wnd) return;
  for (const _fastwndrow& row : FASTWND_TABLE) {
    const bool down = keyb->defkeyPressed(row.entry);
    held[row.window] = down ? 1 : 0;
    _wnd& W = wnd[row.window];
    if (idw == -1 && down) {
      // A menu or another pop-up holds the pointer; an empty frame would only get in the way.
      if ((irf && irf->popupFl) || !hasContent(row.window)) continue;
      idw = row.window;
      // The window's place and visibility are kept so that releasing the key puts it back exactly
      // as it was.
      savedX = W.x, savedY = W.y, savedVisible = W.visible != 0;
      swapArrange(W.order);
      const float s = Scale(row.window);
      // Centres the window on the pointer. Its size is in window units, and Scale turns that into
      // pixels: a width of 200 at scale 1.5 puts its left edge 150 pixels left of the pointer.
      W.x = mousex - s * W.width / 2;
      W.y = mousey - s * W.height / 2;
      W.visible = 1;
      W.redraw = 1;
    } else if (idw == row.window && !down) {
      // Only the key of the shown pop-up closes it; releasing other keys leaves it up.
      idw = -1;
      W.x = savedX, W.y = savedY, W.visible = savedVisible ? 1 : 0;
      W.redraw = 1;
      // A drag the pointer still holds keeps its flag.
      if (irf && !(wacom && (wacom->buttonDown.load() & 1))) irf->pressedFl = false;
    }
  }
}

// The backing rectangle is one unit wider and taller than the area it backs, and is drawn only for
// windows isEnableIdw accepts.
void _fastwnd::drawPodlojka(int window, float x, float y, float w, float h, _rgbaf colour) const {
  if (!isEnableIdw(window)) return;
  drawRectSimple(x, y, w + 1, h + 1, colour, 0, 0);
}

// Without the shader there is a single square reaching 2 units past the outer radius: outer 50
// centred at (100,100) gives (48,48,104,104). With the shader the ring is described instead, plus
// two small boxes for custom windows.
_podlojka podlojkaColorpicker(int window, float cx, float cy, float inner, float outer, float s, bool shader) {
  _podlojka p;
  if (!shader) {
    p.rects.push_back({cx - outer - 2, cy - outer - 2, 2 * outer + 4, 2 * outer + 4});
    return p;
  }
  p.ringInner = inner - 1;
  // ringInner stays in window units, but ringWidth is already scaled. The drawer multiplies only
  // ringInner by s: inner 40, outer 60 and s 2 give 39 and 42, so the ring spans 78 to 120 pixels.
  p.ringWidth = (outer - inner) * s + 2;
  if (_fastwnd::isWndCustom(window)) {
    // Cosine and sine of 45 degrees, both about 0.707, place the boxes diagonally beyond the ring.
    const float c = std::cos(float(M_PI) / 4), si = std::sin(float(M_PI) / 4);
    const float x = cx - c * (outer + 35) - 1, y = cy - si * (outer + 19) - 1;
    p.rects.push_back({x, y, 17, 15});
    p.rects.push_back({x + 3.75f, y + 3.75f, 17, 16});
  }
  return p;
}

void _fastwnd::drawPodlojkaColorpicker(int window) const {
  if (!isEnableIdw(window) || !wnd || wnd[window].pickers.empty() || !wnd[window].pickers[0].enabled) return;
  const _wnd& W = wnd[window];
  const _colorpicker& c = W.pickers[0];
  const float s = Scale(window);
  const _podlojka p = podlojkaColorpicker(window, c.cx, c.cy, c.innerRadius, c.outerRadius, s, shirf.enabled);
  for (const _podlojka::_box& b : p.rects) drawRectSimple(b.x, b.y, b.w, b.h, W.colors[0], 0, 0);
  // The rectangles are drawn in every case, but the GL ring is skipped when there is no ring or
  // notRealDrawFl is set.
  if (p.ringWidth <= 0 || notRealDrawFl) return;
  // The ring in pixels: from the inner radius less one, ringWidth wide.
  const float X = c.cx * s, Y = c.cy * s, r0 = p.ringInner * s, r1 = r0 + p.ringWidth;
  glDisable(GL_TEXTURE_2D);
  glMyColor4f(W.colors[0]);
  glBegin(GL_TRIANGLE_STRIP);
  // 73 steps of 5 degrees (pi/36). k = 72 lands on 2 pi, so the strip closes on its first pair of
  // vertices.
  for (int k = 0; k <= 72; k++) {
    const float a = float(k) * float(M_PI) / 36;
    glVertex2f(X + r0 * std::cos(a), Y + r0 * std::sin(a));
    glVertex2f(X + r1 * std::cos(a), Y + r1 * std::sin(a));
  }
  glEnd();
}
