// The colour-mixing pad in document 0: one file per colour family, swapped under a fake frame
// clock, never written when unchanged, never swapped while something is under way, a damaged file
// giving a blank pad, and the automatic undo of a pad stroke.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../document/docfixture.h"
#include "files/_tsd.h"
#include "selection/_colorrange.h"
#include "history/_ctrlz.h"
#include "platform/_fps.h"
#include "platform/_globalFUNC.h"
#include "platform/maincode.h"
#include "platform/_wacom.h"
#include "support/testsupport.h"
#include "filters/_ctrlb.h"
#include "filters/_colortoalpha.h"
#include "filters/_fraw.h"
#include "filters/_liquify.h"
#include "ui/_INTERFACE.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

namespace fs = std::filesystem;

// The marker pixel each pad file carries at (10, 10).
constexpr uint8_t kRgbMark[4] = {200, 0, 0, 255};
constexpr uint8_t kLabMark[4] = {50, 60, 70, 255};

class MixerTest : public DocTest {
 protected:
  void SetUp() override {
    fs::create_directories(prof.profile() / "Data");
    makeDoc(64, 48, 1);
    irf = new _INTERFACE();
    wacom = new _wacom();
    fraw = new _fraw[1];
    writePad(0, kRgbMark);
    writePad(1, kLabMark);
    FPSherz = 0;
  }
  void TearDown() override {
    delete irf;
    irf = nullptr;
    delete wacom;
    wacom = nullptr;
    delete[] fraw;
    fraw = nullptr;
    DocTest::TearDown();
  }
  fs::path padFile(int family) const { return prof.profile() / (family == 0 ? "Data/mixer0.tsd" : "Data/mixer1.tsd"); }
  // A small pad of colour mode `mode` with its marker, written through slot 2.
  void writePad(int mode, const uint8_t* mark) {
    _DOCUMENT& p = doc[2];
    ASSERT_TRUE(p.init(32, 24, 1));
    p.colorMode = mode;
    put(p.layers[0], 10, 10, mark[0], mark[1], mark[2], mark[3]);
    _tsd t;
    ASSERT_TRUE(t.saveFile(padFile(mode).wstring(), 2));
    p.deleteDoc();
  }
  // One main-loop step that took `seconds`.
  void step(double seconds) {
    FPSherz = seconds;
    irf->mixer.calcTimer();
  }
  std::vector<int> padMark() {
    const uint8_t* p = doc[0].layers ? doc[0].layers[0].pixelAt(10, 10) : nullptr;
    if (!p) return {};
    return {p[0], p[1], p[2], p[3]};
  }
  static std::vector<int> mark(const uint8_t* m) { return {m[0], m[1], m[2], m[3]}; }
  // The colour a pick at pad pixel (x, y) takes from the pad's composite.
  std::vector<int> padPick(int x, int y) {
    _canvas& c = doc[0].canvas;
    c.docPutx1 = c.docPuty1 = 0, c.docPutx2 = c.width, c.docPuty2 = c.height;
    doc[0].makeRenderData();
    const _rgba p = c.pickColorRgbaPoint(float(x), float(y));
    return {p.r, p.g, p.b};
  }

  tstest::TempProfile prof;
  tstest::CaptionedMessages messages;
};

TEST_F(MixerTest, ThePadFollowsTheColourFamilyWithinHalfASecond) {
  irf->loadMixer();
  ASSERT_NE(doc[0].layers, nullptr);
  EXPECT_EQ(doc[0].colorMode, 0);
  EXPECT_EQ(padMark(), mark(kRgbMark));
  EXPECT_EQ(cd, 1) << "the current document stays current";

  D().colorMode = 1;
  step(0.3);
  EXPECT_EQ(doc[0].colorMode, 0) << "no look before half a second";
  step(0.3);
  EXPECT_EQ(doc[0].colorMode, 1);
  EXPECT_EQ(padMark(), mark(kLabMark));
  EXPECT_EQ(fs::path(doc[0].path), padFile(1));
  EXPECT_EQ(cd, 1);

  // Modes 1 and 2 are one family: the loaded pad stays (a mark painted on it survives).
  uint8_t* p = doc[0].layers[0].pixelForWrite(3, 3);
  p[3] = 77;
  D().colorMode = 2;
  step(0.6);
  step(0.6);
  ASSERT_NE(doc[0].layers[0].pixelAt(3, 3), nullptr);
  EXPECT_EQ(doc[0].layers[0].pixelAt(3, 3)[3], 77);

  // Nothing happens while the pad itself is current.
  D().colorMode = 0;
  cd = 0;
  step(0.6);
  EXPECT_EQ(doc[0].colorMode, 1);
  cd = 1;
  step(0.6);
  EXPECT_EQ(doc[0].colorMode, 0);
}

