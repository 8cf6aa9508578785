// The rope stabiliser's picture: where the rope ends, how it sags, and the spring's zigzag.
#include <gtest/gtest.h>

#include <cmath>

#include "brush/_brush.h"

namespace {
double len(_vec2d v) { return std::hypot(v.x, v.y); }
}  // namespace

TEST(Spring, RopeEndsSagAndSpring) {
  // taut: the pointer is farther than the rope's length from the drawing position
  _springshape taut = springShape({10, 20}, {310, 20}, 100, 1, false, {}, 0);
  EXPECT_NEAR(taut.far.x, 110, 1e-9);
  EXPECT_NEAR(taut.far.y, 20, 1e-9);
  EXPECT_NEAR(taut.middle.y, 20, 1e-9) << "a taut rope does not sag";
  ASSERT_GE(taut.rope.size(), 2u);
  EXPECT_NEAR(len(taut.rope.front() - _vec2d{10, 20}), 0, 1e-9);
  EXPECT_NEAR(len(taut.rope.back() - taut.far), 0, 1e-9);
  EXPECT_TRUE(taut.spring.empty());

  // slack: it hangs below both ends without growing longer than itself
  _springshape slack = springShape({0, 0}, {40, 0}, 100, 2, false, {}, 0);
  EXPECT_NEAR(slack.far.x, 40, 1e-9);
  EXPECT_GT(slack.middle.y, 10);
  EXPECT_LE(len(slack.middle) + len(slack.middle - slack.far), 100 + 1e-9);

  // the spring: ropeHalf / 3 x zoom zigzag points between the rope end and the far end
  _springshape sp = springShape({0, 0}, {300, 0}, 100, 1, true, {90, 0}, 30);
  ASSERT_EQ(sp.spring.size(), 12u);
  EXPECT_EQ(sp.spring.front().x, 90);
  EXPECT_NEAR(len(sp.spring.back() - sp.far), 0, 1e-9);
  EXPECT_GT(std::fabs(sp.spring[1].y), 0) << "the first point is moved across the line";
  EXPECT_NEAR(sp.spring[2].y, 0, 1e-9);
  // below three points the spring is one straight piece
  _springshape one = springShape({0, 0}, {300, 0}, 100, 0.5, true, {40, 0}, 5);
  ASSERT_EQ(one.spring.size(), 2u);

  // a view without a zoom draws nothing
  EXPECT_TRUE(springShape({0, 0}, {1, 1}, 100, 0, true, {}, 30).rope.empty());
}
