// The mixing palette (window 22) over the mixing pad in document 0: its modes and pick mode, a
// press in the pad that picks instead of painting, the six backgrounds that keep the paint, the
// clearing that one undo takes back whole, and the pad pass that gives back the current
// document, the pad's view and the viewport even when it throws.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "render/gltarget.h"  // first: it brings the GL 2.x entry points
#include "support/drawrecorder.h"

#include "document/stackfixture.h"
#include "history/_ctrlz.h"
#include "platform/_messages.h"
#include "ui/uiworld.h"
#include "windows/_commands.h"
#include "windows/_keyboard.h"
#include "windows/_menus.h"
#include "windows/_wnd-palette.h"

namespace {

// Fixture for the palette tests. Before each test, document 0 is set up as a 64 by 48 pad, a
// one-entry keyboard table stands in for the global one, and window WND_PALETTE is created, shown
// and laid out.
class Palette : public StackTest {
 protected:
  tstest::UiWorld u;
  // The global keyboard pointer is taken when the fixture is built, so TearDown can put it back
  // after the test's own table is freed.
  _keyboard* oldKeyb = keyb;

  void SetUp() override {
    StackTest::SetUp();
    build("*A");
    ASSERT_TRUE(doc[0].init(64, 48, 1));
    // An array of one matches the delete[] in TearDown; holdEntry writes its pressed flags into
    // this table.
    keyb = new _keyboard[1];
    keyb->init();
    createWndObj(WND_PALETTE);
    wnd[WND_PALETTE].visible = 1;
    // Lays out the buttons and irf->paletteRect, which the padX and padY helpers and the geometry
    // checks read.
    placePaletteControls(pal());
  }
  void TearDown() override {
    // The table is freed before the old pointer is restored; keyb dangles only between these two
    // lines.
    delete[] keyb;
    keyb = oldKeyb;
    StackTest::TearDown();
  }
  _wnd& pal() { return wnd[WND_PALETTE]; }
  // The pointer is moved to the point before the press and release, so the press arrives where the
  // pointer already stands.
  void clickAt(float x, float y) {
    u.move(x, y);
    u.press(x, y);
    u.release(x, y);
  }
  // Controls are placed again first, so the rectangle read is current after a mode change. Button
  // coordinates are relative to the window. A button at x 10 and 20 wide, in a window at x 400, is
  // clicked at 400 + 10 + 10 = 420.
  void clickButton(int i) {
    placePaletteControls(pal());
    const _button& b = pal().buttons[size_t(i)];
    clickAt(pal().x + b.x + b.w / 2, pal().y + b.y + b.h / 2);
  }
  // The screen point over pad pixel (x, y): the pad is shown one pixel up and left.
  float padX(int x) { return pal().x + irf->paletteRect[0] + float(x) - 1; }
  // Same shift as padX. With the window at y 200, pad pixel row 10 maps to 200 + paletteRect[1] +
  // 9.
  float padY(int y) { return pal().y + irf->paletteRect[1] + float(y) - 1; }
  // Every pixel of the pad's layer, transparent where there is no tile.
  std::vector<uint8_t> padPixels() {
    // Four bytes per pixel, row by row, 64 × 48 × 4 = 12288 bytes in all. A pad with no tiles
    // compares equal to a vector of that many zeros.
    std::vector<uint8_t> v;
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) {
        // pixelAt gives null where the layer has no tile, and that pixel is then read as four
        // zeros.
        const uint8_t* p = doc[0].layers[0].pixelAt(x, y);
        for (int k = 0; k < 4; k++) v.push_back(p ? p[k] : 0);
      }
    return v;
  }
  // Sets or clears the pressed flag of every key bound to shortcut entry e, skipping KEY_NONE
  // slots. The tests use entries 14 and 45, which their case labels call the picker and area-pick
  // keys.
  void holdEntry(int e, bool down) {
    for (uint8_t k : keyb->entries[e].keys.key)
      if (k != KEY_NONE) keyb->pressed[k] = down ? 1 : 0;
  }
};

}  // namespace

