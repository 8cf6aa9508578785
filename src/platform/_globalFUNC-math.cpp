// Plain arithmetic and plane geometry. The conventions here (angle ranges, the no-intersection
// value, which side is inside) are what the tools calling them rely on.
#include <algorithm>
#include <cmath>

#include "platform/_globalMATH.h"

namespace {
// Generator state shared by uiSrand and uiRand. It starts at a fixed value, so without a call to
// uiSrand every run yields the same sequence.
uint64_t uiRngState = 0x9E3779B97F4A7C15ull;
}

// Mixes the seed into the shared state with a multiply and an xor, so the same seed always
// restarts the same sequence.
void uiSrand(uint32_t seed) { uiRngState = 0x2545F4914F6CDD1Dull ^ (uint64_t(seed) * 0xD1B54A32D192ED03ull); }

// Each call advances the shared state by a fixed step. It then scrambles a copy with two
// xor-shift-multiply rounds and a final xor-shift, so the state itself only ever counts up.
int uiRand() {
  // splitmix64: small, fast and of good quality for colours
  uint64_t z = (uiRngState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeping the top 31 bits puts the result in 0 to 2^31 - 1, so the int is never negative.
  return int(z >> 33);
}

// Clamps v into [lo, hi] in place and writes only when the value changes. std::max(lo, NaN)
// returns lo, so a NaN v becomes lo (given lo <= hi). When lo > hi, the result is hi.
void ifm(float& v, float lo, float hi) {
  float c = std::min(hi, std::max(lo, v));
  if (c != v) v = c;
}

void ifmdb(double& v, double lo, double hi) {
  double c = std::min(hi, std::max(lo, v));
  if (c != v) v = c;
}

// Clamps an int against float bounds, which are truncated toward zero on assignment. For example,
// lo 2.7 with v 1 gives v = 2.
void ifmd(int& v, float lo, float hi) {
  if (lo > v) v = (int)lo;
  if (v > hi) v = (int)hi;
}

// Adds 0.5 and truncates toward zero: 2.5 gives 3 and 2.4 gives 2, while -2.6 becomes -2.1 and so
// gives -2.
int myround(float v) { return (int)(v + 0.5f); }
int myabsi(int v) { return v < 0 ? -v : v; }
float myabsf(float v) { return v < 0 ? -v : v; }
double myabsd(double v) { return v < 0 ? -v : v; }

bool myodd(float v) {
  float h = v / 2;
  return h == std::trunc(h);
}

// t = 0 gives p and t = 1 gives q. Values outside [0, 1] extrapolate along the same line.
_vec2d lerp(const _vec2d& p, const _vec2d& q, double t) { return p * (1 - t) + q * t; }

_rectd setRectd(int x1, int y1, int x2, int y2) { return _rectd{x1, y1, x2, y2}; }

// Squares summed in 64 bits: grid coordinates reach 65536, whose square overflows int32.
float getgip(int x1, int y1, int x2, int y2) {
  // Both operands are widened before subtracting, so neither the difference nor its square
  // overflows. For example, 65536 squared is 2^32.
  int64_t dx = (int64_t)x2 - x1, dy = (int64_t)y2 - y1;
  return (float)std::sqrt((double)(dx * dx + dy * dy));
}

float getgipf(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

double getgipd(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

double getgipd(const _vec2d& p, const _vec2d& q) { return getgipd(p.x, p.y, q.x, q.y); }

// Squared distance with no square root. Compare it against squared thresholds.
double getgipdNS(const _vec2d& p, const _vec2d& q) {
  double dx = q.x - p.x, dy = q.y - p.y;
  return dx * dx + dy * dy;
}

// Distance from point 2 to the line through points 1 and 3. Heron's formula gives the triangle's
// area, and the height is 2 * area / d3. For (0,0), (1,1), (2,0): d1 = d2 = √2, d3 = 2, s = √2 +
// 1, and the product is (√2 + 1)(√2 - 1) = 1, so the height is 1. fabs absorbs tiny negative
// products from rounding.
double getVisota(double x1, double y1, double x2, double y2, double x3, double y3) {
  double d1 = getgipd(x1, y1, x2, y2), d2 = getgipd(x2, y2, x3, y3), d3 = getgipd(x1, y1, x3, y3);
  double s = (d1 + d2 + d3) / 2;
  return 2 * std::sqrt(std::fabs(s * (s - d1) * (s - d2) * (s - d3))) / d3;
}

// Angle of the vector from point 1 to point 2. For dx > 0 it lies in (3π/2, 5π/2), for dx < 0 in
// (π/2, 3π/2), and a vertical vector gives π/2 or 3π/2. A horizontal vector such as (0,0)->(1,0)
// therefore gives 2π, not 0. A zero vector gives 3π/2.
double getAlfad(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  if (dx > 0) return std::atan(dy / dx) + 2 * pi;
  if (dx < 0) return std::atan(dy / dx) + pi;
  return dy > 0 ? pi / 2 : 3 * pi / 2;
}

double getAlfad(const _vec2d& p, const _vec2d& q) { return getAlfad(p.x, p.y, q.x, q.y); }

// Same ranges as getAlfad, except that straight up (dx = 0, dy > 0) gives 5π/2 rather than π/2.
float getAlfa(float x1, float y1, float x2, float y2) {
  float dx = x2 - x1, dy = y2 - y1;
  if (dx > 0) return (float)(std::atan(dy / dx) + 2 * pi);
  if (dx < 0) return (float)(std::atan(dy / dx) + pi);
  return (float)(dy > 0 ? 5 * pi / 2 : 3 * pi / 2);
}

// Returns the smaller angle between a and b, and +1 when that shorter turn goes from a to b by
// increasing angle, or -1 otherwise. For a = 0.1 and b = 6.2: mx - mn = 6.1 ≥ π, so the result is
// {0.1 + (2π - 6.2) ≈ 0.183, -1}. Non-finite input gives {0, 1}.
std::pair<float, float> raznicaUglov(float a, float b) {
  const float tp = (float)(2 * pi);
  if (!std::isfinite(a) || !std::isfinite(b)) return {0.f, 1.f};
  // fmod keeps the sign, so the loops below still finish moving the angle into [0, 2π].
  if (std::fabs(a) > 1e4f) a = std::fmod(a, tp);  // keeps the loops below short for wild input
  if (std::fabs(b) > 1e4f) b = std::fmod(b, tp);
  while (a < 0) a += tp;
  while (a > tp) a -= tp;
  while (b < 0) b += tp;
  while (b > tp) b -= tp;
  float mx = a >= b ? a : b, mn = a >= b ? b : a;
  // The direct gap is shorter than half a turn. Otherwise the way round through 0 is taken, and
  // the sign flips.
  if (mx - mn < (float)pi) return {mx - mn, a >= b ? -1.f : 1.f};
  return {mn + (tp - mx), a >= b ? 1.f : -1.f};
}

// Where edge (xi, yi)-(xj, yj) crosses row y; integer variants form the product before dividing.
template <class T>
static T crossingX(T xi, T yi, T xj, T yj, T y) {
  // Callers only pass edges that span y, so yi != yj and the division is defined. With integer T
  // the division truncates toward zero.
  return (y - yi) * (xj - xi) / (yj - yi) + xi;
}

// Crossing test shared by the pnpoly family: a point is inside when an odd number of the edges
// that span its row cross that row to its right.
template <class T, class GetX, class GetY>
static bool crossing(int n, GetX xs, GetY ys, T x, T y) {
  bool inside = false;
  // j trails i, so the first pass checks the closing edge from vertex n-1 to vertex 0. The
  // half-open test counts a vertex lying exactly on the row once and skips horizontal edges.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    T yi = ys(i), yj = ys(j), xi = xs(i), xj = xs(j);
    if ((yi > y) != (yj > y) && x < crossingX(xi, yi, xj, yj, y)) inside = !inside;
  }
  return inside;
}

// For a four-vertex polygon and row y, writes the half-open column runs [from, to), clamped to
// [lo, hi], where pnpolyf at x + 0.5 would be inside, and returns how many. A closed quad gives 0,
// 2 or 4 crossings, so at most 2 runs are written. Example: a square with crossings at 0 and 4
// gives cut = {0, 4}. k = 1 has count 1, so the run is [0, 4), covering the centres 0.5 to 3.5.
int pnpolyfRowRuns(const float* xs, const float* ys, float y, int lo, int hi, int (*runs)[2]) {
  // pnpolyf at x + 0.5 counts the crossings c with x + 0.5 < c, that is x < ceil(c - 0.5) (exact
  // in double for any float c): the count, and so the answer, changes only at those columns
  int cut[4], n = 0;
  for (int i = 0, j = 3; i < 4; j = i++)
    if ((ys[i] > y) != (ys[j] > y)) {
      const double c = std::ceil(double(crossingX(xs[i], ys[i], xs[j], ys[j], y)) - 0.5);
      cut[n++] = int(std::clamp(c, double(lo), double(hi)));
    }
  // Insertion sort of at most four cuts.
  for (int k = 1; k < n; k++)  // in order
    for (int m = k; m > 0 && cut[m - 1] > cut[m]; m--) std::swap(cut[m - 1], cut[m]);
  // left of cut[k] the count is n - k
  int made = 0;
  for (int k = 0; k < n; k++) {
    const int from = k == 0 ? lo : cut[k - 1];
    // from < cut[k] drops empty runs, including those squeezed flat by clamping to lo or hi.
    if ((n - k) % 2 == 1 && from < cut[k]) runs[made][0] = from, runs[made++][1] = cut[k];
  }
  return made;
}

// Four vertices only. Use pnpoly2 for other counts.
bool pnpoly(const int* xs, const int* ys, int x, int y) { return pnpoly2(4, xs, ys, x, y); }
// 64-bit products: grid coordinates up to 65536 overflow int32 when multiplied.
bool pnpoly2(int n, const int* xs, const int* ys, int x, int y) {
  // With T = int64_t, crossingX subtracts and multiplies in 64 bits.
  return crossing<int64_t>(n, [&](int i) { return xs[i]; }, [&](int i) { return ys[i]; }, x, y);
}
bool pnpolyf(const float* xs, const float* ys, float x, float y) { return pnpolyf2(4, xs, ys, x, y); }
bool pnpolyf2(int n, const float* xs, const float* ys, float x, float y) {
  return crossing<float>(n, [&](int i) { return xs[i]; }, [&](int i) { return ys[i]; }, x, y);
}
bool pnpolyd(const double* xs, const double* ys, double x, double y) {
  return crossing<double>(4, [&](int i) { return xs[i]; }, [&](int i) { return ys[i]; }, x, y);
}
bool pnpoly4d(const double* xs, const double* ys, double x, double y) { return pnpolyd(xs, ys, x, y); }
bool pnpolyd2(int n, const _vec2d* pts, double x, double y) {
  return crossing<double>(n, [&](int i) { return pts[i].x; }, [&](int i) { return pts[i].y; }, x, y);
}

// Intersection of segments a1-a2 and b1-b2, endpoints included. t is the position along a and u
// the position along b. When the segments do not meet, the result is (-3.001, -3.001). For
// parallel segments d is 0, so t is infinite or NaN, and both fail the range test.
_vec2d getPointOfIntersection(const _vec2d& a1, const _vec2d& a2, const _vec2d& b1, const _vec2d& b2) {
  const _vec2d none(-3.001, -3.001);
  double d = (a1.x - a2.x) * (b2.y - b1.y) - (a1.y - a2.y) * (b2.x - b1.x);
  double t = ((b2.y - b1.y) * (a1.x - b1.x) - (a1.y - b1.y) * (b2.x - b1.x)) / d;
  if (!(t >= 0 && t <= 1)) return none;
  double u = ((a1.x - a2.x) * (a1.y - b1.y) - (a1.y - a2.y) * (a1.x - b1.x)) / d;
  if (!(u >= 0 && u <= 1)) return none;
  return a1 + (a2 - a1) * t;
}

// Equals "(b - a) × (p - a) < 0". For a = (0,0) and b = (0,1), the point (1,0) gives 1 > 0, so it
// is true: this is the right side when y points up. Points on the line give false.
bool isPraveeOtrezka(const _vec2d& a, const _vec2d& b, double x, double y) {
  return (b.y - a.y) * (x - a.x) - (b.x - a.x) * (y - a.y) > 0;
}

// de Casteljau evaluation of the cubic at t. x is then held between p0.x and p3.x, then in [0, 1],
// then raised to at least minX; y is held in [0, 1].
_vec2d Bezier(const _vec2d& p0, const _vec2d& p1, const _vec2d& p2, const _vec2d& p3, double t, double minX) {
  _vec2d a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
  _vec2d d = lerp(a, b, t), e = lerp(b, c, t);
  _vec2d B = lerp(d, e, t);
  double x = std::max(minX, std::min(1.0, std::max(0.0, std::min(p3.x, std::max(p0.x, B.x)))));
  double y = std::min(1.0, std::max(0.0, B.y));
  return {x, y};
}

// Finds the interior point farthest from the chord from first to last point, using |cross product|
// / chord length, and returns its index and distance. On ties the earliest point is kept. Fewer
// than three points give {0, -1}.
std::pair<int, double> simplifyPath::findMaximumDistance(const std::vector<_sPoint>& pts) {
  if (pts.size() < 3) return {0, -1};
  const _sPoint f = pts.front(), l = pts.back();
  double lx = l.x - f.x, ly = l.y - f.y, len = std::sqrt(lx * lx + ly * ly);
  int idx = 0;
  double best = 0;
  bool any = false;
  for (size_t i = 1; i + 1 < pts.size(); i++) {
    double dist = std::fabs((pts[i].x - f.x) * ly - (pts[i].y - f.y) * lx) / len;
    if (!any || dist > best) {
      best = dist;
      idx = (int)i;
      any = true;
    }
  }
  return {idx, best};
}

// When the farthest point is at least epsilon away, splits there. Both halves share that point,
// and r2.begin() + 1 drops its second copy. Otherwise only the two ends remain. Distances are
// never negative, so an epsilon of 0 or less keeps every point.
std::vector<_sPoint> simplifyPath::simplifyWithRDP(const std::vector<_sPoint>& pts, double epsilon) {
  if (pts.size() < 3) return pts;
  auto [idx, dist] = findMaximumDistance(pts);
  if (dist >= epsilon) {
    std::vector<_sPoint> left(pts.begin(), pts.begin() + idx + 1), right(pts.begin() + idx, pts.end());
    std::vector<_sPoint> r1 = simplifyWithRDP(left, epsilon), r2 = simplifyWithRDP(right, epsilon);
    r1.insert(r1.end(), r2.begin() + 1, r2.end());
    return r1;
  }
  return {pts.front(), pts.back()};
}

// Works in place. The result is a subsequence of the input, so it always fits in pts, and count
// shrinks to the kept number.
void simplifyVEC2D(_vec2d* pts, int& count, double epsilon) {
  if (!pts || count < 3) return;
  std::vector<_sPoint> v(count);
  for (int i = 0; i < count; i++) v[i] = {pts[i].x, pts[i].y};
  std::vector<_sPoint> r = simplifyPath::simplifyWithRDP(v, epsilon);
  for (size_t i = 0; i < r.size(); i++) pts[i] = {r[i].x, r[i].y};
  count = (int)r.size();
}

void simplifyVEC2Dvector(std::vector<_vec2d>& pts, double epsilon) {
  int n = (int)pts.size();
  simplifyVEC2D(pts.data(), n, epsilon);
  // Trims the vector to the count that simplifyVEC2D wrote back.
  pts.resize(n);
}
