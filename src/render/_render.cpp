// One frame: the canvas of the current document with its document-space overlays, then the
// overlays above the windows; the brush outline, precise cursor and rotation marker.
#include "render/_render.h"

#include "render/_drawtrace.h"
#include "windows/_collib.h"
#include "windows/_wnd-up.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "aids/_shiftdraw.h"
#include "document/_DOCUMENT.h"
#include "document/_seamless.h"
#include "files/_fastexport.h"
#include "files/_options.h"
#include "files/_savefile.h"
#include "tools/_cgradglob.h"
#include "library/_showform.h"
#include "platform/_fps.h"
#include "platform/_mac.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "ui/_glow.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"
#include "windows/_tools.h"

// The current brush; it can be null, and each function in this file that uses it checks first.
extern _brush* brush;

namespace {

// Converts degrees to radians. The canvas rotation and the brush angles are kept in degrees, so a
// rotation of 90 becomes pi/2 before it goes to cos and sin.
constexpr double kDeg = pi / 180.0;

// Looks the uniform up by name on every call. The program must already be in use, because
// glUniform acts on the current program. A name the program lacks gives location -1, and GL
// ignores a set at -1.
void setU1i(GLuint p, const char* n, int v) { glUniform1i(glGetUniformLocation(p, n), v); }
void setU1f(GLuint p, const char* n, float v) { glUniform1f(glGetUniformLocation(p, n), v); }

// Restores a value when the scope ends, so that a failing overlay cannot leave the frame's
// temporary changes behind.
template <class T>
struct Restore {
  // The variable written back in the destructor; it must outlive the guard.
  T& ref;
  // The value copied when the guard was made.
  T saved;
  explicit Restore(T& r) : ref(r), saved(r) {}
  // Runs both on a normal return and while an exception unwinds, so the saved value comes back
  // either way.
  ~Restore() { ref = saved; }
};

// Uses Rec. 601 weights in thousandths: pure red 255 gives 299 x 255 / 1000 = 76.245. In Lab
// documents (colour mode not 0) the first byte is the lightness and is taken alone.
double luminance(_rgba c, int colorMode) {
  return colorMode != 0 ? c.r : (299.0 * c.r + 587.0 * c.g + 114.0 * c.b) / 1000;
}

// Where the stroke is being drawn: the first sample of the next segment.
const _point& drawingPosition(const _mazok& m) {
  // Returned while the stroke has no samples, so callers always get a valid point built with its
  // defaults.
  static const _point none;
  if (m.points.empty()) return none;
  // The stroke cursor is clamped into 0..size-1: a cursor of -3 reads sample 0, and one past the
  // end reads the last sample.
  return m.points[size_t(std::clamp<int64_t>(m.cursor, 0, int64_t(m.points.size()) - 1))];
}

}  // namespace

// GL applies the calls in reverse to vertices: a document point is scaled by zoom first, then
// rotated by the view angle in degrees about the canvas origin, then moved to the offset. Every
// call must be paired with popDocView.
void pushDocView(const _canvas& c) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The offset is cut to whole pixels, as the tile matrices in renderCanvasNew also do, so
  // fixed-function overlays line up with the tiles drawn by the shader.
  glTranslatef(std::trunc(c.offsetX), std::trunc(c.offsetY), 0);
  glRotatef(c.rotation, 0, 0, 1);
  glScalef(c.zoom, c.zoom, 1);
}

