// The form-outline cursor (declared in _showform.h).
#include "library/_showform.h"

#include <algorithm>
#include <cmath>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "library/_brform.h"
#include "render/_canvas.h"
#include "render/_render.h"
#include "render/_shaders.h"
#include "windows/_commands.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Canvas colour is judged from every tenth edge.
constexpr size_t kSampleStep = 10;

// This is 0 when the scan kept only its hidden blank record, whose count is 0.
int formCount() { return std::min(numberOfBrforms, int(brformf.size())); }

}  // namespace

// Each inside pixel gives one unit edge for every side that faces an outside pixel. For example, a
// lone inside pixel at (5,5) gives the four sides of the square from (5,5) to (6,6). Skipping the
// outer ring keeps every neighbour read inside the bitmap.
void _showform::traceOutline(const uint8_t* pixels, int n, int channels, std::vector<_linebuf>& out) {
  if (!pixels || n < 3 || channels < 1) return;
  auto inside = [&](int x, int y) { return pixels[(size_t(y) * n + x) * channels + channels - 1] > 10; };
  for (int y = 1; y <= n - 2; y++)
    for (int x = 1; x <= n - 2; x++) {
      if (!inside(x, y)) continue;
      const uint16_t X = uint16_t(x), Y = uint16_t(y);
      if (!inside(x, y - 1)) out.push_back({X, Y, uint16_t(X + 1), Y});
      if (!inside(x - 1, y)) out.push_back({X, Y, X, uint16_t(Y + 1)});
      if (!inside(x + 1, y)) out.push_back({uint16_t(X + 1), Y, uint16_t(X + 1), uint16_t(Y + 1)});
      if (!inside(x, y + 1)) out.push_back({X, uint16_t(Y + 1), uint16_t(X + 1), uint16_t(Y + 1)});
    }
}

void _showform::prepare() {
  // The memory is released as well as the contents, because a large form leaves many edges.
  for (auto& o : outline) o.clear(), o.shrink_to_fit();
  const int forms = formCount();
  if (forms <= 0 || !brush) return;
  // The clamped index is written back to the brush, so draw and later calls use the same form.
  brush->formIndex = std::clamp(brush->formIndex, 0, forms - 1);
  const _brform& f = brformf[size_t(brush->formIndex)];
  const int s = f.side;
  // The square must hold s*s pixels of the form's channel count before it is read.
  if (s < 3 || f.square.size() < size_t(s) * s * size_t(f.channels)) return;
  traceOutline(f.square.data(), s, f.channels, outline[0]);
  // Copies are traced from 32 upwards. The loop stops at the first one that is larger than the
  // form or not filled, so every larger outline stays empty.
  const std::vector<uint8_t>* copies[3] = {&f.copy32, &f.copy64, &f.copy128};
  for (int i = 0; i < 3; i++) {
    const int size = 32 << i;
    if (s < size || copies[i]->size() < size_t(size) * size * size_t(f.channels)) break;
    traceOutline(copies[i]->data(), size, f.channels, outline[i + 1]);
  }
}

bool _showform::canDraw() const { return formCount() > 0; }

// The limits are tried from 128 down to 32, and each later match overrides the earlier one. For d
// = 50, 128 picks outline 3 and 64 then picks outline 2, giving m = 64. For d = 200 nothing
// matches, so the square is used with m = side.
int _showform::chooseOutline(float d, int side, float& m) const {
  int pick = 0;
  m = float(side);
  const float limits[3] = {128, 64, 32};
  for (int i = 0; i < 3; i++) {
    const int o = 3 - i;
    if (d < limits[i] && outline[o].size() >= 6) pick = o, m = limits[i];
  }
  return pick;
}

_rgbaf _showform::outlineColour(int sampled, uint8_t r, uint8_t g, uint8_t b, int colorMode, bool eraser, float a) {
  // Eraser outlines use blue tones at full opacity. Other outlines are black or white at 70% of
  // it.
  const bool dark = sampled <= 0 || outlineIsDarkOn(r, g, b, colorMode);
  if (eraser) return dark ? _rgbaf{0, 0, 0.6f, a} : _rgbaf{0.6f, 0.8f, 1.0f, a};
  return dark ? _rgbaf{0, 0, 0, 0.7f * a} : _rgbaf{1, 1, 1, 0.7f * a};
}

