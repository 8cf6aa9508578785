// Response curves: the compact curve record every transfer function of the program uses, its
// evaluation, its file record, and the curve presets kept in "Data/graph.dat".
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/_globalMATH.h"

// One control point; the same 56 bytes in memory and in every file. y grows downward (the editor's
// screen orientation), so the curve's output at a point is 1 - y.
struct _graphpoint {
  double x = 0;
  double y = 0;
  double inX = 0;   // in-handle: the Bezier control point toward the previous point
  double inY = 0;
  double outX = 0;  // out-handle: toward the next point
  double outY = 0;
  uint8_t kind = 0;  // 0 smooth, 1 corner, 2 symmetric Bezier, 3 free Bezier
  uint8_t pad[7] = {};  // carried with the point, never interpreted
};
static_assert(sizeof(_graphpoint) == 56, "a stored curve point is 56 bytes");

inline constexpr int graphMaxPoints = 50;  // what the curve editor holds
inline constexpr int numofminigraphsMax = 50;
inline constexpr int graphFileVersion = 142;

// A response curve: a chain of cubic Bezier segments through points sorted by x.
class _graphminibase {
 public:
  std::vector<_graphpoint> points;
  int32_t count = 0;      // always points.size()
  uint32_t texture = 0;   // GL name of the 64 x 64 preview, 0 when none
  uint8_t edited = 0;     // brush files store a control curve only when set

  _graphminibase() { reset(0); }

  // The point of the curve at input x; callers take 1 - y as the output.
  _vec2d returnXY(double x) const;
  // 0 identity, 1 constant 0.5, 2 constant 0; other k keep the first two points' coordinates.
  void reset(int k);
  // Copies to or from preset n of the bound preset table; nothing when n is outside it.
  void copyToMiniGraph(int n) const;
  void copyFromMiniGraph(int n);
  // Takes count and points (all 56 bytes each) of another curve; the preview texture stays.
  void copyPointsFrom(const _graphminibase& from);
};

// A curve shown small, with its preview texture.
class _graphmini : public _graphminibase {
 public:
  void initTexture();
  void makeGraphTexture();
};

// The 64 x 64 RGBA preview of a curve: white, opaque below the curve, row 0 first.
void makeGraphPixels(const _graphminibase& curve, uint8_t out[64 * 64 * 4]);

// Curve record: int32 count, then count raw 56-byte points.
bool fwriteGraphPoint(const _graphpoint& p, FILE* f);
bool freadGraphPoint(_graphpoint& p, FILE* f);
bool writeGraphminibaseToFile(const _graphminibase& curve, FILE* f);
// Reads one curve record. A record that cannot belong to a curve (negative count, or more points
// than the file still holds) fails and leaves the curve untouched. A readable record whose points
// make no usable curve (fewer than 2 or more than 50 points, non-finite values) is consumed whole
// and replaced by the default curve, so that the fields after it still line up. Point positions
// are kept inside the unit square and kinds inside 0..3.
bool readGraphminibaseFromFile(_graphminibase& curve, FILE* f);

// The interface's curve presets (`minigraphs`, `numofminigraphs`) that copyToMiniGraph and
// copyFromMiniGraph address; the interface object binds its table at start.
void bindMiniGraphs(_graphminibase* table, int count);
// The global pen-pressure curve the stroke engine applies to the raw pressure before any control
// curve; the interface object binds its own, null before and after it.
void bindGlobalGraph(const _graphminibase* curve);
const _graphminibase* boundGlobalGraph();

// "Data/graph.dat": int32 version 142, int32 N, N curve records (the presets), then the global
// pen-pressure curve. Reading commits nothing unless the whole file is sound; presets beyond the
// table are read and dropped. Writing goes through a temporary file renamed over the target.
// Both return false with a message in `error` on failure.
bool readGraphsFile(const std::filesystem::path& file, _graphminibase* minigraphs, int numofminigraphs,
                    _graphminibase& globalgraph, std::string* error = nullptr);
bool writeGraphsFile(const std::filesystem::path& file, const _graphminibase* minigraphs, int numofminigraphs,
                     const _graphminibase& globalgraph, std::string* error = nullptr);
// Reads the file into preset table and global curve, remaking the previews; a missing file
// leaves both as they are.
bool loadGraphs(const std::filesystem::path& file, _graphmini* minigraphs, int numofminigraphs,
                _graphmini& globalgraph, std::string* error = nullptr);
