// The selection mask: whole-canvas commands, the undo record every change ends in, the outline and
// its marching ants, and the work-mask routines the selection tools share.

#include "render/_shaders.h"  // GL with its extension prototypes

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "document/_DOCUMENT.h"
#include "selection/_selection.h"
#include "platform/_try.h"
#include "recording/_script.h"
#include "render/_render.h"
#include "ui/_INTERFACE.h"
#include "windows/_keyboard.h"
#include "windows/_wnd.h"
#include "platform/_wndids.h"

int yslide = 0;
void (*outlineStarts)() = nullptr;

namespace {

int64_t maskBytes(const _DOCUMENT& d) { return int64_t(d.canvas.width) * int64_t(d.canvas.height); }

// First non-zero index in from..to - 1 (-1 when none) and one past the last (1 when none).
void nonZeroSpan(const uint8_t* m, int64_t from, int64_t to, int64_t& s, int64_t& e) {
  s = -1, e = 1;
  if (!m) return;
  for (int64_t i = from; i < to; i++)
    if (m[i]) {
      s = i;
      break;
    }
  if (s < 0) return;
  for (int64_t i = to; i > s; i--)
    if (m[i - 1]) {
      e = i;
      return;
    }
}

void selectionAction(std::initializer_list<int> values) {
  if (!script) return;
  script->iparams.assign(values);
  script->addRecord(9);
}

void optionsBarDirty() {
  if (wnd) wnd[WND_UP].redraw = 1;
}

}  // namespace

int selectionModeFromKeys() {
  const bool shift = keyb && keyb->keyDown(KEY_SHIFT), alt = keyb && keyb->keyDown(KEY_ALT);
  return shift && alt ? SELECT_INTERSECT : shift ? SELECT_ADD : alt ? SELECT_SUBTRACT : SELECT_NEW;
}

// ---- Whole-canvas commands ----

void _DOCUMENT::dropSelection() {
  selectEnable = 0;
  delete[] mdat;
  mdat = nullptr;
  selectLines.clear();
  selectLines.shrink_to_fit();
  selectLinesCount = 0;
}

void _DOCUMENT::commitSelection(uint8_t* old) {
  // The old mask goes only once the new one's outline is built; without room for the outline the
  // new mask goes instead and the selection stays as it was.
  try {
    prepareSelect();
  } catch (...) {
    delete[] mdat;
    mdat = old;
    throw;
  }
  delete[] old;
  selectEnable = 1;
}

bool _DOCUMENT::ctrlzSelectionStandart_rect(uint8_t* old, int64_t from, int64_t to) {
  const int64_t wh = maskBytes(*this);
  from = std::clamp<int64_t>(from, 0, wh), to = std::clamp<int64_t>(to, from, wh);
  int64_t aS, aE, bS, bE;
  nonZeroSpan(mdat, from, to, aS, aE);
  nonZeroSpan(old, 0, wh, bS, bE);
  // A record that cannot be made leaves the old mask in place and frees the new one.
  try {
    if (aS >= 0) {
      undoHistory.selection(int(aS), int(aE), mdat, int(bS), int(bE), bS >= 0 ? old : nullptr);
      return false;
    }
    // an empty result removes the selection; only a selection that existed is worth a record
    if (bS >= 0) undoHistory.selection(int(bS), int(bE), old, 0, 0, nullptr);
  } catch (...) {
    delete[] mdat;
    mdat = old;
    throw;
  }
  dropSelection();
  delete[] old;
  return true;
}

bool _DOCUMENT::ctrlzSelectionStandart(uint8_t* old) { return ctrlzSelectionStandart_rect(old, 0, maskBytes(*this)); }

void _DOCUMENT::selectAll() {
  Crumb crumb("selectAll");
  const int64_t wh = maskBytes(*this);
  if (wh <= 0) return;
  selectionAction({2});
  hideSelection = 0;
  uint8_t* fresh = new (std::nothrow) uint8_t[size_t(wh)];
  if (!fresh) return reportNotEnoughMemory();
  std::memset(fresh, 255, size_t(wh));
  uint8_t* old = mdat;
  mdat = fresh;
  if (!ctrlzSelectionStandart(old)) commitSelection(old);
}

void _DOCUMENT::selectionInvert() {
  Crumb crumb("selectionInvert");
  hideSelection = 0;
  const int64_t wh = maskBytes(*this);
  if (!selectEnable || !mdat || wh <= 0) return;
  uint8_t* fresh = new (std::nothrow) uint8_t[size_t(wh)];
  if (!fresh) return reportNotEnoughMemory();
  selectionAction({3});
  for (int64_t i = 0; i < wh; i++) fresh[i] = uint8_t(255 - mdat[i]);
  uint8_t* old = mdat;
  mdat = fresh;
  if (!ctrlzSelectionStandart(old)) commitSelection(old);
}

