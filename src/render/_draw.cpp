// Interface drawing primitives: immediate-mode GL in the caller's y-down window projection.
#include "render/_draw.h"

#include <cmath>

#include "render/_drawtrace.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

// Fallback colours that themeColour uses before the interface object exists; the table built from
// them below must keep the order of the _themecolour enum.
extern _rgbaf defc_WHITE, defc_LIGHTWHITE, defc_DARKWHITE, defc_GRAY, defc_DARKGRAY, defc_LIGHTGRAY,
    defc_SHINE, defc_BLACK, defc_SELECTION, defc_RED, defc_DARKBLACK, defc_LIGHTBLACK, defc_BGROUND,
    defc_RWHITE, defc_RBLACK;

_rgbaf themeColour(int n) {
  // Any index outside the 15 slots falls back to slot 0, so themeColour(15) and themeColour(-1)
  // both return the WHITE entry.
  if (n < 0 || n > 14) n = 0;
  if (irf) return irf->themeColors[n];
  const _rgbaf* defaults[15] = {&defc_WHITE,    &defc_LIGHTWHITE, &defc_DARKWHITE, &defc_GRAY,
                                &defc_DARKGRAY, &defc_LIGHTGRAY,  &defc_SHINE,     &defc_BLACK,
                                &defc_SELECTION, &defc_RED,       &defc_DARKBLACK, &defc_LIGHTBLACK,
                                &defc_BGROUND,  &defc_RWHITE,     &defc_RBLACK};
  return *defaults[n];
}

static constexpr int kWindowCount = WND_COUNT;

// When set, every primitive that checks it sends a _drawcall to this listener instead of issuing
// GL calls; null means draw normally.
void (*drawCallTrace)(const _drawcall& call) = nullptr;

// Returns false when no listener is installed, which is how setPanelViewport knows to fall back to
// real GL.
bool traceDraw(const _drawcall& call) {
  if (!drawCallTrace) return false;
  _drawcall c = call;
  // A call still marked with window -1 is stamped with the window being drawn before the listener
  // sees it.
  if (c.window == -1 && irf) c.window = irf->currentWindow;
  drawCallTrace(c);
  return true;
}

// One rectangle reported to the listener, filled or outlined.
static bool traceRect(float x, float y, float w, float h, _rgbaf colour, bool outline) {
  if (!drawCallTrace) return false;
  _drawcall c;
  // Any non-zero line width counts as an outline and is reported as "frame".
  c.kind = outline ? "frame" : "rect";
  c.x = x, c.y = y, c.w = w, c.h = h, c.colour = colour;
  return traceDraw(c);
}

// Returns 1 for a negative window index or before the interface exists; otherwise the global
// interface scale times the window's own scale, e.g. uiScale 1.5 and ownScale 2 give 3.
float Scale(int n) {
  if (n < 0 || !irf) return 1.0f;
  // While the interface-scale slider is dragged, the settings window holding it keeps the scale
  // it had when the drag began.
  if (irf->frozenUiScale != -1.0f && n == 20 && irf->sliderDragFl && tool == TOOL_SLIDER_DRAG &&
      irf->activeSliderType == 159)
    return irf->frozenUiScale;
  // An index at or past WND_COUNT, or a missing window array, uses an own scale of 1.
  const float own = (wnd && n < kWindowCount) ? wnd[n].ownScale : 1.0f;
  return irf->uiScale * own;
}

// Scale of the window being drawn; the scaled primitives below multiply window units by this.
static float S() { return Scale(irf ? irf->currentWindow : -1); }

_rgbaf setColor(float r, float g, float b, float a) {
  _rgbaf c;
  c.r = r, c.g = g, c.b = b, c.a = a;
  return c;
}

