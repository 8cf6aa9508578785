// Platform input: key codes, modifiers, typed characters, pen values, double click, wheel zoom,
// frame rate, refresh rate and cursor placement.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "_includes.h"
#include "platform/_tablet.h"
#include "support/testsupport.h"

namespace {
constexpr float kPi = 3.14159265f;

// Reads the message numbers of an input trace, skipping notes.
std::vector<std::vector<double>> readTrace(const std::filesystem::path& p) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::vector<double> r;
    double v;
    while (ls >> v) r.push_back(v);
    rows.push_back(r);
  }
  return rows;
}

int countMessages(const std::vector<std::vector<double>>& rows, unsigned msg) {
  int n = 0;
  for (auto& r : rows)
    if (!r.empty() && unsigned(r[0]) == msg) n++;
  return n;
}

// The interface, keyboard, tablet record and a trace file for one test; everything put back after.
class InputFixture : public ::testing::Test {
 protected:
  tstest::TempDir dir;
  std::filesystem::path tracePath;
  void SetUp() override {
    irf = new _INTERFACE();
    keyb = new _keyboard[1];
    wacom = new _wacom();
    tracePath = dir.path() / "trace.txt";
    ASSERT_TRUE(inputTraceOpen(tracePath.string()));
    tool = 1;
    for (double& t : timer) t = 0;
    mousex = mousey = mouseoldx = mouseoldy = mousestartx = mousestarty = 0;
    oldmousestartx = oldmousestarty = 0;
    mainInitFl = 1;
  }
  void TearDown() override {
    inputTraceClose();
    mainInitFl = 0;
    delete[] doc;
    doc = nullptr;
    delete irf;
    irf = nullptr;
    delete[] keyb;
    keyb = nullptr;
    delete wacom;
    wacom = nullptr;
    tool = 1;
  }
  std::vector<std::vector<double>> trace() { return readTrace(tracePath); }
};
}  // namespace

TEST(InputKeys, ScancodesGiveTheOriginalVirtualKeyCodes) {
  const std::map<int, int> cases = {
      {SDL_SCANCODE_A, 0},        {SDL_SCANCODE_S, 1},        {SDL_SCANCODE_Z, 6},
      {SDL_SCANCODE_Q, 12},       {SDL_SCANCODE_1, 18},       {SDL_SCANCODE_5, 23},
      {SDL_SCANCODE_6, 22},       {SDL_SCANCODE_0, 29},       {SDL_SCANCODE_RETURN, 36},
      {SDL_SCANCODE_TAB, 48},     {SDL_SCANCODE_SPACE, 49},   {SDL_SCANCODE_GRAVE, 50},
      {SDL_SCANCODE_BACKSPACE, 51}, {SDL_SCANCODE_ESCAPE, 53}, {SDL_SCANCODE_CAPSLOCK, 57},
      {SDL_SCANCODE_KP_0, 82},    {SDL_SCANCODE_KP_7, 89},    {SDL_SCANCODE_KP_8, 91},
      {SDL_SCANCODE_KP_9, 92},    {SDL_SCANCODE_KP_MULTIPLY, 67}, {SDL_SCANCODE_KP_ENTER, 76},
      {SDL_SCANCODE_F1, 122},     {SDL_SCANCODE_F2, 120},     {SDL_SCANCODE_F5, 96},
      {SDL_SCANCODE_F12, 111},    {SDL_SCANCODE_INSERT, 114}, {SDL_SCANCODE_HOME, 115},
      {SDL_SCANCODE_PAGEUP, 116}, {SDL_SCANCODE_DELETE, 117}, {SDL_SCANCODE_END, 119},
      {SDL_SCANCODE_PAGEDOWN, 121}, {SDL_SCANCODE_LEFT, 123}, {SDL_SCANCODE_RIGHT, 124},
      {SDL_SCANCODE_DOWN, 125},   {SDL_SCANCODE_UP, 126},
      // Ctrl plays Command, Super plays Control, Alt plays Option.
      {SDL_SCANCODE_LCTRL, 55},   {SDL_SCANCODE_RCTRL, 55},   {SDL_SCANCODE_LSHIFT, 56},
      {SDL_SCANCODE_RSHIFT, 56},  {SDL_SCANCODE_LALT, 58},    {SDL_SCANCODE_RALT, 58},
      {SDL_SCANCODE_LGUI, 59},    {SDL_SCANCODE_RGUI, 59},
      // Keys the original has no code for, and values outside SDL's range.
      {SDL_SCANCODE_APPLICATION, -1}, {SDL_SCANCODE_UNKNOWN, -1}, {-5, -1}, {SDL_NUM_SCANCODES, -1}};
  for (auto [sc, code] : cases) EXPECT_EQ(macKeyCodeFromScancode(sc), code) << "scancode " << sc;

  // Apart from the listed aliases, no two physical keys share a code (a typo would silently
  // merge two shortcuts).
  const std::set<int> aliases = {55, 56, 58, 59, 71, 114};
  std::map<int, int> seen;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    int c = macKeyCodeFromScancode(sc);
    if (c < 0 || aliases.count(c)) continue;
    EXPECT_EQ(seen.count(c), 0u) << "code " << c << " from scancodes " << seen[c] << " and " << sc;
    seen[c] = sc;
  }
  // Every letter and digit has a key.
  for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_0; ++sc) EXPECT_GE(macKeyCodeFromScancode(sc), 0) << sc;
}

