// Selections drawn as shapes: the rectangle and ellipse of the rectangle tool and the lasso's
// polygon, each combined with the selection there is by the tool's mode.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "brush/_globtemp.h"
#include "document/_DOCUMENT.h"
#include "platform/_globalMATH.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_tools.h"

namespace {

// Adds a script record of type 9 with the single sub-code, only while a script is recording.
void shapeAction(int subCode) {
  if (!script) return;
  script->iparams.assign({subCode});
  script->addRecord(9);
}

// Gives false when there is no keyboard object.
bool keyHeld(int k) { return keyb && keyb->keyDown(k); }

bool squareHeld() { return keyHeld(KEY_SHIFT) || (irf && irf->rectKeepRatio); }

// An empty operand is ignored: unite({0,0,0,0}, {2,3,5,6}) gives {2,3,5,6}.
_rectd unite(const _rectd& a, const _rectd& b) {
  if (a.x1 >= a.x2 || a.y1 >= a.y2) return b;
  if (b.x1 >= b.x2 || b.y1 >= b.y2) return a;
  return _rectd{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Bounding box of the non-zero bytes of a mask inside r; empty (x1 >= x2) when there are none.
_rectd nonZeroBox(const uint8_t* m, int w, const _rectd& r) {
  // The box starts inverted, so the first hit sets all four sides; with no hit, x2 < x1 still
  // holds and the zero rectangle comes back.
  int x1 = r.x2, x2 = r.x1 - 1, y1 = r.y2, y2 = r.y1 - 1;
  for (int y = r.y1; y < r.y2; y++) {
    const uint8_t* row = m + int64_t(y) * w;
    for (int x = r.x1; x < r.x2; x++)
      if (row[x]) x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = y;
  }
  if (x2 < x1) return _rectd{0, 0, 0, 0};
  return _rectd{x1, y1, x2 + 1, y2 + 1};
}

}  // namespace

// Each add, subtract or intersect variant of the rectangle, lasso and wand tools maps to its mode;
// every other tool makes a new selection.
int selectionModeOfTool(int t) {
  switch (t) {
    case TOOL_RECT_ADD: case TOOL_LASSO_ADD: case TOOL_WAND_ADD: return SELECT_ADD;
    case TOOL_RECT_SUBTRACT: case TOOL_LASSO_SUBTRACT: case TOOL_WAND_SUBTRACT: return SELECT_SUBTRACT;
    case TOOL_RECT_INTERSECT: case TOOL_LASSO_INTERSECT: case TOOL_WAND_INTERSECT: return SELECT_INTERSECT;
    default: return SELECT_NEW;
  }
}

// Takes fresh as the new mask. r is widened to the old selection's rectangle because the combining
// happens only inside r, and cells the old selection holds outside the new shape must still be
// combined, for example kept under add. It returns false, leaving old undeleted and selectEnable
// unchanged, when ctrlzSelectionStandart_rect returns true for the row range.
bool _DOCUMENT::commitShapeSelection(uint8_t* fresh, _rectd& r, int mode) {
  const int w = canvas.width;
  uint8_t* old = mdat;
  if (old) {
    r = unite(r, getSelectRect());
    for (int y = r.y1; y < r.y2; y++)
      for (int64_t i = int64_t(y) * w + r.x1, e = int64_t(y) * w + r.x2; i < e; i++)
        fresh[i] = combineSelection(mode, old[i], fresh[i]);
  }
  mdat = fresh;
  if (ctrlzSelectionStandart_rect(old, int64_t(w) * r.y1, int64_t(w) * r.y2)) return false;
  delete[] old;
  selectEnable = 1;
  return true;
}

// ---- Rectangle and ellipse ----

void ellipseSelectionMask(uint8_t* m, int w, int h, int cx, int cy, int rx, int ry, _rectd& r) {
  // The drag start is the centre. The box spans the radii on each side and is clamped to the
  // canvas.
  r = _rectd{std::clamp(cx - rx, 0, w), std::clamp(cy - ry, 0, h), std::clamp(cx + rx, 0, w), std::clamp(cy + ry, 0, h)};
  // Cells inside the ellipse shrunk by 2 on each radius are fully selected; the ring out to the
  // full radii is soft.
  const double a = rx - 2, b = ry - 2;
  for (int y = r.y1; y < r.y2; y++) {
    const double i2 = double(y - cy) * (y - cy);
    for (int x = r.x1; x < r.x2; x++) {
      const double j2 = double(x - cx) * (x - cx);
      uint8_t v = 0;
      if (j2 / (a * a) + i2 / (b * b) < 1) {
        v = 255;
      } else if (j2 / (double(rx) * rx) + i2 / (double(ry) * ry) < 1) {
        // the smallest growth of the inner ellipse that reaches the pixel sets its softness
        double l = 2.1;
        // The inner ellipse grows in steps of 0.1 up to 2.0. A cell first reached at t = 0.5 gets
        // (1 - 0.25) * 255 = 191, and one reached at t = 1.0 gets 127.
        for (int k = 1; k <= 20; k++) {
          const double t = k / 10.0;
          if (j2 / ((a + t) * (a + t)) + i2 / ((b + t) * (b + t)) < 1) {
            l = t;
            break;
          }
        }
        v = uint8_t(int(std::min(1.0, 1 - l / 2) * 255));
      }
      m[int64_t(y) * w + x] = v;
    }
  }
}

void _DOCUMENT::selectRect() {
  // Returns while any window is active.
  if (irf && irf->activeWnd != -1) return;
  Crumb crumb("selectRect");
  hideSelection = 0;
  const int w = canvas.width, h = canvas.height;
  const float* s = cut.rectSel;
  int x1 = int(wholePixel(s[0])), y1 = int(wholePixel(s[1])), x2 = int(wholePixel(s[2])), y2 = int(wholePixel(s[3]));
  // A drag of zero width or height deselects.
  if (x1 == x2 || y1 == y2) {
    selectDisable();
    return;
  }
  // A rectangle lying wholly beyond one side of the canvas changes nothing.
  if ((x1 < 0 && x2 < 0) || (x1 >= w && x2 >= w) || (y1 < 0 && y2 < 0) || (y1 >= h && y2 >= h)) return;
  const bool ellipse = irf && irf->ellipseSelect;
  int rx = std::abs(x2 - x1), ry = std::abs(y2 - y1);
  if (ellipse) {
    if (squareHeld()) rx = ry = std::max(rx, ry);
    // An ellipse needs both radii to be at least 3 and must reach the canvas; for example, x1 + rx
    // < 1 puts its right edge left of column 1.
    if (rx < 3 || ry < 3 || x1 + rx < 1 || x1 - rx >= w - 1 || y1 + ry < 1 || y1 - ry >= h - 1) return;
  }
  shapeAction(5);
  uint8_t* fresh = new (std::nothrow) uint8_t[size_t(int64_t(w) * h)]();
  if (!fresh) return reportNotEnoughMemory();
  _rectd r;
  if (ellipse) {
    ellipseSelectionMask(fresh, w, h, x1, y1, rx, ry, r);
  } else {
    // Clamping first and then ordering the corners lets the drag go in any direction.
    x1 = std::clamp(x1, 0, w), x2 = std::clamp(x2, 0, w), y1 = std::clamp(y1, 0, h), y2 = std::clamp(y2, 0, h);
    r = _rectd{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    for (int y = r.y1; y < r.y2; y++) std::memset(fresh + int64_t(y) * w + r.x1, 255, size_t(r.x2 - r.x1));
  }
  // The rectangle is prepared only when the new mask was taken.
  if (commitShapeSelection(fresh, r, selectionModeOfTool(maintool))) prepareSelectRect(r);
}

// ---- Lasso ----

void _rowparity::build(const _vec2d* pts, int n, double first, int rows) {
  // Row r holds the sorted x crossings of the polygon with the line y = first + r.
  y0 = first;
  xs.assign(size_t(std::max(rows, 0)), {});
  // pnpolyd2's crossing rule and arithmetic, edge by edge over the rows the edge spans
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const double yi = pts[i].y, yj = pts[j].y, xi = pts[i].x, xj = pts[j].x;
    // Horizontal edges cross no row line and are skipped.
    if (!(yi != yj)) continue;
    const double lo = std::min(yi, yj), hi = std::max(yi, yj);
    // The edge's rows are widened by one on each side and clamped; the crossing test below then
    // decides each row.
    const int r1 = int(std::clamp(std::floor(lo - y0) - 1, -1.0, double(rows)));
    const int r2 = int(std::clamp(std::ceil(hi - y0) + 1, -1.0, double(rows)));
    for (int r = std::max(r1, 0); r < std::min(r2 + 1, rows); r++) {
      const double y = y0 + r;
      // The half-open test counts a vertex lying on the row line once. For the edge (0,0)-(4,2)
      // with y0 = 0, row 0 gets x = 0, row 1 gets x = 2, and row 2 gets nothing.
      if ((yi > y) != (yj > y)) xs[size_t(r)].push_back((y - yi) * (xj - xi) / (yj - yi) + xi);
    }
  }
  for (auto& row : xs) std::sort(row.begin(), row.end());
}

bool _rowparity::inside(int row, double x) const {
  if (row < 0 || size_t(row) >= xs.size()) return false;
  const std::vector<double>& r = xs[size_t(row)];
  // crossings to the right of x toggle the answer
  return (r.end() - std::upper_bound(r.begin(), r.end(), x)) % 2 == 1;
}

// p is an open path whose closing edge runs from the last point to the first; fewer than four
// points never count as crossing.
bool polygonSelfIntersects(const std::vector<_vec2d>& p) {
  const int n = int(p.size());
  if (n < 4) return false;
  const _vec2d none(-3.001, -3.001);
  // A bounding-box test rejects distant pairs before getPointOfIntersection, whose result counts
  // as a crossing unless it equals the none point.
  auto cross = [&](int a1, int a2, int b1, int b2) {
    const _vec2d& A = p[size_t(a1)]; const _vec2d& B = p[size_t(a2)];
    const _vec2d& C = p[size_t(b1)]; const _vec2d& D = p[size_t(b2)];
    if (std::max(A.x, B.x) < std::min(C.x, D.x) || std::max(C.x, D.x) < std::min(A.x, B.x) ||
        std::max(A.y, B.y) < std::min(C.y, D.y) || std::max(C.y, D.y) < std::min(A.y, B.y))
      return false;
    const _vec2d q = getPointOfIntersection(A, B, C, D);
    return !(q.x == none.x && q.y == none.y);
  };
  // Each edge is tested against every later edge that shares no endpoint with it.
  for (int i = 0; i + 1 < n; i++)
    for (int j = i + 2; j + 1 < n; j++)
      if (cross(i, i + 1, j, j + 1)) return true;
  // the closing edge against every edge not next to it
  for (int j = 1; j + 2 < n; j++)
    if (cross(n - 1, 0, j, j + 1)) return true;
  return false;
}

namespace {

struct _quad {
  double xs[4], ys[4];
  double x1, y1, x2, y2;  // bounding box
};

// Builds the rectangle of half-width half around segment a-b. For a = (0,0), b = (10,0) and half
// 1.44, the corners are (0,1.44), (10,1.44), (10,-1.44) and (0,-1.44). Callers skip a == b, since
// len would be zero.
_quad edgeQuad(const _vec2d& a, const _vec2d& b, double half) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const double nx = -(b.y - a.y) / len * half, ny = (b.x - a.x) / len * half;
  _quad q{{a.x + nx, b.x + nx, b.x - nx, a.x - nx}, {a.y + ny, b.y + ny, b.y - ny, a.y - ny}, 0, 0, 0, 0};
  q.x1 = *std::min_element(q.xs, q.xs + 4), q.x2 = *std::max_element(q.xs, q.xs + 4);
  q.y1 = *std::min_element(q.ys, q.ys + 4), q.y2 = *std::max_element(q.ys, q.ys + 4);
  return q;
}

// Cells of row y (centre y + 0.5) whose centres may lie in the convex quad: a conservative span.
bool quadRowSpan(const _quad& q, int y, int& xa, int& xb) {
  const double cy = y + 0.5;
  if (cy < q.y1 || cy > q.y2) return false;
  double lo = 1e300, hi = -1e300;
  for (int i = 0, j = 3; i < 4; j = i++) {
    const double ya = q.ys[j], yb = q.ys[i];
    if ((cy < std::min(ya, yb)) || (cy > std::max(ya, yb))) continue;
    // A horizontal edge adds both of its endpoints; any other edge adds its crossing with the
    // row's centre line.
    const double x = ya == yb ? std::min(q.xs[i], q.xs[j]) : q.xs[j] + (cy - ya) * (q.xs[i] - q.xs[j]) / (yb - ya);
    const double x2 = ya == yb ? std::max(q.xs[i], q.xs[j]) : x;
    lo = std::min(lo, x), hi = std::max(hi, x2);
  }
  if (lo > hi) return false;
  // Centre x becomes a cell index and is widened by one cell: lo = 2.3 and hi = 7.9 give cells 0
  // to 8.
  xa = int(std::floor(lo - 0.5)) - 1, xb = int(std::floor(hi - 0.5)) + 1;
  return true;
}

// Sets the 4-connected cells of value `from` reachable from (x, y) inside box to `to`, a run of a
// row at a time so that the stack holds runs rather than cells; see(x, y) is told of each cell.
template <class See>
void fillRuns(uint8_t* m, int w, const _rectd& box, int x, int y, uint8_t from, uint8_t to, See&& see) {
  // from and to must differ, or filled cells would still match and seeds would be pushed without
  // end.
  auto idx = [w](int u, int v) { return int64_t(v) * w + u; };
  std::vector<std::pair<int, int>> stack{{x, y}};
  while (!stack.empty()) {
    const auto [sx, sy] = stack.back();
    stack.pop_back();
    // A seed whose cell an earlier run already changed is stale and is dropped.
    if (m[idx(sx, sy)] != from) continue;
    int l = sx, r = sx;
    while (l - 1 >= box.x1 && m[idx(l - 1, sy)] == from) l--;
    while (r + 1 < box.x2 && m[idx(r + 1, sy)] == from) r++;
    for (int u = l; u <= r; u++) {
      m[idx(u, sy)] = to;
      see(u, sy);
    }
    for (const int ny : {sy - 1, sy + 1}) {
      if (ny < box.y1 || ny >= box.y2) continue;
      bool inRun = false;
      for (int u = l; u <= r; u++) {
        const bool open = m[idx(u, ny)] == from;
        // Only the first cell of each open stretch is pushed, so a neighbouring row adds one seed
        // per run.
        if (open && !inRun) stack.push_back({u, ny});
        inRun = open;
      }
    }
  }
}

// Labels the 4-connected regions of empty cells inside box and floods (WORK_FILLED) those that
// lie outside the polygon, one even-odd test per region at a cell clear of every wall.
void floodOutside(uint8_t* m, int w, const _rectd& box, const _rowparity& atRows) {
  // Each region is visited twice: first it is relabelled kVisiting while a test cell is picked,
  // then it is relabelled to its result. If no cell is clear of walls, the seed itself is tested.
  auto idx = [w](int x, int y) { return int64_t(y) * w + x; };
  auto clear3x3 = [&](int x, int y) {
    for (int v = y - 1; v <= y + 1; v++)
      for (int u = x - 1; u <= x + 1; u++)
        if (u >= box.x1 && v >= box.y1 && u < box.x2 && v < box.y2 && m[idx(u, v)] == WORK_WALL) return false;
    return true;
  };
  constexpr uint8_t kVisiting = 3;
  for (int y = box.y1; y < box.y2; y++)
    for (int x = box.x1; x < box.x2; x++) {
      if (m[idx(x, y)] != WORK_EMPTY) continue;
      int tx = x, ty = y;
      bool chosen = false;
      fillRuns(m, w, box, x, y, WORK_EMPTY, kVisiting, [&](int cx, int cy) {
        if (!chosen && clear3x3(cx, cy)) tx = cx, ty = cy, chosen = true;
      });
      // Row indices of the parity table start at box.y1.
      const bool outside = !atRows.inside(ty - box.y1, tx);
      fillRuns(m, w, box, x, y, kVisiting, outside ? WORK_FILLED : WORK_IN, [](int, int) {});
    }
}

}  // namespace

void lassoSelectionMask(const std::vector<_vec2d>& closed, int w, int h, bool polygonal, bool antialias,
                        uint8_t* m, _rectd& box) {
  const int n = int(closed.size());
  box = _rectd{0, 0, 0, 0};
  // Fewer than two points or an empty canvas leaves m untouched and the box empty.
  if (n < 2 || w <= 0 || h <= 0) return;
  for (int i = 0; i + 1 < n; i++)
    antiAliasingLine2(float(closed[size_t(i)].x), float(closed[size_t(i)].y), float(closed[size_t(i + 1)].x),
                      float(closed[size_t(i + 1)].y), m, w, h);
  antiAliasingLine2(float(closed.back().x), float(closed.back().y), float(closed.front().x),
                    float(closed.front().y), m, w, h);
  double minx = closed[0].x, maxx = minx, miny = closed[0].y, maxy = miny;
  for (const _vec2d& p : closed)
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  // inclusive cells, widened by 10 and clamped in floating point before any conversion
  const int bx1 = int(std::clamp(std::floor(minx) - 10, 0.0, double(w - 1)));
  const int bx2 = int(std::clamp(std::floor(maxx) + 10, 0.0, double(w - 1)));
  const int by1 = int(std::clamp(std::floor(miny) - 10, 0.0, double(h - 1)));
  const int by2 = int(std::clamp(std::floor(maxy) + 10, 0.0, double(h - 1)));
  box = _rectd{bx1, by1, bx2 + 1, by2 + 1};
  auto at = [&](int x, int y) -> uint8_t& { return m[int64_t(y) * w + x]; };
  // Frame cells are marked filled only on sides clear of the canvas edge, so they end as 0.
  for (int y = by1; y <= by2; y++) {
    if (bx1 > 0) at(bx1, y) = WORK_FILLED;
    if (bx2 < w - 1) at(bx2, y) = WORK_FILLED;
  }
  for (int x = bx1; x <= bx2; x++) {
    if (by1 > 0) at(x, by1) = WORK_FILLED;
    if (by2 < h - 1) at(x, by2) = WORK_FILLED;
  }
  const int rows = by2 - by1 + 1;
  {
    _rowparity atCorners;
    // Built at integer rows and tested at integer x, this table classifies cell corners.
    atCorners.build(closed.data(), n, by1, rows);
    floodOutside(m, w, box, atCorners);
  }
  for (int y = by1; y <= by2; y++)
    for (int x = bx1; x <= bx2; x++) at(x, y) = at(x, y) == WORK_FILLED ? 0 : 255;
  if (!antialias) return;

  _rowparity centres;
  // This second table tests cell centres, at x + 0.5 and y + 0.5.
  centres.build(closed.data(), n, by1 + 0.5, rows);
  auto insideAt = [&](int x, int y) { return centres.inside(y - by1, x + 0.5); };
  auto inBox = [&](int x, int y) { return x >= bx1 && x <= bx2 && y >= by1 && y <= by2; };
  auto edgeCells = [&](const _quad& q, auto&& visit) {
    const int ya = std::max(by1, int(std::floor(q.y1)) - 1), yb = std::min(by2, int(std::floor(q.y2)) + 1);
    for (int y = ya; y <= yb; y++) {
      int xa, xb;
      if (!quadRowSpan(q, y, xa, xb)) continue;
      for (int x = std::max(xa, bx1); x <= std::min(xb, bx2); x++) visit(x, y);
    }
  };
  if (polygonal) {
    constexpr double kHalf = 1.44;
    // 0 not a rim candidate, 1 inside, 2 inside and reached by an edge's band
    std::vector<uint8_t> state(size_t(bx2 - bx1 + 1) * size_t(rows), 0);
    auto st = [&](int x, int y) -> uint8_t& { return state[size_t(y - by1) * size_t(bx2 - bx1 + 1) + size_t(x - bx1)]; };
    // Drawn cells whose centre lies outside the polygon are cleared; the others become rim
    // candidates.
    for (int y = by1; y <= by2; y++)
      for (int x = bx1; x <= bx2; x++) {
        if (at(x, y) != 255) continue;
        if (insideAt(x, y)) st(x, y) = 1;
        else at(x, y) = 0;
      }
    // A candidate inside an edge's band is scaled by d / kHalf, where d is getVisota's value for
    // the centre: d = 0.72 turns 255 into 127. Bands that overlap scale a cell again.
    for (int i = 0; i + 1 < n; i++) {
      const _vec2d a = closed[size_t(i)], b = closed[size_t(i + 1)];
      if (a.x == b.x && a.y == b.y) continue;
      const _quad q = edgeQuad(a, b, kHalf);
      edgeCells(q, [&](int x, int y) {
        if (!st(x, y)) return;
        const double cx = x + 0.5, cy = y + 0.5;
        if (!pnpolyd(q.xs, q.ys, cx, cy)) return;
        st(x, y) = 2;
        const double d = getVisota(a.x, a.y, cx, cy, b.x, b.y);
        if (d < kHalf) at(x, y) = uint8_t(int(at(x, y) * d / kHalf));
      });
    }
    // The closing copy of the first point is not counted as a vertex twice.
    const int distinct = closed.front().x == closed.back().x && closed.front().y == closed.back().y ? n - 1 : n;
    for (int i = 0; i < distinct; i++) {
      const _vec2d v = closed[size_t(i)];
      // Corner cells that no band reached are scaled by squared centre distance over kHalf: a
      // squared distance of 1 turns 255 into 177.
      const int xa = std::max(bx1, int(std::floor(v.x - 2))), xb = std::min(bx2, int(std::floor(v.x + 2)));
      const int ya = std::max(by1, int(std::floor(v.y - 2))), yb = std::min(by2, int(std::floor(v.y + 2)));
      for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++) {
          if (st(x, y) != 1) continue;
          const double q = (x + 0.5 - v.x) * (x + 0.5 - v.x) + (y + 0.5 - v.y) * (y + 0.5 - v.y);
          if (q < kHalf) at(x, y) = uint8_t(int(at(x, y) * q / kHalf));
        }
    }
    return;
  }

