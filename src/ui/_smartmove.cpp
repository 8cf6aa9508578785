// Inertial drag-scroll: the bound value follows the pointer, then coasts with friction and
// bounces back from its limits.
#include "ui/_smartmove.h"

#include <cmath>

#include "platform/_globalFUNC.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_glow.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"

extern double FPSherz;

void _smartmove::set(float* v, float mn, float mx, int own, int horiz) {
  tool = TOOL_LIST_COAST;
  if (irf) irf->pressedFl = true;
  active = true;
  value = v;
  owner = own;
  minV = mn, maxV = mx;
  horizontal = horiz != 0;
}

void _smartmove::stop() {
  active = false;
  coasting = false;
  // The release that ended the drag reached no window while the scroller ran, so the drag
  // state ends here; the next pointer message finds the window under the pointer again.
  if (tool == TOOL_LIST_COAST) {
    tool = TOOL_OVER_WINDOW;
    if (irf) irf->pressedFl = false;
  }
}

void _smartmove::move(int type) {
  if (!active || !value) return;
  if (type == 4) {
    if (owner != -1 && wnd && irf &&
        !irf->mouseInRect(0, 0, wnd[owner].width, wnd[owner].height, owner)) {
      stop();
      return;
    }
    type = 1;
  }
  glow.disableAll();
  const bool validOwner = wnd && owner >= 0 && owner < 80;
  if (type == 1) {
    const float step = horizontal ? mousex - mouseoldx : mousey - mouseoldy;
    const float speed = (keyb && keyb->pressed[14]) ? 2.5f : 1.0f;
    float own = 1;
    if (validOwner && wnd[owner].growActive) own = wnd[owner].ownScale, wnd[owner].ownScale = 1;
    const float s = validOwner ? Scale(owner) : 1.0f;
    if (validOwner && wnd[owner].growActive) wnd[owner].ownScale = own;
    *value = std::fmin(maxV, std::fmax(minV, *value + step * speed / s));
    if (validOwner) wnd[owner].redraw = 1;
    coasting = false;
  } else if (type == 2) {
    velocity = horizontal ? mousex - mouseoldx : mousey - mouseoldy;
    if (std::fabs(velocity) <= 1) velocity = 0;
    coasting = true;
    stepTimer = 0;
  } else if (type == 0 && coasting) {
    stepTimer += float(FPSherz);
    while (stepTimer > 0.008f && active) {
      *value += velocity;
      if (*value < minV) *value = minV, velocity /= -10;
      if (*value > maxV) *value = maxV, velocity /= -10;
      velocity *= friction;
      if (validOwner) wnd[owner].redraw = 1;
      stepTimer -= 0.008f;
      if (std::fabs(velocity) < 0.3f) stop();
    }
  }
}
