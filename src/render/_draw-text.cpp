// Interface text with the windows' texture fonts, and the modal progress bar.
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>

#include <FTGL/ftgl.h>

#include "platform/_globalFUNC.h"
#include "render/_draw.h"
#include "render/_drawtrace.h"
#include "render/_glwindow.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"

static constexpr int kLastWindow = WND_COUNT - 1;

static int clampWindow(int w) { return w < 0 ? 0 : (w > kLastWindow ? kLastWindow : w); }

static FTFont* windowFont(int w) { return wnd ? wnd[w].font : nullptr; }

// Changing the face size rebuilds the glyph textures, so it is only done on a real change.
static void setFaceSize(FTFont* font, unsigned size) {
  if (font->FaceSize() != size) font->FaceSize(size, 72);
}

static unsigned scaledFaceSize(float s) {
  const float base = irf ? irf->uiFontSize : 12.0f;
  int size = static_cast<int>(s * base);
  if (size == 6) size = 7;
  return size < 1 ? 1u : static_cast<unsigned>(size);
}

float getTextLengthW(const std::wstring& text) {
  const int w = clampWindow(irf ? irf->currentWindow : 0);
  FTFont* font = windowFont(w);
  if (!font || text.empty()) return 0;
  const float s = Scale(w);
  setFaceSize(font, scaledFaceSize(s));
  // A trailing space stands for 3 units. The font's box of a text ending in a space already
  // reaches to the space's pen position, so the space is left out of the box it is added to.
  const bool trailingSpace = text.back() == L' ';
  const int len = static_cast<int>(text.size()) - (trailingSpace ? 1 : 0);
  float width = 0;
  if (len > 0) {
    FTBBox box = font->BBox(text.c_str(), len);
    width = std::fabs(box.Upper().Xf() - box.Lower().Xf()) / s;
  }
  return trailingSpace ? width + 3 : width;
}

float getTextLengthW_Advance(const std::wstring& text) {
  const int w = clampWindow(irf ? irf->currentWindow : 0);
  FTFont* font = windowFont(w);
  if (!font) return 0;
  const float s = Scale(w);
  setFaceSize(font, scaledFaceSize(s));
  return font->Advance(text.c_str()) / s;
}

static void renderText(FTFont* font, float tx, float ty, float size, _rgbaf colour,
                       const std::wstring& text) {
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glMyColor4f(colour);
  glEnable(GL_TEXTURE_2D);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  try {
    glTranslatef(tx, ty, 0);
    // The font's y axis points up, the window's down.
    glScalef(size, -size, 1);
    font->Render(text.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
  } catch (...) {
    // The text is simply missing; the matrix and texturing are restored below.
  }
  glPopMatrix();
  glDisable(GL_TEXTURE_2D);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void drawText(float x, float y, float size, _rgbaf colour, const std::wstring& text) {
  if (notRealDrawFl) return;
  if (drawCallTrace) {
    _drawcall c;
    c.kind = "text";
    c.x = x, c.y = y, c.h = size, c.colour = colour, c.text = text;
    traceDraw(c);
    return;
  }
  // A text drawn outside any window is drawn with the first window's font and scale.
  const int w = clampWindow(irf ? irf->currentWindow : 0);
  FTFont* font = windowFont(w);
  if (!font) return;
  const float s = Scale(w);
  setFaceSize(font, scaledFaceSize(s));
  renderText(font, std::trunc(x * s), std::trunc(y * s), size, colour, text);
}

void drawTextUnscale(float x, float y, float size, _rgbaf colour, const std::wstring& text) {
  if (notRealDrawFl) return;
  if (irf && irf->currentWindow < 0) irf->currentWindow = 0;
  const int w = clampWindow(irf ? irf->currentWindow : 0);
  FTFont* font = windowFont(w);
  if (!font) return;
  const int base = static_cast<int>(irf ? irf->uiFontSize : 12.0f);
  setFaceSize(font, base < 1 ? 1u : static_cast<unsigned>(base));
  renderText(font, std::trunc(x), std::trunc(y), size, colour, text);
}

std::wstring fitText(const std::wstring& text, float size, float maxWidth, bool one) {
  const float m1 = one ? 10 : 20, m2 = one ? 20 : 40;
  const wchar_t* suffix = one ? L"." : L"...";
  if (size == 0) return text;
  const float L = maxWidth / size;
  if (!(getTextLengthW(text) > L - m1 / size)) return text;
  std::wstring prefix;
  for (wchar_t c : text) {
    prefix += c;
    if (getTextLengthW(prefix) > L - m2 / size) return prefix + suffix;
  }
  return text;
}

void drawTextFit(float x, float y, float size, _rgbaf colour, const std::wstring& text,
                 float maxWidth) {
  if (notRealDrawFl) return;
  drawText(x, y, size, colour, fitText(text, size, maxWidth, false));
}

void drawTextFit_one(float x, float y, float size, _rgbaf colour, const std::wstring& text,
                     float maxWidth) {
  if (notRealDrawFl) return;
  drawText(x, y, size, colour, fitText(text, size, maxWidth, true));
}

std::string findInterfaceFontFile(const std::string& pattern) {
  std::string file;
  if (!FcInit()) return file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return file;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return file;
}

FTFont* createInterfaceFont(const std::string& file) {
  if (file.empty()) return nullptr;
  auto* font = new FTTextureFont(file.c_str());
  if (font->Error()) {
    delete font;
    return nullptr;
  }
  font->FaceSize(13, 72);
  return font;
}

// ---- Progress ----

double progressFraction(double value, double maximum) {
  const double v = value > 0 ? value : 0;
  if (maximum > 0) return (v < maximum ? v : maximum) / maximum;
  return 1;
}

// The mixing pad saves and loads its own document without a progress display.
static bool quietFileOperation() {
  // pending: the mixing pad's quiet-file flag.
  return false;
}

void drawProgressBar(double value, double maximum, int width, int height,
                     const std::wstring& text) {
  // Frames are always presented on the main thread here, so no frame can be waiting for a
  // present thread.
  if (quietFileOperation()) return;
  const double f = progressFraction(value, maximum);
  int ww = 0, wh = 0;
  currentDrawableSize(ww, wh);
  glViewport(0, 0, ww, wh);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2Dmy(0, ww, wh, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  const int saved = irf ? irf->currentWindow : -1;
  if (irf) irf->currentWindow = WND_TOP_MENU;
  const float s = Scale(irf ? WND_TOP_MENU : -1);
  const float pw = width * s, ph = height * s;
  const float x0 = (ww / 2) / s - pw / 2, y0 = (wh / 2) / s - ph / 2;
  drawRectSimple(x0, y0, pw, ph, themeColour(LIGHTGRAY), 0, 0);
  drawRectSimple(x0, y0, pw, ph, themeColour(BLACK), 1, 0);
  const int k = width / 10;
  const float x1 = x0 + k, y1 = y0 + 50, w1 = pw - 2 * k;
  drawRectSimple(x1, y1, w1, 20, themeColour(GRAY), 0, 0);
  drawRectRamkaGlass(x1, y1, static_cast<float>(f * w1), 20, themeColour(RED), 0.5f, false, 0);
  drawText(x1, y0 + 30, 1.0f, themeColour(BLACK), text);
  if (irf) irf->currentWindow = saved;
  presentCurrentWindow();
}