// Each 0..255 channel maps to 0..1, e.g. 128 gives about 0.502; no GL state is touched.
_rgbaf setColorRGBAFnoGl(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  return setColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// The same conversion, but the result also becomes the current GL colour.
_rgbaf setColorRGBAF(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  _rgbaf c = setColorRGBAFnoGl(r, g, b, a);
  glMyColor4f(c);
  return c;
}

void glMyColor4f(_rgbaf c) { glColor4f(c.r, c.g, c.b, c.a); }

// Multiplies rgb by f and keeps alpha: f 0.5 on 0.8 gives 0.4.
_rgbaf darken(_rgbaf c, float f) { return setColor(c.r * f, c.g * f, c.b * f, c.a); }

_rgbaf brighten(_rgbaf c, float f) {
  return setColor(c.r * f + (1 - f), c.g * f + (1 - f), c.b * f + (1 - f), c.a);
}

// Subtracts a fixed amount from each rgb channel, clamped at 0, so 0.1 minus 0.3 stays at 0.
_rgbaf darkenDec(_rgbaf c, float f) {
  return setColor(std::fmax(c.r - f, 0.0f), std::fmax(c.g - f, 0.0f), std::fmax(c.b - f, 0.0f),
                  c.a);
}

// Adds a fixed amount to each rgb channel, clamped at 1.
_rgbaf brightenDec(_rgbaf c, float f) {
  return setColor(std::fmin(c.r + f, 1.0f), std::fmin(c.g + f, 1.0f), std::fmin(c.b + f, 1.0f),
                  c.a);
}

// Blending with the standard function, no texturing, alpha of the target left alone.
static void standardState() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  // Alpha writes are masked off, so translucent shapes leave the target's alpha alone; allChannels
  // lifts the mask after each primitive.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

static void allChannels() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }

// Top edge in the given colour; a non-zero shade gives the bottom two vertices rgb times shade,
// which turns the fill into a vertical gradient.
static void shadedQuad(float X1, float Y1, float X2, float Y2, _rgbaf c, float shade,
                       bool outline) {
  glBegin(outline ? GL_LINE_LOOP : GL_QUADS);
  glMyColor4f(c);
  glVertex2f(X1, Y1);
  glVertex2f(X2, Y1);
  if (shade != 0) glColor4f(c.r * shade, c.g * shade, c.b * shade, c.a);
  glVertex2f(X2, Y2);
  glVertex2f(X1, Y2);
  glEnd();
}

void drawRectSimple(float x, float y, float w, float h, _rgbaf colour, float lineWidth,
                    float shade) {
  // A listener swallows the call before any GL state changes.
  if (notRealDrawFl || traceRect(x, y, w, h, colour, lineWidth != 0)) return;
  standardState();
  // Each edge is truncated from x*s and x*s+w*s, not from a truncated width, so rectangles that
  // share an edge meet exactly; at s 1.5 with x 3 and w 3, the span is 4 to 9.
  const float s = S();
  if (lineWidth != 0) glLineWidth(lineWidth);
  shadedQuad(std::trunc(x * s), std::trunc(y * s), std::trunc(x * s + w * s),
             std::trunc(y * s + h * s), colour, shade, lineWidth != 0);
  allChannels();
}

