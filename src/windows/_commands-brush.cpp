// Brush commands: new entries in the library's arrangement, the arrangement repair after
// loading, the eraser, the dab angle, the dabs of a click that did not move, the current brush.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "library/_brform.h"
#include "library/_library.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_shaders.h"
#include "ui/_INTERFACE.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"
#include "windows/_wnd-up.h"

namespace {

void dirty(int w) {
  if (wnd && w >= 0 && w < 80) wnd[w].redraw = 1;
}

int brushCount() { return std::min(numberOfBrushes, int(brushf.size())); }

bool usedSlot(int i) { return i >= 0 && i < brushCount() && brushf[size_t(i)].category != -1; }

int brushesInCategory(int cat) {
  int n = 0;
  for (int i = 0; i < brushCount(); i++) n += brushf[size_t(i)].category == cat;
  return n;
}

// Every other entry of `cat` at or below `place` moves one place down and is written at once.
void makeRoomAt(int cat, int place, int except) {
  if (cat == -1) return;
  for (int i = 0; i < brushCount(); i++) {
    _brush& b = brushf[size_t(i)];
    if (i == except || b.category != cat || b.arrangeIndex < place) continue;
    b.arrangeIndex++;
    brtool.saveSingleBrushSoft(i);
  }
}

// A file name in the category's folder that no brush uses yet, as "<category>/<name>".
std::wstring freeBrushPath(int cat) {
  const std::wstring folder = brushCategoryName(cat);
  if (folder.empty()) return L"";
  for (int attempt = 0; attempt < 1000; attempt++) {
    const std::wstring stem = deleteExtensionFromPath(createRandomName(L".dat", appPath(L"Brush/Settings/" + folder)));
    _brush probe;
    probe.relativePath = folder + L"/" + stem;
    const std::wstring dat = probe.brushFilePath(L".dat");
    if (!dat.empty() && !FileExistsWchar(dat) && !FileExistsWchar(probe.brushFilePath(L".dat", true)))
      return probe.relativePath;
  }
  return L"";
}

// One click dab of stroke object k with the brush `brush` points at; its angle ignores the stroke
// direction, which a single point does not have.
void paintClickDab(int k) {
  _brush& B = *brush;
  bool& a = B.controls[CTRL_ANGLE].useDirection;
  bool& b = B.controls[CTRL_ANGLE_B].useDirection;
  const bool keepA = a, keepB = b;
  a = b = false;
  if (k == 0) {
    mazokClickDab();
  } else if (doc && doc[cd].layers && doc[cd].CL >= 0 && doc[cd].CL < LAYER_SLOTS) {
    _mazok& m = mazok[k];
    _point& p = m.points[0];
    m.refreshEnv();
    m.Calculates(0, 10, 0);
    m.drawTo(p.posX, p.posY, &doc[cd].layers[doc[cd].CL]);
    m.calculatePuts(float(p.posX), float(p.posY));
  }
  a = keepA, b = keepB;
}

// The pressure and random seed of a click on stroke object k (steps shared by both click dabs).
void prepareClickPoint(int k) {
  _point& p = mazok[k].points[0];
  if (wacom) p.pressure = wacom->peakPressure.load();
  const bool recording = script && script->state == 3 && aftcor != 2;
  p.seed = clickDabSeed(recording, p.seed, long(std::time(nullptr)));
  strokeSrand(uint32_t(p.seed));
}

void pointToForm(_brush* b) {
  brush = b;
  const int f = b ? b->formIndex : -1;
  brform = (f >= 0 && size_t(f) < brformf.size()) ? &brformf[size_t(f)] : nullptr;
}

}  // namespace

// ---- The brush list ----

