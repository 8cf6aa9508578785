// The scrolling list: offset limits and the scroll bar, every way of scrolling, folders, the
// edge scroll of a dragged entry, the layer list's guides and folder colours, and the swatches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "platform/_fps.h"
#include "platform/_mouseFlags.h"
#include "ui/_sheet.h"
#include "uiworld.h"
#include "windows/_keyboard.h"

namespace {

using tstest::UiWorld;

// A world with a keyboard and a known frame clock.
class ListWorld : public UiWorld {
 public:
  // The constructor swaps in a fresh keyboard owned by kb_, saves FPSherz and refreshrate, fixes
  // the refresh rate at 120 and clears mouseFlags.consumed, so each test starts with no held keys
  // and a known edge-scroll cap.
  ListWorld() : oldKeyb_(keyb), kb_(std::make_unique<_keyboard>()) {
    keyb = kb_.get();
    oldFps_ = FPSherz, oldRefresh_ = refreshrate;
    refreshrate = 120;
    mouseFlags.consumed = 0;
  }
  // Puts the saved keyboard pointer and clock values back; kb_ is freed only after this body runs,
  // once keyb no longer points at it.
  ~ListWorld() {
    keyb = oldKeyb_;
    FPSherz = oldFps_, refreshrate = oldRefresh_;
    mouseFlags.consumed = 0;
  }

  // A list of no kind of its own in window n at (x, y) of the window, w x h, content c.
  _sheet& list(int n, float w, float h, float content) {
    // The window is 20 wider and 40 taller than the list, so a list at (4, 30) fits inside it;
    // assigning one fresh _sheet drops whatever list an earlier case left there, which lets a loop
    // reuse one window id.
    _wnd& W = place(n, 100, 100, w + 20, h + 40);
    W.sheets.assign(1, _sheet());
    _sheet& s = W.sheets[0];
    s.owner = n;
    s.x = 4, s.y = 30, s.w = w, s.h = h;
    // The content height is set by hand rather than derived from entries, and the offset tests
    // below depend on layout keeping it.
    s.contentHeight = content;
    s.init();
    return s;
  }
  // The swatches panel, laid out as a frame would.
  _sheet& swatches() {
    // Window 36 gets its objects built, and one layout pass fills sheet 0 with the swatch entries
    // and their rectangles before any pointer message reaches them.
    createWndObj(36);
    _wnd& W = place(36, 100, 100, 220, 320);
    layout(W);
    return W.sheets[0];
  }
  static void layout(_wnd& W) {
    // The flag is raised only around drawObjects, so the call computes positions without drawing,
    // and it is lowered again for the rest of the test.
    notRealDrawFl = true;
    W.drawObjects();
    notRealDrawFl = false;
  }
  // Screen point of list point (lx, ly).
  static float sx(const _sheet& s, float lx) { return wnd[s.owner].x + Scale(s.owner) * (s.x + lx); }
  static float sy(const _sheet& s, float ly) { return wnd[s.owner].y + Scale(s.owner) * (s.y + ly); }
  void pointAt(const _sheet& s, float lx, float ly) { move(sx(s, lx), sy(s, ly)); }
  // Moving first lets the list see the pointer over the point before the press and release arrive
  // there.
  void clickAt(const _sheet& s, float lx, float ly) {
    pointAt(s, lx, ly);
    press(mousex, mousey);
    release(mousex, mousey);
  }
  // Only the test's own keyboard is written, so a key left held ends with this ListWorld.
  void hold(int key, bool down) { keyb->pressed[key] = down ? 1 : 0; }

 private:
  _keyboard* oldKeyb_;
  std::unique_ptr<_keyboard> kb_;
  double oldFps_ = 0;
  float oldRefresh_ = 120;
};

// Turns a stored 0..255 RGB triple into the float form item colours use, with alpha 1; {255, 0, 0}
// becomes {1, 0, 0, 1}.
_rgbaf bytes(const uint8_t* c) { return _rgbaf{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1}; }

// Alpha is not compared. The 1e-4 tolerance is far below one byte step (1/255, about 0.0039), so
// any byte difference still fails.
void expectColour(const _rgbaf& got, const _rgbaf& want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 1e-4) << what;
  EXPECT_NEAR(got.g, want.g, 1e-4) << what;
  EXPECT_NEAR(got.b, want.b, 1e-4) << what;
}

}  // namespace

