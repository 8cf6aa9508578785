// The rectangle drag and the lasso's input: press, frames, release, keys, the freehand stabiliser
// and the automatic action after a lasso. The masks they end in are made by the document
// (selection/_DOCUMENT-selectshape.cpp).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "brush/_globtemp.h"
#include "document/_DOCUMENT.h"
#include "files/_clipboard.h"
#include "document/_layer.h"
#include "tools/_cgradglob.h"
#include "history/_ctrlz.h"
#include "selection/_selection.h"
#include "platform/_cursor.h"
#include "platform/_fps.h"
#include "platform/_globalMATH.h"
#include "platform/_try.h"
#include "platform/_wacom.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

namespace {

// Converts the stabiliser's corner thresholds, given in degrees, to the radians that getAlfa
// angles are compared in.
constexpr double kDeg = 3.14159265358979323846 / 180;
// Backspace and Delete both remove the last lasso point.
constexpr int kKeyBackspace = 4, kKeyDelete = 28;
// Cursor slot shown while a click would close the polygon; showCursor only accepts slots 0..49.
constexpr int kCursorCloseLasso = 29;
// Divided by the zoom to get a canvas distance: at zoom 3 the first point closes within 2 canvas
// pixels.
constexpr float kCloseReach = 6;  // screen pixels; the display scale factor is 1

// False when there is no keyboard object, so the key tests below never dereference a null pointer.
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }
bool buttonDown() { return wacom && wacom->buttonDown.load(); }
bool polygonOption() { return irf && irf->polygonLasso; }

// The mouse position mapped by calPoint into canvas coordinates; no rounding.
_vec2d pointer() {
  const _point p = calPoint(mousex, mousey);
  return {p.posX, p.posY};
}

// A missing document or a zoom that is not positive counts as 1, so dividing by the zoom never
// divides by zero or flips the sign.
float zoomOf(const _DOCUMENT* d) { return d && d->canvas.zoom > 0 ? d->canvas.zoom : 1.0f; }

void optionsBarDirty() {
  if (wnd) wnd[WND_UP].redraw = 1;
}

void showCursor(int slot) {
  if (irf && slot >= 0 && slot < 50) setMyCursor(unsigned(irf->cursors[slot]));
}

}  // namespace

// ---- Rectangle ----

void _cut::selectRectStart() {
  // Both corners start at the pressed pixel, truncated by wholePixel; rectPointer keeps the
  // unrounded position so later moves are measured exactly.
  const _vec2d p = pointer();
  rectSel[0] = rectSel[2] = float(wholePixel(p.x));
  rectSel[1] = rectSel[3] = float(wholePixel(p.y));
  rectPointer = p;
  rectOn = 1;
}

void _cut::selectRectStep() {
  const _vec2d p = pointer();
  float dx = 0, dy = 0;
  // Only a move of more than 1 canvas pixel gives a delta, rounded to whole pixels; smaller moves
  // build up until they pass it. From 10.0 to 11.6 gives 2, and 11.6 becomes the new reference.
  if (std::hypot(p.x - rectPointer.x, p.y - rectPointer.y) > 1) {
    dx = float(std::round(p.x - rectPointer.x)), dy = float(std::round(p.y - rectPointer.y));
    rectPointer = p;
  }
  // Space takes priority: the whole rectangle moves by the delta and keeps its size.
  if (keyHeld(KEY_SPACE)) {
    rectSel[0] += dx, rectSel[2] += dx, rectSel[1] += dy, rectSel[3] += dy;
    return;
  }
  // For an ellipse the first corner is the centre and the unrounded pointer sets the radii.
  if (irf && irf->ellipseSelect) {
    rectSel[2] = float(p.x), rectSel[3] = float(p.y);
    return;
  }
  rectSel[2] = float(myround(float(p.x)));
  rectSel[3] = float(myround(float(p.y)));
  // Shift or the keep-ratio option forces a square on the pointer's side. From (10,10) to (30,4)
  // the side is 20 and the pointer is above, so the lower corner becomes y = -10.
  if (keyHeld(KEY_SHIFT) || (irf && irf->rectKeepRatio)) {
    const float side = std::fabs(rectSel[2] - rectSel[0]);
    rectSel[3] = p.y < rectSel[1] ? rectSel[1] - side : rectSel[1] + side;
  }
}

