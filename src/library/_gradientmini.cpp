// Colour gradient record and its evaluation (declared in _gradientmini.h).
#include "library/_gradientmini.h"

#include <algorithm>
#include <utility>

#include "platform/maincode.h"

_gradientmini::_gradientmini() {
  auto set = [](_gradstop& s, float r, float g, float b, float a, float pos) {
    s.r = r / 255, s.g = g / 255, s.b = b / 255, s.a = a / 255, s.position = pos;
  };
  set(stops[0], 200, 20, 70, 255, 0);
  set(stops[1], 255, 154, 48, 255, 1);
}

// A stored count outside 0 to gradientMaxStops is clamped, so the loops never index past stops.
int _gradientmini::usedStops() const { return std::clamp<int32_t>(count, 0, gradientMaxStops); }

// Finds the stop with the greatest position strictly below t, or -2 when there is none; among
// equal positions the first one wins.
int _gradientmini::findLeft(float t) const {
  int best = -2;
  for (int i = 0; i < usedStops(); i++)
    if (stops[i].position < t && (best < 0 || stops[i].position > stops[best].position)) best = i;
  return best;
}

// Finds the stop with the smallest position at or above t, or 222 when there is none; among equal
// positions the last one wins.
int _gradientmini::findRight(float t) const {
  int best = 222;
  for (int i = 0; i < usedStops(); i++)
    if (stops[i].position >= t && (best == 222 || stops[i].position <= stops[best].position)) best = i;
  return best;
}

// Stops at position 2 or more are skipped; for example, positions 0, 1 and 0.4 with n = 2 give 1.
// Returns 0 when n is out of range or no stop lies higher.
int _gradientmini::findNext(int n) const {
  if (n < 0 || n >= usedStops()) return 0;
  int best = -1;
  const float p = stops[n].position;
  for (int i = 0; i < usedStops(); i++) {
    if (i == n) continue;
    const float q = stops[i].position;
    if (q > p && q < 2 && (best < 0 || q < stops[best].position)) best = i;
  }
  return best < 0 ? 0 : best;
}

_rgbaf _gradientmini::getRgbaf(float t) const {
  auto colourOf = [](const _gradstop& s) { return _rgbaf{s.r, s.g, s.b, s.a}; };
  if (usedStops() <= 0) return colourOf(stops[0]);
  t = std::clamp(t, 0.0f, 1.0f);
  const int l = findLeft(t);
  // When no stop lies left of t (t at or below the lowest position), the colour of stops[0] is
  // used; when none lies at or right of t, the colour of stops[1].
  if (l < 0) return colourOf(stops[0]);
  const int r = findRight(t);
  if (r == 222) return colourOf(stops[1]);
  const _gradstop &L = stops[l], &R = stops[r];
  const float span = R.position - L.position;
  // Linear blend: L at 0.2 with red 0 and R at 0.6 with red 1, at t = 0.3, give f = 0.25 and red
  // 0.25.
  const float f = span != 0 ? (t - L.position) / span : 0;
  return {L.r + (R.r - L.r) * f, L.g + (R.g - L.g) * f, L.b + (R.b - L.b) * f, L.a + (R.a - L.a) * f};
}

// Mirrors every position p to 1 - p.
void _gradientmini::doInvert() {
  const int n = usedStops();
  if (n >= 3)
    for (int i = 2; i < n; i++) stops[i].position = 1 - stops[i].position;
  const float p0 = stops[0].position, p1 = stops[1].position;
  // The first two stops trade places, so that the mirrored ends stay in slots 0 and 1, the slots
  // getRgbaf falls back to; positions 0 and 1 stay 0 and 1 with their colours swapped.
  std::swap(stops[0], stops[1]);
  stops[0].position = 1 - p1;
  stops[1].position = 1 - p0;
}

void _gradientmini::destructor() {
  // pending: deletes the gradient strip's GL texture through the render subsystem.
  texture = 0;
}

// Runs only on an empty library: it adds one gradient from the main colour to the second, both
// given as 0 to 255 values at full alpha, at the constructor's positions 0 and 1.
void ensureGradientLibrary() {
  if (!grmini.empty()) return;
  _gradientmini g;
  auto set = [](_gradstop& s, const _rgbaf& c, uint8_t link) {
    s.r = c.r / 255, s.g = c.g / 255, s.b = c.b / 255, s.a = 1, s.link = link;
  };
  set(g.stops[0], maincolor, 7);    // link 7 follows the main colour
  set(g.stops[1], secondcolor, 17);  // link 17 the second
  grmini.push_back(g);
}
