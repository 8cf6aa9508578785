// Overlays in document pixels: contrast lines and circles, plain lines and square handles, all
// under the current document's view.
#include <algorithm>
#include <cmath>

#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

namespace {

// Snapshot of the current document's mirror flag and size; d stays null with no documents, and the
// drawing calls that need the canvas return early then.
struct DocView {
  _DOCUMENT* d = nullptr;
  bool mirrored = false;
  int width = 0, height = 0;
};

DocView current() {
  DocView v;
  if (!doc) return v;
  v.d = &doc[cd];
  v.mirrored = v.d->viewMirrored != 0;
  v.width = v.d->canvas.width;
  v.height = v.d->canvas.height;
  return v;
}

// Applies offset, rotation and zoom in the same order as viewDocToWindow, so vertices are given in
// document pixels; the mirror is not in the matrix, so callers flip x themselves. Each push pairs
// with popView.
void pushView(const _canvas& c) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(c.offsetX, c.offsetY, 0);
  glRotatef(c.rotation, 0, 0, 1);
  glScalef(c.zoom, c.zoom, 1);
}

void popView() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

bool darkAtDoc(const DocView& v, double x, double y) {
  if (!v.d) return false;
  // Reads the canvas colour under a document point and classes it as dark or light, which sets the
  // overlay colour there.
  return overlayDark(v.d->canvas.pickColorRgbaPoint(float(x), float(y)), v.d->colorMode);
}

// A negative option value gives width 0.
float lineWidthOption() { return std::max(0.0f, opt.overlayLineWidth.max); }

// One contrast strip; dark and light give the vertex colours.
void drawContrastLine(float x1, float y1, float x2, float y2, bool noClip, _rgbaf dark, _rgbaf light,
                      float width) {
  const DocView v = current();
  if (!v.d) return;
  // Vertices come back mirrored for drawing, while darkAt receives unmirrored points so it reads
  // the canvas where each vertex appears.
  const auto verts = contrastLineVertices(x1, y1, x2, y2, noClip, v.width, v.height, v.mirrored,
                                          [&](double x, double y) { return darkAtDoc(v, x, y); });
  // Nothing is drawn for a degenerate or fully clipped line.
  if (verts.empty()) return;
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glLineWidth(width);
  pushView(v.d->canvas);
  glBegin(GL_LINE_STRIP);
  for (const _overlayvertex& p : verts) {
    // The colour follows the canvas under each vertex, so a line over a mixed background changes
    // colour along its length.
    const _rgbaf c = p.dark ? dark : light;
    glColor4f(c.r, c.g, c.b, c.a);
    glVertex2d(p.x, p.y);
  }
  glEnd();
  popView();
  glLineWidth(1);
  glDisable(GL_LINE_SMOOTH);
}

}  // namespace

bool overlayDark(_rgba c, int colorMode) {
  // With a non-zero colour mode only red counts; otherwise a weighted sum, so (200,50,50) gives
  // 94.85 and is dark.
  const double L = colorMode != 0 ? c.r : (299.0 * c.r + 587.0 * c.g + 114.0 * c.b) / 1000;
  return L < 127;
}

int contrastLineStep(double len) {
  // Longer lines sample the canvas more sparsely: a 500-pixel line uses step 10, about 51
  // vertices.
  if (len > 1000) return 20;
  if (len > 400) return 10;
  if (len > 60) return 4;
  if (len > 10) return 2;
  return 1;
}

std::vector<_overlayvertex> contrastLineVertices(double x1, double y1, double x2, double y2, bool noClip,
                                                 int width, int height, bool mirrored,
                                                 const std::function<bool(double, double)>& darkAt) {
  std::vector<_overlayvertex> out;
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return out;
  if (mirrored) x1 = width - x1, x2 = width - x2;
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (!(len > 0) || !std::isfinite(len)) return out;
  const int step = contrastLineStep(len);
  out.reserve(size_t(len / step) + 2);
  // Runs one step past the length with t clamped to 1, so the end point is always emitted: length
  // 25, step 2 samples 0 to 24, then 26 gives t 1 and the loop stops.
  for (double s = 0; s <= len + step; s += step) {
    const double t = std::min(1.0, s / len);
    const double x = (1 - t) * x1 + t * x2, y = (1 - t) * y1 + t * y2;
    // Points more than 100 pixels outside the canvas are dropped unless noClip is set.
    const bool outside = x > width + 100 || y < -100 || y > height + 100 || x < -100;
    if (!noClip && outside) continue;
    out.push_back({x, y, darkAt ? darkAt(mirrored ? width - x : x, y) : false});
    if (t >= 1) break;
  }
  return out;
}

int contrastCircleSegments(float r) { return r < 200 ? 100 : 360; }

void lineGlMatrixBlackWhite(float x1, float y1, float x2, float y2, float alpha, bool noClip) {
  // Grey 0.7 is drawn over dark canvas and 0.3 over light.
  drawContrastLine(x1, y1, x2, y2, noClip, setColor(0.7f, 0.7f, 0.7f, alpha), setColor(0.3f, 0.3f, 0.3f, alpha),
                   lineWidthOption());
}

void lineGlMatrixBlackWhite(float x1, float y1, float x2, float y2, float alpha) {
  lineGlMatrixBlackWhite(x1, y1, x2, y2, alpha, false);
}

