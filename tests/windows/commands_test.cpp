// Colour and brush commands: linked gradient stops, black and white, the brush colour in both
// copies and the partner, bristle gradient positions, slider colour bars; new brushes and their
// places, the arrangement repair, the eraser search, the dab angle and the click dab's seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "library/_brgroups.h"
#include "library/_gradientmini.h"
#include "platform/_globalFUNC.h"
#include "platform/_wacom.h"
#include "support/testsupport.h"
#include "ui/uiworld.h"
#include "windows/_collib.h"
#include "windows/_commands.h"

using tstest::UiWorld;

namespace {

// Builds a stop with the given link byte and colour channels in 0..1, and a fixed alpha of 0.5 and
// position of 0.3, so the link test can check that these two values never change.
_gradstop stop(uint8_t link, float r, float g, float b) {
  _gradstop s;
  s.link = link, s.r = r, s.g = g, s.b = b, s.a = 0.5f, s.position = 0.3f;
  return s;
}

// The float channels are truncated to bytes before RGB2HSV (0.6 * 255 gives 153), so the
// comparisons against these values use tolerances.
_hsb hsbOf(const _gradstop& s) {
  _hsb h;
  RGB2HSV(h, _rgba{uint8_t(s.r * 255), uint8_t(s.g * 255), uint8_t(s.b * 255), 255});
  return h;
}

// A list of brushes in category 0 for the brush commands.
struct BrushList {
  // Replaces the global brush list with n fresh brushes, all in category 0 and with arrangeIndex
  // equal to their index. It also resets the current brush, the eraser choice and the recent
  // strip. With n = 0 the brush pointer is null.
  explicit BrushList(int n) {
    brushf.clear();
    for (int i = 0; i < n; i++) {
      _brush& b = brushf.emplace_back();
      b.init();
      b.ownIndex = i;
      b.category = 0;
      b.arrangeIndex = i;
      b.displayName = L"Brush " + std::to_wstring(i);
    }
    numberOfBrushes = n;
    currentBrush = 0;
    brush = n ? &brushf[0] : nullptr;
    cureraser = -1;
    recbru.brushes.clear();
    // two categories, in folders "Basic" and "Second", shown in that order
    brgroups.clear();
    for (const wchar_t* folder : {L"Basic", L"Second"}) {
      _brushgroup& g = brgroups.categories.emplace_back();
      g.dirName = folder;
      // Each group's arrange value is its position, so "Basic" is 0 and "Second" is 1.
      g.arrange = int32_t(brgroups.categories.size() - 1);
    }
    brgroups.count = 2;
  }
  // Clears the globals so that a later test never sees these brushes, or a brush pointer into the
  // cleared vector.
  ~BrushList() {
    brgroups.clear();
    brushf.clear();
    brush = nullptr;
    numberOfBrushes = 0;
    recbru.brushes.clear();
  }
};

}  // namespace

// ---- Colours ----

