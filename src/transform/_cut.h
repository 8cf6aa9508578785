// Free-transform state of a document, with the lasso, the rectangle drag and the selection-outline
// state.
//
// Defined in:
//   _DOCUMENT-cut.cpp                  the start (Cut, CutLayer, CutGizmo), the lifters, cancel
//   _DOCUMENT-cutpreview.cpp           the live preview drawn into the render data
//   _cut-frame.cpp                     the frame: hit test, drags, commands, drawing
//   _cutundo.cpp                       the frame's own undo list
//   selection/_cut-lasso.cpp           rectangle drag, lasso input and stabiliser, the automatic action
//   selection/_DOCUMENT-selectshape.cpp  the masks they make (selectRect, selectLasso)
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

// Interaction states of the transform tool (values of `tool`; the tool itself is TOOL_TRANSFORM).
inline constexpr int TOOL_TRANSFORM_PIVOT = 106;
// `frameBox` and `lastBox` when nothing has been drawn.
inline constexpr int32_t CUT_NO_BOX_MIN = 100000;
inline constexpr int32_t CUT_NO_BOX_MAX = -1;
// Frame handles: picked within 8 screen pixels, 28 on a frame whose sides are all longer than 130
// screen pixels; never closer than 2 document pixels at high zoom.
inline constexpr float CUT_HANDLE_SMALL = 8, CUT_HANDLE_LARGE = 28, CUT_HANDLE_LARGE_FROM = 130;
inline constexpr float CUT_HANDLE_MIN_DOC = 2;
// The pivot snaps to a corner, the centre or an edge midpoint within 10 screen pixels.
inline constexpr float CUT_PIVOT_SNAP = 10;
// Where the pivot is attached (`pivotLink`): free, the centre, a corner 0..3, or an edge midpoint.
inline constexpr int32_t PIVOT_FREE = -2, PIVOT_CENTER = -1;
inline constexpr int32_t PIVOT_EDGE01 = 101, PIVOT_EDGE12 = 112, PIVOT_EDGE23 = 123, PIVOT_EDGE30 = 103;

class _cut;
class _DOCUMENT;
class _layer;

// The free-transform command (Ctrl+T, Edit > Free transform): lifts the current document's
// selection or layers into a frame.
void freeTransformCommand();

// The apply (Enter): the floating pixels of every bundle layer put down through the frame as one
// undo step. The area-averaged path is taken when the frame only shrinks: its box is no larger
// than the buffer and two diagonal neighbours end up at most CUT_AREA_SPREAD apart at every
// corner (1.414 at scale 1); `src` is the quad the frame maps from.
inline constexpr double CUT_AREA_SPREAD = 1.3;
bool cutUsesAreaPath(const _vec2d* corners, const _vec2d* src, int bufWidth, int bufHeight, const int32_t* box);
// Boxes of this many rows or more are applied on the worker pool (when it is switched on and
// seamless mode is off); the bicubic path shows a progress bar when rows x layers exceed
// CUT_PROGRESS_ROWS, and so does the area path with the buffer's rows, redrawn every
// CUT_AREA_PROGRESS_STEP source rows.
inline constexpr int CUT_POOL_ROWS = 200;
inline constexpr int CUT_PROGRESS_ROWS = 2000;
inline constexpr int CUT_AREA_PROGRESS_STEP = 11;
bool cutApplyOnPool(int boxRows);
// A floating value (colour rgb 0..255, alpha a 0..1) laid over a layer pixel, its colour truncated
// or rounded. Over an empty pixel that is the value itself, written without the blend unless
// `shortcut` is false (tests hold the two to the same bytes).
void cutCompositeOver(uint8_t* p, const double* rgb, double a, bool roundColour, bool shortcut = true);
// The area path finishes the box a band of rows at a time (the same bytes as holding the whole
// box, in far less memory); tests turn it off to compare the two.
extern bool cutAreaBanded;
bool cutApplyShowsProgress(int boxRows, int layers);
// Mask layers and the quick mask lift and apply mask values rather than colours.
bool cutMaskLike(_DOCUMENT& d, const _layer& l);

// Bytes the floating buffers of one transform may take (0: the machine's memory). A larger lift
// is refused with "Not enough memory" before anything changes.
extern uint64_t cutMemoryLimit;

// Half the side, in document pixels, of the square in which a frame handle is picked.
int cutHandleReach(const _vec2d* corners, float zoom);
// A Shift rotation's angle: whole degrees truncated to a multiple of 5, sign kept (radians).
double cutStepAngle(double radians);
// The frame's diagonals P0-P2 and P1-P3 cross: a frame the preview can draw.
bool cutDiagonalsCross(const _vec2d* corners);
// The preview computes one pixel in S x S: 1 below a box diagonal of 2100 pixels, else
// diagonal / 700 up to 20.
int cutPreviewStep(float diagonal);

// The frame's soft slanted edges, shared by the frame-first lift and the apply: the outer quad
// is the frame, the inner one the frame with each corner moved 4 pixels along its diagonal toward
// the opposite corner.
struct _cutedges {
  _vec2d q[4];
  float fx[4], fy[4], ix[4], iy[4];
  explicit _cutedges(const _vec2d* corners);
  bool inside(double px, double py) const;  // the centre lies inside the outer quad
  // The factor of a pixel centre inside the frame: 1 inside the inner quad, else d / 1.44 for
  // every edge closer than 1.44 pixels whose ends differ by more than 2 in x and in y.
  double weight(double px, double py) const;
};
inline constexpr double CUT_SOFT_EDGE = 1.44;

