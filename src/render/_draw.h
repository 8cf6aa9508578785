// The interface drawing primitives, interface text and the progress bar. Coordinates are window
// units times Scale(currentWindow) unless a function says pixels; colours are 0..1.
//
// Defined in:
//   _draw.cpp       immediate-mode primitives
//   _draw-doc.cpp   overlays in document pixels
//   _draw-text.cpp  texture-font text and the progress bar
#pragma once
#include <string>

#include "platform/_globalMATH.h"

class FTFont;

// Indices of the interface theme colours.
enum _themecolour : int {
  WHITE = 0, LIGHTWHITE, DARKWHITE, GRAY, DARKGRAY, LIGHTGRAY, SHINE, BLACK, SELECTION, RED,
  DARKBLACK, LIGHTBLACK, BGROUND, RWHITE, RBLACK
};
// Theme colour n of the interface (the defaults before the interface object exists).
_rgbaf themeColour(int n);

// ---- Scale and colours ----
float Scale(int n);
_rgbaf setColor(float r, float g, float b, float a);
_rgbaf setColorRGBAF(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
_rgbaf setColorRGBAFnoGl(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void glMyColor4f(_rgbaf c);
_rgbaf darken(_rgbaf c, float f);
_rgbaf brighten(_rgbaf c, float f);
_rgbaf darkenDec(_rgbaf c, float f);
_rgbaf brightenDec(_rgbaf c, float f);

// ---- Rectangles, lines and shapes ----
void drawRectSimple(float x, float y, float w, float h, _rgbaf colour, float lineWidth, float shade);
void drawRectUnscale(float x, float y, float w, float h, _rgbaf colour, float lineWidth, float shade);
void drawRect(float x, float y, float w, float h, _rgbaf colour, float outline, float shade);
void drawRectSimpleGradOpacity(float x, float y, float w, float h, _rgbaf colour);
void drawRectRamka(float x, float y, float w, float h, _rgbaf colour, float lineWidth, float shade,
                   float bevel);
void drawRectRamkaGlass(float x, float y, float w, float h, _rgbaf colour, float lineWidth,
                        bool noFill, float ignored);
void drawRectRamkaPh(float x, float y, float w, float h, _rgbaf colour, float lineWidth,
                     float gradient, float bevel);
void drawRectRamkaPhInvert(float x, float y, float w, float h, _rgbaf colour, float lineWidth,
                           float gradient, float bevel);
void drawRectNaiskosok(float x, float y, float w, float h, float stemWidth, _rgbaf colour,
                       float stemHeight);
void drawRazdelitel(float x1, float y1, float x2, float y2, _rgbaf colour, float lineWidth);
void drawRazdelitelVert(float x1, float y1, float x2, float y2, _rgbaf colour, float lineWidth);
void Line(float x1, float y1, float x2, float y2, int mode);
void drawTrinagle(float x1, float y1, float x2, float y2, float x3, float y3, _rgbaf colour,
                  float lineWidth);
void drawCircle(float cx, float cy, float r, _rgbaf colour, float lineWidth);
void drawGradientCircle(float cx, float cy, float r, _rgbaf colour, bool invert, bool ring,
                        bool small);

// ---- Textured quads ----
void drawRectTextured(float x, float y, float w, float h, _rgbaf colour, int icon);
void drawRectTexturedGlint(float x, float y, float w, float h, _rgbaf colour, unsigned texture);
void drawRectTexturedGlintUnscale(float x, float y, float w, float h, _rgbaf colour,
                                  unsigned texture);
void drawRectTexturedOpacitySc(float x, float y, float w, float h, float repeats, _rgbaf colour);
void drawRectTexturedOpacity(float x, float y, float w, float h);
void drawRectTexturedOpacityScWidth(float x, float y, float w, float h, float cell);

// ---- Window and menu decorations ----
void drawUgliHide(float xL, float yL, float xR, float yR, float radius);
void drawRectArcUp(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                   float radius, _rgbaf colour, float lineWidth);
void drawZagibForMenu(float w, float h);

// ---- Text ----
float getTextLengthW(const std::wstring& text);
float getTextLengthW_Advance(const std::wstring& text);
void drawText(float x, float y, float size, _rgbaf colour, const std::wstring& text);
void drawTextUnscale(float x, float y, float size, _rgbaf colour, const std::wstring& text);
void drawTextFit(float x, float y, float size, _rgbaf colour, const std::wstring& text,
                 float maxWidth);
void drawTextFit_one(float x, float y, float size, _rgbaf colour, const std::wstring& text,
                     float maxWidth);
// The text drawTextFit (margins 20 and 40, "...") or drawTextFit_one (10, 20, ".") would draw.
std::wstring fitText(const std::wstring& text, float size, float maxWidth, bool one);

// The interface font file: DejaVu Sans (or any sans face) found through fontconfig; empty when
// none is installed.
std::string findInterfaceFontFile(const std::string& pattern = "DejaVu Sans:style=Book");
// A texture font of that file, or nullptr.
FTFont* createInterfaceFont(const std::string& file);

// ---- Progress ----
void drawProgressBar(double value, double maximum, int width, int height, const std::wstring& text);
// The filled fraction of the bar: the value clamped to 0..maximum, full for a maximum <= 0.
double progressFraction(double value, double maximum);

// ---- Document-space overlays (_draw-doc.cpp) ----
// Lines, circles and handles in document pixels, drawn with the current document's view and
// coloured by the canvas below them so that they stay visible on any paint.
#include <functional>
#include <vector>

// One vertex of a contrast line or circle: where it goes (mirror applied) and whether the canvas
// under it is dark.
struct _overlayvertex {
  double x = 0, y = 0;
  bool dark = false;
};
// Vertex step of a contrast line of length len in document pixels.
int contrastLineStep(double len);
// The vertices of a contrast line in a width x height document; pick tells whether a document
// point lies on dark paint.
std::vector<_overlayvertex> contrastLineVertices(double x1, double y1, double x2, double y2, bool noClip,
                                                 int width, int height, bool mirrored,
                                                 const std::function<bool(double, double)>& darkAt);
// Segments of a contrast circle of radius r.
int contrastCircleSegments(float r);
// True when the canvas colour c counts as dark in a document of the colour mode.
bool overlayDark(_rgba c, int colorMode);
void lineGlMatrixBlackWhite(float x1, float y1, float x2, float y2, float alpha, bool noClip);
void lineGlMatrixBlackWhite(float x1, float y1, float x2, float y2, float alpha);
void lineGlMatrixCyanBlue(float x1, float y1, float x2, float y2, float alpha);
void lineGlMatrixColor(float x1, float y1, float x2, float y2, float alpha, _rgbaf colour);
void circleGlMatrixBlackWhite(float cx, float cy, float r, float alpha);
void lineGlMatrix(float x1, float y1, float x2, float y2);
void lineGl(float x1, float y1, float x2, float y2);
// Side in document pixels of a handle of the given size (constant on screen).
float handleSide(float size, float uiScale, float zoom);
void drawRectController(float x, float y, int kind, float size);
void drawRectControllerTexture(float x, float y, int kind, float size, unsigned texture);
void drawRectUnscaleRev(float x, float y, float w, float h, _rgbaf colour, float lineWidth, float shade);