void _DOCUMENT::selectDisable() {
  Crumb crumb("selectDisable");
  hideSelection = 0;
  // the floating pixels of a free transform keep their mask
  if (!selectEnable || cut.active) return;
  int64_t s, e;
  nonZeroSpan(mdat, 0, maskBytes(*this), s, e);
  // a mask with nothing in it has nothing to bring back, and undo must not switch it on
  if (s >= 0) undoHistory.selection(int(s), int(e), mdat, 0, 0, nullptr);
  dropSelection();
  optionsBarDirty();
}

void deselectCommand() {
  if (!doc) return;
  doc[cd].selectDisable();
  selectionAction({1});
}

void _DOCUMENT::Reselect() {
  Crumb crumb("Reselect");
  const int64_t wh = maskBytes(*this);
  if (mdat || wh <= 0) return;
  hideSelection = 0;
  const _ctrlz& h = undoHistory;
  // a kind-11 record that kept a selection: span B is not the deselect marker and span A fits
  auto kept = [&](int r) -> const _ctrlzbuf* {
    if (!h.inUse(r)) return nullptr;
    const _ctrlzbuf& b = h.buf[size_t(r)];
    if (b.type != CTRLZ_SELECTION || (b.par4 == 0 && b.par2 == 0)) return nullptr;
    if (b.par3 < 0 || b.par1 < b.par3 || b.par1 > wh || b.par1 - b.par3 > int64_t(b.extra.size())) return nullptr;
    return &b;
  };
  const _ctrlzbuf* hit = nullptr;
  for (int r = h.num - 1; !hit && r >= h.first; r--) hit = kept(r);
  for (int r = std::max(h.num, h.first); !hit && r <= h.top; r++) hit = kept(r);
  if (!hit || hit->par1 == hit->par3) return;
  uint8_t* fresh = new (std::nothrow) uint8_t[size_t(wh)]();
  if (!fresh) return reportNotEnoughMemory();
  std::memcpy(fresh + hit->par3, hit->extra.data(), size_t(hit->par1 - hit->par3));
  int64_t s, e;
  nonZeroSpan(fresh, 0, wh, s, e);
  if (s < 0) {
    delete[] fresh;
    return;
  }
  mdat = fresh;
  undoHistory.selection(int(s), int(e), mdat, -1, -1, nullptr);
  selectEnable = 1;
  prepareSelect();
  selectionAction({14});
}

// ---- Bounding box ----

_rectd _DOCUMENT::getSelectRect() { return getSelectRect(_rectd{0, 0, canvas.width, canvas.height}); }

_rectd _DOCUMENT::getSelectRect(_rectd r) {
  const int w = canvas.width, h = canvas.height;
  const _rectd none{w, h, 1, 1};
  if (!mdat) return none;
  r.x1 = std::clamp(r.x1, 0, w), r.x2 = std::clamp(r.x2, 0, w);
  r.y1 = std::clamp(r.y1, 0, h), r.y2 = std::clamp(r.y2, 0, h);
  int x1 = w, x2 = -1, y1 = h, y2 = -1;
  for (int y = r.y1; y < r.y2; y++) {
    const uint8_t* row = mdat + int64_t(y) * w;
    for (int x = r.x1; x < r.x2; x++)
      if (row[x]) {
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        y1 = std::min(y1, y), y2 = y;
      }
  }
  if (x2 < 0) return none;
  return _rectd{x1, y1, x2 + 1, y2 + 1};
}

// ---- Outline and ants ----

void _DOCUMENT::prepareSelect() { prepareSelectRect(_rectd{0, 0, canvas.width, canvas.height}); }

