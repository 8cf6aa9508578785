// Response curves, their file record and the curve presets (declared in _graph.h).
#include "ui/_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/_globalFUNC.h"

namespace {

// This is the preset table bound by bindMiniGraphs. With none bound the count is 0, and
// copyToMiniGraph and copyFromMiniGraph do nothing for any index.
_graphminibase* miniTable = nullptr;
int miniTableCount = 0;
const _graphminibase* globalCurve = nullptr;

bool finitePoint(const _graphpoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.inX) && std::isfinite(p.inY) &&
         std::isfinite(p.outX) && std::isfinite(p.outY);
}

// Returns the bytes between the current position and the end, with the position restored. It
// returns -1 when the stream cannot be measured, and the reader then skips its size check.
long remainingBytes(FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end - here;
}

}  // namespace

_vec2d _graphminibase::returnXY(double x) const {
  const int n = std::min<long>(count, (long)points.size());
  // A curve without points behaves as the default identity rather than reading outside its array.
  if (n <= 0) {
    double v = std::isfinite(x) ? std::clamp(x, 0.0, 1.0) : 0.0;
    return {v, 1.0 - v};
  }
  const _graphpoint* p = points.data();
  // Outside the curve's x range, the nearest end point is returned as stored.
  if (x >= 1 || x >= p[n - 1].x) return {p[n - 1].x, p[n - 1].y};
  if (x <= 0 || x <= p[0].x) return {p[0].x, p[0].y};
  int s = 0;
  // If no segment brackets x, s stays 0 and the first segment is searched.
  for (int i = 0; i <= n - 2; i++) {
    if (p[i].x <= x && x < p[i + 1].x) {
      s = i;
      break;
    }
  }
  if (n < 2) return {p[0].x, p[0].y};
  const _vec2d P0(p[s].x, p[s].y), P1(p[s].outX, p[s].outY), P2(p[s + 1].inX, p[s + 1].inY),
      P3(p[s + 1].x, p[s + 1].y);
  // Refines the Bezier parameter in 5 passes of 10 steps. The first t whose point lies right of x
  // sets hi, and the next pass rescans the step before it, so steps shrink 0.1, 0.01 … 0.00001.
  // The result is that point, just right of x, not a value interpolated to x exactly.
  double lo = 0, hi = 1;
  _vec2d last = P0;
  for (int pass = 0; pass < 5; pass++) {
    const double step = (hi - lo) / 10;
    if (!(step > 0)) break;
    for (double t = lo; t <= hi + step; t += step) {
      last = Bezier(P0, P1, P2, P3, t, -1);
      if (last.x > x) {
        hi = t;
        lo = t - step;
        break;
      }
    }
  }
  return last;
}

// Cases 0..2 give a line falling from 1 to 0, a flat line at 0.5 and a flat line at 1. The handles
// sit on the points, so each segment is straight. Any other k keeps two points of kind 0 but does
// not set their positions.
void _graphminibase::reset(int k) {
  points.resize(2);
  count = 2;
  points[0].kind = 0;
  points[1].kind = 0;
  double y0, y1;
  switch (k) {
    case 0: y0 = 1, y1 = 0; break;
    case 1: y0 = 0.5, y1 = 0.5; break;
    case 2: y0 = 1, y1 = 1; break;
    default: return;
  }
  auto place = [](_graphpoint& p, double x, double y) {
    p.x = p.inX = p.outX = x;
    p.y = p.inY = p.outY = y;
  };
  place(points[0], 0, y0);
  place(points[1], 1, y1);
}

void _graphminibase::copyPointsFrom(const _graphminibase& from) {
  if (&from == this) return;
  points = from.points;
  count = (int32_t)points.size();
}

void bindMiniGraphs(_graphminibase* table, int count) {
  miniTable = table;
  miniTableCount = table ? count : 0;
}

void bindGlobalGraph(const _graphminibase* curve) { globalCurve = curve; }
const _graphminibase* boundGlobalGraph() { return globalCurve; }

void _graphminibase::copyToMiniGraph(int n) const {
  if (n < 0 || n >= miniTableCount) return;
  miniTable[n].copyPointsFrom(*this);
}

void _graphminibase::copyFromMiniGraph(int n) {
  if (n < 0 || n >= miniTableCount) return;
  copyPointsFrom(miniTable[n]);
}

// Column i samples the curve at i/64, and only columns 0..62 are filled, so column 63 stays fully
// transparent. For y = 0.51, v = 32.64 and r = 32: rows 0..31 get alpha 0, row 32 gets (1 - 0.64)
// * 255 = 91, and the rows after it get 255.
void makeGraphPixels(const _graphminibase& curve, uint8_t out[64 * 64 * 4]) {
  std::memset(out, 0, 64 * 64 * 4);
  for (int i = 0; i < 63; i++) {
    const double v = 64 * curve.returnXY(i / 64.0).y;
    const int r = (int)v;
    for (int j = 0; j < 64; j++) {
      uint8_t* px = out + (j * 64 + i) * 4;
      px[0] = px[1] = px[2] = 255;
      if (j < r)
        px[3] = 0;
      else if (j == r)
        px[3] = (uint8_t)(int)((r - v + 1) * 255);
      else
        px[3] = 255;
    }
  }
}