// Takes pixel coordinates as given: no scale, no truncation, and no trace or notRealDrawFl check.
void drawRectUnscale(float x, float y, float w, float h, _rgbaf colour, float lineWidth,
                     float shade) {
  standardState();
  if (lineWidth != 0) glLineWidth(lineWidth);
  shadedQuad(x, y, x + w, y + h, colour, shade, lineWidth != 0);
  allChannels();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// A non-zero outline selects a one-pixel line loop, and the shade is subtracted rather than
// multiplied.
void drawRect(float x, float y, float w, float h, _rgbaf colour, float outline, float shade) {
  if (notRealDrawFl || traceRect(x, y, w, h, colour, outline != 0)) return;
  const float s = S();
  const float X1 = std::trunc(x * s), Y1 = std::trunc(y * s);
  const float X2 = std::trunc(x * s + w * s), Y2 = std::trunc(y * s + h * s);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // The target takes the colour times its alpha, and alpha times alpha: this paints and clears.
  glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
  // All four channels are written here, unlike the standardState primitives, so the rectangle's
  // own alpha reaches the target.
  allChannels();
  glLineWidth(1);
  glBegin(outline == 0 ? GL_QUADS : GL_LINE_LOOP);
  glMyColor4f(colour);
  glVertex2f(X1, Y1);
  glVertex2f(X2, Y1);
  // With darkenDec, shade 0.2 on a grey of 0.5 gives 0.3 along the bottom edge.
  if (shade != 0) glMyColor4f(darkenDec(colour, shade));
  glVertex2f(X2, Y2);
  glVertex2f(X1, Y2);
  glEnd();
  allChannels();
  // Restores the usual blend function, so later primitives are not drawn in replace mode.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
}

// Horizontal fade: alpha is 0 on the left edge and the colour's own alpha on the right.
void drawRectSimpleGradOpacity(float x, float y, float w, float h, _rgbaf colour) {
  if (notRealDrawFl) return;
  standardState();
  const float s = S();
  const float X1 = std::trunc(x * s), Y1 = std::trunc(y * s);
  const float X2 = std::trunc(x * s + w * s), Y2 = std::trunc(y * s + h * s);
  glBegin(GL_QUADS);
  glColor4f(colour.r, colour.g, colour.b, 0);
  glVertex2f(X1, Y1);
  glMyColor4f(colour);
  glVertex2f(X2, Y1);
  glVertex2f(X2, Y2);
  glColor4f(colour.r, colour.g, colour.b, 0);
  glVertex2f(X1, Y2);
  glEnd();
  allChannels();
}

// The fill has the same optional vertical shade as shadedQuad; a bevelled outline follows only
// when lineWidth is non-zero.
void drawRectRamka(float x, float y, float w, float h, _rgbaf colour, float lineWidth, float shade,
                   float bevel) {
  if (notRealDrawFl) return;
  standardState();
  const float s = S();
  const float X1 = std::trunc(x * s), Y1 = std::trunc(y * s);
  const float X2 = std::trunc(x * s + w * s), Y2 = std::trunc(y * s + h * s);
  if (lineWidth != 0) glLineWidth(lineWidth);
  glBegin(GL_POLYGON);
  glMyColor4f(colour);
  glVertex2f(X1, Y1);
  glVertex2f(X2, Y1);
  if (shade != 0) glColor4f(colour.r * shade, colour.g * shade, colour.b * shade, colour.a);
  glVertex2f(X2, Y2);
  glVertex2f(X1, Y2);
  glEnd();
  if (lineWidth != 0) {
    // Top and left edges use the brightened colour, right and bottom the darkened one: bevel 0.8
    // on 0.5 gives 0.6 and 0.4.
    const _rgbaf light = brighten(colour, bevel), dark = darken(colour, bevel);
    glBegin(GL_LINE_STRIP);
    glMyColor4f(light);
    glVertex2f(X1, Y1);
    glVertex2f(X2, Y1);
    glMyColor4f(dark);
    // The corner vertex is repeated after the colour change, so the segment before it stays light
    // along its whole length and the next one starts dark.
    glVertex2f(X2, Y1);
    glVertex2f(X2, Y2);
    glVertex2f(X1, Y2);
    glMyColor4f(light);
    glVertex2f(X1, Y2);
    glVertex2f(X1, Y1);
    glEnd();
  }
  allChannels();
}

// A smooth line leaves GL_LINE_SMOOTH enabled; the callers disable it afterwards.
static void lineRaw(float x1, float y1, float x2, float y2, bool smooth) {
  if (smooth) {
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  } else {
    glDisable(GL_LINE_SMOOTH);
  }
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

// Draws in whatever GL colour was last set. Modes 0 and 1 take pixels as given; modes 2, 3 and 4
// multiply by the window scale, and 2 and 3 also truncate. Modes 1, 3 and 4 are antialiased, so
// mode 3 at scale 1.5 sends (3, 5) to (4, 7).
void Line(float x1, float y1, float x2, float y2, int mode) {
  if (notRealDrawFl) return;
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  if (mode == 2 || mode == 3 || mode == 4) {
    const float s = S();
    x1 *= s, y1 *= s, x2 *= s, y2 *= s;
    if (mode != 4) {
      x1 = std::trunc(x1), y1 = std::trunc(y1), x2 = std::trunc(x2), y2 = std::trunc(y2);
    }
  }
  lineRaw(x1, y1, x2, y2, mode == 1 || mode == 3 || mode == 4);
  glDisable(GL_LINE_SMOOTH);
  allChannels();
}

// The last parameter is not used.
void drawRectRamkaGlass(float x, float y, float w, float h, _rgbaf colour, float lineWidth,
                        bool noFill, float) {
  if (notRealDrawFl) return;
  standardState();
  if (lineWidth != 0) glLineWidth(lineWidth);
  glMyColor4f(colour);
  const float s = S();
  // Left, right, top and height in pixels, kept unrounded until each vertex is truncated.
  const float L = x * s, R = L + w * s, T = y * s, H = h * s;
  if (!noFill) {
    glBegin(GL_POLYGON);
    glVertex2f(std::trunc(L), std::trunc(T));
    // The fill stops one pixel short of the right edge.
    glVertex2f(std::trunc(R - 1), std::trunc(T));
    glVertex2f(std::trunc(R - 1), std::trunc(T + H));
    glVertex2f(std::trunc(L), std::trunc(T + H));
    glEnd();
  }
  // A little below the vertical middle: top 10 and height 20 give trunc(10 + 10 + 1) = 21.
  const float M = std::trunc(0.5f * H + T + 1);
  glBegin(GL_POLYGON);
  // A white sheen over the upper half, alpha 0.2 at the top fading to 0.1 at M; it is drawn even
  // when noFill is set.
  glColor4f(1, 1, 1, 0.2f);
  glVertex2f(std::trunc(L), std::trunc(T));
  glVertex2f(std::trunc(R - 1), std::trunc(T));
  glColor4f(1, 1, 1, 0.1f);
  glVertex2f(std::trunc(R - 1), M);
  glVertex2f(std::trunc(L), M);
  glEnd();
  if (lineWidth == 0) return;
  // The outline is opaque and darkened to 65%. The pixel edges go through Line mode 0 so they are
  // not scaled a second time.
  glColor4f(0.65f * colour.r, 0.65f * colour.g, 0.65f * colour.b, 1.0f);
  glDisable(GL_LINE_SMOOTH);
  const float l = std::trunc(L), t = std::trunc(T), r = std::trunc(R), b = std::trunc(T + H);
  Line(l, t, r, t, 0);
  Line(r, t, r, b, 0);
  Line(r, b, l, b, 0);
  Line(l, b, l, t, 0);
  allChannels();
}

void drawRectRamkaPh(float x, float y, float w, float h, _rgbaf colour, float, float gradient,
                     float) {
  // Only position and size are scaled; lineWidth and bevel are ignored, and the gradient is passed
  // on to shirf.
  const float s = S();
  shirf.drawRectPh(x * s, y * s, w * s, h * s, colour, gradient);
}

void drawRectRamkaPhInvert(float x, float y, float w, float h, _rgbaf colour, float,
                           float gradient, float) {
  const float s = S();
  shirf.drawRectPhInvert(x * s, y * s, w * s, h * s, colour, gradient, true);
}

// Two polygons: an upper band from the top to C, whose right side slants from A (10 pixels left of
// the right edge) down to the right edge at C, and a stem stemWidth wide on the left from C to the
// bottom.
void drawRectNaiskosok(float x, float y, float w, float h, float stemWidth, _rgbaf colour,
                       float stemHeight) {
  if (notRealDrawFl) return;
  standardState();
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glLineWidth(1);
  glMyColor4f(colour);
  const float s = S();
  const float X1 = std::trunc(x * s), Y1 = std::trunc(y * s);
  const float Xr = x * s + w * s, Yb = y * s + h * s;
  const float A = std::trunc(Xr - 10), Xe = std::trunc(Xr), C = std::trunc(Yb - stemHeight * s);
  const float D = std::trunc(x * s + stemWidth * s);
  glBegin(GL_POLYGON);
  glVertex2f(X1, Y1);
  glVertex2f(A, Y1);
  glVertex2f(Xe, C);
  glVertex2f(X1, C);
  glEnd();
  glBegin(GL_POLYGON);
  glVertex2f(X1, C);
  glVertex2f(D, C);
  glVertex2f(D, std::trunc(Yb));
  glVertex2f(X1, std::trunc(Yb));
  glEnd();
  // Highlight lines in the colour brightened by 0.9 run along the top edge, the slant, and back
  // along C to the stem; only the slant is antialiased.
  glMyColor4f(brighten(colour, 0.9f));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  lineRaw(X1, Y1, A, Y1, false);
  lineRaw(A, Y1, Xe, C, true);
  lineRaw(Xe, C, D, C, false);
  glDisable(GL_LINE_SMOOTH);
  allChannels();
}

// dx shifts the line right by that many pixels after scaling; the vertical variant passes 1.
static void separator(float x1, float y1, float x2, float y2, _rgbaf colour, float lineWidth,
                      float dx) {
  if (notRealDrawFl) return;
  if (drawCallTrace) {
    _drawcall c;
    c.kind = "separator";
    c.x = x1, c.y = y1, c.w = x2 - x1, c.h = y2 - y1, c.colour = colour;
    traceDraw(c);
    return;
  }
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LINE_SMOOTH);
  if (lineWidth != 0) glLineWidth(lineWidth);
  glMyColor4f(brighten(colour, 0.9f));
  const float s = S();
  // The ends are already scaled and truncated, so Line gets mode 0.
  Line(std::trunc(x1 * s) + dx, std::trunc(y1 * s), std::trunc(x2 * s) + dx, std::trunc(y2 * s), 0);
}

void drawRazdelitel(float x1, float y1, float x2, float y2, _rgbaf colour, float lineWidth) {
  separator(x1, y1, x2, y2, colour, lineWidth, 0);
}

void drawRazdelitelVert(float x1, float y1, float x2, float y2, _rgbaf colour, float lineWidth) {
  separator(x1, y1, x2, y2, colour, lineWidth, 1);
}

void drawTrinagle(float x1, float y1, float x2, float y2, float x3, float y3, _rgbaf colour,
                  float lineWidth) {
  if (notRealDrawFl) return;
  if (drawCallTrace) {
    _drawcall c;
    c.kind = "triangle";
    c.colour = colour;
    c.points = {{x1, y1}, {x2, y2}, {x3, y3}};
    traceDraw(c);
    return;
  }
  standardState();
  glMyColor4f(colour);
  const float s = S();
  const float X1 = std::trunc(x1 * s), Y1 = std::trunc(y1 * s), X2 = std::trunc(x2 * s),
              Y2 = std::trunc(y2 * s), X3 = std::trunc(x3 * s), Y3 = std::trunc(y3 * s);
  glBegin(GL_TRIANGLES);
  glVertex2f(X1, Y1);
  glVertex2f(X2, Y2);
  glVertex2f(X3, Y3);
  glEnd();
  if (lineWidth != 0) {
    glLineWidth(lineWidth);
    // The vertices are already pixels, so Line mode 1 antialiases them without scaling again.
    Line(X1, Y1, X2, Y2, 1);
    Line(X2, Y2, X3, Y3, 1);
    Line(X3, Y3, X1, Y1, 1);
  }
  allChannels();
}

// Traced as its bounding box, 2r on each side.
void drawCircle(float cx, float cy, float r, _rgbaf colour, float lineWidth) {
  if (notRealDrawFl) return;
  if (drawCallTrace) {
    _drawcall c;
    c.kind = "circle";
    c.x = cx - r, c.y = cy - r, c.w = c.h = 2 * r, c.colour = colour;
    traceDraw(c);
    return;
  }
  standardState();
  glLineWidth(lineWidth);
  glMyColor4f(colour);
  const float s = S();
  const float X = std::trunc(cx * s), Y = std::trunc(cy * s), R = std::trunc(r * s);
  // Eighteen chords of 20 degrees; a stops at 340 so that the last chord ends at 360.
  for (int a = 0; a <= 340; a += 20) {
    const double a0 = a * M_PI / 180, a1 = (a + 20) * M_PI / 180;
    Line(X + R * std::cos(a0), Y + R * std::sin(a0), X + R * std::cos(a1), Y + R * std::sin(a1),
         1);
  }
  allChannels();
}

// Draws point by point in unscaled pixels over a square grid of about 2r+3 per side; each point
// inside radius R gets a colour and an edge alpha.
void drawGradientCircle(float cx, float cy, float r, _rgbaf colour, bool invert, bool ring,
                        bool small) {
  if (notRealDrawFl) return;
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1);
  standardState();
  const float D = 2 * r;
  // small shrinks the drawn radius to 0.45r while the grid stays sized by r.
  const float R = small ? 0.45f * r : r;
  // Offsets that put points on whole pixels: cx 10.3 gives fx = 10 - 10.3 + 1 = 0.7, so point i
  // lands at i + 11 - r.
  const float fx = std::trunc(cx) - cx + 1, fy = std::trunc(cy) - cy + 1;
  glBegin(GL_POINTS);
  for (int j = 0; j <= D + 2; j++) {
    for (int i = 0; i <= D + 2; i++) {
      const float dx = fx + i - r, dy = fy + j - r;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d > R) continue;
      float alpha;
      if (!ring) {
        // tx and ty run from 1 at the left or top to 0 at the right or bottom (reversed by
        // invert). v is then 0 at the top-left, 0.5 at the other two corners and 1 at the
        // bottom-right.
        float tx = (D - i) / D, ty = (D - j) / D;
        if (invert) tx = 1 - tx, ty = 1 - ty;
        const float v = (1 - tx) * (1 - ty) + 0.5f * tx * (1 - ty) + 0.5f * (1 - tx) * ty;
        float cr, cg, cb;
        // Up to 0.5 the colour is darkened to between half and full strength; above it, the colour
        // is mixed with up to 25% white. For example, v 1 gives 0.75c + 0.25.
        if (v <= 0.5f) {
          const float k = v + 0.5f;
          cr = k * colour.r, cg = k * colour.g, cb = k * colour.b;
        } else {
          const float k = 1 - 0.5f * (v - 0.5f);
          cr = (1 - k) + k * colour.r, cg = (1 - k) + k * colour.g, cb = (1 - k) + k * colour.b;
        }
        // Alpha is full up to one pixel inside R, then R - d, fading to 0 at the edge; R 5 and d
        // 4.6 give 0.4.
        alpha = d < R - 1 ? 1.0f : R - d;
        glColor4f(cr, cg, cb, alpha);
      } else {
        // A ring draws only the outer two pixels: alpha rises as d - R + 2 and then falls as R -
        // d, so with R 5 both d 3.5 and d 4.5 give 0.5.
        if (!(d > R - 2)) continue;
        alpha = d < R - 1 ? d - R + 2 : R - d;
        glColor4f(colour.r, colour.g, colour.b, alpha);
      }
      glVertex2f(i + cx - r + fx, j + cy - r + fy);
    }
  }
  glEnd();
  allChannels();
}

