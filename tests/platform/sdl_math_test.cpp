// SDL's headers pull in <math.h>, which under C++20 puts std::lerp into the global namespace;
// the maths helpers must still be usable in the same translation unit.
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/_globalMATH.h"

TEST(Geometry, LerpWithSdlInTheSameUnit) {
  EXPECT_DOUBLE_EQ(lerp(2.0, 6.0, 0.25), 3.0);
  EXPECT_DOUBLE_EQ(lerp(20, 500, 0.5), 260.0);  // integer ends, as the upload throttle uses
  EXPECT_DOUBLE_EQ(lerp(-4.0, 4.0, 1.0), 4.0);
  const _vec2d p = lerp(_vec2d(0, 10), _vec2d(10, 20), 0.5);
  EXPECT_DOUBLE_EQ(p.x, 5);
  EXPECT_DOUBLE_EQ(p.y, 15);
}
