// The region finder shared by the magic wand and the bucket fill, and the two tools.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "selection/_selection.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "tools/_mtexttool.h"
#include "ui/_INTERFACE.h"

namespace {

// Milliseconds from the monotonic clock, so a gap-closing budget is unaffected by changes to the
// wall clock.
int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool onCanvas(int64_t x, int64_t y, int w, int h) { return x >= 0 && y >= 0 && x < w && y < h; }

}  // namespace

// A replaceable pointer to the clock that closeGaps reads for its time budget; it starts out as
// steadyMs.
int64_t (*gapClockMs)() = steadyMs;

// ---- Cell test ----

void _regionsource::read(int64_t x, int64_t y, uint8_t out[4]) const {
  // Composite samples are four bytes per pixel, and alpha is forced to 255, so a composite pixel
  // always goes through the colour comparison in matches.
  if (rgba) {
    const uint8_t* p = rgba + (y * w + x) * 4;
    out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
    return;
  }
  // On a layer, a pixel for which pixelAt yields null is read as the source's empty colour
  // instead.
  const uint8_t* p = layer ? layer->pixelAt(x, y) : nullptr;
  std::memcpy(out, p ? p : empty, 4);
}

bool _regiontest::matches(const uint8_t px[4]) const {
  // A nearly transparent seed (alpha below 20) compares alpha only and ignores colour: with seed
  // alpha 0 and tolerance 30, a pixel of alpha 29 matches and one of 30 does not.
  if (seed[3] < 20) return std::abs(int(seed[3]) - int(px[3])) < tolerance;
  if (px[3] < 5) return false;  // distance 300: beyond every tolerance
  const int dr = std::abs(int(px[0]) - seed[0]), dg = std::abs(int(px[1]) - seed[1]),
            db = std::abs(int(px[2]) - seed[2]);
  // The average must be under the tolerance and so must each channel. With tolerance 20, seed
  // (100,100,100) against (120,100,100) gives d = 6 but dr = 20, so the pixel fails.
  const int d = int((dr + dg + db) * 0.333);
  return d < tolerance && dr < tolerance && dg < tolerance && db < tolerance;
}

// Reads through the source, so the same rule holds for a layer and for the composite.
bool _regiontest::matches(int64_t x, int64_t y) const {
  uint8_t px[4];
  src.read(x, y, px);
  return matches(px);
}

// ---- Seed fill ----

bool regionSeedFill(int x, int y, uint8_t* mask, int w, int h, const _regiontest& t) {
  // Returns false and writes nothing when there is no mask or the seed lies off the canvas.
  if (!mask || !onCanvas(x, y, w, h)) return false;
  // An explicit stack of cell indices (y * w + x) keeps the depth of a large region off the call
  // stack.
  std::vector<int64_t> stack;
  bool pushed = false;
  auto visit = [&](int64_t nx, int64_t ny) {
    if (!onCanvas(nx, ny, w, h)) return;
    const int64_t i = ny * w + nx;
    // Any nonzero mask cell is skipped, so a cell is pushed at most once and earlier marks act as
    // barriers.
    if (mask[i] || !t.matches(nx, ny)) return;
    mask[i] = WORK_IN;
    stack.push_back(i);
    pushed = true;
  };
  // the seed's own cell is tested only when a neighbour leads back to it
  auto neighbours = [&](int64_t cx, int64_t cy) {
    visit(cx + 1, cy), visit(cx, cy + 1), visit(cx - 1, cy), visit(cx, cy - 1);
  };
  neighbours(x, y);
  while (!stack.empty()) {
    const int64_t i = stack.back();
    stack.pop_back();
    // The index is split back into column and row.
    neighbours(i % w, i / w);
  }
  // True only if at least one cell joined. A region that is just the seed gives false, and
  // findRegion then skips gap closing.
  return pushed;
}

// ---- Gap closing ----

void antiAliasingSelect(uint8_t* mask, int w, int h) {
  // Marks as wall every empty cell on the canvas edge or with any of its eight neighbours inside.
  // This is the one-cell outline around the first fill. New walls are not inside, so the scan
  // order does not change the result.
  for (int64_t y = 0; y < h; y++)
    for (int64_t x = 0; x < w; x++) {
      uint8_t& c = mask[y * w + x];
      if (c != WORK_EMPTY) continue;
      bool wall = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      for (int64_t dy = -1; dy <= 1 && !wall; dy++)
        for (int64_t dx = -1; dx <= 1 && !wall; dx++)
          wall = (dx || dy) && mask[(y + dy) * w + x + dx] == WORK_IN;
      if (wall) c = WORK_WALL;
    }
}

