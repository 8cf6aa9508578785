// The interface shader kit and the built-in fragment sources.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "document/_DOCUMENT.h"
#include "library/_gradientmini.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "render/_draw.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

// Lab bytes (L* = L x 100 / 255, a and b stored + 128) to sRGB, as the document's Lab tables
// do: colour mode 1 is D50 Lab reaching sRGB through Bradford adaptation, mode 2 D65 Lab. Needs
// the `colormode` uniform.
#define TS_LAB_TO_RGB                                                                    \
  "vec3 labToRgb(vec3 t) {\n"                                                            \
  "  float L = t.r * 100.0; float A = t.g * 255.0 - 128.0; float B = t.b * 255.0 - 128.0;\n" \
  "  float fy = (L + 16.0) / 116.0; float fx = fy + A / 500.0; float fz = fy - B / 200.0;\n" \
  "  vec3 f = vec3(fx, fy, fz);\n"                                                       \
  "  vec3 f3 = f * f * f;\n"                                                             \
  "  vec3 lin;\n"                                                                        \
  "  if (colormode == 1) {\n"                                                            \
  "    vec3 xyz = mix((f - 16.0 / 116.0) * (116.0 * 27.0 / 24389.0), f3, step(216.0 / 24389.0, f3));\n" \
  "    xyz *= vec3(0.9642, 1.0, 0.8249);\n"                                              \
  "    lin = vec3(3.1341864 * xyz.x - 1.6172090 * xyz.y - 0.4906941 * xyz.z,\n"          \
  "               -0.9787485 * xyz.x + 1.9161301 * xyz.y + 0.0334334 * xyz.z,\n"         \
  "               0.0719639 * xyz.x - 0.2289939 * xyz.y + 1.4057537 * xyz.z);\n"         \
  "  } else {\n"                                                                         \
  "    vec3 xyz = mix((f - 16.0 / 116.0) / 7.787, f3, step(0.008856, f3));\n"            \
  "    xyz *= vec3(0.95047, 1.0, 1.08883);\n"                                            \
  "    lin = vec3(3.2406 * xyz.x - 1.5372 * xyz.y - 0.4986 * xyz.z,\n"                   \
  "               -0.9689 * xyz.x + 1.8758 * xyz.y + 0.0415 * xyz.z,\n"                  \
  "               0.0557 * xyz.x - 0.2040 * xyz.y + 1.0570 * xyz.z);\n"                  \
  "  }\n"                                                                                \
  "  lin = clamp(lin, 0.0, 1.0);\n"                                                      \
  "  return mix(lin * 12.92, 1.055 * pow(lin, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, lin));\n" \
  "}\n"

// The canvas-tile uniforms shared by the canvas view and the kaleidoscope.
#define TS_CANVAS_UNIFORMS                                                                     \
  "uniform sampler2D tex; uniform float multx, plusx, multy, plusy, scale; uniform int grid;\n" \
  "uniform float ty, height, tx, width, y_edge, x_edge, txf, tyf, twfx, twfy, widthsc, heightsc;\n" \
  "uniform int dcdtex_enable; uniform float texsize; uniform sampler2D dcdtex_texture;\n"     \
  "uniform float dcdtex_texture_sizex, dcdtex_texture_sizey, dcdtex_texoffsetx,\n"           \
  "  dcdtex_texoffsety, dcdtex_topopacity; uniform int dcdtex_topblendmode, dcdtex_bpp;\n"    \
  "uniform int colormode; uniform int blackwhiteFl;\n"

