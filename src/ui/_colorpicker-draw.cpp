// The colour picker's drawing: the slider copies it keeps in step, then ring, inner area, zoom
// window, point marker and swatches in immediate-mode GL, in the owning window's pixels.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/_DOCUMENT.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "ui/_colorpicker.h"
#include "windows/_collib.h"
#include "windows/_wnd.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
// pending: the bottom inset of the content background once the interface object keeps it
constexpr float kBottomInset = 8;

bool labDocument() { return doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].isColorModeLAB(); }

uint8_t byteOf(float v) { return uint8_t(std::clamp(int(v), 0, 255)); }

_rgbaf hsvColour(float h, float s, float v) {
  _rgba c;
  HSV2RGB(c, _hsb{h, std::clamp(s, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)});
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1};
}

void colour(const _rgbaf& c, float a = 1) { glColor4f(c.r, c.g, c.b, a); }

// A Lab document's inner field, filled on the CPU through the current Lab table: one texture
// shared by every picker, drawn over the window-texture pixels (left, top, w, h).
void drawLabField(const std::vector<uint8_t>& rgba, int left, int top, int w, int h) {
  static GLuint texture = 0;
  if (!texture) glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  drawRectTexturedGlintUnscale(float(left), float(top), float(w), float(h), _rgbaf{1, 1, 1, 1}, texture);
}

// Room the colour panel keeps below the picker for its shown slider groups.
float sliderRoom(const _colorpicker& p) {
  float r = 0;
  if (!wnd) return r;
  const std::vector<_polzun>& s = wnd[WND_COLOR_PICKER].polzuns;
  const uint8_t shown[3] = {p.showRgb, p.showHsv, p.showLab};
  for (int g = 0; g < 3; g++)
    if (shown[g] && s.size() > size_t(3 * g)) r += 3 * s[size_t(3 * g)].h + 5;
  if (reccol.shownInPicker) r += 20;  // the recent colours' row
  return r;
}

// The interface's copies behind the colour sliders follow the main colour and the picked point.
void refreshSliderCopies(const _colorpicker& p) {
  const uint8_t c0 = byteOf(maincolor.r), c1 = byteOf(maincolor.g), c2 = byteOf(maincolor.b);
  if (labDocument()) {
    irf->pickerLab[0].max = maincolor.r / 2.55f, irf->pickerLab[1].max = maincolor.g;
    irf->pickerLab[2].max = maincolor.b;
    if (irf->rgbStale) {
      uint8_t rgb[3];
      mlab.L_A_B_255_2_R_G_B_255(c0, c1, c2, &rgb[0], &rgb[1], &rgb[2]);
      for (int i = 0; i < 3; i++) irf->pickerRgb[i].max = rgb[i];
      irf->rgbStale = false;
    }
    if (irf->hsvStale) {
      _hsb h;
      h.h = p.hue;
      _mlab::LAB255toHSBcoords(c0, c1, c2, &h);
      irf->pickerHsv[0].max = h.h, irf->pickerHsv[1].max = h.s, irf->pickerHsv[2].max = h.b;
      irf->hsvStale = false;
    }
    return;
  }
  irf->pickerRgb[0].max = maincolor.r, irf->pickerRgb[1].max = maincolor.g;
  irf->pickerRgb[2].max = maincolor.b;
  irf->pickerHsv[0].max = p.hue, irf->pickerHsv[1].max = p.sat, irf->pickerHsv[2].max = p.val;
  if (irf->labStale) {
    uint8_t lab[3];
    mlab.R_G_B_255_2_L_A_B_255(c0, c1, c2, &lab[0], &lab[1], &lab[2]);
    irf->pickerLab[0].max = lab[0] / 2.55f, irf->pickerLab[1].max = lab[1], irf->pickerLab[2].max = lab[2];
    irf->labStale = false;
  }
}

}  // namespace