// A depth-first walk from `from` along wall cells, looking for `to`. Cells on the path are marked
// filled so they are not entered twice. The caller's two vectors are reused between calls.
bool findWay(int64_t from, int64_t to, uint8_t* mask, int w, int h, std::vector<int64_t>& stack,
             std::vector<int64_t>& visited) {
  stack.clear(), visited.clear();
  const int64_t n = int64_t(w) * h;
  if (from < 0 || from >= n || to < 0 || to >= n) return false;
  bool found = from == to;
  mask[from] = WORK_FILLED;
  visited.push_back(from);
  stack.push_back(from);
  while (!stack.empty() && !found) {
    const int64_t i = stack.back(), x = i % w, y = i / w;
    int64_t next = -1;
    // right, below, left, above; a walk never wraps a row or leaves the canvas
    const int64_t cand[4][2] = {{x + 1, y}, {x, y + 1}, {x - 1, y}, {x, y - 1}};
    // Once the path reaches FINDWAY_MAX_STEPS cells, no further step is tried and the top is
    // popped, so a long wall is searched only within that depth.
    if (int64_t(stack.size()) <= FINDWAY_MAX_STEPS)
      for (const auto& c : cand) {
        if (!onCanvas(c[0], c[1], w, h)) continue;
        const int64_t k = c[1] * w + c[0];
        if (mask[k] != WORK_WALL) continue;
        next = k;
        break;
      }
    if (next < 0) {
      stack.pop_back();
      continue;
    }
    mask[next] = WORK_FILLED;
    visited.push_back(next);
    stack.push_back(next);
    found = next == to;
  }
  // Every visited cell goes back to wall, so a call leaves the mask with walls where it found
  // them.
  for (int64_t v : visited) mask[v] = WORK_WALL;
  return found;
}

// Draws a wall line two cells wide (x and x + 1) between two points, leaving out the end points
// themselves. From (0,0) to (4,2) the slope is 0.5 and it marks (1,0), (2,1) and (3,1).
void antiAliasingLine(float x1, float y1, float x2, float y2, uint8_t* mask, int w, int h) {
  auto put = [&](float fx, float fy) {
    const int64_t x = int64_t(fx), y = int64_t(fy);
    if (!onCanvas(x, y, w, h)) return;
    mask[y * w + x] = WORK_WALL;
    if (x + 1 < w) mask[y * w + x + 1] = WORK_WALL;
  };
  const float dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  // When |dx| > |dy| it steps along x; otherwise it steps along y, which includes dx == dy. When
  // both are zero, nothing is drawn.
  if (dx > 0 && dy < dx) {
    const float slope = dy / dx, sx = x2 > x1 ? 1.0f : -1.0f, sy = y2 > y1 ? slope : -slope;
    float y = y1;
    // The loop stops on exact equality, which whole-number end points like those closeGaps passes
    // reach by unit steps.
    for (float x = x1 + sx; x != x2; x += sx) y += sy, put(x, y);
  } else if (dy > 0) {
    const float inv = dx / dy, sy = y2 > y1 ? 1.0f : -1.0f, sx = x2 > x1 ? inv : -inv;
    float x = x1;
    for (float y = y1 + sy; y != y2; y += sy) x += sx, put(x, y);
  }
}