// ---- Offset limits and the bar ----

TEST(SheetLayout, OffsetStaysWithinTheContentAndShortContentFillsTheTrack) {
  ListWorld world;
  struct Case {
    float content, offset, expected;
  } cases[] = {
      {500, -1000, -300},  // the last entry never rises above the bottom edge
      {500, 50, 0},        // never above 0
      {500, -120, -120},
      {100, -50, 0},       // shorter than the list: stays at the top
  };
  // Each case lays out a fresh 200-high list, so the expected offset is the input clamped to [200
  // - content, 0], or 0 when the content is no taller than the list.
  for (const Case& c : cases) {
    _sheet& s = world.list(5, 200, 200, c.content);
    s.offset = c.offset;
    s.layout();
    EXPECT_FLOAT_EQ(s.offset, c.expected) << "content " << c.content << " offset " << c.offset;
    // When everything fits, the thumb starts one bar unit down and spans the track between the two
    // end buttons of height u.
    if (c.content <= s.h) {
      EXPECT_FLOAT_EQ(s.bar.thumbY, s.bar.u);
      EXPECT_FLOAT_EQ(s.bar.thumbH, s.h - 2 * s.bar.u) << "the thumb fills the track";
    }
  }
}

TEST(SheetLayout, BarWidthFollowsTheWidthAndTheSettingsListHasNone) {
  ListWorld world;
  struct Case {
    int window;
    float w;
    int option;
    bool barsFlag;
    float expected;
  } cases[] = {
      {5, 100, LIST_SCROLL_BARS, false, 10},  // w / 20 = 5, at least 10; option 2 forces bars
      {5, 260, LIST_SCROLL_BARS, true, 13},
      {5, 400, LIST_SCROLL_BARS, true, 16},   // at most 16
      {5, 260, LIST_SCROLL_DRAG, false, 0},
      {5, 260, LIST_SCROLL_DRAG_AND_BARS, true, 13},
      {20, 260, LIST_SCROLL_BARS, true, 0},   // the settings list, whatever the option
  };
  // The options are set before the list is built, because the bar width taken at layout depends on
  // them; 260 / 20 = 13 falls inside the 10..16 clamp, while 100 / 20 = 5 is raised to 10.
  for (const Case& c : cases) {
    irf->listScrolling = c.option;
    irf->scrollBarsFl = c.barsFlag;
    _sheet& s = world.list(c.window, c.w, 200, 1000);
    s.layout();
    EXPECT_FLOAT_EQ(s.bar.u, c.expected) << "window " << c.window << " width " << c.w;
    // With no bar width there is no track, so the thumb height must be zero as well.
    if (c.expected == 0) {
      EXPECT_FLOAT_EQ(s.bar.thumbH, 0) << "no thumb without bars";
    }
  }
}

// ---- Scrolling ----

TEST(SheetScroll, PlainDragScrollsOnlyWithTheHandKeyAndThenCoasts) {
  ListWorld world;
  _sheet& s = world.swatches();
  // The swatches must be taller than the list, or no scroll could move the offset at all.
  ASSERT_GT(s.contentHeight, s.h);
  world.pointAt(s, 50, 150);
  world.press(mousex, mousey);
  world.drag(mousex, mousey - 40);
  EXPECT_FALSE(irf->smove.active) << "with scroll bars only, a plain drag does not scroll";
  EXPECT_FLOAT_EQ(s.offset, 0);
  world.release(mousex, mousey);

  // Holding space turns the pointer over the list into the scroll tool before any press; the drag
  // that follows starts the mover and switches to the coasting tool.
  world.hold(KEY_SPACE, true);
  world.pointAt(s, 50, 150);
  EXPECT_EQ(tool, TOOL_LIST_SCROLL);
  world.press(mousex, mousey);
  world.drag(mousex, mousey - 20);
  ASSERT_TRUE(irf->smove.active);
  EXPECT_EQ(tool, TOOL_LIST_COAST);
  // The application feeds the mover the pointer steps while the button is held.
  for (int i = 0; i < 3; i++) {
    mouseoldy = mousey, mousey -= 10;
    irf->smove.move(1);
  }
  const float dragged = s.offset;
  EXPECT_LT(dragged, 0);
  // move(2) ends the held phase; the move(0) ticks then coast at 0.008 s a frame, capped at 500 so
  // a mover that never stops fails the test rather than hanging it.
  irf->smove.move(2);
  FPSherz = 0.008;
  for (int i = 0; i < 500 && irf->smove.active; i++) irf->smove.move(0);
  EXPECT_FALSE(irf->smove.active);
  EXPECT_LT(s.offset, dragged) << "it coasts on after the release";
  // Coasting never carries the offset past the content's lower limit h - content.
  EXPECT_GE(s.offset, s.h - s.contentHeight);
  EXPECT_EQ(tool, TOOL_OVER_WINDOW) << "the drag state ends when the mover stops";
  EXPECT_FALSE(irf->pressedFl);
  world.hold(KEY_SPACE, false);
}