TEST(InputKeys, ModifierFlagsFollowTheRoleOfEachKey) {
  EXPECT_EQ(macModifierFlags(KMOD_NONE), 0u);
  EXPECT_EQ(macModifierFlags(KMOD_LSHIFT), kFlagShift);
  EXPECT_EQ(macModifierFlags(KMOD_RCTRL), kFlagCommand);
  EXPECT_EQ(macModifierFlags(KMOD_LGUI), kFlagControl);
  EXPECT_EQ(macModifierFlags(KMOD_RALT), kFlagOption);
  EXPECT_EQ(macModifierFlags(KMOD_LCTRL | KMOD_LSHIFT | KMOD_NUM | KMOD_CAPS), kFlagCommand | kFlagShift);
  EXPECT_EQ(kFlagShift, 0x20000u);
  EXPECT_EQ(kFlagCommand, 0x100000u);
}

TEST(InputKeys, EditingKeysTypeNoCharacter) {
  for (int code : {51, 115, 117, 119, 123, 124, 125, 126}) EXPECT_TRUE(macKeyTypesNoChar(code)) << code;
  for (int code : {0, 36, 48, 49, 50, 53, 116, 118, 121, 122, 127}) EXPECT_FALSE(macKeyTypesNoChar(code)) << code;
}

TEST(InputKeys, FirstCharacterOfTypedText) {
  EXPECT_EQ(firstCharOfUtf8("ab"), U'a');
  EXPECT_EQ(firstCharOfUtf8("\xC3\xA9t\xC3\xA9"), U'\u00E9');
  EXPECT_EQ(firstCharOfUtf8("\xE2\x82\xAC"), U'\u20AC');
  EXPECT_EQ(firstCharOfUtf8("\xF0\x9D\x84\x9E"), U'\U0001D11E');
  EXPECT_EQ(firstCharOfUtf8(""), 0u);
  EXPECT_EQ(firstCharOfUtf8(nullptr), 0u);
  EXPECT_EQ(firstCharOfUtf8("\xC0\x80"), 0u);          // overlong
  EXPECT_EQ(firstCharOfUtf8("\xED\xA0\x80"), 0u);      // surrogate
  EXPECT_EQ(firstCharOfUtf8("\xE2\x82"), 0u);          // cut short
}