// ---- Textured quads ----

static void texturedQuad(float X1, float Y1, float X2, float Y2, _rgbaf colour, unsigned texture,
                         float u1 = 1, float v1 = 1) {
  // u1 and v1 are the texture coordinates of the far corner; values above 1 tile the texture when
  // its wrap mode repeats.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glMyColor4f(colour);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(X1, Y1);
  glTexCoord2f(u1, 0);
  glVertex2f(X2, Y1);
  glTexCoord2f(u1, v1);
  glVertex2f(X2, Y2);
  glTexCoord2f(0, v1);
  glVertex2f(X1, Y2);
  glEnd();
  // Unbinds and disables texturing so that later untextured primitives are not sampled.
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  allChannels();
}

static unsigned iconTexture(int icon) {
  // With no interface, or an index outside the icon list, the result is texture 0.
  if (!irf || icon < 0 || static_cast<size_t>(icon) >= irf->iconTextures.size()) return 0;
  return irf->iconTextures[icon];
}

void drawRectTextured(float x, float y, float w, float h, _rgbaf colour, int icon) {
  // Icons -1 and -2 draw nothing.
  if (notRealDrawFl || icon == -1 || icon == -2) return;
  if (drawCallTrace) {
    _drawcall c;
    c.kind = "icon";
    c.x = x, c.y = y, c.w = w, c.h = h, c.colour = colour, c.icon = icon;
    traceDraw(c);
    return;
  }
  // With no current window (-1) the coordinates are taken as pixels and left unscaled.
  if (irf && irf->currentWindow != -1) {
    const float s = S();
    x = std::trunc(x * s), y = std::trunc(y * s), w = std::trunc(w * s), h = std::trunc(h * s);
  }
  // The icon is moved down one pixel after scaling.
  y += 1;
  texturedQuad(x, y, x + w, y + h, colour, iconTexture(icon));
}

