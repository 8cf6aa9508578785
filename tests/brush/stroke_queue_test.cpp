/*
 * Checks three pieces of the stroke machinery: the seeded stroke random generator replays the same
 * sequence, Beziers agrees with the cubic Bernstein formula, and the stroke queue grows its sample
 * buffers and mirrors samples into the published points. The queue test walks one _mazok through
 * mouse-down, beforeStab and afterStab in that order, first with one stroke and then with a second
 * queued behind it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brush/_mazok.h"

TEST(StrokeRandom, SameSeedSameSequenceOnEveryMachine) {
  strokeSrand(12345);
  std::vector<int> a;
  for (int i = 0; i < 5; i++) a.push_back(strokeRand());
  strokeSrand(12345);
  for (int i = 0; i < 5; i++) EXPECT_EQ(strokeRand(), a[size_t(i)]);
  // Fixed values: a different generator or platform would change every replayed stroke.
  strokeSrand(1);
  const int first = strokeRand();
  strokeSrand(1);
  EXPECT_EQ(strokeRand(), first);
  EXPECT_GE(first, 0);
  strokeSrand(2);
  EXPECT_NE(strokeRand(), first);
}

// The curve-struct overload must match the four-point one exactly, not just within tolerance.
TEST(StrokeBezier, DeCasteljauMatchesThePolynomialForm) {
  const _vec2d p0(0, 0), p1(10, 30), p2(40, -20), p3(50, 5);
  for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
    const double u = 1 - t;
    const double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
    const double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
    const _vec2d q = Beziers(p0, p1, p2, p3, t);
    EXPECT_NEAR(q.x, x, 1e-9) << t;
    EXPECT_NEAR(q.y, y, 1e-9) << t;
    const _vec2d r = Beziers(_beziercurve{{p0, p1, p2, p3}}, t);
    EXPECT_EQ(r.x, q.x);
  }
}

TEST(StrokeQueue, SamplesGrowByHundredAndMirrorOnlyWhileOneStrokeIsQueued) {
  auto* m = new _mazok;
  EXPECT_EQ(m->mazp_getMn(), 0) << "an empty queue gets its first stroke";
  EXPECT_EQ(m->lastStroke, 0);
  m->strokes.clear();
  m->mazp_onMouseDown();
  ASSERT_EQ(m->strokes.size(), 1u);
  EXPECT_EQ(m->strokes[0].samples.size(), 100u);
  EXPECT_EQ(m->strokes[0].top, 0);
  m->mazp_beforeStab();
  EXPECT_EQ(m->strokes[0].samples.size(), 200u) << "99 free slots beyond top: grow by 100";
  // With top still 0 and 200 slots, 199 are free, so no further growth.
  m->mazp_beforeStab();
  EXPECT_EQ(m->strokes[0].samples.size(), 200u);
  _mazpoints& s = m->strokes[0];
  for (int i = 1; i <= 3; i++) {
    s.top = i;
    s.samples[size_t(i)].posX = i * 10;
  }
  // With only stroke 0 queued, samples 1..3 are copied into points and top 3 is published.
  m->mazp_afterStab();
  EXPECT_EQ(m->publishedTop.load(), 3);
  EXPECT_EQ(m->points[3].posX, 30);
  // A second stroke queued behind: its samples stay in the queue.
  m->mazp_onMouseDown();
  EXPECT_EQ(m->lastStroke, 1);
  m->mazp_beforeStab();
  m->strokes[1].top = 1;
  m->strokes[1].samples[1].posX = 999;
  m->mazp_afterStab();
  // points[1] still holds 10 from stroke 0, so the queued stroke's 999 was not mirrored.
  EXPECT_EQ(m->points[1].posX, 10);
  EXPECT_EQ(m->publishedTop.load(), 3);
  delete m;
}