TEST(ColourCommands, LinkBytesTakeTheirChannelsAndKeepAlphaAndPosition) {
  const _rgba mainRgb{200, 40, 40, 255};    // hue 0, saturation 0.8, brightness 0.784
  const _rgba secondRgb{40, 40, 120, 255};  // hue 240, saturation 0.667, brightness 0.47
  _hsb m, s;
  RGB2HSV(m, mainRgb);
  RGB2HSV(s, secondRgb);
  const _gradstop base = stop(0, 0.2f, 0.6f, 0.4f);  // hue 150, saturation 0.667, brightness 0.6
  const _hsb b = hsbOf(base);
  struct Case {
    uint8_t link;
    bool hue, sat, bri;
    bool second;
  };
  // Each row is link, hue, saturation, brightness, second. Links 1 to 6 take hue; hue and
  // saturation; hue and brightness; saturation; saturation and brightness; brightness, all from
  // the main colour. Links 11 to 16 repeat that pattern from the second colour. Links 8, 9, 10, 18
  // and 200 take nothing.
  const Case cases[] = {{1, 1, 0, 0, 0},  {2, 1, 1, 0, 0},  {3, 1, 0, 1, 0},  {4, 0, 1, 0, 0},
                        {5, 0, 1, 1, 0},  {6, 0, 0, 1, 0},  {11, 1, 0, 0, 1}, {12, 1, 1, 0, 1},
                        {13, 1, 0, 1, 1}, {14, 0, 1, 0, 1}, {15, 0, 1, 1, 1}, {16, 0, 0, 1, 1},
                        {8, 0, 0, 0, 0},  {9, 0, 0, 0, 0},  {10, 0, 0, 0, 0}, {18, 0, 0, 0, 0},
                        {200, 0, 0, 0, 0}};
  // Every case starts again from base, so one link's result cannot leak into the next. The
  // tolerances of 3 degrees and 0.02 absorb the byte truncation in hsbOf.
  for (const Case& c : cases) {
    _gradstop st = base;
    st.link = c.link;
    applyStopLink(st, mainRgb, secondRgb);
    const _hsb ref = c.second ? s : m;
    const _hsb got = hsbOf(st);
    EXPECT_NEAR(got.h, c.hue ? ref.h : b.h, 3) << int(c.link);
    EXPECT_NEAR(got.s, c.sat ? ref.s : b.s, 0.02) << int(c.link);
    EXPECT_NEAR(got.b, c.bri ? ref.b : b.b, 0.02) << int(c.link);
    EXPECT_FLOAT_EQ(st.a, 0.5f);
    EXPECT_FLOAT_EQ(st.position, 0.3f);
  }
  // Links 7 and 17 take the whole colour: red becomes the main colour's 200/255, and blue becomes
  // the second colour's 120/255.
  _gradstop whole = base;
  whole.link = 7;
  applyStopLink(whole, mainRgb, secondRgb);
  EXPECT_FLOAT_EQ(whole.r, 200 / 255.0f);
  whole.link = 17;
  applyStopLink(whole, mainRgb, secondRgb);
  EXPECT_FLOAT_EQ(whole.b, 120 / 255.0f);
  _gradstop fixed = base;
  applyStopLink(fixed, mainRgb, secondRgb);
  // memcmp compares the whole struct byte for byte, so link 0 must leave even padding as copied
  // from base.
  EXPECT_EQ(std::memcmp(&fixed, &base, sizeof fixed), 0) << "link 0 is a fixed colour";
}

TEST(ColourCommands, WhileTheGradientLibraryIsHiddenOnlyTheBrushGradientFollows) {
  UiWorld u;
  BrushList list(1);
  grmini.assign(1, _gradientmini());
  // Both first stops use link 7, the whole main colour, so red 255 reads back as 1.0 and green 128
  // as 128/255.
  grmini[0].stops[0] = stop(7, 0, 0, 0);
  brushf[0].gradient.stops[0] = stop(7, 0, 0, 0);
  maincolor = {255, 128, 0, 255};
  maintool = TOOL_BRUSH;
  // With window 13 hidden, only the brush gradient is expected to follow. Once it is shown, the
  // library gradient takes green 128/255 as well.
  wnd[13].visible = 0;
  setGradsMiniWithMaincolor(false);
  EXPECT_FLOAT_EQ(brushf[0].gradient.stops[0].r, 1.0f);
  EXPECT_FLOAT_EQ(grmini[0].stops[0].r, 0.0f) << "the library gradients stay";
  wnd[13].visible = 1;
  setGradsMiniWithMaincolor(false);
  EXPECT_FLOAT_EQ(grmini[0].stops[0].g, 128 / 255.0f);
  grmini.clear();
}

TEST(ColourCommands, TheBrushItsCopiesAndItsPaintingPartnerTakeTheColour) {
  UiWorld u;
  BrushList list(2);
  // Brush 0 paints along with brush 1 and carries paint, so one setBrushColor call should reach
  // both brushes and the carried dirtyColor.
  brushf[0].doubleBrushOn = true;
  brushf[0].partnerIndex = 1;
  brushf[0].dirty = true;
  setBrushColor(10, 20, 30);
  for (int i = 0; i < 2; i++) {
    const _brush& b = brushf[size_t(i)];
    // The colour channels keep the 0..255 values as given, while alpha is set to 1.0.
    EXPECT_FLOAT_EQ(b.baseColor[0], 10) << i;
    EXPECT_FLOAT_EQ(b.curColor[2], 30) << i;
    EXPECT_FLOAT_EQ(b.baseColor[3], 1.0f) << i;
    EXPECT_FLOAT_EQ(b.curColor[3], 1.0f) << i;
  }
  EXPECT_FLOAT_EQ(brushf[0].dirtyColor[1], 20) << "the carried paint follows";
  EXPECT_EQ(brush, &brushf[0]);
  brushf[0].doubleBrushOn = false;
  setBrushColor(1, 2, 3);
  // With doubleBrushOn cleared, the call reaches only brush 0, and brush 1 keeps red 10 from the
  // first call.
  EXPECT_FLOAT_EQ(brushf[1].baseColor[0], 10) << "a partner that does not paint along keeps its colour";
}

