// Document settings: canvas-size limits, units, preset backgrounds in RGB and Lab, and a settings
// change that undoes and redoes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/docfixture.h"
#include "files/_options.h"

namespace {

// Checks document settings functions against fixed cases: the canvas-size limit and its refusal
// text under the large-canvas option and tile side, unit conversions with zero or negative
// resolutions, and the background each colour mode and preset gives. The canvas test changes the
// global opt fields and puts them back at its end. The Settings fixture wraps the document's undo
// history: undo calls it with the index of the last record and true, redo with num and false. The
// last test uses these to show that a settings change, even one between the two Lab modes, is one
// undoable step.
TEST(CanvasSize, LimitsAndTheirTexts) {
  // Saved so the end of the test can restore the global options; EXPECT failures do not stop the
  // loop, so the restore still runs.
  const bool large = opt.largeCanvas;
  const int tile = opt.tileSize;
  struct Case {
    bool largeOption;
    int tileSide, w, h;
    const wchar_t* refusal;  // null: allowed
  } cases[] = {
      {false, 128, 8, 7000, nullptr},
      {false, 128, 7000, 8, nullptr},
      {false, 128, 7, 100, L"Canvas size must be from 8 to 7000 pixels"},
      {false, 128, 100, 7001, L"Canvas size must be from 8 to 7000 pixels"},
      {false, 128, 0, -5, L"Canvas size must be from 8 to 7000 pixels"},
      {true, 128, 30000, 30000, nullptr},
      {true, 128, 30001, 50, L"Canvas size must be from 8 to 30000 pixels"},
      {true, 128, 50, 7, L"Canvas size must be from 8 to 30000 pixels"},
      {true, 64, 7001, 100, L"Canvas size must be from 8 to 7000 pixels"},  // small tiles keep the small limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    opt.largeCanvas = c.largeOption;
    opt.tileSize = c.tileSide;
    std::wstring message = L"untouched";
    // The message starts as "untouched", so an allowed size must leave it alone and a refused one
    // must overwrite it; with the large option on but tile side 64, 7001 is refused with the 7000
    // text.
    EXPECT_EQ(tooLargeCanvas(c.w, c.h, message), c.refusal != nullptr);
    EXPECT_EQ(message, c.refusal ? c.refusal : L"untouched");
  }
  opt.largeCanvas = large;
  opt.tileSize = tile;
}

TEST(Units, ConversionsAndAZeroResolution) {
  EXPECT_FLOAT_EQ(convertSmToPixels(1, 300, 300), 1.0f);
  EXPECT_FLOAT_EQ(convertSmToPixels(2, 300, 300), 25.4f);
  EXPECT_FLOAT_EQ(convertSmToPixels(0, 300, 300), 300.0f);
  EXPECT_FLOAT_EQ(convertSmToPixelsP(3, 50, 72, 200), 25.0f);
  // Unit 2 gives 25.4 from both functions, so the extra argument of 200 does not change it for
  // that unit.
  EXPECT_FLOAT_EQ(convertSmToPixelsP(2, 300, 300, 200), 25.4f);
  EXPECT_FLOAT_EQ(convertPixelsToSm(1, 1, 300), 300.0f);
  EXPECT_FLOAT_EQ(convertPixelsToSm(2, 25.4f, 300), 300.0f);
  EXPECT_FLOAT_EQ(convertSmToPixels(7, 123, 300), 123.0f);  // unknown unit: unchanged
  // A resolution or reference of 0 never divides.
  for (float dpi : {0.0f, -72.0f}) {
    EXPECT_EQ(convertSmToPixels(1, 300, dpi), 0.0f);
    EXPECT_EQ(convertSmToPixels(2, 300, dpi), 0.0f);
  }
  EXPECT_EQ(convertSmToPixelsP(3, 50, 72, 0), 0.0f);
  // A resolution edit keeps the physical size; an old resolution of 0 or no number leaves it.
  EXPECT_FLOAT_EQ(rescaleForDpiEdit(100, 144, L"72"), 200.0f);
  EXPECT_FLOAT_EQ(rescaleForDpiEdit(100, 144, L"0"), 100.0f);
  EXPECT_FLOAT_EQ(rescaleForDpiEdit(100, 144, L""), 100.0f);
  EXPECT_FLOAT_EQ(rescaleForDpiEdit(100, 0, L"72"), 100.0f);
  // A subnormal old resolution must still give a finite size.
  EXPECT_TRUE(std::isfinite(rescaleForDpiEdit(100, 144, L"1e-320")));
}

class Settings : public DocTest {
 protected:
  _ctrlz& H() { return D().undoHistory; }
  void undo() { H().undo(H().num - 1, true); }
  void redo() { H().undo(H().num, false); }
  // Only mode, preset and background colour are set, with alpha 255; every other field keeps
  // _docset's defaults.
  static _docset set(int mode, int preset, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0) {
    _docset s;
    s.colorMode = mode;
    s.bgPreset = preset;
    s.bgColor[0] = r, s.bgColor[1] = g, s.bgColor[2] = b, s.bgColor[3] = 255;
    return s;
  }
  void expectBg(uint8_t r, uint8_t g, uint8_t b) {
    EXPECT_EQ(D().bgColor[0], r);
    EXPECT_EQ(D().bgColor[1], g);
    EXPECT_EQ(D().bgColor[2], b);
  }
};

TEST_F(Settings, PresetBackgroundsInRgbAndLab) {
  makeDoc(16, 16, 1);
  struct Case {
    int mode, preset;
    uint8_t r, g, b;
  } cases[] = {
      {1, 0, 255, 128, 128}, {1, 1, 0, 128, 128}, {2, 0, 255, 128, 128}, {2, 1, 0, 128, 128},
      {0, 0, 255, 255, 255}, {0, 1, 0, 0, 0},     {0, 2, 10, 20, 30},    {1, 2, 10, 20, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.preset));
    // Each case passes the colour 10, 20, 30. Only preset 2 keeps it; presets 0 and 1 give white
    // or black in mode 0, and 255 or 0 with 128, 128 in modes 1 and 2.
    D().confirmDocSet(set(c.mode, c.preset, 10, 20, 30), true);
    expectBg(c.r, c.g, c.b);
    EXPECT_EQ(D().colorMode, c.mode);
    EXPECT_EQ(D().isColorModeLAB(), c.mode != 0);
    // the underlayer shows the background at once
    EXPECT_EQ(D().underlayer[0], c.r);
    // The first byte and the last pixel's third byte of the 16 by 16 underlayer show that both
    // ends of the buffer were refilled.
    EXPECT_EQ(D().underlayer[(16 * 16 - 1) * 4 + 2], c.b);
  }
  // The settings read back must be those of the last case, mode 1 with preset 2.
  _docset out;
  equateDocsets(&out);
  EXPECT_EQ(out.colorMode, 1);
  EXPECT_EQ(out.bgPreset, 2);
  EXPECT_EQ(out.bgColor[1], 20);
}

