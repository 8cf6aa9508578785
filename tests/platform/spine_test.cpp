// The spine: construction order of the globals, staged start-up on the tick, the main-loop step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "_includes.h"
#include "render/_draw.h"
#include "support/testsupport.h"

namespace {

std::vector<std::string>* traceLog = nullptr;
void record(const char* what) {
  if (traceLog) traceLog->push_back(what);
}

// Message boxes answer OK / No without a display.
void quietDialogs() {
  setDialogProvider([](const DialogRequest&) { return DialogAnswer{}; });
}

// main() without the window and the event loop: stage 0, then the splash ticks. Each case
// starts from the state of a fresh process, so the cases also pass one after another in one
// binary: the splash tick flag, the step clock, the menu-bar flag and the tool are reset, and
// the heap objects of the previous start-up are freed.
class Startup : public ::testing::Test {
 protected:
  tstest::TempProfile profile;
  tstest::OffscreenGL gl;
  std::vector<std::string> trace;

  void SetUp() override {
    ASSERT_TRUE(gl.ok()) << gl.why();
    quietDialogs();
    traceLog = &trace;
    spineTrace = record;
    fll = 0;
    mainInitFl = 0;
    tool = maintool = 1;
    std::fill(std::begin(timer), std::end(timer), 0.0);
    resetFrameClock();
    resetFrameRate();
    loading.loadingFl = 1;
    loading.stage = 0;
    loading.progress = 0;
    myMainInit();
  }
  void TearDown() override {
    spineTrace = nullptr;
    traceLog = nullptr;
    mthr.bgloader.killLoadFunc();
    releaseStartupObjects();
  }
  // Runs ticks until the main loop is reached.
  void tickToMainLoop() {
    for (int i = 0; i < 6; ++i) macTick();
    ASSERT_EQ(loading.loadingFl, 0);
  }
};

}  // namespace

TEST(Globals, ConstructedInTheFixedOrder) {
  const std::vector<std::string> expected = {
      "mydialogbox", "loading", "globvideo", "mttool", "globalstat", "opt", "OpenGlversionString",
      "swat", "mydebugprint", "crop", "nftex", "brushf", "grmini", "brformf", "texturef", "texarr",
      "brformsarr", "stabglob", "stabpresets", "fastexport", "bfp", "wtit", "mlab", "collib",
      "reccol", "recbru", "fastwnd", "tooltips", "gtemp", "canvpres", "clip", "gradglob", "refedge",
      "mthr", "ctrlb", "ctrlu", "crange", "liq", "seaml", "shad", "shirf", "layerslist", "autosave",
      "lmio", "hwndplace", "holdkeys", "mtry", "cobton", "fblur", "showform", "brtool",
      "captureform", "groupiconf", "brgroups", "brprev", "defc_WHITE", "defc_LIGHTWHITE",
      "defc_DARKWHITE", "defc_GRAY", "defc_DARKGRAY", "defc_LIGHTGRAY", "defc_SHINE", "defc_BLACK",
      "defc_SELECTION", "defc_RED", "defc_LIGHTBLACK", "defc_DARKBLACK", "defc_BGROUND",
      "defc_RWHITE", "defc_RBLACK", "glow", "startfileopen", "recentN", "shinel", "lsnap",
      "MyTimer", "winwnd"};
  std::vector<std::string> seen(globalConstructionOrder, globalConstructionOrder + globalConstructionCount);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(expected.size(), 62u + 15u);  // 63 rows, the colour row holding fifteen colours
}

TEST(Globals, InterfaceColoursAreTheSchemeDividedBy255) {
  struct Row {
    const _rgbaf* c;
    float r, g, b, a;
  };
  const Row rows[] = {
      {&defc_WHITE, 125, 125, 125, 125},     {&defc_LIGHTWHITE, 160, 160, 160, 255},
      {&defc_DARKWHITE, 145, 145, 145, 255}, {&defc_GRAY, 47, 51, 51, 255},
      {&defc_DARKGRAY, 50, 50, 50, 255},     {&defc_LIGHTGRAY, 84, 84, 84, 255},
      {&defc_SHINE, 107, 220, 224, 255},     {&defc_BLACK, 178, 178, 178, 255},
      {&defc_SELECTION, 80, 106, 131, 255},  {&defc_RED, 255, 193, 136, 255},
      {&defc_LIGHTBLACK, 100, 100, 100, 255}, {&defc_DARKBLACK, 68, 68, 67, 255},
      {&defc_BGROUND, 31, 31, 31, 255},      {&defc_RWHITE, 255, 255, 255, 255},
      {&defc_RBLACK, 0, 0, 0, 255}};
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(r.c->r, r.r / 255.0f);
    EXPECT_FLOAT_EQ(r.c->g, r.g / 255.0f);
    EXPECT_FLOAT_EQ(r.c->b, r.b / 255.0f);
    EXPECT_FLOAT_EQ(r.c->a, r.a / 255.0f);
  }
}