  constexpr double kHalf = 1.51;
  std::vector<_vec2d> open(closed.begin(), closed.end());
  // The closing copy is removed so the crossing test sees the path as open.
  if (open.size() > 1 && open.front().x == open.back().x && open.front().y == open.back().y) open.pop_back();
  const bool crossed = polygonSelfIntersects(open);
  for (int i = 0; i + 1 < n; i++) {
    const _vec2d a = closed[size_t(i)], b = closed[size_t(i + 1)];
    if (a.x == b.x && a.y == b.y) continue;
    const _quad q = edgeQuad(a, b, kHalf);
    auto visit = [&](int x, int y) {
      if (!inBox(x, y) || at(x, y) != 255) return;
      const double cx = x + 0.5, cy = y + 0.5;
      // On a simple path, cells outside the band and at least 3 away from both endpoints (squared
      // distance 9) are left alone.
      if (!crossed && !pnpolyd(q.xs, q.ys, cx, cy) && (cx - a.x) * (cx - a.x) + (cy - a.y) * (cy - a.y) >= 9 &&
          (cx - b.x) * (cx - b.x) + (cy - b.y) * (cy - b.y) >= 9)
        return;
      // Inside cells with d < 1 are scaled by d, so d = 0.4 turns 255 into 102; cells with an
      // outside centre are cleared.
      if (insideAt(x, y)) {
        const double d = getVisota(a.x, a.y, cx, cy, b.x, b.y);
        if (d < 1) at(x, y) = uint8_t(int(d * at(x, y)));
      } else {
        at(x, y) = 0;
      }
    };
    if (crossed) {
      // a crossing path softens every cell of the band's bounding box
      const int xa = std::max(bx1, int(std::floor(q.x1))), xb = std::min(bx2, int(std::floor(q.x2)));
      const int ya = std::max(by1, int(std::floor(q.y1))), yb = std::min(by2, int(std::floor(q.y2)));
      for (int y = ya; y <= yb; y++)
        for (int x = xa; x <= xb; x++) visit(x, y);
    } else {
      edgeCells(q, visit);
      // The windows around both endpoints cover the joints, where the bands of neighbouring edges
      // leave gaps.
      for (const _vec2d& e : {a, b})
        for (int y = int(std::floor(e.y - 3.5)); y <= int(std::floor(e.y + 3.5)); y++)
          for (int x = int(std::floor(e.x - 3.5)); x <= int(std::floor(e.x + 3.5)); x++) visit(x, y);
    }
  }
  // The final filter runs only while the canvas holds at most 3999999 cells.
  if (int64_t(w) * h <= 3999999) antiAliasingFilter2(m, w, h);
}

