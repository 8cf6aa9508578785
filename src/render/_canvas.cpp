// The canvas view: record, view tiles, the window <-> document mapping, zoom, centring, rotation
// and mirror.
#include "render/_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "aids/_guides.h"
#include "brush/_mazok.h"
#include "aids/_ruler.h"
#include "aids/_shiftdraw.h"
#include "document/_DOCUMENT.h"
#include "files/_options.h"
#include "platform/_fps.h"
#include "platform/_mac.h"
#include "platform/_messages.h"
#include "platform/_thread.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_draw.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"
#include "tools/_mixer.h"
#include "ui/_INTERFACE.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "windows/_wnd-up.h"

namespace {

constexpr double kDeg = pi / 180.0;

// Degrees-to-radians factor; rotation is stored in degrees and converted with this at each use.
inline double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Shows the view's zoom and rotation in the navigator and the tool bar.
void showView(const _canvas&) {
  // Skipped while wnd is null; otherwise it only sets the navigator's redraw flag, so the view
  // change shows on a later draw.
  if (wnd) wnd[WND_NAVIGATOR].redraw = 1;
}

}  // namespace

// ---- The free area around the view ----

int dockedWidth(int side) {
  // With no interface, or with panels hidden, no column counts as docked and the free area reaches
  // the window edges.
  if (!irf || !irf->panelsFl) return 0;
  int sum = 0;
  // Side 0 sums margin columns 0 to 2 and any other side sums columns 3 to 5; each column holding
  // a panel adds its width plus 4. Example: columns 200 and 150 wide with panels and an empty
  // third give 354.
  for (int i = side == 0 ? 0 : 3, k = 0; k < 3; i++, k++)
    if (irf->marg[i].count > 0) sum += int(irf->marg[i].width) + 4;
  return sum;
}

// ---- The view transform ----

_vec2d viewDocToWindow(const _view& v, _vec2d p) {
  // Mirror first (x becomes width - x), then rotate, scale by zoom and add the offset. Example:
  // zoom 2, rotation 90, offset (100,50), point (10,0) unmirrored gives (100,70).
  const double x = v.mirrored ? v.width - p.x : p.x;
  const double a = v.rotation * kDeg, c = std::cos(a), s = std::sin(a);
  return {v.offsetX + v.zoom * (x * c - p.y * s), v.offsetY + v.zoom * (x * s + p.y * c)};
}

// Inverts viewDocToWindow step by step: subtract the offset, divide by zoom, turn back by the
// rotation in polar form, then undo the mirror.
_vec2d viewWindowToDoc(const _view& v, _vec2d s) {
  double zoom = v.zoom;
  // A zero, negative or non-finite zoom is treated as 1, so the division below stays finite.
  if (!std::isfinite(zoom) || zoom <= 0) zoom = 1;
  const double ox = finiteOr(v.offsetX, 0), oy = finiteOr(v.offsetY, 0);
  // A point nowhere maps to the document origin rather than spreading NaN into strokes.
  const double sx = finiteOr(s.x, ox), sy = finiteOr(s.y, oy);
  const float A = (float(sx) - float(ox)) / float(zoom);
  const float B = (float(sy) - float(oy)) / float(zoom);
  // Radius and angle of the unscaled delta; subtracting the rotation from the angle undoes it. The
  // forward example's (100,70) gives A 0, B 10, r 10, phi 90°, and back to (10,0).
  const double r = std::sqrt(double(A) * A + double(B) * B);
  const double phi = std::atan2(double(B), double(A));
  const double rot = finiteOr(v.rotation, 0) * kDeg;
  double x = r * std::cos(phi - rot), y = r * std::sin(phi - rot);
  // The mirror is its own inverse, so the same width - x undoes it.
  if (v.mirrored) x = finiteOr(v.width, 0) - x;
  return {finiteOr(x, 0), finiteOr(y, 0)};
}

