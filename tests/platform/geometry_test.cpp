/*
 * Checks the free functions of the shared math header against small hand-worked inputs. The areas
 * covered are clamping and rounding helpers, distances that must not overflow on the tile grid,
 * angle conventions, point-in-polygon tests, segment intersection, curves and interpolation, and
 * path simplification. Each test builds its own inputs, so no state is shared and no order is
 * needed between tests. The row-run test is the broadest: it compares pnpolyfRowRuns with pnpolyf
 * pixel by pixel over several quad shapes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/_globalMATH.h"

TEST(Geometry, ClampsAndRounding) {
  int v = 5;
  // The low bound 10.7 becomes 10 when it raises the int v from 5.
  ifmd(v, 10.7f, 20);
  EXPECT_EQ(v, 10);
  v = 5;
  ifmd(v, 30.5f, 20.9f);  // lo above hi: hi wins, truncated
  EXPECT_EQ(v, 20);
  float f = 3;
  ifm(f, 0, 1);
  EXPECT_EQ(f, 1);
  double d = -2;
  ifmdb(d, -1, 1);
  EXPECT_EQ(d, -1);

  // These expectations fit adding 0.5 and truncating toward zero: -1.7 + 0.5 = -1.2 gives -1, and
  // -2.5 + 0.5 = -2 gives -2.
  EXPECT_EQ(myround(2.5f), 3);
  EXPECT_EQ(myround(-2.5f), -2);
  EXPECT_EQ(myround(-1.7f), -1);
  EXPECT_TRUE(std::signbit(myabsf(-0.0f)));
  EXPECT_EQ(myabsi(-7), 7);

  // myodd is true for whole even values, zero and negatives included, and false for odd and
  // fractional ones.
  for (float e : {0.f, 2.f, 4.f, -6.f}) EXPECT_TRUE(myodd(e)) << e;
  for (float o : {1.f, 3.f, 0.5f, 2.2f}) EXPECT_FALSE(myodd(o)) << o;
}

TEST(Geometry, DistancesDoNotOverflow) {
  EXPECT_FLOAT_EQ(getgip(0, 0, 3, 4), 5);
  // Across the whole tile grid: 65536^2 * 2 does not fit int32.
  EXPECT_NEAR(getgip(0, 0, 65536, 65536), 65536 * std::sqrt(2.0), 0.01);
  EXPECT_NEAR(getgip(-65536, 0, 65536, 0), 131072, 0.01);
  // getgipdNS gives the squared distance: 3 squared plus 4 squared is 25.
  EXPECT_DOUBLE_EQ(getgipdNS({1, 1}, {4, 5}), 25);
  EXPECT_NEAR(getVisota(0, 0, 5, 0, 10, 0), 0, 1e-9);
  // getVisota measures how far the middle point lies from the line through the outer two, so (5,
  // 3) sits 3 away from the segment (0, 0) to (10, 0).
  EXPECT_NEAR(getVisota(0, 0, 5, 3, 10, 0), 3, 1e-9);
}

TEST(Geometry, Angles) {
  // A direction along positive x reads 2 pi rather than 0, and a zero-length vector falls to 3 pi
  // / 2.
  EXPECT_DOUBLE_EQ(getAlfad(0, 0, 1, 0), 2 * pi);
  EXPECT_DOUBLE_EQ(getAlfad(0, 0, -1, 0), pi);
  EXPECT_DOUBLE_EQ(getAlfad(0, 0, 0, 1), pi / 2);
  EXPECT_DOUBLE_EQ(getAlfad(0, 0, 0, -1), 3 * pi / 2);
  EXPECT_DOUBLE_EQ(getAlfad(0, 0, 0, 0), 3 * pi / 2);
  // For this direction the float getAlfa is a full turn above getAlfad's pi / 2.
  EXPECT_FLOAT_EQ(getAlfa(0, 0, 0, 1), (float)(5 * pi / 2));

  // raznicaUglov returns the short-way gap and its sign: from 0.1 to 6.2 the short way passes down
  // through zero, 0.1 + 2 pi - 6.2 ≈ 0.18, hence -1.
  auto r = raznicaUglov(0.1f, 6.2f);
  EXPECT_NEAR(r.first, 0.1 + 2 * pi - 6.2, 1e-5);
  EXPECT_EQ(r.second, -1);
  r = raznicaUglov(1, 2);
  EXPECT_FLOAT_EQ(r.first, 1);
  EXPECT_EQ(r.second, 1);
  r = raznicaUglov(-1, 1);  // -1 wraps to 2pi-1; the short way from there to 1 increases
  EXPECT_NEAR(r.first, 2, 1e-5);
  EXPECT_EQ(r.second, 1);
}

// A row's runs inside a quad are exactly the pixels whose centres pnpolyf finds inside.
TEST(Geometry, RowRunsAreThePixelsPnpolyfFindsInside) {
  struct Case {
    const char* what;
    float x[4], y[4];
  } cases[] = {
      {"upright square", {10, 50, 50, 10}, {10, 10, 50, 50}},
      {"turned 15 degrees", {17.2f, 55.8f, 45.4f, 6.8f}, {6.8f, 17.2f, 55.8f, 45.4f}},
      {"turned 45 degrees", {30, 60, 30, 0}, {0, 30, 60, 30}},
      {"perspective", {12, 58, 49, 20}, {5, 14, 61, 50}},
      {"thin sliver", {3, 61, 62, 4}, {30, 31.5f, 32.5f, 31}},
      {"half-pixel corners", {9.5f, 40.5f, 40.5f, 9.5f}, {9.5f, 9.5f, 40.5f, 40.5f}},
      {"crossed (bow tie)", {5, 55, 5, 55}, {5, 55, 55, 5}},
      {"partly left of the range", {-20, 30, 30, -20}, {0, 0, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int lo = 0, hi = 64;
    // Rows run two past each side of 0..64, so empty rows above and below the shapes are checked
    // too.
    for (int y = -2; y < 66; y++) {
      const float py = float(y + 0.5);
      // Room for two runs, which the crossed quad needs on rows that cut both of its lobes.
      int runs[2][2];
      const int n = pnpolyfRowRuns(c.x, c.y, py, lo, hi, runs);
      std::vector<bool> fromRuns(hi - lo, false);
      // Runs are half-open: the start is included and the end excluded.
      for (int k = 0; k < n; k++)
        for (int x = runs[k][0]; x < runs[k][1]; x++) fromRuns[x - lo] = true;
      for (int x = lo; x < hi; x++)
        ASSERT_EQ(fromRuns[x - lo], pnpolyf(c.x, c.y, float(x + 0.5), py)) << x << "," << y;
    }
  }
}

TEST(Geometry, PointInPolygonFamily) {
  int xi[4] = {0, 10, 10, 0}, yi[4] = {0, 0, 10, 10};
  float xf[4] = {0, 10, 10, 0}, yf[4] = {0, 0, 10, 10};
  double xd[4] = {0, 10, 10, 0}, yd[4] = {0, 0, 10, 10};
  _vec2d tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  // The triangle's long side is x + y = 10, so (5, 5) lies on it and counts as outside the
  // triangle while inside the square.
  struct Case { double x, y; bool in, inTri; } cases[] = {
      {5, 5, true, false}, {1, 1, true, true}, {-1, 5, false, false}, {11, 5, false, false}, {5, 11, false, false}};
  for (auto c : cases) {
    EXPECT_EQ(pnpoly(xi, yi, (int)c.x, (int)c.y), c.in) << c.x << "," << c.y;
    EXPECT_EQ(pnpoly2(4, xi, yi, (int)c.x, (int)c.y), c.in);
    EXPECT_EQ(pnpolyf(xf, yf, c.x, c.y), c.in);
    EXPECT_EQ(pnpolyf2(4, xf, yf, c.x, c.y), c.in);
    EXPECT_EQ(pnpolyd(xd, yd, c.x, c.y), c.in);
    EXPECT_EQ(pnpoly4d(xd, yd, c.x, c.y), c.in);
    EXPECT_EQ(pnpolyd2(3, tri, c.x, c.y), c.inTri);
  }
  // Grid-sized integer polygons: the product before the division must not overflow.
  int bx[4] = {0, 65536, 65536, 0}, by[4] = {0, 0, 65536, 65536};
  // 60000 * 65536 is about 3.9e9, past the int32 limit of about 2.1e9.
  EXPECT_TRUE(pnpoly(bx, by, 60000, 60000));
  EXPECT_FALSE(pnpoly(bx, by, 70000, 60000));
}

TEST(Geometry, SegmentsAndSides) {
  _vec2d p = getPointOfIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0});
  EXPECT_DOUBLE_EQ(p.x, 1);
  EXPECT_DOUBLE_EQ(p.y, 1);
  const _vec2d none(-3.001, -3.001);
  // The lines cross at (2, 0), beyond the first segment's end at x = 1, so the result is the
  // no-meeting point.
  EXPECT_EQ(getPointOfIntersection({0, 0}, {1, 0}, {2, -1}, {2, 1}), none);
  EXPECT_EQ(getPointOfIntersection({0, 0}, {1, 0}, {0, 1}, {1, 1}), none);  // parallel
  p = getPointOfIntersection({0, 0}, {2, 0}, {2, 0}, {2, 5});                // touching end points meet
  EXPECT_DOUBLE_EQ(p.x, 2);
  EXPECT_TRUE(isPraveeOtrezka({0, 0}, {0, 1}, 1, 0));  // right of an upward line, y up
  EXPECT_FALSE(isPraveeOtrezka({0, 0}, {0, 1}, -1, 0));
}

TEST(Geometry, CurvesAndInterpolation) {
  _vec2d p0{0, 0}, p1{0.2, 0.5}, p2{0.8, 0.5}, p3{1, 1};
  // A cubic Bezier at t 0.5 weighs its points 1, 3, 3, 1 over 8: x = (0 + 0.6 + 2.4 + 1) / 8 =
  // 0.5, and y is likewise 0.5.
  _vec2d m = Bezier(p0, p1, p2, p3, 0.5, 0);
  EXPECT_DOUBLE_EQ(m.x, 0.5);
  EXPECT_DOUBLE_EQ(m.y, 0.5);
  EXPECT_DOUBLE_EQ(Bezier(p0, p1, p2, p3, 0.5, 0.9).x, 0.9);  // never goes back
  // The plain cubic would give y = (0 + 9 + 9 + 1) / 8 = 2.375, so the expected 1 shows that y is
  // limited.
  EXPECT_DOUBLE_EQ(Bezier(p0, {0, 3}, {1, 3}, p3, 0.5, 0).y, 1);

  double line[4] = {0, 1, 2, 3};
  // On a straight line of samples the curve between the middle two stays on that line: a quarter
  // of the way from 1 to 2 is 1.25.
  EXPECT_DOUBLE_EQ(cubicInterpolate(line, 0.25), 1.25);
  double plane[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) plane[i][j] = 10 * i + j;
  // The first coordinate runs over i and the second over j: 10 * 1.5 + 1.25 = 16.25.
  EXPECT_DOUBLE_EQ(bicubicInterpolate(plane, 0.5, 0.25), 15 + 1.25);
}

TEST(Geometry, RamerDouglasPeucker) {
  // An L: the corner is the farthest point from the diagonal; the wobble before it goes.
  std::vector<_sPoint> ell = {{0, 0}, {1, 0.05}, {2, 0}, {2, 1}, {2, 2}};
  EXPECT_EQ(simplifyPath::simplifyWithRDP(ell, 0).size(), ell.size());  // epsilon 0 keeps every point
  auto s = simplifyPath::simplifyWithRDP(ell, 0.5);
  // The two ends and the corner (2, 0) stay, and the wobble at (1, 0.05) is within epsilon.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_DOUBLE_EQ(s[1].x, 2);
  EXPECT_DOUBLE_EQ(s[1].y, 0);
  EXPECT_EQ(simplifyPath::findMaximumDistance({{0, 0}, {1, 1}}), std::make_pair(0, -1.0));

  // A closed loop has no line: it reduces to its end points for a positive epsilon.
  std::vector<_sPoint> loop = {{0, 0}, {5, 0}, {5, 5}, {0, 0}};
  EXPECT_EQ(simplifyPath::simplifyWithRDP(loop, 1).size(), 2u);

  std::vector<_vec2d> v = {{0, 0}, {1, 0.01}, {2, 0}, {3, 0.02}, {4, 0}};
  // Every middle point lies within 0.02 of the chord, below 0.1, so only the ends stay.
  simplifyVEC2Dvector(v, 0.1);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_DOUBLE_EQ(v[1].x, 4);
  _vec2d arr[3] = {{0, 0}, {1, 0}, {2, 0}};
  int n = 3;
  // The array is simplified in place, and n is rewritten with the new count.
  simplifyVEC2D(arr, n, 0.1);
  EXPECT_EQ(n, 2);
}
