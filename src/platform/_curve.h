// The response curve every transfer function of the program uses (brush controls, filters, the
// pen-pressure curve): its points and its evaluation. Presets, previews and the file record are in
// ui/_graph.h.
#pragma once
#include <cstdint>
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
