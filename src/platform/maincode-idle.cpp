// One step of the polling main loop.
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "_includes.h"
#include "windows/_wnd-blendmodes.h"

void timerFunc(int) { MyIdle(); }

// While pointer or key input keeps arriving, the canvas upload and the frame wait until the window
// system's queue is empty, so a fast pointer (125-250 moves a second) feeds every sample to the
// stroke instead of paying a frame for each; a steady stream still shows at this rate.
constexpr double kFrameGapWhileInput = 1.0 / 30;

static bool inputKeepsComing() { return timer[0] < kFrameGapWhileInput && macInputWaiting(); }

bool needDrawFrame() {
  if (opt.vsyncThread) return mthr.framePending.load() == 0;
  float rate = refreshrate > 0 ? refreshrate : 120.0f;
  return timer[0] > 1.002 / rate || (doc && doc[cd].canvas.zoomRequest != 0);
}

// ---- Frame reasons ----
// A frame is drawn only when something on screen may have changed since the last one; the
// step still runs its services at the old frame rate and draws again as soon as a reason
// appears. When unsure whether something moves, it is a reason.

namespace {
std::atomic<bool> eventSinceFrame{true};
std::chrono::steady_clock::time_point lastEvent = std::chrono::steady_clock::now();
bool firstFrameDrawn = false;
bool viewUploaded = false;       // the view took new pixels since the last frame
float tipHoverAtFrame = 0;       // the tooltip clock when the last frame was drawn
int32_t progressAtFrame = 0;     // the pool's progress counter when the last frame was drawn
// Effects that trail input by a moment and set no flag of their own still get their frames.
constexpr auto kAfterInput = std::chrono::milliseconds(500);

// Where the tooltip clock stands: 0 waiting, 1 showing, 2 hidden again. A frame is due when the
// phase differs from the last frame's, which also covers a clock started again by a new hover.
int tipPhase(float hover) { return hover < TIP_SHOW_AFTER ? 0 : hover <= TIP_HIDE_AFTER ? 1 : 2; }

// A window's opening, closing or hover animation still on its way; a hover grown to full size
// under the pointer is at rest.
bool windowAnimating() {
  if (!wnd || !irf) return false;
  for (int i = 0; i < irf->wndCount; i++) {
    const _wnd& w = wnd[i];
    if (!w.animating || !isWndVisible(i)) continue;
    const bool hover = w.animKind == 2 || w.animKind == 22;
    if (hover && irf->activeWnd == i && w.animProgress >= 1) continue;
    return true;
  }
  return false;
}
}  // namespace

void frameNoteEvent() {
  eventSinceFrame.store(true);
  lastEvent = std::chrono::steady_clock::now();
}

unsigned frameReasons() {
  unsigned why = 0;
  if (!firstFrameDrawn) why |= FRAME_START;
  if (eventSinceFrame.load()) why |= FRAME_INPUT;
  if (std::chrono::steady_clock::now() - lastEvent < kAfterInput) why |= FRAME_AFTER_INPUT;
  if (wacom && wacom->buttonDown.load() != 0) why |= FRAME_HELD;
  if (doc) {
    const _DOCUMENT& d = doc[cd];
    if (viewUploaded || d.needRedraw.load() != 0 || d.splitPending || d.canvas.zoomRequest != 0) why |= FRAME_CANVAS;
    if (d.canvas.strokeActive.load() != 0 || aftcor == 2 || mazok[0].active.load() || mazok[1].active.load() ||
        d.cut.lassoTrailing())
      why |= FRAME_STROKE;
    // the ants' next step, while they are drawn at all
    if (d.selectEnable && !d.hideSelection && !d.selectLines.empty() && d.cut.antsTimer > 1) why |= FRAME_ANIMATION;
  }
  if ((irf && irf->brushResize != 0) || tool == TOOL_SLIDER_MINUS || tool == TOOL_SLIDER_PLUS) why |= FRAME_CANVAS;
  if (windowWaitingToDraw() >= 0 || windowAnimating() || (irf && (irf->wndDrag || irf->smove.coasting)))
    why |= FRAME_WINDOWS;
  if (glow.animating() || (irf && irf->wp.animating()) || (fastexport.resultShown && fastexport.showResult) ||
      (tooltips.shown.window != -1 && tipPhase(tipHoverAtFrame) != tipPhase(tooltips.hoverTime)))
    why |= FRAME_ANIMATION;
  const _savepsdthread& saver = mthr.savepsd;
  if (saver.busy.load() != 0 || saver.written.load() != 0 || saver.failed.load() != 0 || mthr.bgRun.load() != 0 ||
      mthr.progress.load() != progressAtFrame || macClipboardReading())
    why |= FRAME_BACKGROUND;
  if ((script && script->state == 0) || (irf && irf->mixer.active)) why |= FRAME_ANIMATION;
  if (settleAwaited()) why |= FRAME_SETTLE;
  return why;
}