void createNewBrush1(bool asFolder) {
  Crumb trail("createNewBrush1");
  if (!brushf.validIndex(currentBrush)) return;
  const int old = currentBrush;
  const int cat = irf ? irf->curGroup : brushf[size_t(old)].category;
  int slot = -1;
  for (int i = 0; i < brushCount() && slot < 0; i++)
    if (brushf[size_t(i)].category == -1) slot = i;
  if (slot < 0) {
    brushf.emplace_back().ownIndex = int32_t(brushf.size() - 1);
    slot = int(brushf.size()) - 1;
    numberOfBrushes = int(brushf.size());
    if (_sheet* list = sheetOf(WND_BRUSHES, 0)) list->initForBrushes();
  }
  _brush& O = brushf[size_t(old)];
  _brush& N = brushf[size_t(slot)];
  currentBrush = slot;
  if (N.fadeTable.empty()) N.initTextures();
  N.init();
  N.ownIndex = slot;
  _brush::copyBrush(&O, &N);
  brush = &N;
  N.category = cat;
  const int F = brtool.selFolder;
  if (cat == O.category && asFolder) {
    N.folderIndex = -1;
    int g = O.arrangeIndex;
    if (O.folderIndex != -1 || F != -1) {
      const int h = O.folderIndex != -1 ? O.folderIndex : F;
      if (brushf.validIndex(h)) g = brushf[size_t(h)].arrangeIndex + brtool.howMuchBrushesInFolder(h);
    }
    if (brtool.brbundle.empty()) {
      g++;
    } else {
      int lowest = -1;
      for (int s : brtool.brbundle)
        if (brushf.validIndex(s) && (lowest < 0 || brushf[size_t(s)].arrangeIndex < brushf[size_t(lowest)].arrangeIndex))
          lowest = s;
      if (lowest >= 0) g = brushf[size_t(lowest)].arrangeIndex;
      for (int s : brtool.brbundle)
        if (brushf.validIndex(s)) brushf[size_t(s)].folderIndex = slot;
    }
    makeRoomAt(cat, g, slot);
    N.arrangeIndex = g;
  } else if (cat == O.category) {
    const int d = O.folderIndex, e = F;
    int place;
    if (d == -1 && e == -1) {
      N.folderIndex = -1, place = O.arrangeIndex + 1;
    } else if (d != -1 && (e == -1 || e == d)) {
      N.folderIndex = d, place = O.arrangeIndex + 1;
    } else {
      N.folderIndex = e, place = brushf.validIndex(e) ? brushf[size_t(e)].arrangeIndex + 1 : O.arrangeIndex + 1;
    }
    makeRoomAt(cat, place, slot);
    N.arrangeIndex = place;
  } else if (brushf.validIndex(F) && brushf[size_t(F)].isFolder && brushf[size_t(F)].folderOpen) {
    N.folderIndex = F;
    const int place = brushf[size_t(F)].arrangeIndex + 1;
    makeRoomAt(cat, place, slot);
    N.arrangeIndex = place;
  } else {
    N.folderIndex = -1;
    N.arrangeIndex = brushesInCategory(cat) - 1;
  }
  N.relativePath = freeBrushPath(cat);
  N.getWri();
  if (asFolder)
    for (int s : brtool.brbundle) brtool.saveSingleBrushSoft(s);
}

void createNewBrush2() {
  if (!brush) return;
  _brush& B = *brush;
  B.makeCircleFade();
  B.changed = true;
  if (B.vorsOn) B.genVors();  // also keeps a bristle brush within its size limit
  else setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  rescaleBrushTexture();
  B.makeBrushPreviewBlack(true);
  dirty(0);
}

void correctBrushesArrange() {
  const int n = brushCount();
  int maxCat = -1;
  for (int i = 0; i < n; i++) maxCat = std::max(maxCat, int(brushf[size_t(i)].category));
  std::vector<uint8_t> placed(static_cast<size_t>(n));
  for (int c = 0; c <= maxCat; c++) {
    const int count = brushesInCategory(c);
    std::vector<uint8_t> used(static_cast<size_t>(count));
    std::fill(placed.begin(), placed.end(), 0);
    for (int j = 0; j < count; j++)
      for (int i = 0; i < n; i++)
        if (brushf[size_t(i)].category == c && !placed[size_t(i)] && brushf[size_t(i)].arrangeIndex == j) {
          used[size_t(j)] = placed[size_t(i)] = 1;
          break;
        }
    for (int j = 0; j < count; j++) {
      if (used[size_t(j)]) continue;
      for (int i = 0; i < n; i++)
        if (brushf[size_t(i)].category == c && !placed[size_t(i)]) {
          brushf[size_t(i)].arrangeIndex = j;
          placed[size_t(i)] = 1;
          break;
        }
    }
  }
}