// Checks the panel's default place, size and minimum size, the icon on each of the four tool
// buttons, and the pad rectangle. The width of 280 leaves 10 on each side of 300. The height runs
// from the pad's top to 16 above the window's bottom edge.
TEST_F(Palette, IsBuiltWhereAndAsLargeAsAPanelOfItsKind) {
  const _wnd& w = pal();
  EXPECT_EQ(w.x, 400);
  EXPECT_EQ(w.y, 200);
  EXPECT_EQ(w.width, 300);
  EXPECT_EQ(w.height, 300);
  EXPECT_EQ(w.minWidth, 160);
  EXPECT_EQ(w.minHeight, 180);
  ASSERT_EQ(w.buttons.size(), size_t(PAL_BUTTON_COUNT));
  // Pairs of button index and expected icon number; the failure output names the button index.
  const int icons[][2] = {{PAL_PAINT, 37}, {PAL_MIX, 196}, {PAL_CLEAR, 127}, {PAL_PICK, 66}};
  for (const auto& k : icons) EXPECT_EQ(w.buttons[size_t(k[0])].icon, k[1]) << k[0];
  // The pad sits under the tool row, inset from the edges.
  const float* r = irf->paletteRect;
  EXPECT_EQ(r[0], 10);
  EXPECT_EQ(r[1], w.captionHeight + 38);
  EXPECT_EQ(r[2], 280);
  EXPECT_EQ(r[3], 300 - r[1] - 16);
}

// Window 32 is the view menu. Each round makes it visible and measures it again, then clicks its
// VIEW_PALETTE check. Starting hidden, the first click shows the panel and the second hides it.
TEST_F(Palette, TheViewMenuOpensAndClosesThePanel) {
  pal().visible = 0;
  createWndObj(32);
  ASSERT_TRUE(menuItemEnabled(32, VIEW_PALETTE, currentMenuState()));
  for (const bool shown : {true, false}) {
    wnd[32].visible = 1;
    wnd[32].getWidthHeight_draw();
    const _cheack& c = wnd[32].cheacks[VIEW_PALETTE];
    // Clicks 20 in from the check's left edge, at its vertical middle.
    clickAt(wnd[32].x + c.x + 20, wnd[32].y + c.y + c.h / 2);
    EXPECT_EQ(bool(pal().visible), shown);
  }
  EXPECT_EQ(pal().caption, viewMenuName(WND_PALETTE));
}

// Each case is a click sequence and the padMode and pick flag it should leave. The pick button
// flips pick mode and keeps the mode. Paint sets mode 0 and mix sets mode 1, and either one ends
// pick mode. Trace: mix then pick gives mode 1 with pick on.
TEST_F(Palette, PaintAndMixButtonsEndPickModeWhichTheirOwnButtonFlips) {
  const struct {
    std::vector<int> clicks;
    int mode;
    bool pick;
  } cases[] = {
      {{PAL_PICK}, 0, true},
      {{PAL_PICK, PAL_PICK}, 0, false},
      {{PAL_PICK, PAL_PAINT}, 0, false},
      {{PAL_PICK, PAL_MIX}, 1, false},
      {{PAL_MIX, PAL_PICK}, 1, true},
      {{PAL_MIX, PAL_PAINT}, 0, false},
  };
  for (const auto& c : cases) {
    // Resets the state each round, so one case's clicks do not carry into the next.
    irf->mixer.padMode = 0, irf->mixer.autoPick = 0;
    irf->palettePickFl = false;
    for (int b : c.clicks) clickButton(b);
    EXPECT_EQ(irf->mixer.padMode, c.mode) << c.clicks.size() << " clicks, last " << c.clicks.back();
    EXPECT_EQ(irf->mixer.autoPick, c.mode) << "the mix-only mode takes the mixed colour";
    EXPECT_EQ(irf->palettePickFl, c.pick) << c.clicks.size() << " clicks, last " << c.clicks.back();
    placePaletteControls(pal());
    // Exactly one of the three buttons shows pressed: pick while picking, otherwise the one for
    // the current mode.
    EXPECT_EQ(pal().buttons[PAL_PICK].pressed, c.pick);
    EXPECT_EQ(pal().buttons[PAL_PAINT].pressed, c.mode == 0 && !c.pick);
    EXPECT_EQ(pal().buttons[PAL_MIX].pressed, c.mode == 1 && !c.pick);
  }
}