static void takeBackStrokeFromTablet() {
  mthr.wthread.handOver.exchange(0);
  wacom->strokeEnded = 1;
  mthr.wthread.waitWhileFuncEnding();
}

static void clearBristles(_brush* b) {
  for (auto& v : b->vors) v.flag = 0;
}

static void clearStrokeTextures() {
  shad.clearTexture(&shad.workTex[0]);
  shad.clearTexture(&shad.workTex[1]);
}

void mazok_mazp_ifNothingDraw() {
  if (cm != 0) return;
  _mazok& m = mazok[0];
  if (m.lastStroke <= 0 || m.strokes.empty()) return;
  _mazpoints& first = m.strokes[0];
  // A click without movement followed at once by another stroke still draws its dot.
  if (first.top <= 1 && !first.samples.empty()) {
    if (first.samples.size() < 3) first.samples.resize(3);
    first.samples[1] = first.samples[0];
    first.samples[2] = first.samples[0];
    first.top = 2;
    m.publishedTop.exchange(2);
  }
}

static void promoteNextBatch(_mazok& m) {
  if (m.strokes.empty()) return;
  m.strokes.erase(m.strokes.begin());
  m.lastStroke = int32_t(m.strokes.size()) - 1;
  if (m.strokes.empty()) return;
  const _mazpoints& b = m.strokes[0];
  int64_t n = std::clamp<int64_t>(b.top + 1, 0, std::min<int64_t>(int64_t(b.samples.size()), _mazok::kMaxPoints));
  m.publishedTop.exchange(n > 0 ? n - 1 : 0);
  m.drawLimit = n > 0 ? n - 1 : 0;
  m.cursor = 0;
  std::copy(b.samples.begin(), b.samples.begin() + n, m.points.begin());
}

void mazok_mazp_onEndMazok() {
  _mazok& m0 = mazok[0];
  if (m0.mazp_getMn() == 0 && m0.lastStroke <= 0) {
    for (int k = 0; k < 2; ++k) {
      mazok[k].strokes.clear();
      mazok[k].strokes.shrink_to_fit();
      mazok[k].lastStroke = -1;
    }
    return;
  }
  if (mthr.wthread.handOver.load() == 1) takeBackStrokeFromTablet();
  _brush& cur = brushf[size_t(currentBrush)];
  promoteNextBatch(m0);
  if (cur.doubleBrushOn) promoteNextBatch(mazok[1]);
  if (!m0.strokes.empty()) wacom->peakPressure.exchange(m0.strokes[0].maxPressure);
  if (dilurfl && shad.Enable(1)) shad.copyLaytexturesToMtextures();
  doc[cd].canvas.strokeActive.exchange(1);
  if (wacom->penInput) mthr.wthread.doEnableNow();
}

