// The dispatcher: which table entries key presses and releases run, the states they leave, and
// undo and redo from the keyboard on a real stroke.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../brush/dabfixture.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "aids/_shiftdraw.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "windows/_holdkeys.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace {

std::vector<int> logged;
void logCommand(int entry, bool) { logged.push_back(entry); }

// Virtual key codes (Ctrl plays the Command key).
constexpr int kCtrl = 55, kShift = 56, kAlt = 58, kEsc = 53, kZ = 6, kY = 16, kI = 34, kD = 2, kEq = 24,
              kSpace = 49;

struct Event {
  int code;
  bool down;
  std::vector<int> runs;  // entries the event runs, in table order
};

class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyb = new _keyboard[1];
    keyb->init();
    keyb->commandLog = logCommand;
    irf = new _INTERFACE();
    tool = maintool = 1;
  }
  void TearDown() override {
    delete irf;
    irf = nullptr;
    delete[] keyb;
    keyb = nullptr;
    tool = maintool = 1;
  }
  void key(int code, bool down) {
    if (down)
      keyb->onKeyDown(code);
    else
      keyb->onKeyUp(code);
    keyb->sendCommand(down);
  }
  void play(const std::vector<Event>& events, const char* what) {
    for (size_t n = 0; n < events.size(); n++) {
      logged.clear();
      key(events[n].code, events[n].down);
      EXPECT_EQ(logged, events[n].runs) << what << ", event " << n;
    }
  }
};

}  // namespace

TEST_F(KeysTest, PressesRunTheirEntriesAndReleasesOnlyHeldStates) {
  play({{kCtrl, true, {38}}, {kZ, true, {10}}, {kZ, false, {38}}, {kCtrl, false, {}}}, "Ctrl+z");
  // Letting go of Shift from Shift+Ctrl+i leaves Ctrl+i held: the invert must not run.
  play({{kShift, true, {67}}, {kCtrl, true, {}}, {kI, true, {23}}, {kShift, false, {}}, {kI, false, {38}},
        {kCtrl, false, {}}},
       "Shift+Ctrl+i");
  play({{kShift, true, {67}}, {kCtrl, true, {}}, {kD, true, {162}}, {kShift, false, {}}, {kD, false, {38}},
        {kCtrl, false, {}}},
       "Shift+Ctrl+d");
}

TEST_F(KeysTest, ModalMoveToolAndEscape) {
  irf->modalFl = true;
  play({{kCtrl, true, {}}, {kEq, true, {3}}, {kEq, false, {}}, {kZ, true, {}}, {kZ, false, {}}, {kCtrl, false, {}}},
       "modal");
  irf->modalFl = false;
  maintool = 14;
  play({{kShift, true, {67}}, {kAlt, true, {}}, {kAlt, false, {}}, {kShift, false, {}}}, "move tool");
  maintool = 1;
  play({{kShift, true, {67}}, {kAlt, true, {45}}, {kAlt, false, {}}, {kShift, false, {}}}, "brush");
  // Escape releases every key: a shortcut held through it has to be pressed again.
  play({{kCtrl, true, {38}}, {kEsc, true, {}}, {kZ, true, {}}}, "escape");
  for (int n = 0; n < KEY_COUNT; n++) EXPECT_EQ(keyb->pressed[n], n == 65 ? 1 : 0) << n;
}

class KeysOnDocumentTest : public DabTest {
 protected:
  void SetUp() override {
    DabTest::SetUp();
    keyb = new _keyboard[1];
    keyb->init();
    wacom = new _wacom();
    tool = maintool = 1;
  }
  void TearDown() override {
    delete irf;
    irf = nullptr;
    delete[] keyb;
    keyb = nullptr;
    delete wacom;
    wacom = nullptr;
    DabTest::TearDown();
  }
  void tap(std::initializer_list<int> codes) {
    for (int c : codes) keyb->onKeyDown(c), keyb->sendCommand(true);
    for (auto it = std::rbegin(codes); it != std::rend(codes); ++it) keyb->onKeyUp(*it), keyb->sendCommand(false);
  }
};

TEST_F(KeysOnDocumentTest, CtrlZUndoesAStrokeAndCtrlYRedoesIt) {
  const std::vector<uint8_t> before = picture();
  stroke({{60, 60}, {300, 120}, {180, 320}}, 3);
  const std::vector<uint8_t> after = picture();
  ASSERT_NE(after, before);
  // Pressed while the stroke is still being finished: the undo waits for its end, and no frame
  // comes between the steps.
  D().canvas.strokeActive.store(1);
  tap({kCtrl, kZ});
  keyb->runAfterStroke();
  EXPECT_EQ(picture(), after);
  D().canvas.strokeActive.store(0);
  keyb->runAfterStroke();
  EXPECT_EQ(picture(), before);
  tap({kCtrl, kZ});  // nothing more to undo
  EXPECT_EQ(picture(), before);
  tap({kCtrl, kY});
  EXPECT_EQ(picture(), after);
  tap({kCtrl, kY});
  EXPECT_EQ(picture(), after);
}

