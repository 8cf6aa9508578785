// Long press: a control held still for 0.25 s gets MSG_LONG_PRESS, then flashes.
#include "ui/_waitpress.h"

#include <cmath>

#include "platform/_globalFUNC.h"
#include "platform/_messages.h"
#include "platform/_wacom.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

// Restarting the timer also clears fired, so a new press cuts short the fade of the previous
// flash.
void _waitpress::set(float x_, float y_, float w_, float h_, int window_) {
  x = x_, y = y_, w = w_, h = h_;
  window = window_;
  elapsed = 0;
  armed = true;
  fired = false;
  pressY = mousey;
  fade = 0;
}

void _waitpress::make() {
  if (!wnd || window < 0 || window >= 80) return;
  _wnd& W = wnd[window];
  if (fired) {
    // Fade drops by 3 per second, so it goes from 1 to below 0.1 in about 0.3 s. The outline
    // spreads by t = 5·fade², starting at 5.
    fade -= 3 * elapsed;
    elapsed = 0;
    float s = Scale(window);
    if (W.growActive && W.ownScale < 1) s /= W.ownScale;
    const float t = 5 * fade * fade;
    const int saved = irf->currentWindow;
    // With currentWindow at -1, the rectangle is drawn in screen coordinates.
    irf->currentWindow = -1;
    drawRectUnscale(W.x + s * x - t, W.y + s * y - t, s * w + 2 * t, s * h + 2 * t,
                    themeColour(SHINE), 0, 0);
    irf->currentWindow = saved;
    if (fade < 0.1f) fired = false;
  }
  if (!armed) return;
  const bool held = wacom && (wacom->buttonDown.load() & 1) != 0;
  // Only vertical movement of 5 scaled pixels, or a release, disarms the timer. Horizontal drift
  // does not.
  if (std::fabs(pressY - mousey) >= 5 * ScaleFactor() || !held) {
    armed = false;
    return;
  }
  if (elapsed > 0.25f) {
    fired = true;
    fade = 1;
    armed = false;
    const float own = W.ownScale;
    // The window's own scale is forced to 1 while it handles the message, then restored.
    if (W.growActive) W.ownScale = 1;
    W.getMessage(MSG_LONG_PRESS);
    W.ownScale = own;
    elapsed = 0;
  }
}
