// Shared maths, geometry, colour, image and string helpers. Stateless free functions.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr double pi = 3.14159265358979323846;

// ---- plain value types ----

struct _vec2d {
  double x = 0, y = 0;
  _vec2d() = default;
  constexpr _vec2d(double x_, double y_) : x(x_), y(y_) {}
  constexpr _vec2d operator+(const _vec2d& o) const { return {x + o.x, y + o.y}; }
  constexpr _vec2d operator-(const _vec2d& o) const { return {x - o.x, y - o.y}; }
  constexpr _vec2d operator*(double t) const { return {x * t, y * t}; }
  constexpr bool operator==(const _vec2d& o) const { return x == o.x && y == o.y; }
};

// x2 and y2 are exclusive.
struct _rectd {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The empty dirty rectangle (x1, y1, x2, y2): its corners lie beyond any canvas the other way
// round, so widening it by min/max takes the first real rectangle as it is.
inline constexpr int32_t EMPTY_RECT_LOW = 20000;    // x1 and y1
inline constexpr int32_t EMPTY_RECT_HIGH = -20000;  // x2 and y2
inline void emptyRect(int32_t* r) { r[0] = r[1] = EMPTY_RECT_LOW, r[2] = r[3] = EMPTY_RECT_HIGH; }

struct _sPoint {
  double x = 0, y = 0;
};

// Four bytes, r in the lowest byte of the 32-bit word.
struct _rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(_rgba) == 4);

struct _rgbaf {
  float r = 0, g = 0, b = 0, a = 0;
};

// Hue in degrees, saturation and brightness 0..1.
struct _hsb {
  float h = 0, s = 0, b = 0;
};

// ---- clamps and rounding (the clamps change their first argument) ----

void ifm(float& v, float lo, float hi);
void ifmdb(double& v, double lo, double hi);
void ifmd(int& v, float lo, float hi);
int myround(float v);
int myabsi(int v);
float myabsf(float v);
double myabsd(double v);
bool myodd(float v);
// The scalar lerp is the standard one, which <math.h> also brings into the global namespace;
// a second ::lerp(double, double, double) would clash with it.
using std::lerp;
_vec2d lerp(const _vec2d& p, const _vec2d& q, double t);
_rectd setRectd(int x1, int y1, int x2, int y2);

// ---- distances and heights ----

float getgip(int x1, int y1, int x2, int y2);
float getgipf(float x1, float y1, float x2, float y2);
double getgipd(double x1, double y1, double x2, double y2);
double getgipd(const _vec2d& p, const _vec2d& q);
double getgipdNS(const _vec2d& p, const _vec2d& q);
double getVisota(double x1, double y1, double x2, double y2, double x3, double y3);

// ---- angles (radians) ----

double getAlfad(double x1, double y1, double x2, double y2);
double getAlfad(const _vec2d& p, const _vec2d& q);
float getAlfa(float x1, float y1, float x2, float y2);
// first: shortest angular distance 0..pi; second: +1 or -1, the sign of the shortest turn from a to b
std::pair<float, float> raznicaUglov(float a, float b);

// ---- polygons and segments ----

bool pnpoly(const int* xs, const int* ys, int x, int y);
bool pnpoly2(int n, const int* xs, const int* ys, int x, int y);
bool pnpolyf(const float* xs, const float* ys, float x, float y);
bool pnpolyf2(int n, const float* xs, const float* ys, float x, float y);
// The runs [runs[k][0], runs[k][1]) of columns lo <= x < hi in which pnpolyf(xs, ys, x + 0.5, y)
// holds, left to right; returns how many (at most 2).
int pnpolyfRowRuns(const float* xs, const float* ys, float y, int lo, int hi, int (*runs)[2]);
bool pnpolyd(const double* xs, const double* ys, double x, double y);
bool pnpoly4d(const double* xs, const double* ys, double x, double y);
bool pnpolyd2(int n, const _vec2d* pts, double x, double y);

