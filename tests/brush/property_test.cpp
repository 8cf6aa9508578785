#include <gtest/gtest.h>

#include <limits>

#include "brush/_property.h"

TEST(Property, DefaultIsUnitSlider) {
  _property p;
  EXPECT_EQ(p.max, 1);
  EXPECT_EQ(p.cur, 1);
  EXPECT_EQ(p.min, 0);
  EXPECT_EQ(p.limit, 1);
}

TEST(Property, NanFixRepairsAndOrders) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    _property in;
    float max, min;
  } cases[] = {
      {{nan, 0, 0.5f, 255}, 255, 0.00001f},  // NaN value: the limit, a tiny minimum
      {{10, 0, nan, 255}, 10, 0},            // NaN minimum: 0
      {{300, 0, 5, 255}, 255, 5},            // above the limit: clamped
      {{4, 0, 9, 255}, 4, 4},                // minimum above the value: brought down to it
      {{nan, 0, nan, 50}, 50, 0.00001f},
  };
  for (auto& c : cases) {
    _property p = c.in;
    nanFixParam(p);
    EXPECT_FLOAT_EQ(p.max, c.max);
    EXPECT_FLOAT_EQ(p.min, c.min);
    EXPECT_LE(p.min, p.max);
  }
}