TEST_F(InputFixture, TypingSendsKeyDownAndCharacterExceptForEditingKeys) {
  tool = 18;
  macKeyDown(0, U'a');          // A
  EXPECT_EQ(irf->lastKey, 0);
  EXPECT_EQ(irf->lastChar, int('a'));
  macKeyDown(123, 0);           // left arrow: the field moves its caret, no character
  EXPECT_EQ(irf->lastKey, 123);
  EXPECT_EQ(irf->lastChar, int('a'));
  auto t = trace();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(unsigned(t[0][0]), MSG_KEY_DOWN);
  EXPECT_EQ(unsigned(t[1][0]), MSG_CHAR);
  EXPECT_EQ(unsigned(t[2][0]), MSG_KEY_DOWN);
  // Outside a text field keys go to the shortcuts only.
  tool = 1;
  macKeyDown(0, U'a');
  EXPECT_EQ(trace().size(), 3u);
}

TEST_F(InputFixture, ModifierReleaseWhileTypingStopsAtTheFirstRelease) {
  macFlagsChanged(kFlagShift | kFlagOption);
  EXPECT_TRUE(keyb->pressed[8]);
  EXPECT_TRUE(keyb->pressed[10]);
  tool = 18;
  macFlagsChanged(0);
  EXPECT_FALSE(keyb->pressed[8]);
  EXPECT_TRUE(keyb->pressed[10]) << "later modifiers of the same event wait while typing";
  tool = 1;
  macFlagsChanged(0);
  EXPECT_FALSE(keyb->pressed[10]);
  macFlagsChanged(kFlagCommand | kFlagControl);
  EXPECT_TRUE(keyb->pressed[123]);
  EXPECT_TRUE(keyb->pressed[9]);
}

TEST_F(InputFixture, KeysDuringTheSplashDoNothing) {
  mainInitFl = 0;
  tool = 18;
  macKeyDown(0, U'a');
  macFlagsChanged(kFlagShift);
  EXPECT_FALSE(keyb->pressed[8]);
  EXPECT_TRUE(trace().empty());
}

TEST(InputTablet, ValuatorsAreNormalisedByTheirOwnRange) {
  struct Case {
    double min, max, value;
    float unit, sign;
  };
  const Case cases[] = {
      {0, 2047, 0, 0.0f, -1.0f},        {0, 2047, 2047, 1.0f, 1.0f},
      {0, 65535, 32767.5, 0.5f, 0.0f},  {-64, 63, -64, 0.0f, -1.0f},
      {-64, 63, 63, 1.0f, 1.0f},        {-64, 63, -0.5, 0.5f, 0.0f},
      {-900, 899, -900, 0.0f, -1.0f},   {-900, 899, 899, 1.0f, 1.0f},
      {-64, 63, 500, 1.0f, 1.0f},       {-64, 63, -500, 0.0f, -1.0f},  // clamped
      {5, 5, 5, 0.0f, 0.0f},            {10, 0, 5, 0.0f, 0.0f},        // degenerate ranges
  };
  for (const Case& c : cases) {
    _valuatorrange r{0, c.min, c.max};
    EXPECT_NEAR(valuatorUnit(r, c.value), c.unit, 1e-6) << c.min << ".." << c.max << " @ " << c.value;
    EXPECT_NEAR(valuatorSigned(r, c.value), c.sign, 1e-6) << c.min << ".." << c.max << " @ " << c.value;
  }
}

