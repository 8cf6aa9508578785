// The selection mask's shared pieces: the outline segment, the marching ants' phase and the work
// mask routines the lasso, the magic wand and the fills build their masks with.
//
// Defined in _DOCUMENT-select.cpp, beside the selection members of the document (_DOCUMENT.h);
// the shape masks of the rectangle and the lasso in _DOCUMENT-selectshape.cpp.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class _layer;

#include "platform/_globalMATH.h"
#include "platform/_linebuf.h"  // the outline's unit edges

// A mask byte above this is inside the outline; 1..SELECT_OUTLINE_LEVEL still restricts tools.
inline constexpr uint8_t SELECT_OUTLINE_LEVEL = 70;

// Codes of a work mask (w x h bytes) before it becomes a selection or a fill mask.
enum _workcode : uint8_t { WORK_EMPTY = 0, WORK_WALL = 1, WORK_FILLED = 2, WORK_IN = 255 };

// How a new selection meets the one there is: the tools' mode, or the keys held.
enum _selectmode : int { SELECT_NEW = 0, SELECT_ADD = 1, SELECT_SUBTRACT = 2, SELECT_INTERSECT = 3 };
// The combined byte of an old and a new mask byte.
inline uint8_t combineSelection(int mode, uint8_t o, uint8_t n) {
  switch (mode) {
    case SELECT_ADD: return uint8_t(o + n > 255 ? 255 : o + n);
    case SELECT_SUBTRACT: return uint8_t(o == 0 || n >= o ? 0 : o - n);
    case SELECT_INTERSECT: return uint8_t(int(n * o / 255.0 + 0.5));
    default: return n;
  }
}
// Shift adds, Alt subtracts, both intersect; nothing held replaces.
int selectionModeFromKeys();

// Phase of the marching ants, 0..1000, shared by every document.
extern int yslide;
// Dash length in canvas pixels, about eight screen pixels at any zoom.
int antsDashPeriod(float zoom);
// One step of the ants: the phase moves about two screen pixels and wraps before 1001.
void antsAdvance(float zoom);
// A segment starting at (x1, y1) is drawn white (else black) at the current phase.
bool antsWhite(int x1, int y1, float zoom);

// Region fill of a w x h work mask from the seed: every cell 4-connected to it that is neither a
// wall nor filled becomes WORK_FILLED (0 and 255 both pass). The seed itself is marked only when
// the fill comes back to it.
void secondFill(int x, int y, uint8_t* mask, int w, int h);
// Neighbours (right, below, left, above) of cell i that are 255; 0 on the first row and column and
// the last two rows and columns.
int findNsosedei(int64_t i, const uint8_t* mask, int w, int h);
// With the same border rule: 2, 1, 3 or 4 when only the right, lower, left or upper neighbour is
// 255; 0 otherwise.
int findNaprav(int64_t i, const uint8_t* mask, int w, int h);
// Marks a polygon edge with WORK_WALL (a DDA line, truncated toward zero, end points included).
void antiAliasingLine2(float x1, float y1, float x2, float y2, uint8_t* mask, int w, int h);
// Softens the staircase of a 0/255 mask in place: corner cells get 170 or 192 and one-pixel steps
// get falling ramps.
void antiAliasingFilter2(uint8_t* mask, int w, int h);

// A document position truncated toward zero to its pixel, ignoring the float noise of the view
// mapping (4.9999999 is pixel 5).
inline double wholePixel(double v) { return std::trunc(std::round(v * 1e6) / 1e6); }

// The mode a selection tool's id stands for (rectangle 36..38, 109; lasso 39..41, 108; wand
// 28..30, 110); SELECT_NEW for any other tool.
int selectionModeOfTool(int tool);

// The ellipse of the rectangle tool about (cx, cy) with radii rx, ry (at least 3), written into a
// w x h mask: 255 inside, a two-pixel soft rim. r receives the visited rectangle, clamped.
void ellipseSelectionMask(uint8_t* mask, int w, int h, int cx, int cy, int rx, int ry, _rectd& r);

// Inside tests of one closed polygon along rows y0, y0 + 1, ...: each row keeps its sorted edge
// crossings, so a test costs a binary search and gives exactly pnpolyd2's answer.
class _rowparity {
 public:
  void build(const _vec2d* pts, int n, double y0, int rows);
  bool inside(int row, double x) const;
  // Crossings of a row, sorted; the cells of a row can walk them in order.
  const std::vector<double>& crossings(int row) const { return xs[size_t(row)]; }
  double y0 = 0;