// For each wall cell in the square of `radius` around the seed, it looks at wall or filled cells
// up to g rows below and up to half columns to either side, skipping its own column. Pairs not
// joined by a wall path get a wall line drawn between them. With gap 5, rows i+1..i+5 and columns
// j-2..j+2 are searched.
bool closeGaps(int x, int y, uint8_t* mask, int w, int h, int radius, float gap) {
  const int g = int(gap), half = g / 2;
  const int64_t start = gapClockMs();
  std::vector<int64_t> stack, visited;
  int64_t examined = 0;
  const int i0 = std::max(y - radius, 0), i1 = std::min(y + radius, h);
  const int j0 = std::max(x - radius, 0), j1 = std::min(x + radius, w);
  for (int i = i0; i < i1; i++)
    for (int j = j0; j < j1; j++) {
      // The clock is read only every GAP_CLOCK_CELLS cells. Past GAP_BUDGET_MS it returns false,
      // keeping the lines drawn so far; findRegion ignores the result.
      if (++examined % GAP_CLOCK_CELLS == 0 && gapClockMs() - start >= GAP_BUDGET_MS) return false;
      const int64_t from = int64_t(i) * w + j;
      if (mask[from] != WORK_WALL) continue;
      for (int k = i + 1; k <= i + g && k < h; k++)
        for (int l = std::max(j - half, 0); l <= j + half && l < w; l++) {
          const int64_t to = int64_t(k) * w + l;
          if (l == j || (mask[to] != WORK_WALL && mask[to] != WORK_FILLED)) continue;
          if (!findWay(from, to, mask, w, h, stack, visited))
            antiAliasingLine(float(j), float(i), float(l), float(k), mask, w, h);
        }
    }
  return true;
}

// ---- Grow, shrink and the whole finder ----

void zatravka(int n, uint8_t* mask, int w, int h) {
  auto border = [&](int64_t x, int64_t y) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; };
  // a ring: cells of value `from` touching (8 neighbours) a cell of value `touch` become 1, then `to`
  auto pass = [&](uint8_t from, uint8_t touch, bool borderJoins, uint8_t to) {
    for (int64_t y = 0; y < h; y++)
      for (int64_t x = 0; x < w; x++) {
        uint8_t& c = mask[y * w + x];
        if (c != from) continue;
        // Edge cells are never tested against neighbours, so no read leaves the canvas. When
        // growing, an empty edge cell never joins; when shrinking, an inside edge cell always
        // leaves.
        if (border(x, y)) {
          if (borderJoins) c = WORK_WALL;
          continue;
        }
        bool hit = false;
        for (int64_t dy = -1; dy <= 1 && !hit; dy++)
          for (int64_t dx = -1; dx <= 1 && !hit; dx++) hit = mask[(y + dy) * w + x + dx] == touch;
        if (hit) c = WORK_WALL;
      }
    for (int64_t i = 0; i < int64_t(w) * h; i++)
      if (mask[i] == WORK_WALL) mask[i] = to;
  };
  for (int r = 0; r < std::abs(n); r++) {
    if (n > 0) pass(WORK_EMPTY, WORK_IN, false, WORK_IN);
    else pass(WORK_IN, WORK_EMPTY, true, WORK_EMPTY);
  }
}

void findRegion(int x, int y, uint8_t* mask, int w, int h, const _regiontest& t, const _regionoptions& o,
                bool markSeed) {
  if (!mask || !onCanvas(x, y, w, h)) return;
  // The fill marks the seed itself, so it is painted even when it is the whole region. It also
  // becomes a barrier that regionSeedFill will not push again.
  if (markSeed) mask[int64_t(y) * w + x] = WORK_IN;
  const bool pushed = regionSeedFill(x, y, mask, w, h, t);
  // Gap closing runs only for gaps over 1 and only when the first fill went past the seed.
  if (o.gap > 1 && pushed) {
    antiAliasingSelect(mask, w, h);
    closeGaps(x, y, mask, w, h, o.reach, o.gap);
    secondFill(x, y, mask, w, h);
    // Only cells that end up filled form the region; everything else, including walls and the
    // first fill's inside cells, is cleared.
    for (int64_t i = 0; i < int64_t(w) * h; i++) mask[i] = mask[i] == WORK_FILLED ? WORK_IN : WORK_EMPTY;
  }
  // Growing or shrinking follows gap closing, and antialiasing comes last, on the final shape.
  if (o.grow) zatravka(o.grow, mask, w, h);
  if (o.antialias) antiAliasingFilter2(mask, w, h);
}

// ---- The document's side: what is sampled, the wand and the fill ----