TEST(InputTablet, DeviceReadsOnlyTheValuatorsItHas) {
  _tabletdevice pen;
  pen.pressure = {2, 0, 8191};
  pen.tiltX = {3, -64, 63};
  pen.tiltY = {4, -64, 63};
  pen.rotation = {5, -900, 899};
  double values[6] = {10, 20, 8191, 63, -64, -0.5};
  bool set[6] = {true, true, true, true, true, true};
  _penstate p = pen.read(values, set, 6);
  EXPECT_TRUE(p.pen);
  EXPECT_FLOAT_EQ(p.pressure, 1.0f);
  EXPECT_FLOAT_EQ(p.tiltX, 1.0f);
  EXPECT_FLOAT_EQ(p.tiltY, -1.0f);
  EXPECT_NEAR(p.rotationDeg, 0.0f, 1e-4);
  // A valuator missing from the event, or numbered past the event's count, is not read.
  set[2] = false;
  EXPECT_FLOAT_EQ(pen.read(values, set, 6).pressure, 1.0f);  // the default
  EXPECT_FLOAT_EQ(pen.read(values, set, 3).tiltX, 0.0f);

  _tabletdevice mouse;
  EXPECT_FALSE(mouse.read(values, set, 6).pen);
  EXPECT_TRUE(tabletNameIsEraser("Wacom Intuos Pro M Pen Eraser"));
  EXPECT_TRUE(tabletNameIsEraser("HUION eraser (0)"));
  EXPECT_FALSE(tabletNameIsEraser("Wacom Intuos Pro M Pen Pen (0x1234)"));
}

TEST(InputTablet, TiltAndRotationUseTheOriginalConversions) {
  struct Case {
    float tx, ty, rot, dir, mag, rotation;
  };
  const float atan500 = std::atan(0.5f / 0.001f);
  const Case cases[] = {
      // ty 0 is taken as 0.001: no division by zero, the direction is about pi/2.
      {0.5f, 0.0f, 0.0f, atan500, 90.0f, 3 * kPi},
      {0.5f, 0.5f, 90.0f, kPi / 4, 90.0f, 2.5f * kPi},
      // Negative y adds pi after the wrap, so the result may pass 2 pi.
      {0.5f, -0.5f, -90.0f, 7 * kPi / 4 + kPi, 90.0f, 3.5f * kPi},
      {-0.25f, 1.0f, 180.0f, 2 * kPi - std::atan(0.25f), 180.0f, 2 * kPi},
  };
  for (const Case& c : cases) {
    _wacom w;
    _penstate p;
    p.pen = true;
    p.pressure = 1.7f;  // clamped
    p.tiltX = c.tx;
    p.tiltY = c.ty;
    p.rotationDeg = c.rot;
    wacomFromEvent(w, p, kSubtypeTablet);
    EXPECT_EQ(w.tiltSeen, 1);
    EXPECT_EQ(w.penInput, 1);
    EXPECT_FLOAT_EQ(w.pressure, 1.0f);
    EXPECT_NEAR(w.tiltDirection, c.dir, 1e-4) << c.tx << "," << c.ty;
    EXPECT_NEAR(w.tiltMagnitude, c.mag, 1e-3) << c.tx << "," << c.ty;
    EXPECT_NEAR(w.rotation, c.rotation, 1e-4) << c.rot;
  }
}

TEST(InputTablet, PenWithoutHorizontalTiltAndPenMouseSwitching) {
  _wacom w;
  _penstate p;
  p.pen = true;
  p.tiltY = 0.7f;
  p.rotationDeg = 45;
  wacomFromEvent(w, p, kSubtypeTablet);
  // No x tilt has been seen: the view reports no tilt at all.
  EXPECT_EQ(w.tiltSeen, 0);
  EXPECT_EQ(w.tiltDirection, 0.0f);
  EXPECT_EQ(w.tiltMagnitude, 0.0f);
  EXPECT_EQ(w.rotation, 0.0f);
  EXPECT_EQ(w.penInput, 1);
  wacomFromEvent(w, _penstate{}, kSubtypeProximity);
  EXPECT_EQ(w.penInput, 1) << "proximity leaves the pen flag";
  wacomFromEvent(w, _penstate{}, kSubtypeMouse);
  EXPECT_EQ(w.penInput, 0);
  p.eraser = true;
  wacomFromEvent(w, p, kSubtypeTablet);
  EXPECT_EQ(w.cursorKind, 1);
}

