// Gradient fill (declared in _cgradglob.h).
#include "tools/_cgradglob.h"

#include <algorithm>
#include <cmath>

#include "brush/_globtemp.h"
#include "brush/_mazok.h"
#include "document/_DOCUMENT.h"
#include "document/_blend.h"
#include "files/_options.h"
#include "library/_gradientmini.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "recording/_script.h"
#include "render/_canvas.h"
#include "render/_draw.h"
#include "tools/_mtexttool.h"
#include "windows/_keyboard.h"
#include "windows/_collib.h"

void _xorshift::reseed(uint32_t seed, int64_t row) {
  // splitmix64 of the pair, so neighbouring rows start far apart; never the stuck state 0
  uint64_t z = (uint64_t(seed) << 32 ^ uint64_t(row)) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  s = uint32_t(z) ? uint32_t(z) : 1u;
}

namespace {

// The document point under the pointer, each coordinate down to its whole pixel.
void pointerPixel(int32_t& x, int32_t& y) {
  // Rounding to six decimals before flooring puts a coordinate such as 2.9999999 on pixel 3 rather
  // than 2.
  const _point p = calPoint(mousex, mousey);
  x = int32_t(std::floor(std::round(p.posX * 1e6) / 1e6));
  y = int32_t(std::floor(std::round(p.posY * 1e6) / 1e6));
}

// Rounds halves away from zero.
int level(float channel) { return int(std::lround(double(channel) * 255)); }

// Codes of a pixel's place in the fill besides a ramp position 0..1.
constexpr float kStart = -1, kEnd = 2;

}  // namespace

// ---- The drag ----

void _cgradglob::onPress() {
  pointerPixel(x1, y1);
  // Start and end share one pixel until the pointer moves.
  x2 = x1, y2 = y1;
  dragging = 1;
}

void _cgradglob::drawDirection() {
  if (!dragging) return;
  int32_t px, py;
  pointerPixel(px, py);
  if (keyb && keyb->keyDown(KEY_SHIFT)) {
    const double d = std::hypot(double(px - x1), double(py - y1));
    // The drag length is kept and the angle is floored to a multiple of 5 degrees: 47 becomes 45,
    // and -2 becomes -5.
    const double a = std::floor(getAlfa(float(x1), float(y1), float(px), float(py)) * 180 / pi / 5) * 5 * pi / 180;
    x2 = myround(float(x1 + d * std::cos(a)));
    y2 = myround(float(y1 + d * std::sin(a)));
  } else {
    x2 = px, y2 = py;
  }
  lineGlMatrixBlackWhite(float(x1), float(y1), float(x2), float(y2), 1);
}

void _cgradglob::onRelease(bool normalClick) {
  // A fill happens only for a normal release during a drag; the drag ends either way.
  if (dragging && normalClick) putGradient();
  dragging = 0;
}

// ---- The fill ----

const _gradientmini& _cgradglob::chosen() const {
  ensureGradientLibrary();
  // The index is clamped into the library: gradient 12 with 5 entries uses entry 4.
  return grmini[size_t(std::clamp<int64_t>(gradient, 0, int64_t(grmini.size()) - 1))];
}

void _cgradglob::putGradient() {
  Crumb crumb("putGradient");
  if (!doc || !mazok) return;
  _DOCUMENT& d = doc[cd];
  if (!validSlot(d, d.CL) || !d.ldataf) return;
  const _layer& l = d.layers[d.CL];
  // Refused layers end the drag without a fill or an action record.
  if (l.folder || !l.visible || d.lbundle.cnum() != 1 || mttool.deny() || l.textLayer) {
    dragging = 0;
    return;
  }
  addActionRecord(10, {2});
  const int w = d.canvas.width, h = d.canvas.height;
  _rectd r{0, 0, w, h};
  if (d.selectEnable && d.mdat) {
    const int* lr = gtemp.lassoRect;
    // The lasso's rectangle is used unless its first value is -1; otherwise the selection's
    // rectangle is used.
    r = lr[0] != -1 ? _rectd{lr[0], lr[1], lr[2], lr[3]} : d.getSelectRect();
  }
  // Widened by 2 pixels on each side and clamped to the canvas, so x1 = 0 stays 0.
  r = _rectd{std::clamp(r.x1 - 2, 0, w), std::clamp(r.y1 - 2, 0, h), std::clamp(r.x2 + 2, 0, w),
             std::clamp(r.y2 + 2, 0, h)};
  if (r.x1 < r.x2 && r.y1 < r.y2) {
    chosen();  // the library gets its gradient here, before the workers read it
    // The rectangle goes through iparams, where putGradient_coreTHREAD reads it.
    mthr.iparams.assign({r.x1, r.y1, r.x2, r.y2});
    // More than 499 rows with multithreading on go to the worker pool; otherwise this thread does
    // every row as worker -1.
    if (opt.multiThreading && r.y2 - r.y1 > 499) mthr.make(JOB_PUTGRADIENT);
    else putGradient_coreTHREAD(-1);
    // The seed moves on once per fill, via row -1, which no filled row uses since the rows are
    // clamped to 0 and above.
    _xorshift next;
    next.reseed(seed, -1);
    seed = next.next();
    const int32_t savedMode = blendmode.load();
    blendmode.store(blend);
    mazok[cm].mlayerToClayerForFill(r.x1, r.y1, r.x2, r.y2);
    blendmode.store(savedMode);
  }
  dragging = 0;
}

