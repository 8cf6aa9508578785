// Smudge pick-up grid of a stroke object.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brush/_blur.h"
#include "brush/_brush.h"
#include "brush/_mazok.h"
#include "platform/maincode.h"
#include "render/_shaders.h"

// Both grids are allocated once at kMaxCells and never resized, so every grid side must stay below
// kMaxSide. `cells` is filled by the current dab, and `carriedCells` keeps the finished grid of
// the previous dab.
_blur::_blur()
    : cells(std::make_unique<_blurquad[]>(kMaxCells)), carriedCells(std::make_unique<_blurquad[]>(kMaxCells)) {}

_blur::~_blur() = default;

// The side shrinks as blur grows and is capped by the dab size. For blur 0.5, s = 90; with size 40
// the cap 40 / 1.2 gives 33, so there are 1089 cells. Only those cells are zeroed, and
// `carriedCells` is left alone so paint carries across dabs.
void _blur::resetQuadsToZero(float size) {
  int s = std::max(2, int((1 - brush->blur.cur) * 180));
  if (s > size / 1.2f) s = int(size / 1.2f);
  side = std::clamp(s, 1, kMaxSide - 1);
  cellCount = side * side;
  std::fill(cells.get(), cells.get() + cellCount, _blurquad{});
}

// A point at or past the far edge of the box still belongs to the last cell.
static int32_t cellIndex(float v, int32_t side) { return std::clamp(int32_t(v), 0, side - 1); }

// `e` is the edge of the box the point lies in. For x 5, e 10 and side 4 the column is 2. A zero,
// negative or NaN edge leaves `curCell` unchanged.
void _blur::calculateCurquadBlend(float x, float y, float e) {
  if (!(e > 0)) return;
  curCell = cellIndex(x / e * side, side) + side * cellIndex(y / e * side, side);
}

// This also keeps the column, the row and the position inside the cell for calculateColor's
// interpolation. A point past the last cell (fx 4.5 with side 4) gets column 3 and fraction 1.
void _blur::calculateCurquadPut(float x, float y, float e) {
  if (!(e > 0)) return;
  float fx = x / e * side, fy = y / e * side;
  cellCol = cellIndex(fx, side);
  cellRow = cellIndex(fy, side);
  fracX = std::clamp(fx - cellCol, 0.0f, 1.0f);
  fracY = std::clamp(fy - cellRow, 0.0f, 1.0f);
  curCell = cellCol + side * cellRow;
}

// Reads the cell set by calculateCurquadPut. A neighbour outside the grid or not filled is
// replaced by the centre cell. The row above or below is used only if the cell straight above or
// below is filled, and that row's side cells fall back to its own middle. On a uniform grid of
// value v the result is (v·vy + v·(1−vy) + v) / 2 = v. Colour is rounded; alpha is not.
void _blur::calculateColor(float& r, float& g, float& b, float& a) {
  const _blurquad* c = cells.get();
  const int32_t row = cellRow * side;
  const _blurquad& Z = c[curCell];
  auto cell = [&](int32_t col, int32_t rowStart, const _blurquad& fallback) -> const _blurquad& {
    if (col < 0 || col >= side) return fallback;
    const _blurquad& q = c[rowStart + col];
    return q.filled ? q : fallback;
  };
  const _blurquad& L = cell(cellCol - 1, row, Z);
  const _blurquad& Rt = cell(cellCol + 1, row, Z);
  const _blurquad* T = &Z;
  const _blurquad* TL = &L;
  const _blurquad* TR = &Rt;
  if (cellRow > 0 && c[row - side + cellCol].filled) {
    T = &c[row - side + cellCol];
    TL = &cell(cellCol - 1, row - side, *T);
    TR = &cell(cellCol + 1, row - side, *T);
  }
  const _blurquad* B = &Z;
  const _blurquad* BL = &L;
  const _blurquad* BR = &Rt;
  if (cellRow + 1 < side && c[row + side + cellCol].filled) {
    B = &c[row + side + cellCol];
    BL = &cell(cellCol - 1, row + side, *B);
    BR = &cell(cellCol + 1, row + side, *B);
  }
  const float hx = fracX, vy = fracY;
  auto mix = [&](float _blurquad::*ch) {
    float centre = (Z.*ch + (Rt.*ch * hx + L.*ch * (1 - hx))) / 2;
    float top = (T->*ch + (TR->*ch * hx + TL->*ch * (1 - hx))) / 2;
    float bottom = (B->*ch + (BR->*ch * hx + BL->*ch * (1 - hx))) / 2;
    return (bottom * vy + top * (1 - vy) + centre) / 2;
  };
  r = float(myround(mix(&_blurquad::r)));
  g = float(myround(mix(&_blurquad::g)));
  b = float(myround(mix(&_blurquad::b)));
  a = mix(&_blurquad::a);
}