 private:
  std::vector<std::vector<double>> xs;
};

// The lasso's mask from a closed polygon (the first point is repeated at the end): the edges are
// walls, every region of the widened bounding box that lies outside is flooded, the rest becomes
// 255, then the anti-alias rules of the polygonal (1.44 px) or freehand (1.51 px) lasso soften the
// rim. mask is a zeroed w x h buffer; box receives the widened box (exclusive bounds).
void lassoSelectionMask(const std::vector<_vec2d>& closed, int w, int h, bool polygonal, bool antialias,
                        uint8_t* mask, _rectd& box);
// Two non-adjacent edges of the open path cross, or the closing edge crosses an edge not next to it.
bool polygonSelfIntersects(const std::vector<_vec2d>& open);

// ---- The region finder of the magic wand and the bucket fill (tools/_DOCUMENT-wand.cpp) ----

// What a region is compared on: a layer, whose empty tiles read as `empty`, or a w x h RGBA
// image (the composited one), read as opaque.
struct _regionsource {
  const _layer* layer = nullptr;
  const uint8_t* rgba = nullptr;
  uint8_t empty[4] = {0, 0, 0, 0};
  int w = 0, h = 0;
  void read(int64_t x, int64_t y, uint8_t out[4]) const;
};

// A cell joins the region when each difference tested is strictly below the tolerance: alpha
// alone for a transparent seed (alpha below 20), else each colour channel and a third of their sum
// (never a cell whose alpha is below 5). Tolerance 0 matches nothing.
struct _regiontest {
  _regionsource src;
  uint8_t seed[4] = {0, 0, 0, 0};
  int tolerance = 0;
  bool matches(const uint8_t px[4]) const;
  bool matches(int64_t x, int64_t y) const;
};

// How far the found region is worked on: gap closing when gap > 1, grow (n > 0) or shrink rings,
// and the soft edge.
struct _regionoptions {
  float gap = 0;
  int reach = 300;
  int grow = 0;
  bool antialias = true;
};

// Every cell 4-connected to (x, y) through matching cells becomes 255; the seed itself only when
// the search comes back to it. True when any cell was found. The search keeps a growing stack of
// 64-bit indices, so no canvas-sized stack is allocated up front.
bool regionSeedFill(int x, int y, uint8_t* mask, int w, int h, const _regiontest& t);
// The whole finder on a zeroed w x h mask: seed fill (with the clicked cell marked first when
// markSeed), gap closing, grow or shrink, anti-alias. The result holds 0..255 region weights.
void findRegion(int x, int y, uint8_t* mask, int w, int h, const _regiontest& t, const _regionoptions& o,
                bool markSeed);

// Gap closing. Every empty cell beside the region (8 neighbours) or on the canvas border becomes
// a wall.
void antiAliasingSelect(uint8_t* mask, int w, int h);
// Draws wall bridges between wall cells near (x, y) that lie up to gap rows apart and are not
// already joined by a short wall path. False when the time budget ran out first.
bool closeGaps(int x, int y, uint8_t* mask, int w, int h, int radius, float gap);
// A wall path from `from` to `to` of at most FINDWAY_MAX_STEPS steps over 4-neighbours that stay
// on the canvas; the visited cells are walls again afterwards. The vectors are scratch space.
inline constexpr int FINDWAY_MAX_STEPS = 300;
bool findWay(int64_t from, int64_t to, uint8_t* mask, int w, int h, std::vector<int64_t>& stack,
             std::vector<int64_t>& visited);
// A bridge of wall cells two wide from (x1, y1) towards (x2, y2), both end points left out.
void antiAliasingLine(float x1, float y1, float x2, float y2, uint8_t* mask, int w, int h);
// Grows the 0/255 region by n rings (the canvas border never grows) or shrinks it by -n rings
// (border cells go first).
void zatravka(int n, uint8_t* mask, int w, int h);

// Gap closing gives up after this long; it reads gapClockMs (a steady clock in milliseconds,
// replaced by tests) after every GAP_CLOCK_CELLS cells it examines.
inline constexpr int64_t GAP_BUDGET_MS = 2500;
inline constexpr int GAP_CLOCK_CELLS = 500;
extern int64_t (*gapClockMs)();

// Called as the selection outline starts to be built (null: nothing); tests put in one that throws
// std::bad_alloc to stand for an outline that does not fit in memory.
extern void (*outlineStarts)();