TEST_F(MixerTest, OnlyAChangedPadIsWrittenBack) {
  irf->loadMixer();
  const auto bytes = tstest::readFileBytes(padFile(0));
  fs::last_write_time(padFile(0), fs::last_write_time(padFile(0)) - std::chrono::hours(1));
  const auto time = fs::last_write_time(padFile(0));
  D().colorMode = 1;
  step(0.6);
  ASSERT_EQ(doc[0].colorMode, 1);
  EXPECT_EQ(tstest::readFileBytes(padFile(0)), bytes) << "an unchanged pad is not written";
  EXPECT_EQ(fs::last_write_time(padFile(0)), time);

  // A stroke on the Lab pad changes it: the swap back writes it first.
  put(doc[0].layers[0], 10, 10, 90, 100, 110, 255);
  doc[0].markModified();
  D().colorMode = 0;
  step(0.6);
  ASSERT_EQ(doc[0].colorMode, 0);
  D().colorMode = 1;
  step(0.6);
  EXPECT_EQ(padMark(), std::vector<int>({90, 100, 110, 255})) << "the changed pad came back from its file";
  EXPECT_EQ(doc[0].modifiedState, 0);
}

TEST_F(MixerTest, NoSwapWhileSomethingIsUnderWay) {
  struct {
    const char* why;
    void (*set)(bool on);
  } cases[] = {
      {"a stroke is drawn", [](bool on) { doc[cd].canvas.strokeActive.store(on); }},
      {"the redraw is pending", [](bool on) { doc[cd].needRedraw.store(on); }},
      {"the pointer is held", [](bool on) { wacom->buttonDown.store(on); }},
      {"a free transform runs", [](bool on) { doc[cd].cut.active = on; }},
      {"colour correction is open", [](bool on) { fraw->active = on; }},
      {"liquify is open", [](bool on) { liq.active = on; }},
      {"brightness and contrast is open", [](bool on) { ctrlb.active = on; }},
      {"colour range is open", [](bool on) { crange.active = on; }},
  };
  irf->loadMixer();
  for (const auto& c : cases) {
    const int other = doc[0].colorMode == 0 ? 1 : 0;
    D().colorMode = other;
    c.set(true);
    step(0.6);
    step(0.6);
    EXPECT_NE(doc[0].colorMode, other) << c.why;
    c.set(false);
    step(0.6);
    EXPECT_EQ(doc[0].colorMode, other) << "swapped once " << c.why << " ended";
  }
}

TEST_F(MixerTest, AnUnreadablePadGivesABlankPadAndKeepsTheFile) {
  struct {
    const char* why;
    std::vector<uint8_t> content;  // empty: no file at all
  } cases[] = {
      {"damaged", {0x6a, 0x87, 0x01, 0x00, 0xf3, 0, 0, 0, 1, 2, 3}},
      {"missing", {}},
  };
  for (const auto& c : cases) {
    fs::remove(padFile(0));
    if (!c.content.empty()) tstest::writeFileBytes(padFile(0), c.content);
    messages.shown.clear();
    irf->loadMixer();
    EXPECT_FALSE(messages.shown.empty()) << c.why << ": the user is told";
    ASSERT_NE(doc[0].layers, nullptr) << c.why;
    EXPECT_EQ(doc[0].canvas.docWidth, kPadWidth) << c.why;
    EXPECT_EQ(doc[0].colorMode, 0) << c.why;
    EXPECT_EQ(padMark(), std::vector<int>()) << c.why << ": blank";
    EXPECT_EQ(cd, 1);
    EXPECT_EQ(D().canvas.docWidth, 64) << "the document is untouched";
    // Unchanged, the blank pad is never written over what is on disk.
    irf->saveMixer();
    if (c.content.empty())
      EXPECT_FALSE(fs::exists(padFile(0))) << c.why;
    else
      EXPECT_EQ(tstest::readFileBytes(padFile(0)), c.content) << c.why;
  }
}

TEST_F(MixerTest, APadOfTheOtherFamilyIsNotSwappedInAndOutForever) {
  fs::copy_file(padFile(0), padFile(1), fs::copy_options::overwrite_existing);  // an RGB pad as the Lab one
  D().colorMode = 1;
  irf->loadMixer();
  ASSERT_NE(doc[0].layers, nullptr);
  EXPECT_EQ(doc[0].colorMode, 1) << "a blank Lab pad";
  EXPECT_EQ(messages.shown.size(), 1u);
  step(0.6);
  step(0.6);
  EXPECT_EQ(messages.shown.size(), 1u) << "no reload at every look";
}