TEST_F(Settings, AChangeIsOneUndoStep) {
  makeDoc(16, 16, 1);
  put(L(0), 3, 3, 40, 50, 60, 255);
  const int before = H().num;
  // Nothing changed: nothing recorded.
  D().changeDocSet(set(0, 0, 255, 255, 255), true, false);
  EXPECT_EQ(H().num, before);
  EXPECT_EQ(D().modifiedState, 0);

  D().changeDocSet(set(0, 2, 10, 20, 30), true, false);
  EXPECT_EQ(H().num, before + 1);
  EXPECT_EQ(D().modifiedState, 2);
  expectBg(10, 20, 30);
  EXPECT_EQ(D().bgPreset, 2);
  EXPECT_EQ(D().underlayer[0], 10);
  EXPECT_EQ(D().lbundle.arr, std::vector<int32_t>{D().CL});

  undo();
  expectBg(255, 255, 255);
  EXPECT_EQ(D().bgPreset, 0);
  EXPECT_EQ(D().underlayer[0], 255);
  redo();
  expectBg(10, 20, 30);
  EXPECT_EQ(D().bgPreset, 2);

  // Between the two Lab variants no pixel changes, but the step is recorded and undoes.
  D().confirmDocSet(set(1, 0), false);
  const int n = H().num;
  D().changeDocSet(set(2, 1), true, true);
  EXPECT_EQ(H().num, n + 1);
  EXPECT_EQ(H().buf[n].type, CTRLZ_DOC_SETTINGS);
  EXPECT_EQ(D().colorMode, 2);
  expectBg(0, 128, 128);
  const uint8_t* p = L(0).pixelAt(3, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[2], 60);
  undo();
  EXPECT_EQ(D().colorMode, 1);
  expectBg(255, 128, 128);
}

}  // namespace