TEST_F(Startup, OneStagePerTickFromTheSecondTickAndTheSeventhTickIsTheMainLoop) {
  EXPECT_EQ(trace, std::vector<std::string>{"stage 0"});
  EXPECT_EQ(loading.stage, 1);
  EXPECT_DOUBLE_EQ(loading.progress, 1.0);
  ASSERT_NE(irf, nullptr);
  ASSERT_NE(wacom, nullptr);
  ASSERT_NE(keyb, nullptr);
  EXPECT_EQ(mazok, nullptr);

  const double progressAfter[] = {1, 2, 4, 5, 7, 8};  // after ticks 1..6
  for (int tick = 1; tick <= 6; ++tick) {
    trace.clear();
    macTick();
    if (tick == 1) {
      EXPECT_TRUE(trace.empty()) << "the first tick only draws the splash";
    } else {
      ASSERT_EQ(trace.size(), 1u) << "tick " << tick;
      EXPECT_EQ(trace[0], "stage " + std::to_string(tick - 1));
    }
    EXPECT_DOUBLE_EQ(loading.progress, progressAfter[tick - 1]) << "tick " << tick;
    EXPECT_EQ(loading.loadingFl != 0, tick < 6) << "tick " << tick;
  }
  EXPECT_EQ(loading.stage, 6);
  EXPECT_EQ(mainInitFl, 1);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(doc[1].modifiedState, 1);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(doc[i].docIndex, i);
  EXPECT_GT(brushf.size(), 11u) << "the 10 slots before the library, then the factory library an empty profile gets";
  EXPECT_EQ(brush, &brushf[0]);

  trace.clear();
  macTick();  // seventh tick
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), "_tooltips::calculateTimer");
  EXPECT_EQ(mtry.trace.rfind("\n Idle:", 0), 0u) << "every main-loop step starts a fresh breadcrumb";

  // A late call with the stage past the end only finishes start-up again.
  trace.clear();
  myMainInit();
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(loading.loadingFl, 0);
}

TEST_F(Startup, StageBreadcrumbHoldsOnlyTheCurrentStage) {
  EXPECT_EQ(mtry.trace.rfind("\nMAIN:", 0), 0u);
  EXPECT_NE(mtry.trace.find("Glut init OK Creatwindow OK Show window OK"), std::string::npos) << mtry.trace;
  macTick();
  macTick();  // stage 1
  EXPECT_EQ(mtry.trace.find("Glut init OK"), std::string::npos);
  EXPECT_NE(mtry.trace.find("Load loc OK"), std::string::npos) << "[" << mtry.trace << "]";
}