void popDocView() {
  // Selects the modelview stack again before popping, because the caller may have switched matrix
  // mode in between.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

bool outlineIsDarkOn(uint8_t r, uint8_t g, uint8_t b, int colorMode) {
  // Alpha is fixed because luminance ignores it. A mean exactly at 127 already counts as a light
  // ground.
  return luminance(_rgba{r, g, b, 255}, colorMode) >= 127;
}

// ---- The canvas ----

void renderCanvas() {
  // With a listener set, the canvas is only reported, with the view it would have used. An
  // out-of-range cd is still reported, and the view fields then keep their zero defaults.
  if (drawCallTrace) {
    _drawcall c;
    c.kind = "canvas";
    c.document = cd;
    if (doc && cd >= 0 && cd < DOC_SLOTS) {
      const _DOCUMENT& d = doc[cd];
      c.offsetX = d.canvas.offsetX, c.offsetY = d.canvas.offsetY;
      c.zoom = d.canvas.zoom, c.rotation = d.canvas.rotation;
      c.mirrored = d.viewMirrored != 0;
    }
    // The grey flag is read here, so render must raise it before calling renderCanvas.
    c.grey = blackwhiteFl != 0;
    traceDraw(c);
    return;
  }
  // pending: with the document's kaleidoscope on, its sector view draws the canvas instead
  renderCanvasNew();
}

void renderCanvasNew() {
  if (!doc) return;
  _DOCUMENT& d = doc[cd];
  _canvas& c = d.canvas;
  c.pixelizeOnZoom();
  // The surround is cleared with alpha writes on, so the whole frame, alpha included, starts from
  // it.
  const _rgbaf bg = canvasSurroundColour();
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Without the shader kit, the canvas program or the tile array, the frame shows only the cleared
  // surround.
  if (!shirf.enabled || !shirf.progCanvas || !c.tiles) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // From here on, alpha writes are masked, so the tiles blend colour into the frame and leave its
  // alpha as the clear set it.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  const GLuint p = shirf.progCanvas;
  glUseProgram(p);
  glActiveTexture(GL_TEXTURE0);
  const bool mirrored = d.viewMirrored != 0;
  const float z = c.zoom;
  // In seamless mode the canvas is drawn nine times, as a 3 x 3 grid of copies with the real
  // canvas in the middle.
  const int passes = seaml.on ? 9 : 1;
  // The step between copies is the canvas size on screen. A mirrored view negates the width, so
  // the copies step the other way.
  const float Wp = c.width * z * (mirrored ? -1 : 1), Hp = c.height * z;
  shad.makeQuadBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, shad.quadBuffer);
  glEnableVertexAttribArray(0);
  // Attribute 0 reads three floats per vertex from the shared quad buffer. Each tile is that quad
  // drawn as a four-vertex strip.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  setU1i(p, "tex", 0);
  setU1f(p, "height", float(c.height));
  setU1f(p, "width", float(c.width));
  setU1f(p, "scale", z);
  // The pixel grid shows only above 8x zoom, when one document pixel spans more than 8 screen
  // pixels.
  setU1i(p, "grid", opt.pixelGrid && z > 8 ? 1 : 0);
  // Tile textures are 256 texels wide. The shader multiplies by this to turn tile coordinates back
  // into document pixels for the paper-texture lookup.
  setU1f(p, "texsize", 256);
  setU1i(p, "colormode", d.colorMode);
  setU1i(p, "blackwhiteFl", blackwhiteFl);
  // pending: the document's paper texture (present and enabled) is bound on unit 1 with its dcdtex_ uniforms
  setU1i(p, "dcdtex_enable", 0);
  // The paper-texture sampler is pointed at unit 1 even while the texture is off, so it never
  // shares unit 0 with the tile.
  setU1i(p, "dcdtex_texture", 1);
  for (int pass = 0; pass < passes; pass++) {
    float dx = 0, dy = 0;
    // Passes 0..8 map to column pass%3-1 and row pass/3-1. For example, pass 5 is column 1, row 0,
    // one canvas width to the right; pass 4 is the centre copy with no shift.
    if (passes == 9) dx = float(pass % 3 - 1) * Wp, dy = float(pass / 3 - 1) * Hp;
    for (int j = 0; j < c.tilesDown; j++) {
      for (int k = 0; k < c.tilesAcross; k++) {
        // Tiles are stored row by row, tilesAcross to a row. A texture name of 0 is skipped.
        const uint32_t tex = c.tiles[size_t(k) + size_t(j) * size_t(c.tilesAcross)];
        if (!tex) continue;
        shirf.resetMatrix();
        shirf.sirfTranslate(std::trunc(c.offsetX), std::trunc(c.offsetY));
        shirf.sirfRotate(c.rotation);
        shirf.sirfTranslate(dx, dy);
        // A mirrored view moves right by the canvas width and then flips x, so the flipped canvas
        // covers the same span on screen.
        if (mirrored) shirf.sirfTranslate(c.width * z, 0);
        // Each tile covers 255 document pixels, and the first tile of a row or column covers
        // 255.5. At zoom 2, tile k=0 spans 511 screen pixels and each later tile spans 510.
        shirf.sirfScale((k == 0 ? 255.5f : 255.0f) * z, (j == 0 ? 255.5f : 255.0f) * z);
        if (mirrored) shirf.sirfScale(-1, 1);
        // After the scale, one unit is one tile step. Tile k therefore starts at (255k + 0.5) x
        // zoom, just where the first tile's 255.5 ends.
        if (k > 0) shirf.sirfTranslate(k + 0.5f / 255, 0);
        if (j > 0) shirf.sirfTranslate(0, j + 0.5f / 255);
        shirf.completeMatrix(p);
        glBindTexture(GL_TEXTURE_2D, tex);
        // The first tile samples texels 0..255.5 of its 256. The others start half a texel in
        // (1/512) and sample 0.5..255.5.
        setU1f(p, "multx", k == 0 ? 255.5f / 256 : 255.0f / 256);
        setU1f(p, "plusx", k == 0 ? 0 : 1.0f / 512);
        setU1f(p, "multy", j == 0 ? 255.5f / 256 : 255.0f / 256);
        setU1f(p, "plusy", j == 0 ? 0 : 1.0f / 512);
        // The tile's origin in document pixels, added in the shader to place the paper texture.
        setU1f(p, "tx", 255.0f * k);
        setU1f(p, "ty", 255.0f * j);
        float twfx = 255 * z, twfy = 255 * z;
        // Only the last column is cut. The shader makes transparent any fragment whose screen x,
        // t.x x twfx + txf, passes widthsc. Example: width 600 at zoom 1 with 3 tiles; the last
        // tile starts at 510.5 with twfx 255, so fragments past t.x of about 0.35 are dropped.
        if (k == c.tilesAcross - 1) {
          float txf = (255.0f * k + 0.5f) * z;
          // A canvas only one tile wide starts at 0 and spans 255.5 x zoom, matching that first
          // tile's wider scale.
          if (k == 0) txf = 0, twfx = 255.5f * z;
          setU1f(p, "txf", txf);
          setU1f(p, "widthsc", c.width * z);
          setU1f(p, "x_edge", 1);
        } else {
          setU1f(p, "x_edge", 0);
        }
        // Rows are cut in the same way at the bottom edge, using heightsc.
        if (j == c.tilesDown - 1) {
          float tyf = (255.0f * j + 0.5f) * z;
          if (j == 0) tyf = 0, twfy = 255.5f * z;
          setU1f(p, "tyf", tyf);
          setU1f(p, "heightsc", c.height * z);
          setU1f(p, "y_edge", 1);
        } else {
          setU1f(p, "y_edge", 0);
        }
        setU1f(p, "twfx", twfx);
        setU1f(p, "twfy", twfy);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      }
    }
  }
  // Leaves the state the fixed-function overlays expect: no program, no buffer, unit 0 with no
  // texture, and alpha writes on again.
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_TEXTURE_2D);
  // The border line is drawn only when seamless mode is off.
  if (!seaml.on) renderCanvas_obvodka();
}