// The canvas: one view tile per draw, cut at the canvas edge, with the paper texture blended over
// it, shown from Lab, in grey, or with the pixel grid.
static const char* kCanvasTiles =
    "#version 120\n"
    "varying vec2 texCoords;\n" TS_CANVAS_UNIFORMS TS_LAB_TO_RGB
    "vec4 blendTex(vec4 x, vec4 y, float a, float b, int mode) {\n"
    "  if (mode == 0) return x * a + y * b;\n"
    "  vec4 r = y;\n"
    "  if (mode == 3) {\n"
    "    if (colormode == 0) return x * y * a + y * b;\n"
    "    r.r = x.r * y.r * a + b * y.r;\n"
    "    float s1 = min(1.0, x.g * y.g / 0.5), s2 = min(1.0, (1.0 - x.b) * (1.0 - y.b) / 0.5);\n"
    "    r.g = s1 * a + b * y.g; r.b = (1.0 - s2) * a + b * y.b;\n"
    "  } else if (mode == 5) {\n"
    "    if (colormode == 0) { r.rgb = max(vec3(0.0), x.rgb * a + b + y.rgb - 1.0); }\n"
    "    else { r.r = min(y.r, x.r) * a + y.r * b;\n"
    "      r.gb = clamp(x.gb + y.gb - 0.5, 0.0, 1.0) * a + y.gb * b; }\n"
    "  } else if (mode == 12) {\n"
    "    vec3 lo = 2.0 * x.rgb * y.rgb * a + b * y.rgb;\n"
    "    vec3 hi = (1.0 - (1.0 - (2.0 * y.rgb - 1.0)) * (1.0 - x.rgb)) * a + y.rgb * b;\n"
    "    r.rgb = mix(hi, lo, vec3(lessThan(y.rgb, vec3(0.5))));\n"
    "  } else if (mode == 13) {\n"
    "    vec3 D = mix(sqrt(y.rgb), ((16.0 * y.rgb - 12.0) * y.rgb + 4.0) * y.rgb,\n"
    "                 vec3(lessThanEqual(y.rgb, vec3(0.25))));\n"
    "    vec3 lo = (y.rgb - (1.0 - 2.0 * x.rgb) * y.rgb * (1.0 - y.rgb)) * a + b * y.rgb;\n"
    "    vec3 hi = (y.rgb + (2.0 * x.rgb - 1.0) * (D - y.rgb)) * a + b * y.rgb;\n"
    "    r.rgb = mix(hi, lo, vec3(lessThan(x.rgb, vec3(0.5))));\n"
    "  }\n"
    "  return r;\n"
    "}\n"
    "void main() {\n"
    "  vec2 t = texCoords;\n"
    "  vec2 cor = vec2(t.x * multx + plusx, t.y * multy + plusy);\n"
    "  vec4 c = texture2D(tex, cor);\n"
    "  if ((y_edge > 0.5 && t.y * twfy + tyf > heightsc) || (x_edge > 0.5 && t.x * twfx + txf > widthsc)) {\n"
    "    gl_FragColor = vec4(c.rgb, 0.0); return;\n"
    "  }\n"
    "  if (dcdtex_enable != 0) {\n"
    "    vec2 tc = vec2((cor.x * texsize + tx + dcdtex_texoffsetx) / dcdtex_texture_sizex,\n"
    "                   (cor.y * texsize + ty + dcdtex_texoffsety) / dcdtex_texture_sizey);\n"
    "    vec4 T = texture2D(dcdtex_texture, tc);\n"
    "    if (dcdtex_bpp <= 2) {\n"
    "      float al = dcdtex_bpp == 2 ? T.g : 1.0;\n"
    "      T = colormode != 0 ? vec4(T.r, 0.5, 0.5, al) : vec4(T.rrr, al);\n"
    "    }\n"
    "    float a = dcdtex_topopacity * T.a;\n"
    "    c = blendTex(T, c, a, 1.0 - a, dcdtex_topblendmode);\n"
    "  }\n"
    "  if (colormode != 0) c.rgb = labToRgb(c.rgb);\n"
    "  if (blackwhiteFl != 0) { float g = dot(c.rgb, vec3(0.299, 0.587, 0.114)); c = vec4(g, g, g, 1.0); }\n"
    "  if (grid != 0) {\n"
    "    float sum = 0.0;\n"
    "    for (int k = 0; k < 2; k++) {\n"
    "      float u = (k == 0 ? cor.x : cor.y) * 256.0;\n"
    "      float f = u - floor(u);\n"
    "      if (f < 1.0 / scale) sum += 1.0 - f * scale;\n"
    "      else { float g = floor(u + 0.5) - u; if (g > 0.0 && g < 1.0 / scale) sum += 1.0 - g * scale; }\n"
    "    }\n"
    "    c.rgb = mix(c.rgb, vec3(1.0), min(sum, 1.0) * 0.25);\n"
    "  }\n"
    "  gl_FragColor = vec4(c.rgb, 1.0);\n"
    "}\n";

// Repeats a texture over a rectangle the size of the document. bpp 1 is read as grey, 2 as grey
// with alpha, 3 and 4 as colour converted from Lab in Lab documents. Any other bpp leaves
// transparent black.
static const char* kTexView =
    "#version 120\n"
    "// A texture of sizex x sizey pixels repeated over a rectangle of width x height pixels,\n"
    "// shifted by the offsets, at half opacity.\n"
    "varying vec2 texCoords;\n"
    "uniform sampler2D tex; uniform float width, height, sizex, sizey, offsetx, offsety;\n"
    "uniform int bpp; uniform bool reversew; uniform int colormode;\n" TS_LAB_TO_RGB
    "void main() {\n"
    "  vec2 p = vec2(texCoords.x * width, texCoords.y * height);\n"
    "  if (reversew) p.x = width - texCoords.x * width;\n"
    "  vec2 coords = vec2((p.x + offsetx) / sizex, (p.y + offsety) / sizey);\n"
    "  vec4 t = texture2D(tex, coords);\n"
    "  vec4 c = vec4(0.0);\n"
    "  if (bpp == 1) c = vec4(t.rrr, 1.0);\n"
    "  else if (bpp == 2) c = vec4(t.rrr, t.g);\n"
    "  else if (bpp == 3) c = vec4(colormode != 0 ? labToRgb(t.rgb) : t.rgb, 1.0);\n"
    "  else if (bpp == 4) c = vec4(colormode != 0 ? labToRgb(t.rgb) : t.rgb, t.a);\n"
    "  c.a *= 0.5;\n"
    "  gl_FragColor = c;\n"
    "}\n";

