// Stroke object basics: the sample queue, dab records and dirty rectangles, stroke measures (the
// stroke's stages live in _mazok-*.cpp; see the map in _mazok.h).
#include "brush/_mazok.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "brush/_brush.h"
#include "document/_DOCUMENT.h"
#include "recording/_script.h"

// ---- stroke randomness ----
// splitmix64: small, fast, and the same sequence on every platform and compiler.
namespace {
// One sequence is shared by all stroke objects in the process.
uint64_t rngState = 0;
bool rngSeeded = false;
}  // namespace

void strokeSrand(uint32_t seed) {
  // The same seed always restarts the same sequence.
  rngState = 0x9E3779B97F4A7C15ull ^ (uint64_t(seed) * 0xD1B54A32D192ED03ull);
  rngSeeded = true;
}

int strokeRand() {
  // Unseeded, the strokes of one session still differ from those of the next.
  if (!rngSeeded) strokeSrand(uint32_t(std::time(nullptr)) ^ uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  // The state advances by a fixed step on each call, and the value is then scrambled by two
  // multiply-xor rounds.
  uint64_t z = (rngState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeping the top 31 bits makes the result 0 .. 0x7fffffff and never negative.
  return int(z >> 33);
}

// ---- cubic Bezier ----
_vec2d Beziers(const _vec2d& p0, const _vec2d& p1, const _vec2d& p2, const _vec2d& p3, double t) {
  // A t outside 0..1 extrapolates past the end points.
  const _vec2d a = p0 + (p1 - p0) * t, b = p1 + (p2 - p1) * t, c = p2 + (p3 - p2) * t;
  const _vec2d d = a + (b - a) * t, e = b + (c - b) * t;
  return d + (e - d) * t;
}

_vec2d Beziers(const _beziercurve& c, double t) { return Beziers(c.p[0], c.p[1], c.p[2], c.p[3], t); }

// ---- sample queue ----
void _mazok::mazp_onMouseDown() {
  // Each press appends a stroke of 100 zero samples with top 0; earlier strokes stay queued.
  strokes.emplace_back();
  lastStroke = int32_t(strokes.size()) - 1;
  strokes.back().samples.resize(100);
  strokes.back().top = 0;
}

// On an empty queue it creates a stroke first, so callers can always index the result.
int _mazok::mazp_getMn() {
  if (strokes.empty()) {
    strokes.emplace_back();
    strokes.back().samples.resize(100);
    lastStroke = 0;
    return 0;
  }
  return int(strokes.size()) - 1;
}

void _mazok::mazp_beforeStab() {
  _mazpoints& s = strokes[size_t(mazp_getMn())];
  // Keeps at least 100 free slots above top: with size 200 and top 150, 49 are free, so it grows
  // to 300.
  if (int64_t(s.samples.size()) - 1 - s.top <= 99) s.samples.resize(s.samples.size() + 100);
  s.mark = s.top;
}

void _mazok::mazp_afterStab() {
  // The point array is left alone while more than one stroke is queued.
  if (strokes.size() != 1) return;
  const _mazpoints& s = strokes[0];
  const int64_t top = std::min<int64_t>(s.top, kMaxPoints - 1);
  for (int64_t i = std::max<int64_t>(s.mark, 0); i <= top && i < int64_t(s.samples.size()); i++)
    points[size_t(i)] = s.samples[size_t(i)];
  // Published after the copy, so a drawLimit taken from it covers samples already in points.
  publishedTop.exchange(top);
}

_point& _mazok::lastSample() {
  _mazpoints& s = strokes[size_t(mazp_getMn())];
  if (s.samples.empty()) s.samples.resize(100);
  // The clamp keeps a top of -1 or one past the end inside the vector.
  return s.samples[size_t(std::clamp<int64_t>(s.top, 0, int64_t(s.samples.size()) - 1))];
}

void _mazok::clearStabTimers() {
  // stepBudget and stepRemainder are not touched.
  idleTime = sampleTime = strokeTime = holdTime = pressureBoost = ropeTime = 0;
}

void _mazok::resetToIdle() {
  splitActive.exchange(0);
  splitCount = 1;
  cursor = 0;
  drawLimit = 0;
  publishedTop.exchange(0);
  prevTangent = 0;
  prevHandle = 0;
  resumeStep = 0;
  inSegment = false;
  // -1 invalidates walkLength's cached prefix.
  lengthCacheIndex = -1;
}

// ---- view state ----
void _mazok::refreshEnv() {
  if (!env.fromView) return;
  if (doc && cd >= 0) {
    const _canvas& v = doc[cd].canvas;
    // A zoom that is 0, negative or non-finite becomes 1.
    env.zoom = v.zoom > 0 && std::isfinite(v.zoom) ? v.zoom : 1.0f;
    env.viewRotation = std::isfinite(v.rotation) ? v.rotation : 0.0f;
    env.viewMirrored = doc[cd].viewMirrored != 0;
    env.docWidth = v.width;
    env.docHeight = v.height;
    env.playback = script && script->state == 0;
  }
}

// ---- dab records and dirty rectangles ----
_dab _mazok::makeDab(float x, float y, int segment, float subStep, float subSteps, int layer) const {
  _dab d;
  // Reads the global brush, so it must be set to this object's brush before a dab.
  const _brush& B = *brush;
  d.x = x;
  d.y = y;
  d.size = B.size.cur;
  d.opacity = B.opacity.cur;
  d.transparency = B.transparency.cur;
  d.angle = B.angle.cur;
  d.r = B.curColor[0];
  d.g = B.curColor[1];
  d.b = B.curColor[2];
  d.a = B.curColor[3];
  d.blur = B.blur.cur;
  d.hale = B.hale.cur;
  d.feature = B.feature.cur;
  d.colorAmount = B.colorAmount.cur;
  d.brformColor = B.brformColor.cur;
  d.squeezeX = B.squeezeX.cur;
  d.squeezeY = B.squeezeY.cur;
  d.texEffect = B.texEffect.cur;
  d.paperEffect = B.paperEffect.cur;
  d.dblEffect = B.dblEffect.cur;
  d.spacing = B.spacing.cur;
  d.segment = segment;
  d.subStep = int32_t(subStep);
  d.subSteps = int32_t(subSteps);
  d.object = objectIndex;
  d.layer = layer;
  return d;
}

void _mazok::emitDab(float x, float y, int segment, float subStep, float subSteps, int layer) {
  _dab d = makeDab(x, y, segment, subStep, subSteps, layer);
  // makeDab leaves pressure at 0; it is filled here from the pressure curve.
  d.pressure = calcPressureBezier(subStep, subSteps);
  // The clamp to kMaxPoints - 2 keeps i + 1 inside the point array.
  const int i = std::clamp(segment, 0, kMaxPoints - 2);
  // With subStep 3 of 10, tilt and speed sit 30% of the way from s0 to s1; with no sub-steps they
  // take s0.
  const float f = subSteps > 0 ? std::clamp(subStep / subSteps, 0.0f, 1.0f) : 0.0f;
  const _point &s0 = points[size_t(i)], &s1 = points[size_t(i + 1)];
  d.tilt = s0.tilt + (s1.tilt - s0.tilt) * f;
  d.speed = s0.speed + (s1.speed - s0.speed) * f;
  dabsThisStep++;
  // The rectangles widen whether or not a sink is installed.
  if (dabSink) dabSink(d);
  calculatePuts(x, y);
}

static_assert(_strokecells::kShift == TILE_SHIFT && _strokecells::kSide == TILES_PER_SIDE,
              "a stroke cell is a layer tile's size and the grid's count");
static_assert(_strokecells::kShift - _strokecells::kBlockShift == 2, "a cell's 4 x 4 blocks fill its 16 bits");

void _strokecells::mark(double x1, double y1, double x2, double y2) {
  // 512 cells of 128 pixels: the grid edge is 65536.
  constexpr double kEdge = double(kSide << kShift);
  // Empty rectangles and rectangles wholly off the grid mark nothing.
  if (!(x1 < x2 && y1 < y2) || x2 <= 0 || y2 <= 0 || x1 >= kEdge || y1 >= kEdge) return;
  const int cx1 = int(std::max(x1, 0.0)) >> kShift, cy1 = int(std::max(y1, 0.0)) >> kShift;
  // ceil(x2) - 1 makes x2 exclusive: x2 = 256 ends in pixel 255 (cell 1), while 256.5 reaches
  // pixel 256 (cell 2).
  const int cx2 = int(std::min(std::ceil(x2), kEdge) - 1) >> kShift;
  const int cy2 = int(std::min(std::ceil(y2), kEdge) - 1) >> kShift;
  // Allocated on first use: 4096 words of cell bits and 262144 block masks.
  if (bits_.empty()) {
    bits_.assign(size_t(kSide) * kSide / 64, 0);
    blocks_.assign(size_t(kSide) * kSide, 0);
  }
  // blocks in canvas block units; a cell holds blocks 4c .. 4c + 3 each way
  constexpr int kPer = 1 << (kShift - kBlockShift);
  const int bx1 = int(std::max(x1, 0.0)) >> kBlockShift, by1 = int(std::max(y1, 0.0)) >> kBlockShift;
  const int bx2 = int(std::min(std::ceil(x2), kEdge) - 1) >> kBlockShift;
  const int by2 = int(std::min(std::ceil(y2), kEdge) - 1) >> kBlockShift;
  // neighbouring dabs of a stroke mostly reach the same blocks: those are marked already
  const int blocks[4] = {bx1, by1, bx2, by2};
  // Only the previous mark is compared; repeating an older range redoes the loop, which only sets
  // bits already set.
  if (std::equal(blocks, blocks + 4, last_)) return;
  std::copy(blocks, blocks + 4, last_);
  for (int cy = cy1; cy <= cy2; cy++)
    for (int cx = cx1; cx <= cx2; cx++) {
      const int i = cy * kSide + cx;
      // Clips the block range to this cell's local 0..3; blocks 5..9 in cell 1 (blocks 4..7) give
      // 1..3.
      const int lx1 = std::max(bx1, cx * kPer) - cx * kPer, lx2 = std::min(bx2, cx * kPer + kPer - 1) - cx * kPer;
      const int ly1 = std::max(by1, cy * kPer) - cy * kPer, ly2 = std::min(by2, cy * kPer + kPer - 1) - cy * kPer;
      // Columns 1..2 give 0b0110, shifted by four bits per row.
      const unsigned rowBits = ((1u << (lx2 - lx1 + 1)) - 1) << lx1;
      for (int ly = ly1; ly <= ly2; ly++) blocks_[size_t(i)] |= uint16_t(rowBits << (ly * kPer));
      uint64_t& w = bits_[size_t(i) >> 6];
      const uint64_t bit = uint64_t(1) << (i & 63);
      // The list gets each cell once, in the order first marked.
      if (w & bit) continue;
      w |= bit;
      list_.push_back(i);
    }
}

// Resets only the listed cells, so the cost follows the stroke's size; storage stays allocated.
void _strokecells::clear() {
  for (const int32_t i : list_) {
    bits_[size_t(i) >> 6] &= ~(uint64_t(1) << (i & 63));
    blocks_[size_t(i)] = 0;
  }
  list_.clear();
  std::fill(last_, last_ + 4, -1);
}

void _mazok::calculatePuts(float x, float y) {
  const _brush& B = *brush;
  B.formShift.calculate(&x, &y, env.viewMirrored);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  // Half the size plus a 3-pixel margin (bristles add vorsSize.max): size 40 gives x - 23 .. x +
  // 23.
  int m = int(std::clamp(B.size.cur, 0.0f, 100000.0f) * 0.5f);
  m = B.vorsOn ? int(float(m) + std::clamp(B.vorsSize.max, 0.0f, 100000.0f)) + 3 : m + 3;
  // Clamped before the int conversion so it cannot overflow.
  x = std::clamp(x, -1e8f, 1e8f);
  y = std::clamp(y, -1e8f, 1e8f);
  int32_t R[4] = {int32_t(x - float(m)), int32_t(y - float(m)), int32_t(x + float(m)), int32_t(y + float(m))};
  if (B.vorsOn) {
    // pending: liquify-driven strokes keep the union with the previous dab as bristles do
    for (int k = 0; k < 4; k++) dabRect[k] = R[k];
    // dabRect joins this dab and the previous one, while prevDabRect keeps this dab alone.
    dabRect[0] = std::min(dabRect[0], prevDabRect[0]);
    dabRect[1] = std::min(dabRect[1], prevDabRect[1]);
    dabRect[2] = std::max(dabRect[2], prevDabRect[2]);
    dabRect[3] = std::max(dabRect[3], prevDabRect[3]);
    for (int k = 0; k < 4; k++) prevDabRect[k] = R[k];
  } else {
    for (int k = 0; k < 4; k++) dabRect[k] = R[k];
  }
  // pending: seamless painting wraps the rectangle (_seamless::rectputToRect) instead of clamping it
  dabRect[0] = std::clamp(dabRect[0], 0, std::max(env.docWidth, 0));
  dabRect[2] = std::clamp(dabRect[2], 0, std::max(env.docWidth, 0));
  dabRect[1] = std::clamp(dabRect[1], 0, std::max(env.docHeight, 0));
  dabRect[3] = std::clamp(dabRect[3], 0, std::max(env.docHeight, 0));
  auto widen = [](int32_t* to, const int32_t* r) {
    to[0] = std::min(to[0], r[0]);
    to[1] = std::min(to[1], r[1]);
    to[2] = std::max(to[2], r[2]);
    to[3] = std::max(to[3], r[3]);
  };
  int32_t docRect[4];
  emptyRect(docRect);
  if (env.fromView && doc && cd >= 0) {
    _canvas& v = doc[cd].canvas;
    docRect[0] = v.docPutx1, docRect[1] = v.docPuty1, docRect[2] = v.docPutx2, docRect[3] = v.docPuty2;
  }
  // docRect accumulates every dab of the stroke onto the canvas's stored rectangle.
  widen(docRect, dabRect);
  // A partner that paints colour also grows the main object's rectangle.
  if (B.doubleBrushOn && B.partnerPaintsColor && mazok && this == &mazok[0]) widen(docRect, mazok[1].dabRect);
  if (env.fromView && doc && cd >= 0) {
    _canvas& v = doc[cd].canvas;
    v.docPutx1 = docRect[0], v.docPuty1 = docRect[1], v.docPutx2 = docRect[2], v.docPuty2 = docRect[3];
  }
  // Both stroke objects' rectangles grow together, so each one covers both.
  if (mazok && (this == &mazok[0] || this == &mazok[1])) {
    widen(mazok[0].strokeRect, docRect);
    widen(mazok[1].strokeRect, docRect);
  } else {
    widen(strokeRect, docRect);
  }
}

// ---- stroke measures ----
float _mazok::strokeRange(int n) {
  // n = -1 measures up to drawLimit - 1 and stores the result in strokeLength.
  const float L = lengthTo(n == -1 ? drawLimit - 1 : int64_t(n));
  if (n == -1) strokeLength = L;
  return L;
}

float _mazok::walkLength(int64_t index) const {
  // The walk asks for growing indices; samples before the segment being walked no longer move,
  // so the prefix is summed once instead of for every dab.
  if (splitActive.load()) {
    // Split strokes skip segments, so they are summed from the start each time.
    lengthCacheIndex = -1;
    return lengthTo(index);
  }
  // The sum restarts when the index goes backward; otherwise calls for 5 then 8 add only segments
  // 5..7.
  if (index < lengthCacheIndex || lengthCacheIndex < 0) {
    lengthCacheIndex = 0;
    lengthCacheValue = 0;
  }
  index = std::min<int64_t>(index, kMaxPoints - 1);
  for (int64_t i = lengthCacheIndex; i < index; i++) {
    const _point &a = points[size_t(i)], &b = points[size_t(i + 1)];
    const float d = std::hypot(float(b.posX - a.posX), float(b.posY - a.posY));
    if (std::isfinite(d)) lengthCacheValue += d;
  }
  // A negative index stores 0, and the next call restarts.
  lengthCacheIndex = std::max<int64_t>(index, 0);
  return lengthCacheValue;
}

float _mazok::lengthTo(int64_t last) const {
  last = std::min<int64_t>(last, kMaxPoints - 1);
  const bool split = splitActive.load() != 0;
  // The clamp keeps the inner loop bounded by splitPoints' size.
  const int sc = std::clamp<int>(splitCount, 1, 1000);
  float L = 0;
  for (int64_t i = 0; i < last; i++) {
    if (split) {
      bool skip = false;
      // Segments ending at split points 1..sc - 2 add no length for the jump between pieces.
      for (int k = 1; k <= sc - 2; k++)
        if (splitPoints[k] == i + 1) skip = true;
      if (skip) continue;
    }
    const _point &a = points[size_t(i)], &b = points[size_t(i + 1)];
    const float d = std::hypot(float(b.posX - a.posX), float(b.posY - a.posY));
    if (std::isfinite(d)) L += d;
  }
  return L;
}

float _mazok::calcPressureBezier(float subStep, float subSteps) {
  // A tied partner reads the main stroke's pressures.
  const _mazok& src = (objectIndex == 1 && mazok && brushf.validIndex(currentBrush) &&
                       brushf[size_t(currentBrush)].syncFollowStroke && this != &mazok[0])
                          ? mazok[0]
                          : *this;
  // The clamp keeps i + 2 inside the point array.
  const int64_t i = std::clamp<int64_t>(src.cursor, 0, kMaxPoints - 3);
  const float pm = src.points[size_t(i > 0 ? i - 1 : i)].pressure;
  const float p0 = src.points[size_t(i)].pressure, p1 = src.points[size_t(i + 1)].pressure,
              p2 = src.points[size_t(i + 2)].pressure;
  // Pressure is treated as a curve over x = 0..1. The handles are a third of the chord, and each
  // is angled by the slope over the neighbouring samples (difference over 2).
  const float h = std::hypot(1.0f, p1 - p0) / 3;
  const float a1 = std::atan2(p1 - pm, 2.0f), a2 = std::atan2(p2 - p0, 2.0f);
  const _vec2d c0(0, p0), c1(h * std::cos(a1), p0 + h * std::sin(a1)), c2(1 - h * std::cos(a2), p1 - h * std::sin(a2)),
      c3(1, p1);
  const double t = subSteps > 0 ? std::clamp(double(subStep) / double(subSteps), 0.0, 1.0) : 0.0;
  float v = float(Beziers(c0, c1, c2, c3, t).y);
  if (!std::isfinite(v)) v = p0;
  // Clamped to 0 .. max(p0, p1), so the curve never overshoots its ends upward: p0 0.4 and p1 0.6
  // cap the value at 0.6.
  return std::max(std::min(v, std::max(p0, p1)), 0.0f);
}