void _cgradglob::putGradient_coreTHREAD(int worker) {
  if (mthr.iparams.size() < 4) return;
  const int r[4] = {mthr.iparams[0], mthr.iparams[1], mthr.iparams[2], mthr.iparams[3]};
  // Any shape other than 1..3 is drawn linear.
  switch (shape) {
    case 1: putGradientSym(r, worker); break;
    case 2: putGradientCircle(r, worker); break;
    case 3: putGradientRadial(r, worker); break;
    default: putGradientNorm(r, worker); break;
  }
}

void _cgradglob::noiseLevels(const _gradientmini& g, float t, _xorshift& rng, int out[4]) const {
  const int li = g.findLeft(t), ri = g.findRight(t);
  const _gradstop& L = g.stops[li < 0 ? 0 : li];
  const _gradstop& R = g.stops[ri == 222 ? 1 : ri];
  // When findLeft is negative, stop 0 at position 0 is used; when findRight returns 222, stop 1 at
  // position 1 is used.
  const float pl = li < 0 ? 0 : L.position, pr = ri == 222 ? 1 : R.position;
  // u is t's fraction between the two stops, or 0 when they share a position.
  const float u = pr != pl ? (t - pl) / (pr - pl) : 0;
  const float lc[4] = {L.r, L.g, L.b, L.a}, rc[4] = {R.r, R.g, R.b, R.a};
  for (int c = 0; c < 4; c++) {
    const int a = level(lc[c]), b = level(rc[c]);
    const float v = float(std::abs(b - a)) * u;
    const int whole = int(v);
    // The whole step plus one more with a chance equal to the fraction: from a = 10 to b = 20 with
    // u = 0.37, v = 3.7, so about 70 pixels in 100 get 14 and the rest 13.
    const int k = whole + (100 * (v - float(whole)) > float(rng.next() % 100) ? 1 : 0);
    out[c] = std::clamp(b > a ? a + k : a - k, 0, 255);
  }
}

