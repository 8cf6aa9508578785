// Hover highlights: a slot per lit control, faded by the tick counter, dropped when its window
// moves, resizes, hides or loses the pointer.
#include "ui/_glow.h"

#include <cmath>

#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

// drawn() requires this to be non-zero; while it is zero, draw leaves every slot as it is.
extern int cd;

namespace {

// Gives the peak strength for control kinds 0..6. Any other kind keeps the peak the slot held
// before, which is 0.3 on a slot never used.
float maxForKind(int kind, float previous) {
  static const float kMax[7] = {0.2f, 0.2f, 0.4f, 0.4f, 0.3f, 0.1f, 0.2f};
  return (kind >= 0 && kind <= 6) ? kMax[kind] : previous;
}

// These are the fingerprints draw compares. A move that keeps x + y the same, such as from (10,20)
// to (20,10), leaves the slot lit.
int posCheckOf(int owner) { return int(wnd[owner].x + wnd[owner].y); }
int sizeCheckOf(int owner) { return int(wnd[owner].width + wnd[owner].height); }

bool insideSlot(const _glowslot& s) {
  return mousex > s.x && mousex < s.x + s.w && mousey > s.y && mousey < s.y + s.h;
}

}  // namespace

// A rectangle already lit with the same truncated bounds is not added again. Otherwise the first
// free slot starts at intensity 0, and with all 50 slots busy nothing is lit.
void _glow::setRect(float x, float y, float w, float h, int kind, int owner) {
  if (!wnd || owner < 0 || owner >= 80) return;
  for (const _glowslot& s : slots)
    if (s.active && int(s.x) == int(x) && int(s.y) == int(y) && int(s.w) == int(w) &&
        int(s.h) == int(h))
      return;
  for (_glowslot& s : slots) {
    if (s.active) continue;
    s.active = true;
    s.x = x, s.y = y, s.w = w, s.h = h;
    s.owner = owner;
    s.scale = Scale(owner);
    s.posCheck = posCheckOf(owner);
    s.sizeCheck = sizeCheckOf(owner);
    s.kind = kind;
    s.intensity = 0;
    s.maxIntensity = maxForKind(kind, s.maxIntensity);
    return;
  }
}

bool _glow::drawn() const {
  return wnd && irf && cd != 0 && tool != TOOL_WINDOW_ZOOM && tool != TOOL_BRUSH_GROUP_DIVIDER;
}

bool _glow::animating() const {
  if (!drawn()) return false;
  for (const _glowslot& s : slots)
    if (s.active && (!insideSlot(s) || s.intensity < s.maxIntensity)) return true;
  return false;
}

void _glow::draw() {
  if (!drawn()) return;
  for (_glowslot& s : slots) {
    if (!s.active) continue;
    const _wnd& W = wnd[s.owner];
    if (posCheckOf(s.owner) != s.posCheck || sizeCheckOf(s.owner) != s.sizeCheck) {
      s.active = false;
      continue;
    }
    if (!irf->panelsFl && !W.keepShown && !fastwnd.isEnableIdw(s.owner)) {
      s.active = false;
      continue;
    }
    if (Scale(s.owner) != s.scale && !W.animating) {
      s.active = false;
      continue;
    }
    if (irf->activeWnd != s.owner || !W.visible) s.active = false;  // still drawn this frame
    if (insideSlot(s)) {
      // Fades are measured per tick. Reaching a peak of 0.4 at 0.03 per tick takes about 14 ticks
      // (56 ms at 250 ticks per second), and fading out from 0.4 at 0.01 per tick takes 40 ticks.
      s.intensity = std::fmin(s.maxIntensity, s.intensity + s.fadeIn * clock);
    } else {
      s.intensity -= s.fadeOut * clock;
      if (s.intensity <= 0) {
        s.intensity = 0;
        s.active = false;
      }
    }
    shirf.drawRect_colorDodge(s.x, s.y, s.w, s.h, s.intensity);
    s.posCheck = posCheckOf(s.owner);
    s.sizeCheck = sizeCheckOf(s.owner);
    // The scale may change while the window animates, so the current scale becomes the reference
    // for the next frame.
    s.scale = Scale(s.owner);
  }
  // This makes the next draw fade by only the ticks counted since this one.
  clock = 0;
}

void _glow::disableAll() {
  for (_glowslot& s : slots) s.active = false;
}
