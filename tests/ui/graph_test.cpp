#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "support/testsupport.h"
#include "ui/_graph.h"

namespace {

_graphpoint pt(double x, double y, double inX, double inY, double outX, double outY, uint8_t kind) {
  _graphpoint p;
  p.x = x, p.y = y, p.inX = inX, p.inY = inY, p.outX = outX, p.outY = outY, p.kind = kind;
  return p;
}

_graphminibase curveOf(std::vector<_graphpoint> pts) {
  _graphminibase c;
  c.points = std::move(pts);
  c.count = (int32_t)c.points.size();
  return c;
}

// Independent reference: the segment's plain cubic, its parameter found by bisection.
double referenceY(const _graphminibase& c, double x) {
  const auto& p = c.points;
  size_t s = 0;
  while (s + 2 < p.size() && !(p[s].x <= x && x < p[s + 1].x)) s++;
  auto cubic = [](double a, double b, double cc, double d, double t) {
    double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * cc + t * t * t * d;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; i++) {
    double m = (lo + hi) / 2;
    if (cubic(p[s].x, p[s].outX, p[s + 1].inX, p[s + 1].x, m) > x) hi = m; else lo = m;
  }
  return std::clamp(cubic(p[s].y, p[s].outY, p[s + 1].inY, p[s + 1].y, hi), 0.0, 1.0);
}

std::vector<unsigned char> bytesOf(const _graphminibase& c) {
  tstest::TempDir d;
  auto path = d.path() / "c.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_TRUE(writeGraphminibaseToFile(c, f));
  std::fclose(f);
  return tstest::readFileBytes(path);
}

}  // namespace

TEST(GraphPoint, StoredLayoutIs56Bytes) {
  EXPECT_EQ(offsetof(_graphpoint, y), 8u);
  EXPECT_EQ(offsetof(_graphpoint, inX), 16u);
  EXPECT_EQ(offsetof(_graphpoint, inY), 24u);
  EXPECT_EQ(offsetof(_graphpoint, outX), 32u);
  EXPECT_EQ(offsetof(_graphpoint, outY), 40u);
  EXPECT_EQ(offsetof(_graphpoint, kind), 48u);

  _graphpoint p = pt(0.25, 0.5, 0.125, 0.75, 0.375, 0.0625, 3);
  for (int i = 0; i < 7; i++) p.pad[i] = uint8_t(0xA0 + i);  // never interpreted, but carried
  auto bytes = bytesOf(curveOf({p, p}));
  ASSERT_EQ(bytes.size(), 4u + 2 * 56);
  int32_t n;
  std::memcpy(&n, bytes.data(), 4);
  EXPECT_EQ(n, 2);
  const unsigned char* b = bytes.data() + 4;
  double d[6];
  std::memcpy(d, b, 48);
  EXPECT_EQ(d[0], 0.25);
  EXPECT_EQ(d[1], 0.5);
  EXPECT_EQ(d[2], 0.125);
  EXPECT_EQ(d[3], 0.75);
  EXPECT_EQ(d[4], 0.375);
  EXPECT_EQ(d[5], 0.0625);
  EXPECT_EQ(b[48], 3);
  for (int i = 0; i < 7; i++) EXPECT_EQ(b[49 + i], 0xA0 + i);
}

TEST(Graph, DefaultCurveIsIdentity) {
  _graphminibase c;
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(c.edited, 0);
  for (double x : {0.05, 0.3, 0.5, 0.77, 0.95}) {
    _vec2d r = c.returnXY(x);
    EXPECT_GT(r.x, x);  // the search stops at the first sample past x
    EXPECT_NEAR(r.x, x, 1e-4);
    EXPECT_NEAR(1 - r.y, x, 1e-4) << "output at " << x;
  }
}

TEST(Graph, EndsAreReturnedExactly) {
  _graphminibase c = curveOf({pt(0.2, 0.9, 0.2, 0.9, 0.4, 0.8, 0), pt(0.7, 0.1, 0.5, 0.2, 0.7, 0.1, 0)});
  struct { double x, X, Y; } cases[] = {
      {-3, 0.2, 0.9}, {0, 0.2, 0.9}, {0.1, 0.2, 0.9}, {0.2, 0.2, 0.9},
      {0.7, 0.7, 0.1}, {0.9, 0.7, 0.1}, {1, 0.7, 0.1}, {5, 0.7, 0.1},
  };
  for (auto& k : cases) {
    _vec2d r = c.returnXY(k.x);
    EXPECT_EQ(r.x, k.X) << k.x;
    EXPECT_EQ(r.y, k.Y) << k.x;
  }
}