// Declares the kaleidoscope uniforms and the canvas-tile uniforms, but only samples tex at the
// quad's coordinates, with the Lab conversion.
static const char* kKaleidoscope =
    "#version 120\n"
    "// pending: the kaleidoscope view (n sectors around (ccx, ccy)); for now the canvas tiles.\n"
    "varying vec2 texCoords;\n"
    "uniform int n; uniform float ccx, ccy, dopangle; uniform int mode; uniform bool duplFl;\n"
    "uniform vec2 p0, p1, p2, p3, p4, p5;\n" TS_CANVAS_UNIFORMS TS_LAB_TO_RGB
    "void main() {\n"
    "  vec4 c = texture2D(tex, texCoords);\n"
    "  if (colormode != 0) c.rgb = labToRgb(c.rgb);\n"
    "  gl_FragColor = c;\n"
    "}\n";

// Shows the texture's first channel as opaque grey.
static const char* kPaperPreview =
    "#version 120\n"
    "// pending: the paper-texture preview of the paper chooser; for now the texture as grey.\n"
    "varying vec2 texCoords;\n"
    "uniform sampler2D tex;\n"
    "void main() { vec4 t = texture2D(tex, texCoords); gl_FragColor = vec4(t.rrr, 1.0); }\n";

// Maps a shader type number to a source compiled from this file. init loads 4 as the canvas, 6 as
// the texture view, 8 as the kaleidoscope and 11 as the paper preview through loadShader_H. Any
// other number gives null.
const char* builtinFragmentSource(int type) {
  switch (type) {
    case 4: return kCanvasTiles;
    case 6: return kTexView;
    case 8: return kKaleidoscope;
    case 11: return kPaperPreview;
    default: return nullptr;
  }
}

// ---- Set-up and matrices ----

void _mshadersirf::init() {
  // enabled starts true. It is cleared when GL 2.1 is missing or a program fails to load, and the
  // drawing methods check it before touching GL.
  enabled = true;
  filletRadius = 7.0f;
  if (!myGetGLversionSupport(2, 1)) {
    enabled = false;
    return;
  }
  const std::wstring folder = getShadersPath();
  // The results are combined with &=, which does not short-circuit. Every program is still tried
  // after a failure, but a single failure disables the whole kit.
  bool ok = true;
  ok &= loadShader(progRect, "rect", false, folder);
  ok &= loadShader(progCapsule, "capsule", false, folder);
  ok &= loadShader(progRecttex, "recttex", false, folder);
  ok &= loadShader(progScircle, "scircle", false, folder);
  // The four programs with built-in sources are loaded by type number instead of by file name.
  ok &= loadShader_H(progCanvas, folder, 4);
  ok &= loadShader(progTexpreview, "texpreview", false, folder);
  ok &= loadShader(progOnebpp, "onebppasalpha", false, folder);
  ok &= loadShader(progTexregion, "texregion", false, folder);
  ok &= loadShader_H(progTexView, folder, 6);
  ok &= loadShader(progShinel, "shinel", false, folder);
  ok &= loadShader_H(progKalei, folder, 8);
  ok &= loadShader_H(progPaperPreview, folder, 11);
  if (ok) {
    // The slider gradient texture name is made only once; a later init keeps the existing name.
    if (!sliderGradTex) glGenTextures(1, &sliderGradTex);
  } else {
    enabled = false;
    MessageBoxW(0, L"Unable to initialize OpenGL. Please install latest video card driver",
                L"Error", 0);
  }
}

std::wstring _mshadersirf::getShadersPath() { return getExePath(L"/Sdata/Shadersirf/"); }