TEST_F(Startup, MainLoopStepRunsTheServicesInTheirFixedOrder) {
  tickToMainLoop();
  _DOCUMENT& d = doc[cd];
  // Every conditional part switched on.
  d.needRedraw = 1;
  d.undoHistory.off = 1;
  d.splitPending = 1;
  irf->wndDrag = 1;
  script->state = 0;
  // A double brush whose partner links back to it, so the link check keeps it.
  ASSERT_GE(std::min<int>(numberOfBrushes, int(brushf.size())), 2);
  brushf[0].doubleBrushOn = true;
  brushf[0].partnerOf = brushf[0].partnerIndex = 1;
  brushf[1].mainIndex = 0;
  brushf[0].syncFollowStroke = false;
  timer[0] = 1.0;
  trace.clear();
  MyIdle();
  const std::vector<std::string> expected = {
      "_tooltips::calculateTimer", "_cut::lassoStabilizer", "animation clocks",
      "_stabglob::calcMouseRate", "_brush::calcReleaseDelay", "_INTERFACE::calcCursorAnimTimer",
      "_holdkeys::calculate", "_layersMoveToOtherDocs::calcTimer", "_shinelayers::onTimer",
      "endBlendPreviewIfClosed", "_wacom::onTimer", "_mtext::calculateTimer", "_closealldocs::calculate",
      "_INTERFACE::calcSheetsBtns", "_INTERFACE::calcEditsSelectTimer", "_bgloader::makeTexturesGl",
      "_globalstat::calcTimer", "_mixer::calcTimer", "_fastexport::calcTimer",
      "_sololayer::calcOnChangeLayerIso", "_INTERFACE::calcAutoFoldsColors",
      "_globvideo::calcJoinThreadEnd", "_brushtool::calcResetAllBrushes", "_clone::renderPreview",
      "_mshaders::cheackSupportFunc", "_ctrlz::clearAllCtrlzMemory", "moveWindow",
      "_smartmove::move", "_script::play", "_dblbrush::proverka", "stroke 1", "stroke 0",
      "_ctrlz::deleteBufSlow", "splitUnderLayer", "render", "drawWnds", "renderAfter", "_autosave::calculate", "present"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(d.needRedraw.load(), 0) << "a pending rebuild drops the redraw request";
  EXPECT_EQ(timer[0], 0.0) << "a drawn frame restarts the frame clock";
  EXPECT_EQ(brush, &brushf[0]) << "the step ends with the current brush";
}

TEST_F(Startup, QuietStepUploadsButDrawsOnlyPastTheFrameInterval) {
  tickToMainLoop();
  _DOCUMENT& d = doc[cd];
  d.needRedraw = 1;
  timer[0] = 0;
  refreshrate = 120;
  trace.clear();
  MyIdle();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[trace.size() - 2], "_ctrlz::deleteBufSlow");
  EXPECT_EQ(trace.back(), "drawSubImage") << "no frame before 1.002 / refreshrate seconds";

  tool = 19;  // the full-window preview hides the interface
  timer[0] = 1.0;
  trace.clear();
  MyIdle();
  std::vector<std::string> tail(trace.end() - 4, trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"render", "renderAfter", "_autosave::calculate", "present"}));
}

// With nothing changing a step draws no frame; each kind of change draws the next one.
TEST_F(Startup, QuietStepDrawsNothingAndEachChangeDrawsAFrame) {
  tickToMainLoop();
  const auto drew = [&] {
    timer[0] = 1.0;
    resetFrameClock();  // the step counts no time: the clocks move only as the test sets them
    trace.clear();
    MyIdle();
    return std::find(trace.begin(), trace.end(), "render") != trace.end();
  };
  const auto settle = [&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frameReasons() != 0 && std::chrono::steady_clock::now() < end) drew();
    return frameReasons();
  };
  ASSERT_EQ(settle(), 0u) << "start-up leaves something moving";
  EXPECT_FALSE(drew()) << "a quiet step draws no frame";
  EXPECT_EQ(trace.back(), "_autosave::calculate") << "the frame-rate services still run";

  _DOCUMENT& d = doc[cd];
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"an event", [] { frameNoteEvent(); }},
      {"a window to draw", [] { wnd[WND_TOOLS].redraw = 1; }},
      {"the view to redraw", [&] { d.needRedraw = 1; }},
      {"a zoom request", [&] { d.canvas.zoomRequest = 1; }},
      {"a save finishing", [] { mthr.savepsd.written = 1; }},
  };
  for (const auto& [what, change] : changes) {
    ASSERT_EQ(settle(), 0u) << "before " << what;
    change();
    EXPECT_TRUE(drew()) << what;
    d.canvas.zoomRequest = 0;
  }

  // A tooltip is drawn when its delay runs out, not while it waits, also when its clock started
  // again for a new hover after an earlier tip had shown.
  tooltips.shown.window = WND_TOOLS;
  tooltips.hoverTime = TIP_SHOW_AFTER + 1.0f;
  ASSERT_EQ(settle(), 0u);
  tooltips.hoverTime = TIP_SHOW_AFTER - 0.1f;
  EXPECT_TRUE(drew()) << "a new hover";
  EXPECT_FALSE(drew()) << "a tooltip still waiting";
  tooltips.hoverTime = TIP_SHOW_AFTER;
  EXPECT_TRUE(drew()) << "a tooltip due";
}