TEST(SheetScroll, HeldArrowScrollsHalfTheContentASecondAndTheTrackPages) {
  ListWorld world;
  _sheet& s = world.swatches();
  const float u = s.bar.u, content = s.contentHeight;
  // The square of side u in the bottom-right corner is the down button.
  world.pointAt(s, s.w - u / 2, s.h - u / 2);
  world.press(mousex, mousey);
  EXPECT_EQ(tool, TOOL_LIST_BUTTON_HELD);
  // With a 0.1 s frame, half the content a second gives 0.05 of the content for that one tick.
  FPSherz = 0.1;
  irf->calcSheetsBtns();
  EXPECT_NEAR(s.offset, -0.05f * content, 1e-3);
  world.release(mousex, mousey);
  irf->calcSheetsBtns();
  EXPECT_EQ(tool, TOOL_OVER_WINDOW);
  EXPECT_FALSE(irf->pressedFl);

  // The offset is reset and laid out again, so the thumb sits at the top before the track is
  // pressed.
  s.offset = 0;
  ListWorld::layout(wnd[36]);
  // This point lies below the thumb and just above the down button, so the press pages downward.
  world.pointAt(s, s.w - u / 2, s.h - u - 2);  // the track's bottom end
  world.press(mousex, mousey);
  ASSERT_EQ(tool, TOOL_LIST_BUTTON_HELD);
  // Time runs 0.001, then 0.101, which is still under 0.15 s, so no second page; the next tick
  // reaches 0.201 and pages again, clamped at the content's end.
  FPSherz = 0.001;
  irf->calcSheetsBtns();
  EXPECT_FLOAT_EQ(s.offset, -s.h) << "the first page comes on the next tick";
  ListWorld::layout(wnd[36]);
  FPSherz = 0.1;
  irf->calcSheetsBtns();
  EXPECT_FLOAT_EQ(s.offset, -s.h) << "then one page every 0.15 s";
  irf->calcSheetsBtns();
  EXPECT_FLOAT_EQ(s.offset, std::max(-2 * s.h, s.h - content));
  world.release(mousex, mousey);
}

TEST(SheetScroll, WheelNotchDependsOnTheOwnerAndItsScale) {
  ListWorld world;
  struct Case {
    int window;
    float ownScale, notch;
  } cases[] = {{9, 1, 130}, {11, 1, 130}, {5, 1, 80}, {5, 1.25f, 64}, {9, 0.5f, 260}};
  // The notch is 130 for windows 9 and 11 and 80 for window 5 at scale 1, divided by the owner's
  // scale: 80 / 1.25 = 64 and 130 / 0.5 = 260.
  for (const Case& c : cases) {
    _sheet& s = world.list(c.window, 200, 100, 1000);
    wnd[c.window].ownScale = c.ownScale;
    s.offset = -500;
    // The pointer is put inside the list before each wheel message, since the wheel acts on the
    // list under it.
    mousex = ListWorld::sx(s, 50), mousey = ListWorld::sy(s, 50);
    s.getMessage(MSG_WHEEL_DOWN);
    EXPECT_NEAR(s.offset, -500 - c.notch, 1e-3) << "window " << c.window << " scale " << c.ownScale;
    s.getMessage(MSG_WHEEL_UP);
    EXPECT_NEAR(s.offset, -500, 1e-3);
    // The scale is reset so the next case using the same window starts from 1.
    wnd[c.window].ownScale = 1;
  }
  // At the top a wheel-up stays at 0; a list of no height does not move.
  _sheet& s = world.list(5, 200, 100, 1000);
  mousex = ListWorld::sx(s, 50), mousey = ListWorld::sy(s, 50);
  s.getMessage(MSG_WHEEL_UP);
  EXPECT_FLOAT_EQ(s.offset, 0);
  // With no height the wheel leaves the offset as it was, not even clamping -10.
  s.h = 0;
  s.offset = -10;
  s.getMessage(MSG_WHEEL_DOWN);
  EXPECT_FLOAT_EQ(s.offset, -10);
}