TEST(ColourCommands, BristlesSampleTheBrushGradientByTheirPlace) {
  // The value grows with the squared distance from the centre: an offset of 200 gives 40000 times
  // the factor over 160000. Passing true multiplies it by 2.4, a last argument of 40 makes the
  // divisor 640000 instead, and the result never exceeds 1.0. With a first argument of 1 the
  // result is 0 at 160 and 0.5 at 160 + 0.707 * 512.
  EXPECT_FLOAT_EQ(bristleGradientT(0, 512, 512, false, -1), 0.01f) << "the centre";
  EXPECT_FLOAT_EQ(bristleGradientT(0, 512 + 200, 512, false, -1), 40000 * 0.6103515625f / 160000);
  EXPECT_FLOAT_EQ(bristleGradientT(0, 512 + 200, 512, true, -1), 2.4f * 40000 * 0.6103515625f / 160000);
  EXPECT_FLOAT_EQ(bristleGradientT(0, 0, 0, false, -1), 1.0f) << "capped";
  EXPECT_FLOAT_EQ(bristleGradientT(0, 512 + 200, 512, true, 40), 2.4f * 40000 * 0.6103515625f / 640000);
  EXPECT_FLOAT_EQ(bristleGradientT(1, 160, 0, false, -1), 0);
  EXPECT_FLOAT_EQ(bristleGradientT(1, 160 + 0.707f * 512, 700, false, -1), 0.5f);
}

TEST(ColourCommands, BlackAndWhiteToggleAndBack) {
  UiWorld u;
  BrushList list(1);
  // Uses a fresh document array so that colorMode starts at its default; cd = 1 selects slot 1.
  // The array is deleted and nulled at the end so later tests see no document.
  delete[] doc;
  doc = new _DOCUMENT[DOC_SLOTS];
  cd = 1;
  const _rgbaf pair[2] = {{200, 10, 10, 255}, {5, 90, 7, 255}};
  // Exact float equality works here because the toggle assigns whole values.
  auto is = [](const _rgbaf& c, float r, float g, float b) { return c.r == r && c.g == g && c.b == b; };
  maincolor = pair[0], secondcolor = pair[1];
  // The first toggle keeps the current pair and sets black and white; the second toggle puts the
  // kept pair back.
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(maincolor, 0, 0, 0));
  EXPECT_TRUE(is(secondcolor, 255, 255, 255));
  EXPECT_FLOAT_EQ(brushf[0].baseColor[0], 0) << "the brush paints black";
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(maincolor, 200, 10, 10));
  EXPECT_TRUE(is(secondcolor, 5, 90, 7));
  // From white/black: black/white, and back to the pair saved earlier, not white/black.
  maincolor = {255, 255, 255, 255}, secondcolor = {0, 0, 0, 255};
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(maincolor, 0, 0, 0));
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(maincolor, 200, 10, 10));
  // Black with another second colour stays.
  maincolor = {0, 0, 0, 255}, secondcolor = {1, 2, 3, 255};
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(secondcolor, 1, 2, 3));
  // Lab: black and white are (0, 128, 128) and (255, 128, 128).
  doc[cd].colorMode = 1;
  maincolor = {90, 140, 100, 255}, secondcolor = {30, 128, 128, 255};
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(maincolor, 0, 128, 128));
  EXPECT_TRUE(is(secondcolor, 255, 128, 128));
  toggleBlackwhiteColor();
  EXPECT_TRUE(is(maincolor, 90, 140, 100));
  delete[] doc;
  doc = nullptr;
}