// The pad's shown image is made blue at (10, 10) while its layer is left alone, so a pick can only
// have read what is shown. Each of the four ways must pick that blue without drawing a stroke or
// touching the layer. Each must also leave document 1 current and the mixer inactive.
TEST_F(Palette, APressInThePadPicksInPickModeOrWithThePickerKeyHeld) {
  // The pad shows blue at (10, 10); the pad's layer stays as it is.
  ASSERT_NE(doc[0].renderData, nullptr);
  // Byte offset of pixel (10, 10) in the 64-wide RGBA image: (10 + 640) × 4 = 2600.
  uint8_t* shown = doc[0].renderData + (10 + 64 * 10) * 4;
  shown[0] = 0, shown[1] = 0, shown[2] = 255;
  const std::vector<uint8_t> before = padPixels();
  const struct {
    const char* how;
    bool pickMode;
    int entry;          // shortcut held, -1 none
    bool overCanvas;    // the picker key went down over the canvas, as its command saw it there
  } cases[] = {{"pick mode", true, -1, false},
               {"picker key", false, 14, false},
               {"area-pick key", false, 45, false},
               {"picker key held from the canvas", false, 14, true}};
  for (const auto& c : cases) {
    // Red is set before every case, so only a pick can turn it blue.
    maincolor = _rgbaf{255, 0, 0, 255};
    irf->palettePickFl = c.pickMode;
    if (c.entry >= 0) holdEntry(c.entry, true);
    if (c.overCanvas) {
      // The pointer first stands 20 left of the panel. The tool state is then set as though the
      // picker command had started there, before the pointer moves into the pad.
      u.move(pal().x - 20, pal().y + 100);
      tool = TOOL_COLOR_PICKER;
      irf->toolArg = -2;
    }
    u.move(padX(10), padY(10));
    u.press(padX(10), padY(10));
    // The shortcut is let go between press and release, so the pick must already have happened on
    // the press.
    if (c.entry >= 0) holdEntry(c.entry, false);
    u.release(padX(10), padY(10));
    EXPECT_EQ(maincolor.b, 255) << c.how;
    EXPECT_EQ(maincolor.r, 0) << c.how;
    EXPECT_EQ(cd, 1) << c.how << ": the user's document is current again";
    EXPECT_EQ(irf->mixer.active, 0) << c.how;
    EXPECT_EQ(doc[0].canvas.strokeActive.load(), 0) << c.how << ": no stroke";
    EXPECT_EQ(padPixels(), before) << c.how;
  }
}

// One pixel at (5, 5) is painted. Each of the six background buttons is then pressed in turn. The
// pad's preset, colour and mixer back colour must follow the chosen background, and the underlayer
// must show it at once. The paint, document 1's background and the current document must stay as
// they were.
TEST_F(Palette, TheBackgroundsChangeUnderThePaintAndKeepIt) {
  put(doc[0].layers[0], 5, 5, 10, 200, 30, 255);
  const std::vector<uint8_t> paint = padPixels();
  for (int i = 0; i < 6; i++) {
    clickButton(PAL_BACK_FIRST + i);
    EXPECT_EQ(doc[0].bgPreset, 2) << i;
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(doc[0].bgColor[k], kPadBackgrounds[i][k]) << i;
      EXPECT_FLOAT_EQ(irf->mixer.backColor[k] * 255, kPadBackgrounds[i][k]) << i;
      // Pixel (20, 20) starts at byte (20 + 1280) × 4 = 5200 of the underlayer.
      EXPECT_EQ(doc[0].underlayer[(20 + 64 * 20) * 4 + k], kPadBackgrounds[i][k]) << i << ": shown at once";
    }
    EXPECT_EQ(padPixels(), paint) << i;
    EXPECT_EQ(doc[1].bgPreset, 0) << "the user's document keeps its background";
    EXPECT_EQ(cd, 1);
  }
}