// ---- The eraser ----

void findEraserBrush() {
  const int n = brushCount();
  if (cureraser >= 0 && !usedSlot(cureraser)) cureraser = -1;
  for (int i : recbru.brushes)
    if (usedSlot(i) && brushf[size_t(i)].eraser) {
      cureraser = i;
      break;
    }
  if (cureraser >= 0 || n == 0) return;
  for (int i = 0; i < n; i++)
    if (usedSlot(i) && brushf[size_t(i)].displayName.find(L"Eraser sharp") != std::wstring::npos) {
      cureraser = i;
      return;
    }
  // The categories' own order: the eraser of the category shown second in the tabs first.
  for (int i = 0; i < n; i++)
    if (usedSlot(i) && brushf[size_t(i)].eraser && brushCategoryArrange(brushf[size_t(i)].category) == 1) {
      cureraser = i;
      return;
    }
  for (int i = 0; i < n; i++)
    if (usedSlot(i) && brushf[size_t(i)].eraser) {
      cureraser = i;
      return;
    }
  cureraser = n - 1;
}

void changeBrushToEraser() {
  dirty(15), dirty(11), dirty(18);
  findEraserBrush();
  if (cureraser < 0 || !irf) return;  // no brushes: nothing to switch to
  irf->brushChange(cureraser);
  if (brushf.validIndex(currentBrush)) brushf[size_t(currentBrush)].eraser = true;
}

// ---- Dab angle and the click dab ----

float getBrushAngle() {
  if (!brush) return float(M_PI);
  const _brush& B = *brush;
  const _control& a = B.controls[CTRL_ANGLE];
  const _control& b = B.controls[CTRL_ANGLE_B];
  const float dir = wacom ? wacom->tiltDirection : 0, rot = wacom ? wacom->rotation : 0;
  float sum = 0;
  for (const _control* c : {&a, &b})
    if (!c->off) sum += (c->useTiltDirection ? dir : 0) + (c->useRotation ? rot : 0);
  const bool fromPen = (!a.off && (a.useTiltDirection || a.useRotation)) ||
                       (!b.off && (b.useTiltDirection || b.useRotation || b.useDirection));
  if (fromPen) return sum;
  return float(M_PI + (double(B.angle.max) + double(B.angleB.max)) * M_PI / 180);
}

int32_t clickDabSeed(bool recording, int32_t stored, long nowSeconds) {
  if (!recording) return stored;
  // The clock is a divisor: a clock at 0 would divide by zero.
  return int32_t(strokeRand() % std::max(nowSeconds, 1L));
}

bool ifNothingDraw_cm1() {
  if (cm != 1 || !mazok || !brushf.validIndex(currentBrush)) return false;
  _mazok& main = mazok[0];
  _mazok& part = mazok[1];
  if (main.active.load() || main.cursor < main.drawLimit) return false;
  if (part.cursor >= part.drawLimit || part.drawLimit > 2) return false;
  // pending: only while the two brushes' controls are synchronised (_sync::syncEnable)
  if (brush && brush->vorsOn)
    for (_vors& v : brush->vors) v.flag = 0;
  part.cursor = part.drawLimit;
  prepareClickPoint(1);
  paintClickDab(1);
  cm = 0;
  pointToForm(&brushf[size_t(currentBrush)]);
  return true;
}

void ifNothingDraw_cm0() {
  if (cm != 0 || !mazok || !brush || brush->vorsOn || mazok[0].drawLimit > 2) return;
  if (!brushf.validIndex(currentBrush)) return;
  _brush& B = brushf[size_t(currentBrush)];
  prepareClickPoint(0);
  if (B.doubleBrushOn && brushf.validIndex(B.partnerIndex)) {
    cm = 1;
    pointToForm(&brushf[size_t(B.partnerIndex)]);
    paintClickDab(1);
    pointToForm(&B);
    cm = 0;
  }
  // pending: the action recorder keeps the click as a temporary stroke
  paintClickDab(0);
}