void _DOCUMENT::prepareSelectRect(_rectd r) {
  if (!mdat) return;
  optionsBarDirty();
  const int w = canvas.width, h = canvas.height;
  const bool whole = r.x1 == 0 && r.y1 == 0 && r.x2 == w && r.y2 == h;
  r.x1 = std::clamp(r.x1, 0, w), r.x2 = std::clamp(r.x2, 0, w);
  r.y1 = std::clamp(r.y1, 0, h), r.y2 = std::clamp(r.y2, 0, h);
  // Built aside and swapped in whole: an outline that does not fit leaves the shown one.
  std::vector<_linebuf> lines;
  if (outlineStarts) outlineStarts();
  auto in = [](uint8_t v) { return v > SELECT_OUTLINE_LEVEL; };
  for (int y = r.y1; y < r.y2; y++) {
    const uint8_t* row = mdat + int64_t(y) * w;
    for (int x = r.x1; x < r.x2; x++) {
      if (!in(row[x])) continue;
      const auto X = uint16_t(x), Y = uint16_t(y);
      if (y == 0 || !in(row[x - int64_t(w)])) lines.push_back({X, Y, uint16_t(X + 1), Y});
      if (x == 0 || !in(row[x - 1])) lines.push_back({X, Y, X, uint16_t(Y + 1)});
      if (x + 1 == w || !in(row[x + 1])) lines.push_back({uint16_t(X + 1), Y, uint16_t(X + 1), uint16_t(Y + 1)});
      if (y + 1 == h || !in(row[x + int64_t(w)])) lines.push_back({X, uint16_t(Y + 1), uint16_t(X + 1), uint16_t(Y + 1)});
    }
  }
  if (lines.capacity() > 2 * lines.size() + 65536) lines.shrink_to_fit();  // growth's spare room goes back
  selectLines.swap(lines);
  selectLinesCount = int32_t(selectLines.size());
  if (whole) shad.copyMdatToTextures(0, -1, 0, 0);
  else shad.copyMdatToTextures(r.x1, r.y1, r.x2, r.y2);
}

namespace {
// max(1, (int)(n / zoom)) in the view's float arithmetic, bounded for a zoom near 0
int perZoom(float n, float zoom) { return zoom > 0 ? int(std::clamp(n / zoom, 1.0f, 1e6f)) : 1; }
}  // namespace

int antsDashPeriod(float zoom) { return perZoom(8, zoom); }

void antsAdvance(float zoom) {
  const int step = perZoom(2, zoom);
  yslide += step;
  if (yslide >= 1001) yslide = 0;
}

bool antsWhite(int x1, int y1, float zoom) { return ((x1 + y1 + yslide) / antsDashPeriod(zoom)) % 2 == 1; }

void _DOCUMENT::drawSelect() {
  if (selectLines.empty()) return;
  const float zoom = canvas.zoom;
  if (cut.antsTimer > 1) {
    antsAdvance(zoom);
    cut.antsTimer = 0;
  }
  const float alpha = irf ? std::max(0.1f, irf->selectOpacity) : 0.8f;
  const bool mirrored = viewMirrored != 0;
  const float w = float(canvas.width);
  // one vertex array and one draw call, however long the outline
  static std::vector<float> xy, rgba;
  xy.resize(selectLines.size() * 4);
  rgba.resize(selectLines.size() * 8);
  for (size_t i = 0; i < selectLines.size(); i++) {
    const _linebuf& l = selectLines[i];
    const float c = antsWhite(l.x1, l.y1, zoom) ? 1.0f : 0.0f;
    float* p = &xy[i * 4];
    p[0] = mirrored ? w - l.x1 : l.x1, p[1] = l.y1, p[2] = mirrored ? w - l.x2 : l.x2, p[3] = l.y2;
    float* q = &rgba[i * 8];
    q[0] = q[1] = q[2] = q[4] = q[5] = q[6] = c, q[3] = q[7] = alpha;
  }
  glUseProgram(0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(1);
  pushDocView(canvas);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, xy.data());
  glColorPointer(4, GL_FLOAT, 0, rgba.data());
  glDrawArrays(GL_LINES, 0, GLsizei(selectLines.size() * 2));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  popDocView();
}

// ---- Work masks ----

void secondFill(int x, int y, uint8_t* mask, int w, int h) {
  if (!mask || w <= 0 || h <= 0) return;
  auto open = [mask](int64_t i) { return mask[i] != WORK_WALL && mask[i] != WORK_FILLED; };
  // Scanline fill of every open cell connected to an open neighbour of the seed: the same cells a
  // walk from the seed reaches, the seed among them once a neighbour leads back to it.
  std::vector<int64_t> stack;
  auto push = [&](int64_t px, int64_t py) {
    if (px >= 0 && py >= 0 && px < w && py < h && open(px + py * w)) stack.push_back(px + py * w);
  };
  push(int64_t(x) + 1, y), push(x, int64_t(y) + 1), push(int64_t(x) - 1, y), push(x, int64_t(y) - 1);
  while (!stack.empty()) {
    const int64_t i = stack.back();
    stack.pop_back();
    if (!open(i)) continue;
    const int64_t py = i / w, rowStart = py * w;
    int64_t l = i - rowStart, r = l;
    while (l > 0 && open(rowStart + l - 1)) l--;
    while (r + 1 < w && open(rowStart + r + 1)) r++;
    for (int64_t k = l; k <= r; k++) mask[rowStart + k] = WORK_FILLED;
    for (int64_t ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool run = false;
      for (int64_t k = l; k <= r; k++) {
        const bool o = open(ny * w + k);
        if (o && !run) stack.push_back(ny * w + k);
        run = o;
      }
    }
  }
}