// Runs once per dab after the cells have gathered their sums. `scale` maps this grid onto the
// previous one: with prevSide 20 and side 10, cell j 3 reads previous cell 6.
void _blur::calculateAfter(_rgbaf mean) {
  _brush& B = *brush;
  const bool dirty = B.dirty;
  const int64_t cursor = mazok ? mazok[cm].cursor : 0;
  const float h = B.hale.cur;
  const float k = B.colorAmount.cur;
  const float scale = float(prevSide) / float(side);
  const float meanRgb[3] = {mean.r, mean.g, mean.b};
  for (int32_t i = 0; i < side; i++) {
    for (int32_t j = 0; j < side; j++) {
      _blurquad& q = cells[size_t(i * side + j)];
      // 1. sums into colours
      float w = q.sampleCount;
      // With pickUnder, alpha is also averaged by the weight sum, and sampleCount is overwritten
      // to match.
      if (B.pickUnder) {
        w = q.weightSum;
        q.sampleCount = q.weightSum;
      }
      // A cell with no samples is emptied and loses its carried paint.
      if (w != 0) {
        if (q.weightSum != 0) {
          q.r /= q.weightSum;
          q.g /= q.weightSum;
          q.b /= q.weightSum;
        }
        q.a /= w;
        q.filled = 1;
      } else {
        q.a = 0;
        q.carried = 0;
        q.filled = 0;
      }
      // 2. a dirty brush starts from the main colour
      if (dirty && firstUse) {
        q.r = maincolor.r, q.g = maincolor.g, q.b = maincolor.b;
        q.a = 1;
      }
      // 3. the cell of the previous grid this one carries paint from
      int32_t sj = std::min(myround(j * scale), prevSide - 1);
      int32_t si = std::min(myround(i * scale), prevSide - 1);
      const _blurquad& src = carriedCells[size_t(std::max(0, si * prevSide + sj))];
      // 4.
      if (dilurfl) q.a *= B.transparency.cur * 0.5f + 0.5f;
      // 5.
      if (cursor < 2 && (!dirty || firstUse)) {
        q.carried = 0;
      } else if (h < 0.99f) {
        q.cr = src.cr, q.cg = src.cg, q.cb = src.cb, q.ca = src.ca;
        q.carried = src.carried;
        q.filled = src.filled;
        if (q.a == 0 && !dilurfl && !dirty) q.carried = 0;
      }
      // 6.
      if (cursor < 2 && dirty) {
        const float s = B.dirtyStrength.cur;
        q.cr = s * B.curColor[0] + (1 - s) * q.cr;
        q.cg = s * B.curColor[1] + (1 - s) * q.cg;
        q.cb = s * B.curColor[2] + (1 - s) * q.cb;
        q.ca = s * B.curColor[3] + (1 - s) * q.ca;
      }
      // 7. the carried paint mixes with what this dab picked up
      if (!q.carried) q.cr = q.r, q.cg = q.g, q.cb = q.b, q.ca = q.a;
      float rgb[3];
      // Hale weights fresh against carried paint: at h 0.25 the colour is 0.75 carried plus 0.25
      // picked. Carried paint with alpha below 0.001 lends no colour, and a pickup below that
      // alpha leaves the carried colour alone.
      if (q.a >= 0.001f) {
        const bool noCarry = q.ca < 0.001f;
        rgb[0] = (1 - h) * (noCarry ? q.r : q.cr) + h * q.r;
        rgb[1] = (1 - h) * (noCarry ? q.g : q.cg) + h * q.g;
        rgb[2] = (1 - h) * (noCarry ? q.b : q.cb) + h * q.b;
      } else {
        rgb[0] = q.cr, rgb[1] = q.cg, rgb[2] = q.cb;
      }
      float a = h * q.a + (1 - h) * q.ca;
      q.cr = rgb[0], q.cg = rgb[1], q.cb = rgb[2], q.ca = a;
      q.carried = 1;
      // 8.
      if (dirty && B.preserveDirty) {
        B.curColor[0] = maincolor.r, B.curColor[1] = maincolor.g, B.curColor[2] = maincolor.b;
        B.curColor[3] = maincolor.a / 255;
      }
      // 9. the brush colour against the picked-up paint
      if (a != 0) {
        q.filled = 1;
        for (int c = 0; c < 3; c++) {
          float p = rgb[c] * a;
          rgb[c] = ((meanRgb[c] * mean.a + p) / (mean.a + a)) * (1 - a) + p;
        }
        if (B.curColor[3] > 0.001f)
          for (int c = 0; c < 3; c++) rgb[c] = rgb[c] * (1 - k) + B.curColor[c] * k;
        a = (1 - k) * a + k * B.curColor[3];
      } else {
        rgb[0] = mean.r, rgb[1] = mean.g, rgb[2] = mean.b;
        a = k * mean.a;
      }
      q.r = rgb[0], q.g = rgb[1], q.b = rgb[2], q.a = a;
      // 10. refill dabs start over with clean paint
      if (shad.fillWhileFl) {
        q.r = q.cr = maincolor.r;
        q.g = q.cg = maincolor.g;
        q.b = q.cb = maincolor.b;
        q.a = q.ca = 1;
      }
    }
  }
  // Only `cellCount` cells are kept, and prevSide records their side for the next dab's rescale.
  std::copy(cells.get(), cells.get() + cellCount, carriedCells.get());
  prevSide = side;
  if (cursor > 1) firstUse = false;
}