TEST_F(InputFixture, AMouseMoveGivesTheUprightPenDefaults) {
  wacom->penInput = 0;
  wacom->tiltSeen = 1;
  wacom->tiltDirection = 1;
  wacom->tiltMagnitude = 5;
  wacom->rotation = 2;
  mainInitFl = 0;  // no main-loop step without the rest of the program
  onMouseMove(10, 20);
  EXPECT_FLOAT_EQ(wacom->tiltDirection, kPi);
  EXPECT_FLOAT_EQ(wacom->tiltMagnitude, 60.0f);
  EXPECT_FLOAT_EQ(wacom->rotation, 0.0f);
  EXPECT_EQ(mousex, 10.0f);
  EXPECT_EQ(mousey, 20.0f);
  // A pen that has shown tilt keeps its values.
  wacom->penInput = 1;
  wacom->tiltDirection = 1;
  onMouseMove(11, 20);
  EXPECT_FLOAT_EQ(wacom->tiltDirection, 1.0f);
  EXPECT_EQ(mouseoldx, 10.0f);
  // Moving onto the current position does nothing at all.
  onMouseMove(11, 20);
  EXPECT_EQ(countMessages(trace(), MSG_MOUSE_MOVE), 2);
}

TEST_F(InputFixture, DoubleClickTimingDistanceAndTripleClicks) {
  auto advance = [](double s) {
    timer[3] += s;
    timer[7] += s;
  };
  auto press = [&](float x, float y) {
    mousex = x;
    mousey = y;
    onMouseLeftDown(x, y);
    onMouseLeftUp(x, y);
  };
  irf->activeWnd = 9;  // over a panel
  timer[7] = 10;
  press(100, 100);
  advance(0.2);
  press(105, 100);  // 0.2 s and 5 px: a double click
  EXPECT_EQ(countMessages(trace(), MSG_LBUTTON_DBLCLK), 1);
  EXPECT_EQ(mouseFlags.consumed, 1);
  advance(0.1);
  press(105, 100);  // a third press soon after is a plain press
  EXPECT_EQ(countMessages(trace(), MSG_LBUTTON_DBLCLK), 1);
  EXPECT_EQ(mouseFlags.consumed, 0);
  // The press that was consumed as a double click sends no 513 of its own.
  EXPECT_EQ(countMessages(trace(), MSG_LBUTTON_DOWN), 2);

  struct Case {
    int window;
    double gap;
    float dx;
    bool dbl;
  };
  const Case cases[] = {
      {9, 0.22, 0, true},   {9, 0.24, 0, false},  {9, 0.1, 9.9f, true}, {9, 0.1, 10.0f, false},
      {6, 0.2, 0, false},   {6, 0.17, 0, true},   // the top bar is stricter
      {-1, 0.1, 0, false},                        // over the canvas nothing is consumed
  };
  for (const Case& c : cases) {
    irf->activeWnd = int16_t(c.window);
    advance(5);
    press(300, 300);
    int before = countMessages(trace(), MSG_LBUTTON_DBLCLK);
    advance(c.gap);
    press(300 + c.dx, 300);
    EXPECT_EQ(countMessages(trace(), MSG_LBUTTON_DBLCLK) - before, c.dbl ? 1 : 0)
        << "window " << c.window << " gap " << c.gap << " dx " << c.dx;
  }
}

