// Shared maths, geometry, colour, image and string helpers. Stateless free functions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr double pi = 3.14159265358979323846;

// ---- plain value types ----

struct _vec2d {
  double x = 0, y = 0;
  _vec2d() = default;
  constexpr _vec2d(double x_, double y_) : x(x_), y(y_) {}
  constexpr _vec2d operator+(const _vec2d& o) const { return {x + o.x, y + o.y}; }
  constexpr _vec2d operator-(const _vec2d& o) const { return {x - o.x, y - o.y}; }
  constexpr _vec2d operator*(double t) const { return {x * t, y * t}; }
  constexpr bool operator==(const _vec2d& o) const { return x == o.x && y == o.y; }
};

// x2 and y2 are exclusive.
struct _rectd {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct _sPoint {
  double x = 0, y = 0;
};

// Four bytes, r in the lowest byte of the 32-bit word.
struct _rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(_rgba) == 4);

struct _rgbaf {
  float r = 0, g = 0, b = 0, a = 0;
};

// Hue in degrees, saturation and brightness 0..1.
struct _hsb {
  float h = 0, s = 0, b = 0;
};