// (-3.001, -3.001) when the segments do not meet
_vec2d getPointOfIntersection(const _vec2d& a1, const _vec2d& a2, const _vec2d& b1, const _vec2d& b2);
bool isPraveeOtrezka(const _vec2d& a, const _vec2d& b, double x, double y);

// ---- random numbers ----

// The interface's own generator (0 .. 0x7fffffff), for start colours of swatches and folders.
// Its state starts at a fixed value, so it is usable during static construction; start-up seeds it
// from the clock and tests with a fixed number.
int uiRand();
void uiSrand(uint32_t seed);

// ---- curves and interpolation ----

_vec2d Bezier(const _vec2d& p0, const _vec2d& p1, const _vec2d& p2, const _vec2d& p3, double t, double minX);
// Catmull-Rom through p[1] and p[2] at t in 0..1; inline, as resampling calls it per sample.
inline double cubicInterpolate(const double p[4], double t) {
  return p[1] + 0.5 * t * (p[2] - p[0] + t * (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3] + t * (3 * (p[1] - p[2]) + p[3] - p[0])));
}
inline double bicubicInterpolate(const double p[4][4], double x, double y) {
  double col[4];
  for (int i = 0; i < 4; i++) col[i] = cubicInterpolate(p[i], y);
  return cubicInterpolate(col, x);
}

// ---- point-list simplification (Ramer-Douglas-Peucker) ----

class simplifyPath {
 public:
  // index and distance of the inner point farthest from the line first->last; (0, -1) for 1 or 2 points
  static std::pair<int, double> findMaximumDistance(const std::vector<_sPoint>& pts);
  static std::vector<_sPoint> simplifyWithRDP(const std::vector<_sPoint>& pts, double epsilon);
};
void simplifyVEC2D(_vec2d* pts, int& count, double epsilon);
void simplifyVEC2Dvector(std::vector<_vec2d>& pts, double epsilon);

// ---- colour conversions ----

_rgbaf rgba2rgbaf(_rgba c);
_rgbaf rgba2rgbaf(_rgbaf c255);
_rgba rgbaf2rgba(_rgbaf c255);
_rgba convert255toRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
_rgbaf convert255toRGBAF(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void HSV2RGB(_rgba& out, _hsb hsb);
void RGB2HSV(_hsb& out, _rgba c);
_rgba getGammacor(_rgba c);
_rgbaf getGammacor(_rgbaf c);
uint8_t getGammacor(const uint8_t* px);
uint8_t getBufGammacor(const uint8_t* px);
// Combined alpha of a source (srcAlpha 0..1) laid over the destination alpha byte; leaves the colour
// weights in srcAlpha and weight. Two zero alphas give alpha 0 and weights 0.
void xayata(float& srcAlpha, float& weight, uint8_t* dstAlpha);

// ---- RGBA 8-bit buffers (rows without padding, top row first) ----

uint8_t bilinear4(const uint8_t* p, int stride, float fx, float fy);
void getInterpolatedPixel(const uint8_t* src, int x, int y, double fx, double fy, int width, int height,
                          int unused, uint8_t* out);
// Allocates the target with new[]; the caller frees it with delete[].
void imageBufResize(int sw, int sh, int dw, int dh, const uint8_t* src, uint8_t** out);
// Lays src over dst pixel by pixel; the short form uses the global blend mode and the current
// document's colour mode.
void collapseTwoBuffers(uint8_t* dst, const uint8_t* src, int64_t len, int mode, int colorMode);
void collapseTwoBuffers(uint8_t* dst, const uint8_t* src, int64_t len);

// ---- wide strings ----

bool soderjit(const std::wstring& s, const std::wstring& t);
bool isWstringContainSubstr(const std::wstring& s, const std::wstring& t);
std::wstring otrezatAfterWord(const std::wstring& s, const std::wstring& word);

// One stroke sample: document pixels plus the tablet values of the moment.
struct _point {
  double posX = 0, posY = 0;
  float pressure = 0, speed = 0, tilt = 0, penRotation = 0, tiltDirection = 0;
  int32_t seed = 0;  // random seed of the segment that starts at this sample
};