// Origin at top left, y growing downward to h, matching the fixed-function projection in render.
// The x and y arguments are ignored.
void _mshadersirf::prepareOrtho(int, int, int w, int h) {
  projection = glm::ortho(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, -1.0f, 1.0f);
  // view is a fixed shift that resetMatrix copies into model at the start of each shape.
  view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

void _mshadersirf::prepareOrtho_ForRenderToTexture(int, int, int w, int h) {
  // Origin at bottom left for drawing into textures, y growing upward to h.
  projection = glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f);
  view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

// Each shape starts from view. The sirf calls then multiply on the right, so the last call is the
// first applied to the quad's vertices.
void _mshadersirf::resetMatrix() { model = view; }

void _mshadersirf::sirfTranslate(float x, float y) {
  model = glm::translate(model, glm::vec3(x, y, 0.0f));
}

void _mshadersirf::sirfScale(float sx, float sy) {
  // z is scaled by 0, which flattens the quad onto the drawing plane.
  model = glm::scale(model, glm::vec3(sx, sy, 0.0f));
}

void _mshadersirf::sirfRotate(float angle) {
  // The angle is in degrees, turned about the z axis.
  model = glm::rotate(model, glm::radians(angle), glm::vec3(0.0f, 0.0f, 1.0f));
}

void _mshadersirf::completeMatrix(GLuint program) {
  // Only projection x model is sent, as VP, because model already starts from view. The program
  // must be in use when this runs.
  glm::mat4 vp = projection * model;
  glUniformMatrix4fv(glGetUniformLocation(program, "VP"), 1, GL_FALSE, glm::value_ptr(vp));
}

// ---- Shape plumbing ----

static void setU1i(GLuint p, const char* n, int v) { glUniform1i(glGetUniformLocation(p, n), v); }
static void setU1f(GLuint p, const char* n, float v) { glUniform1f(glGetUniformLocation(p, n), v); }
// Sends the colour as a vec4 uniform in r, g, b, a order.
static void setU4(GLuint p, const char* n, _rgbaf c) {
  glUniform4f(glGetUniformLocation(p, n), c.r, c.g, c.b, c.a);
}

// Draws the shared unit quad as a four-vertex strip; placeRect's scale stretches it to W x H
// pixels. Attribute 0 and the buffer binding are cleared afterwards, so shapes leave no vertex
// state behind.
void _mshadersirf::quad() {
  shad.makeQuadBuffer();
  glBindBuffer(GL_ARRAY_BUFFER, shad.quadBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Common state for every shape: alpha blending, no fixed-function texturing, and alpha writes
// masked so the window's alpha stays as it is. endShape unbinds the program and turns alpha writes
// back on.
void _mshadersirf::beginShape(GLuint program) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glUseProgram(program);
}

// Matrix and size uniforms for an axis-aligned rectangle at (X, Y) in pixels. The shader gets the
// size in pixels.
void _mshadersirf::placeRect(GLuint program, float X, float Y, float W, float H) {
  resetMatrix();
  sirfTranslate(X, Y);
  sirfScale(W, H);
  completeMatrix(program);
  setU1f(program, "width", W);
  setU1f(program, "height", H);
}

// Sets the rounded-rectangle program's radius, colours and flags. The second colour differs from
// the first only when drawRectPhInvert calls, which is also the only caller that can raise gradFl.
void _mshadersirf::rectUniforms(GLuint p, float W, float H, float rad, int botFl, _rgbaf colour,
                                _rgbaf second, _rgbaf frameColor, int frameFl, int frameOnlyFl,
                                int gradFl) {
  setU1f(p, "rad", rad);
  setU1i(p, "botFl", botFl);
  setU4(p, "color", colour);
  setU4(p, "secondColor", second);
  setU4(p, "frameColor", frameColor);
  setU1i(p, "frameFl", frameFl);
  setU1i(p, "frameOnlyFl", frameOnlyFl);
  setU1i(p, "gradFl", gradFl);
}

void _mshadersirf::endShape() {
  glUseProgram(0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

static int currentWnd() { return irf ? irf->currentWindow : -1; }

// ---- Shapes ----

void _mshadersirf::drawRect(float x, float y, float w, float h, _rgbaf colour, bool frame,
                            bool frameOnly, int inset) {
  // Does nothing while notRealDrawFl is set or the kit is disabled.
  if (notRealDrawFl || !enabled) return;
  // Window units are multiplied by the current window's scale and truncated, then inset on every
  // side. Example: x 10 and w 100 at scale 1.5 with inset 2 give X 17 and W 146.
  const float S = Scale(currentWnd());
  const float X = std::trunc(x * S) + inset, Y = std::trunc(y * S) + inset;
  const float W = std::trunc(w * S) - 2 * inset, H = std::trunc(h * S) - 2 * inset;
  beginShape(progRect);
  placeRect(progRect, X, Y, W, H);
  // The frame colour is the fill darkened by 0.65, or the fill itself for a frame-only rectangle.
  rectUniforms(progRect, W, H, 0, 1, colour, colour, frameOnly ? colour : darken(colour, 0.65f),
               frame, frameOnly, 0);
  quad();
  endShape();
}

void _mshadersirf::drawRectPhInvert(float x, float y, float w, float h, _rgbaf colour,
                                    float gradient, bool invert) {
  if (notRealDrawFl || !enabled) return;
  // Takes pixels, with no window scale. The rectangle grows one pixel to the left and one down: x
  // 10, w 50 give X 9, W 51, so the right edge stays at 60.
  const float X = std::trunc(x) - 1, Y = std::trunc(y);
  const float W = std::trunc(w) + 1, H = std::trunc(h) + 1;
  _rgbaf first = colour, second = darken(colour, gradient);
  // invert swaps which end of the gradient gets the darkened colour. The radius of 2 and the frame
  // are always on.
  if (invert) std::swap(first, second);
  beginShape(progRect);
  placeRect(progRect, X, Y, W, H);
  rectUniforms(progRect, W, H, 2, 1, first, second, darken(colour, 0.65f), 1, 0,
               gradient != 0 ? 1 : 0);
  quad();
  endShape();
}

void _mshadersirf::drawRectPh(float x, float y, float w, float h, _rgbaf colour, float gradient) {
  drawRectPhInvert(x, y, w, h, colour, gradient, false);
}

// Corner radius of a window title bar: rounded for floating windows other than the menu bar.
static float shapkaRadius(float S) {
  const int cw = currentWnd();
  // With no current window, the rounded radius is used.
  if (cw < 0) return 9 * S;
  if (wnd && wnd[cw].margin < 0 && cw != 6) return 9 * S;
  return 0;
}

void _mshadersirf::drawRectFilletShapka(float w, float h, _rgbaf colour) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float W = std::trunc(w * S), H = std::trunc(h * S);
  beginShape(progRect);
  // The title bar is drawn opaque with alpha writes on, replacing whatever is under it. Blending
  // is turned back on before endShape for later shapes.
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  placeRect(progRect, 0, 0, W, H);
  rectUniforms(progRect, W, H, shapkaRadius(S), 0, colour, colour, themeColour(DARKBLACK), 0, 0, 0);
  quad();
  glEnable(GL_BLEND);
  endShape();
}

void _mshadersirf::drawRectFilletShapkaFrame(float w, float h, _rgbaf colour) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float W = std::trunc(w * S), H = std::trunc(h * S);
  beginShape(progRect);
  placeRect(progRect, 0, 0, W, H);
  const _rgbaf frame = themeColour(DARKBLACK);
  // A frame-only outline in the theme's DARKBLACK, with the same corner radius as the filled bar.
  rectUniforms(progRect, W, H, shapkaRadius(S), 0, colour, colour, frame, 1, 1, 0);
  quad();
  endShape();
}

void _mshadersirf::drawRect_colorDodge(float x, float y, float w, float h, float alpha) {
  if (notRealDrawFl || !enabled) return;
  // Pixels, not window units: shifted one pixel down and shrunk by one pixel in each direction.
  const float X = std::trunc(x), Y = std::trunc(y) + 1;
  const float W = std::trunc(w) - 1, H = std::trunc(h) - 1;
  beginShape(progRect);
  _rgbaf c;
  // On dark themes (BLACK's red below 0.5) this is plain mid grey at the given alpha. On light
  // themes it is RWHITE with a blend that multiplies the frame by the colour and adds the frame
  // times alpha.
  if (themeColour(BLACK).r < 0.5f) {
    c = setColor(0.5f, 0.5f, 0.5f, alpha);
  } else {
    const _rgbaf rw = themeColour(RWHITE);
    c = setColor(rw.r, rw.g, rw.b, alpha);
    glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  }
  placeRect(progRect, X, Y, W, H);
  rectUniforms(progRect, W, H, 0, 1, c, c, c, 0, 0, 0);
  quad();
  // The default blend is restored before endShape so later shapes blend normally.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  endShape();
}

void _mshadersirf::drawCapsule(float x, float y, float w, float h, _rgbaf colour, float vertGrad) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float X = std::trunc(x * S), Y = std::trunc(y * S);
  const float W = std::trunc(w * S), H = std::trunc(h * S);
  beginShape(progCapsule);
  placeRect(progCapsule, X, Y, W, H);
  // vertFl 0 is the horizontal capsule and gradFl 0 a plain fill; vertGrad is passed on as given.
  setU1i(progCapsule, "vertFl", 0);
  setU4(progCapsule, "color", colour);
  setU1i(progCapsule, "gradFl", 0);
  setU1f(progCapsule, "vertGrad", vertGrad);
  quad();
  endShape();
}

void _mshadersirf::drawCapsuleGrad(float x, float y, float w, float h, _rgbaf colour,
                                   float vertGrad) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float X = std::trunc(x * S), Y = std::trunc(y * S);
  const float W = std::trunc(w * S), H = std::trunc(h * S);
  beginShape(progCapsule);
  glActiveTexture(GL_TEXTURE0);
  // Samples the 1D slider gradient that createSlidersGradTexture packs, on unit 0. It is unbound
  // after the draw.
  glBindTexture(GL_TEXTURE_1D, sliderGradTex);
  placeRect(progCapsule, X, Y, W, H);
  setU1i(progCapsule, "vertFl", 0);
  setU4(progCapsule, "color", colour);
  setU1i(progCapsule, "gradFl", 1);
  setU1i(progCapsule, "gradTexture", 0);
  setU1f(progCapsule, "vertGrad", vertGrad);
  quad();
  glBindTexture(GL_TEXTURE_1D, 0);
  endShape();
}

