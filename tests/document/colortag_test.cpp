#include <gtest/gtest.h>

#include "document/_layer.h"

// A tag keeps red in its lowest byte; unpacking and packing again gives the same word, and
// channels 0..1 round to the nearest byte with anything outside clamped.
TEST(ColorTag, PackAndUnpackRoundTrip) {
  const struct {
    _rgba bytes;
    uint32_t tag;
  } words[] = {
      {{180, 180, 180, 255}, kDefaultColorTag},
      {{0, 0, 0, 0}, 0x00000000u},
      {{255, 255, 255, 255}, 0xFFFFFFFFu},
      {{0x10, 0x20, 0x30, 0xFF}, 0xFF302010u},
      {{255, 0, 0, 128}, 0x800000FFu},
  };
  for (const auto& c : words) {
    EXPECT_EQ(packColorTag(c.bytes), c.tag) << std::hex << c.tag;
    const _rgbaf f = unpackColorTag(c.tag);
    EXPECT_FLOAT_EQ(f.r, c.bytes.r / 255.0f) << std::hex << c.tag;
    EXPECT_FLOAT_EQ(f.a, c.bytes.a / 255.0f) << std::hex << c.tag;
    EXPECT_EQ(packColorTag(f), c.tag) << std::hex << c.tag;
  }
  for (uint32_t v = 0; v < 256; v++) {
    const uint32_t tag = v | (255 - v) << 8 | (v * 7 & 255) << 16 | (v * 13 & 255) << 24;
    EXPECT_EQ(packColorTag(unpackColorTag(tag)), tag) << std::hex << tag;
  }

  const struct {
    _rgbaf c01;
    uint32_t tag;
    const char* why;
  } channels[] = {
      {{0.5f, 0, 0, 1}, 0xFF000080u, "127.5 rounds up"},
      {{0.499f / 255, 1.499f / 255, 0, 1}, 0xFF000100u, "below the half rounds down"},
      {{-0.2f, 1.3f, 0, 2}, 0xFF00FF00u, "out of range is clamped"},
  };
  for (const auto& c : channels) EXPECT_EQ(packColorTag(c.c01), c.tag) << c.why;
}