TEST(ColourCommands, SwapExchangesMainAndSecond) {
  UiWorld u;
  BrushList list(1);
  maincolor = {1, 2, 3, 255}, secondcolor = {4, 5, 6, 255};
  // After the swap, prevcolor holds the new main colour (green 5), and brush 0's base colour
  // follows it (blue 6).
  swapMainSecondColor(4);
  EXPECT_EQ(maincolor.r, 4);
  EXPECT_EQ(secondcolor.r, 1);
  EXPECT_EQ(prevcolor.g, 5);
  EXPECT_FLOAT_EQ(brushf[0].baseColor[2], 6);
}

TEST(ColourCommands, SliderBarsRunBetweenTheirEndColours) {
  const _rgbaf main{255, 0, 128, 255};
  const _hsb hsb{120, 0.5f, 0.8f};
  _rgbaf l, r;
  // Bar 166 runs red from 0 to 1 while keeping the main colour's other channels, scaled to 0..1
  // (blue 128/255). Bar 167 does the same for green. Bars 170 and 171 run saturation and
  // brightness of the given hue.
  ASSERT_TRUE(colourBarEnds(166, main, hsb, false, l, r));
  EXPECT_FLOAT_EQ(l.r, 0);
  EXPECT_FLOAT_EQ(r.r, 1);
  EXPECT_FLOAT_EQ(l.b, 128 / 255.0f);
  ASSERT_TRUE(colourBarEnds(167, main, hsb, false, l, r));
  EXPECT_FLOAT_EQ(l.g, 0);
  EXPECT_FLOAT_EQ(r.g, 1);
  EXPECT_FLOAT_EQ(r.r, 1);
  ASSERT_TRUE(colourBarEnds(170, main, hsb, false, l, r));
  EXPECT_FLOAT_EQ(l.r, l.g) << "no saturation is grey";
  EXPECT_GT(r.g, r.r) << "full saturation of hue 120 is green";
  ASSERT_TRUE(colourBarEnds(171, main, hsb, false, l, r));
  EXPECT_FLOAT_EQ(l.r + l.g + l.b, 0) << "no brightness is black";
  EXPECT_FALSE(colourBarEnds(169, main, hsb, false, l, r)) << "hue is drawn column by column";
  EXPECT_FALSE(colourBarEnds(12, main, hsb, false, l, r));
}

TEST(ColourCommands, LabAndRgbConversionsRoundTrip) {
  const uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 60}, {10, 200, 90}, {128, 128, 128}};
  for (const auto& c : colours) {
    uint8_t lab[3], back[3];
    // The mode argument 1 is passed in both directions. Each channel must come back within 3, and
    // white must give L = 255 with a near the neutral 128.
    _mlab::rgbToLabBytes(1, c, lab);
    _mlab::labToRgbBytes(1, lab, back);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(back[k], c[k], 3) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
  }
  uint8_t lab[3];
  const uint8_t white[3] = {255, 255, 255};
  _mlab::rgbToLabBytes(1, white, lab);
  EXPECT_EQ(lab[0], 255);
  EXPECT_NEAR(lab[1], 128, 1);
}

// ---- Brushes ----

TEST(BrushCommands, ArrangementNumbersBecomeDense) {
  BrushList list(5);
  const int cat[5] = {0, 1, 0, 0, 1};
  const int arr[5] = {0, 7, 0, 5, 7};
  for (int i = 0; i < 5; i++) brushf[size_t(i)].category = cat[i], brushf[size_t(i)].arrangeIndex = arr[i];
  // Arrangement numbers are renumbered 0..n-1 within each category, keeping their order. Ties go
  // by list index: brush 0 comes before brush 2 at 0, and brush 1 before brush 4 at 7.
  correctBrushesArrange();
  // Category 0: 0, 0, 5 -> 0, 1, 2; category 1: 7, 7 -> 0, 1.
  EXPECT_EQ(brushf[0].arrangeIndex, 0);
  EXPECT_EQ(brushf[2].arrangeIndex, 1);
  EXPECT_EQ(brushf[3].arrangeIndex, 2);
  EXPECT_EQ(brushf[1].arrangeIndex, 0);
  EXPECT_EQ(brushf[4].arrangeIndex, 1);
}