void _mshadersirf::drawCapsuleVert(float x, float y, float w, float h, _rgbaf colour) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float X = std::trunc(x * S), Y = std::trunc(y * S);
  const float W = std::trunc(w * S), H = std::trunc(h * S);
  beginShape(progCapsule);
  placeRect(progCapsule, X, Y, W, H);
  // vertFl 1 with no gradient amount gives the upright capsule.
  setU1i(progCapsule, "vertFl", 1);
  setU4(progCapsule, "color", colour);
  setU1i(progCapsule, "gradFl", 0);
  setU1f(progCapsule, "vertGrad", 0);
  quad();
  endShape();
}

void _mshadersirf::drawCircle(float cx, float cy, float r, _rgbaf colour, float frameWidth,
                              bool writeAlpha) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float R = r * S;
  // The quad is a square n pixels wide, large enough for the radius and frame plus a pixel each
  // side, truncated to whole pixels. Example: r 10 at scale 1.5 with frame 2 gives R 15 and n 36,
  // placed 18 pixels up and left of the centre.
  const int n = static_cast<int>(2 * (1 + R + frameWidth));
  const float X = cx * S - n / 2, Y = cy * S - n / 2;
  beginShape(progScircle);
  // writeAlpha turns alpha writes back on after beginShape masked them, so the circle also writes
  // the window's alpha.
  if (writeAlpha) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  resetMatrix();
  sirfTranslate(X, Y);
  sirfScale(n, n);
  completeMatrix(progScircle);
  setU1f(progScircle, "rad", R);
  setU1f(progScircle, "sz", n);
  setU1f(progScircle, "frameWidth", frameWidth);
  setU4(progScircle, "color", colour);
  quad();
  endShape();
}