TEST(Graph, EveryPointKindFollowsItsBezier) {
  // One curve with a point of each kind, handles placed as the editor places them for that kind:
  // smooth (tangent through the neighbours), corner (handles on the point), symmetric Bezier
  // (opposite handles of equal length) and free Bezier (independent handles).
  _graphminibase c = curveOf({
      pt(0.0, 1.0, 0.0, 1.0, 0.1, 0.85, 0),     // smooth end
      pt(0.3, 0.6, 0.3, 0.6, 0.3, 0.6, 1),      // corner
      pt(0.55, 0.4, 0.45, 0.5, 0.65, 0.3, 2),   // symmetric
      pt(0.8, 0.35, 0.7, 0.05, 0.9, 0.6, 3),    // free
      pt(1.0, 0.0, 0.95, 0.1, 1.0, 0.0, 0),
  });
  for (double x = 0.02; x < 1; x += 0.04) {
    _vec2d r = c.returnXY(x);
    EXPECT_GE(r.x, x);
    EXPECT_NEAR(r.x, x, 2e-4) << x;
    EXPECT_NEAR(r.y, referenceY(c, x), 2e-3) << x;
  }
  // A corner meets both neighbours in straight-line handles: at the corner itself the curve passes
  // through it.
  EXPECT_NEAR(c.returnXY(0.3 - 1e-9).y, 0.6, 1e-3);
}

TEST(Graph, ResetKinds) {
  _graphminibase c;
  c.reset(1);
  EXPECT_NEAR(1 - c.returnXY(0.4).y, 0.5, 1e-9);
  c.reset(2);
  EXPECT_NEAR(1 - c.returnXY(0.4).y, 0.0, 1e-9);
  c.points[0].y = 0.25;
  c.points.push_back(c.points[1]);
  c.count = 3;
  c.reset(7);  // unknown kind: two points, coordinates kept
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(c.points.size(), 2u);
  EXPECT_EQ(c.points[0].y, 0.25);
}

TEST(Graph, DegenerateCurvesStayInsideTheirPoints) {
  _graphminibase one = curveOf({pt(0.4, 0.3, 0.4, 0.3, 0.4, 0.3, 0)});
  for (double x : {0.0, 0.4, 0.9}) {
    EXPECT_EQ(one.returnXY(x).x, 0.4);
    EXPECT_EQ(one.returnXY(x).y, 0.3);
  }
  _graphminibase none = curveOf({});
  EXPECT_NEAR(none.returnXY(0.3).y, 0.7, 1e-12);  // behaves as the identity
  none.count = 5;  // a count that disagrees with the array is not trusted
  EXPECT_NEAR(none.returnXY(0.3).y, 0.7, 1e-12);
  // Out of x order: the first segment that holds x is searched, and every result stays bounded.
  _graphminibase odd = curveOf({pt(0, 1, 0, 1, 0, 1, 0), pt(0.8, 0.5, 0.8, 0.5, 0.8, 0.5, 0),
                                pt(0.5, 0.2, 0.5, 0.2, 0.5, 0.2, 0), pt(0.9, 0, 0.9, 0, 0.9, 0, 0)});
  for (double x = 0.01; x < 1; x += 0.07) {
    _vec2d r = odd.returnXY(x);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x, 0.9);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.y, 1);
  }
  EXPECT_NEAR(odd.returnXY(0.85).x, 0.85, 1e-4);  // segment 2, from 0.5 to 0.9
  EXPECT_NEAR(odd.returnXY(std::numeric_limits<double>::quiet_NaN()).y, 1.0, 1.0);
}

TEST(Graph, OvershootingHandlesAreClampedToTheSegment) {
  // The out-handle reaches far past the next point; the Bezier's x is held at P3.x.
  _graphminibase c = curveOf({pt(0, 1, 0, 1, 3, 1, 3), pt(1, 0, 1, 0, 1, 0, 0)});
  for (double x : {0.1, 0.5, 0.9}) {
    _vec2d r = c.returnXY(x);
    EXPECT_LE(r.x, 1.0);
    EXPECT_GT(r.x, x);
  }
}

TEST(Graph, PreviewPixels) {
  _graphminibase c;
  std::vector<uint8_t> px(64 * 64 * 4);
  makeGraphPixels(c, px.data());
  auto alpha = [&](int col, int row) { return px[(row * 64 + col) * 4 + 3]; };
  // Column 32: y = 0.5 of the identity, so rows above 32 are clear and those below opaque.
  EXPECT_EQ(alpha(32, 10), 0);
  EXPECT_EQ(alpha(32, 40), 255);
  EXPECT_EQ(px[(40 * 64 + 32) * 4], 255);
  // Column 0 is at y = 1: v = 64, nothing opaque. Column 63 stays fully transparent and black.
  for (int row = 0; row < 64; row++) {
    EXPECT_EQ(alpha(0, row), 0);
    EXPECT_EQ(alpha(63, row), 0);
    EXPECT_EQ(px[(row * 64 + 63) * 4], 0);
  }
}

TEST(Graph, PresetCopiesStayInsideTheTable) {
  _graphminibase table[3];
  bindMiniGraphs(table, 3);
  _graphminibase c;
  c.reset(1);
  c.copyToMiniGraph(2);
  EXPECT_EQ(table[2].points[0].y, 0.5);
  c.copyToMiniGraph(3);   // outside: ignored
  c.copyToMiniGraph(-1);
  _graphminibase d;
  d.copyFromMiniGraph(2);
  EXPECT_EQ(d.points[1].y, 0.5);
  d.reset(2);
  d.copyFromMiniGraph(50);
  EXPECT_EQ(d.points[1].y, 1.0);
  bindMiniGraphs(nullptr, 0);
}
