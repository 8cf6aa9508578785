// Interface text: widths, the face size rule, the fitting rules and where drawn text lands.
#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <cmath>

#include "render/gltarget.h"

using tstest::GLTarget;
using tstest::InterfaceGlobals;
using tstest::sharedGL;

namespace {

// One DejaVu Sans texture font for the binary, made once the GL context exists.
FTFont* testFont() {
  static FTFont* font = sharedGL().ok() ? createInterfaceFont(findInterfaceFontFile()) : nullptr;
  return font;
}

}  // namespace

#define NEED_FONT()                                                    \
  if (!sharedGL().ok()) GTEST_SKIP() << sharedGL().why();              \
  if (!testFont()) GTEST_SKIP() << "no interface font through fontconfig"

TEST(Text, WidthsOfKnownStrings) {
  NEED_FONT();
  InterfaceGlobals g(testFont());
  irf->currentWindow = 3;
  EXPECT_EQ(getTextLengthW(L""), 0.0f);
  EXPECT_EQ(getTextLengthW_Advance(L""), 0.0f);
  const float layer = getTextLengthW(L"Layer 1");
  // DejaVu Sans at 13 pixels: "Layer 1" is a little under 50 pixels wide.
  EXPECT_GT(layer, 40);
  EXPECT_LT(layer, 55);
  EXPECT_LT(getTextLengthW(L"iiii"), getTextLengthW(L"WWWW"));
  // A trailing space counts as 3 on top of the text before it.
  EXPECT_NEAR(getTextLengthW(L"Layer 1 "), layer + 3, 0.01f);
  EXPECT_NEAR(getTextLengthW(L" "), 3, 0.01f);
  // The advance runs to the pen position after the last glyph, past its ink.
  EXPECT_GE(getTextLengthW_Advance(L"Layer 1"), layer);
  EXPECT_NEAR(getTextLengthW_Advance(L"Layer 1 "), getTextLengthW_Advance(L"Layer 1") +
                                                        getTextLengthW_Advance(L" "), 0.5f);
  // Widths are in window units: at scale 2 the face doubles and the width is divided back.
  irf->uiScale = 2;
  EXPECT_NEAR(getTextLengthW(L"Layer 1"), layer, 1.5f);
  // Window indices outside 0..79 measure with a clamped window instead of indexing out of range.
  irf->currentWindow = -1;
  EXPECT_NEAR(getTextLengthW(L"Layer 1"), layer, 1.5f);
  irf->currentWindow = 500;
  EXPECT_NEAR(getTextLengthW(L"Layer 1"), layer, 1.5f);
}

TEST(Text, FaceSizeSixIsRaisedToSevenExceptUnscaled) {
  NEED_FONT();
  InterfaceGlobals g(testFont());
  irf->currentWindow = 0;
  struct {
    float scale, fontSize;
    unsigned face;
  } cases[] = {{1, 13, 13}, {0.5f, 13, 7}, {1, 6.9f, 7}, {1, 6, 7}, {1, 5.9f, 5}, {2, 13, 26},
               {1.5f, 10, 15}};
  for (auto c : cases) {
    irf->uiScale = c.scale;
    irf->uiFontSize = c.fontSize;
    getTextLengthW(L"a");
    EXPECT_EQ(testFont()->FaceSize(), c.face) << c.scale << " x " << c.fontSize;
    testFont()->FaceSize(20, 72);
    getTextLengthW_Advance(L"a");
    EXPECT_EQ(testFont()->FaceSize(), c.face) << c.scale << " x " << c.fontSize;
  }
  GLTarget t(32, 32);
  irf->uiScale = 1;
  irf->uiFontSize = 6;
  drawText(0, 10, 1, setColor(1, 1, 1, 1), L"a");
  EXPECT_EQ(testFont()->FaceSize(), 7u);
  drawTextUnscale(0, 10, 1, setColor(1, 1, 1, 1), L"a");
  EXPECT_EQ(testFont()->FaceSize(), 6u);
}

// The fitted text keeps every character up to the one that takes the prefix past the limit.
static void expectShortenedAt(const std::wstring& text, const std::wstring& fitted,
                              const std::wstring& suffix, float limit) {
  ASSERT_GT(fitted.size(), suffix.size());
  ASSERT_EQ(fitted.substr(fitted.size() - suffix.size()), suffix);
  const std::wstring prefix = fitted.substr(0, fitted.size() - suffix.size());
  ASSERT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_GT(getTextLengthW(prefix), limit) << prefix.size();
  EXPECT_LE(getTextLengthW(prefix.substr(0, prefix.size() - 1)), limit) << prefix.size();
}