void drawRectTexturedGlint(float x, float y, float w, float h, _rgbaf colour, unsigned texture) {
  if (notRealDrawFl || texture == 0) return;
  if (irf && irf->currentWindow != -1) {
    const float s = S();
    x *= s, y *= s, w *= s, h *= s;
  }
  // The size is scaled but not truncated on its own; only the summed edges are truncated.
  texturedQuad(std::trunc(x), std::trunc(y), std::trunc(x + w), std::trunc(y + h), colour, texture);
}

void drawRectTexturedGlintUnscale(float x, float y, float w, float h, _rgbaf colour,
                                  unsigned texture) {
  if (notRealDrawFl || texture == 0) return;
  texturedQuad(std::trunc(x), std::trunc(y), std::trunc(x + w), std::trunc(y + h), colour, texture);
}

void drawRectTexturedOpacitySc(float x, float y, float w, float h, float repeats, _rgbaf colour) {
  if (notRealDrawFl) return;
  const float s = S();
  const float W = std::trunc(w * s), H = std::trunc(h * s);
  // A rectangle of zero or negative pixel size returns here, before W / H is used.
  if (W <= 0 || H <= 0) return;
  // repeats counts tiles along the longer side and tiles stay square: W 200, H 100 and repeats 10
  // give 5 vertically and 5*200/100 = 10 horizontally, each 20 pixels.
  if (W > H) repeats = repeats * H / W;
  // Wrap is set to repeat on this texture before drawing, so coordinates above 1 tile it.
  const unsigned tex = iconTexture(30);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const float X = std::trunc(x * s), Y = std::trunc(y * s);
  texturedQuad(X, Y, X + W, Y + H, colour, tex, repeats * W / H, repeats);
}