// Completion of stroke object k. False when the step must end at once.
static bool completeStroke(int k, bool drewPartner) {
  _mazok& m = mazok[k];
  _canvas& view = doc[cd].canvas;
  if (m.lastStroke == 0) takeBackStrokeFromTablet();
  double px = 0, py = 0;
  if (m.cursor >= 0 && m.cursor < int64_t(m.points.size())) {
    px = m.points[size_t(m.cursor)].posX;
    py = m.points[size_t(m.cursor)].posY;
  }
  SPINE_TRACE("ifNothingDraw_cm0");
  ifNothingDraw_cm0();
  // pending: clears the brush's per-stroke flag once the brush model has it
  clearBristles(brush);

  if (aftcor == 1) {
    // First completion of a length-driven stroke: measure it and draw it again from the start.
    m.strokeRange(-1);
    mazok[0].cursor = 0;
    mazok[1].cursor = 0;
    m.mlayerToClayer();
    mazok[0].prevTangent = mazok[0].prevHandle = 0;
    shad.getDirty(5);
    clearStrokeTextures();
    shad.prepareBlur();
    shad.putDirty();
    if (dilurfl) shad.copyLaytexturesToMtextures();
    aftcor = 2;
    return false;
  }

  const _mazok& main = mazok[0];
  int64_t last = std::clamp<int64_t>(main.drawLimit - 1, 0, int64_t(main.points.size()) - 1);
  shiftd.lineStart[0] = float(main.points[size_t(last)].posX);
  shiftd.lineStart[1] = float(main.points[size_t(last)].posY);
  shiftd.hasLineStart = true;
  script->addRecord(0);
  mazok[0].resetToIdle();
  mazok[1].resetToIdle();
  if (m.lastStroke == 0) view.strokeActive.exchange(0);
  SPINE_TRACE("mlayerToClayer");
  m.mlayerToClayer();
  view.strokeOptimize.count = 10000;
  if (k == 0 && irf->mixer.active && irf->mixer.autoPick && cd == 0) {
    view.pickAreaColor(float(px), float(py));
    irf->colorPicked = 1;
  }
  shad.getDirty(2);
  clearStrokeTextures();
  shad.prepareBlur();
  if (aftcor == 2) {
    aftcor = 1;
    render();
  }
  wacom->peakPressure.exchange(0);
  mazok_mazp_onEndMazok();
  if (!irf->mixer.active) {
    if (aftcor == 1 && !m.inSegment && cd == 1) doc[1].canvas.drawSubImage();
    doc[cd].timelapse.createImageAndSendToEncoder();
  } else if (!doc[cd].canvas.strokeActive.load()) {
    irf->mixer.calcAutoUndo();
    cd = irf->mixer.returnDoc;
    irf->mixer.active = 0;
    shad.returnFromMixer(true);
  }
  // Shortcuts pressed while the stroke was being finished run now that it is in the layer.
  if (keyb) keyb->runAfterStroke();
  (void)drewPartner;
  return true;
}

// Steps stroke object k. False when the step must end at once.
static bool stepStroke(int k) {
  _brush& cur = brushf[size_t(currentBrush)];
  if (k == 1 && !(cur.doubleBrushOn && !cur.syncFollowStroke)) return true;
  SPINE_TRACE(k == 1 ? "stroke 1" : "stroke 0");
  cm = k;
  if (k == 0 || cur.partnerIndex < 0 || size_t(cur.partnerIndex) >= brushf.size()) brush = &cur;
  else brush = &brushf[size_t(cur.partnerIndex)];
  int form = brush->formIndex;
  brform = (form >= 0 && size_t(form) < brformf.size()) ? &brformf[size_t(form)] : nullptr;
  _mazok& m = mazok[k];

  if (m.active.load() && m.cursor >= 0 && !(aftcor == 2 && m.lastStroke == 0) && mthr.wthread.handOver.load() == 0) {
    m.stepTime = FPSherz;
    m.mazp_beforeStab();
    m.stabilizer2(mousex, mousey, k == 0 ? currentBrush : cur.partnerIndex);
    m.mazp_afterStab();
  }
  m.drawLimit = m.publishedTop.load();

  if (k == 1 && (!m.active.load() || m.lastStroke > 0) && mazok[0].cursor != 0 && m.cursor >= m.drawLimit - 2 &&
      brush->vorsOn)
    clearBristles(brush);

  bool drewPartner = ifNothingDraw_cm1();
  mazok_mazp_ifNothingDraw();

  bool complete = false;
  if (m.cursor >= m.drawLimit - 2) {
    if (m.active.load() && m.lastStroke <= 0) complete = drewPartner;
    else complete = drewPartner || (k == 0 && m.cursor != 0);
  }
  if (complete && !completeStroke(k, drewPartner)) return false;

  if (m.cursor < m.drawLimit) {
    try {
      SPINE_TRACE("startDraw");
      m.startDraw();
    } catch (...) {
      mtry.myCatch("startDraw");
      return false;
    }
  }
  return true;
}