TEST(Text, FittingRules) {
  NEED_FONT();
  InterfaceGlobals g(testFont());
  irf->currentWindow = 0;
  const std::wstring text = L"Background copy of layer";
  const float w = getTextLengthW(text);
  struct {
    bool one;
    float m1, m2;
    const wchar_t* suffix;
  } rules[] = {{false, 20, 40, L"..."}, {true, 10, 20, L"."}};
  for (auto r : rules) {
    for (float size : {1.0f, 2.0f}) {
      SCOPED_TRACE(testing::Message() << r.suffix << " size " << size);
      // Whole while the drawn width is at most maxWidth - m1.
      EXPECT_EQ(fitText(text, size, w * size + r.m1, r.one), text);
      EXPECT_EQ(fitText(L"", size, 0, r.one), L"");
      // Just past it the text is cut where the prefix passes (maxWidth - m2) / size.
      float maxWidth = w * size + r.m1 - 0.5f;
      expectShortenedAt(text, fitText(text, size, maxWidth, r.one), r.suffix,
                        (maxWidth - r.m2) / size);
      maxWidth = w * size / 2;
      const std::wstring half = fitText(text, size, maxWidth, r.one);
      expectShortenedAt(text, half, r.suffix, (maxWidth - r.m2) / size);
      EXPECT_LT(half.size(), text.size() * 3 / 4);
    }
  }
  // A single "." ends the shortened text, never "...".
  const std::wstring one = fitText(text, 1, w / 2, true);
  EXPECT_NE(one.substr(one.size() - 2), L"..");
  // A width below the margins keeps only the first character.
  EXPECT_EQ(fitText(text, 1, 10, false), L"B...");
}

// Bounding box of the inked pixels (red above a third, so faint antialiasing fringes do not
// count): x0, y0, x1, y1 inclusive; x0 > x1 when nothing is inked.
static void litBox(const GLTarget& t, int box[4]) {
  box[0] = t.width(), box[1] = t.height(), box[2] = -1, box[3] = -1;
  for (int y = 0; y < t.height(); y++)
    for (int x = 0; x < t.width(); x++)
      if (t.at(x, y)[0] > 85) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
}

TEST(Text, DrawnTextSitsOnItsBaselineInItsWidth) {
  NEED_FONT();
  InterfaceGlobals g(testFont());
  GLTarget t(200, 100);
  irf->currentWindow = 0;
  const std::wstring text = L"Hello";
  const float w = getTextLengthW(text);
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    irf->uiScale = scale;
    t.clear(0, 0, 0, 0.5f);
    drawText(10.4f, 30.7f, 1, setColor(1, 1, 1, 1), text);
    t.read();
    int b[4];
    litBox(t, b);
    // The origin is trunc(x S), trunc(y S); capitals rise about 0.73 em above the baseline.
    const int ox = static_cast<int>(10.4f * scale), oy = static_cast<int>(30.7f * scale);
    const float em = 13 * scale;
    EXPECT_NEAR(b[0], ox + 1 * scale, 2);
    EXPECT_NEAR(b[2] + 1, ox + w * scale, 2 * scale);
    EXPECT_NEAR(b[3], oy - 1, 1.5);  // no descenders in "Hello"
    EXPECT_NEAR(b[1], oy - 0.73f * em, 2 * scale);
    EXPECT_NEAR(t.at(b[0] + 1, (b[1] + b[3]) / 2)[3], 128, 1);  // target alpha kept
  }
  // A half-transparent colour draws half-bright ink; the measure pass draws nothing.
  irf->uiScale = 1;
  t.clear(0, 0, 0, 0);
  notRealDrawFl = true;
  drawText(10, 30, 1, setColor(1, 1, 1, 1), text);
  drawTextFit(10, 30, 1, setColor(1, 1, 1, 1), text, 100);
  notRealDrawFl = false;
  t.read();
  int b[4];
  litBox(t, b);
  EXPECT_GT(b[0], b[2]);
}

TEST(Text, FittedTextIsDrawnShortened) {
  NEED_FONT();
  InterfaceGlobals g(testFont());
  GLTarget t(300, 60);
  irf->currentWindow = 0;
  const std::wstring text = L"Background copy of layer";
  const float maxWidth = getTextLengthW(text) / 2;
  drawTextFit(5, 30, 1, setColor(1, 1, 1, 1), text, maxWidth);
  t.read();
  int b[4];
  litBox(t, b);
  EXPECT_NEAR(b[2] + 1, 5 + getTextLengthW(fitText(text, 1, maxWidth, false)), 2);
  EXPECT_LT(b[2], 5 + maxWidth + 5);
}