void drawRectTexturedOpacity(float x, float y, float w, float h) {
  drawRectTexturedOpacitySc(x, y, w, h, 10, themeColour(RWHITE));
}

// w / cell is passed as the repeat count, which drawRectTexturedOpacitySc applies to the longer
// side; a cell of 0 passes 1.
void drawRectTexturedOpacityScWidth(float x, float y, float w, float h, float cell) {
  drawRectTexturedOpacitySc(x, y, w, h, cell != 0 ? w / cell : 1, themeColour(RWHITE));
}

// ---- Window and menu decorations ----

void drawUgliHide(float xL, float yL, float xR, float yR, float radius) {
  // Clears two corners to transparent: with GL_SRC_ALPHA, GL_ZERO and colour 0,0,0,0, every
  // written channel becomes 0, at the top-right of (xR, yR) and the top-left of (xL, yL), outside
  // arcs of radius Rp.
  if (notRealDrawFl) return;
  const float s = S();
  const float Rp = std::trunc(radius * s);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
  allChannels();
  glColor4f(0, 0, 0, 0);
  const float XR = std::trunc(xR * s), YR = std::trunc(yR * s);
  glBegin(GL_POLYGON);
  glVertex2f(XR + 1, YR - 1);
  // Arc points every 18 degrees around a centre Rp inside the corner; the outer vertex sits one
  // pixel beyond the corner so the edge pixel is covered too.
  for (int a = 270; a <= 342; a += 18) {
    const double t = a * M_PI / 180;
    glVertex2f(XR - Rp + Rp * std::cos(t), YR + Rp + Rp * std::sin(t));
  }
  glVertex2f(XR + 1, YR + Rp);
  glVertex2f(XR, YR + Rp);
  glEnd();
  const float XL = std::trunc(xL * s), YL = std::trunc(yL * s);
  glBegin(GL_POLYGON);
  glVertex2f(XL - 1, YL - 1);
  for (int a = 180; a <= 252; a += 18) {
    const double t = a * M_PI / 180;
    glVertex2f(XL + Rp + Rp * std::cos(t), YL + Rp + Rp * std::sin(t));
  }
  glVertex2f(XL + Rp, YL);
  glEnd();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Takes pixels, unscaled. The outline runs along the top at y 0, round the top-right arc, down to
// (x3, y3), across to (x4, y4), up the left and round the top-left arc; only the arcs are
// antialiased.
void drawRectArcUp(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                   float u, _rgbaf colour, float lineWidth) {
  if (notRealDrawFl) return;
  standardState();
  if (lineWidth != 0) glLineWidth(lineWidth);
  glMyColor4f(colour);
  glDisable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1 + u, 0);
  glVertex2f(x2 - u, 0);
  glEnd();
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glBegin(GL_LINE_STRIP);
  glVertex2f(x2 - u, 0);
  for (int a = 270; a <= 342; a += 18) {
    const double t = a * M_PI / 180;
    glVertex2f(x2 - u + u * std::cos(t), y2 + u + u * std::sin(t));
  }
  glVertex2f(x2, y2 + u);
  glEnd();
  glDisable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_STRIP);
  glVertex2f(x2, y2 + u);
  const int cw = irf ? irf->currentWindow : -1;
  // For windows that _INTERFACE::isMenuWnds accepts, the corner at (x3, y3) is cut diagonally:
  // cornerSize 6 gives (x3, y3-6) and then (x3-6, y3).
  if (_INTERFACE::isMenuWnds(cw)) {
    const float c = irf ? static_cast<float>(irf->cornerSize) : 0;
    glVertex2f(x3, y3 - c);
    glVertex2f(x3 - c, y3);
  } else {
    glVertex2f(x3, y3);
  }
  glVertex2f(x4, y4);
  glVertex2f(x1, y1 + u);
  glEnd();
  glEnable(GL_LINE_SMOOTH);
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1 + u);
  for (int a = 180; a <= 252; a += 18) {
    const double t = a * M_PI / 180;
    glVertex2f(x1 + u + u * std::cos(t), y1 + u + u * std::sin(t));
  }
  glVertex2f(x1 + u, 0);
  glEnd();
  glDisable(GL_LINE_SMOOTH);
  allChannels();
}