TEST(SheetScroll, DraggedEntryNearAnEdgeScrollsAtMostOneCapAFrame) {
  ListWorld world;  // refresh 120: k = 3.6, at most 12.6 a frame
  struct Case {
    const char* what;
    float offset, entryY, dy, expectedOffset, pressYChange;
  } cases[] = {
      {"bottom band, fast pointer", -100, 190, 30, -112.6f, -12.6f},
      {"bottom band at the end of the content", -795, 190, 30, -800, 0},
      {"bottom band, still pointer", -100, 190, 0, -101.44f, -1.44f},
      {"top band, fast pointer", -100, 5, -40, -87.4f, 12.6f},
      {"top band near the top", -3, 5, -40, 0, 3},
      {"top band, still pointer", -100, 5, 0, -99.46f, 0.54f},
      {"middle", -100, 100, 30, -100, 0},
  };
  // Lists are 200 high with entries 20 high and a band of 20: entry y 190 lies in the bottom band,
  // 5 in the top and 100 in neither. Pointer steps of 30 or -40 reach the 12.6 cap, and a still
  // pointer gives the base steps 1.44 and 0.54.
  for (const Case& c : cases) {
    _sheet& s = world.list(5, 200, 200, 1000);
    s.offset = c.offset;
    // pressY starts at zero so its value afterwards is the shift this one call applied.
    s.pressY = 0;
    mouseoldy = 300, mousey = 300 + c.dy;
    s.calcSdvigOnSwap(c.entryY, 20, 20);
    EXPECT_NEAR(s.offset, c.expectedOffset, 1e-3) << c.what;
    EXPECT_NEAR(s.pressY, c.pressYChange, 1e-3) << c.what;
  }
}

// ---- Folders and entries ----

TEST(SheetFolders, DoubleClickTogglesOnceAndClosedEntriesTakeNothing) {
  ListWorld world;
  _sheet& s = world.swatches();
  _folder& f = s.folders[0];
  world.clickAt(s, f.x + 30, f.y + f.h / 2);
  EXPECT_FALSE(f.open);
  // The second click of a double click arrives as 515, then its release.
  world.pointAt(s, f.x + 30, f.y + f.h / 2);
  mousestartx = mousex, mousestarty = mousey;
  wacom->buttonDown.store(1);
  irf->sendMessage(MSG_LBUTTON_DBLCLK);
  // consumed marks the double click as already handled, so the release that follows must not
  // toggle the header again; it is cleared before the next ordinary click.
  mouseFlags.consumed = 1;
  world.release(mousex, mousey);
  EXPECT_FALSE(f.open) << "the release ending a double click does not toggle again";
  mouseFlags.consumed = 0;
  world.clickAt(s, f.x + 30, f.y + f.h / 2);
  ASSERT_TRUE(f.open);

  // Entry 5 keeps its place until the next layout, but its folder is closed now.
  const _item cell = s.items[5];
  // Closing by hand skips layout, so the cell keeps its old rectangle and only the folder state
  // can reject the click.
  f.open = false;
  const _rgbaf before = maincolor;
  world.clickAt(s, cell.x + cell.w / 2, cell.y + cell.h / 2);
  expectColour(maincolor, before, "no colour was picked");
  EXPECT_FALSE(s.items[5].hover);

  // With every folder closed only the four headers remain.
  for (_folder& g : s.folders) g.open = false;
  // After layout the content is four headers high, and every entry is parked at y -10000 or below.
  ListWorld::layout(wnd[36]);
  EXPECT_FLOAT_EQ(s.contentHeight, 4 * s.folders[0].h);
  for (const _item& it : s.items) ASSERT_LE(it.y, -10000) << "no entry is laid out";
}

// ---- Layer list helpers ----