// Hover highlights are drawn and aged by the frames themselves: each of a long row of hovered
// buttons lights up, holds still at its strength, and fades out and frees its slot once the
// pointer leaves, so there is always a slot for the next.
TEST_F(Startup, SixtyHoveredButtonsInARowEachLightUpAndFade) {
  tickToMainLoop();
  const int owner = WND_TOOLS;
  ASSERT_TRUE(isWndVisible(owner)) << "the tool box shows at start-up";
  timer[0] = 1.0;
  MyIdle();  // the first frame lays the windows out; a highlight lit before it goes off at once
  irf->activeWnd = int16_t(owner);
  const _wnd& W = wnd[owner];
  const float s = Scale(owner);
  // Frames until done() holds, for at most five seconds of the frame clock's real time.
  const auto framesUntil = [&](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
      timer[0] = 1.0;
      MyIdle();
    }
    return done();
  };
  for (int i = 0; i < 60; i++) {
    _button b;
    b.owner = owner;
    b.x = float(i % 6) * 2, b.y = float(i / 6) * 2, b.w = b.h = 2;
    const float cx = W.x + s * (b.x + 1), cy = W.y + s * (b.y + 1);
    mouseoldx = mousex, mouseoldy = mousey;
    mousex = cx, mousey = cy;
    b.getMessage(MSG_MOUSE_MOVE);
    const auto slot = std::find_if(std::begin(glow.slots), std::end(glow.slots), [&](const _glowslot& g) {
      return g.active && cx > g.x && cx < g.x + g.w && cy > g.y && cy < g.y + g.h;
    });
    ASSERT_NE(slot, std::end(glow.slots)) << "button " << i << " found no free highlight";
    ASSERT_TRUE(framesUntil([&] { return slot->intensity > 0; })) << "button " << i << " never lit";
    EXPECT_TRUE(framesUntil([&] { return slot->intensity >= slot->maxIntensity; })) << i;
    EXPECT_FALSE(glow.animating()) << "a lit highlight under a still pointer is at rest";
    mousex = mousey = -100;
    ASSERT_TRUE(framesUntil([&] { return !slot->active; })) << "button " << i << " never faded";
    EXPECT_EQ(slot->intensity, 0) << i;
    EXPECT_FALSE(glow.animating()) << i;
  }
}

TEST_F(Startup, StepFactorsFollowTheFrameTime) {
  tickToMainLoop();
  MyIdle();
  _canvas& v = doc[cd].canvas;
  EXPECT_FLOAT_EQ(v.zoomStep, float(1.0 + FPSherz * 2.5));
  EXPECT_FLOAT_EQ(v.resizeStep, float(1.0 + FPSherz * 3.0));
  EXPECT_GE(FPSherz, 0.0);
}

TEST(DrawDecision, FrameIntervalIsHalfTheDisplayPeriodWithAFallbackRate) {
  _DOCUMENT docs[11];
  doc = docs;
  cd = 1;
  opt.vsyncThread = false;
  struct Case {
    int hz;            // what the display reports
    double sinceFrame; // timer slot 0
    bool draws;
  };
  const Case cases[] = {
      {60, 0.00834, false}, {60, 0.00836, true},    // 1.002 / 120 = 8.35 ms
      {0, 0.00834, false},  {0, 0.00836, true},     // no rate reported: 120
      {144, 0.00347, false}, {144, 0.00349, true},  // 1.002 / 288
  };
  for (const Case& c : cases) {
    refreshrate = refreshRateFromDisplay(c.hz);
    timer[0] = c.sinceFrame;
    EXPECT_EQ(needDrawFrame(), c.draws) << c.hz << " Hz, " << c.sinceFrame;
  }
  EXPECT_FLOAT_EQ(refreshRateFromDisplay(0), 120.0f);
  EXPECT_FLOAT_EQ(refreshRateFromDisplay(60), 120.0f);

  // A smooth zoom draws on every step.
  refreshrate = 120;
  timer[0] = 0;
  docs[1].canvas.zoomRequest = 2;
  EXPECT_TRUE(needDrawFrame());
  docs[1].canvas.zoomRequest = 0;

  // Presenting on vertical sync: only while no frame waits.
  opt.vsyncThread = true;
  timer[0] = 1.0;
  mthr.framePending = 1;
  EXPECT_FALSE(needDrawFrame());
  mthr.framePending = 0;
  timer[0] = 0;
  EXPECT_TRUE(needDrawFrame());
  opt.vsyncThread = false;
  doc = nullptr;
}

TEST(Stopwatch, MeasuresMicrosecondsAndFreezesWhenStopped) {
  Timer t;
  t.start();
  double a = t.getElapsedTimeInMicroSec();
  EXPECT_GE(a, 0.0);
  t.stop();
  double b = t.getElapsedTimeInMicroSec();
  double c = t.getElapsedTimeInMicroSec();
  EXPECT_EQ(b, c);
  EXPECT_DOUBLE_EQ(t.getElapsedTimeInMilliSec(), b * 0.001);
  EXPECT_DOUBLE_EQ(t.getElapsedTime(), b * 0.000001);
}