void showGraphMenuForCircleHard() {
  if (!wnd || !irf || !brush) return;
  showMenuWnd(3, int(mousex) - 100, int(mousey) - 100);
  // pending: the curve pop-up (window 3) edits the hardness curve: mode 0 with the value 20, the
  // curve copied into the working curve and its editors, aligned with the interface's window
}

// ---- The current brush ----

void _INTERFACE::brushChange(int index) {
  Crumb trail("brushChange");
  const int n = brushCount();
  if (n <= 0) return;
  if (autoHideSelection && doc && cd >= 0 && cd < DOC_SLOTS) doc[cd].hideSelection = 1;
  // pending: the curve-preset link (lgraph) is cleared once the curve pop-up keeps one
  if (currentBrush >= 0 && currentBrush < n) {
    const _brush& was = brushf[size_t(currentBrush)];
    if (!was.eraser && was.partnerOf == -1 && was.mainIndex == -1) lastPaintBrush = currentBrush;
  }
  if (brush) brush->changed = true;

  // A stale index, form or partner never reads outside its table.
  currentBrush = std::clamp(index, 0, n - 1);
  _brush& B = brushf[size_t(currentBrush)];
  if (!brformf.empty()) B.formIndex = std::clamp(B.formIndex, 0, int(brformf.size()) - 1);
  pointToForm(&B);
  B.scaledFormSize += 0.0001f;  // the next form scaling does not reuse the cached bitmap
  // pending: the background loader completes the brush (makeForCurBrush, or onBrushChange while
  // it runs)
  shad.cheackSupportFunc();
  if (B.fadeTable.empty()) B.makeCircleFade();
  if (B.vorsOn) B.genVors();
  if (B.doubleBrushOn) {
    B.partnerIndex = std::clamp(B.partnerIndex, 0, n - 1);
    _brush& P = brushf[size_t(B.partnerIndex)];
    P.changed = true;
    if (P.vorsOn) {
      // The partner's bristles are made as the second stroke object's.
      const int was = cm;
      brush = &P, cm = 1;
      P.genVors();
      brush = &B, cm = was;
    }
    P.vorsSeed = std::rand() % 99999;
  }
  if (!B.eraser) setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  B.changed = true;
  rescaleBrushTexture();
  // pending: a paper-textured brush or partner rebuilds the document's paper-texture data
  maintool = TOOL_BRUSH;
  toolcursor = 3;
  if (activeWnd != WND_PALETTE) {
    dirty(WND_BRUSH);
    if (wnd && wnd[WND_BRUSH].margin >= 0 && wnd[WND_BRUSH].margin < 6)
      marg[wnd[WND_BRUSH].margin].placeWndsSmart(WND_BRUSH);
    dirty(WND_UP);
  }
  B.calculateAftcor();
  B.spacingFix();
  // pending: the round fall-off and brush gradient textures are rebuilt on the GPU
  // (createCircleFadeTexture, createBrgradTexture)
  brtool.brbundle_reset();
  dirty(WND_BRUSHES);
}

// ---- Drawing aids ----

void guidesOnOff() {
  if (!doc) return;
  _DOCUMENT& D = doc[cd];
  uint8_t ruler = D.ruler.enabled;
  switchGuides(D.guideMode, D.mirrors[0].on, ruler);
  D.ruler.enabled = ruler;
  D.rulerStates.onThirstEnable();
}

void rulerOnOff() {
  if (!doc) return;
  _DOCUMENT& D = doc[cd];
  uint8_t ruler = D.ruler.enabled;
  switchRuler(D.guideMode, ruler);
  D.ruler.enabled = ruler;
  D.rulerStates.onThirstEnable();
}

void snapToGuidesOnOff() {
  if (doc) doc[cd].guides.snapToGuides = doc[cd].guides.snapToGuides ? 0 : 1;
}