TEST(LayerListGuides, RowsOf20And40And60) {
  _DOCUMENT d;
  // Parents and arrange values alone build the tree: arrange 3 is the top of the stack, and A's
  // chain runs F, then G.
  d.layers = new _layer[LAYER_SLOTS];
  // Stack, top first: G (folder) > F (open folder, tagged) > A; B at the bottom.
  const int G = 0, F = 1, A = 2, B = 3;
  d.layers[G].folder = 1, d.layers[G].arrange = 3;
  d.layers[F].folder = 1, d.layers[F].arrange = 2, d.layers[F].parent = G;
  d.layers[F].colorTag = 0xFF1E140Au;  // 10, 20, 30
  d.layers[A].arrange = 1, d.layers[A].parent = F;
  d.layers[B].arrange = 0;
  d.numOflayers = 4;
  const _rgbaf fColour{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1};
  struct Case {
    float h, base, pitch;
  } cases[] = {{20, 28, 6.5f}, {40, 22, 13}, {60, 5 + 17 * 2.0f / 3, 19.5f}};
  // The pitch is 0.325 of the row height in every case: 6.5, 13 and 19.5.
  for (const Case& c : cases) {
    const float y = 100;
    // A gets one vertical guide per enclosing folder, G's at base + pitch and F's at base + 2
    // pitch, each spanning the full row.
    auto a = hierarchyGuideLines(d, y, c.h, A);
    ASSERT_EQ(a.size(), 2u) << "row " << c.h;
    EXPECT_NEAR(a[0].x1, c.base + c.pitch, 1e-3) << "the outer folder first";
    EXPECT_NEAR(a[1].x1, c.base + 2 * c.pitch, 1e-3);
    EXPECT_FLOAT_EQ(a[0].y1, y);
    EXPECT_FLOAT_EQ(a[0].y2, y + c.h);
    expectColour(a[0].colour, themeColour(WHITE), "the default grey draws in theme colour 0");
    expectColour(a[1].colour, fColour, "a tagged folder draws in its tag");
    // The open folder's own row: its parent's guide, then a half line and a stub.
    auto f = hierarchyGuideLines(d, y, c.h, F);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(f[1].x1, c.base + 2 * c.pitch, 1e-3);
    EXPECT_FLOAT_EQ(f[1].y1, y + c.h / 2);
    EXPECT_FLOAT_EQ(f[1].y2, y + c.h);
    EXPECT_NEAR(f[2].x2 - f[2].x1, 5, 1e-3);
    EXPECT_TRUE(hierarchyGuideLines(d, y, c.h, B).empty()) << "a top-level layer has none";
  }
  // A closed F loses its half line and stub, keeping only its parent's guide.
  d.layers[F].folderOpen = 0;
  EXPECT_EQ(hierarchyGuideLines(d, 0, 40, F).size(), 1u) << "a closed folder has no stub";
}

TEST(LayerListGuides, AutomaticColoursChangeOnlyTagsEqualToAnotherFolders) {
  UiWorld world;
  // A fixed seed makes any replacement colour the same on every run.
  uiSrand(7);
  _DOCUMENT d;
  d.layers = new _layer[LAYER_SLOTS];
  const uint32_t X = 0xFF0000FFu, Y = 0xFF00FF00u;
  const uint32_t tags[4] = {X, X, Y, 0xFFB4B4B4u};
  for (int s = 0; s < 4; s++) d.layers[s].folder = 1, d.layers[s].arrange = s, d.layers[s].colorTag = tags[s];
  // Layer 4 shares X but is not a folder, so it neither causes nor takes a change.
  d.layers[4].arrange = 4, d.layers[4].colorTag = X;  // a layer, not a folder
  d.numOflayers = 5;
  // The call returns true when it changed some tag, and the second call below returns false once
  // all folder tags differ.
  EXPECT_TRUE(recolourEqualFolderTags(d));
  EXPECT_EQ(d.layers[0].colorTag, X) << "the first of equal folders keeps its colour";
  EXPECT_NE(d.layers[1].colorTag, X);
  EXPECT_EQ(d.layers[1].colorTag >> 24, 255u);
  EXPECT_EQ(d.layers[2].colorTag, Y);
  EXPECT_EQ(d.layers[3].colorTag, 0xFFB4B4B4u) << "a single default folder stays grey";
  EXPECT_EQ(d.layers[4].colorTag, X);
  EXPECT_FALSE(recolourEqualFolderTags(d)) << "distinct tags stay";
}