TEST_F(InputFixture, WheelSetsTheSmoothZoomAndTheZoomRequest) {
  _DOCUMENT* docs = new _DOCUMENT[DOC_SLOTS];
  doc = docs;
  cd = 1;
  ASSERT_TRUE(doc[1].init(8, 8, 1));
  opt.wheelZoomSpeed.max = 0.5f;
  _canvas& view = doc[1].canvas;

  onMouseWheel(1.0f, false);
  EXPECT_FLOAT_EQ(smoothzoom, 0.5f);
  EXPECT_EQ(view.zoomRequest, 1);
  onMouseWheel(-3.0f, true);  // trackpad: scaled by the delta
  EXPECT_FLOAT_EQ(smoothzoom, 0.15f);
  EXPECT_EQ(view.zoomRequest, 2);

  // Over a panel only the interface sees the wheel, unless a modal image tool is open.
  view.zoomRequest = 0;
  irf->activeWnd = 9;
  onMouseWheel(1.0f, false);
  EXPECT_EQ(view.zoomRequest, 0);
  liq.active = 1;
  onMouseWheel(1.0f, false);
  EXPECT_EQ(view.zoomRequest, 1);
  liq.active = 0;
  // A stroke in progress keeps the view still.
  view.zoomRequest = 0;
  irf->activeWnd = -1;
  view.strokeActive = 1;
  onMouseWheel(-1.0f, false);
  EXPECT_EQ(view.zoomRequest, 0);

  auto t = trace();
  EXPECT_EQ(countMessages(t, MSG_WHEEL_UP), 3);
  EXPECT_EQ(countMessages(t, MSG_WHEEL_DOWN), 2);
  // A zero step is no wheel event.
  macScrollWheel(0.0f, false);
  EXPECT_EQ(trace().size(), t.size());
  doc = nullptr;
  delete[] docs;
  smoothzoom = 1.0f;
}

TEST_F(InputFixture, RightButtonIsAKeyWhileTypingAndAMessageOtherwise) {
  onRightMouseDown();
  onRightMouseUp();
  tool = 18;
  onRightMouseDown();
  EXPECT_EQ(irf->lastKey, KEY_RIGHT_BUTTON);
  onRightMouseUp();
  auto t = trace();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(unsigned(t[0][0]), MSG_RBUTTON_DOWN);
  EXPECT_EQ(unsigned(t[1][0]), MSG_RBUTTON_UP);
  EXPECT_EQ(unsigned(t[2][0]), MSG_KEY_DOWN);
}

TEST(InputFiles, FilesWaitUntilStartUpCanOpenThem) {
  _DOCUMENT* keep = doc;
  doc = nullptr;
  mainInitFl = 0;
  size_t before = macQueuedFileCount();
  macQueueOpenFile(L"/tmp/a picture.png");
  macQueueOpenFile(L"");  // nothing to open
  macOpenQueuedFiles();
  EXPECT_EQ(macQueuedFileCount(), before + 1);
  doc = keep;
}

TEST(FrameClock, ThirtyOneFramesIn501MillisecondsShow62) {
  resetFrameRate();
  FPS = 0;
  for (int i = 0; i < 31; ++i) CalculateFrameRateAt(1000.0 + 501.0 * i / 30.0);
  EXPECT_FLOAT_EQ(FPS, 62.0f);
  // The window advances by exactly 500 ms: the next figure counts from 1500 ms.
  for (int i = 1; i <= 10; ++i) CalculateFrameRateAt(1501.0 + i * 50.0);
  EXPECT_FLOAT_EQ(FPS, 20.0f);
}

TEST(FrameClock, RefreshRateFallsBackTo120) {
  EXPECT_FLOAT_EQ(refreshRateFromDisplay(60), 120.0f);
  EXPECT_FLOAT_EQ(refreshRateFromDisplay(144), 288.0f);
  EXPECT_FLOAT_EQ(refreshRateFromDisplay(0), 120.0f);
  EXPECT_FLOAT_EQ(refreshRateFromDisplay(-1), 120.0f);
}