void _mshadersirf::drawCircleControllerIn(const _circleview& v, float x, float y, float size,
                                          _rgbaf colour, bool noFrame) {
  if (!enabled) return;
  // Mirrored views flip the document x about the document width first.
  if (v.mirrored) x = v.docWidth - x;
  // The screen size is 12 per unit of size times the interface scale, with sizes below 1 enlarged
  // by 1.2. At scale 1, size 0.5 gives 7.2 and size 2 gives 24.
  const float s = (irf ? irf->uiScale : 1.0f) * 12 * (size < 1 ? size * 1.2f : size);
  const float half = s / 2;
  // The corner is the point minus half the screen size over zoom, in document pixels. After the
  // view offset and rotation it is multiplied by zoom, but the square is not, so the handle keeps
  // the same screen size at any zoom.
  const float xs = x - half / v.zoom, ys = y - half / v.zoom;
  beginShape(progScircle);
  resetMatrix();
  sirfTranslate(v.offsetX, v.offsetY);
  sirfRotate(v.rotation);
  sirfTranslate(xs * v.zoom, ys * v.zoom);
  sirfScale(s, s);
  completeMatrix(progScircle);
  // The radius leaves 2 pixels inside the square. The frame is 2 wide unless noFrame is set.
  setU1f(progScircle, "rad", half - 2);
  setU1f(progScircle, "sz", s);
  setU1f(progScircle, "frameWidth", noFrame ? 0 : 2);
  setU4(progScircle, "color", colour);
  quad();
  endShape();
}

void _mshadersirf::drawCircleController_color(float x, float y, float size, _rgbaf colour,
                                              bool noFrame) {
  // With no documents, the view keeps _circleview's defaults.
  _circleview v;
  if (doc) {
    const _canvas& c = doc[cd].canvas;
    v.offsetX = c.offsetX, v.offsetY = c.offsetY, v.rotation = c.rotation, v.zoom = c.zoom;
    v.mirrored = doc[cd].viewMirrored != 0;
    v.docWidth = float(c.width);
  }
  drawCircleControllerIn(v, x, y, size, colour, noFrame);
}

void _mshadersirf::drawOnebpptex(float x, float y, float w, float h, GLuint texture, _rgbaf colour,
                                 float scale) {
  if (notRealDrawFl || !enabled) return;
  // Uses the scale argument instead of the current window's scale.
  const float X = std::trunc(x * scale), Y = std::trunc(y * scale);
  const float W = std::trunc(w * scale), H = std::trunc(h * scale);
  beginShape(progOnebpp);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  placeRect(progOnebpp, X, Y, W, H);
  setU1i(progOnebpp, "tex", 0);
  setU4(progOnebpp, "color", colour);
  quad();
  glBindTexture(GL_TEXTURE_2D, 0);
  endShape();
}