// ---- Swatches ----

namespace {

// The swatches list alone, w units wide, without scroll bars (so w' = w).
_sheet& bareSwatches(ListWorld& world, float w) {
  // The options are set before the list is built so that no bar width is taken out of w.
  irf->listScrolling = LIST_SCROLL_DRAG;
  irf->scrollBarsFl = false;
  _sheet& s = world.list(36, w, 400, 0);
  s.initForSwatches();
  s.layout();
  return s;
}

}  // namespace

TEST(Swatches, ColumnsAreTheWidthOver14) {
  ListWorld world;
  struct Case {
    float w;
    int n;
  } cases[] = {{1, 1}, {14, 1}, {27.9f, 1}, {28, 2}, {205, 14}, {840, 60}};
  // Columns are w / 14 rounded down, at least one: 27.9 gives 1, 28 gives 2, 840 gives 60. The
  // pitch d is w / n, and each cell is drawn one unit wider than d.
  for (const Case& c : cases) {
    _sheet& s = bareSwatches(world, c.w);
    const float d = c.w / float(c.n);
    EXPECT_FLOAT_EQ(s.items[0].w, d + 1) << "width " << c.w;
    // Swatch n sits at the start of the second row.
    EXPECT_FLOAT_EQ(s.items[size_t(c.n)].x, 0) << "width " << c.w;
    EXPECT_NEAR(s.items[size_t(c.n)].y - s.items[0].y, d, 1e-3) << "width " << c.w;
  }
}

TEST(Swatches, GridsMixTheirCornerSwatches) {
  ListWorld world;
  // Every swatch is saved, and copied back at the end, because the test overwrites entries 90 to
  // 99.
  uint8_t saved[100][3];
  std::memcpy(saved, swat.rgb, sizeof swat.rgb);
  const uint8_t corners[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int i = 0; i < 4; i++) std::memcpy(swat.rgb[90 + i], corners[i], 3);
  const uint8_t from[3] = {200, 60, 30}, onto[3] = {40, 120, 220};
  std::memcpy(swat.rgb[98], from, 3);
  std::memcpy(swat.rgb[99], onto, 3);
  // 140 / 14 gives 10 columns with a pitch of 14.
  _sheet& s = bareSwatches(world, 140);  // 10 columns
  const int n = 10;
  // Group 1: the four corners are swatches 90..93, the inside their bilinear mix.
  const float d = 14;
  // The four corners sit 0 and 9 pitches apart, at the edges of a 10 by 10 square.
  const _item& first = s.items[90];
  EXPECT_FLOAT_EQ(s.items[91].x - first.x, 9 * d);
  EXPECT_FLOAT_EQ(s.items[92].y - first.y, 9 * d);
  EXPECT_FLOAT_EQ(s.items[93].x - first.x, 9 * d);
  EXPECT_FLOAT_EQ(s.items[93].y - first.y, 9 * d);
  for (int i = 0; i < 4; i++) expectColour(s.items[size_t(90 + i)].colour, bytes(corners[i]), "corner");
  // Row 3, column 6: t = 2/3, q = 1/3.
  expectColour(s.items[100 + 3 * n + 6].colour,
               _rgbaf{255 * 4 / 9.0f / 255, 255 / 9.0f / 255, 255 * 2 / 9.0f / 255, 1}, "bilinear mix");
  // Group 3: row r blends swatch 98 onto 99 in its mode.
  const int modes[11] = {BM_NORMAL,   BM_VIVIDLIGHT, BM_LINEARDODGE, BM_SCREEN, BM_COLORDODGE, BM_LIGHTEN,
                         BM_OVERLAY,  BM_COLORBURN,  BM_DARKEN,      BM_MULTIPLY, BM_DIFFERENCE};
  for (int r = 0; r < 11; r++)
    for (int o = 0; o < n; o++) {
      // Group 3 entries are numbered 1000 + r * n + o, except at both ends of row 0, where the
      // stored swatches 98 and 99 stand in the grid themselves.
      const int e = r == 0 && o == 0 ? 98 : r == 0 && o == n - 1 ? 99 : 1000 + r * n + o;
      uint8_t px[3];
      std::memcpy(px, swat.rgb[99], 3);
      const float t = float(o) / float(n - 1);
      // Column o weighs 98 by 1 - t and the underlying 99 by t, with t = o / 9, in the row's blend
      // mode.
      if (e >= 1000) blend(swat.rgb[98], px, 1 - t, t, modes[r], 0);
      else std::memcpy(px, swat.rgb[e], 3);
      expectColour(s.items[size_t(e)].colour, bytes(px), "group 3 row");
      // Stops at the first mismatch, naming its row and column, instead of reporting all 110
      // cells.
      ASSERT_FALSE(::testing::Test::HasFailure()) << "row " << r << " column " << o;
    }
  std::memcpy(swat.rgb, saved, sizeof swat.rgb);
}