_rgbaf _cgradglob::getNoiseColor(float t, _xorshift& rng) const {
  int v[4];
  noiseLevels(chosen(), t, rng, v);
  return {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
}

template <class Shape>
void _cgradglob::fillRows(const int r[4], int worker, Shape at) {
  if (!doc) return;
  _DOCUMENT& d = doc[cd];
  const int64_t w = d.canvas.width;
  if (!d.ldataf) return;
  int from = 0, to = 0;
  // getSlice gives this worker's share of the rectangle's rows, as offsets from r[1].
  mthr.getSlice(worker, r[3] - r[1], &from, &to);
  const _gradientmini& g = chosen();
  const bool lab = d.isColorModeLAB();
  auto words = [](const _rgbaf& c, uint16_t out[4]) {
    // Colour channels scale by 255 * 257 and alpha by 65535, the same full range.
    out[0] = uint16_t(int(c.r * 255 * 257)), out[1] = uint16_t(int(c.g * 255 * 257));
    out[2] = uint16_t(int(c.b * 255 * 257)), out[3] = uint16_t(int(c.a * 65535));
  };
  uint16_t cs[4], ce[4];
  // Pixels coded as start or end take these exact stop colours without dither, converted once when
  // the document is LAB.
  _rgbaf c0 = g.getRgbaf(0), c1 = g.getRgbaf(1);
  if (lab) mlab.convertGrad(&c0), mlab.convertGrad(&c1);
  words(c0, cs);
  words(c1, ce);
  _xorshift rng;
  for (int64_t i = r[1] + from; i < r[1] + to; i++) {
    // Each row is reseeded from the fill's seed and its absolute row, so the dither does not
    // depend on the worker.
    rng.reseed(seed, i);
    uint16_t* s = d.ldataf + 4 * (i * w + r[0]);
    for (int j = r[0]; j < r[2]; j++, s += 4) {
      const float t = at(j, int(i));
      if (t == kStart || t == kEnd) {
        std::copy(t == kStart ? cs : ce, (t == kStart ? cs : ce) + 4, s);
        continue;
      }
      int v[4];
      noiseLevels(g, t, rng, v);
      if (lab) {
        uint8_t c[3] = {uint8_t(std::clamp(v[0], 0, 255)), uint8_t(std::clamp(v[1], 0, 255)), uint8_t(std::clamp(v[2], 0, 255))};
        // In LAB, the dithered RGB is converted per pixel through the table, and alpha is
        // untouched.
        mlab.RGB2LAB_table(c);
        v[0] = c[0], v[1] = c[1], v[2] = c[2];
      }
      for (int c = 0; c < 4; c++) s[c] = uint16_t(v[c] * 257);
    }
  }
}

// The geometry shared by the shapes: the drag vector, its length (1 for a zero-length drag) and
// the signed distance along it of a point from the start.
namespace {
struct Drag {
  double sx, sy, ex, ey, dx, dy, len;
  Drag(int x1, int y1, int x2, int y2)
      : sx(x1), sy(y1), ex(x2), ey(y2), dx(x2 - x1), dy(y2 - y1), len(std::hypot(dx, dy)) {
    if (len == 0) len = 1;
  }
  double along(double x, double y) const { return ((x - sx) * dx + (y - sy) * dy) / len; }
};
}  // namespace

void _cgradglob::putGradientNorm(const int r[4], int worker) {
  const Drag g(x1, y1, x2, y2);
  fillRows(r, worker, [&](int j, int i) {
    if (g.along(j, i) < 0) return kStart;  // behind the start, tested at the corner
    // The distance is taken at the pixel centre. For a drag (0,0) to (10,0), pixel 4 gives 4.5 /
    // 10 = 0.45, and pixel 10 gives 10.5, so the end colour.
    const double d = std::abs(g.along(j + 0.5, i + 0.5));
    return d >= g.len ? kEnd : float(d / g.len);
  });
}

void _cgradglob::putGradientSym(const int r[4], int worker) {
  const Drag g(x1, y1, x2, y2);
  fillRows(r, worker, [&](int j, int i) {
    // The absolute distance mirrors the ramp on both sides of the start, so no pixel gets the
    // start code.
    const double d = std::abs(g.along(j + 0.5, i + 0.5));
    return d > g.len ? kEnd : float(d / g.len);
  });
}

void _cgradglob::putGradientCircle(const int r[4], int worker) {
  const Drag g(x1, y1, x2, y2);
  // Squares are in 64 bits so a large canvas does not overflow.
  const int64_t r2 = int64_t(x2 - x1) * (x2 - x1) + int64_t(y2 - y1) * (y2 - y1);
  fillRows(r, worker, [&](int j, int i) {
    // Measured from the pixel corner. For a drag (0,0) to (3,4), r2 = 25: pixel (3,0) gives q2 = 9
    // and t = 3 / 5 = 0.6, while (4,4) gives 32, so the end colour.
    const int64_t q2 = int64_t(j - x1) * (j - x1) + int64_t(i - y1) * (i - y1);
    return q2 > r2 ? kEnd : float(std::sqrt(double(q2)) / g.len);
  });
}

void _cgradglob::putGradientRadial(const int r[4], int worker) {
  const double a = std::atan2(double(y2 - y1), double(x2 - x1)), turn = 2 * pi;
  fillRows(r, worker, [&](int j, int i) {
    // clockwise on the canvas, whose y runs down; the direction of the end itself is a full turn
    double t = std::fmod(std::atan2(double(i - y1), double(j - x1)) - a, turn);
    // fmod keeps the sign of its argument, so angles are moved into (0, turn]. With a = 0, the
    // pixel straight below the start gives 0.25.
    if (t <= 0) t += turn;
    return float(t / turn);
  });
}
