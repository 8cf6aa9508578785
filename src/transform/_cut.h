// Free-transform state of a document, with the lasso, the rectangle drag and the selection-outline
// state.
//
// Defined in:
//   _cut-lasso.cpp                     rectangle drag, lasso input and stabiliser, the automatic action
//   history/_DOCUMENT-selectshape.cpp  the masks they make (selectRect, selectLasso)
#pragma once
#include <cstdint>
#include <vector>

#include "platform/_globalMATH.h"

// Freehand points stop here; the points that close a path (the closing copy, Enter's two points,
// a rounded corner) are always taken.
inline constexpr int LASSO_MAX_POINTS = 40000;

// The freehand lasso's smoothing state, carried from one main-loop tick to the next.
struct _lassostab {
  int32_t steps = 0;     // ticks since the last emitted point
  float rest = 1.0f;     // fractional length carried over
  float advance = 0;     // length the path may advance
  _point lastPointer;    // the last pointer sample, document pixels
  float clock = 0;       // seconds since the last step
};

class _cut {
 public:
  uint8_t active = 0;
  uint8_t floating = 0;
  uint8_t inSelection = 0;
  float antsTimer = 0;  // marching ants advance when it passes 1

  // ---- Lasso: the path in document pixels, alive while a lasso is in progress ----
  std::vector<_vec2d> lassoPts;
  uint8_t lassoOn = 0;       // a lasso is in progress
  uint8_t lassoPoly = 0;     // taking straight segments (clicks) rather than freehand points
  uint8_t lassoAltSeen = 0;  // Alt was newly pressed while this lasso was in progress
  _lassostab lassostab;
  int lassoNum() const { return int(lassoPts.size()); }

  // ---- Rectangle drag: start x1, y1 (whole pixels) and current end x2, y2 ----
  uint8_t rectOn = 0;
  float rectSel[4] = {0, 0, 0, 0};
  _vec2d rectPointer;  // the pointer sample the Space move measures from

  // Button down with a rectangle tool: the drag starts at the pointer.
  void selectRectStart();
  // One frame of the drag: follows the pointer (Space moves the shape, Shift squares it).
  void selectRectStep();
  // Per frame while rectOn: selectRectStep, then the outline.
  void selectRectDraw();

  void selectLassoStart();
  void lassoStabilizer();
  // Enter, Backspace, Delete, Escape and the view keys while a lasso is in progress; true then,
  // and the shortcut dispatcher handles nothing else.
  bool lassoKeyboardEvent();
  void selectLassoEnd();
  // One frame while lassoOn: whether the pointer takes straight segments, and the cursor.
  void selectLassoStep();
  // Per frame while lassoOn: selectLassoStep, then the path and the rubber band.
  void selectLassoDraw();
  // Fill, gradient, delete or cut of the selection a lasso just made, then deselect, all one
  // undo step with the lasso.
  void lassoAutoAction();
  // Ends the lasso without a selection.
  void lassoCancel();

 private:
  // Appends a freehand or click point unless the path is at its cap.
  void lassoAppend(const _vec2d& p);
  // Closes the path on its first point and turns it into the selection.
  void lassoClose();
};