// Round one clears a pad with one filled tile and one painted pixel; round two clears a pad that
// is already blank. Each clear adds exactly one step to document 0's history, covering the whole
// 64 × 48 pad. That step holds tiles only when there was paint. Undo with the palette active puts
// the pad back as it was.
TEST_F(Palette, ClearingIsOneUndoStepOfTheWholePad) {
  fillTiles(doc[0].layers[0], 0, 0, 1, 1);
  put(doc[0].layers[0], 40, 30, 1, 2, 3, 255);
  const std::vector<uint8_t> painted = padPixels();
  const std::vector<uint8_t> empty(painted.size(), 0);
  for (const bool blank : {false, true}) {
    _ctrlz& h = doc[0].undoHistory;
    // Counted afresh each round, because the clear at the end of the loop adds a step of its own.
    const int steps = h.num, userSteps = doc[1].undoHistory.num;
    clickButton(PAL_CLEAR);
    EXPECT_EQ(padPixels(), empty) << blank;
    ASSERT_EQ(h.num, steps + 1) << blank << ": a step even for a blank pad";
    const _ctrlzbuf& r = h.buf[size_t(h.num - 1)];
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);
    EXPECT_EQ(r.x2, 64);
    EXPECT_EQ(r.y2, 48);
    EXPECT_EQ(r.tileList.empty(), blank) << "a blank pad's step holds no tiles";
    EXPECT_EQ(doc[1].undoHistory.num, userSteps);
    EXPECT_EQ(cd, 1);
    irf->activeWnd = WND_PALETTE;  // the pointer over the palette: the step is the pad's
    ctrlz();
    EXPECT_EQ(padPixels(), blank ? empty : painted) << blank;
    // Cleared so that the next clicks are not treated as made with the pointer over the palette.
    irf->activeWnd = -1;
    clickButton(PAL_CLEAR);  // leaves the pad blank for the second round
  }
}

TEST_F(Palette, ThePadPassGivesBackTheDocumentTheViewAndTheViewportEvenWhenItThrows) {
  tstest::GLTarget target{320, 320};
  const bool gl = tstest::sharedGL().ok();
  // The GL calls and the viewport checks run only when a shared GL context is available.
  if (gl) target.bind(), glViewport(3, 4, 300, 300);
  _canvas& padView = doc[0].canvas;
  padView.offsetX = 5, padView.offsetY = 6, padView.zoom = 2, padView.rotation = 30;
  doc[0].viewMirrored = 1;
  void (*kept)() = padRenderer;
  int seenCd = -1;
  // The lambdas capture nothing, so they can convert to the padRenderer function pointer. A static
  // pointer is the only way they can reach seenCd.
  static int* seen = nullptr;
  seen = &seenCd;
  const struct {
    const char* how;
    void (*render)();
    bool throws;
  } cases[] = {{"drawn", [] { *seen = cd; }, false},
               {"throws", [] { *seen = cd; throw std::runtime_error("render failed"); }, true}};
  for (const auto& c : cases) {
    seenCd = -1;
    padRenderer = c.render;
    if (c.throws)
      EXPECT_THROW(pal().drawObjects(), std::runtime_error);
    else
      pal().drawObjects();
    EXPECT_EQ(seenCd, 0) << c.how << ": the pad is drawn as the current document";
    EXPECT_EQ(cd, 1) << c.how;
    EXPECT_EQ(padView.offsetX, 5) << c.how;
    EXPECT_EQ(padView.offsetY, 6) << c.how;
    EXPECT_EQ(padView.zoom, 2) << c.how;
    EXPECT_EQ(padView.rotation, 30) << c.how;
    EXPECT_EQ(doc[0].viewMirrored, 1) << c.how;
    EXPECT_EQ(irf->mixer.drawing, 0) << c.how;
    if (gl) {
      GLint v[4];
      glGetIntegerv(GL_VIEWPORT, v);
      EXPECT_EQ(v[0], 3);
      EXPECT_EQ(v[1], 4);
      EXPECT_EQ(v[2], 300);
      EXPECT_EQ(v[3], 300);
      EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << c.how;
    }
  }
  // The real renderer is restored so that later tests draw the pad normally.
  padRenderer = kept;
}