TEST(BrushCommands, TheEraserSearchPrefersTheRecentStripThenAValidChoiceThenNames) {
  struct Case {
    const char* what;
    int earlier;
    std::vector<int> recent;
    int named;     // brush named "Eraser sharp", -1 none
    int expected;
  };
  // Brushes 1 and 3 erase; categories: 0, 0, 1, 1 (category 1 is the second tab).
  const Case cases[] = {
      {"a valid earlier eraser stays", 1, {}, 2, 1},
      {"the recent strip wins", 1, {0, 3}, 2, 3},
      {"a name with Eraser sharp", -1, {}, 2, 2},
      {"the eraser of the second tab", -1, {}, -1, 3},
      {"an earlier eraser out of range", 9, {}, -1, 3},
      {"slot 0 is checked too", 0, {}, -1, 0},
  };
  for (const Case& c : cases) {
    // Each case builds a fresh list, so renames and category changes from one case never reach the
    // next.
    BrushList list(4);
    brushf[1].eraser = brushf[3].eraser = true;
    brushf[2].category = brushf[3].category = 1;
    if (c.named >= 0) brushf[size_t(c.named)].displayName = L"Eraser sharp 2";
    cureraser = c.earlier;
    recbru.brushes = c.recent;
    findEraserBrush();
    EXPECT_EQ(cureraser, c.expected) << c.what;
  }
  // A free slot is no eraser; with no brushes at all nothing is chosen.
  {
    BrushList list(2);
    // Category -1 marks brush 0 as a free slot. With no eraser at all, the search is expected to
    // settle on the last entry, index 1.
    brushf[0].category = -1;
    cureraser = 0;
    findEraserBrush();
    EXPECT_EQ(cureraser, 1) << "the last entry when nothing erases";
  }
  {
    UiWorld u;
    // With zero brushes, changeBrushToEraser must leave both cureraser and the tool unchanged.
    BrushList none(0);
    cureraser = -1;
    maintool = TOOL_HAND;
    changeBrushToEraser();
    EXPECT_EQ(cureraser, -1);
    EXPECT_EQ(maintool, TOOL_HAND) << "no brushes, no switch";
  }
}

TEST(BrushCommands, TheDabAngleIsTheBrushAngleUnlessAPenSourceDrivesIt) {
  BrushList list(1);
  _wacom tablet;
  _wacom* saved = wacom;
  // A local tablet stands in for the global pointer, which is restored at the end of the test.
  wacom = &tablet;
  tablet.tiltDirection = 1.25f, tablet.rotation = 0.5f;
  _brush& B = brushf[0];
  B.angle.max = 30, B.angleB.max = 15;
  for (_control& c : B.controls) c.off = false, c.useTiltDirection = c.useRotation = c.useDirection = false;
  // With every pen source cleared, the angle is fixed. With angle.max 30 and angleB.max 15, the
  // expected value is π plus 45 degrees in radians.
  EXPECT_FLOAT_EQ(getBrushAngle(), float(M_PI + 45 * M_PI / 180));
  B.controls[9].useTiltDirection = true;
  // Tilt direction on control 9 gives 1.25. Adding rotation on control 10 sums to 1.25 + 0.5 =
  // 1.75. Switching control 9 off leaves only the rotation, 0.5.
  EXPECT_FLOAT_EQ(getBrushAngle(), 1.25f);
  B.controls[10].useRotation = true;
  EXPECT_FLOAT_EQ(getBrushAngle(), 1.75f);
  B.controls[9].off = true;
  EXPECT_FLOAT_EQ(getBrushAngle(), 0.5f);
  B.controls[10].useRotation = false;
  B.controls[10].useDirection = true;  // the stroke direction: no pen angle, but not fixed either
  EXPECT_FLOAT_EQ(getBrushAngle(), 0.0f);
  wacom = saved;
}