void _cut::selectRectDraw() {
  selectRectStep();
  glDisable(GL_LINE_SMOOTH);
  const float x1 = rectSel[0], y1 = rectSel[1], x2 = rectSel[2], y2 = rectSel[3];
  if (!(irf && irf->ellipseSelect)) {
    lineGlMatrixBlackWhite(x1, y1, x2, y1, 1);
    lineGlMatrixBlackWhite(x2, y1, x2, y2, 1);
    lineGlMatrixBlackWhite(x2, y2, x1, y2, 1);
    lineGlMatrixBlackWhite(x1, y2, x1, y1, 1);
    return;
  }
  // With Shift or keep-ratio both radii take the larger one, giving a circle.
  float rx = std::fabs(x2 - x1), ry = std::fabs(y2 - y1);
  if (keyHeld(KEY_SHIFT) || (irf && irf->rectKeepRatio)) rx = ry = std::max(rx, ry);
  // Point at k degrees on the ellipse; 360 one-degree segments, and k = 360 lands back on the
  // first point to close the curve.
  auto at = [&](int k) {
    const double t = k * 2 * 3.14159265358979323846 / 360;
    return _vec2d{x1 + rx * std::cos(t), y1 + ry * std::sin(t)};
  };
  for (int k = 0; k < 360; k++) {
    const _vec2d a = at(k), b = at(k + 1);
    lineGlMatrixBlackWhite(float(a.x), float(a.y), float(b.x), float(b.y), 1);
  }
}

// ---- Lasso input ----

void _cut::lassoAppend(const _vec2d& p) {
  // Points past LASSO_MAX_POINTS are dropped without notice.
  if (lassoNum() < LASSO_MAX_POINTS) lassoPts.push_back(p);
}

void _cut::lassoClose() {
  // Repeating the first point gives the closed form the lasso mask expects; push_back skips the
  // cap, so a full path can still close.
  if (!lassoPts.empty()) lassoPts.push_back(lassoPts.front());
  lassoOn = 0;
  if (_DOCUMENT* d = owner()) d->selectLasso();
}

void _cut::lassoCancel() {
  lassoPts.clear();
  // shrink_to_fit releases the memory; no mask is built and no record is made.
  lassoPts.shrink_to_fit();
  lassoOn = 0;
  optionsBarDirty();
}

void _cut::selectLassoStart() {
  // Only the first press of a lasso resets it; later presses of a polygon lasso fall through and
  // add corners.
  if (!lassoOn) {
    lassoAltSeen = 0;
    lassoPoly = polygonOption();
    optionsBarDirty();
    lassoPts.clear();
    lassostab = _lassostab{};
    lassoOn = 1;
  }
  // freehand points come from the stabiliser; Alt adds a straight segment's corner at the press
  if (!polygonOption() && !lassoPoly && !(keyHeld(KEY_ALT) && buttonDown())) return;
  const _vec2d p = pointer();
  if (lassoPts.empty()) {
    lassoPts.push_back(p);
    return;
  }
  const _vec2d last = lassoPts.back(), first = lassoPts.front();
  // A press within 1 canvas pixel of the last point adds nothing, so no duplicate corners appear.
  if (std::hypot(p.x - last.x, p.y - last.y) < 1) return;
  // The same reach test that selectLassoStep uses for the closing cursor, so a click lands where
  // the cursor promised.
  if (lassoNum() >= 2 && std::hypot(p.x - first.x, p.y - first.y) < kCloseReach / zoomOf(owner())) {
    lassoClose();
    return;
  }
  lassoAppend(p);
}

void _cut::selectLassoEnd() {
  // With the polygon option a release never ends the lasso; the path stays open until it closes on
  // its first point or by Enter.
  if (!lassoOn || polygonOption()) return;
  // Alt held after lassoAltSeen was set turns a freehand drag into polygon mode instead of
  // finishing.
  if (keyHeld(KEY_ALT) && lassoAltSeen) {
    lassoPoly = 1;
    return;
  }
  lassoOn = 0;
  if (_DOCUMENT* d = owner()) d->selectLasso();
}