void _DOCUMENT::selectLasso() {
  Crumb crumb("selectLasso");
  hideSelection = 0;
  std::vector<_vec2d>& path = cut.lassoPts;
  auto freePath = [&] {
    path.clear();
    path.shrink_to_fit();
  };
  if (path.empty()) return;
  const int w = canvas.width, h = canvas.height;
  const bool polygonal = irf && irf->polygonLasso;
  const int mode = selectionModeOfTool(maintool);
  bool committed = false;
  try {
    // the closing copy of the first point would leave the simplification no line to measure from
    std::vector<_vec2d> pts(path);
    if (pts.size() > 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    int count = int(pts.size());
    // count is updated in place, and the vector is cut to it.
    simplifyVEC2D(pts.data(), count, 0.2);
    pts.resize(size_t(count));
    shapeAction(4);
    auto onCanvas = [&](double x, double y) { return x >= 0 && y >= 0 && x < w && y < h; };
    bool any = false;
    // At least one point must lie on the canvas; a polygonal lasso also accepts an edge midpoint,
    // since its edges may cross the canvas between off-canvas corners.
    for (size_t i = 0; i < pts.size() && !any; i++) {
      any = onCanvas(pts[i].x, pts[i].y);
      if (polygonal && !any) {
        const _vec2d& q = pts[(i + 1) % pts.size()];
        any = onCanvas((pts[i].x + q.x) / 2, (pts[i].y + q.y) / 2);
      }
    }
    // A lasso wholly off the canvas drops any selection.
    if (!any) {
      freePath();
      if (selectEnable) selectDisable();
      return;
    }
    pts.push_back(pts.front());
    // The unique_ptr frees the mask if anything throws before the hand-over.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[size_t(int64_t(w) * h)]());
    _rectd box;
    lassoSelectionMask(pts, w, h, polygonal, !irf || irf->selectAntialias, fresh.get(), box);
    // r shrinks to the cells the mask actually holds.
    _rectd r = nonZeroBox(fresh.get(), w, box);
    // This is read before the commit, which sets selectEnable.
    const bool hadSelection = selectEnable && mdat;
    const bool action = irf && irf->lassoAction != 0;
    const bool shift = keyHeld(KEY_SHIFT), alt = keyHeld(KEY_ALT);
    freePath();
    if (!commitShapeSelection(fresh.release(), r, mode)) return;
    committed = true;
    // Deleting follows when a lasso action is set and Super is held, or when subtracting with
    // nothing selected.
    gtemp.lassoDelete = action && (keyHeld(KEY_SUPER) || (!hadSelection && mode == SELECT_SUBTRACT));
    // lassoAutoAction can reach deleteAllFromSelection, which uses this rectangle while
    // lassoRect[0] is not -1; it is reset afterwards.
    gtemp.lassoRect[0] = r.x1, gtemp.lassoRect[1] = r.y1, gtemp.lassoRect[2] = r.x2, gtemp.lassoRect[3] = r.y2;
    // the action deselects at once unless the lasso was adding or subtracting
    if (!gtemp.lassoDelete && !(action && shift == alt)) prepareSelectRect(r);
    // Whether to switch back to the chosen lasso tool depends on the mode and on which of Shift
    // and Alt are held.
    const bool backToChosen = (mode == SELECT_SUBTRACT && !alt) || (mode == SELECT_ADD && !shift) ||
                              (mode == SELECT_INTERSECT && !shift && !alt);
    if (backToChosen && irf) chooseLassoTool();
    cut.lassoAutoAction();
    gtemp.lassoRect[0] = -1;
  } catch (...) {
    mtry.myCatch("selectLasso");
    freePath();
    gtemp.lassoRect[0] = -1;  // a later fill measures from the selection, not from this lasso
    // Before the hand-over nothing changed (a failed hand-over puts the old mask back); after it
    // the outline or the action failed and the new mask goes, its record left for undo.
    if (committed) dropSelection();
  }
}
