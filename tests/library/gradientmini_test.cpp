#include <gtest/gtest.h>

#include "library/_gradientmini.h"

TEST(GradientMini, ColourAlongTheStops) {
  _gradientmini g;
  const float want[][5] = {
      // t, r, g, b, a (0..255 of the constructor's two stops, interpolated)
      {0, 200, 20, 70, 255}, {0.5f, 227.5f, 87, 59, 255}, {1, 255, 154, 48, 255}, {-1, 200, 20, 70, 255}, {7, 255, 154, 48, 255},
  };
  for (auto& w : want) {
    _rgbaf c = g.getRgbaf(w[0]);
    EXPECT_NEAR(c.r * 255, w[1], 1e-3) << w[0];
    EXPECT_NEAR(c.g * 255, w[2], 1e-3) << w[0];
    EXPECT_NEAR(c.b * 255, w[3], 1e-3) << w[0];
    EXPECT_NEAR(c.a * 255, w[4], 1e-3) << w[0];
  }
  EXPECT_EQ(g.findNext(0), 1);
  EXPECT_EQ(g.findNext(1), 0);
  EXPECT_EQ(g.findLeft(0), -2);
  EXPECT_EQ(g.findRight(1.5f), 222);
  g.count = 99;  // a damaged count never reaches past the 20 stops
  EXPECT_NO_FATAL_FAILURE(g.getRgbaf(0.5f));
  g.count = 2;
  g.doInvert();
  EXPECT_NEAR(g.getRgbaf(0).r * 255, 255, 1e-3);
  EXPECT_EQ(g.stops[0].position, 0);
  EXPECT_EQ(g.stops[1].position, 1);
}