void lineGlMatrixCyanBlue(float x1, float y1, float x2, float y2, float alpha) {
  drawContrastLine(x1, y1, x2, y2, false, setColor(0, 0.5f, 1.0f, alpha), setColor(0, 0.3f, 0.6f, alpha),
                   lineWidthOption());
}

void lineGlMatrixColor(float x1, float y1, float x2, float y2, float alpha, _rgbaf colour) {
  const float a = colour.a * alpha;
  // This exact colour gets one extra pixel of line width.
  const bool accent = colour.r == 1.0f && colour.g == 90.0f / 255 && colour.b == 0.0f;
  drawContrastLine(x1, y1, x2, y2, false, setColor(colour.r, colour.g, colour.b, a),
                   setColor(colour.r * 0.6f, colour.g * 0.6f, colour.b * 0.6f, a),
                   lineWidthOption() + (accent ? 1 : 0));
}

void circleGlMatrixBlackWhite(float cx, float cy, float r, float alpha) {
  const DocView v = current();
  if (!v.d || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glLineWidth(lineWidthOption());
  pushView(v.d->canvas);
  glBegin(GL_LINE_STRIP);
  const int n = contrastCircleSegments(r);
  float g = 0.3f;
  // n + 1 points, so the strip returns to its start; each vertex's grey follows the canvas there.
  for (int k = 0; k <= n; k++) {
    const double a = 2 * pi * k / n;
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    g = darkAtDoc(v, x, y) ? 0.7f : 0.3f;
    glColor4f(g, g, g, alpha);
    glVertex2d(v.mirrored ? v.width - x : x, y);
  }
  // A last vertex repeats the start point with the grey of the final sample.
  glColor4f(g, g, g, alpha);
  glVertex2d(v.mirrored ? v.width - (cx + r) : cx + r, cy);
  glEnd();
  popView();
  glLineWidth(1);
}

void lineGlMatrix(float x1, float y1, float x2, float y2) {
  const DocView v = current();
  if (!v.d) return;
  if (v.mirrored) x1 = v.width - x1, x2 = v.width - x2;
  glLineWidth(lineWidthOption());
  pushView(v.d->canvas);
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
  popView();
  glLineWidth(1);
}

// Applies the mirror but no view matrix, so it draws under whatever matrix is current.
void lineGl(float x1, float y1, float x2, float y2) {
  const DocView v = current();
  if (v.mirrored) x1 = v.width - x1, x2 = v.width - x2;
  glBegin(GL_LINE_STRIP);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

float handleSide(float size, float uiScale, float zoom) {
  // Dividing by zoom keeps the handle's window size after pushView scales it: size 1, uiScale 1,
  // zoom 2 gives 5 document pixels, 10 on screen. A non-positive zoom gives 0.
  return zoom > 0 ? uiScale * 10 * size / zoom : 0;
}

static void drawHandle(float x, float y, int kind, float size, unsigned texture, bool textured) {
  const DocView v = current();
  if (!v.d || !std::isfinite(x) || !std::isfinite(y)) return;
  const _canvas& c = v.d->canvas;
  float t = handleSide(size, irf ? irf->uiScale : 1.0f, c.zoom);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Alpha is not written while the handle is drawn.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  if (!textured) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(1);
  }
  pushView(c);
  const bool dark = darkAtDoc(v, x, y);
  // kind picks a dark/light colour pair; any other kind keeps the current GL colour.
  if (kind == 2) dark ? glColor4f(1.0f, 181 / 255.0f, 94 / 255.0f, 1) : glColor4f(239 / 255.0f, 118 / 255.0f, 0, 1);
  else if (kind == 1) dark ? glColor4f(0.3f, 0.6f, 0.8f, 1) : glColor4f(0, 0.2f, 0.4f, 1);
  else if (kind == 0) dark ? glColor4f(0.7f, 0.7f, 0.7f, 1) : glColor4f(0.3f, 0.3f, 0.3f, 1);
  // Negating the side along with x keeps the square in place but reverses its corners, so a
  // textured handle shows its image flipped horizontally.
  if (v.mirrored) t = -t, x = v.width - x;
  const float h = t / 2;
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(x - h, y - h);
    glTexCoord2f(1, 0), glVertex2f(x + h, y - h);
    glTexCoord2f(1, 1), glVertex2f(x + h, y + h);
    glTexCoord2f(0, 1), glVertex2f(x - h, y + h);
    glEnd();
  } else {
    glBegin(GL_LINE_LOOP);
    glVertex2f(x - h, y - h), glVertex2f(x + h, y - h), glVertex2f(x + h, y + h), glVertex2f(x - h, y + h);
    glEnd();
  }
  popView();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (textured) glDisable(GL_TEXTURE_2D);
  else glDisable(GL_LINE_SMOOTH);
}

void drawRectController(float x, float y, int kind, float size) { drawHandle(x, y, kind, size, 0, false); }

void drawRectControllerTexture(float x, float y, int kind, float size, unsigned texture) {
  drawHandle(x, y, kind, size, texture, true);
}

void drawRectUnscaleRev(float x, float y, float w, float h, _rgbaf colour, float lineWidth, float shade) {
  // Nothing is drawn while notRealDrawFl is set.
  if (notRealDrawFl) return;
  const DocView v = current();
  // Flipping x and negating w reflects the rectangle about the mirror axis before drawRectUnscale
  // draws it.
  if (v.mirrored) x = v.width - x, w = -w;
  drawRectUnscale(x, y, w, h, colour, lineWidth, shade);
}