bool _cut::lassoKeyboardEvent() {
  // Any key returns true while a lasso is open, so nothing else handles it; false otherwise.
  if (!lassoOn) return false;
  if (keyHeld(KEY_ENTER)) {
    // Enter adds the pointer as the last corner, then closes.
    lassoPts.push_back(pointer());
    lassoClose();
    return true;
  }
  if (keyHeld(kKeyBackspace) || keyHeld(kKeyDelete)) {
    if (!lassoPts.empty()) lassoPts.pop_back();
    // Removing the only point cancels the whole lasso.
    if (lassoPts.empty()) lassoCancel();
    return true;
  }
  // Escape first: a cancel never commits what was drawn
  if (keyHeld(KEY_ESC)) {
    lassoCancel();
    return true;
  }
  // A freehand drag with no button and no Alt has ended; finish it as on release.
  if (!polygonOption() && !buttonDown() && !keyHeld(KEY_ALT)) {
    selectLassoEnd();
    return true;
  }
  // Hand and zoom keys swap the tool for as long as they are held; when neither is held the main
  // tool returns.
  const bool hand = keyb && keyb->defkeyPressed(2), zoom = keyb && keyb->defkeyPressed(35);
  if (zoom) tool = TOOL_ZOOM;
  else if (hand) tool = TOOL_HAND;
  else if (tool == TOOL_HAND || tool == TOOL_ZOOM) tool = maintool;
  return true;
}

void _cut::selectLassoStep() {
  // Recomputed every frame: with the polygon option, Alt and the button together draw freehand;
  // without it, a pressed button returns to freehand.
  if (polygonOption()) lassoPoly = !(keyHeld(KEY_ALT) && buttonDown());
  else if (buttonDown()) lassoPoly = 0;
  // Hand and zoom leave the cursor to their own tool.
  if (!lassoPoly || tool == TOOL_HAND || tool == TOOL_ZOOM) return;
  const _vec2d p = pointer();
  const bool nearFirst = lassoNum() >= 2 && std::hypot(p.x - lassoPts[0].x, p.y - lassoPts[0].y) <
                                                kCloseReach / zoomOf(owner());
  showCursor(nearFirst ? kCursorCloseLasso : toolcursor);
}

void _cut::selectLassoDraw() {
  selectLassoStep();
  for (size_t i = 1; i < lassoPts.size(); i++)
    lineGlMatrixBlackWhite(float(lassoPts[i - 1].x), float(lassoPts[i - 1].y), float(lassoPts[i].x),
                           float(lassoPts[i].y), 1);
  // In polygon mode a rubber band runs from the last corner to the pointer.
  if (lassoPoly && !lassoPts.empty()) {
    const _vec2d p = pointer();
    lineGlMatrixBlackWhite(float(lassoPts.back().x), float(lassoPts.back().y), float(p.x), float(p.y), 1);
  }
}

// ---- Stabiliser of the freehand path ----