namespace {

_regionoptions optionsOfInterface() {
  _regionoptions o;
  // Without the interface, the options keep their defaults.
  if (!irf) return o;
  o.gap = irf->gapSize.max;
  o.reach = int(irf->gapReach.max);
  o.grow = int(irf->growPixels.max);
  o.antialias = irf->selectAntialias;
  return o;
}

bool liveSlot(const _DOCUMENT& d, int s) {
  return validSlot(d, s) && d.layers[s].arrange >= 0 && d.layers[s].deleted == 0 && !d.layers[s].folder;
}

}  // namespace

_regionsource _DOCUMENT::regionSource() {
  _regionsource s;
  s.w = canvas.width, s.h = canvas.height;
  if (irf && irf->sampleAllLayers && renderData) {
    s.rgba = renderData;
    return s;
  }
  // The reference layer is used only when that option is on and the layer is live; otherwise the
  // current layer is used. An invalid slot leaves a source with neither, so every read gives
  // `empty`.
  const int slot = irf && irf->sampleReference && liveSlot(*this, refLayer) ? refLayer : CL;
  if (!validSlot(*this, slot)) return s;
  const _layer& l = layers[slot];
  s.layer = &l;
  // On a mask, cells without a pixel read as opaque black or white. For example, maskDefault set
  // gives (0,0,0,255).
  if (l.mask || quickMaskOn()) {
    const uint8_t v = l.maskDefault ? 0 : 255;
    s.empty[0] = s.empty[1] = s.empty[2] = v, s.empty[3] = 255;
  }
  return s;
}

bool _DOCUMENT::paintPixelFind(int x, int y, _rgba seed, uint8_t* mask, int tolerance, int layer) {
  if (irf && irf->sampleAllLayers && renderData) return paintPixelFindRenderdata(x, y, seed, mask, tolerance);
  const int w = canvas.width, h = canvas.height;
  if (!mask || !validSlot(*this, layer) || !onCanvas(x, y, w, h) || mask[int64_t(y) * w + x]) return false;
  _regiontest t{regionSource(), {seed.r, seed.g, seed.b, seed.a}, tolerance};
  // The source is forced to the given layer and away from the composite, whatever regionSource
  // picked.
  t.src.layer = &layers[layer];
  t.src.rgba = nullptr;
  if (!t.matches(x, y)) return false;
  mask[int64_t(y) * w + x] = WORK_IN;
  return true;
}

bool _DOCUMENT::paintPixelFindRenderdata(int x, int y, _rgba seed, uint8_t* mask, int tolerance) {
  const int w = canvas.width, h = canvas.height;
  if (!mask || !renderData || !onCanvas(x, y, w, h) || mask[int64_t(y) * w + x]) return false;
  _regiontest t;
  t.src.rgba = renderData, t.src.w = w, t.src.h = h;
  // Seed alpha is forced to 255, matching the forced alpha of composite reads, so colour is always
  // compared.
  t.seed[0] = seed.r, t.seed[1] = seed.g, t.seed[2] = seed.b, t.seed[3] = 255;
  t.tolerance = tolerance;
  if (!t.matches(x, y)) return false;
  mask[int64_t(y) * w + x] = WORK_IN;
  return true;
}

void _DOCUMENT::Paint(int x, int y, bool, int) {
  Crumb crumb("Paint");
  addActionRecord(9, {6, x, y});
  const int w = canvas.width, h = canvas.height;
  if (!onCanvas(x, y, w, h) || !validSlot(*this, CL)) return;
  hideSelection = 0;
  uint8_t* const old = mdat;
  // The undo count before the change, so the catch can tell whether exactly one record was added.
  const int records = undoHistory.num;
  try {
    _regiontest t{regionSource(), {}, irf ? int(irf->tolerance.max) : 30};
    t.src.read(x, y, t.seed);
    const _layer& cur = layers[CL];
    // a transparent click on a mask compares against what the mask shows there
    if (!t.src.rgba && t.seed[3] == 0 && (cur.mask || quickMaskOn())) {
      const uint8_t v = cur.maskDefault ? 0 : 255;
      t.seed[0] = t.seed[1] = t.seed[2] = v, t.seed[3] = 255;
    }
    const int64_t wh = int64_t(w) * h;
    // The buffer is zero-initialised, so every cell starts empty. When allocation fails, the
    // selection is left as it was.
    std::unique_ptr<uint8_t[]> fresh(new (std::nothrow) uint8_t[size_t(wh)]());
    if (!fresh) return reportNotEnoughMemory();
    findRegion(x, y, fresh.get(), w, h, t, optionsOfInterface(), false);
    if (old) {
      const int mode = selectionModeOfTool(maintool);
      // Each cell of the old selection is merged with the new region under the tool's selection
      // mode.
      for (int64_t i = 0; i < wh; i++) fresh[i] = combineSelection(mode, old[i], fresh[i]);
    }
    // The new mask is handed over once: a change that fails frees it and puts the old one back.
    mdat = fresh.release();
    if (!ctrlzSelectionStandart(old)) commitSelection(old);
  } catch (...) {
    mtry.myCatch("Paint");
    // The selection is as it was; the record of a change that did not happen goes too.
    _ctrlz& h = undoHistory;
    // Only a single selection record added during this call is removed, and both the count and the
    // top move back by one.
    if (h.num == records + 1 && h.buf && h.buf[size_t(h.num - 1)].type == CTRLZ_SELECTION) {
      h.deleteBufFast(h.num - 1);
      h.top = --h.num;
    }
  }
}

