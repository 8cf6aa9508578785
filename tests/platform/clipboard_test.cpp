// Reading an image as the clipboard gives it: 3 or 4 channels, rows padded past their pixels.
#include <gtest/gtest.h>

#include <vector>

#include "platform/_mac.h"

TEST(ClipboardImage, PixelsAreReadAsOpaqueBgraWhateverTheirRowLayout) {
  struct Case {
    int w, h, stride, channels;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> bgra;
  } cases[] = {
      {1, 1, 3, 3, {10, 20, 30}, {30, 20, 10, 255}},
      {1, 1, 4, 4, {10, 20, 30, 0}, {30, 20, 10, 255}},  // transparency is not carried over
      // two rows of two pixels, each row padded to 8 bytes
      {2, 2, 8, 3, {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99},
       {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}},
      {2, 1, 12, 4, {1, 2, 3, 128, 4, 5, 6, 7, 99, 99, 99, 99}, {3, 2, 1, 255, 6, 5, 4, 255}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(size_t(c.w) * c.h * 4, 0xEE);
    ASSERT_TRUE(clipboardPixelsToBgra(c.pixels.data(), c.w, c.h, c.stride, c.channels, out.data()));
    EXPECT_EQ(out, c.bgra) << c.w << " x " << c.h << ", " << c.channels << " channels, stride " << c.stride;
  }
}

TEST(ClipboardImage, ShapesThatCannotBeReadAreRejected) {
  std::vector<uint8_t> px(64), out(64);
  struct Case {
    int w, h, stride, channels;
  } cases[] = {{0, 1, 4, 4}, {1, 0, 4, 4}, {2, 1, 7, 4}, {1, 1, 2, 2}, {1, 1, 5, 5}, {-1, 1, 4, 4}};
  for (const Case& c : cases)
    EXPECT_FALSE(clipboardPixelsToBgra(px.data(), c.w, c.h, c.stride, c.channels, out.data()))
        << c.w << " x " << c.h << " stride " << c.stride << " channels " << c.channels;
}