static void perTickServices() {
  _DOCUMENT& d = doc[cd];
  SPINE_TRACE("_tooltips::calculateTimer");
  tooltips.calculateTimer();
  SPINE_TRACE("_cut::lassoStabilizer");
  d.cut.lassoStabilizer();
  SPINE_TRACE("animation clocks");
  for (int i = 0; i < 80; ++i) wnd[i].animClock += float(100 * FPSherz);
  d.cut.antsTimer += float(8 * FPSherz);
  glow.clock += float(250 * FPSherz);
  irf->wp.elapsed += float(FPSherz);
  irf->listClickClock += float(2 * FPSherz);
  mthr.bgloader.iconClock += float(FPSherz);
  SPINE_TRACE("_stabglob::calcMouseRate");
  stabglob.calcMouseRate();
  SPINE_TRACE("_brush::calcReleaseDelay");
  brushf[size_t(currentBrush)].calcReleaseDelay();
  SPINE_TRACE("_INTERFACE::calcCursorAnimTimer");
  irf->calcCursorAnimTimer();
  SPINE_TRACE("_holdkeys::calculate");
  holdkeys.calculate();
  SPINE_TRACE("_layersMoveToOtherDocs::calcTimer");
  lmio.calcTimer();
  SPINE_TRACE("_shinelayers::onTimer");
  shinel.onTimer();
  SPINE_TRACE("endBlendPreviewIfClosed");
  endBlendPreviewIfClosed();
  SPINE_TRACE("_wacom::onTimer");
  wacom->onTimer();
  SPINE_TRACE("_mtext::calculateTimer");
  if (d.layers) d.layers[d.CL].mtext.calculateTimer();
  SPINE_TRACE("_closealldocs::calculate");
  _closealldocs::calculate();
  SPINE_TRACE("_INTERFACE::calcSheetsBtns");
  irf->calcSheetsBtns();
  SPINE_TRACE("_INTERFACE::calcEditsSelectTimer");
  irf->calcEditsSelectTimer();
  SPINE_TRACE("_bgloader::makeTexturesGl");
  mthr.bgloader.makeTexturesGl();
  SPINE_TRACE("_globalstat::calcTimer");
  globalstat.calcTimer();
  SPINE_TRACE("_mixer::calcTimer");
  irf->mixer.calcTimer();
  SPINE_TRACE("_fastexport::calcTimer");
  fastexport.calcTimer();
  SPINE_TRACE("_sololayer::calcOnChangeLayerIso");
  d.sololayer.calcOnChangeLayerIso(false);
  SPINE_TRACE("_INTERFACE::calcAutoFoldsColors");
  irf->calcAutoFoldsColors();
  SPINE_TRACE("_globvideo::calcJoinThreadEnd");
  globvideo.calcJoinThreadEnd();
  SPINE_TRACE("_brushtool::calcResetAllBrushes");
  brtool.calcResetAllBrushes();
  SPINE_TRACE("_clone::renderPreview");
  myclone.renderPreview();
  SPINE_TRACE("_mshaders::cheackSupportFunc");
  shad.cheackSupportFunc();
  // a transform's start records are what its cancel puts the lifted pixels back from
  if (d.undoHistory.off && !d.cut.active) {
    SPINE_TRACE("_ctrlz::clearAllCtrlzMemory");
    d.undoHistory.clearAllCtrlzMemory();
  }
  if (irf->wndDrag) {
    SPINE_TRACE("moveWindow");
    moveWindow();
  }
  SPINE_TRACE("_smartmove::move");
  irf->smove.move(0);
}