void _DOCUMENT::Fill(int x, int y, int) {
  Crumb crumb("Fill");
  const int w = canvas.width, h = canvas.height;
  if (!onCanvas(x, y, w, h) || !validSlot(*this, CL) || !ldataf || !mazok) return;
  if (layers[CL].folder || !layers[CL].visible) return;
  // paint poured into a text layer would vanish at its next render
  if (mttool.deny() || layers[CL].textLayer) return;
  const bool sampling = irf && (irf->sampleAllLayers || irf->sampleReference);
  // An empty layer with no sampling elsewhere is filled whole instead of searched.
  if (layers[CL].boundsEmpty() && !sampling) return fillAll(true);
  addActionRecord(10, {1, x, y, 0});
  _regiontest t{regionSource(), {}, irf ? int(irf->tolerance.max) : 30};
  t.src.read(x, y, t.seed);
  const int64_t wh = int64_t(w) * h;
  std::unique_ptr<uint8_t[]> region(new (std::nothrow) uint8_t[size_t(wh)]());
  if (!region) return reportNotEnoughMemory();
  // The seed is marked, so a click always paints at least its own pixel.
  findRegion(x, y, region.get(), w, h, t, optionsOfInterface(), true);
  // pending: with the fill options' texture-fill switch on, irf->filltex.makeTexdata() once and the
  // region painted from getTexRow over each row's span (getTexPixel for single pixels)
  _rectd r{w, h, 0, 0};
  for (int64_t yy = 0; yy < h; yy++)
    for (int64_t xx = 0; xx < w; xx++)
      if (region[size_t(yy * w + xx)])
        r.x1 = std::min<int>(r.x1, int(xx)), r.x2 = std::max<int>(r.x2, int(xx) + 1),
        r.y1 = std::min<int>(r.y1, int(yy)), r.y2 = int(yy) + 1;
  if (r.x1 >= r.x2) return;
  const float opacity = std::clamp(irf ? irf->fillOpacity : 1.0f, 0.0f, 1.0f);
  // The factor 257 takes 8-bit levels to 16-bit, so 255 becomes 65535.
  const uint16_t cr = uint16_t(int(maincolor.r) * 257), cg = uint16_t(int(maincolor.g) * 257),
                 cb = uint16_t(int(maincolor.b) * 257);
  // Every cell in the box gets the colour, with alpha from the region value: a cell of 255 at
  // opacity 0.5 gives 32767, and a cell outside the region gives 0.
  for (int64_t yy = r.y1; yy < r.y2; yy++) {
    uint16_t* s = ldataf + 4 * (yy * w + r.x1);
    const uint8_t* m = region.get() + yy * w + r.x1;
    for (int xx = r.x1; xx < r.x2; xx++, s += 4, m++)
      s[0] = cr, s[1] = cg, s[2] = cb, s[3] = uint16_t(int(*m * 257 * opacity));
  }
  // The global blend mode takes the fill's mode only around the merge, then is restored.
  const int32_t savedMode = blendmode.load();
  blendmode.store(irf ? irf->fillBlendMode : 0);
  mazok[cm].mlayerToClayerForFill(r.x1, r.y1, r.x2, r.y2);
  blendmode.store(savedMode);
}