void renderCanvas_obvodka() {
  if (!doc) return;
  const _canvas& c = doc[cd].canvas;
  // At zoom 1 with no rotation the edges are axis-aligned at whole-pixel offsets, so no line is
  // drawn.
  if (c.rotation == 0 && c.zoom == 1.0f) return;
  const _rgbaf bg = canvasSurroundColour();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  glLineWidth(1);
  // The border is a smoothed one-pixel line in the surround colour, drawn over the four canvas
  // edges in document space.
  glColor4f(bg.r, bg.g, bg.b, 1);
  pushDocView(c);
  const float w = float(c.width), h = float(c.height);
  glBegin(GL_LINES);
  glVertex2f(0, 0), glVertex2f(w, 0);
  glVertex2f(0, 0), glVertex2f(0, h);
  glVertex2f(0, h), glVertex2f(w, h);
  glVertex2f(w, 0), glVertex2f(w, h);
  glEnd();
  popDocView();
  glDisable(GL_LINE_SMOOTH);
}

// ---- The frame ----

void render() {
  if (!doc) return;
  runCanvasTestHook();
  Crumb crumb("render");
  allignRefreshWndUp();
  const int docShown = cd;
  // viewMirrored is put back when render returns, so unmirroring for script playback lasts only
  // this frame.
  Restore<uint8_t> keepMirror(doc[cd].viewMirrored);
  // Continuous playback of a recorded script shows the canvas unmirrored.
  if (script && script->state == 0) doc[cd].viewMirrored = 0;

  // The fixed-function matrices and the shader kit get the same window projection, with the origin
  // at top left and y growing downward.
  glViewport(0, 0, WindowWidth, WindowHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, WindowWidth, WindowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  shirf.prepareOrtho(0, 0, WindowWidth, WindowHeight);
  {
    // cd is restored at the end of this block. The canvas and its selection overlays can show the
    // mixer's return document, while the guides, ruler and brush outline below use the current
    // document.
    Restore<int> keepCd(cd);
    // While the mixer is active, the palette window is marked for redraw every frame. The canvas
    // switches to the return document only if its slot is 1 or more, in range, and has layers.
    if (irf && irf->mixer.active) {
      if (wnd) wnd[WND_PALETTE].redraw = 1;
      const int from = irf->mixer.returnDoc;
      if (from >= 1 && from < DOC_SLOTS && doc[from].layers) cd = from;
    }
    // Only the canvas turns grey: the flag is down again before the interface is drawn.
    blackwhiteFl = irf && irf->greyscaleView ? 1 : 0;
    renderCanvas();
    blackwhiteFl = 0;
    if (doc[cd].selectEnable && !doc[cd].hideSelection) doc[cd].drawSelect();
    if (doc[cd].cut.rectOn) doc[cd].cut.selectRectDraw();
    if (doc[cd].cut.lassoOn) doc[cd].cut.selectLassoDraw();
    if (doc[cd].cut.active) doc[cd].cut.drawRamka();
    if (gradglob.dragging) gradglob.drawDirection();
    if (irf) irf->filltex.drawPreview();
  }
  // pending: the layer highlight and the layer snapping lines come first
  doc[cd].guides.draw();
  doc[cd].ruler.draw();
  // The outline is placed at the mouse in window pixels; drawBrushCircle decides whether it shows
  // at all.
  drawBrushCircle(mousex, mousey);
  if (cd != 0 && brush) brush->drawSpring();
  shiftd.draw();
  // pending: text, crop, liquify and the other tools' overlays follow in frame order
  if (tool == TOOL_ROTATE_VIEW) drawRotateCenter();
  (void)docShown;
}

void renderAfter() {
  if (!doc) return;
  Crumb crumb("renderAfter");
  // The window projection is set again only when the current document is not slot 0.
  if (cd != 0) {
    glViewport(0, 0, WindowWidth, WindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, WindowWidth, WindowHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    shirf.prepareOrtho(0, 0, WindowWidth, WindowHeight);
  }
  // While a slider is being dragged with the pen held down, the brush outline is drawn again above
  // the windows.
  if (tool == TOOL_SLIDER_DRAG && wacom && wacom->buttonDown.load()) drawBrushCircle(mousex, mousey);
  if (tool == TOOL_BRUSH_RESIZE && brush) {
    // A small translucent white box above and left of the pointer shows the brush's maximum size
    // cut to a whole number: 12.7 shows as 12.
    drawRectUnscale(mousex - 14, mousey - 20, 30, 12, setColor(1, 1, 1, 100.0f / 255), 0, 0);
    drawTextUnscale(mousex - 6, mousey - 10, 1, setColor(0, 0, 0, 1),
                    std::to_wstring(int(brush->size.max)));
  }
  drawPickBar();
  glow.draw();
  drawDenyCursor();
  if (irf) irf->wp.make();
  tooltips.draw();
  drawPsdSavingProgressBar();
  fastexport.drawShowRes();
  mydebugprint.drawStrokes();
}

// ---- Brush outline, precise cursor, rotation marker ----

static void circleLoop(float cx, float cy, float R) {
  glBegin(GL_LINE_LOOP);
  // Draws 100 segments of pi/50 radians (3.6 degrees) each, and the loop closes back to the first
  // point.
  for (int k = 0; k < 100; k++) glVertex2f(cx + R * std::cos(k * float(pi) / 50), cy + R * std::sin(k * float(pi) / 50));
  glEnd();
}

void drawTiltMarkAndJitter(float cx, float cy, float scale, bool docSpace, const _rgbaf& col) {
  if (!brush || !doc) return;
  // In document space the pen direction is turned back by the view rotation, which pushDocView
  // adds again, so the mark points the same way on screen.
  const float viewTurn = docSpace ? float(doc[cd].canvas.rotation * kDeg) : 0.0f;
  // Because of the break, only the first control that uses tilt and has an enabled source draws
  // the mark. The loop does nothing without angle marks or a tablet.
  for (int k = 0; opt.brushAngleMarks && k < brushControlCount && wacom; k++) {
    const _control& ct = brush->controls[k];
    if (!ct.useTilt || ct.enabledSources() == 0) continue;
    // The mark's length is half the tilt clamped to 0..180, so a tilt of 60 gives 30 units.
    const float t = std::clamp(wacom->tiltMagnitude, 0.0f, 180.0f) / 2;
    // The direction is a quarter turn back from the pen's direction. The two far corners sit pi/20
    // (9 degrees) either side of it.
    const float dir = wacom->tiltDirection - float(pi) / 2 - viewTurn;
    if (std::isfinite(t) && std::isfinite(dir)) {
      glBegin(GL_LINE_LOOP);
      glVertex2f(cx, cy);
      glVertex2f(cx + t * std::cos(dir - float(pi) / 20), cy + t * std::sin(dir - float(pi) / 20));
      glVertex2f(cx + t * std::cos(dir + float(pi) / 20), cy + t * std::sin(dir + float(pi) / 20));
      glEnd();
    }
    break;
  }
  // The jitter circle shows only when the current jitter is above 1.1. Example: jitter max 20,
  // size 100, scaling with size, scale 2 gives 2 x 20 x 2 x 0.5 = 40.
  if (brush->jitter.cur > 1.1f) {
    const float jr = scale * std::max(1.0f, brush->jitter.max) *
                     (brush->jitterScalesWithSize ? brush->size.max / 50 : 1.0f) * 0.5f;
    // Uses the outline colour at 0.3 alpha. The GL colour stays changed for the caller.
    glColor4f(col.r, col.g, col.b, 0.3f);
    if (std::isfinite(jr)) circleLoop(cx, cy, jr);
  }
}

void drawBrushCircle(float x, float y) {
  if (!doc || !brush) return;
  _canvas& c = doc[cd].canvas;
  const bool penDown = wacom && wacom->buttonDown.load();
  // The precise cursor is drawn for the brush tool before any outline check, so it shows even when
  // the outline is off.
  if (tool == TOOL_BRUSH) drawCursor();
  // Resizing the brush or dragging a slider shows the outline whatever the mouse and pen options
  // say.
  const bool special =
      tool == TOOL_BRUSH_RESIZE || tool == TOOL_SLIDER_DRAG || (irf && irf->brushResize != 0);
  if (!penDown && !opt.brushOutlineMouse && !special) return;
  if (penDown && !opt.brushOutlinePen && !special) return;
  const bool areaPickKey = false;  // the area-pick key function (45) is held
  if (tool != TOOL_BRUSH && tool != TOOL_BRUSH_RESIZE && tool != TOOL_SLIDER_MINUS &&
      tool != TOOL_SLIDER_PLUS && !areaPickKey && tool != TOOL_SLIDER_DRAG)
    return;
  // No outline during continuous script playback (state 0).
  if (script && script->state == 0) return;
  if (irf && irf->activeWnd == WND_PALETTE && cd != 0) return;

  const bool active = c.strokeActive.load() != 0;
  const _stabilizer& st = brush->stabilizer;
  const bool mirrored = doc[cd].viewMirrored != 0;
  const _mazok* m = mazok ? &mazok[0] : nullptr;
  // During a stroke with stabilizer flag C and rope mode off, a line joins the pointer's document
  // position to the point where the stroke is being drawn.
  if (active && st.stabFlagC && !brush->ropeOn && m) {
    const _point p = calPoint(mousex, mousey);
    const _point& at = drawingPosition(*m);
    lineGlMatrixBlackWhite(float(p.posX), float(p.posY), float(at.posX) - 1, float(at.posY) - 1, 1.0f);
  }
  // In document space the outline sits on the stroke's drawing position in document pixels, and
  // mScale becomes 1 because pushDocView applies the zoom. Mirrored views flip x: with width 1000,
  // posX 300 becomes 700.
  const bool docSpace = active && st.stabFlagB && aftcor != 2 && m;
  float mScale = c.zoom;
  float cx = x, cy = y;
  if (docSpace) {
    mScale = 1;
    const _point& at = drawingPosition(*m);
    cx = float(mirrored ? c.width - at.posX : at.posX);
    cy = float(at.posY);
  }
  // While resizing with the pen, the circle is anchored at the drag start. Modes 1 to 3 put its
  // left edge there, with the centre half a diameter to the right; mode 4 puts its centre there.
  if (tool == TOOL_BRUSH_RESIZE && penDown) {
    const int mode = opt.dragResizeMode;
    if (mode >= 1 && mode <= 3) cx = mousestartx + brush->size.max * c.zoom / 2, cy = mousestarty;
    else if (mode == 4) cx = mousestartx, cy = mousestarty;
  }
  // An image tip may draw its own form instead of the circle, and then the circle, angle line,
  // tilt mark and jitter circle are all skipped.
  if (brush->brMode == 2 && brush->packMode == -1 && !opt.circleForImageTips && showform.canDraw()) {
    if (docSpace) pushDocView(c);
    showform.draw(cx, cy);
    if (docSpace) popDocView();
    return;
  }
  // The radius is half the maximum size, in screen pixels or in document pixels when in document
  // space. Brush mode 2 multiplies it by 0.707. Example: size 40 at zoom 1.5 gives 30, or 21.21 in
  // mode 2.
  float R = brush->size.max * mScale * 0.5f;
  if (brush->brMode == 2) R *= 0.707f;
  // A non-finite size, zoom or position draws nothing, before any canvas sampling.
  if (!std::isfinite(R) || !std::isfinite(cx) || !std::isfinite(cy)) return;

  // The canvas is sampled at 36 points, one every 10 degrees round the circle. The mean colour
  // picks the outline: dark over a light ground, light over a dark one. The 64-bit sums divided by
  // 36 fit a byte.
  int64_t sr = 0, sg = 0, sb = 0;
  for (int k = 0; k < 36; k++) {
    const float a = float(k * 10 * kDeg);
    const float px = cx + R * std::cos(a), py = cy + R * std::sin(a);
    // In document space, sample points are document pixels, flipped back first when the view is
    // mirrored.
    _rgba col = docSpace ? c.pickColorRgbaPoint(mirrored ? c.width - px : px, py) : c.pickColorRgba(px, py);
    sr += col.r, sg += col.g, sb += col.b;
  }
  const bool light = outlineIsDarkOn(uint8_t(sr / 36), uint8_t(sg / 36), uint8_t(sb / 36), doc[cd].colorMode);
  const float op = opt.brushOutlineOpacity.max;
  _rgbaf col;
  // For the eraser: dark blue over a light ground and pale blue over a dark one, at full outline
  // opacity. Other brushes use black or white at 80 percent of it.
  if (brush->eraser) col = light ? setColor(0, 0, 0.6f, op) : setColor(0.6f, 0.8f, 1, op);
  else col = light ? setColor(0, 0, 0, 0.8f * op) : setColor(1, 1, 1, 0.8f * op);

  // Both branches push exactly one modelview matrix, so the single pop at the end balances either
  // one.
  if (docSpace) pushDocView(c);
  else {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glLineWidth(1);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glEnable(GL_LINE_SMOOTH);
  glColor4f(col.r, col.g, col.b, col.a);
  circleLoop(cx, cy, R);

  if (opt.brushAngleMarks) {
    const float viewTurn = docSpace ? float(c.rotation * kDeg) : 0.0f;
    int sel = -1;
    // Takes the first control that uses tilt direction or rotation, or else the first one past
    // CTRL_ANGLE_B that has an enabled source. Those later controls are skipped when both angles
    // are 360.
    for (int k = 0; k < brushControlCount && sel < 0; k++) {
      const _control& ct = brush->controls[k];
      if (ct.useTiltDirection || ct.useRotation) sel = k;
      else if (k > CTRL_ANGLE_B && ct.enabledSources() > 0 && !(brush->angle.max == 360 && brush->angleB.max == 360)) sel = k;
    }
    if (sel >= 0) {
      const _control& ct = brush->controls[sel];
      float f = 0;
      // The base angle comes from the brush angles in degrees: their sum for CTRL_ANGLE, their
      // difference for CTRL_ANGLE_B. Pen tilt direction and pen rotation are then added in
      // radians.
      if (sel == CTRL_ANGLE) f = float((brush->angle.max + brush->angleB.max) * kDeg);
      else if (sel == CTRL_ANGLE_B) f = float((brush->angle.max - brush->angleB.max) * kDeg);
      if (wacom && ct.useTiltDirection) f += wacom->tiltDirection;
      if (wacom && ct.useRotation) f += wacom->rotation;
      // If neither angle control has an enabled source, the line shows the fixed sum of the angles
      // and the pen input added above is dropped.
      if (brush->controls[CTRL_ANGLE].enabledSources() == 0 && brush->controls[CTRL_ANGLE_B].enabledSources() == 0)
        f = float((brush->angle.max + brush->angleB.max) * kDeg);
      f -= viewTurn;
      // The line runs through the centre across the full diameter, a quarter turn from f.
      const float a = f + float(pi) / 2;
      if (std::isfinite(a)) {
        glBegin(GL_LINES);
        glVertex2f(cx - R * std::cos(a), cy - R * std::sin(a));
        glVertex2f(cx + R * std::cos(a), cy + R * std::sin(a));
        glEnd();
      }
    }
  }
  // In document space the scale passed is 1, because the pushed view already zooms.
  drawTiltMarkAndJitter(cx, cy, mScale, docSpace, col);
  glDisable(GL_LINE_SMOOTH);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Pops the matrix pushed by either pushDocView or the direct push above.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void drawCursor() {
  if (!doc) return;
  const bool penDown = wacom && wacom->buttonDown.load();
  // The colour picker has no precise cursor. Otherwise the mouse or pen option decides, as it does
  // for the outline.
  if (tool == TOOL_COLOR_PICKER) return;
  if (!penDown && !opt.pointCursorMouse) return;
  if (penDown && !opt.pointCursorPen) return;
  float x = mousex, y = mousey;
  // The point goes through the mixer's toPad before the canvas is sampled and the shape is drawn
  // there.
  if (irf) irf->mixer.toPad(x, y);
  const _rgba c = doc[cd].canvas.pickColorRgba(x, y);
  // Over a ground brighter than 127 the cursor is black, otherwise white, always at 0.8 alpha.
  const bool black = luminance(c, doc[cd].colorMode) > 127;
  const float v = black ? 0.0f : 1.0f;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glColor4f(v, v, v, 0.8f);
  glLineWidth(1);
  // Shape 0 is a small filled quadrilateral with a smoothed edge, anchored at the hot spot. Shape
  // 1 is a one-pixel square. Any other value is a cross of half-length 3 times the interface
  // scale, so 6 at scale 2.
  switch (opt.pointCursorShape) {
    case 0: {
      const float px[4] = {x, x + 8, x + 4, x + 3}, py[4] = {y, y + 3, y + 4, y + 8};
      glBegin(GL_POLYGON);
      for (int i = 0; i < 4; i++) glVertex2f(px[i], py[i]);
      glEnd();
      glEnable(GL_LINE_SMOOTH);
      glBegin(GL_LINE_LOOP);
      for (int i = 0; i < 4; i++) glVertex2f(px[i], py[i]);
      glEnd();
      glDisable(GL_LINE_SMOOTH);
      break;
    }
    case 1:
      glBegin(GL_LINE_LOOP);
      glVertex2f(x - 0.5f, y - 0.5f), glVertex2f(x + 0.5f, y - 0.5f);
      glVertex2f(x + 0.5f, y + 0.5f), glVertex2f(x - 0.5f, y + 0.5f);
      glEnd();
      break;
    default: {
      const float h = 3 * (irf ? irf->uiScale : 1.0f);
      glBegin(GL_LINES);
      glVertex2f(x - h, y), glVertex2f(x + h, y);
      glVertex2f(x, y - h), glVertex2f(x, y + h);
      glEnd();
    }
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void drawRotateCenter() {
  // Integer division rounds the centre down for odd window sizes.
  const float cx = float(WindowWidth / 2), cy = float(WindowHeight / 2);
  const _rgbaf m = themeColour(SHINE);
  // Each SHINE channel is moved halfway to white: 0.4 becomes 0.7.
  const _rgbaf c = setColor(m.r + (1 - m.r) / 2, m.g + (1 - m.g) / 2, m.b + (1 - m.b) / 2, 1);
  // Four 8 x 2 bars point away from the centre, leaving a 2-pixel gap on each side of it.
  const float bars[4][4] = {{cx + 2, cy - 1, 8, 2}, {cx - 10, cy - 1, 8, 2}, {cx - 1, cy + 2, 2, 8}, {cx - 1, cy - 10, 2, 8}};
  glEnable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glColor4f(c.r, c.g, c.b, c.a);
  for (const auto& b : bars) {
    glBegin(GL_QUADS);
    glVertex2f(b[0], b[1]), glVertex2f(b[0] + b[2], b[1]), glVertex2f(b[0] + b[2], b[1] + b[3]), glVertex2f(b[0], b[1] + b[3]);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex2f(b[0], b[1]), glVertex2f(b[0] + b[2], b[1]), glVertex2f(b[0] + b[2], b[1] + b[3]), glVertex2f(b[0], b[1] + b[3]);
    glEnd();
  }
}