namespace {
bool interiorForFilter(int64_t i, int w, int h) {
  const int64_t x = i % w, y = i / w;
  return x > 0 && y > 0 && x < w - 2 && y < h - 2;
}
}  // namespace

int findNsosedei(int64_t i, const uint8_t* m, int w, int h) {
  if (!interiorForFilter(i, w, h)) return 0;
  return (m[i + 1] == 255) + (m[i + w] == 255) + (m[i - 1] == 255) + (m[i - w] == 255);
}

int findNaprav(int64_t i, const uint8_t* m, int w, int h) {
  if (!interiorForFilter(i, w, h)) return 0;
  const bool r = m[i + 1] == 255, d = m[i + w] == 255, l = m[i - 1] == 255, u = m[i - w] == 255;
  if (r + d + l + u != 1) return 0;
  return r ? 2 : d ? 1 : l ? 3 : 4;
}

void antiAliasingLine2(float x1, float y1, float x2, float y2, uint8_t* mask, int w, int h) {
  if (!mask || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  auto mark = [&](double x, double y) {
    const double cx = std::trunc(x), cy = std::trunc(y);
    if (cx >= 0 && cy >= 0 && cx < w && cy < h) mask[int64_t(cx) + int64_t(cy) * w] = WORK_WALL;
  };
  const double dx = std::fabs(double(x2) - x1), dy = std::fabs(double(y2) - y1);
  // counted steps: a float position stops moving by 1 far from the origin
  if (dx > 0 && dy / dx < 1) {
    const double sx = x1 > x2 ? -1 : 1, sy = (y2 > y1 ? 1 : -1) * dy / dx;
    const int64_t n = int64_t(std::ceil(dx));
    double y = y1;
    for (int64_t k = 0; k < n; k++) {
      y += sy;
      mark(x1 + double(k) * sx, y);
    }
  } else if (dy > 0) {
    const double sy = y1 > y2 ? -1 : 1, sx = (x2 > x1 ? 1 : -1) * dx / dy;
    const int64_t n = int64_t(std::ceil(dy));
    double x = x1;
    for (int64_t k = 0; k < n; k++) {
      x += sx;
      mark(x, y1 + double(k) * sy);
    }
  }
  mark(x1, y1), mark(x2, y2);
}

void antiAliasingFilter2(uint8_t* m, int w, int h) {
  if (!m || w < 3 || h < 3) return;
  auto naprav = [&](int64_t i) { return findNaprav(i, m, w, h); };
  auto corner = [&](int64_t i) { return findNsosedei(i, m, w, h) == 2; };
  auto lower = [](int v, int by) { return uint8_t(std::max(0, v - by)); };
  for (int64_t y = 1; y < h - 1; y++)
    for (int64_t x = 1; x < w - 1; x++) {
      const int64_t P = x + y * w;
      if (m[P]) continue;
      const int t = (m[P + 1] == 255) + (m[P + w] == 255) + (m[P - 1] == 255) + (m[P - w] == 255);
      if (t >= 3) {
        m[P] = uint8_t(255 - 255 / t);
        continue;
      }
      if (t != 2) continue;
      // one-pixel steps along the row: a ramp falls away from the cell beside the corner
      int64_t n = 1;
      while (naprav(P + n) == 4 || naprav(P + n) == 1) n++;
      if (n > 1) {
        if (corner(P + n)) n /= 2;
        if (n > 255) continue;
        const int step = int(255 / n);
        for (int64_t k = 0; k < n; k++) m[P + k] = lower(m[P - 1], int(k + 1) * step);
        continue;
      }
      n = 1;
      while (naprav(P - n) == 4 || naprav(P - n) == 1) n++;
      if (n >= 2) {
        if (corner(P - n)) n /= 2;
        if (n < 2 || n > 255) continue;
        const int step = int(255 / n);
        for (int64_t k = 0; k < n; k++) m[P - k] = lower(m[P - k + 1], step);
        continue;
      }
      // the same down and up a column
      for (int64_t dir : {int64_t(w), -int64_t(w)}) {
        const int first = naprav(P + dir);
        if (first != 2 && first != 3) continue;
        n = 1;
        while (naprav(P + n * dir) == 2 || naprav(P + n * dir) == 3) n++;
        if (corner(P + n * dir)) n /= 2;
        if (n >= 2 && n <= 255) {
          const int step = int(255 / n);
          for (int64_t k = 0; k < n; k++) m[P + k * dir] = lower(m[P + k * dir - dir], step);
        }
        break;
      }
    }
}
