// Colour library, swatches, recent colours and brushes, tooltips and Lab tables (declared in
// _collib.h).
#include "windows/_collib.h"

#include <algorithm>
#include <cmath>

#include "platform/_globalMATH.h"

_swatches::_swatches() {
  for (auto& c : rgb)
    for (uint8_t& v : c) v = uint8_t(uiRand() % 255);
}

void _mlab::RGB2LAB_table(uint8_t*) {
  // pending: converts through the Lab tables of the current variant; the bytes stay until then
}

void _mlab::LAB2RGB_table(uint8_t*) {
  // pending: converts through the Lab tables of the current variant; the bytes stay until then
}

void _mlab::changeMaincolor(int from, int to) {
  // pending: converts the paint colours between RGB and Lab
}

void _collib::load(int source) {
  // pending: loads the colour library file, falling back to the factory file
}

void _recentcolors::addColor() {
  // pending: puts the main colour at the front of the recent colours
}

void _tooltips::calculateTimer() {
  // pending: advances the hover timer
}

void _mlab::paintWnds(_rgbaf*) {
  // pending: the interface colouring tool recolours the pressed control
}

bool _tooltips::seekCurrentTip(int, int, int, int) {
  // pending: starts the hover timer of the control's tooltip; never takes the message yet
  return false;
}

// pending: the Lab colour tables replace these two formulas (D65 white, sRGB primaries)
namespace {
double srgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double linearToSrgb(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
double labF(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }
double labFInv(double t) { return t * t * t > 216.0 / 24389 ? t * t * t : (116 * t - 16) / (24389.0 / 27); }
uint8_t toByte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

void _mlab::rgbToLab255(const uint8_t rgb[3], uint8_t lab[3]) {
  const double r = srgbToLinear(rgb[0] / 255.0), g = srgbToLinear(rgb[1] / 255.0), b = srgbToLinear(rgb[2] / 255.0);
  const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(X / kXn), fy = labF(Y / kYn), fz = labF(Z / kZn);
  lab[0] = toByte((116 * fy - 16) * 2.55);
  lab[1] = toByte(500 * (fx - fy) + 128);
  lab[2] = toByte(200 * (fy - fz) + 128);
}

void _mlab::lab255ToRgb(const uint8_t lab[3], uint8_t rgb[3]) {
  const double fy = (lab[0] / 2.55 + 16) / 116;
  const double fx = fy + (lab[1] - 128) / 500.0, fz = fy - (lab[2] - 128) / 200.0;
  const double X = kXn * labFInv(fx), Y = kYn * labFInv(fy), Z = kZn * labFInv(fz);
  const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
  const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
  const double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
  rgb[0] = toByte(linearToSrgb(std::max(r, 0.0)) * 255);
  rgb[1] = toByte(linearToSrgb(std::max(g, 0.0)) * 255);
  rgb[2] = toByte(linearToSrgb(std::max(b, 0.0)) * 255);
}