TEST(Swatches, OneColumnAndSixtyColumnsKeepEachGroupInItsRange) {
  ListWorld world;
  for (float w : {14.0f, 840.0f}) {
    _sheet& s = bareSwatches(world, w);
    int placed[4] = {};
    for (size_t e = 0; e < s.items.size(); e++) {
      const _item& it = s.items[e];
      // Entries at -10000 or below are not laid out and are left out of the counts.
      if (it.y <= -10000) continue;
      placed[it.folder]++;
      ASSERT_TRUE(std::isfinite(it.colour.r) && std::isfinite(it.colour.g) && std::isfinite(it.colour.b))
          << "entry " << e << " at width " << w;
    }
    if (w == 14) {
      EXPECT_EQ(placed[1], 1) << "one column: one cell, swatch 90";
      EXPECT_EQ(placed[3], 11) << "one cell per blend row";
    } else {
      EXPECT_EQ(placed[1], 400) << "group 1 stops at entry 499";
      EXPECT_EQ(placed[2], 500) << "group 2 stops at entry 999";
      EXPECT_EQ(placed[3], 500) << "group 3 stops at entry 1499";
    }
  }
}

TEST(Swatches, ClickPicksAPlainCellAndStoresIntoCornersAndModifiedClicks) {
  ListWorld world;
  _sheet& s = world.swatches();
  const auto centre = [&](int e) {
    const _item& it = s.items[size_t(e)];
    world.clickAt(s, it.x + it.w / 2, it.y + it.h / 2);
  };
  const uint8_t five[3] = {12, 34, 56};
  std::memcpy(swat.rgb[5], five, 3);
  ListWorld::layout(wnd[36]);
  centre(5);
  // maincolor holds 0..255 values, so it is scaled to 0..1 before the comparison.
  expectColour(_rgbaf{maincolor.r / 255, maincolor.g / 255, maincolor.b / 255, 1}, bytes(swat.rgb[5]),
               "a plain click picks the swatch");

  // A colour is set first, so a corner click can be seen to store it into the corner rather than
  // take the corner's colour.
  maincolor = _rgbaf{200, 100, 50, 255};
  centre(90);
  EXPECT_EQ(swat.rgb[90][0], 200);
  EXPECT_EQ(swat.rgb[90][1], 100);
  EXPECT_EQ(swat.rgb[90][2], 50);
  EXPECT_FLOAT_EQ(maincolor.r, 200) << "a corner is stored into, never picked";
  // The mixed grid is built from the corners, so it is laid out again to pick up the stored
  // corner.
  ListWorld::layout(wnd[36]);
  expectColour(s.items[90].colour, bytes(swat.rgb[90]), "the grid follows the stored corner");

  world.hold(KEY_CMD, true);
  centre(7);
  world.hold(KEY_CMD, false);
  EXPECT_EQ(swat.rgb[7][0], 200) << "Ctrl-click stores";
  world.hold(KEY_SHIFT, true);
  centre(8);
  world.hold(KEY_SHIFT, false);
  EXPECT_EQ(swat.rgb[8][1], 100) << "Shift-click stores";

  // A mixed cell gives its colour in bytes.
  ListWorld::layout(wnd[36]);
  const _rgbaf cell = s.items[150].colour;
  centre(150);
  // A mixed cell's float colour is multiplied by 255 and truncated, so 0.5 gives 127, not 128.
  EXPECT_FLOAT_EQ(maincolor.r, std::trunc(cell.r * 255));
  EXPECT_FLOAT_EQ(maincolor.b, std::trunc(cell.b * 255));
}