void _cut::lassoStabilizer() {
  // Runs only for a freehand lasso being drawn.
  if (!lassoOn || lassoPoly || tool == TOOL_HAND || tool == TOOL_ZOOM) return;
  _lassostab& st = lassostab;
  // s ranges from 0 to 0.1: smoothing 0.25 gives 0.075 (weak), above 0.3 gives medium, above 0.93
  // strong, and 0 gives 0.1, which follows the pointer directly.
  const float smoothing = irf ? std::clamp(irf->lassoSmoothing.max, 0.0f, 1.0f) : 0.25f;
  const float s = (1 - smoothing) / 10;
  st.clock += float(FPSherz);
  // The smoothed modes act only on calls where the accumulated clock passes 0.003; with s at 0.1
  // every call proceeds.
  if (st.clock > 0.003f) st.clock = 0;
  else if (s < 0.1f) return;
  const bool strong = s < 0.007f, medium = !strong && s < 0.07f, weak = !strong && !medium;

  const _vec2d p = pointer();
  if (lassoPts.empty()) {
    lassoPts.push_back(p);
    st.lastPointer.posX = p.x, st.lastPointer.posY = p.y;
    return;
  }
  const _vec2d lastPointer{st.lastPointer.posX, st.lastPointer.posY};
  st.steps++;
  const _vec2d last = lassoPts.back();
  const _DOCUMENT* d = owner();
  const float toPointer = float(std::hypot(p.x - last.x, p.y - last.y));
  // The step budget for this tick grows with the distance to the pointer and s, capped at 150. At
  // zoom 1, 20 pixels away and s 0.075 it is 0.75.
  const float b = std::min(150.0f, std::pow(zoomOf(d), 0.1f) * toPointer * 0.5f * s);
  st.advance += b;
  const bool standing = p.x == lastPointer.x && p.y == lastPointer.y;
  float m = 0;
  // In weak mode a pointer still in place during the first four steps emits nothing; the first
  // move then gets catch-up budget, three extra b after two steps.
  if (!(standing && weak && st.steps <= 4)) {
    if (st.steps <= 4) {
      if (weak) st.advance += b * float(5 - st.steps);
      st.steps = 5;
    }
    _vec2d target = standing ? _vec2d{(lastPointer.x + p.x) / 2, (lastPointer.y + p.y) / 2} : lastPointer;
    // Without smoothing the target is the pointer; otherwise the previous pointer position, one
    // tick behind.
    if (s >= 0.1f) target = p;
    const float dist = float(std::hypot(target.x - last.x, target.y - last.y));
    const float theta = getAlfa(float(last.x), float(last.y), float(target.x), float(target.y));
    // Medium adds the carried fraction to the budget; strong averages budget and carry.
    float allowed = s >= 0.1f ? toPointer : st.advance;
    if (medium) allowed += st.rest;
    if (strong) allowed = (st.advance + st.rest) / 2;
    m = std::min(dist, allowed);
    // a full path takes no more freehand points, nor their rounded corners
    if (m >= 1 && lassoNum() < LASSO_MAX_POINTS) {
      // Only whole pixels are emitted and the fraction carries over: m = 3.7 puts the point 3
      // pixels along theta and keeps 0.7.
      const int k = int(m);
      st.rest = m - float(k);
      const _vec2d next{last.x + k * std::cos(theta), last.y + k * std::sin(theta)};
      const size_t n = lassoPts.size();
      // With smoothing and three points, a turn of 45 to 130 degrees after a nearly straight
      // segment (under 30) gets an extra corner point.
      if (n >= 3 && s < 0.1f) {
        const _vec2d& p1 = lassoPts[n - 3];
        const _vec2d& p2 = lassoPts[n - 2];
        const float a1 = getAlfa(float(p1.x), float(p1.y), float(p2.x), float(p2.y));
        const float a2 = getAlfa(float(p2.x), float(p2.y), float(last.x), float(last.y));
        const float a3 = getAlfa(float(last.x), float(last.y), float(next.x), float(next.y));
        const auto t1 = raznicaUglov(a1, a2), t2 = raznicaUglov(a2, a3);
        const float D1 = t1.first * t1.second, D2 = t2.first * t2.second;
        if (std::fabs(D2) > 45 * kDeg && std::fabs(D2) < 130 * kDeg && std::fabs(D1) < 30 * kDeg) {
          // Q is the previous segment plus the step. Below 120 degrees the corner turns in
          // proportion k/Q, otherwise 0.96 of the turn; it sits 0.3 Q out. Segment 7 and step 3
          // give Q 10, reach 3 and 0.3 of the turn.
          const float Q = float(std::hypot(last.x - p2.x, last.y - p2.y)) + float(k);
          const float dir = std::fabs(D2) < 120 * kDeg ? a2 + D2 * float(k) / Q : a2 + D2 * 0.96f;
          const int reach = int(0.3f * Q);
          _point corner;
          corner.posX = last.x + reach * std::cos(dir), corner.posY = last.y + reach * std::sin(dir);
          // The corner goes through the ruler's calculateCircle before it is stored; the
          // const_cast is needed because d is a const pointer.
          if (d) const_cast<_DOCUMENT*>(d)->ruler.calculateCircle(corner);
          // a rounded corner always fits, like the points that close the path
          lassoPts.push_back({corner.posX, corner.posY});
          const double left = std::hypot(next.x - corner.posX, next.y - corner.posY);
          // The carry becomes the fractional part of the corner-to-next distance.
          st.rest = float(left - std::floor(left));
        }
      }
      lassoAppend(next);
      // An emitted point starts a new count; m = -1 keeps the distance out of the carry.
      st.steps = 0;
      st.advance = 0;
      m = -1;  // emitted
    }
  }
  // Nothing emitted: the distance allowed this tick carries into the next.
  if (m >= 0) st.rest += m;
  st.lastPointer.posX = p.x, st.lastPointer.posY = p.y;
}

bool _cut::lassoTrailing() const {
  // A path held back by something else (a ruler) emits nothing for this many ticks: at rest.
  constexpr int kStalledTicks = 60;
  if (!lassoOn || lassoPoly || lassoPts.empty() || tool == TOOL_HAND || tool == TOOL_ZOOM) return false;
  // steps counts ticks since the last emitted point, so 60 ticks without one count as at rest.
  if (lassoNum() >= LASSO_MAX_POINTS || lassostab.steps >= kStalledTicks) return false;
  const _vec2d p = pointer(), last = lassoPts.back();
  // True while the stabilised path lags at least 1 canvas pixel behind the pointer.
  return std::hypot(p.x - last.x, p.y - last.y) >= 1;
}

// ---- Automatic action ----