void _mshadersirf::drawOnebpptex(float x, float y, float w, float h, float angle, GLuint texture,
                                 _rgbaf colour, float scale) {
  if (notRealDrawFl || !enabled) return;
  const float X = std::trunc(x * scale), Y = std::trunc(y * scale);
  const float W = std::trunc(w * scale), H = std::trunc(h * scale);
  beginShape(progOnebpp);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  sirfRotate(angle);
  sirfTranslate(X, Y);
  sirfScale(W, H);
  completeMatrix(progOnebpp);
  setU1i(progOnebpp, "tex", 0);
  setU4(progOnebpp, "color", colour);
  quad();
  glBindTexture(GL_TEXTURE_2D, 0);
  endShape();
}

void _mshadersirf::drawTexRegion(float x, float y, float w, float h, GLuint texture,
                                 float texWidth, float texHeight, float opacity, float scale) {
  if (notRealDrawFl || !enabled) return;
  const float X = std::trunc(x * scale), Y = std::trunc(y * scale);
  const float W = std::trunc(w * scale), H = std::trunc(h * scale);
  beginShape(progTexregion);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  placeRect(progTexregion, X, Y, W, H);
  // cor is the rectangle's size over the texture's size on each axis: a 512-wide rectangle over a
  // 256-wide texture gives 2. A texture size of 0 or less gives 1.
  glUniform2f(glGetUniformLocation(progTexregion, "cor"), texWidth > 0 ? W / texWidth : 1,
              texHeight > 0 ? H / texHeight : 1);
  setU1f(progTexregion, "opacity", opacity);
  setU1i(progTexregion, "tex", 0);
  quad();
  glBindTexture(GL_TEXTURE_2D, 0);
  endShape();
}

void _mshadersirf::drawTexpreview(float x, float y, float w, float h, int index, float opacity) {
  // pending: the loading icon while the background loader still builds the preview
  if (index < 0 || index >= std::min(numberOfTextures, int(texturef.size()))) return;
  const _texture& t = texturef[size_t(index)];
  // A texture that has no preview yet draws nothing.
  if (!t.previewTexture) return;
  int tw = 0, th = 0;
  // The preview size comes from the texture fitted to 256. The channel count, clamped to 1..4, is
  // passed on as bpp.
  t.getTextureWidthHeightByScale(256, tw, th);
  drawTexpreviewOf(x, y, w, h, t.previewTexture, std::clamp<int>(t.channels, 1, 4), float(tw), float(th), opacity);
}

void _mshadersirf::drawTexpreviewOf(float x, float y, float w, float h, GLuint texture, int bpp,
                                    float texWidth, float texHeight, float opacity) {
  if (notRealDrawFl || !enabled) return;
  const float S = Scale(currentWnd());
  const float X = std::trunc(x * S), Y = std::trunc(y * S);
  const float W = std::trunc(w * S), H = std::trunc(h * S);
  beginShape(progTexpreview);
  // The preview goes on unit 1, and icon texture 30 on unit 0 as the background, or 0 when fewer
  // icons are loaded.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(GL_TEXTURE0);
  const GLuint bg = irf && irf->iconTextures.size() > 30 ? irf->iconTextures[30] : 0;
  glBindTexture(GL_TEXTURE_2D, bg);
  placeRect(progTexpreview, X, Y, W, H);
  setU1i(progTexpreview, "bpp", bpp);
  // otn is the preview's width over its height, or 1 when the height is 0.
  setU1f(progTexpreview, "otn", texHeight > 0 ? texWidth / texHeight : 1);
  setU1f(progTexpreview, "opacity", opacity);
  setU1i(progTexpreview, "tex", 1);
  setU1i(progTexpreview, "bgtex", 0);
  quad();
  // Both units are unbound, and unit 0 is left active for later drawing.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  endShape();
}

