// The value record every slider edits: brush parameters, options, tool settings.
#pragma once
#include <cmath>

// Four floats in this order; files store `min` then `max` of brush parameters, only `max` of options.
// For a dynamic brush parameter `max` is the value at full control and `min` the value at zero
// control; for a plain slider `max` is the value and `min`, `limit` its bounds.
struct _property {
  float max = 1;
  float cur = 1;
  float min = 0;
  float limit = 1;

  _property() = default;
  constexpr _property(float mx, float cr, float mn, float lim) : max(mx), cur(cr), min(mn), limit(lim) {}
};
static_assert(sizeof(_property) == 16, "_property is four packed floats");

// Repairs a parameter that a damaged file or a bad computation left non-finite or out of order.
inline void nanFixParam(_property& p) {
  if (std::isnan(p.max)) {
    p.max = p.limit;
    p.min = 0.00001f;
  }
  if (!std::isfinite(p.min)) p.min = 0;
  if (p.max > p.limit) p.max = p.limit;
  if (p.min > p.max) p.min = p.max;
}