TEST(Cursor, HotSpotsPlaceTheImage) {
  struct Case {
    int slot;
    float x1, y1;
  };
  const Case cases[] = {{4, 88, 88}, {0, 99.25f, 100}, {7, 100, 76}, {18, 94.75f, 83.5f}, {45, 100, 100}};
  for (const Case& c : cases) {
    _cursorquad q = cursorQuad(c.slot, 100, 100, 1.0f);
    EXPECT_FLOAT_EQ(q.x1, c.x1) << c.slot;
    EXPECT_FLOAT_EQ(q.y1, c.y1) << c.slot;
    EXPECT_FLOAT_EQ(q.x2, c.x1 + 24) << c.slot;
    EXPECT_FLOAT_EQ(q.y2, c.y1 + 24) << c.slot;
  }
  _cursorquad big = cursorQuad(4, 100, 100, 2.0f);
  EXPECT_FLOAT_EQ(big.x1, 76);
  EXPECT_FLOAT_EQ(big.x2, 124);
}

TEST(Cursor, PendingChangeToAnUnknownSlotKeepsTheCursor) {
  cursorTable[5] = 77;
  cursorTable[6] = 78;
  setMyCursor(77);
  setMyCursor_after(60);
  setMyCursor_after_complete();
  EXPECT_EQ(globcursor, 77u);
  setMyCursor_after(6);
  setMyCursor_after_complete();
  EXPECT_EQ(globcursor, 78u);
  EXPECT_EQ(currentCursorSlot(), 6);
  cursorTable[5] = cursorTable[6] = 0;
  globcursor = 0;
  toolcursor_after = -1;
}