TEST_F(KeysOnDocumentTest, ViewKeys) {
  _canvas& v = D().canvas;
  tap({kCtrl, kEq});
  EXPECT_EQ(v.zoomRequest, 0) << "zooming lasts only while the keys are held";
  keyb->onKeyDown(kCtrl), keyb->sendCommand(true);
  keyb->onKeyDown(kEq), keyb->sendCommand(true);
  EXPECT_EQ(v.zoomRequest, 1);
  keyb->onKeyUp(kEq), keyb->sendCommand(false);
  EXPECT_EQ(v.zoomRequest, 0);
  keyb->onKeyUp(kCtrl), keyb->sendCommand(false);
  // h mirrors the view on every press; Shift+Home undoes a rotation.
  tap({4});
  EXPECT_EQ(D().viewMirrored, 1);
  tap({4});
  EXPECT_EQ(D().viewMirrored, 0);
  v.rotation = 30;
  tap({kShift, 115});
  EXPECT_NEAR(v.rotation, 0, 1e-3);
  // ] and [ scale the brush by the view's resize step.
  const float size = B().size.max;
  tap({30});
  EXPECT_NEAR(B().size.max, size * v.resizeStep, 1e-3);
  tap({33});
  EXPECT_NEAR(B().size.max, size * v.resizeStep * (2 - v.resizeStep), 1e-3);
}

TEST_F(KeysOnDocumentTest, TemporaryToolsLastWhileHeldAndToolKeysStayWhenTapped) {
  const struct {
    int code, whileHeld;
  } rows[] = {{kSpace, 2}, {kAlt, 15}};
  for (const auto& r : rows) {
    keyb->onKeyDown(r.code), keyb->sendCommand(true);
    EXPECT_EQ(tool, r.whileHeld) << r.code;
    keyb->onKeyUp(r.code), keyb->sendCommand(false);
    EXPECT_EQ(tool, 1) << r.code;
  }
  tap({kI});  // i: the colour picker tool, chosen for good by a short press
  EXPECT_EQ(maintool, 15);
  EXPECT_EQ(tool, 15);
  holdkeys.calculate();
  EXPECT_EQ(maintool, 15);
}

TEST_F(KeysOnDocumentTest, AidKeysSwitchTheGuidesAndTheRulerAndShiftStartsTheStraightLine) {
  constexpr int kG = 5, kK = 40;                   // platform codes of g and k
  keyb->entries[77].keys.key[0] = 40 + 10;         // a preset gives the ruler's switch the key k
  tap({kG});
  EXPECT_EQ(D().guideMode, 1);
  EXPECT_EQ(D().guides.origin[0], 256);            // placed on the document at first use
  tap({kK});
  EXPECT_EQ(D().ruler.enabled, 1);
  EXPECT_EQ(D().guideMode, -1);                    // the ruler switches the guides off
  tap({kG});
  EXPECT_EQ(D().guideMode, 1);
  EXPECT_EQ(D().ruler.enabled, 0);
  // Shift with the brush and no ruler after a stroke: the straight-line preview starts at the pointer
  shiftd.hasLineStart = true;
  mousex = 120, mousey = 80;
  keyb->onKeyDown(kShift), keyb->sendCommand(true);
  EXPECT_TRUE(shiftd.previewShown);
  EXPECT_FLOAT_EQ(shiftd.keyDownPointer[0], 120);
  keyb->onKeyUp(kShift), keyb->sendCommand(false);
  EXPECT_FALSE(shiftd.previewShown);
  // with the ruler on, Shift is the fast ruler's key instead
  tap({kK});
  keyb->onKeyDown(kShift), keyb->sendCommand(true);
  EXPECT_FALSE(shiftd.previewShown);
  EXPECT_EQ(tool, TOOL_FAST_RULER);
  keyb->onKeyUp(kShift), keyb->sendCommand(false);
  EXPECT_EQ(tool, TOOL_BRUSH);
  shiftd = _shiftdraw();
}

TEST_F(KeysOnDocumentTest, EveryEntryWithABuiltOperationRunsIt) {
  irf = new _INTERFACE();
  // The flips mirror the painted part of the layer in place.
  put(L(), 10, 20, 255, 0, 0, 255);
  put(L(), 30, 40, 0, 0, 255, 255);
  auto redAt = [&](int x, int y) {
    const uint8_t* p = L().pixelAt(x, y);
    return p && p[0] == 255 && p[3] == 255;
  };
  auto picking = [&](int arg) { return tool == TOOL_COLOR_PICKER && irf->toolArg == arg; };
  const struct {
    int entry;
    std::function<bool()> ran;
  } rows[] = {
      {120, [&] { return redAt(30, 20); }},
      {121, [&] { return redAt(30, 40); }},
      {131, [&] { return !irf->strokeOption; }},
      {132, [&] { return irf->greyscaleView == 1; }},
      {34, [&] { return picking(-3); }},
      {45, [&] { return picking(-4); }},
      {74, [&] { return picking(-5); }},
      {78, [&] { return L(D().refLayer).visible == 0; }},
      {46, [&] { return cd != 1 && doc[cd].layers; }},
  };
  for (const auto& r : rows) {
    tool = maintool = TOOL_BRUSH;
    ASSERT_FALSE(r.ran()) << r.entry;
    keyb->runCommand(r.entry, true);
    EXPECT_TRUE(r.ran()) << r.entry;
    if (D().splitPending) D().splitUnderLayer();  // as the next tick does
  }
}