void _graphmini::initTexture() {
  // pending: creates the 64 x 64 RGBA mipmapped preview texture through the render subsystem.
}

void _graphmini::makeGraphTexture() {
  // pending: uploads makeGraphPixels into the preview texture and regenerates its mipmaps.
}

// Points are written and read as the raw bytes of the struct, in this build's layout and byte
// order.
bool fwriteGraphPoint(const _graphpoint& p, FILE* f) { return std::fwrite(&p, sizeof p, 1, f) == 1; }

bool freadGraphPoint(_graphpoint& p, FILE* f) { return std::fread(&p, sizeof p, 1, f) == 1; }

bool writeGraphminibaseToFile(const _graphminibase& curve, FILE* f) {
  const int32_t n = (int32_t)curve.points.size();
  if (std::fwrite(&n, 4, 1, f) != 1) return false;
  for (const _graphpoint& p : curve.points)
    if (!fwriteGraphPoint(p, f)) return false;
  return true;
}

bool readGraphminibaseFromFile(_graphminibase& curve, FILE* f) {
  int32_t n = 0;
  if (std::fread(&n, 4, 1, f) != 1 || n < 0) return false;
  const long left = remainingBytes(f);
  // Rejects a count the file cannot hold before allocating anything; with 56-byte points, n = 1000
  // needs 56000 bytes.
  if (left >= 0 && (long long)n * (long long)sizeof(_graphpoint) > left) return false;
  std::vector<_graphpoint> pts;
  bool usable = n >= 2 && n <= graphMaxPoints;
  if (usable) pts.resize(n);
  // Every point of an unusable record is still read, so the stream ends up after the record. A
  // short read fails the whole call.
  for (int32_t i = 0; i < n; i++) {
    _graphpoint p;
    if (!freadGraphPoint(p, f)) return false;
    if (!usable) continue;
    if (!finitePoint(p)) {
      usable = false;
      continue;
    }
    p.x = std::clamp(p.x, 0.0, 1.0);
    p.y = std::clamp(p.y, 0.0, 1.0);
    if (p.kind > 3) p.kind = 0;
    pts[i] = p;
  }
  if (usable) {
    curve.points = std::move(pts);
    curve.count = n;
  } else {
    curve.reset(0);
  }
  return true;
}

// A file with fewer presets than the table leaves the later table entries unchanged.
bool readGraphsFile(const std::filesystem::path& file, _graphminibase* minigraphs, int numofminigraphs,
                    _graphminibase& globalgraph, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "The curve presets file " + file.string() + " " + why;
    return false;
  };
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return fail("cannot be opened.");
  int32_t version = 0, n = 0;
  std::vector<_graphminibase> presets;
  _graphminibase global;
  bool ok = std::fread(&version, 4, 1, f) == 1 && std::fread(&n, 4, 1, f) == 1 && n >= 0;
  for (int32_t i = 0; ok && i < n; i++) {
    _graphminibase c;
    ok = readGraphminibaseFromFile(c, f);
    if (ok && i < numofminigraphs) presets.push_back(std::move(c));
  }
  ok = ok && readGraphminibaseFromFile(global, f);
  std::fclose(f);
  if (!ok) return fail("is damaged; the curve presets were kept as they were.");
  for (size_t i = 0; i < presets.size(); i++) minigraphs[i].copyPointsFrom(presets[i]);
  globalgraph.copyPointsFrom(global);
  return true;
}

bool writeGraphsFile(const std::filesystem::path& file, const _graphminibase* minigraphs, int numofminigraphs,
                     const _graphminibase& globalgraph, std::string* error) {
  _atomicfile af(file.wstring());
  const int32_t version = graphFileVersion, n = numofminigraphs;
  bool ok = af.ok() && af.write(&version, 4) && af.write(&n, 4);
  for (int i = 0; ok && i < numofminigraphs; i++) ok = writeGraphminibaseToFile(minigraphs[i], af.f());
  ok = ok && writeGraphminibaseToFile(globalgraph, af.f());
  // Any failed write is reported to the atomic file before commit, and the result of commit alone
  // decides the return value and the message.
  if (!ok) af.fail();
  if (!af.commit()) {
    if (error) *error = "The curve presets file " + file.string() + " could not be saved. " + af.error();
    return false;
  }
  return true;
}

bool loadGraphs(const std::filesystem::path& file, _graphmini* minigraphs, int numofminigraphs, _graphmini& globalgraph,
                std::string* error) {
  std::error_code ec;
  // An exists check that fails with an error counts as a missing file and returns true.
  if (!std::filesystem::exists(file, ec)) return true;
  // Works on copies of the presets, so a failed read leaves minigraphs and their previews as they
  // were. The global curve can be passed directly because readGraphsFile only changes it on
  // success.
  std::vector<_graphminibase> tmp(numofminigraphs);
  for (int i = 0; i < numofminigraphs; i++) tmp[i].copyPointsFrom(minigraphs[i]);
  if (!readGraphsFile(file, tmp.data(), numofminigraphs, globalgraph, error)) return false;
  for (int i = 0; i < numofminigraphs; i++) {
    minigraphs[i].copyPointsFrom(tmp[i]);
    minigraphs[i].makeGraphTexture();
  }
  globalgraph.makeGraphTexture();
  return true;
}