static void drawFrame() {
  try {
    SPINE_TRACE("render");
    render();
    if (tool != TOOL_FIT_PREVIEW) {
      try {
        SPINE_TRACE("drawWnds");
        irf->drawWnds();
      } catch (...) {
        mtry.myCatch("drawWnds");
      }
    }
    SPINE_TRACE("renderAfter");
    renderAfter();
    SPINE_TRACE("_autosave::calculate");
    autosave.calculate();
    // The system cursor is hidden over the view; the program's own goes on top of everything.
    drawCursors();
  } catch (...) {
    mtry.myCatch("render");
  }
  timer[0] = 0;
  firstFrameDrawn = true;
  viewUploaded = false;
  eventSinceFrame.store(false);
  tipHoverAtFrame = tooltips.hoverTime;
  progressAtFrame = mthr.progress.load();
  inputTraceNote("frame");
  CalculateFrameRate();
  SPINE_TRACE("present");
  if (opt.vsyncThread) {
    glFinish();
    mthr.framePending.exchange(1);
    // No second thread may present this context on X11: swap here on vertical sync and hand
    // the request back at once.
    mySwapBuffers();
    mthr.framePending.exchange(0);
  } else {
    mySwapBuffers();
  }
  winwnd.drawSubWindows();
  cobton.convertOldBrushToNew();
  settleNoteFrame();
}

void MyIdle() {
  mtry.trace = "\n Idle:";
  try {
    CalculateHerz();
    timer[0] += FPSherz;
    timer[3] += FPSherz;
    timer[7] += FPSherz;
    perTickServices();

    _canvas& view = doc[cd].canvas;
    double S = opt.wheelZoomSpeed.max;
    double R = opt.keyZoomSpeed.max;  // brush-resize speed
    view.zoomStep = float(1.0 + FPSherz * (2.5 + 4.0 * (S - 0.5)));
    view.resizeStep = float(1.0 + FPSherz * (3.0 + 4.0 * (2.0 * R * R - 0.5)));

    if (tool == TOOL_SLIDER_MINUS) keyb->polzunProp_minus();
    if (tool == TOOL_SLIDER_PLUS) keyb->polzunProp_plus();
    if (view.zoomRequest == 1) view.canvasZoomIn(true);
    if (view.zoomRequest == 2) view.canvasZoomOut(true);
    if (irf->brushResize == 1) brushf[size_t(currentBrush)].sizeChange(view.resizeStep, false);
    else if (irf->brushResize == 2) brushf[size_t(currentBrush)].sizeChange(2.0f - view.resizeStep, false);
    if (script->state == 0) {
      SPINE_TRACE("_script::play");
      script->play();
    }
    SPINE_TRACE("_dblbrush::proverka");
    dblb.proverka();

    if (!stepStroke(1)) return;
    if (!stepStroke(0)) return;

    brush = &brushf[size_t(currentBrush)];
    _DOCUMENT& d = doc[cd];
    SPINE_TRACE("_ctrlz::deleteBufSlow");
    d.undoHistory.deleteBufSlow();
    if (d.splitPending) {
      d.needRedraw.exchange(0);
      SPINE_TRACE("splitUnderLayer");
      d.splitUnderLayer();
      viewUploaded = true;
    }
    if (inputKeepsComing()) return;
    if (d.needRedraw.load() != 0 && aftcor != 2 && !mazok[cm].inSegment && d.canvas.strokeOptimize.needToDrawSubImage()) {
      SPINE_TRACE("drawSubImage");
      d.canvas.drawSubImage();
      viewUploaded = true;
    }
    if (!needDrawFrame()) return;
    if (frameReasons() == 0) {
      // Nothing to show: the services that run at the frame rate still run.
      timer[0] = 0;
      SPINE_TRACE("_autosave::calculate");
      autosave.calculate();
      return;
    }
    drawFrame();
  } catch (...) {
    mtry.myCatch("ERROR");
  }
}