void _showform::draw(float x, float y) {
  if (!brush || brush->brMode != 2 || !doc || formCount() <= 0) return;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  _canvas& c = doc[cd].canvas;
  const bool active = c.strokeActive.load() != 0;
  // While a stabilised stroke is in progress, the cursor follows the stroke, and the outline is
  // drawn at scale 1 and without the canvas rotation.
  const bool follow = active && brush->stabilizer.stabFlagB && aftcor != 2 && mazok;
  // Outlines are only rebuilt when the form index changed since the last draw.
  if (preparedForm != brush->formIndex) {
    prepare();
    preparedForm = brush->formIndex;
  }
  const _brform& f = brformf[size_t(std::clamp(brush->formIndex, 0, formCount() - 1))];
  float m = 0;
  const std::vector<_linebuf>& edges = outline[chooseOutline(c.zoom * brush->size.max, f.side, m)];
  // The negated test also rejects NaN, and it guards the division by m below.
  if (!(m > 0)) return;
  const float t = follow ? 1 : c.zoom;
  // This is the factor from outline units to screen pixels. With zoom 2 and size 50, d = 100 picks
  // the 128 copy (when it has 6 or more edges), so k = 2*50/128 ≈ 0.78.
  const float k = t * brush->size.max / m;

  // The canvas under the outline, from every tenth edge's first corner (picks read the CPU
  // composite, so they cost no GPU read-back).
  const bool mirrored = doc[cd].viewMirrored != 0;
  int64_t sr = 0, sg = 0, sb = 0;
  int sampled = 0;
  for (size_t i = 0; i < edges.size(); i += kSampleStep) {
    // This is the corner's offset from the outline centre m/2, scaled by k, around the cursor
    // point.
    const float px = (edges[i].x1 - m / 2) * k + x, py = (edges[i].y1 - m / 2) * k + y;
    // While following the stroke, points are picked with x mirrored back when the view is
    // mirrored.
    const _rgba col = follow ? c.pickColorRgbaPoint(mirrored ? c.width - px : px, py) : c.pickColorRgba(px, py);
    sr += col.r, sg += col.g, sb += col.b;
    sampled++;
  }
  // Using at least 1 avoids a division by zero when the outline has no edges; outlineColour then
  // gives black, since sampled is 0.
  const int div = std::max(sampled, 1);
  const _rgbaf col = outlineColour(sampled, uint8_t(sr / div), uint8_t(sg / div), uint8_t(sb / div), doc[cd].colorMode,
                                   brush->eraser, opt.brushOutlineOpacity.max);

  // The default angle is the brush angle plus pi. Once the stroke has published at least two dabs,
  // the current brush angle is used instead, with its sign set by the view mirroring and the
  // canvas rotation added.
  double r = getBrushAngle() + kPi;
  if (active && mazok && mazok[0].publishedTop.load() >= 2)
    r = (mirrored ? 1 : -1) * brush->angle.cur * kPi / 180 + c.rotation * kPi / 180;
  if (follow) r -= c.rotation * kPi / 180;

  const _formsdvig& fs = brush->formShift;
  float ox = m / 2, oy = m / 2;
  if (fs.flipX || fs.flipY || fs.shift != 0) {
    // The shift moves the centre opposite to shiftAngle. For m = 64 and shift 10, e =
    // 0.707*64/80*10 ≈ 5.66 outline units. When only a flip is set, e is 0 and the centre stays at
    // m/2.
    const float e = 0.707f * m / 80 * fs.shift;
    ox = m / 2 - e * std::cos(fs.shiftAngle), oy = m / 2 - e * std::sin(fs.shiftAngle);
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Alpha writes are masked so that the cursor leaves the framebuffer's alpha as it was.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1);
  glEnable(GL_LINE_SMOOTH);
  glColor4f(col.r, col.g, col.b, col.a);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(x, y, 0);
  // glRotatef takes degrees, so the radians are converted here.
  glRotatef(float(r * 180 / kPi), 0, 0, 1);
  glScalef(k, k, 1);
  glBegin(GL_LINES);
  for (const _linebuf& e : edges) {
    // Flips mirror each corner within the m-sized square before centring.
    const float x1 = fs.flipX ? m - e.x1 : e.x1, y1 = fs.flipY ? m - e.y1 : e.y1;
    const float x2 = fs.flipX ? m - e.x2 : e.x2, y2 = fs.flipY ? m - e.y2 : e.y2;
    glVertex2f(x1 - ox, y1 - oy);
    glVertex2f(x2 - ox, y2 - oy);
  }
  glEnd();
  glPopMatrix();
  drawTiltMarkAndJitter(x, y, t, follow, col);
  glDisable(GL_LINE_SMOOTH);
  // The full colour mask is restored for the drawing that follows.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