// The projective map of one quad onto another (the preview and the apply share it).
struct _cutmap {
  double sx = 1, shy = 0, w0 = 0, shx = 0, sy = 1, w1 = 0, tx = 0, ty = 0, w2 = 1;
  // False when either quad is degenerate.
  bool set(const _vec2d* from, const _vec2d* to);
  void transform(double* x, double* y) const {
    const double m = 1.0 / (*x * w0 + *y * w1 + w2);
    const double X = m * (*x * sx + *y * shx + tx);
    *y = m * (*x * shy + *y * sy + ty);
    *x = X;
  }
};

// One change of the frame: its geometry before and after, and the pivot with its option.
struct _cutframeset {
  _vec2d center;
  _vec2d corners[4], refCorners[4], rotCorners[4], edgeMids[4];
};
struct _cutpivotset {
  _vec2d pivot;
  int32_t pivotLink = PIVOT_CENTER;
  uint8_t pivotShown = 0;
};
struct _cutundobuf {
  _cutframeset frameBefore, frameAfter;
  _cutpivotset pivotAfter, pivotBefore;
};

// The frame's own undo list: while a transform is active, Ctrl+Z and Ctrl+Y step through the
// frame's changes and leave the document's history alone. Emptied by every start.
class _cutundo {
 public:
  std::vector<_cutundobuf> steps;  // entries from pos on are the redo tail
  int32_t pos = 0;                 // steps that can be undone
  uint8_t pending = 0;             // a press took a before-state that its release completes
  _cut* owner = nullptr;

  void onStart();
  // Drops the redo tail and takes the before-state of step pos.
  void before();
  // Completes step pos with the after-state; nothing without a before-state.
  void after();
  // Undo and redo of one step; nothing while a drag is under way.
  void ctrlz();
  void ctrly();
  void und(int i, bool undo);
  // Left press and release on the canvas: a drag of a handle is one step.
  void getMessage(unsigned msg);
};

class _cut {
 public:
  _cut() { cutundo.owner = this; }
  _cut(const _cut&) = delete;
  _cut& operator=(const _cut&) = delete;

  // ---- Free transform (see the files above) ----
  uint8_t active = 0;         // a transform is in progress
  uint8_t lifted = 0;         // pixels are lifted into the floating buffers
  uint8_t overSelection = 0;  // started by dragging the selection: no frame, applied on release
  uint8_t gizmoMode = 0;      // the frame-first path was used
  uint8_t wholeLayer = 0;     // the layers' whole content was lifted (no selection)
  uint8_t masksAdded = 0;     // the start widened a one-layer bundle by its mask layers
  _vec2d pivot;               // rotation centre of rotation and Alt-scaling
  int32_t pivotLink = PIVOT_CENTER;
  _cutundo cutundo;
  int32_t axisLock = -1;      // Shift-move: -1 undecided, 0 vertical only, 1 horizontal only
  _vec2d gizmoCorners[4];     // the frame at the last CutGizmo, relative to gizmoOrigin
  int32_t gizmoOrigin[2] = {0, 0};
  _vec2d center;
  int32_t bufWidth = 0, bufHeight = 0;  // size of every floating buffer
  _vec2d corners[4];          // P0..P3; at the start top-left, top-right, bottom-right, bottom-left
  _vec2d refCorners[4];       // reference of the constrained and distorting drags
  _vec2d rotCorners[4];       // reference of the stepped rotation
  _vec2d origCorners[4];      // the lifted rectangle; fitToCanvas keeps its proportions
  _vec2d edgeMids[4];         // edge midpoints as last drawn
  _vec2d pressCorners[4];     // corners at the last button press
  uint8_t edgeGrab = 0;       // the grabbed handle is an edge midpoint
  int32_t frameBox[4] = {CUT_NO_BOX_MIN, CUT_NO_BOX_MIN, CUT_NO_BOX_MAX, CUT_NO_BOX_MAX};
  int32_t lastBox[4] = {CUT_NO_BOX_MIN, CUT_NO_BOX_MIN, CUT_NO_BOX_MAX, CUT_NO_BOX_MAX};
  // The history records the start made: its bundle record (kind 12) and whether a selection
  // record (kind 11) is chained below it; cancel takes back exactly these. -1: none.
  int32_t startRecord = -1;
  uint8_t startChained = 0;
  // The box the preview last drew into the document's cutMaskPreview, cleared before the next.
  int32_t previewBox[4] = {0, 0, 0, 0};

  // The document whose record this is (searched in the document table), or null.
  _DOCUMENT* owner() const;

  // Frame interaction (_cut-frame.cpp)
  void getMessage(unsigned msg);
  void selectTool();
  void calculateMinMax();
  void calculateCenter();
  void reversePo(int i, bool acrossA);
  void Move(float dx, float dy);
  void rotate(float angle);
  void flip(bool vertical);
  void fitToCanvas();
  void disableEsc();
  void disableGizmo();
  void drawRamka();
  // The frame's corners, centre and derived references moved by a document offset.
  void shiftFrame(_vec2d d);
  // The pivot follows what it is attached to.
  void followPivot();
  // Takes back the start's history records (when they are still the newest) and frees the
  // floating buffers.
  void dropLifted();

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
  // The freehand path still moving toward the pointer after the pointer stopped: the picture
  // changes without further input.
  bool lassoTrailing() const;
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
