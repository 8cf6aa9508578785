// Lab colour tables: the two sets, their cache files, the lookups, the picker fields and the
// working colours on a colour-mode change (declared in _collib.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "document/_DOCUMENT.h"
#include "library/_texture.h"
#include "platform/_globalFUNC.h"
#include "platform/_thread.h"
#include "platform/_try.h"
#include "platform/maincode.h"
#include "windows/_collib.h"
#include "windows/_commands.h"
#include "windows/_wnd.h"

namespace {

// ---- The two sets' colorimetry ----

using Mat3 = std::array<std::array<double, 3>, 3>;

// The constants of one Lab set. constantsOf gives d65Set for set 2 and iccSet for any other value.
struct SetConstants {
  double white[3];   // the Lab white point
  Mat3 toRgb;        // XYZ relative to that white -> linear sRGB
  Mat3 toXyz;        // linear sRGB -> XYZ
  double epsilon, kappaOver116;  // the linear part of f: t <= epsilon gives kappa t / 116 + 16 / 116
};

// The inverse as the adjugate (cofactor matrix) divided by the determinant.
Mat3 inverse(const Mat3& m) {
  const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  return {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
           {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
           {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
}

Mat3 mul(const Mat3& x, const Mat3& y) {
  Mat3 r{};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) r[i][j] += x[i][k] * y[k][j];
  return r;
}

// sRGB primaries and D65 white, adapted to the ICC D50 white with the Bradford cone matrix.
SetConstants iccSet() {
  // xy chromaticities of the sRGB red, green and blue primaries. Each becomes a column of P as XYZ
  // with Y = 1.
  const double xy[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
  const double wx = 0.3127, wy = 0.3290;
  const double W65[3] = {wx / wy, 1.0, (1 - wx - wy) / wy};
  Mat3 P{};
  for (int c = 0; c < 3; c++) {
    P[0][c] = xy[c][0] / xy[c][1];
    P[1][c] = 1.0;
    P[2][c] = (1 - xy[c][0] - xy[c][1]) / xy[c][1];
  }
  // S solves P S = W65, so scaling P's columns by S maps RGB (1,1,1) onto the D65 white.
  const Mat3 Pi = inverse(P);
  double S[3];
  for (int i = 0; i < 3; i++) S[i] = Pi[i][0] * W65[0] + Pi[i][1] * W65[1] + Pi[i][2] * W65[2];
  Mat3 rgbToXyz65{};
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) rgbToXyz65[i][c] = P[i][c] * S[c];
  const Mat3 brad{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const double W50[3] = {0.9642, 1.0, 0.8249};
  double cs[3], cd[3];
  for (int i = 0; i < 3; i++) {
    cs[i] = brad[i][0] * W65[0] + brad[i][1] * W65[1] + brad[i][2] * W65[2];
    cd[i] = brad[i][0] * W50[0] + brad[i][1] * W50[1] + brad[i][2] * W50[2];
  }
  Mat3 scale{};
  for (int i = 0; i < 3; i++) scale[i][i] = cd[i] / cs[i];
  // Bradford adaptation: into cone space, scale each cone by the ratio of the D50 white to the D65
  // white, then back. Chaining it after rgbToXyz65 gives the D50 matrix.
  const Mat3 adapt = mul(inverse(brad), mul(scale, brad));
  SetConstants s{};
  std::copy(W50, W50 + 3, s.white);
  s.toXyz = mul(adapt, rgbToXyz65);
  s.toRgb = inverse(s.toXyz);
  // The exact rational forms: 216/24389 is about 0.0088565 and 24389/27/116 about 7.7870. d65Set
  // uses the rounded 0.008856 and 7.787.
  s.epsilon = 216.0 / 24389;
  s.kappaOver116 = 24389.0 / 27 / 116;
  return s;
}

// The constants lba2rgb has always used.
SetConstants d65Set() {
  SetConstants s{};
  s.white[0] = 0.95047, s.white[1] = 1.0, s.white[2] = 1.08883;
  s.toRgb = {{{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}}};
  // Here the RGB direction is given and the XYZ direction is derived from it; iccSet does the
  // reverse.
  s.toXyz = inverse(s.toRgb);
  s.epsilon = 0.008856;
  s.kappaOver116 = 7.787;
  return s;
}

const SetConstants& constantsOf(int set) {
  // Both sets are built once, on the first call, as function-local statics.
  static const SetConstants first = iccSet(), second = d65Set();
  return set == 2 ? second : first;
}

// The sRGB transfer curve in both directions, on 0..1: decoding 0.5 gives about 0.214.
double srgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbEncode(double v) { return v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v; }

// Linear light at which each byte's rounding interval starts, so that encoding and rounding a
// linear value is a search instead of a pow.
struct EncodeThresholds {
  // t[0] is set so low that every value, negatives included, finds at least byte 0, and anything
  // at or above t[255] gives 255. t[128] is the decode of 127.5/255, about 0.214, so 0.214 becomes
  // 128.
  double t[256];  // t[k]: the smallest linear value that rounds to byte k (k >= 1)
  EncodeThresholds() {
    t[0] = -1e300;
    for (int k = 1; k < 256; k++) t[k] = srgbDecode((k - 0.5) / 255);
  }
  uint8_t byteOf(double v) const {
    int lo = 0, hi = 255;  // largest k with t[k] <= v
    while (lo < hi) {
      // mid rounds up so that lo = mid always moves. Eight halvings settle the 256 entries.
      const int mid = (lo + hi + 1) / 2;
      if (t[mid] <= v) lo = mid;
      else hi = mid - 1;
    }
    return uint8_t(lo);
  }
};

const EncodeThresholds& encoder() {
  static const EncodeThresholds e;
  return e;
}

// The linear value of each byte, built once and shared by the builders and the direct conversions.
const double* decodedBytes() {
  static const std::array<double, 256> d = [] {
    std::array<double, 256> a{};
    for (int i = 0; i < 256; i++) a[size_t(i)] = srgbDecode(i / 255.0);
    return a;
  }();
  return d.data();
}

uint8_t roundByte(double v) {
  // NaN and negatives give 0. Everything else is rounded half up and capped at 255.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : uint8_t(v + 0.5);
}

// Inverse of the Lab f: the cube above epsilon, the straight line below it. The test is made on
// the cube, so both branches meet at the same point.
double fInverse(const SetConstants& s, double f) {
  const double f3 = f * f * f;
  return f3 > s.epsilon ? f3 : (f - 16.0 / 116) / s.kappaOver116;
}

double fForward(const SetConstants& s, double t) {
  return t > s.epsilon ? std::cbrt(t) : s.kappaOver116 * t + 16.0 / 116;
}

// Lab (L* 0..100) to linear sRGB.
void labToLinear(const SetConstants& s, double L, double A, double B, double lin[3]) {
  // L*, a and b give fy, fx and fz, which are undone and scaled by the white to XYZ, then mapped
  // to linear RGB. L 100 with a = b = 0 gives fy = 1 and XYZ equal to the white, which is linear
  // RGB near (1,1,1).
  const double fy = (L + 16) / 116, fx = fy + A / 500, fz = fy - B / 200;
  const double X = fInverse(s, fx) * s.white[0], Y = fInverse(s, fy) * s.white[1], Z = fInverse(s, fz) * s.white[2];
  for (int i = 0; i < 3; i++) lin[i] = s.toRgb[size_t(i)][0] * X + s.toRgb[size_t(i)][1] * Y + s.toRgb[size_t(i)][2] * Z;
}

void linearToLab255(const SetConstants& s, const double lin[3], uint8_t lab[3]) {
  double xyz[3];
  for (int i = 0; i < 3; i++) xyz[i] = s.toXyz[size_t(i)][0] * lin[0] + s.toXyz[size_t(i)][1] * lin[1] + s.toXyz[size_t(i)][2] * lin[2];
  const double fx = fForward(s, xyz[0] / s.white[0]), fy = fForward(s, xyz[1] / s.white[1]);
  const double fz = fForward(s, xyz[2] / s.white[2]);
  // Byte encoding: L* times 2.55, so 100 becomes 255, while a and b are shifted by 128, so 0
  // becomes 128. roundByte pins out-of-range values to 0 or 255.
  lab[0] = roundByte((116 * fy - 16) * 2.55);
  lab[1] = roundByte(500 * (fx - fy) + 128);
  lab[2] = roundByte(200 * (fy - fz) + 128);
}

// Truncates rather than rounds (12.9 gives 12) and pins the value to 0..255.
uint8_t clampChannel(float v) {
  if (!(v > 0)) return 0;  // NaN too
  return v >= 255 ? 255 : uint8_t(v);
}

// Byte offset of a 3-byte entry in a 256-cubed table, with the first channel changing slowest:
// (1,0,0) is at 65536 x 3 = 196608.
size_t entryOf(uint8_t c0, uint8_t c1, uint8_t c2) { return ((size_t(c0) << 16) | (size_t(c1) << 8) | c2) * 3; }

// ---- Building on the pool ----

struct BuildJob {
  // Shared by every worker and only read. Each worker writes only the rows of its own slice.
  int set;
  uint8_t *l2r, *r2l;
};

// getSlice gives this worker a range of first-channel values out of 256. For each value the worker
// fills that L row of l2r and that red row of r2l. Both tables are indexed by the first channel,
// so no two workers touch the same bytes.
void buildRows(void* ctx, int worker) {
  const BuildJob& j = *static_cast<BuildJob*>(ctx);
  const SetConstants& s = constantsOf(j.set);
  const EncodeThresholds& enc = encoder();
  const double* dec = decodedBytes();
  int from = 0, to = 0;
  mthr.getSlice(worker, 256, &from, &to);
  for (int c0 = from; c0 < to; c0++) {
    uint8_t* o = j.l2r + size_t(c0) * 65536 * 3;
    // L byte c0 becomes L* c0 x 100/255, and a and b are taken as signed after subtracting 128,
    // exactly as labToRgbBytes reads them. A computed lookup therefore matches a table lookup.
    const double L = c0 * 100.0 / 255;
    for (int a = 0; a < 256; a++)
      for (int b = 0; b < 256; b++, o += 3) {
        double lin[3];
        labToLinear(s, L, a - 128.0, b - 128.0, lin);
        o[0] = enc.byteOf(lin[0]), o[1] = enc.byteOf(lin[1]), o[2] = enc.byteOf(lin[2]);
      }
    // In r2l the slice's c0 is the red byte, and each entry holds L, a and b as bytes.
    uint8_t* q = j.r2l + size_t(c0) * 65536 * 3;
    for (int g = 0; g < 256; g++)
      for (int b = 0; b < 256; b++, q += 3) {
        const double lin[3] = {dec[c0], dec[g], dec[b]};
        linearToLab255(s, lin, q);
      }
  }
}

// True only when a current document exists in a valid slot and is in a Lab mode.
bool labDocument() { return doc && cd >= 0 && cd < DOC_SLOTS && doc[cd].isColorModeLAB(); }

// The first picker of window 4, or null when there is none.
_colorpicker* mainPicker() { return wnd && !wnd[4].pickers.empty() ? &wnd[4].pickers[0] : nullptr; }

std::wstring cachePath(int set) { return appPath(set == 2 ? LAB_CACHE_SECOND : LAB_CACHE_FIRST); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Formulas

void _mlab::labToRgbBytes(int set, const uint8_t lab[3], uint8_t rgb[3]) {
  // The table-free path for a single colour, built from the same steps as buildRows.
  double lin[3];
  labToLinear(constantsOf(set), lab[0] * 100.0 / 255, lab[1] - 128.0, lab[2] - 128.0, lin);
  for (int i = 0; i < 3; i++) rgb[i] = encoder().byteOf(lin[i]);
}

void _mlab::rgbToLabBytes(int set, const uint8_t rgb[3], uint8_t lab[3]) {
  const double* dec = decodedBytes();
  const double lin[3] = {dec[rgb[0]], dec[rgb[1]], dec[rgb[2]]};
  linearToLab255(constantsOf(set), lin, lab);
}

// Unlike the tables, this clamps linear light to 0..1 and encodes with pow and roundByte. It takes
// fractional inputs and uses the current set.
void _mlab::L_A_B_255_2_R_G_B_255(double L, double A, double B, uint8_t* r, uint8_t* g, uint8_t* b) const {
  double lin[3];
  labToLinear(constantsOf(currentSet()), L * 100 / 255, A - 128, B - 128, lin);
  const double v[3] = {std::clamp(lin[0], 0.0, 1.0), std::clamp(lin[1], 0.0, 1.0), std::clamp(lin[2], 0.0, 1.0)};
  *r = roundByte(srgbEncode(v[0]) * 255), *g = roundByte(srgbEncode(v[1]) * 255), *b = roundByte(srgbEncode(v[2]) * 255);
}

void _mlab::R_G_B_255_2_L_A_B_255(double r, double g, double b, uint8_t* L, uint8_t* A, uint8_t* B) const {
  // Inputs are clamped to 0..255 before decoding, so out-of-range floats are accepted.
  auto lin = [](double v) { return srgbDecode(std::clamp(v, 0.0, 255.0) / 255); };
  const double l[3] = {lin(r), lin(g), lin(b)};
  uint8_t out[3];
  linearToLab255(constantsOf(currentSet()), l, out);
  *L = out[0], *A = out[1], *B = out[2];
}

// Works on the 0..255 scale and carries alpha through unchanged.
void _mlab::RGB2LAB(_rgbaf in, _rgbaf* out) const {
  uint8_t L, A, B;
  R_G_B_255_2_L_A_B_255(in.r, in.g, in.b, &L, &A, &B);
  *out = _rgbaf{float(L), float(A), float(B), in.a};
}

void _mlab::LAB2RGB(_rgbaf in, _rgbaf* out) const {
  uint8_t r, g, b;
  L_A_B_255_2_R_G_B_255(std::clamp(double(in.r), 0.0, 255.0), std::clamp(double(in.g), 0.0, 255.0),
                        std::clamp(double(in.b), 0.0, 255.0), &r, &g, &b);
  *out = _rgbaf{float(r), float(g), float(b), in.a};
}

_rgbaf lba2rgb(float L, float a, float b) {
  // The d65Set formulas written out, with some intermediates rounded to float. L is L* 0..100 and
  // a, b are signed. The result is sRGB on 0..1, clamped, with alpha 1.
  const double fy = float((L + 16) / 116), fx = fy + float(a / 500), fz = fy - float(b / 200);
  auto f = [](double t) { return t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116) / 7.787; };
  const double X = f(fx) * 0.95047, Y = f(fy), Z = f(fz) * 1.08883;
  const double lin[3] = {3.2406 * X - 1.5372 * Y - 0.4986 * Z, -0.9689 * X + 1.8758 * Y + 0.0415 * Z,
                         0.0557 * X - 0.2040 * Y + 1.0570 * Z};
  float o[3];
  for (int i = 0; i < 3; i++) {
    const double v = lin[i] > 0.0031308 ? 1.055 * std::pow(lin[i], 1 / 2.4) - 0.055 : 12.92 * lin[i];
    o[i] = float(std::clamp(v, 0.0, 1.0));
  }
  return _rgbaf{o[0], o[1], o[2], 1.0f};
}

_rgbaf cmyk2rgb(float c, float m, float y, float k) {
  const double K = k;
  // Each channel is (1 - ink)(1 - K): c 0.5 and k 0.2 give 1 - (0.4 + 0.2) = 0.4.
  return _rgbaf{float(1 - (c * (1 - K) + K)), float(1 - (m * (1 - K) + K)), float(1 - (y * (1 - K) + K)), 1.0f};
}

// ---------------------------------------------------------------------------------------------
// Preparing the sets

_mlab::~_mlab() {
  delete[] lab2rgb;
  delete[] rgb2lab;
  delete[] lab2rgbSecond;
  delete[] rgb2labSecond;
}

// Set 1 and set 2 go through the same prepare.
bool _mlab::createTables_LAB() { return prepare(1); }
bool _mlab::createTables_TsdLAB() { return prepare(2); }

bool _mlab::prepareForMode(int colorMode) {
  // Modes other than 1 and 2 need no table, so they count as ready.
  if (colorMode == 1 || colorMode == 2) return prepare(colorMode);
  return true;
}

void _mlab::selectForMode(int colorMode) {
  // Switches sets only when that set's tables are already held. It never allocates or builds.
  if ((colorMode == 1 || colorMode == 2) && l2r(colorMode)) makeCurrent(colorMode);
}

// The table lookups read through these two pointers, and secondActive records which set they point
// into.
void _mlab::makeCurrent(int set) {
  curLab2rgb = l2r(set);
  curRgb2lab = r2l(set);
  secondActive = set == 2 ? 1 : 0;
}

size_t _mlab::heldBytes() const {
  size_t n = 0;
  for (const uint8_t* t : {lab2rgb, rgb2lab, lab2rgbSecond, rgb2labSecond})
    if (t) n += LAB_TABLE_BYTES;
  return n;
}

// If the set is held, it just becomes current. Otherwise both tables are allocated, then loaded
// from the cache or built, which also writes the cache. If memory runs out, the user is told and
// the current set stays as it was.
bool _mlab::prepare(int set) {
  Crumb crumb("mlab.prepare");
  if (l2r(set)) {
    makeCurrent(set);
    return true;
  }
  // Both tables first: a set that cannot be held whole never becomes current.
  uint8_t* a = new (std::nothrow) uint8_t[LAB_TABLE_BYTES];
  uint8_t* b = a ? new (std::nothrow) uint8_t[LAB_TABLE_BYTES] : nullptr;
  if (!b) {
    delete[] a;
    MessageBoxW(0, L"Not enough memory", L"Tessaro Studio", 0);
    return false;
  }
  // The tables are attached before loading because loadSet and buildSet reach them through
  // l2r(set) and r2l(set).
  l2r(set) = a, r2l(set) = b;
  if (!loadSet(set)) buildSet(set);
  makeCurrent(set);
  return true;
}

// Gives false without reading when the set's table is not allocated.
bool _mlab::loadLABtables() { return lab2rgb && loadSet(1); }
bool _mlab::loadTsdLABtables() { return lab2rgbSecond && loadSet(2); }

bool _mlab::loadSet(int set) {
  const std::wstring path = cachePath(set);
  // The file must be exactly LAB_CACHE_BYTES long, carry the right version and hold both tables
  // with nothing after them. When the read is only partial, prepare builds the whole set over what
  // was read.
  if (path.empty() || myGetFileSize(path) != LAB_CACHE_BYTES) return false;
  FILE* f = _wfopen(path, L"rb");
  if (!f) return false;
  int32_t version = 0;
  const bool ok = std::fread(&version, 4, 1, f) == 1 && version == LAB_CACHE_VERSION &&
                  std::fread(l2r(set), 1, LAB_TABLE_BYTES, f) == LAB_TABLE_BYTES &&
                  std::fread(r2l(set), 1, LAB_TABLE_BYTES, f) == LAB_TABLE_BYTES && std::fgetc(f) == EOF;
  std::fclose(f);
  return ok;
}

void _mlab::buildSet(int set) {
  BuildJob job{set, l2r(set), r2l(set)};
  // job lives on this stack frame and the tables are written out right after, so this call must
  // finish every slice before it returns.
  mthr.makeFunc(buildRows, &job);
  const std::wstring path = cachePath(set);
  if (path.empty()) return;
  std::error_code ec;
  // Errors land in ec instead of throwing.
  std::filesystem::create_directories(std::filesystem::path(wstringToString(path)).parent_path(), ec);
  // The cache only saves time: a write that fails leaves no file, and the next start builds again.
  _atomicfile af(path);
  if (!af.ok()) return;
  const int32_t version = LAB_CACHE_VERSION;
  if (af.write(&version, 4) && af.write(job.l2r, LAB_TABLE_BYTES) && af.write(job.r2l, LAB_TABLE_BYTES)) af.commit();
}

// ---------------------------------------------------------------------------------------------
// Lookups

void _mlab::LAB2RGB_table(uint8_t* lab) const {
  // With no current table, each colour is computed directly for the current set and written back
  // in place.
  if (!curLab2rgb) {
    const uint8_t in[3] = {lab[0], lab[1], lab[2]};
    labToRgbBytes(currentSet(), in, lab);
    return;
  }
  const uint8_t* e = curLab2rgb + entryOf(lab[0], lab[1], lab[2]);
  lab[0] = e[0], lab[1] = e[1], lab[2] = e[2];
}

void _mlab::RGB2LAB_table(uint8_t* rgb) const {
  if (!curRgb2lab) {
    const uint8_t in[3] = {rgb[0], rgb[1], rgb[2]};
    rgbToLabBytes(currentSet(), in, rgb);
    return;
  }
  const uint8_t* e = curRgb2lab + entryOf(rgb[0], rgb[1], rgb[2]);
  rgb[0] = e[0], rgb[1] = e[1], rgb[2] = e[2];
}

void _mlab::LAB2RGB_table(_rgba in, _rgba* out) const {
  uint8_t c[3] = {in.r, in.g, in.b};
  LAB2RGB_table(c);
  *out = _rgba{c[0], c[1], c[2], in.a};
}

// RGB comes out on 0..1, but alpha stays on the 0..255 scale.
void _mlab::LAB2RGB_table(_rgba in, _rgbaf* out) const {
  uint8_t c[3] = {in.r, in.g, in.b};
  LAB2RGB_table(c);
  *out = _rgbaf{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, float(in.a)};
}

// Float inputs are on the 0..255 scale and are truncated to bytes; the output is on 0..1.
void _mlab::LAB2RGB_table(_rgbaf in, _rgbaf* out) const {
  uint8_t c[3] = {clampChannel(in.r), clampChannel(in.g), clampChannel(in.b)};
  LAB2RGB_table(c);
  *out = _rgbaf{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, in.a};
}

// Same as the float overload, except the output stays on 0..255.
void _mlab::LAB2RGB_table_bezdiv(_rgbaf in, _rgbaf* out) const {
  uint8_t c[3] = {clampChannel(in.r), clampChannel(in.g), clampChannel(in.b)};
  LAB2RGB_table(c);
  *out = _rgbaf{float(c[0]), float(c[1]), float(c[2]), in.a};
}

void _mlab::LAB2RGB_table(_rgbaf in, _rgba* out) const {
  uint8_t c[3] = {clampChannel(in.r), clampChannel(in.g), clampChannel(in.b)};
  LAB2RGB_table(c);
  *out = _rgba{c[0], c[1], c[2], clampChannel(in.a)};
}

void _mlab::RGB2LAB_table(_rgba in, _rgba* out) const {
  uint8_t c[3] = {in.r, in.g, in.b};
  RGB2LAB_table(c);
  *out = _rgba{c[0], c[1], c[2], in.a};
}

void _mlab::RGB2LAB_table(_rgba in, _rgbaf* out) const {
  uint8_t c[3] = {in.r, in.g, in.b};
  RGB2LAB_table(c);
  *out = _rgbaf{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, float(in.a)};
}

void _mlab::RGB2LAB_table(uint8_t r, uint8_t g, uint8_t b, uint8_t* L, uint8_t* A, uint8_t* B) const {
  uint8_t c[3] = {r, g, b};
  RGB2LAB_table(c);
  *L = c[0], *A = c[1], *B = c[2];
}

void _mlab::convertGrad(_rgbaf* c) const {
  // Takes RGB on 0..1, truncates it to bytes, and leaves Lab bytes divided by 255.
  uint8_t v[3] = {clampChannel(c->r * 255), clampChannel(c->g * 255), clampChannel(c->b * 255)};
  RGB2LAB_table(v);
  c->r = v[0] / 255.0f, c->g = v[1] / 255.0f, c->b = v[2] / 255.0f;
}

void _mlab::labToRgbOfMode(int colorMode, uint8_t* lab) const {
  // Uses the given mode's set whatever set is current; any mode other than 2 means set 1. It
  // computes directly when that set's table is absent.
  const int set = colorMode == 2 ? 2 : 1;
  const uint8_t* t = set == 2 ? lab2rgbSecond : lab2rgb;
  if (!t) {
    const uint8_t in[3] = {lab[0], lab[1], lab[2]};
    labToRgbBytes(set, in, lab);
    return;
  }
  const uint8_t* e = t + entryOf(lab[0], lab[1], lab[2]);
  lab[0] = e[0], lab[1] = e[1], lab[2] = e[2];
}

void _mlab::convertLABbufferToRGB(int w, int h, const uint8_t* src, uint8_t* dst, int colorMode) const {
  // 4 bytes per pixel, with alpha copied. Modes 1 and 2 convert with their own set, and any other
  // mode with the current tables.
  if (w <= 0 || h <= 0 || !src || !dst) return;
  const size_t n = size_t(w) * size_t(h);
  for (size_t i = 0; i < n; i++) {
    uint8_t c[3] = {src[i * 4], src[i * 4 + 1], src[i * 4 + 2]};
    colorMode == 1 || colorMode == 2 ? labToRgbOfMode(colorMode, c) : LAB2RGB_table(c);
    dst[i * 4] = c[0], dst[i * 4 + 1] = c[1], dst[i * 4 + 2] = c[2], dst[i * 4 + 3] = src[i * 4 + 3];
  }
}

void _mlab::convertRGBbufferToLAB(size_t pixels, uint8_t* rgba) const {
  if (!rgba) return;
  // Converts in place; the fourth byte of each pixel is left alone.
  for (size_t i = 0; i < pixels; i++) RGB2LAB_table(rgba + i * 4);
}

// ---------------------------------------------------------------------------------------------
// Colour picker

void _mlab::HSBcoords2LAB255(float hue, float saturation, float darkness, _rgba* out) {
  // Hue walks the border of the a-b square: 0 gives (255,255), 90 gives (0,255), 180 gives (0,0)
  // and 270 gives (255,0). Hue 45 gives a = 127.5, b = 255.
  const float k = 255.0f / 90.0f;
  float a, b;
  if (hue < 90) a = 255 - k * hue, b = 255;
  else if (hue < 180) a = 0, b = 255 - k * (hue - 90);
  else if (hue < 270) a = k * (hue - 180), b = 0;
  else a = 255, b = k * (hue - 270);
  const double A = clampChannel(a), B = clampChannel(b);
  const double s = saturation, t = darkness;
  // These reduce to L = (1 - t) 255 and a = 128 + s(A - 128), and the same for b, so darkness sets
  // only L. s 0.5 with A 255 gives 191.5, which rounds to 192.
  const double L = (1 - s) * (1 - t) * 255 + s * (1 - t) * 255;
  const double aa = (1 - s) * (1 - t) * 128 + s * (1 - t) * A + (1 - s) * t * 128 + s * t * A;
  const double bb = (1 - s) * (1 - t) * 128 + s * (1 - t) * B + (1 - s) * t * 128 + s * t * B;
  *out = _rgba{roundByte(L), roundByte(aa), roundByte(bb), 255};
}

void _mlab::LAB255toHSBcoords(float L, float A, float B, _hsb* out) {
  // Saturation is the larger distance from 128 divided by 128, and the third coordinate is L/255.
  // A neutral colour (e = 0) leaves hue unchanged.
  const float da = std::fabs(A - 128), db = std::fabs(B - 128), e = std::max(da, db);
  out->s = e / 128;
  out->b = L / 255;
  if (e == 0) return;
  const float g = (B - A) / (2 * e), h = (A - B) / (2 * e);
  // A 128 and B 255 give da 0, db 127 and g 0.5, so hue 45, matching the forward mapping of hue
  // 45.
  if (db >= da) out->h = B > 128 ? 90 * g : 90 * h + 180;
  else out->h = A > 128 ? 90 * (1 - h) + 270 : 90 * (1 - g) + 90;
}

namespace {
bool limitRange(const float* lim, float& lo, float& span) {
  // A null limit means the full range 0..1. A limit whose end is not above its start is refused.
  lo = lim ? lim[0] : 0, span = lim ? lim[1] - lim[0] : 1;
  return !lim || lim[1] > lim[0];
}
}  // namespace

bool _mlab::fillColorpickerQuad(float hue, int size, uint8_t* rgba, const float* darknessLimits,
                                const float* saturationLimits) const {
  float dLo, dSpan, sLo, sSpan;
  if (!limitRange(darknessLimits, dLo, dSpan) || !limitRange(saturationLimits, sLo, sSpan) || size <= 0) return false;
  // Samples include both ends: size 3 gives 0, 0.5 and 1. A size of 1 uses only the low limit.
  const float step = size > 1 ? 1.0f / float(size - 1) : 0;
  for (int j = 0; j < size; j++)
    for (int i = 0; i < size; i++) {
      _rgba lab;
      HSBcoords2LAB255(hue, sLo + i * step * sSpan, dLo + j * step * dSpan, &lab);
      LAB2RGB_table(lab, reinterpret_cast<_rgba*>(rgba + (size_t(j) * size + i) * 4));
    }
  return true;
}

// p1 and p2 are the top edge and p3 the apex below it. Rows run from p1 to p3 and columns from p1
// to p2, clipped to the buffer. Pixels outside the triangle are left untouched.
bool _mlab::fillColorpickerTri(float hue, const float p1[2], const float p2[2], const float p3[2], int width,
                               int height, uint8_t* rgba, const float* darknessLimits,
                               const float* saturationLimits) const {
  float dLo, dSpan, sLo, sSpan;
  if (!limitRange(darknessLimits, dLo, dSpan) || !limitRange(saturationLimits, sLo, sSpan)) return false;
  const double top = std::hypot(p2[0] - p1[0], p2[1] - p1[1]);
  if (!(top > 0) || width <= 0 || height <= 0) return false;
  auto side = [](const float* a, const float* b, double x, double y) {
    return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
  };
  const float q1[2] = {p1[0], p1[1] + 1}, q2[2] = {p2[0], p2[1] + 1};
  // The top edge is moved down one pixel, and the sign of p3 against it decides which side counts
  // as inside, so either winding of the three points works.
  const double orient = side(q1, q2, p3[0], p3[1]);
  for (int y = int(p1[1]); y <= int(p3[1]); y++) {
    if (y < 0 || y >= height) continue;
    for (int x = int(p1[0]); x <= int(p2[0]); x++) {
      if (x < 0 || x >= width) continue;
      const double s1 = side(q1, q2, x, y), s2 = side(q2, p3, x, y), s3 = side(p3, q1, x, y);
      if (orient > 0 ? (s1 < 0 || s2 < 0 || s3 < 0) : (s1 > 0 || s2 > 0 || s3 > 0)) continue;
      // The line through the pixel parallel to p1p2 meets p2p3 at D and p1p3 at G.
      const double dx = p2[0] - p1[0], dy = p2[1] - p1[1];
      const double ex = p3[0] - p2[0], ey = p3[1] - p2[1];
      const double den = dx * ey - dy * ex;
      if (den == 0) continue;
      // u is where the line through the pixel, parallel to p1p2, crosses p2p3.
      const double u = ((x - p2[0]) * dy - (y - p2[1]) * dx) / -den;  // D = p2 + u (p3 - p2)
      const double Dx = p2[0] + u * ex, Dy = p2[1] + u * ey;
      // Darkness is 1 minus the distance from p3 to D over the top edge's length. When p2p3 is as
      // long as p1p2, the top edge gives 0 and p3 gives 1.
      const double darkness = std::clamp(1 - std::hypot(p3[0] - Dx, p3[1] - Dy) / top, 0.0, 1.0);
      // G on p1p3 and H on p2p3 sit at that darkness. Saturation is the pixel's distance from G
      // over GH, so the p1 side is 0 and the p2 side is 1.
      const double Gx = p1[0] + (p3[0] - p1[0]) * darkness, Gy = p1[1] + (p3[1] - p1[1]) * darkness;
      const double Hx = p2[0] + ex * darkness, Hy = p2[1] + ey * darkness;
      const double gh = std::hypot(Hx - Gx, Hy - Gy);
      const double sat = gh > 0 ? std::clamp(std::hypot(x - Gx, y - Gy) / gh, 0.0, 1.0) : 0.0;
      _rgba lab;
      HSBcoords2LAB255(hue, float(sLo + sat * sSpan), float(dLo + darkness * dSpan), &lab);
      LAB2RGB_table(lab, reinterpret_cast<_rgba*>(rgba + (size_t(y) * width + x) * 4));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Working colours

void _mlab::changeMaincolor(int oldMode, int newMode) {
  const bool wasLab = oldMode == 1 || oldMode == 2, isLab = newMode == 1 || newMode == 2;
  // Only a move into or out of Lab changes the working colours; a switch between modes 1 and 2
  // does not.
  if (wasLab == isLab) return;
  if (isLab) {
    // Entering Lab sets each of the three colours' channels to 0.
    for (_rgbaf* c : {&maincolor, &secondcolor, &prevcolor}) c->r = c->g = c->b = 0;
  } else {
    for (_rgbaf* c : {&maincolor, &secondcolor, &prevcolor}) {
      // Leaving Lab reads each colour's channels as Lab bytes and converts them to RGB 0..255 with
      // the current tables.
      uint8_t v[3] = {clampChannel(c->r), clampChannel(c->g), clampChannel(c->b)};
      LAB2RGB_table(v);
      c->r = v[0], c->g = v[1], c->b = v[2];
    }
  }
  if (_colorpicker* p = mainPicker()) {
    _hsb h{p->hue, p->sat, p->val};
    // Lab (0,0,0) gives e 128, saturation 1, brightness 0 and, because B is not above 128, hue
    // 180. Leaving Lab takes the picker from the new main colour instead.
    if (isLab) LAB255toHSBcoords(0, 0, 0, &h);
    else RGB2HSV(h, _rgba{clampChannel(maincolor.r), clampChannel(maincolor.g), clampChannel(maincolor.b), 255});
    p->hue = h.h, p->sat = h.s, p->val = h.b;
  }
  // Masking keeps each channel within a byte.
  setBrushColor(int(maincolor.r) & 255, int(maincolor.g) & 255, int(maincolor.b) & 255);
  rescaleBrushTexture();  // a Lab document takes the texture's colours in Lab
}

// A Lab main colour is shown as RGB. All four channels, alpha included, are divided by 255.
void _mlab::paintWnds(_rgbaf* out) const {
  _rgbaf c = maincolor;
  if (labDocument()) {
    uint8_t v[3] = {clampChannel(c.r), clampChannel(c.g), clampChannel(c.b)};
    LAB2RGB_table(v);
    c.r = v[0], c.g = v[1], c.b = v[2];
  }
  *out = _rgbaf{c.r / 255, c.g / 255, c.b / 255, c.a / 255};
}

void _mlab::paintWnds(_rgba* out) const {
  _rgba c{clampChannel(maincolor.r), clampChannel(maincolor.g), clampChannel(maincolor.b), clampChannel(maincolor.a)};
  // In a Lab document alpha is forced to 255 after the conversion.
  if (labDocument()) LAB2RGB_table(c, &c), c.a = 255;
  *out = c;
}