// Copies the float view fields into a double _view; the mirror flag comes from the caller because
// it is kept on the document, not the canvas.
_view _canvas::view(bool mirrored) const {
  _view v;
  v.offsetX = offsetX;
  v.offsetY = offsetY;
  v.zoom = zoom;
  v.rotation = rotation;
  v.mirrored = mirrored;
  v.width = width;
  return v;
}

// ---- Record and tiles ----

_canvas::~_canvas() {
  delete[] tiles;
  delete[] staging;
}

// Sizes the tile grid for a w x h document and creates one GL texture per tile; negative sizes are
// clamped to 0.
void _canvas::init(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  tileSize = 256;
  tileShift = 8;
  tileStep = 255;
  zoomRequest = 0;
  zoomStep = resizeStep = 1.008f;
  strokeActive.exchange(0);
  width = w;
  height = h;
  // The staging buffer is allocated once and reused across init calls; each call fills it with 255
  // bytes.
  if (!staging) staging = new uint8_t[size_t(tileSize) * size_t(tileSize) * 4];
  std::memset(staging, 255, size_t(tileSize) * size_t(tileSize) * 4);

  // Old textures go before the counts below change, because deleteTiles walks the current
  // tilesAcross x tilesDown.
  deleteTiles();
  // Ceiling division by the step: a document 1000 pixels wide needs (1000 + 254) / 255 = 4 tiles
  // across.
  tilesAcross = (w + tileStep - 1) / tileStep;
  tilesDown = (h + tileStep - 1) / tileStep;
  const size_t n = size_t(tilesAcross) * size_t(tilesDown);
  // At least one zeroed entry is allocated, so tiles is non-null even for an empty document; a
  // zero id marks a tile without a texture.
  tiles = new uint32_t[std::max<size_t>(n, 1)]();
  // Without a current GL context the ids stay 0, and deleteTiles and pixelizeOnZoom then skip
  // them.
  if (!haveCurrentGLContext() || n == 0) return;
  glGenTextures(GLsizei(n), tiles);
  const bool mip = !opt.canvasNoMipmaps;
  for (size_t i = 0; i < n; i++) {
    glBindTexture(GL_TEXTURE_2D, tiles[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, bias);
    // Allocates storage only; pixel data arrives later through the upload path.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tileSize, tileSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Levels are generated for the empty image so the mipmapped minification filter has a complete
    // texture.
    if (mip) glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void _canvas::deleteTiles() {
  // Negative counts count as 0, and zero ids are not passed to glDeleteTextures.
  const size_t n = size_t(std::max(tilesAcross, 0)) * size_t(std::max(tilesDown, 0));
  if (tiles && n && haveCurrentGLContext()) {
    for (size_t i = 0; i < n; i++)
      if (tiles[i]) glDeleteTextures(1, &tiles[i]);
  }
  delete[] tiles;
  tiles = nullptr;
}

void _canvas::freeStaging() {
  delete[] staging;
  staging = nullptr;
}

// Pixelated once zoom exceeds (1 - threshold) x 31: threshold 0.5 gives a limit of 15.5, and
// threshold 1 makes any positive zoom pixelated.
bool _canvas::pixelizedAt(float z, float threshold) { return (1.0f - threshold) * 31.0f < z; }

void _canvas::pixelizeOnZoom() {
  // The last zoom handled is kept in a function-static, so repeated calls at the same zoom do no
  // GL work.
  static float seen = -1.0f;
  if (zoom == seen) return;
  seen = zoom;
  if (!tiles || !haveCurrentGLContext()) return;
  // Only the magnification filter switches between nearest and linear; the minification filter set
  // by init stays.
  const GLint f = pixelizedAt(zoom, opt.pixelateZoom.max) ? GL_NEAREST : GL_LINEAR;
  const size_t n = size_t(tilesAcross) * size_t(tilesDown);
  for (size_t i = 0; i < n; i++) {
    if (!tiles[i]) continue;
    glBindTexture(GL_TEXTURE_2D, tiles[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void _canvas::normalizePutxPuty() {
  // Each edge is clamped into the canvas, so a rectangle lying wholly outside collapses; x from
  // -50 to -10 becomes 0 to 0.
  docPutx1 = std::clamp(docPutx1, 0, width);
  docPutx2 = std::clamp(docPutx2, 0, width);
  docPuty1 = std::clamp(docPuty1, 0, height);
  docPuty2 = std::clamp(docPuty2, 0, height);
}

// ---- Zoom ----

void _canvas::resetZoom() {
  // Clearing zoomRequest stops a wheel zoom that is running.
  zoomRequest = 0;
  showView(*this);
}

_vec2d zoomAnchor(bool pointerAnchor) {
  const bool refPanel = irf && irf->activeWnd == WND_REF;
  // The 50-pixel margin applies only to pointer-anchored zoom outside the reference panel; with
  // margin 0, any pointer inside the window qualifies.
  const float m = (pointerAnchor && !refPanel) ? 50.0f : 0.0f;
  if (opt.zoomToPointer && mousex >= m && mousex <= WindowWidth - m && mousey >= m &&
      mousey <= WindowHeight - m)
    return {mousex, mousey};
  // Fallback: horizontally the middle between the docked columns, vertically (WindowHeight + 20) /
  // 2. A 1600 x 900 window with 300 docked left gives (950, 460).
  return {(WindowWidth + dockedWidth(0) - dockedWidth(1)) / 2.0, (WindowHeight + 20) / 2.0};
}

bool _canvas::zoomBy(double factor, bool pointerAnchor) {
  const float before = zoom;
  // The zoom is applied first and rolled back if it passes the limit in the direction the factor
  // moves.
  zoom = float(zoom * factor);
  if (factor > 1 && zoom > kMaxZoom) {
    zoom = before;
    return false;
  }
  if (factor < 1 && zoom < kMinZoom) {
    zoom = before;
    // At the lower limit the wheel request is also cleared so it stops rather than retrying each
    // tick; at the upper limit zoomRequest stays set.
    zoomRequest = 0;
    showView(*this);
    return false;
  }
  const _vec2d a = zoomAnchor(pointerAnchor);
  // Keeps the window point under the anchor fixed: offset' = offset - (anchor - offset) x (factor
  // - 1). Offset 100, anchor 500, factor 2 gives -300, and document x 400 at zoom 1 still lands on
  // 500.
  offsetX = float(offsetX - (a.x - offsetX) * (factor - 1));
  offsetY = float(offsetY - (a.y - offsetY) * (factor - 1));
  showView(*this);
  return true;
}

// The factor of this tick; false when a smooth zoom has run out.
static bool zoomFactorOfTick(_canvas& c, bool in, double& f) {
  if (smoothzoom != 1.0f) {
    // While a smooth zoom runs, the factor comes from smoothzoom scaled by FPSherz, and smoothzoom
    // shrinks by 5 x FPSherz each tick, so the factor falls toward 1 and past it.
    f = ((double(smoothzoom) - 0.5) * 4 + 2.5) * FPSherz + 1;
    smoothzoom = float(smoothzoom - 5 * FPSherz);
  } else {
    f = c.zoomStep;
  }
  // Zooming out mirrors the factor about 1: 1.008 becomes 0.992.
  if (!in) f = 2 - f;
  // A factor on the wrong side of 1 means the smooth zoom is spent; its state and the request are
  // reset and no step is taken.
  if ((in && f < 1) || (!in && f > 1)) {
    smoothzoom = 1.0f;
    c.zoomRequest = 0;
    showView(c);
    return false;
  }
  return true;
}

void _canvas::canvasZoomIn(bool pointerAnchor) {
  double f;
  // A step runs only while the tick still yields a zoom in; zoomBy's refusal at a limit is not
  // passed on.
  if (zoomFactorOfTick(*this, true, f)) zoomBy(f, pointerAnchor);
}

void _canvas::canvasZoomOut(bool pointerAnchor) {
  double f;
  if (zoomFactorOfTick(*this, false, f)) zoomBy(f, pointerAnchor);
}

void getViewRect(float* left, float* top, float* right, float* bottom) {
  // Left and right leave out the docked columns and top leaves out the top bars; null pointers are
  // skipped.
  const float l = dockedWidth(0), r = dockedWidth(1);
  if (left) *left = l;
  if (top) *top = topBarsHeight();
  if (right) *right = WindowWidth - r;
  if (bottom) *bottom = float(WindowHeight);
}

void _canvas::centerCanvas100() {
  rotation = 0;
  zoom = 1;
  const float left = dockedWidth(0), right = dockedWidth(1);
  const float top = topBarsHeight() + 10;
  // Centres at zoom 1 between the docked columns with 10 pixels of padding: window 1600, 300
  // docked left, width 800 gives 310 + 640 - 400 = 550.
  offsetX = left + 10 + (WindowWidth - left - right - 20) / 2.0f - width / 2.0f;
  offsetY = (WindowHeight - top) / 2.0f + (top - 5) - height / 2.0f;
  showView(*this);
}

void _canvas::centerCanvas100_nocenter() {
  const float cx = WindowWidth / 2.0f, cy = WindowHeight / 2.0f;
  // The document point under the centre stays there: offset' = c - (c - offset) / zoom.
  const float k = (zoom - 1.0f) / zoom;
  offsetX = (cx - offsetX) * k + offsetX;
  offsetY = (cy - offsetY) * k + offsetY;
  zoom = 1;
  showView(*this);
}

// ---- Rotation and mirror ----

// Turns the offset point about the window centre by d degrees.
static void turnOffset(_canvas& c, double d) {
  const double cx = WindowWidth / 2.0, cy = WindowHeight / 2.0;
  // Turning the offset about the window centre by the same angle as the rotation makes the
  // document spin about the centre rather than about its own origin.
  const double dx = c.offsetX - cx, dy = c.offsetY - cy;
  const double a = d * kDeg;
  c.offsetX = float(cx + dx * std::cos(a) - dy * std::sin(a));
  c.offsetY = float(cy + dx * std::sin(a) + dy * std::cos(a));
}

// Signed shorter difference from angle a to angle b (radians).
static double shorterDifference(double a, double b) {
  auto norm = [](double v) {
    v = std::fmod(v, 2 * pi);
    // Normalises an angle into [0, 2π).
    return v < 0 ? v + 2 * pi : v;
  };
  a = norm(a), b = norm(b);
  const double hi = std::max(a, b), lo = std::min(a, b);
  // The angular distance the short way round; 350° and 10° are 20° apart.
  const double mag = hi - lo < pi ? hi - lo : lo + 2 * pi - hi;
  // Sign of the short way from a to b: 350° to 10° gives +20°, 10° to 350° gives -20°.
  const bool forward = (hi - lo < pi) == (b >= a);
  return forward ? mag : -mag;
}

void _canvas::rotateCanvas(float x, float y) {
  const double cx = WindowWidth / 2.0, cy = WindowHeight / 2.0;
  // Angles of the previous and current pointer about the window centre; their short difference is
  // this drag's rotation.
  const double a0 = std::atan2(mouseoldy - cy, mouseoldx - cx), a1 = std::atan2(y - cy, x - cx);
  const double d = shorterDifference(a0, a1) / kDeg;
  if (!std::isfinite(d)) return;
  rotation = float(rotation + d);
  while (rotation < 0) rotation += 360;
  while (rotation > 360) rotation -= 360;
  turnOffset(*this, d);
  showView(*this);
}

void _canvas::rotateCanvasAlf(float a, float b) {
  // Angles here are in radians and the turn is the negated a-to-b difference; unlike rotateCanvas,
  // the result is not wrapped into 0 to 360.
  const double d = -shorterDifference(a, b) / kDeg;
  if (!std::isfinite(d)) return;
  rotation = float(rotation + d);
  turnOffset(*this, d);
  showView(*this);
}

void _canvas::reverseCanvas() {
  _DOCUMENT* d = docOf(this);
  if (!d) return;
  // pending: with the pointer inside the visible reference panel its own mirror flag toggles instead
  d->viewMirrored = d->viewMirrored ? 0 : 1;
  // Offset and rotation are recomputed so every document point's window x becomes WindowWidth - x
  // while its window y stays, reflecting the view about the window's vertical centre line.
  const double a = rotation * kDeg;
  offsetX = float(WindowWidth - offsetX - std::cos(a) * width * zoom);
  offsetY = float(offsetY + std::sin(a) * width * zoom);
  rotation = -rotation;
}

// ---- Temporary view tools ----

static void holdViewTool(int t) {
  // The tool switches only when no interface window is active; the current brush's active flag is
  // cleared.
  if (irf && irf->activeWnd != -1) return;
  tool = t;
  if (mazok) mazok[cm].active.exchange(0);
}

void _canvas::canvasRotate() { holdViewTool(3); }
void _canvas::canvasFastZoom() { holdViewTool(58); }
void _canvas::canvasMove() { holdViewTool(2); }

// ---- Window point to stroke sample ----

static _point calPointWith(const _view& v, float x, float y, const _canvas* c) {
  // The mixer pad and the shift-draw axis hold get the window point before it is mapped into the
  // document.
  if (irf) irf->mixer.toPad(x, y);
  shiftd.holdOnAxis(x, y);
  _point p;
  const _vec2d d = viewWindowToDoc(v, {x, y});
  p.posX = d.x;
  p.posY = d.y;
  const bool pen = wacom && wacom->penInput;
  // Without pen input the pressure is fixed at 0.99; pen pressure is capped at 1.
  p.pressure = pen ? std::min(wacom->pressure, 1.0f) : 0.99f;
  if (!std::isfinite(p.pressure)) p.pressure = 0.99f;
  // The peak pressure is raised only during a stroke, and not while a script is in state 0.
  if (wacom && c && c->strokeActive.load() && !(script && script->state == 0)) {
    if (p.pressure > wacom->peakPressure.load()) wacom->peakPressure.store(p.pressure);
  }
  const double zoom = v.zoom > 0 && std::isfinite(v.zoom) ? v.zoom : 1;
  const double moved = std::hypot(mousex - mouseoldx, mousey - mouseoldy);
  // Pointer movement divided by zoom^0.2 and by 50, capped at 1: a 40-pixel move at zoom 1 gives
  // 0.8, and a 100-pixel move at zoom 32 gives 100 / 2 / 50 = 1.
  p.speed = float(std::min(1.0, finiteOr(moved / std::pow(zoom, 0.2) / 50, 0)));
  if (wacom && wacom->tiltSeen) {
    // Pen rotation and tilt direction are turned back by the view rotation and shifted by π, then
    // negated under the mirror.
    const float rot = float(finiteOr(v.rotation, 0) * kDeg);
    p.tilt = wacom->tiltMagnitude;
    p.penRotation = wacom->rotation - rot + float(pi);
    p.tiltDirection = wacom->tiltDirection - rot + float(pi);
    if (v.mirrored) p.penRotation = -p.penRotation, p.tiltDirection = -p.tiltDirection;
  }
  if (doc) {
    _DOCUMENT& dd = doc[cd];
    dd.ruler.calculateCircle(p);
    // Guide snapping holds stroke points only: outside a stroke the pointer must reach the handles.
    if (dd.guides.snapToGuides && dd.guideMode == 1 && tool == TOOL_BRUSH && dd.guides.strokeStart[0] != GUIDES_NO_STROKE &&
        c && c->strokeActive.load() && !(irf && irf->snapPaused))
      dd.guides.snapPoint(p);
  }
  // Last guard against a non-finite position coming back from the ruler or the guides.
  if (!std::isfinite(p.posX)) p.posX = 0;
  if (!std::isfinite(p.posY)) p.posY = 0;
  return p;
}

_point calPoint(float x, float y) {
  // With no documents the default view maps window to document one-to-one, and the ruler and
  // guides are skipped.
  if (!doc) return calPointWith(_view{}, x, y, nullptr);
  const _canvas& c = doc[cd].canvas;
  return calPointWith(c.view(doc[cd].viewMirrored != 0), x, y, &c);
}

_point calPoint_THREAD(float x, float y) {
  // The view comes from a _locDocParams object instead of the live canvas; the mirror axis still
  // uses the live canvas width.
  _locDocParams s;
  _view v;
  v.offsetX = s.offsetX;
  v.offsetY = s.offsetY;
  v.zoom = s.zoom;
  v.rotation = s.rotation;
  v.mirrored = s.mirror != 0;
  v.width = doc ? doc[cd].canvas.width : 0;
  return calPointWith(v, x, y, doc ? &doc[cd].canvas : nullptr);
}

// ---- Hit tests and the dirty rectangle ----

bool mouseInRectDisp(float x, float y, float w, float h) {
  const _point p = calPoint(mousex, mousey);
  // Comparisons are strict, so a pointer exactly on an edge is outside.
  return p.posX > x && p.posX < x + w && p.posY > y && p.posY < y + h;
}

bool mouseInEdge(_vec2d a, _vec2d b, float halfWidth, float inset) {
  _vec2d d = b - a;
  const double len = std::hypot(d.x, d.y);
  // A zero-length or NaN segment never hits.
  if (!(len > 0)) return false;
  const _vec2d u = d * (1.0 / len);
  if (inset != 0) {
    a = a + u * inset;
    b = b - u * inset;
  }
  // The unit normal scaled by halfWidth; the four corners form a band of that half-width about the
  // shortened segment, in document pixels.
  const _vec2d n{-u.y * halfWidth, u.x * halfWidth};
  const _vec2d q[4] = {a + n, b + n, b - n, a - n};
  const _point p = calPoint(mousex, mousey);
  const double px = p.posX, py = p.posY;
  bool inside = false;
  // Even-odd crossing test of the pointer's document position against that band.
  for (int i = 0, j = 3; i < 4; j = i++) {
    if ((q[i].y > py) != (q[j].y > py) && px < (q[j].x - q[i].x) * (py - q[i].y) / (q[j].y - q[i].y) + q[i].x)
      inside = !inside;
  }
  return inside;
}

void setDocputs(int x1, int y1, int x2, int y2) {
  if (!doc) return;
  _canvas& c = doc[cd].canvas;
  // Writes the current document's dirty rectangle as given; normalizePutxPuty clamps it.
  c.docPutx1 = x1, c.docPuty1 = y1, c.docPutx2 = x2, c.docPuty2 = y2;
}

void rect2docputs(_rectd r) { setDocputs(r.x1, r.y1, r.x2, r.y2); }

void docputs2rect(_rectd* r) {
  if (!doc || !r) return;
  const _canvas& c = doc[cd].canvas;
  *r = _rectd{c.docPutx1, c.docPuty1, c.docPutx2, c.docPuty2};
}

// Half-open: x1 and y1 are inside, x2 and y2 outside.
bool pointInRect(int x, int y, _rectd r) { return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2; }

void zoomRef(float step) {
  // One drag-zoom step of the reference panel, as a drag of `step` / 10 pixels to the right.
  if (!irf || !wnd || irf->activeWnd != WND_REF || !wacom || wacom->buttonDown.load() != 0) return;
  const int keepTool = maintool;
  const float keep[3] = {mousestartx, mousestarty, mouseoldx};
  maintool = TOOL_ZOOM;
  mousestartx = mousex, mousestarty = mousey;
  mouseoldx = mousex - step / 10;
  // The button counts as held only for the synchronous move message; afterwards the saved tool and
  // drag coordinates are restored.
  wacom->buttonDown.store(1);
  wnd[WND_REF].getMessage(MSG_MOUSE_MOVE);
  wnd[WND_REF].redraw = 1;
  wacom->buttonDown.store(0);
  maintool = keepTool;
  mousestartx = keep[0], mousestarty = keep[1], mouseoldx = keep[2];
}