TEST_F(MixerTest, APadThatCannotBeWrittenKeepsItsStrokeUntilTheNextSwap) {
  irf->loadMixer();
  put(doc[0].layers[0], 20, 20, 1, 2, 3, 255);
  doc[0].markModified();
  // A folder where the pad file goes: no write gets through, whoever runs the test.
  fs::remove(padFile(0));
  fs::create_directory(padFile(0));
  D().colorMode = 1;
  for (int look = 0; look < 3; look++) step(0.6);
  EXPECT_EQ(doc[0].colorMode, 0) << "the unwritten pad stays";
  ASSERT_NE(doc[0].layers[0].pixelAt(20, 20), nullptr);
  EXPECT_EQ(mark(doc[0].layers[0].pixelAt(20, 20)), std::vector<int>({1, 2, 3, 255}));
  EXPECT_EQ(messages.shown.size(), 1u) << "said once, not at every look";

  // The next swap writes again, and now gets through.
  fs::remove(padFile(0));
  D().colorMode = 0;
  step(0.6);
  D().colorMode = 1;
  step(0.6);
  EXPECT_EQ(doc[0].colorMode, 1);
  EXPECT_EQ(messages.shown.size(), 1u);
  D().colorMode = 0;
  step(0.6);
  ASSERT_NE(doc[0].layers[0].pixelAt(20, 20), nullptr);
  EXPECT_EQ(mark(doc[0].layers[0].pixelAt(20, 20)), std::vector<int>({1, 2, 3, 255}))
      << "the stroke came back from its file";
}

TEST_F(MixerTest, ABlankLabPadPicksLabWhite) {
  const std::vector<int> labWhite = {255, 128, 128};
  const std::string factory = wstringToString(getExePath(L"/Defaults/")) + "mixer1.tsd";
  struct {
    const char* what;
    std::function<void()> place;  // puts the Lab pad file in place
    std::vector<int> ground;
  } cases[] = {
      {"no pad file", [&] { fs::remove(padFile(1)); }, labWhite},
      {"the factory pad", [&] { fs::copy_file(factory, padFile(1), fs::copy_options::overwrite_existing); }, labWhite},
      // a pad stored with RGB white bytes on the preset ground, as blank Lab pads were
      {"a pad with the old blank ground", [&] { writePad(1, kLabMark); }, labWhite},
      // a ground the user chose is theirs, whatever its bytes
      {"a pad with a chosen ground", [&] {
         _DOCUMENT& p = doc[2];
         ASSERT_TRUE(p.init(32, 24, 1));
         p.colorMode = 1;
         p.bgPreset = 2;
         _tsd t;
         ASSERT_TRUE(t.saveFile(padFile(1).wstring(), 2));
         p.deleteDoc();
       }, {255, 255, 255}},
  };
  D().colorMode = 1;
  for (const auto& c : cases) {
    c.place();
    irf->loadMixer();
    ASSERT_NE(doc[0].layers, nullptr) << c.what;
    EXPECT_EQ(doc[0].colorMode, 1) << c.what;
    EXPECT_EQ(padPick(5, 5), c.ground) << c.what;
    EXPECT_EQ(doc[0].modifiedState, 0) << c.what << ": nothing to write back";
  }
  // The factory pad is written with that ground.
  _tsd t;
  ASSERT_EQ(t.loadFileSimple(stringToWstring(factory), 2), 1);
  EXPECT_EQ(std::vector<int>(doc[2].bgColor, doc[2].bgColor + 3), labWhite);
  doc[2].deleteDoc();
}

TEST_F(MixerTest, AutoUndoUndoesThePadStrokeOnly) {
  struct {
    uint8_t padMode, option;
    bool undone;
  } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
  _colortoalpha f;
  for (const auto& c : cases) {
    irf->loadMixer();
    // One step in document 1 and one on the pad, each turning a white pixel transparent.
    for (int slot : {1, 0}) {
      cd = slot;
      put(doc[slot].layers[0], 5, 5, 255, 255, 255, 255);
      f.make();
      doc[slot].needRedraw.store(0);
    }
    cd = 1;
    const int padSteps = doc[0].undoHistory.num, docSteps = doc[1].undoHistory.num;
    irf->mixer.padMode = c.padMode;
    irf->mixer.autoUndo = c.option;
    irf->activeWnd = -1;
    irf->mixer.calcAutoUndo();
    EXPECT_EQ(irf->activeWnd, -1) << "the input state comes back";
    EXPECT_EQ(doc[0].layers[0].pixelAt(5, 5)[3], c.undone ? 255 : 0) << int(c.padMode) << int(c.option);
    EXPECT_EQ(doc[0].undoHistory.num, c.undone ? padSteps - 1 : padSteps);
    EXPECT_EQ(doc[1].undoHistory.num, docSteps) << "document 1 keeps its step";
    EXPECT_EQ(doc[1].layers[0].pixelAt(5, 5)[3], 0);
  }
}

TEST_F(MixerTest, ThePointerIsOnThePadOnlyWhileItsWindowShows) {
  wnd = new _wnd[WND_COUNT];
  _wnd& w = wnd[WND_PALETTE];
  w.x = 100, w.y = 50, w.width = 200, w.height = 150;
  mousex = 150, mousey = 100;
  EXPECT_FALSE(irf->mixer.mouseInMixer()) << "hidden";
  w.visible = 1;
  EXPECT_TRUE(irf->mixer.mouseInMixer());
  mousex = 350;
  EXPECT_FALSE(irf->mixer.mouseInMixer()) << "right of the window";
  delete[] wnd;
  wnd = nullptr;
}

}  // namespace