void _colorpicker::draw() {
  if (!irf || !wnd || window < 0 || window >= irf->wndCount) return;
  Crumb trail("_colorpicker::draw");
  _wnd& W = wnd[window];
  // Custom windows keep the geometry they were given.
  if (!isCustomWnd(window)) layout(W.width, W.height, W.captionHeight, kBottomInset, sliderRoom(*this));
  refreshSliderCopies(*this);
  if (!(wacom && (wacom->buttonDown.load() & 1))) zoomed = limitsOn;
  if (notRealDrawFl) return;

  const float s = Scale(window);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  auto vertex = [s](float x, float y) { glVertex2f(x * s, y * s); };
  auto at = [this](float r, float deg) {
    const float a = deg * kPi / 180;
    return _pt{cx + r * std::cos(a), cy + r * std::sin(a)};
  };

  // Ring: hue h at h - 150 degrees, clockwise on screen; each quad outlined against seams.
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1) glEnable(GL_LINE_SMOOTH), glLineWidth(1);
    for (int i = 0; i < 360; i++) {
      const _pt a = at(outerRadius, float(i - 150)), b = at(outerRadius, float(i - 149));
      const _pt c = at(innerRadius, float(i - 149)), d = at(innerRadius, float(i - 150));
      colour(hsvColour(float(i), 1, 1));
      glBegin(pass == 0 ? GL_QUADS : GL_LINE_LOOP);
      vertex(a.x, a.y), vertex(b.x, b.y), vertex(c.x, c.y), vertex(d.x, d.y);
      glEnd();
    }
  }
  const _rgbaf outline = themeColour(DARKGRAY);
  for (float r : {outerRadius + 1, innerRadius - 1}) {
    colour(outline);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 360; i++) {
      const _pt p = at(r, float(i));
      vertex(p.x, p.y);
    }
    glEnd();
  }
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(3);
  colour(themeColour(BLACK));
  glBegin(GL_LINES);
  const _pt m0 = at(outerRadius + 2, hue + 210), m1 = at(innerRadius - 2, hue + 210);
  vertex(m0.x, m0.y), vertex(m1.x, m1.y);
  glEnd();
  glLineWidth(1);

  // Inner area: saturation across, darkness (1 - brightness) down, through the zoom window.
  const float x0 = zoomed ? xMin : 0, x1 = zoomed ? xMax : 1;
  const float y0 = zoomed ? yMin : 0, y1 = zoomed ? yMax : 1;
  if (labDocument()) {
    const float darkness[2] = {y0, y1}, saturation[2] = {x0, x1};
    if (triangle) {
      _pt P, U, D;
      triangleCorners(P, U, D);
      const int left = int(std::floor(U.x * s)), top = int(std::floor(U.y * s));
      const int w = int(std::ceil(P.x * s)) - left + 1, h = int(std::ceil(D.y * s)) - top + 1;
      if (w > 0 && h > 0) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, 0);  // transparent outside the triangle
        const float p1[2] = {U.x * s - float(left), U.y * s - float(top)};
        const float p2[2] = {P.x * s - float(left), P.y * s - float(top)};
        const float p3[2] = {D.x * s - float(left), D.y * s - float(top)};
        mlab.fillColorpickerTri(hue, p1, p2, p3, w, h, px.data(), darkness, saturation);
        drawLabField(px, left, top, w, h);
      }
    } else {
      const int left = int(std::lround((cx - innerSize) * s)), top = int(std::lround((cy - innerSize) * s));
      const int size = int(std::lround(2 * innerSize * s));
      if (size > 0) {
        std::vector<uint8_t> px(size_t(size) * size_t(size) * 4, 0);
        mlab.fillColorpickerQuad(hue, size, px.data(), darkness, saturation);
        drawLabField(px, left, top, size, size);
      }
    }
  } else if (triangle) {
    _pt P, U, D;
    triangleCorners(P, U, D);
    glBegin(GL_TRIANGLES);
    colour(hsvColour(hue, x1, 1 - y0)), vertex(P.x, P.y);
    colour(hsvColour(hue, x0, 1 - y0)), vertex(U.x, U.y);
    colour(hsvColour(hue, x1, 1 - y1)), vertex(D.x, D.y);
    glEnd();
  } else {
    const float top = cy - innerSize, side = 2 * innerSize;
    const int n = std::max(1, int(side * s));
    glBegin(GL_QUADS);
    for (int r = 0; r < n; r++) {
      const float v = 1 - (y0 + (y1 - y0) * float(r) / float(n));
      const float ya = top + side * float(r) / float(n), yb = top + side * float(r + 1) / float(n);
      const _rgbaf l = hsvColour(hue, x0, v), rr = hsvColour(hue, x1, v);
      colour(l), vertex(cx - innerSize, ya), vertex(cx - innerSize, yb);
      colour(rr), vertex(cx + innerSize, yb), vertex(cx + innerSize, ya);
    }
    glEnd();
  }

  // The zoom window over the full range: shade outside, frame it, and its four handles.
  auto region = [&](float ax, float ay, float bx, float by) {
    const _pt p[4] = {innerPoint(ax, ay), innerPoint(bx, ay), innerPoint(bx, by), innerPoint(ax, by)};
    for (const _pt& q : p) vertex(q.x, q.y);
  };
  if (limitsOn && !zoomed) {
    glColor4f(0, 0, 0, 0.4f);
    glBegin(GL_QUADS);
    region(0, 0, 1, yMin), region(0, yMax, 1, 1);
    region(0, yMin, xMin, yMax), region(xMax, yMin, 1, yMax);
    glEnd();
    glColor4f(0, 0, 0, 0.8f);
    glBegin(GL_LINE_LOOP);
    region(xMin, yMin, xMax, yMax);
    glEnd();
    for (int k = 1; k <= 4; k++) {
      float hx, hy, hw, hh;
      handleRect(k, s, hx, hy, hw, hh);
      drawRectSimple(hx - 1, hy - 1, hw + 2, hh + 2, themeColour(WHITE), 0, 0);
      drawRectSimple(hx, hy, hw, hh, themeColour(SELECTION), 0, 0);
    }
  }

  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  colour(outline);
  glBegin(GL_LINE_LOOP);
  region(0, 0, 1, 1);
  glEnd();

  // Point marker: through the zoom window while zoomed, hidden when the point lies outside it.
  float px = sat, py = 1 - val;
  bool shown = true;
  if (zoomed) {
    px = (sat - xMin) / std::max(xMax - xMin, 1e-6f);
    py = (1 - val - yMin) / std::max(yMax - yMin, 1e-6f);
    shown = px >= 0 && px <= 1 && py >= 0 && py <= 1;
  }
  if (shown) {
    const _pt c = innerPoint(px, py);
    const float luma = labDocument() ? maincolor.r : 0.299f * maincolor.r + 0.587f * maincolor.g + 0.114f * maincolor.b;
    const float r = std::clamp(innerSize / 12, 2.0f, 6.0f) + 1;
    colour(luma > 128 ? _rgbaf{0, 0, 0, 1} : _rgbaf{1, 1, 1, 1});
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(1.5f);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 36; i++) {
      const float a = float(i) * 10 * kPi / 180;
      vertex(c.x + r * std::cos(a), c.y + r * std::sin(a));
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1);
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Swatches: second behind main, the colour at the last release under them. Custom windows put
  // them at the ring's lower left.
  float sx = swatchX, sy = swatchY + W.captionHeight;
  if (isCustomWnd(window)) sx = cx - outerRadius * 0.7071f - 12, sy = cy + outerRadius * 0.7071f - 22;
  // The swatches show the colours themselves; only the black-and-white view greys them, as it
  // greys the canvas.
  const bool lab = labDocument();
  auto swatch = [lab](float x, float y, float side, const _rgbaf& c255) {
    _rgba g{byteOf(c255.r), byteOf(c255.g), byteOf(c255.b), 255};
    if (lab) mlab.LAB2RGB_table(_rgba(g), &g);
    if (irf->greyscaleView) g = getGammacor(g);
    drawRectSimple(x - 1, y - 1, side + 2, side + 2, themeColour(BLACK), 0, 0);
    drawRectSimple(x, y, side, side, _rgbaf{g.r / 255.0f, g.g / 255.0f, g.b / 255.0f, 1}, 0, 0);
  };
  swatch(sx + 9, sy + 9, 14, secondcolor);
  swatch(sx, sy, 14, maincolor);
  swatch(sx, sy + 26, 7, prevcolor);
}