namespace {

// Cuts the selection of the current layer into a new layer just above it, through the clipboard,
// and makes the old layer current again. False, with nothing changed, when there is nothing to
// cut or no room for the layer: the paste must never bring back an older clipboard.
bool cutToNewLayer(_DOCUMENT& d) {
  // Only the active document qualifies, since the clipboard calls act on doc[cd].
  if (!doc || &d != &doc[cd] || !validSlot(d, d.CL)) return false;
  const _layer& l = d.layers[d.CL];
  if (l.mask || l.folder || !d.canAddLayers(1)) return false;
  _ctrlz& h = d.undoHistory;
  const int before = d.CL, records = h.num;
  setClipBoard(true, false);
  // Success is judged by a new undo record and clipboard data.
  if (h.num == records || !clip.hasData) return false;
  getClipBoard();
  // After the paste, both the history and the document return to the layer that was cut from.
  h.changeLayer(before);
  d.changeLayer(before);
  d.refresh();
  return true;
}

// The gradient runs from the top-left to the bottom-right corner of the lasso's rectangle (of
// the selection's when there is none); the shapes other than linear start at its centre.
void gradientOverLasso(_DOCUMENT& d) {
  int x1 = gtemp.lassoRect[0], y1 = gtemp.lassoRect[1], x2 = gtemp.lassoRect[2], y2 = gtemp.lassoRect[3];
  // x1 of -1 marks a missing lasso rectangle; the selection's bounds are used instead.
  if (x1 == -1) {
    int w = 0, h = 0;
    d.getSelectedRect(x1, y1, x2, y2, w, h);
  }
  gradglob.x1 = x1, gradglob.y1 = y1, gradglob.x2 = x2, gradglob.y2 = y2;
  // A shape other than 0 starts at the centre: the rectangle (0,0)-(100,50) runs from (50,25) to
  // (100,50).
  if (gradglob.shape != 0) gradglob.x1 = (x1 + x2) / 2, gradglob.y1 = (y1 + y2) / 2;
  gradglob.putGradient();
}

}  // namespace

void _cut::lassoAutoAction() {
  _DOCUMENT* d = owner();
  // No action while a lasso is replayed from a script.
  if (!d || !irf || irf->lassoAction == 0 || gtemp.lassoReplay == LASSO_REPLAY) return;
  const int action = irf->lassoAction;
  auto showOutline = [d] { d->prepareSelect(); };
  if (action == 4 && d->quickMaskOn()) return showOutline();
  const bool shift = keyHeld(KEY_SHIFT), alt = keyHeld(KEY_ALT);
  // Exactly one of Shift and Alt held means a combining selection and no action, unless
  // lassoDelete is set.
  if (!gtemp.lassoDelete && shift != alt) return;
  if (!d->selectEnable || !d->mdat) return;
  _ctrlz& h = d->undoHistory;
  // The index of the last record, the lasso's own; the action must add at least one more.
  const int lassoRecord = h.num - 1;
  bool acted = false;
  switch (action) {
    case 1:
      if (gtemp.lassoDelete) d->deleteAllFromSelection();
      else d->fillAll(false);
      acted = true;
      break;
    case 3:
      d->deleteAllFromSelection();
      acted = true;
      break;
    case 2:
      if (gtemp.lassoDelete) {
        d->deleteAllFromSelection();
        acted = true;
      } else {
        gradientOverLasso(*d);
        acted = true;
      }
      break;
    case 4:
      acted = cutToNewLayer(*d);
      break;
    default:
      break;
  }
  // an action that left no record of its own (refused, or not built) keeps the selection
  if (!acted || h.num < lassoRecord + 2) return showOutline();
  // the cut has deselected already
  if (d->selectEnable) d->selectDisable();
  // Script record 9 with parameter 1.
  if (script) {
    script->iparams.assign({1});
    script->addRecord(9);
  }
  // the lasso, the action and the deselect undo and redo as one step
  const int lastRecord = h.num - 1;
  const int lastKind = h.buf[size_t(lastRecord)].type;
  // The group is marked only when the span fits in CTRLZ_STEP_RECORDS and ends with a selection or
  // layer-change record; otherwise the records stay separate steps.
  if (lastRecord >= lassoRecord + 2 && lastRecord - lassoRecord < CTRLZ_STEP_RECORDS &&
      (lastKind == CTRLZ_SELECTION || lastKind == CTRLZ_CHANGE_LAYER)) {
    h.buf[size_t(lassoRecord)].par5 = 45;
    h.buf[size_t(lastRecord)].par5 = 44;
  }
}