// Cases for the brush outline over the pad. The brush tool over the pad shows it. Over the panel,
// any main tool but the colour picker shows it. Holding entry 45 shows it even with the picker.
// Pick mode shows it only with area picking. Off the pad, nothing shows. In every case there is at
// most one circle.
TEST_F(Palette, TheBrushOutlineShowsByItsThreeRulesAndOnlyOnce) {
  const struct {
    const char* how;
    int tool, maintool;
    bool inPad, pickMode, areaPick, shiftAlt;
    size_t outlines;
  } cases[] = {
      {"the brush over the pad", TOOL_BRUSH, TOOL_BRUSH, true, false, false, false, 1},
      {"the brush with Shift+Alt: no second outline", TOOL_BRUSH, TOOL_BRUSH, true, false, false, true, 1},
      {"over the panel, any tool", TOOL_OVER_WINDOW, TOOL_RECT_NEW, true, false, false, false, 1},
      {"Shift+Alt with another tool", TOOL_OVER_WINDOW, TOOL_COLOR_PICKER, true, false, false, true, 1},
      {"the colour picker tool", TOOL_OVER_WINDOW, TOOL_COLOR_PICKER, true, false, false, false, 0},
      {"pick mode", TOOL_OVER_WINDOW, TOOL_BRUSH, true, true, false, false, 0},
      {"pick mode with area picking", TOOL_OVER_WINDOW, TOOL_BRUSH, true, true, true, false, 1},
      {"the pointer off the pad", TOOL_OVER_WINDOW, TOOL_BRUSH, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    tstest::DrawRecorder rec;
    tool = c.tool, maintool = c.maintool;
    irf->palettePickFl = c.pickMode;
    irf->mixer.areaPick = c.areaPick;
    holdEntry(45, c.shiftAlt);
    // The pad point (50, 60), or a point 5 in from the panel's corner. That point lies left of and
    // above the pad, whose top is at captionHeight + 38.
    mousex = c.inPad ? padX(50) : pal().x + 5, mousey = c.inPad ? padY(60) : pal().y + 5;
    irf->activeWnd = WND_PALETTE;
    pal().drawObjects();
    // Released straight after the pass, so the next case starts with no key held.
    holdEntry(45, false);
    const auto outlines = rec.of("circle");
    EXPECT_EQ(outlines.size(), c.outlines) << c.how;
    if (!outlines.empty()) {
      // In pad pixels of the window's texture: the pad is drawn one pixel up and left.
      EXPECT_EQ(outlines[0].x, 49) << c.how;
      EXPECT_EQ(outlines[0].y, 59) << c.how;
    }
    EXPECT_EQ(tool, c.tool) << c.how << ": the pass gives the interaction state back";
  }
  // Reset here because the Palette TearDown does not reset it.
  irf->mixer.areaPick = 0;
}

// Not rolled, the pad is drawn. Rolled, it is not drawn, unless fastwnd.idw names the palette.
// When it is drawn, it uses document 0 at a fixed view (offset −1, −1, zoom 1, no rotation, not
// mirrored), whatever the pad's own view is. The pad's viewport, scaled by the window's scale, is
// the first one set, and another viewport follows it.
TEST_F(Palette, ThePadIsDrawnAtItsOwnViewAndWholeWhenCalledUpRolled) {
  const struct {
    bool rolled;
    int calledUp;  // the window shown by a held key, -1 none
    bool drawn;
  } cases[] = {{false, -1, true}, {true, -1, false}, {true, WND_PALETTE, true}};
  for (const auto& c : cases) {
    tstest::DrawRecorder rec;
    pal().rolled = c.rolled;
    fastwnd.idw = c.calledUp;
    pal().drawObjects();
    const auto canvas = rec.of("canvas");
    // The failure output gives the rolled flag followed by the called-up window.
    ASSERT_EQ(canvas.size(), c.drawn ? 1u : 0u) << c.rolled << c.calledUp;
    if (!c.drawn) continue;
    EXPECT_EQ(canvas[0].document, 0);
    EXPECT_EQ(canvas[0].offsetX, -1);
    EXPECT_EQ(canvas[0].offsetY, -1);
    EXPECT_EQ(canvas[0].zoom, 1);
    EXPECT_EQ(canvas[0].rotation, 0);
    EXPECT_FALSE(canvas[0].mirrored);
    // The pad's viewport, then the window's again.
    const auto v = rec.of("viewport");
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v.front().w, irf->paletteRect[2] * Scale(WND_PALETTE));
    EXPECT_EQ(v.front().h, irf->paletteRect[3] * Scale(WND_PALETTE));
    EXPECT_EQ(cd, 1);
  }
  // Put back so later tests see an unrolled panel with no window called up.
  pal().rolled = 0;
  fastwnd.idw = -1;
}