TEST(BrushCommands, AClickDabSeedNeverDividesByZeroAndReplaysItsStoredSeed) {
  // When the first argument is false, the stored seed 1234 comes back untouched. When it is true,
  // the third argument is the modulus: 0 gives 0, and 1000 keeps the result in [0, 1000).
  EXPECT_EQ(clickDabSeed(false, 1234, 1700000000), 1234);
  strokeSrand(7);
  const int32_t a = clickDabSeed(true, 0, 0);
  EXPECT_EQ(a, 0) << "anything modulo 1";
  strokeSrand(7);
  const int32_t b = clickDabSeed(true, 0, 1000);
  EXPECT_GE(b, 0);
  EXPECT_LT(b, 1000);
  strokeSrand(7);
  EXPECT_EQ(clickDabSeed(true, 0, 1000), b) << "the program's generator, seeded, repeats";
}

TEST(BrushCommands, ANewBrushGoesBelowTheCurrentOneOrFirstIntoTheRememberedFolder) {
  UiWorld u;
  tstest::TempProfile profile;
  // The temporary profile gets a Basic settings folder so that new brushes have a directory to go
  // into.
  std::filesystem::create_directories(profile.profile() / "Brush/Settings/Basic");
  BrushList list(4);
  for (int i = 0; i < 4; i++) brushf[size_t(i)].relativePath = L"Basic/b" + std::to_wstring(i);
  // Group 0 is current, with no remembered folder and no selected brushes, so the plain placement
  // rule applies first.
  irf->curGroup = 0;
  brtool.selFolder = -1, brtool.brbundle.clear();
  // Plain: below the current brush, the ones below move down.
  currentBrush = 1;
  createNewBrush1(false);
  ASSERT_EQ(currentBrush, 4);
  EXPECT_EQ(brushf[4].arrangeIndex, 2);
  EXPECT_EQ(brushf[2].arrangeIndex, 3);
  EXPECT_EQ(brushf[3].arrangeIndex, 4);
  EXPECT_EQ(brushf[0].arrangeIndex, 0);
  EXPECT_EQ(brushf[4].category, 0);
  EXPECT_EQ(brushf[4].relativePath.rfind(L"Basic/", 0), 0u);
  // No .dat file may exist yet at the new brush's path.
  EXPECT_FALSE(std::filesystem::exists(wstringToString(brushf[4].brushFilePath(L".dat")))) << "no file overwritten";
  // A remembered folder in the same category takes the new brush first.
  brushf[0].isFolder = true;  // arrange 0
  brtool.selFolder = 0;
  currentBrush = 3;  // arrange 4, no folder
  // Brush 5 goes into folder 0 at arrange 1, straight after the folder, rather than below current
  // brush 3.
  createNewBrush1(false);
  EXPECT_EQ(currentBrush, 5);
  EXPECT_EQ(brushf[5].folderIndex, 0);
  EXPECT_EQ(brushf[5].arrangeIndex, 1);
  EXPECT_EQ(brushf[1].arrangeIndex, 2) << "the brushes below move down by one";
  // A new folder made from three selected brushes takes the place of the highest of them.
  brtool.selFolder = -1;
  brtool.brbundle = {2, 3, 4};
  currentBrush = 2;
  createNewBrush1(true);
  const int f = currentBrush;
  const int lowest = std::min({brushf[2].arrangeIndex, brushf[3].arrangeIndex, brushf[4].arrangeIndex});
  // A smaller arrangeIndex is higher in the list, so the new folder sits one place above the first
  // of the three selected brushes.
  EXPECT_EQ(brushf[size_t(f)].arrangeIndex + 1, lowest);
  for (int s : {2, 3, 4}) EXPECT_EQ(brushf[size_t(s)].folderIndex, f);
  brtool.brbundle.clear();
  // Every new name is its own.
  EXPECT_NE(brushf[4].relativePath, brushf[5].relativePath);
}

TEST(BrushCommands, ABristleCopyStaysWithinTheBristleSizeLimit) {
  UiWorld u;
  BrushList list(1);
  brushf[0].vorsOn = true;
  // A bristle brush with max size 1800 and limit 3000; after createNewBrush2, both values of brush
  // 0 are expected to be at most 1000.
  brushf[0].size = {1800, 1800, 0, 3000};
  brushf[0].feature = {0.01f, 0.01f, 0, 1};
  createNewBrush2();
  EXPECT_LE(brushf[0].size.max, 1000);
  EXPECT_LE(brushf[0].size.limit, 1000);
}