TEST(Cursor, DrawnAtThePointerWithItsHotSpot) {
  tstest::OffscreenGL gl(128, 128);
  if (!gl.ok()) GTEST_SKIP() << gl.why();
  ASSERT_TRUE(LoadTextureForCursor(0, L"/Cursors/main.png"));
  ASSERT_TRUE(LoadTextureForCursor(3, L"/Cursors/main.png"));
  auto drawAt = [](float x, float y) {
    glViewport(0, 0, 128, 128);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 128, 128, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    mousex = x;
    mousey = y;
    drawCursors();
    glFinish();
  };
  // Counts non-blue pixels and their bounding box (GL rows run bottom-up).
  auto inked = [](int& x1, int& y1, int& x2, int& y2) {
    std::vector<unsigned char> px(128 * 128 * 4);
    glReadPixels(0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    x1 = y1 = 1000;
    x2 = y2 = -1;
    for (int r = 0; r < 128; ++r)
      for (int c = 0; c < 128; ++c) {
        const unsigned char* p = &px[size_t(r * 128 + c) * 4];
        if (p[0] < 40 && p[1] < 40 && p[2] > 200) continue;
        int y = 127 - r;
        n++;
        x1 = std::min(x1, c), x2 = std::max(x2, c), y1 = std::min(y1, y), y2 = std::max(y2, y);
      }
    return n;
  };
  setMyCursor(cursorTable[0]);
  drawAt(40, 50);
  int x1, y1, x2, y2;
  ASSERT_GT(inked(x1, y1, x2, y2), 20);
  // The arrow's tip sits at the hot spot (1, 0) x 0.75 left of the pointer; the image is 24 px.
  EXPECT_GE(x1, 39);
  EXPECT_LE(x1, 41);
  EXPECT_GE(y1, 49);
  EXPECT_LE(y1, 51);
  EXPECT_LE(x2, 40 - 1 + 24);
  EXPECT_LE(y2, 50 + 24);
  // Slot 3 draws nothing.
  setMyCursor(cursorTable[3]);
  drawAt(40, 50);
  EXPECT_EQ(inked(x1, y1, x2, y2), 0);
  // A cursor that failed to load leaves its slot empty and draws nothing.
  DialogProvider old = setDialogProvider([](const DialogRequest& r) {
    EXPECT_EQ(r.text, "cannot load cursor");
    return DialogAnswer{1, {}};
  });
  EXPECT_FALSE(LoadTextureForCursor(9, L"/Cursors/no-such-cursor.png"));
  setDialogProvider(old);
  EXPECT_EQ(cursorTable[9], 0u);
  for (unsigned& t : cursorTable)
    if (t) glDeleteTextures(1, &t), t = 0;
  globcursor = 0;
  mousex = mousey = 0;
}

// The double-click gap comes from the window system's stamps of the two presses, also across
// the wrap of its 32-bit millisecond clock; a press without a stamp leaves the main loop's clock
// in charge for itself and the press after it.
TEST(PressTimes, GapsFromStampsAcrossTheWrapAndOnlyBetweenStampedPresses) {
  _presstimes p;
  p.stamped(1000);
  EXPECT_LT(p.takeGap(), 0);  // the first press has nothing to measure from
  p.stamped(1120);
  EXPECT_DOUBLE_EQ(p.takeGap(), 0.12);
  p.stamped(1120);
  EXPECT_DOUBLE_EQ(p.takeGap(), 0.001);  // the same stamp still reads as later
  p.stamped(0xFFFFFFF0u);
  p.takeGap();
  p.stamped(0x40);
  EXPECT_DOUBLE_EQ(p.takeGap(), 0.08);
  EXPECT_LT(p.takeGap(), 0);  // an unstamped press
  p.stamped(0x60);
  EXPECT_LT(p.takeGap(), 0);  // and the one after it
  p.stamped(0x90);
  EXPECT_DOUBLE_EQ(p.takeGap(), 0.048);
}

namespace {
std::vector<int> shortcutsRun;
void noteShortcut(int entry, bool down) {
  if (down) shortcutsRun.push_back(entry);
}
}  // namespace

// Letting go of Shift while Ctrl and the letter are still down is no new press of Ctrl: only the
// three-key shortcut runs.
TEST_F(InputFixture, LettingGoOfShiftFirstRunsNoSecondShortcut) {
  keyb->init();
  keyb->commandLog = noteShortcut;
  const struct {
    int letter, entry;
  } rows[] = {{8, 114}, {5, 89}, {1, 37}};  // c: copy merged, g: ungroup, s: save as
  for (const auto& r : rows) {
    shortcutsRun.clear();
    macFlagsChanged(kFlagShift);
    macFlagsChanged(kFlagShift | kFlagCommand);
    macKeyDown(r.letter, 0);
    macFlagsChanged(kFlagCommand);
    macKeyUp(r.letter);
    macFlagsChanged(0);
    // 67 is Shift alone, 38 Ctrl alone
    EXPECT_EQ(shortcutsRun, (std::vector<int>{67, r.entry})) << r.letter;
  }
}

// A click in the fit-to-window preview (Shift+Space) picks the place the view shows, at the
// earlier zoom, once the preview ends.
TEST_F(InputFixture, AClickInTheFitPreviewCentresThatPlaceWhenThePreviewEnds) {
  doc = new _DOCUMENT[DOC_SLOTS];
  for (int i = 0; i < DOC_SLOTS; i++) doc[i].docIndex = i;
  cd = 1;
  ASSERT_TRUE(doc[1].init(1000, 1000, 1));
  keyb->init();
  WindowWidth = 800, WindowHeight = 600;
  _canvas& v = doc[1].canvas;
  v.zoom = 2, v.offsetX = 0, v.offsetY = 0, v.rotation = 0;
  macFlagsChanged(kFlagShift);
  macKeyDown(49, 0);  // Space
  ASSERT_EQ(tool, TOOL_FIT_PREVIEW);
  ASSERT_LT(v.zoom, 1);
  mousex = 300, mousey = 200;
  const double px = (mousex - v.offsetX) / v.zoom, py = (mousey - v.offsetY) / v.zoom;
  onMouseLeftDown(mousex, mousey);
  onMouseLeftUp(mousex, mousey);
  macKeyUp(49);
  macFlagsChanged(0);
  EXPECT_EQ(tool, 1);
  EXPECT_FLOAT_EQ(v.zoom, 2);
  EXPECT_NEAR((WindowWidth / 2.0 - v.offsetX) / v.zoom, px, 0.5);
  EXPECT_NEAR((WindowHeight / 2.0 - v.offsetY) / v.zoom, py, 0.5);
}