// Checks where the tool row draws its buttons. The four tool buttons are 20 square at x 10, 39, 65
// and 91, all 8 below the caption. The six background buttons are 10 square in two rows of three
// at x 117, 128 and 139.
TEST_F(Palette, TheToolRowShowsEachBackgroundInsideItsButton) {
  tstest::DrawRecorder rec;
  pal().drawObjects();
  const float y0 = pal().captionHeight;
  // Button: x, y, size.
  const struct {
    int button;
    float x, y, size;
  } row[] = {{PAL_PAINT, 10, y0 + 8, 20}, {PAL_MIX, 39, y0 + 8, 20}, {PAL_PICK, 65, y0 + 8, 20},
             {PAL_CLEAR, 91, y0 + 8, 20}, {8, 117, y0 + 8, 10},     {9, 128, y0 + 8, 10},
             {10, 139, y0 + 8, 10},       {11, 117, y0 + 18, 10},   {12, 128, y0 + 18, 10},
             {13, 139, y0 + 18, 10}};
  for (const auto& r : row) {
    const _drawcall* b = rec.control(&pal().buttons[size_t(r.button)]);
    ASSERT_NE(b, nullptr) << r.button;
    EXPECT_EQ(b->x, r.x) << r.button;
    EXPECT_EQ(b->y, r.y) << r.button;
    EXPECT_EQ(b->w, r.size) << r.button;
  }
  for (int i = 0; i < 6; i++) {
    const _button& b = pal().buttons[size_t(PAL_BACK_FIRST + i)];
    bool shown = false;
    // A background counts as shown if any recorded rectangle sits 1 in from each edge of its
    // button, which is 8 square for a 10-wide button. Its colour must also round to the
    // background's bytes and be fully opaque.
    for (const _drawcall& c : rec.of("rect"))
      shown |= c.x == b.x + 1 && c.y == b.y + 1 && c.w == b.w - 2 && c.h == b.h - 2 &&
               std::lround(c.colour.r * 255) == kPadBackgrounds[i][0] &&
               std::lround(c.colour.g * 255) == kPadBackgrounds[i][1] &&
               std::lround(c.colour.b * 255) == kPadBackgrounds[i][2] && c.colour.a == 1;
    EXPECT_TRUE(shown) << "background " << i;
  }
  EXPECT_EQ(rec.control(&pal().buttons[PAL_SPARE_5]), nullptr) << "buttons 5 and 6 are not drawn";
  EXPECT_EQ(rec.control(&pal().buttons[PAL_SPARE_6]), nullptr);
}