void drawZagibForMenu(float w, float h) {
  if (notRealDrawFl) return;
  // The cubic Bezier (0, 1), (0.4, 1), (1, 0.4), (1, 0), by repeated linear interpolation.
  auto bez = [](double t, double& px, double& py) {
    const double x[4] = {0, 0.4, 1, 1}, y[4] = {1, 1, 0.4, 0};
    double ax[4] = {x[0], x[1], x[2], x[3]}, ay[4] = {y[0], y[1], y[2], y[3]};
    for (int n = 3; n > 0; n--)
      for (int i = 0; i < n; i++) {
        ax[i] += (ax[i + 1] - ax[i]) * t;
        ay[i] += (ay[i + 1] - ay[i]) * t;
      }
    px = ax[0], py = ay[0];
  };
  const _rgbaf grey = themeColour(DARKGRAY);
  float prevX = 0, prevY = h;
  // 120 samples, from t 0 to 119/120. At each, a full-width rectangle 8 units tall starts at the
  // curve point, and an unrounded, scaled Line (mode 4) joins it to the previous point, beginning
  // at (0, h).
  for (int i = 0; i < 120; i++) {
    double px, py;
    bez(i / 120.0, px, py);
    const float X = static_cast<float>(px * w), Y = static_cast<float>(py * h);
    drawRect(X, Y, w, 8, grey, 0, 0);
    glEnable(GL_BLEND);
    // Line draws in the current GL colour, so the grey is set explicitly rather than relying on
    // what drawRect left behind.
    glMyColor4f(grey);
    Line(prevX, prevY, X, Y, 4);
    prevX = X, prevY = Y;
  }
  allChannels();
}

// With a trace listener this is only reported as a "viewport" call; the GL viewport changes only
// when no listener is set.
void setPanelViewport(int x, int y, int w, int h) {
  _drawcall c;
  c.kind = "viewport";
  c.x = float(x), c.y = float(y), c.w = float(w), c.h = float(h);
  if (!traceDraw(c)) glViewport(x, y, w, h);
}