void _mshadersirf::drawTexView(const _canvas& v, int docW, int docH, GLuint texture, bool mirror, int sizeX,
                               int sizeY, int offsetX, int offsetY, int bpp, bool viewMirrored, int colorMode) {
  if (notRealDrawFl || !enabled || !texture) return;
  beginShape(progTexView);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Wrap modes are stored on the texture object, so they stay in force after this call. mirror
  // selects mirrored repetition.
  const GLint wrap = mirror ? GL_MIRRORED_REPEAT : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Same view as the canvas tiles: offset, rotation in degrees, then the quad stretched to the
  // whole document at the current zoom.
  resetMatrix();
  sirfTranslate(v.offsetX, v.offsetY);
  sirfRotate(v.rotation);
  sirfScale(float(docW) * v.zoom, float(docH) * v.zoom);
  completeMatrix(progTexView);
  setU1i(progTexView, "tex", 0);
  setU1f(progTexView, "width", float(docW));
  setU1f(progTexView, "height", float(docH));
  setU1f(progTexView, "sizex", float(sizeX));
  setU1f(progTexView, "sizey", float(sizeY));
  setU1f(progTexView, "offsetx", float(offsetX));
  setU1f(progTexView, "offsety", float(offsetY));
  setU1i(progTexView, "bpp", bpp);
  // A mirrored view is flipped inside the shader rather than by the matrix.
  setU1i(progTexView, "reversew", viewMirrored ? 1 : 0);
  setU1i(progTexView, "colormode", colorMode);
  quad();
  glBindTexture(GL_TEXTURE_2D, 0);
  endShape();
}

void _mshadersirf::drawRectTextured(float x, float y, float w, float h, float angle, _rgbaf colour,
                                    bool redMark, GLuint texture) {
  if (notRealDrawFl || !enabled || texture == 4294967295u) return;
  const float S = Scale(currentWnd());
  beginShape(progRecttex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  sirfRotate(angle);
  sirfTranslate(std::trunc(x * S), std::trunc(y * S));
  sirfScale(std::trunc(w * S), std::trunc(h * S));
  completeMatrix(progRecttex);
  setU4(progRecttex, "color", colour);
  // redFl turns on marking in the theme's RED.
  setU4(progRecttex, "redColor", themeColour(RED));
  setU1i(progRecttex, "redFl", redMark ? 1 : 0);
  setU1i(progRecttex, "tex", 0);
  quad();
  glBindTexture(GL_TEXTURE_2D, 0);
  endShape();
}

// ---- Slider gradient ----

std::vector<float> _mshadersirf::sliderGradTexels(const _gradientmini& g) {
  // 1024 floats make the 256 RGBA texels that createSlidersGradTexture uploads. Texel 0 holds the
  // stop count. Texels 1..n hold each stop's reserved float, position and link. Texels n+1..2n
  // hold the stop colours.
  std::vector<float> buf(1024, 0.0f);
  // The count is clamped to 0..gradientMaxStops. A count of 3 fills texels 1 to 6.
  const int n = std::clamp(g.count, 0, gradientMaxStops);
  buf[0] = static_cast<float>(n);
  int stop = 0;
  for (int k = 0; k < n; k++) {
    // Stops are taken in findNext order starting from slot 0, not in array order. A next index out
    // of range ends the walk, leaving the later texels at zero while texel 0 still holds n.
    if (k > 0) stop = g.findNext(stop);
    if (stop < 0 || stop >= gradientMaxStops) break;
    const _gradstop& st = g.stops[stop];
    float* t = &buf[4 * (1 + k)];
    t[0] = st.reservedf;  // the float that follows the position in the stop record
    t[1] = st.position;
    t[2] = st.link;
    t[3] = 0;
    float* c = &buf[4 * (1 + n + k)];
    c[0] = st.r, c[1] = st.g, c[2] = st.b, c[3] = st.a;
  }
  return buf;
}

void _mshadersirf::createSlidersGradTexture() {
  // Needs both the kit and the interface; sliderGradTex is the name made by init.
  if (!enabled || !irf) return;
  std::vector<float> buf = sliderGradTexels(irf->sliderGradient);
  glBindTexture(GL_TEXTURE_1D, sliderGradTex);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  // Nearest filtering, so the shader reads each packed value exactly, with no blending between
  // neighbours.
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The texels are stored as 32-bit floats, so positions and colours keep full precision.
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA32F, 256, 0, GL_RGBA, GL_FLOAT, buf.data());
  glBindTexture(GL_TEXTURE_1D, 0);
}

void _mshadersirf::cheackGradChanged(int window) {
  if (!enabled || window != WND_GRADIENT || !wnd || !irf) return;
  // Acts only while the gradient window's picker is open for purpose -3 and a gradient is chosen.
  if (!wnd[WND_GRADIENT].pickerOpen || wnd[WND_GRADIENT].pickPurpose != -3 || irf->chosenGradient < 0) return;
  if (static_cast<size_t>(irf->chosenGradient) >= grmini.size()) return;
  const _gradientmini& chosen = grmini[irf->chosenGradient];
  irf->sliderGradient.count = chosen.count;
  // All gradientMaxStops slots are copied, not only the first count of them.
  for (int i = 0; i < gradientMaxStops; i++) irf->sliderGradient.stops[i] = chosen.stops[i];
  createSlidersGradTexture();
  // After the rebuild, every window except 13 is marked to be drawn again.
  for (int i = 0; i < irf->wndCount; i++)
    if (i != 13) wnd[i].needsRedraw = 1;
}
